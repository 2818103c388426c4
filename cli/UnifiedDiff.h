// The unified diff that --diff prints: what a conversion would change in one file, in the form
// that patch and git apply take.
#pragma once

#include <string>
#include <string_view>

namespace morvantel::cli {

enum class Colour { Off, On };

// Lines of unchanged text shown around each change.
inline constexpr std::size_t kDiffContext = 3;

// The diff from before to after, headed "--- a/NAME" and "+++ b/NAME", with hunks of
// kDiffContext lines of context; empty when the two are equal. A line is everything up to and
// including an LF, so a CR before it stays part of the line and travels as it is; a last line
// without an LF is followed by "\ No newline at end of file". Colour On marks the lines with the
// terminal colours that git uses (bold headers, cyan hunk headers, red removals, green
// additions), each reset before the line's end so that a CR LF line shows no stray colour.
//
// The lines are paired by their position: a conversion changes the blanks and the line ends
// within each line but never moves a line, and only drops the lines after a 0x1A that ends the
// input, so the pairing gives the shortest diff for it, and a correct one for any two texts.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        Colour colour);

}  // namespace morvantel::cli
