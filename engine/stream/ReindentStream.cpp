// Re-indentation for ConvertStream: ReindentStream. Only the leading blanks of a line change.
// Where line ends stay as they were read, the form's kernel (kernels/generic/Reindent.h) takes
// the groups of 64 bytes, writing each straight into the output; the groups it hands back (the
// one with the sentinel at the block's end, one with another 0x1A, a run of 64 blanks or more)
// and the blanks that go on into the next block are converted here. Here, too, the scan looks
// for line starts alone, 64 bytes at a time with the form's classification, and passes over a
// group in which no line begins with a blank without a look at its bytes; a group that has such
// lines is written straight into the output, its other bytes in fixed copies and the blanks
// anew, most of them read from the masks. Where line ends are rewritten, each line end takes a
// step. It produces what ReindentLine (plain/TabStopRule.h) produces for each line.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/kernels/ByteScan.h"
#include "engine/kernels/Kernel.h"
#include "engine/kernels/ReindentKernel.h"
#include "engine/plain/TabStopRule.h"
#include "engine/stream/LineSteps.h"

namespace morvantel::stream {
namespace {

class ReindentLines {
public:
    ReindentLines(const ConversionOptions& options, Form form)
        : m_form(form),
          m_direction(options.direction),
          m_fromWidth(options.fromWidth),
          m_tabWidth(options.tabWidth),
          m_from(static_cast<std::uint64_t>(options.fromWidth)),
          // At most kGroupSize - 1 blanks, each a TAB at the most, make at most that many levels.
          m_startBound(
              static_cast<std::size_t>((kGroupSize - 1) * options.tabWidth + options.fromWidth) +
              3 * kGroupSize),
          m_kernel(kernels::EntryPointsOf(form).reindent),
          m_plan(
              kernels::MakeReindentPlan(options.fromWidth, options.tabWidth, options.direction)) {
        for (std::uint64_t column = 0; column < kKnownColumns; ++column) {
            m_tabEnds[column] = column + m_from - column % m_from;
            m_written[column] = ReindentedBlanks(column, m_fromWidth, m_tabWidth, m_direction);
        }
    }

    char* Convert(char* from, char* end, LineSteps& steps) {
        char* p = from;
        if (m_leading) {
            p = Leading(p, end, steps);
        }
        const bool rewritesLineEnds = !steps.KeepsLineEnds();
        // With the kernel, the loop below converts only the group that the kernel hands back.
        const bool byKernel = !rewritesLineEnds;
        if (byKernel && p < end) {
            p = RunKernel(p, end, steps);
            if (m_leading) {
                return p;  // the next call reads the line's leading blanks from p
            }
        }
        for (std::size_t groupsLeft = byKernel ? 1 : SIZE_MAX; p < end && groupsLeft != 0;
             --groupsLeft) {
            char* const group = p;
            const auto available = static_cast<std::size_t>(end - group);
            const std::size_t size = std::min(available, kGroupSize);
            const ByteClasses classes = Classify<ScanSet::Everything>(m_form, group);
            const std::uint64_t valid = BitsBelow(size);
            const std::uint64_t lineFeeds = classes.lineFeeds & valid;
            p = group + kGroupSize;
            if (rewritesLineEnds) {
                // Each line end may need a step of its own; the lines go one by one.
                p = ByLines(group, lineFeeds, end, steps);
                continue;
            }
            // The line starts whose first byte is a blank; the others stay as they are.
            const std::uint64_t lineStarts =
                ((lineFeeds << 1) | std::uint64_t{group != from && group[-1] == kLf}) & valid;
            const std::uint64_t starts = lineStarts & classes.blanks;
            if (starts == 0) {
                continue;
            }
            // Each start follows an LF, so a group holds at most half a group of them. Where so
            // many cannot fit, the starts are counted (without a popcount instruction in the
            // baseline build, a call that is not free).
            const std::size_t bound =
                m_groupBound <= kWriteBlockSize / 2
                    ? m_groupBound
                    : 2 * kGroupSize +
                          static_cast<std::size_t>(std::popcount(starts)) * m_startBound;
            if (bound > kWriteBlockSize / 2) {
                p = ByLines(group, lineFeeds, end, steps);
                continue;
            }
            p = InGroup(group, size, starts, classes, end, bound, steps);
        }
        if (p < end) {
            // Stopped behind the group that the kernel handed back, which may end with an LF.
            if (p != from && p[-1] == kLf) {
                m_leading = true;
            }
            return p;
        }
        if (end != from && end[-1] == kLf) {
            m_leading = true;  // the next line begins in the next block
        }
        return end;
    }

