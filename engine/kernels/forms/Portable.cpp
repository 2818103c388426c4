// The kernels in the portable form (Portable.h), for any processor.
#include "engine/kernels/forms/Portable.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/kernels/ByteScan.h"
#include "engine/kernels/FewReturns.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/GroupColumns.h"
#include "engine/kernels/Kernel.h"
#include "engine/kernels/ReindentKernel.h"
#include "engine/kernels/forms/Primitives.h"

namespace morvantel::kernels::portable {

#include "engine/kernels/generic/Compress.h"
#include "engine/kernels/generic/Expand.h"
#include "engine/kernels/generic/Reindent.h"

}  // namespace morvantel::kernels::portable
