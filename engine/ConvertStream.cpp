// The conversion that the programs run: ConvertStream.
//
// It produces exactly the bytes of ConvertStreamReference (plain/Reference.h), which looks at one
// byte at a time, but works on whole groups of 64 bytes, described by bit masks of their TABs,
// SPACEs and line ends (kernels/GroupBits.h). The input is read in blocks and the output written
// in blocks (stream/StreamBlock.h), so memory is fixed whatever the file or line length.
//
// The words the engine's comments use:
//   group      64 bytes looked at together, one bit per byte in each of its masks
//   form       one way of carrying out the kernels, for one set of vector instructions: portable,
//              SSE2, AVX2, AVX-512 (Forms.h; kernels/forms/, one file each)
//   kernel     the loop that converts whole groups, each in one pass over its masks, written once
//              (kernels/generic/) and carried out by every form; it stops at a group it cannot
//              take and hands that group to the steps
//   steps      the converter's own work between the kernels' stretches: it classifies a group,
//              deals one by one with the bytes that need a look and copies the rest in one piece
//   block      what one read delivers, at most 128 KiB, with a 0x1A sentinel behind its end
//   held       bytes that a block's end cuts off and the next block decides: a CR that may begin
//              a CR LF, the first bytes of a UTF-8 character
//   reset      a TAB or an LF: the next byte lies at a tab stop (column 0, modulo the width)
//   stop       a column that is a multiple of the tab width
//   cell       the columns from one stop up to the next
//   run        SPACEs (with any TABs inside) that reach a stop and become one TAB; a run that
//              falls short of its stop is copied as it is
//   event      what expanding replaces within a group: a row of TABs, or a line end written
//              differently from how it was read
//   wider      a byte from 0x80 on, which in the UTF-8 column models may take another number of
//              columns than of bytes
//   leading    the blanks before a line's first other byte, which --scope=indent converts alone
//              and --scope=alignment leaves alone
//
// Which path converts which bytes:
//
//   options                          path
//   -------------------------------  ------------------------------------------------------------
//   TABs into SPACEs, any width      stream/StreamExpansion.cpp: kernels/ExpandKernel.h takes
//                                    whole groups; the steps take the group that holds the
//                                    block's end or a 0x1A, and the one that the kernel hands
//                                    back behind a CR
//   SPACEs into TABs, width 2 to 32  stream/StreamCompression.cpp: kernels/CompressKernel.h takes
//                                    whole groups before the block's end; the steps take the rest
//   SPACEs into TABs, width 1, or    stream/StreamCompression.cpp, steps only: per run where
//   33 to 80, and what the kernel    blanks are sparse, byte by byte where at least half a group
//   leaves                           needs a look
//
//   tab stops at listed columns      stream/StopListStream.cpp, through stream/LineSteps.h, which
//                                    scans without the kernels; a list of one width's stops takes
//                                    that width's path
//   re-indentation (fromWidth)       stream/ReindentStream.cpp, through stream/LineSteps.h
//
// Both rules of SPACEs into TABs (Conversion.h: SpaceToTabRule) take these same paths: the rule is
// a parameter of the steps' type and of the kernels' loops, so that neither pays for the other.
//
// In the UTF-8 column models the kernels still count a byte as a column. Each block begins in the
// bytes model's own loop, which takes ASCII text as the bytes model does, up to the first group
// with a byte from 0x80 on; from there the kernels' loop through characters takes every group
// where counting bytes gives the right column at every TAB or SPACE that needs one, and goes on
// through stretches of characters whose columns nothing needs, up to the next line end or TAB
// (kernels/GroupColumns.h); the steps take the other groups, measure each run of characters of
// several bytes there (stream/StreamBlock.h: StepOverCharacters), and hand back to the kernels
// behind it. A character that a block's end cuts waits for the next block, so that a character is
// never split, nor counted twice.
//
// The steps only stop at the bytes that can change the output: each group is classified at once
// (kernels/ByteScan.h), only the bytes whose bits remain are dealt with one by one, and the bytes
// between them are copied in one piece. Columns are not counted either: the column of a byte is
// its distance from the last point whose column is known, taken modulo the tab width only where a
// TAB or SPACE needs it. The steps use SSE2 in every x86-64 form, and plain C++ in the portable
// form.
//
// In a scope narrower than the whole line, the kernels and the steps alike find the leading blanks
// of each line with the masks (kernels/GroupBits.h: LeadingBlanks) and convert only the blanks
// that the scope takes; the others are copied like any other byte, and a TAB among them still
// takes the column to a stop.
#include "engine/ConvertStream.h"

#include "engine/plain/TabStopRule.h"
#include "engine/stream/LineSteps.h"
#include "engine/stream/StreamBlock.h"

namespace morvantel {

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, const ConversionOptions& options,
                            bool* droppedAfterMark) {
    return ConvertStreamUsing(ChosenForm(), source, sink, options, droppedAfterMark);
}

StreamOutcome ConvertStreamUsing(Form form, ByteSource& source, ByteSink& sink,
                                 const ConversionOptions& options, bool* droppedAfterMark) {
    assert(CanRun(form));
    if (options.fromWidth != 0) {
        return stream::ReindentStream(form, source, sink, options, droppedAfterMark);
    }
    if (!options.tabStops.Empty()) {
        if (const std::optional<int> width = UniformWidth(options.tabStops)) {
            ConversionOptions single = options;
            single.tabStops = {};
            single.tabWidth = *width;
            return ConvertStreamUsing(form, source, sink, single, droppedAfterMark);
        }
        return stream::StopListStream(form, source, sink, options, droppedAfterMark);
    }
    return options.direction == Direction::TabToSpace
               ? stream::ExpandStream(form, source, sink, options, droppedAfterMark)
               : stream::CompressStream(form, source, sink, options, droppedAfterMark);
}

}  // namespace morvantel
