// What the re-indentation kernel (generic/Reindent.h) shares with its caller, ReindentStream.
//
// Re-indentation rewrites the leading blanks of every line that has them, and copies the rest.
// The kernel looks at 64 bytes at a time for the line starts that are blanks, and writes each
// group straight into the output: the bytes between those runs of blanks in fixed copies of a
// group, and each run's new blanks as one fixed copy of a row of TABs and SPACEs, its length
// looked up by the column the run reaches. So an indented line costs a few stores and no loop
// over its bytes, which the per-line steps of the stream cost before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/Conversion.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/Kernel.h"

namespace morvantel::kernels {

// The columns that the blanks written for a run are looked up for; deeper runs are worked out.
// Nearly all indentation is this shallow.
inline constexpr std::size_t kReindentKnownColumns = 256;

// What re-indenting needs to know of the options, worked out once (MakeReindentPlan).
struct ReindentPlan {
    // What the blanks that reach one column are written as: that many bytes, of which the first
    // `tabs` are TABs and the rest SPACEs.
    struct Written {
        std::uint16_t bytes = 0;
        std::uint16_t tabs = 0;
    };

    std::uint32_t fromWidth = 0;
    std::uint32_t tabWidth = 0;
    Direction direction = Direction::TabToSpace;
    // The most that one group may write from where it starts: its bytes, the blanks written for
    // the runs that begin in it (at most 127 blanks in all, the last run reaching into the next
    // group, each blank at most one level of tabWidth, and each run at most fromWidth - 1
    // columns more), and the fixed copies behind them.
    std::size_t groupOutputBound = 0;
    std::array<Written, kReindentKnownColumns> writtenAt{};
    // Row k: k TABs, then SPACEs up to the group's length; the blanks of a run are a fixed copy of
    // a row, of which as many bytes as needed are kept.
    alignas(64) char rows[kGroupSize + 1][kGroupSize] = {};
};

// The plan for reading leading blanks at fromWidth and writing them at tabWidth (both 1 to 80)
// in the given direction.
ReindentPlan MakeReindentPlan(int fromWidth, int tabWidth, Direction direction);

// Writes the blanks for leading blanks that reach column, where they are more than a row of the
// plan holds or column lies past writtenAt, in fixed copies of a row that may write up to a
// group's length behind the new end, which it returns. Kept out of the forms' loops: such runs
// are rare, and this way the formula stays the reference's.
char* PutDeepBlanks(const ReindentPlan& plan, char* out, std::uint64_t column);

}  // namespace morvantel::kernels
