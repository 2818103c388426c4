// The rules for tab stops at listed columns and for re-indentation, applied to one line held in
// memory: the statement that the faster paths are measured against, as LineRule.h is for a single
// tab width. Every byte other than TAB and SPACE is copied unchanged, and the line starts at
// column 0; pass one line at a time, without its line end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Conversion.h"
#include "engine/unicode/CharacterWidth.h"

namespace morvantel {

// The first stop of stops after column, or nothing where column is at or past the last listed
// stop and the list has no stops beyond it. stops must not be Empty().
std::optional<std::uint64_t> NextStop(const TabStopList& stops, std::uint64_t column);

// The width N where stops are the multiples of N alone, N from kMinTabWidth to kMaxTabWidth (a
// lone /N or +N, or N, 2N, ... followed by /N or +N), so that a single width converts alike;
// nothing for any other list.
std::optional<int> UniformWidth(const TabStopList& stops);

// The column right behind the line's leading blanks under stops, where a TAB past the last stop
// takes one column: what the leading blanks span when they are left as they are.
std::uint64_t ColumnAfterBlanks(std::string_view blanks, const TabStopList& stops);

// Replaces every TAB by the SPACEs that reach the next stop, and a TAB past the last stop by one
// SPACE, as GNU expand -t LIST does.
void ExpandTabsAtStops(std::string& line, const TabStopList& stops,
                       ColumnModel columns = ColumnModel::Bytes);

// CompressBlanks (LineRule.h) at the listed stops, as GNU unexpand -a -t LIST does. Past the last
// stop of a list without stops beyond, nothing can become a TAB: a run of blanks that goes past
// it becomes TABs for the stops it reaches before it, and the blanks that begin at or past it are
// copied as they are. A run whose first blank is a single SPACE that reaches the last stop is
// copied whole: that SPACE alone would stay a SPACE, and nothing behind it can join it into a TAB.
void CompressBlanksAtStops(std::string& line, const TabStopList& stops,
                           ColumnModel columns = ColumnModel::Bytes);

// Re-indents the line's leading blanks as ConversionOptions::fromWidth describes, read at
// fromWidth and written at tabWidth (both 1 to 80) in the given direction; the rest of the line
// is copied as it is.
void ReindentLine(std::string& line, int fromWidth, int tabWidth, Direction direction);

// The leading blanks that re-indentation writes for blanks that reach column c at fromWidth.
// Shared by the reference and the fast path, so that both write the same bytes by one formula.
struct Reindented {
    std::uint64_t tabs = 0;
    std::uint64_t spaces = 0;
};
Reindented ReindentedBlanks(std::uint64_t column, int fromWidth, int tabWidth, Direction direction);

}  // namespace morvantel
