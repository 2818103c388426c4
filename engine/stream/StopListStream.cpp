// Conversions at listed tab stops for ConvertStream: StopListStream. The kernels count columns
// modulo one tab width, which a list does not have, so these conversions go through LineSteps
// with scans of their own. Where every blank is converted and a byte is a column, the form's
// classification finds the TABs, the runs of blanks and the line ends of 64 bytes at once, and
// the column of any of them is its distance from the last point whose column is known; a SPACE
// alone between two other bytes, by far the most common blank, needs no look at all. In the
// other scopes and column models the lines go one by one: memchr finds the line ends and, to
// expand, the TABs; to compress, a short loop finds the blanks. Both produce what
// ExpandTabsAtStops and CompressBlanksAtStops (plain/TabStopRule.h) produce for each line, or for
// the part of it that the scope names.
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/kernels/ByteScan.h"
#include "engine/plain/TabStopRule.h"
#include "engine/stream/LineSteps.h"

namespace morvantel::stream {
namespace {

bool IsBlank(char byte) { return byte == kTab || byte == kSpace; }

char* FindByte(char* from, char* end, char byte) {
    return static_cast<char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

// The stops of a list as one line meets them, in ascending columns: the next listed stop is
// found by moving on through the list, never by a search.
class StopCursor {
public:
    explicit StopCursor(const TabStopList& stops) : m_stops(stops) {}

    // A new line starts at column 0.
    void Restart() { m_index = 0; }

    // The first stop after column, or kNone; column never goes back within a line.
    std::uint64_t After(std::uint64_t column) {
        const std::vector<std::uint32_t>& listed = m_stops.stops;
        while (m_index < listed.size() && listed[m_index] <= column) {
            ++m_index;
        }
        if (m_index < listed.size()) {
            return listed[m_index];
        }
        const std::uint64_t step = m_stops.step;
        switch (m_stops.beyond) {
            case TabStopList::Beyond::Nothing:
                return kNone;
            case TabStopList::Beyond::Multiples:
                return column + step - column % step;
            case TabStopList::Beyond::Increments: {
                const std::uint64_t last = listed.empty() ? 0 : listed.back();
                return column + step - (column - last) % step;
            }
        }
        return kNone;
    }

    // Where a TAB at column ends: its stop, or one column on past the last stop.
    std::uint64_t TabEnd(std::uint64_t column) {
        const std::uint64_t stop = After(column);
        return stop == kNone ? column + 1 : stop;
    }

    static constexpr std::uint64_t kNone = UINT64_MAX;

private:
    const TabStopList& m_stops;
    std::size_t m_index = 0;
};

// What every line of both directions keeps: its column, whether only blanks have come so far,
// and whether the rest of it is copied as it is (the scope ends, or nothing past the last stop
// can change).
class ListLines {
protected:
    ListLines(const ConversionOptions& options, Form form)
        : m_form(form),
          m_byGroups(options.scope == Scope::All && options.columns == ColumnModel::Bytes),
          m_scope(options.scope),
          m_stops(options.tabStops),
          m_cursor(m_stops) {}

    void RestartLine() {
        m_column = 0;
        m_leading = true;
        m_restCopied = false;
        m_cursor.Restart();
    }

    // Copies to the line's end and ends the line there, or copies up to end.
    char* CopyRest(char* from, char* end, LineSteps& steps) {
        if (char* lf = FindByte(from, end, kLf)) {
            steps.EndLine(lf);
            RestartLine();
            return lf + 1;
        }
        return end;
    }

    // Text without blanks, [from, to), has come: the leading blanks are over.
    void Text(const char* from, const char* to, const LineSteps& steps) {
        m_leading = false;
        m_restCopied = m_scope == Scope::Indent;
        m_column += steps.ColumnsOf(from, to);
    }

    // Where the scope leaves the leading blanks alone: the column moves over the blanks from p on,
    // and the scan goes on behind them.
    char* PassLeadingBlanks(char* p, char* lineEnd) {
        for (; p < lineEnd && IsBlank(*p); ++p) {
            m_column = *p == kSpace ? m_column + 1 : m_cursor.TabEnd(m_column);
        }
        return p;
    }

    const Form m_form;
    // Every blank is converted and each byte is one column: the scan goes 64 bytes at a time
    // with the form's classification, and the column of any byte is its distance from the last
    // point whose column is known, as long as no TAB or replaced run lies between.
    const bool m_byGroups;
    const Scope m_scope;
    const TabStopList m_stops;
    StopCursor m_cursor;
    std::uint64_t m_column = 0;
    bool m_leading = true;
    bool m_restCopied = false;
};

class ExpandLines : ListLines {
public:
    ExpandLines(const ConversionOptions& options, Form form) : ListLines(options, form) {}

    char* Convert(char* from, char* end, LineSteps& steps) {
        if (m_byGroups) {
            return ConvertGroups(from, end, steps);
        }
        if (m_restCopied) {
            return CopyRest(from, end, steps);
        }
        char* const lf = FindByte(from, end, kLf);
        char* const lineEnd = lf != nullptr ? lf : end;
        char* p = from;
        while (p < lineEnd && !m_restCopied) {
            if (m_leading && m_scope == Scope::Alignment) {
                p = PassLeadingBlanks(p, lineEnd);
                if (p < lineEnd) {
                    m_leading = false;
                }
                continue;
            }
            char* tab = FindByte(p, lineEnd, kTab);
            char* const textEnd = tab != nullptr ? tab : lineEnd;
            if (m_leading) {
                // Among the leading blanks, SPACEs before a TAB keep the leading blanks going.
                char* q = p;
                while (q < textEnd && *q == kSpace) ++q;
                m_column += static_cast<std::uint64_t>(q - p);
                if (q < textEnd) {
                    Text(q, textEnd, steps);
                    if (m_restCopied) {
                        break;
                    }
                }
            } else {
                m_column += steps.ColumnsOf(p, textEnd);
            }
            if (tab == nullptr) {
                p = lineEnd;
                break;
            }
            steps.CopyUpTo(tab);
            const std::uint64_t stop = m_cursor.TabEnd(m_column);
            steps.PutSpaces(stop - m_column);
            m_column = stop;
            steps.SkipTo(tab + 1);
            p = tab + 1;
        }
        if (m_restCopied && p < lineEnd) {
            return CopyRest(p, end, steps);
        }
        if (lf == nullptr) {
            return end;
        }
        steps.EndLine(lf);
        RestartLine();
        return lf + 1;
    }

    void FinishInput(LineSteps&) {}

private:
    // The TABs and the LFs are all that matter; every other byte is one column.
    char* ConvertGroups(char* from, char* end, LineSteps& steps) {
        char* origin = from;
        for (char* group = from; group < end; group += kGroupSize) {
            const ByteClasses classes = Classify<ScanSet::Specials>(m_form, group);
            std::uint64_t events =
                classes.specials & BitsBelow(static_cast<std::size_t>(end - group));
            for (; events != 0; events &= events - 1) {
                char* const at = group + std::countr_zero(events);
                if (*at == kLf) {
                    steps.EndLine(at);
                    RestartLine();
                    origin = at + 1;
                } else if (*at == kTab) {
                    const std::uint64_t column = m_column + static_cast<std::uint64_t>(at - origin);
                    const std::uint64_t stop = m_cursor.TabEnd(column);
                    steps.CopyUpTo(at);
                    steps.PutSpaces(stop - column);
                    steps.SkipTo(at + 1);
                    m_column = stop;
                    origin = at + 1;
                }  // else a 0x1A of ordinary text, one column
            }
        }
        m_column += static_cast<std::uint64_t>(end - origin);
        return end;
    }
};

class CompressLines : ListLines {
public:
    CompressLines(const ConversionOptions& options, Form form) : ListLines(options, form) {}

    char* Convert(char* from, char* end, LineSteps& steps) {
        if (m_byGroups) {
            return ConvertGroups(from, end, steps);
        }
        if (m_restCopied) {
            return CopyRest(from, end, steps);
        }
        char* const lf = FindByte(from, end, kLf);
        char* const lineEnd = lf != nullptr ? lf : end;
        char* p = from;
        while (p < lineEnd && !m_restCopied) {
            if (m_inRun) {
                p = GoOnWithRun(p, lineEnd, steps);
                continue;
            }
            if (m_leading && m_scope == Scope::Alignment) {
                p = PassLeadingBlanks(p, lineEnd);
                if (p < lineEnd) {
                    m_leading = false;
                }
                continue;
            }
            char* q = p;
            while (q < lineEnd && !IsBlank(*q)) ++q;
            if (q != p) {
                Text(p, q, steps);
                p = q;
                continue;
            }
            // A SPACE alone between two other bytes stays as it is: the most common blank of all.
            const bool followedByOther = q + 1 < lineEnd ? !IsBlank(q[1]) : lf != nullptr;
            if (*q == kSpace && !m_leading && followedByOther) {
                ++m_column;
                p = q + 1;
                continue;
            }
            StartRun(q, steps);
            p = q;
        }
        if (m_restCopied && p < lineEnd) {
            return CopyRest(p, end, steps);
        }
        if (lf == nullptr) {
            return end;
        }
        EndRun(false, steps);
        steps.EndLine(lf);
        RestartLine();
        return lf + 1;
    }

    void FinishInput(LineSteps& steps) { EndRun(false, steps); }

private:
    // The runs of blanks and the LFs are what matter; a SPACE alone between two other bytes, the
    // most common blank of all, stays as it is and is one column like every other byte.
    char* ConvertGroups(char* from, char* end, LineSteps& steps) {
        char* p = from;
        if (m_inRun) {
            p = GoOnWithRun(p, end, steps);
        }
        char* origin = p;
        while (p < end) {
            char* const group = p;
            p = group + kGroupSize;
            const ByteClasses classes = Classify<ScanSet::Everything>(m_form, group);
            const auto count = std::min(static_cast<std::size_t>(end - group), kGroupSize);
            const std::uint64_t valid = BitsBelow(count);
            const std::uint64_t lineFeeds = classes.lineFeeds & valid;
            const std::uint64_t blanks = classes.blanks & valid;
            const std::uint64_t spaces = blanks & ~classes.specials;
            const bool first = group == from;
            const std::uint64_t blankBefore =
                (blanks << 1) | std::uint64_t{!first && IsBlank(group[-1])};
            // Behind the bytes to convert now, the next byte is not known: as if it were a blank.
            const std::uint64_t blankAfter =
                (blanks >> 1) |
                (std::uint64_t{p >= end || IsBlank(group[kGroupSize])} << (count - 1));
            const std::uint64_t lineStarts =
                (lineFeeds << 1) | std::uint64_t{first ? m_leading : group[-1] == kLf};
            const std::uint64_t lone = spaces & ~blankBefore & ~blankAfter & ~lineStarts;
            std::uint64_t events = (blanks & ~blankBefore & ~lone) | lineFeeds;
            for (; events != 0; events &= events - 1) {
                const int bit = std::countr_zero(events);
                char* const at = group + bit;
                if (*at == kLf) {
                    steps.EndLine(at);
                    RestartLine();
                    origin = at + 1;
                    continue;
                }
                if (m_restCopied) {
                    continue;  // past the last stop, up to the line's end
                }
                m_column += static_cast<std::uint64_t>(at - origin);
                m_leading = ((lineStarts >> bit) & 1) != 0;
                StartRun(at, steps);
                char* const behind = GoOnWithRun(at, end, steps);
                if (behind == end) {
                    return end;
                }
                origin = behind;
                if (behind >= p) {
                    p = behind;
                    break;
                }
                events &= ~BitsBelow(static_cast<std::size_t>(behind - group));
                events |= std::uint64_t{1} << bit;  // cleared by the loop's step
            }
        }
        m_column += static_cast<std::uint64_t>(end - origin);
        m_leading = m_leading && origin == end;
        return end;
    }

    void StartRun(char* at, LineSteps& steps) {
        steps.CopyUpTo(at);
        m_inRun = true;
        m_runStartsLine = m_leading;
        m_runConverted = 0;
        m_runStops = 0;
        m_runLastStop = 0;
    }

    // Takes the run's blanks from p on, which are written when the run ends; the scan goes on
    // behind them, at the run's end, or at lineEnd where the run may go on in the next block.
    char* GoOnWithRun(char* p, char* lineEnd, LineSteps& steps) {
        for (; p < lineEnd && IsBlank(*p); ++p) {
            const std::uint64_t stop = m_cursor.After(m_column);
            if (stop == StopCursor::kNone) {
                // Past the last stop: the rest of the line, these blanks included, stays.
                EndRun(true, steps);
                steps.SkipTo(p);
                m_restCopied = true;
                return p;
            }
            if (m_runConverted++ == 0) {
                m_runFirstIsSpace = *p == kSpace;
            }
            m_column = *p == kSpace ? m_column + 1 : stop;
            if (m_column == stop) {
                ++m_runStops;
                m_runLastStop = m_column;
            }
        }
        steps.SkipTo(p);
        if (p < lineEnd) {
            EndRun(false, steps);
            m_leading = false;
            m_restCopied = m_scope == Scope::Indent;
        }
        return p;
    }

    // Writes the run's blanks that begin before the last stop: a TAB for each stop they reach and
    // the SPACEs behind the last of them, or the blanks as they were. pastLastGoesOn: blanks that
    // begin past the last stop follow them.
    void EndRun(bool pastLastGoesOn, LineSteps& steps) {
        if (!m_inRun) {
            return;
        }
        m_inRun = false;
        const bool loneSpace = m_runConverted == 1 && m_runFirstIsSpace;
        if (m_runStops == 0) {
            // Blanks that reach no stop are SPACEs: a TAB always reaches one.
            steps.PutSpaces(m_runConverted);
        } else if (loneSpace && (!m_runStartsLine || pastLastGoesOn)) {
            steps.Put(kSpace);
        } else {
            steps.PutTabs(m_runStops);
            steps.PutSpaces(m_column - m_runLastStop);
        }
    }

    bool m_inRun = false;
    bool m_runStartsLine = false;
    bool m_runFirstIsSpace = false;
    std::uint64_t m_runConverted = 0;
    std::uint64_t m_runStops = 0;
    std::uint64_t m_runLastStop = 0;
};

}  // namespace

StreamOutcome StopListStream(Form form, ByteSource& source, ByteSink& sink,
                             const ConversionOptions& options, bool* droppedAfterMark) {
    return options.direction == Direction::TabToSpace
               ? ConvertBlocks<LineStream<ExpandLines>>(form, source, sink, options,
                                                        droppedAfterMark)
               : ConvertBlocks<LineStream<CompressLines>>(form, source, sink, options,
                                                          droppedAfterMark);
}

}  // namespace morvantel::stream
