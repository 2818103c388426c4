#include "engine/kernels/CompressKernel.h"

#include <cassert>

#include "engine/kernels/GroupBits.h"

namespace morvantel::kernels {

CompressKernel::CompressKernel(std::uint32_t width, LineEnding lineEnding, Form form, bool utf8,
                               Scope scope, SpaceToTabRule rule)
    : m_run(EntryPointsOf(form).compress) {
    assert(Takes(width));
    m_plan.width = width;
    m_plan.stopPattern = StopPattern(width);
    // A run before a cell's last byte holds at most width - 2 SPACEs behind its top one.
    for (std::uint32_t covered = 0; covered + 2 < width; covered = 2 * covered + 1) {
        ++m_plan.spreadSteps;
    }
    m_plan.lineEnding = lineEnding;
    m_plan.rule = rule;
    m_plan.columns = utf8 ? ColumnLoop::Ascii : ColumnLoop::Bytes;
    m_plan.scoped = scope != Scope::All;
    m_plan.scopeFlip = scope == Scope::Alignment ? ~std::uint64_t{0} : 0;
    for (std::uint32_t distance = 1; distance < sizeof m_plan.lastColumnAt; ++distance) {
        m_plan.lastColumnAt[distance] = distance % width == 0 ? 0xFF : 0;
    }
    m_characterPlan = m_plan;
    m_characterPlan.columns = ColumnLoop::Characters;
}

}  // namespace morvantel::kernels
