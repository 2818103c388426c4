// A list of tab stops as users type it after the command line's -t or --tabs, spelt as GNU
// expand and unexpand spell it.
#pragma once

#include <optional>
#include <string_view>

#include "engine/Conversion.h"

namespace morvantel {

// What a list names: a single width, or stops at listed columns.
struct TabStopField {
    // A lone number, with no / or + before it: a tab width, not yet checked against kMinTabWidth
    // and kMaxTabWidth; every multiple of it is a stop.
    std::optional<int> width;
    TabStopList stops;  // otherwise: never Empty()
};

// Reads entries separated by commas or blanks (SPACE, TAB), empty entries ignored as GNU ignores
// them. Each entry is decimal digits, 1 to kMaxListedStop; the last may begin with '/' (stops at
// the multiples of its value behind the listed ones) or '+' (stops every that many columns behind
// the last listed one). The listed stops must ascend strictly. Returns nothing for any other text,
// one without entries included.
std::optional<TabStopField> ParseTabStopField(std::string_view text);

}  // namespace morvantel
