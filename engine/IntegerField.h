// The tab width as users type it, into the dialog's field or after the command line's -w.
// One parser serves both, so that the two accept the same texts, but for the length that the
// dialog's field looks at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Conversion.h"  // the bounds that both front ends check

namespace morvantel {

// Only this many bytes of a field's text are looked at; whatever follows is ignored.
inline constexpr std::size_t kIntegerFieldLimit = 31;

// Reads a signed decimal integer from the first kIntegerFieldLimit bytes of a field's text:
// blanks (SPACE, TAB), further white space, an optional sign, digits, then only blanks. A value
// beyond the 32-bit range is clamped to its nearest end. Returns nothing for a text that does
// not hold exactly one such number, and for "+0" and "-0", which read as no number at all.
std::optional<int> ParseIntegerField(std::string_view text);

// Reads a text by the same rules, but all of it: for a value given on a command line, where
// nothing that the user typed may be ignored, so that "4" followed by 30 blanks and more text is
// no number.
std::optional<int> ParseWholeInteger(std::string_view text);

// The class library's range prompt with its two bounds filled in.
std::string FormatRangePrompt(int lowest, int highest);

}  // namespace morvantel
