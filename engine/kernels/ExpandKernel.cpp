#include "engine/kernels/ExpandKernel.h"

#include <algorithm>

#include "engine/kernels/GroupBits.h"

namespace morvantel::kernels {

ExpandKernel::ExpandKernel(std::uint32_t width, LineEnding lineEnding, Form form, bool utf8,
                           Scope scope)
    : m_run(EntryPointsOf(form).expand) {
    m_tables.width = width;
    m_tables.groupOutputBound = kGroupSize * std::max<std::size_t>(width, 2) + 2 * kExpandFill;
    m_tables.groupColumns = static_cast<std::uint32_t>(kGroupSize % width);
    m_tables.lineEnding = lineEnding;
    m_tables.utf8 = utf8;
    m_tables.scoped = scope != Scope::All;
    m_tables.scopeFlip = scope == Scope::Alignment ? ~std::uint64_t{0} : 0;
    for (std::size_t distance = 0; distance < m_tables.columnAt.size(); ++distance) {
        m_tables.columnAt[distance] = static_cast<std::uint8_t>(distance % width);
        m_tables.tabWidthAt[distance] = static_cast<std::uint8_t>(width - distance % width);
    }
}

}  // namespace morvantel::kernels
