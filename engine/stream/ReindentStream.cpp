// Re-indentation for ConvertStream: ReindentStream. Only the leading blanks of a line change, so
// the scan looks for line starts alone, 64 bytes at a time with the form's classification, and
// passes over a line that begins with another byte without a look at it; the leading blanks take a
// short loop, and everything between them stays in the stretch that goes out in one copy. It
// produces what ReindentLine (plain/TabStopRule.h) produces for each line.
#include <array>
#include <bit>

#include "engine/kernels/ByteScan.h"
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
          m_from(static_cast<std::uint64_t>(options.fromWidth)) {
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
        while (p < end) {
            char* const group = p;
            const auto available = static_cast<std::size_t>(end - group);
            const ByteClasses classes = Classify<ScanSet::Everything>(m_form, group);
            std::uint64_t lineFeeds = classes.lineFeeds & BitsBelow(available);
            const std::uint64_t blanks = classes.blanks;
            const std::uint64_t tabs = classes.blanks & classes.specials;
            p = group + kGroupSize;
            while (lineFeeds != 0) {
                char* const lf = group + std::countr_zero(lineFeeds);
                lineFeeds &= lineFeeds - 1;
                if (rewritesLineEnds) {
                    steps.EndLine(lf);
                }
                char* const start = lf + 1;
                if (start == end) {
                    m_leading = true;  // the line begins in the next block
                    return end;
                }
                const auto bit = static_cast<std::size_t>(start - group);
                if (bit < kGroupSize && start < end && ((blanks >> bit) & 1) != 0) {
                    // Most leading blanks lie in the group of their line start, and most are
                    // TABs followed by SPACEs: then their masks tell the column at once.
                    const auto count = static_cast<std::size_t>(std::countr_zero(~(blanks >> bit)));
                    const std::uint64_t runTabs = (tabs >> bit) & BitsBelow(count);
                    const auto tabCount = static_cast<std::size_t>(std::countr_one(runTabs));
                    if (bit + count < available && bit + count < kGroupSize &&
                        runTabs == BitsBelow(tabCount)) {
                        steps.CopyUpTo(start);
                        steps.SkipTo(start + count);
                        m_column = tabCount * m_from + (count - tabCount);
                        WriteBlanks(steps);
                        continue;
                    }
                }
                if (*start == kSpace || *start == kTab) {
                    m_leading = true;
                    char* const rest = Leading(start, end, steps);
                    // No LF lies among the blanks, so the group's LFs after them are still due;
                    // blanks that reach past the group take the scan behind them.
                    if (rest >= p) {
                        p = rest;
                        break;
                    }
                }
            }
        }
        return end;
    }

    void FinishInput(LineSteps& steps) {
        if (m_leading) {
            WriteBlanks(steps);
        }
    }

private:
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
    std::array<std::uint64_t, kKnownColumns> m_tabEnds;
    std::array<Reindented, kKnownColumns> m_written;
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
