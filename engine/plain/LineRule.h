// The conversion rule of the whole program, applied to one line held in memory.
//
// These functions are the straightforward statement of the rule: they are what every faster path
// is measured against. Both treat every byte other than TAB (0x09) and SPACE (0x20) as ordinary
// text that is copied unchanged, zero bytes and the bytes of double-byte characters included. How
// many columns that text spans is the column model's business (CharacterWidth.h): one per byte by
// default; in the UTF-8 models each character takes its display width, and a character of several
// bytes is taken whole. The line starts at column 0; an LF inside it is ordinary text too, so pass
// one line at a time. Neither keeps state between calls.
#pragma once

#include <string>

#include "engine/unicode/CharacterWidth.h"

namespace morvantel {

// Replaces every TAB by the SPACEs that reach the next tab stop (a column that is a multiple of
// tabWidth). The line grows as needed. tabWidth must be at least 1.
void ExpandTabs(std::string& line, int tabWidth, ColumnModel columns = ColumnModel::Bytes);

// Replaces every run of SPACEs (with any TABs inside it) that reaches a tab stop by one TAB.
// A run starts at a SPACE and takes in the blanks that follow it until it reaches a tab stop; a
// run that falls short of a stop is copied unchanged. The byte right behind a replaced run is
// copied without being examined, so at width 4 eight SPACEs before "x" become TAB, SPACE, TAB, x.
// The result is never longer than the line. tabWidth must be at least 1.
void CompressSpaces(std::string& line, int tabWidth, ColumnModel columns = ColumnModel::Bytes);

// Replaces every maximal run of blanks (SPACEs and TABs) that reaches at least one tab stop by one
// TAB for each stop it reaches, followed by the SPACEs from the last of those stops to the run's
// end; a run that reaches no stop is copied unchanged. A run of a single SPACE that does not begin
// the line stays a SPACE too: a TAB in its place saves nothing and hides the alignment. Every byte
// keeps its column, so expanding the result gives what expanding the line gives, and converting
// the result again changes nothing. The result is never longer than the line. tabWidth must be at
// least 1.
void CompressBlanks(std::string& line, int tabWidth, ColumnModel columns = ColumnModel::Bytes);

}  // namespace morvantel
