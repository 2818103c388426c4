// Re-indentation for ConvertStream: ReindentStream. Only the leading blanks of a line change, so
// each line costs a short loop over them and one memchr for its end; the rest of the line stays
// in the stretch that goes out in one copy. It produces what ReindentLine (plain/TabStopRule.h)
// produces for each line.
#include <cstring>

#include "engine/plain/TabStopRule.h"
#include "engine/stream/LineSteps.h"

namespace morvantel::stream {
namespace {

class ReindentLines {
public:
    explicit ReindentLines(const ConversionOptions& options)
        : m_direction(options.direction),
          m_fromWidth(options.fromWidth),
          m_tabWidth(options.tabWidth),
          m_from(static_cast<std::uint64_t>(options.fromWidth)) {}

    char* Convert(char* from, char* end, LineSteps& steps) {
        char* p = from;
        if (m_leading) {
            // The blanks are written anew when they end; until then none of them goes out.
            steps.CopyUpTo(p);
            for (; p < end && (*p == kSpace || *p == kTab); ++p) {
                m_column = *p == kSpace ? m_column + 1 : m_column + m_from - m_column % m_from;
            }
            steps.SkipTo(p);
            if (p == end) {
                return end;  // the blanks may go on in the next block
            }
            WriteBlanks(steps);
        }
        char* const lf = static_cast<char*>(std::memchr(p, kLf, static_cast<std::size_t>(end - p)));
        if (lf == nullptr) {
            return end;
        }
        steps.EndLine(lf);
        m_leading = true;
        return lf + 1;
    }

    void FinishInput(LineSteps& steps) {
        if (m_leading) {
            WriteBlanks(steps);
        }
    }

private:
    void WriteBlanks(LineSteps& steps) {
        if (m_column != 0) {
            const Reindented blanks =
                ReindentedBlanks(m_column, m_fromWidth, m_tabWidth, m_direction);
            steps.PutTabs(blanks.tabs);
            steps.PutSpaces(blanks.spaces);
        }
        m_column = 0;
        m_leading = false;
    }

    const Direction m_direction;
    const int m_fromWidth;
    const int m_tabWidth;
    const std::uint64_t m_from;
    std::uint64_t m_column = 0;
    bool m_leading = true;
};

}  // namespace

StreamOutcome ReindentStream(ByteSource& source, ByteSink& sink, const ConversionOptions& options,
                             bool* droppedAfterMark) {
    return ConvertBlocks<LineStream<ReindentLines>>(Form::Portable, source, sink, options,
                                                    droppedAfterMark);
}

}  // namespace morvantel::stream