    void FinishInput(LineSteps& steps) {
        if (m_leading) {
            WriteBlanks(steps);
        }
    }

private:
    // Runs the kernel from p, which lies neither among a line's leading blanks nor at a line
    // start, until it hands back a group or a line start; returns where it stopped, with m_leading
    // set where that is a line start.
    char* RunKernel(char* p, char* end, LineSteps& steps) {
        steps.CopyUpTo(p);
        const std::size_t bound = m_plan.groupOutputBound;
        kernels::KernelPosition at{.in = p};
        do {
            at.out = steps.Claim(bound);
            at = m_kernel(m_plan, at, end, steps.ClaimLimit() - bound);
            steps.Release(at.out);
        } while (at.reached == nullptr);
        char* const stopped = p + (at.in - p);
        steps.SkipTo(stopped);
        m_leading = at.leading;
        return stopped;
    }

    // Converts the group's lines that begin with a blank (starts), writing the group's bytes
    // straight into the output: the bytes between those blanks in fixed copies of a group, and
    // the blanks anew. Blanks that go on past the group, or past end, are left to Leading, and the
    // scan goes on behind them. Returns where the scan goes on, or end.
    char* InGroup(char* group, std::size_t size, std::uint64_t starts, const ByteClasses& classes,
                  char* end, std::size_t bound, LineSteps& steps) {
        const std::uint64_t blanks = classes.blanks;
        const std::uint64_t tabs = classes.blanks & classes.specials;
        steps.CopyUpTo(group);  // nothing, where the group before was written in this way
        char* out = steps.Claim(bound);
        const char* piece = group;
        for (; starts != 0; starts &= starts - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(starts));
            char* const start = group + bit;
            const auto count = static_cast<std::size_t>(std::countr_one(blanks >> bit));
            out = CopyShort(out, piece, start);
            if (bit + count >= size) {
                // The blanks may go on in the next group or block.
                steps.Release(out);
                steps.SkipTo(start);
                m_leading = true;
                return Leading(start, end, steps);
            }
            const std::uint64_t runTabs = (tabs >> bit) & BitsBelow(count);
            const auto leadingTabs = static_cast<std::size_t>(std::countr_one(runTabs));
            std::uint64_t column = 0;
            if (runTabs == BitsBelow(leadingTabs)) {
                // TABs first, then SPACEs, as most indentation is.
                column = leadingTabs * m_from + (count - leadingTabs);
            } else {
                for (const char* q = start; q < start + count; ++q) {
                    column = *q == kSpace ? column + 1 : column + m_from - column % m_from;
                }
            }
            out = PutBlanks(out, column);
            piece = start + count;
        }
        out = CopyShort(out, piece, group + size);
        steps.Release(out);
        steps.SkipTo(group + size);
        return group + kGroupSize;
    }

    // Copies [from, to), at most a group, as one fixed copy of a group: the bytes behind to are
    // readable, and the room behind the output's end is overwritten later.
    static char* CopyShort(char* out, const char* from, const char* to) {
        std::memcpy(out, from, kGroupSize);
        return out + (to - from);
    }

    // Writes the blanks for leading blanks that reach column, in fixed copies.
    char* PutBlanks(char* out, std::uint64_t column) {
        const Reindented blanks =
            column < kKnownColumns ? m_written[column]
                                   : ReindentedBlanks(column, m_fromWidth, m_tabWidth, m_direction);
        out = Fill(out, kTab, blanks.tabs);
        return Fill(out, kSpace, blanks.spaces);
    }

