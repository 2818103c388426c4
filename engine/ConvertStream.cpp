// The conversion that the programs run: ConvertStream.
//
// It produces exactly the bytes of ConvertStreamReference, which looks at one byte at a time, but
// works on whole groups of 64 bytes, described by bit masks of their TABs, SPACEs and line ends
// (GroupBits.h). The input is read in blocks and the output written in blocks (StreamBlock.h), so
// memory is fixed whatever the file or line length. Which path converts which bytes:
//
//   options                          path
//   -------------------------------  ------------------------------------------------------------
//   TABs into SPACEs, any width      StreamExpansion.cpp: ExpandKernel.h takes whole groups; the
//                                    scan steps take the group that holds the block's end or a
//                                    0x1A, and the one that the kernel hands back behind a CR
//   SPACEs into TABs, width 2 to 32  StreamCompression.cpp: CompressKernel.h takes whole groups
//                                    before the block's end; the steps below take the rest
//   SPACEs into TABs, width 1, or    StreamCompression.cpp, steps only: per run where blanks are
//   33 to 80, and what the kernel    sparse, byte by byte where at least half a group needs a
//   leaves                           look
//
// In the UTF-8 column models the kernels still count a byte as a column. They take every group
// where that gives the right column at every TAB or SPACE that needs one, and go on through
// stretches of characters whose columns nothing needs, up to the next line end or TAB
// (GroupColumns.h); the steps take the other groups, measure each run of characters of several
// bytes there (StreamBlock.h: StepOverCharacters), and hand back to the kernels behind it. A
// character that a block's end cuts waits for the next block, so that a character is never
// split, nor counted twice.
//
// The steps only stop at the bytes that can change the output: each group is classified at once
// (ByteScan.h), only the bytes whose bits remain are dealt with one by one, and the bytes between
// them are copied in one piece. Columns are not counted either: the column of a byte is its
// distance from the last point whose column is known, taken modulo the tab width only where a TAB
// or SPACE needs it.
//
// In a scope narrower than the whole line, the kernels and the steps alike find the leading blanks
// of each line with the masks (GroupBits.h: LeadingBlanks) and convert only the blanks that the
// scope takes; the others are copied like any other byte, and a TAB among them still takes the
// column to a stop.
//
// Every kernel has a form for each set of vector instructions (Forms.h); the steps use
// SSE2, or plain C++ in the portable form.
#include "engine/ConvertStream.h"

#include "engine/stream/StreamBlock.h"

namespace morvantel {

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, const ConversionOptions& options) {
    return ConvertStreamUsing(ChosenForm(), source, sink, options);
}

StreamOutcome ConvertStreamUsing(Form form, ByteSource& source, ByteSink& sink,
                                 const ConversionOptions& options) {
    assert(CanRun(form));
    return options.direction == Direction::TabToSpace
               ? stream::ExpandStream(form, source, sink, options)
               : stream::CompressStream(form, source, sink, options);
}

}  // namespace morvantel
