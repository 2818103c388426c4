#include "engine/kernels/Kernel.h"

#include <cstdlib>

namespace morvantel::kernels {

// The one place that joins the forms to the kernels. Without a default, a form left out here is a
// compiler warning rather than a silent fallback to the portable code.
FormEntryPoints EntryPointsOf(Form form) {
    switch (form) {
        case Form::Portable:
            return {portable::Expand, portable::Compress};
#if MORVANTEL_X86_FORMS
        case Form::Sse2:
            return {sse2::Expand, sse2::Compress};
        case Form::Avx2:
            return {avx2::Expand, avx2::Compress};
        case Form::Avx512:
            return {avx512::Expand, avx512::Compress};
#else
        case Form::Sse2:
        case Form::Avx2:
        case Form::Avx512:
            break;  // not in this build, so CanRun never lets them be chosen
#endif
    }
    std::abort();
}

}  // namespace morvantel::kernels
