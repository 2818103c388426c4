// The unified diff that --diff prints: what a conversion would change in one file, in the form
// that patch and git apply take.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "engine/ByteStream.h"

namespace morvantel::cli {

enum class Colour { Off, On };

// Lines of unchanged text shown around each change.
inline constexpr std::size_t kDiffContext = 3;

// Writes the diff from a text before to a text after, both given a piece at a time in any
// order, to a sink as it goes. The diff is headed "--- a/NAME" and "+++ b/NAME" and has hunks of
// kDiffContext lines of context; nothing is written when the two texts are equal. A line is
// everything up to and including an LF, so a CR before it stays part of the line and travels as
// it is; a last line without an LF is followed by "\ No newline at end of file". Colour On marks
// the lines with the terminal colours that git uses (bold headers, cyan hunk headers, red
// removals, green additions), each reset before the line's end so that a CR LF line shows no
// stray colour.
//
// The lines are paired by their position: a conversion changes the blanks and the line ends
// within each line but never moves a line, and only drops the lines after a 0x1A that ends the
// input, so the pairing gives the shortest diff for it, and a correct one for any two texts.
// Pairing by position is also what lets the diff stream: a line is judged once both texts have
// it, so the writer holds the lines that one text has and the other not yet, the kDiffContext
// unchanged lines before a change, and the hunk being built, which is written whole once its
// last change is kDiffContext lines behind (a hunk header counts its lines). Its memory is
// bounded by those lines, never by the length of the texts.
//
// Every call may throw std::bad_alloc when those lines do not fit in memory; the writer is then
// of no further use.
class UnifiedDiffWriter {
public:
    UnifiedDiffWriter(std::string_view name, Colour colour, ByteSink& out);
    UnifiedDiffWriter(const UnifiedDiffWriter&) = delete;
    UnifiedDiffWriter& operator=(const UnifiedDiffWriter&) = delete;

    // The next bytes of the text before, and of the text after. False once a write to the sink
    // has failed: the diff written so far is incomplete, and nothing more is written.
    bool Before(std::string_view bytes);
    bool After(std::string_view bytes);
    // Both texts have ended: writes what is left of the diff. False as above.
    bool Finish();

    // Whether a line has been found to differ, which is whether anything was written (or was to
    // be, where a write failed).
    bool Changed() const { return m_changed; }

private:
    enum Side { kBefore = 0, kAfter = 1 };

    // One line of each text at the same position, where the text has one there. An unchanged
    // line keeps only its text before.
    struct LinePair {
        std::string before;
        std::string after;
        bool hasBefore = false;
        bool hasAfter = false;
        bool changed = false;
    };

    bool Take(Side side, std::string_view bytes);
    void PairCompleteLines();
    void Judge(LinePair pair);
    void WriteHunk(std::size_t count);
    void WriteLine(char marker, std::string_view line, std::string_view colour);
    void WriteMeta(std::string_view text, std::string_view colour);
    void Put(std::string_view bytes);
    void Flush();

    std::string m_name;
    bool m_colour;
    ByteSink& m_out;
    std::string m_buffer;  // what is written, gathered into writes of a useful size
    bool m_failed = false;
    bool m_changed = false;
    bool m_headerWritten = false;

    std::string m_partial[2];               // each text's line that has no LF yet
    std::deque<std::string> m_complete[2];  // each text's lines that the other lacks yet
    std::size_t m_next = 0;                 // the position of the next line to be judged
    // Not in a hunk: the last kDiffContext unchanged lines. In a hunk: all of its lines so far,
    // the last m_sinceChange of them unchanged.
    std::deque<LinePair> m_held;
    bool m_inHunk = false;
    std::size_t m_sinceChange = 0;
};

// The whole diff of two texts in memory, as UnifiedDiffWriter writes it.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        Colour colour);

}  // namespace morvantel::cli
