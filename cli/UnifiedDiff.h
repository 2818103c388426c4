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
// kDiffContext lines of context; nothing is written when the two texts are equal. NAME is the
// path as given without a leading "./" or an inner "/./", in double quotes with C's escapes where
// it holds a control byte, a double quote or a backslash or ends in a space. A line is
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
// last change lies more than twice kDiffContext lines behind, so that no later change can join it
// (a hunk header counts its lines). Its memory is bounded by those lines, never by the length of
// the texts.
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
    // The texts cannot be given to their end (a read failed, memory ran out): writes the hunks
    // that are complete, so that the diff ends where a hunk does, and nothing more.
    void Abandon();

    // Whether a line has been found to differ, which is whether anything was written (or was to
    // be, where a write failed).
    bool Changed() const { return m_changed; }

private:
    enum Side { kBefore = 0, kAfter = 1 };

    // One text's lines that the writer holds, their bytes in one buffer, so that a line costs its
    // bytes and one offset rather than an allocation of its own.
    class HeldLines {
    public:
        // Takes the text's next bytes.
        void Append(std::string_view bytes);
        // The text has ended: a last line without an LF is complete too.
        void End();
        // The number of the text's complete lines so far.
        std::size_t Complete() const { return m_first + m_ends.size(); }
        // A held line, from m_first to Complete() - 1, its LF included.
        std::string_view Line(std::size_t number) const;
        // Lets go of the lines before the given one.
        void DropBefore(std::size_t number);

    private:
        std::string m_bytes;             // from offset m_base of the text on
        std::size_t m_base = 0;          // the offset in the whole text of m_bytes' first byte
        std::size_t m_first = 0;         // the number of the first held line
        std::size_t m_firstStart = 0;    // where that line begins in the whole text
        std::deque<std::size_t> m_ends;  // where each held line ends in the whole text
    };

    void JudgePairs();
    void Judge(bool changed);
    void DropBefore(std::size_t number);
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

    HeldLines m_texts[2];
    std::size_t m_next = 0;  // the number of the next line to be judged
    // From line m_held on, whether each judged line changed. Not in a hunk, these are the last
    // kDiffContext unchanged lines; in a hunk, all of its lines so far, the last m_sinceChange of
    // them unchanged.
    std::size_t m_held = 0;
    std::deque<bool> m_heldChanged;
    bool m_inHunk = false;
    std::size_t m_sinceChange = 0;
};

// The whole diff of two texts in memory, as UnifiedDiffWriter writes it.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        Colour colour);

}  // namespace morvantel::cli
