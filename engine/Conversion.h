// What a conversion is asked to do, and what it reports: the types that every layer of the
// engine and both front ends share.
//
// Reading follows the text-mode rules that the program's files have always had: CR LF and a lone
// LF each end a line, a CR not followed by LF is an ordinary byte, and a 0x1A byte ends the input
// (neither it nor anything after it is converted). Every line end is written as CR LF, or as a
// lone LF on request, and nothing is added at the end. On request, too, every line end is kept as
// it was read, and a 0x1A is an ordinary byte of one column; the two are asked for apart, so that
// line ends can be rewritten in a file that is converted whole, to its last byte.
// Each line is converted whole, whatever its length: columns and runs of blanks carry on across any
// internal buffer boundary, while the memory used stays the same for a short line and for one of
// several gigabytes.
#pragma once

#include <cstdint>
#include <vector>

namespace morvantel {

// The tab widths that the program accepts. The front ends refuse any other, and the conversion
// relies on them: a TAB expands to at most kMaxTabWidth SPACEs, written as one fixed copy.
inline constexpr int kMinTabWidth = 1;
inline constexpr int kMaxTabWidth = 80;

// How far each character of the text moves the column. Only the columns differ between the
// models: TAB (0x09) and SPACE (0x20) are the only blanks in every one, and every byte is copied
// as it is. ASCII text counts one byte, one column in all three.
enum class ColumnModel {
    // One byte, one column: right for single-byte and Shift_JIS text, whose double-byte
    // characters are as many columns wide as they are bytes long.
    Bytes,
    // The text is UTF-8, and each character takes its display width. A byte that does not begin
    // a complete, valid UTF-8 sequence takes one column of its own.
    Utf8,
    // As Utf8, but East Asian Ambiguous characters (○, ※, Greek, Cyrillic, box drawing) take two
    // columns, as Japanese terminals and editors usually show them.
    Utf8Cjk,
};

enum class Direction {
    TabToSpace,  // every TAB becomes the SPACEs that reach the next tab stop
    SpaceToTab,  // every run of SPACEs that reaches a tab stop becomes one TAB
};

// How line ends are written. A line end whose written form differs from how it was read, a lone
// LF written as CR LF or a CR LF written as a lone LF, is a rewritten line end: the fast paths
// must step in at those, while every other line end stays in the stretches they copy unchanged.
enum class LineEnding {
    CrLf,  // the program's own files: CR LF after every line
    Lf,    // a lone LF, for tools that expect Unix text
    // Each line end as it was read, CR LF or a lone LF, so that only blanks change.
    Keep,
};

// What a 0x1A byte (Ctrl+Z) is. Editors on the systems the program's files come from put one at
// the end of a text file, and their text-mode reading stops there; in any other file it is a byte
// like the others, and cutting the file there would lose everything behind it.
enum class EndOfFileMark {
    EndsInput,  // the dialog's text mode: neither the 0x1A nor anything after it is converted
    Ordinary,   // ordinary text of one column: the input runs to its last byte
};

// Which blanks of each line are converted. The leading blanks of a line are the SPACEs and TABs
// before its first other byte (all of it, for a line of blanks alone). Within the part that is
// converted, the run rule, the single SPACE that reaches a stop and the byte behind a replaced run
// work as for a whole line, with columns counted from the start of the line; the other part is
// copied as it is. Converting the leading blanks and then the rest gives the same bytes as
// converting everything.
enum class Scope {
    All,        // every blank of the line
    Indent,     // only the leading blanks
    Alignment,  // only what follows the leading blanks
};

// How SPACEs and TABs become TABs when the direction is SpaceToTab. Which bytes are blanks, how
// columns are counted, the scope and the line ends are the same under both rules.
enum class SpaceToTabRule {
    // The dialog's own rule: a run starts at a SPACE and ends at the first tab stop it reaches,
    // becoming one TAB, and the byte right behind it is copied without being examined, so at width
    // 4 eight SPACEs before "x" become TAB, SPACE, TAB, x.
    Dialog,
    // Each maximal run of blanks that reaches at least one tab stop becomes one TAB for each stop
    // it reaches, followed by the SPACEs from the last of those stops to its end; a single SPACE
    // that does not begin the line stays a SPACE. This is what GNU unexpand -a does.
    EveryStop,
};

// Tab stops at columns of the user's choosing, where one width for every stop will not do. The
// listed stops come first; behind the last of them the stops go on as `beyond` says. Without
// stops beyond, a TAB past the last stop expands to one SPACE, and blanks that begin past it stay
// as they are, as GNU expand and unexpand treat them.
struct TabStopList {
    enum class Beyond {
        Nothing,     // no stop after the last listed one
        Multiples,   // a stop at every multiple of step after the last listed one (or from 0)
        Increments,  // a stop every step columns after the last listed one (or from 0)
    };
    // Strictly ascending, each from 1 to kMaxListedStop. Empty only with stops beyond.
    std::vector<std::uint32_t> stops;
    Beyond beyond = Beyond::Nothing;
    std::uint32_t step = 0;  // 1 to kMaxListedStop where there are stops beyond, else 0

