// Converts a whole text, as the bytes of a file on disk, in either direction.
//
// Reading follows the text-mode rules that the program's files have always had: CR LF and a lone
// LF each end a line, a CR not followed by LF is an ordinary byte, and a 0x1A byte ends the input
// (neither it nor anything after it is converted). Every line end is written as CR LF, or as a
// lone LF on request, and nothing is added at the end. On request, too, every line end is kept as
// it was read; the text is then taken as a whole, and a 0x1A is an ordinary byte of one column.
// Each line is converted whole, whatever its length: columns and runs of blanks carry on across any
// internal buffer boundary, while the memory used stays the same for a short line and for one of
// several gigabytes.
#pragma once

#include <string>
#include <string_view>

#include "engine/ByteStream.h"
#include "engine/CharacterWidth.h"
#include "engine/TabWidth.h"

namespace morvantel {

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
    // Each line end as it was read, CR LF or a lone LF, so that only blanks change. The input
    // then runs to its last byte: a 0x1A is ordinary text of one column.
    Keep,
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

struct ConversionOptions {
    Direction direction = Direction::TabToSpace;
    int tabWidth = 4;  // kMinTabWidth to kMaxTabWidth, as the front ends accept it
    LineEnding lineEnding = LineEnding::CrLf;
    Scope scope = Scope::All;
    // How far each character moves the column. Only the column changes with it, never which bytes
    // are blanks or how they are converted.
    ColumnModel columns = ColumnModel::Bytes;
};

enum class StreamOutcome {
    Done,  // the input was read to its end (or to a 0x1A that ends it) and all output was written
    ReadFailed,   // reading failed before the end; what was converted up to there was written
    WriteFailed,  // writing failed; the output is incomplete
};

// The same conversion, one byte at a time, as plainly as a streaming conversion can be written.
// It gives exactly the same output and outcome as ConvertStream (ConvertStream.h) and is kept to
// check it against.
StreamOutcome ConvertStreamReference(ByteSource& source, ByteSink& sink,
                                     const ConversionOptions& options);

// The same conversion in the plainest possible form: the input is decoded whole, cut into lines,
// and each line, or the part of it that the scope names, goes through ExpandTabs or
// CompressSpaces. It holds everything in memory and is
// meant for checking the streaming conversion, not for real files.
std::string ConvertTextReference(std::string_view fileBytes, const ConversionOptions& options);

}  // namespace morvantel
