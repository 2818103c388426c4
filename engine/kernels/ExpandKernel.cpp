#include "engine/kernels/ExpandKernel.h"

#include <algorithm>

#include "engine/kernels/GroupBits.h"

namespace morvantel::kernels {

ExpandKernel::ExpandKernel(std::uint32_t width, LineEnding lineEnding, Form form, bool utf8,
                           Scope scope)
    : m_run(EntryPointsOf(form).expand) {
    m_plan.width = width;
    m_plan.groupOutputBound = kGroupSize * std::max<std::size_t>(width, 2) + 2 * kExpandFill;
    m_plan.groupColumns = static_cast<std::uint32_t>(kGroupSize % width);
    m_plan.lineEnding = lineEnding;
    m_plan.columns = utf8 ? ColumnLoop::Ascii : ColumnLoop::Bytes;
    m_plan.scoped = scope != Scope::All;
    m_plan.scopeFlip = scope == Scope::Alignment ? ~std::uint64_t{0} : 0;
    for (std::size_t distance = 0; distance < m_plan.columnAt.size(); ++distance) {
        m_plan.columnAt[distance] = static_cast<std::uint8_t>(distance % width);
        m_plan.tabWidthAt[distance] = static_cast<std::uint8_t>(width - distance % width);
    }
    m_characterPlan = m_plan;
    m_characterPlan.columns = ColumnLoop::Characters;
}

}  // namespace morvantel::kernels