    // No list: the conversion uses its single tab width.
    bool Empty() const { return stops.empty() && beyond == Beyond::Nothing; }
    bool operator==(const TabStopList&) const = default;
};

// The largest column that a list may name, and the largest step. Lines that long are rare, and the
// bound keeps the columns of any line far from overflowing.
inline constexpr std::uint32_t kMaxListedStop = 1'000'000;

// The widths that re-indentation reads the leading blanks at: the widths of a tab.
inline constexpr int kMinFromWidth = kMinTabWidth;
inline constexpr int kMaxFromWidth = kMaxTabWidth;

struct ConversionOptions {
    Direction direction = Direction::TabToSpace;
    int tabWidth = 4;  // kMinTabWidth to kMaxTabWidth, as the front ends accept it
    LineEnding lineEnding = LineEnding::CrLf;
    Scope scope = Scope::All;
    // How far each character moves the column. Only the column changes with it, never which bytes
    // are blanks or how they are converted. In the UTF-8 models a byte order mark (EF BB BF) at
    // the very start of the input takes no column and leaves the first line's leading blanks going
    // on, as an editor that hides it shows the line; anywhere else it is a character like others.
    ColumnModel columns = ColumnModel::Bytes;
    // Independent of the line ends: the defaults are the dialog's text mode, which stops at a
    // 0x1A; a caller that converts a file into itself or compares it wants Ordinary.
    EndOfFileMark endOfFileMark = EndOfFileMark::EndsInput;
    // Only read when the direction is SpaceToTab; the dialog always keeps its own rule.
    SpaceToTabRule spaceToTabRule = SpaceToTabRule::Dialog;
    // Where not empty, the tab stops in place of tabWidth's. Only with the rule of a TAB for every
    // stop (SpaceToTabRule::EveryStop) when the direction is SpaceToTab; the dialog never sets it.
    TabStopList tabStops = {};
    // Where not 0, the leading blanks are re-indented rather than converted: read at this width
    // (kMinFromWidth to kMaxFromWidth; a TAB reaches the next multiple of it), they reach column
    // c, which is c / fromWidth levels and c % fromWidth columns more; they are written as
    // levels * tabWidth + c % fromWidth columns, as that many SPACEs for TabToSpace, and for
    // SpaceToTab as TABs of tabWidth and the SPACEs that remain. The rest of each line is copied
    // as it is. Only with Scope::Indent and an empty tabStops; spaceToTabRule is not read.
    int fromWidth = 0;
};

enum class StreamOutcome {
    Done,  // the input was read to its end (or to a 0x1A that ends it) and all output was written
    ReadFailed,   // reading failed before the end; what was converted up to there was written
    WriteFailed,  // writing failed; the output is incomplete
};

}  // namespace morvantel
