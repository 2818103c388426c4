#include "engine/kernels/Kernel.h"

#include <cstdlib>

namespace morvantel::kernels {

// The entry points come from the form's line in kFormTable. A build without the form has none,
// and CanRun never lets such a form be chosen.
FormEntryPoints EntryPointsOf(Form form) {
    const FormEntryPoints points = EntryOf(form).entryPoints;
    if (points.expand == nullptr || points.compress == nullptr || points.reindent == nullptr) {
        std::abort();
    }
    return points;
}

}  // namespace morvantel::kernels
