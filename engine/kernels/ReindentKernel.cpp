#include "engine/kernels/ReindentKernel.h"

#include <cassert>
#include <cstring>

#include "engine/plain/TabStopRule.h"

namespace morvantel::kernels {

ReindentPlan MakeReindentPlan(int fromWidth, int tabWidth, Direction direction) {
    assert(fromWidth >= kMinFromWidth && fromWidth <= kMaxFromWidth);
    assert(tabWidth >= kMinTabWidth && tabWidth <= kMaxTabWidth);
    ReindentPlan plan;
    plan.fromWidth = static_cast<std::uint32_t>(fromWidth);
    plan.tabWidth = static_cast<std::uint32_t>(tabWidth);
    plan.direction = direction;
    plan.groupOutputBound =
        4 * kGroupSize + 2 * kGroupSize * plan.tabWidth + kGroupSize / 2 * plan.fromWidth;
    for (std::size_t column = 0; column < kReindentKnownColumns; ++column) {
        // The same formula as the reference's, so that both write the same bytes.
        const Reindented blanks = ReindentedBlanks(column, fromWidth, tabWidth, direction);
        // At most 255 levels of 80 columns, 20,400 bytes: a 16-bit count holds them.
        plan.writtenAt[column] = {.bytes = static_cast<std::uint16_t>(blanks.tabs + blanks.spaces),
                                  .tabs = static_cast<std::uint16_t>(blanks.tabs)};
    }
    for (std::size_t tabs = 0; tabs <= kGroupSize; ++tabs) {
        std::memset(plan.rows[tabs], '\t', tabs);
        std::memset(plan.rows[tabs] + tabs, ' ', kGroupSize - tabs);
    }
    return plan;
}

char* PutDeepBlanks(const ReindentPlan& plan, char* out, std::uint64_t column) {
    const Reindented blanks = ReindentedBlanks(column, static_cast<int>(plan.fromWidth),
                                               static_cast<int>(plan.tabWidth), plan.direction);
    char* const tabsEnd = out + blanks.tabs;
    for (; out < tabsEnd; out += kGroupSize) {
        std::memcpy(out, plan.rows[kGroupSize], kGroupSize);
    }
    char* const end = tabsEnd + blanks.spaces;
    for (out = tabsEnd; out < end; out += kGroupSize) {
        std::memcpy(out, plan.rows[0], kGroupSize);
    }
    return end;
}

}  // namespace morvantel::kernels
