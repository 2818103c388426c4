// Compresses SPACEs into TABs a whole 64-byte group at a time, with bit masks instead of a step
// per byte or per run.
//
// Which SPACEs go and which become TABs follows from the group's bytes alone, once the column of
// its first byte is known. The tab cells are fixed by the input: they start anew behind every TAB
// and line end, and replacing a run never moves them, since the TAB ends where the run ended. A
// cell whose last byte is a blank (a SPACE in its last column, or a TAB) ends a run of SPACEs
// that is replaced: the SPACEs right before that blank go, and the blank is written as a TAB.
// The one link between cells is the byte behind a replaced run, which is copied without being
// examined; it matters only when it is a SPACE that would begin the next cell's run.
#pragma once

#include <cstdint>

#include "engine/Conversion.h"
#include "engine/Forms.h"

namespace morvantel {

// What stays the same for a whole conversion.
struct GroupCompressionPlan {
    std::uint32_t width = 0;        // 2 to 32, so that an open run is shorter than half a group
    std::uint64_t stopPattern = 0;  // a bit at every multiple of the width
    int spreadSteps = 0;            // doubling steps that cover a run of width - 1 SPACEs
    LineEnding lineEnding = LineEnding::CrLf;
    // The text is UTF-8: the compression, which counts one byte as one column, then also stops at
    // a group whose bytes from 0x80 on come before a SPACE in the same line (GroupColumns.h).
    bool utf8 = false;
    // Only the leading blanks of each line are converted (scopeFlip zero), or only the rest
    // (scopeFlip all ones, which turns the mask of the leading blanks into that of the others).
    bool scoped = false;
    std::uint64_t scopeFlip = 0;
    // For a byte's distance d (1 to 127) from the last TAB or LF before it: all ones where the
    // byte is in the last column of its tab cell, which is where d is a multiple of the width.
    alignas(64) unsigned char lastColumnAt[128] = {};
};

GroupCompressionPlan MakeGroupCompressionPlan(std::uint32_t width, LineEnding lineEnding, bool utf8,
                                              Scope scope = Scope::All);

struct GroupsCompressed {
    const char* stop = nullptr;  // the first byte not dealt with
    char* out = nullptr;         // the end of what was written
    std::uint32_t column = 0;    // the column of the byte at stop
    bool copyNext = false;       // that byte follows a replaced run
    // Where the group begins that the compression stopped at, when it stopped at one rather than
    // for room: started again before it, the compression would only stop there once more.
    const char* reached = nullptr;
};

// Compresses the bytes from `from` on, whole groups of 64 bytes, as long as they lie before end
// and the output from out has room before outEnd, with the given form, which the processor must
// run. The bytes begin at column (below the width), outside any run and not behind a replaced
// run or between the CR and the LF of a line end. It stops at a group that holds a 0x1A (or, as
// the plan asks, a byte from 0x80 on whose width matters), and hands back a run or a CR at the end
// that later bytes decide: the conversion goes on at stop, which in UTF-8 text lies where the
// column is known. Where the plan narrows the scope, leading tells whether every byte of the line
// before `from` is a blank.
GroupsCompressed CompressGroups(Form form, const char* from, const char* end, std::uint32_t column,
                                bool leading, const GroupCompressionPlan& plan, char* out,
                                char* outEnd);

}  // namespace morvantel