    static char* Fill(char* out, char byte, std::uint64_t count) {
        char* const filled = out + count;
        for (; out < filled; out += kGroupSize) {
            std::memset(out, byte, kGroupSize);
        }
        return filled;
    }

    // The lines of a group one by one, each line end with a step of its own where line ends are
    // rewritten. Returns where the scan goes on, or end.
    char* ByLines(char* group, std::uint64_t lineFeeds, char* end, LineSteps& steps) {
        const bool rewritesLineEnds = !steps.KeepsLineEnds();
        for (; lineFeeds != 0; lineFeeds &= lineFeeds - 1) {
            char* const lf = group + std::countr_zero(lineFeeds);
            if (rewritesLineEnds) {
                steps.EndLine(lf);
            }
            char* const start = lf + 1;
            if (start == end) {
                m_leading = true;  // the line begins in the next block
                return end;
            }
            if (*start == kSpace || *start == kTab) {
                m_leading = true;
                char* const rest = Leading(start, end, steps);
                // No LF lies among the blanks, so the group's LFs after them are still due;
                // blanks that reach past the group take the scan behind them.
                if (rest >= group + kGroupSize || rest == end) {
                    return rest;
                }
            }
        }
        return group + kGroupSize;
    }

    // Takes the leading blanks from p on, which are written anew where they end; until then none
    // of them goes out. Returns where they end, or end where they may go on in the next block.
    char* Leading(char* p, char* end, LineSteps& steps) {
        steps.CopyUpTo(p);
        std::uint64_t column = m_column;
        for (; p < end && (*p == kSpace || *p == kTab); ++p) {
            column = *p == kSpace             ? column + 1
                     : column < kKnownColumns ? m_tabEnds[column]
                                              : column + m_from - column % m_from;
        }
        m_column = column;
        steps.SkipTo(p);
        if (p < end) {
            WriteBlanks(steps);
        }
        return p;
    }

    void WriteBlanks(LineSteps& steps) {
        if (m_column != 0) {
            const Reindented blanks =
                m_column < kKnownColumns
                    ? m_written[m_column]
                    : ReindentedBlanks(m_column, m_fromWidth, m_tabWidth, m_direction);
            if (blanks.tabs != 0) {
                steps.PutTabs(blanks.tabs);
            }
            steps.PutSpaces(blanks.spaces);
        }
        m_column = 0;
        m_leading = false;
    }

    const Form m_form;
    const Direction m_direction;
    const int m_fromWidth;
    const int m_tabWidth;
    const std::uint64_t m_from;
    // Where a TAB from each of the first columns ends, and what blanks that reach them become:
    // nearly all indentation is this shallow, and a look-up spares two divisions a line.
    static constexpr std::uint64_t kKnownColumns = 256;
    // The most output that the blanks of one line start in a group can take, with the room that
    // their fixed copies write behind them.
    const std::size_t m_startBound;
    const std::size_t m_groupBound = 2 * kGroupSize + kGroupSize / 2 * m_startBound;
    std::array<std::uint64_t, kKnownColumns> m_tabEnds;
    std::array<Reindented, kKnownColumns> m_written;
    using Kernel = kernels::KernelPosition (*)(const kernels::ReindentPlan& plan,
                                               kernels::KernelPosition at, const char* inLimit,
                                               const char* outLimit);
    const Kernel m_kernel;
    const kernels::ReindentPlan m_plan;
    // The column that the leading blanks read so far reach, at the reading width.
    std::uint64_t m_column = 0;
    // The line's leading blanks are still being read: nothing else has come on it yet.
    bool m_leading = true;
};

}  // namespace

StreamOutcome ReindentStream(Form form, ByteSource& source, ByteSink& sink,
                             const ConversionOptions& options, bool* droppedAfterMark) {
    return ConvertBlocks<LineStream<ReindentLines>>(form, source, sink, options, droppedAfterMark);
}

}  // namespace morvantel::stream
