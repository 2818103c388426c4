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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANTEL_AVX512_KERNELS 1
#endif

namespace morvantel {

// What stays the same for a whole conversion.
struct GroupCompressionPlan {
    std::uint32_t width = 0;        // 2 to 32, so that an open run is shorter than half a group
    std::uint64_t stopPattern = 0;  // a bit at every multiple of the width
    int spreadSteps = 0;            // doubling steps that cover a run of width - 1 SPACEs
    bool crLf = false;              // line ends are written as CR LF
};

GroupCompressionPlan MakeGroupCompressionPlan(std::uint32_t width, bool crLf);

struct GroupCompressed {
    std::uint32_t consumed = 0;  // bytes of the group dealt with; 0 when it was left alone
    std::uint32_t written = 0;   // bytes written to the output
    std::uint32_t column = 0;    // the column of the first byte not consumed
    bool copyNext = false;       // that byte follows a replaced run
};

// Compresses the start of the 64 bytes at group, which begin at column (below the width) outside
// any run and not between the CR and the LF of a line end, and must all be readable; writes the
// result to out, which must have room for 64 bytes. It leaves alone, and reports 0 bytes consumed
// for, a group that holds a 0x1A or a line end it would have to lengthen. A run that the group ends
// in is not consumed, nor is a CR at its end: only later bytes decide them.
#if MORVANTEL_AVX512_KERNELS
GroupCompressed CompressGroupAvx512(const char* group, std::uint32_t column,
                                    const GroupCompressionPlan& plan, char* out);
#endif

}  // namespace morvantel
