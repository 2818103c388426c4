// TABs into SPACEs for ConvertStream: StreamExpansion.
#include <algorithm>
#include <bit>

#include "engine/kernels/ExpandKernel.h"
#include "engine/kernels/GroupBits.h"
#include "engine/stream/StreamBlock.h"

namespace morvantel::stream {
namespace {

// Expands block by block. Most of a block goes through ExpandKernel, whole groups of 64 bytes at a
// time; the steps below take the group that holds the block's end or a 0x1A, the group that the
// kernel hands back behind a CR, and in UTF-8 text the groups whose characters of several bytes
// move a TAB or the column carried on. kScoped: the scope is narrowed to the leading blanks or
// to the others. It is a parameter of the type rather than an option looked at while converting,
// so that whole lines, by far the most common scope, pay for none of the work on the leading
// blanks, not even a test per group.
template <bool kScoped>
class StreamExpansion : BlockConverter {
public:
    StreamExpansion(const ConversionOptions& options, Form form, BlockWriter& out)
        : BlockConverter(options, form, out),
          m_expandKernel(m_width, m_lineEnding, form, m_utf8, options.scope) {}

    bool Feed(char* data, std::size_t size) {
        Block block = StartBlock(data, size);
        m_kernelReached = nullptr;
        const bool goesOn = ExpandBlock(block);
        CarryLeading<kScoped>(block);
        return goesOn;
    }

    void Finish() { FinishLine(); }

    using BlockConverter::BytesAfterMark;

private:
    // Expanding stops at every TAB and at each line end that must be written differently from
    // how it is read. The other line ends, the common case of a file whose line ends already are
    // the chosen ones, need no step of their own: a TAB finds the start of its line from the last
    // of them before it. In UTF-8 text it stops at each run of characters of several bytes as
    // well, and goes back to the kernel behind it, or behind the group.
    bool ExpandBlock(Block& block) {
        ExpandWholeGroups(block);
        for (;;) {
            char* group = block.next;
            constexpr ScanSet kScan = kScoped ? ScanSet::Everything : ScanSet::SpecialsAndLineEnds;
            const ByteClasses classes = Classify<kScan>(m_form, group);
            const NonAsciiBytes nonAscii = m_utf8 ? FindNonAscii(m_form, group) : NonAsciiBytes{};
            // Where the scope is narrowed, the TABs outside it are copied as they are; like the
            // line ends that stay, they only set the column.
            std::uint64_t keptTabs = 0;
            if constexpr (kScoped) {
                keptTabs = classes.specials & classes.blanks &
                           ~BlanksInScope(block, group, classes.blanks, classes.lineFeeds);
            }
            const std::uint64_t afterCr =
                (classes.returns << 1) |
                static_cast<std::uint64_t>(group != block.begin && group[-1] == kCr);
            // Only the rewritten line ends need a step; the others stay in the copied stretches.
            const std::uint64_t rewrittenLineFeeds =
                m_lineEnding == LineEnding::Keep
                    ? 0
                    : classes.lineFeeds & (m_lineEnding == LineEnding::CrLf ? ~afterCr : afterCr);
            const std::uint64_t otherLineFeeds = classes.lineFeeds & ~rewrittenLineFeeds;
            const std::uint64_t otherResets = otherLineFeeds | keptTabs;
            // The column is 0 behind the last of them before a byte: a line start, or a stop.
            const auto startLinesBefore = [&](std::uint64_t below) {
                const std::uint64_t ends = otherResets & below;
                if (ends != 0) {
                    char* lineStart =
                        group + (kGroupSize - static_cast<std::size_t>(std::countl_zero(ends)));
                    if (lineStart > block.origin) {
                        block.origin = lineStart;
                        block.originColumn = 0;
                    }
                }
            };
            std::uint64_t specials = (classes.specials & ~otherResets) | nonAscii.leads;
            bool ordinaryEnd = false;
            bool resumeNow = false;
            // The bytes that a step takes in, the rest of a row of TABs or of a run of
            // characters, are dropped from the specials, so that the loop never comes to them.
            const auto dropTakenIn = [&] {
                specials &= ~BitsBelow(static_cast<std::size_t>(block.next - group));
            };
            while (specials != 0) {
                char* special = group + std::countr_zero(specials);
                specials &= specials - 1;
                startLinesBefore(BitsBelow(static_cast<std::size_t>(special - group)));
                if (*special == kTab) {
                    // Indentation often holds several TABs in a row; they are expanded together.
                    char* behind = special + 1;
                    while (*behind == kTab) {
                        ++behind;
                    }
                    const std::uint32_t column = ColumnAt(block, special);
                    CopyUpTo(block, special);
                    m_out.PutSpaces(static_cast<std::size_t>(behind - special) * m_width - column);
                    block.Restart(behind);
                    dropTakenIn();
                } else if (*special == kLf) {
                    EndLine(block, special);
                } else if (IsLeadByte(*special)) {
                    if (!StepOverCharacters(block, special)) {
                        return true;
                    }
                    if (PlainTextAhead(block, group, nonAscii.leads)) {
                        resumeNow = true;
                        break;
                    }
                    dropTakenIn();
                } else if (special == block.end) {
                    EndBlock(block);
                    return true;
                } else if (EndsInput(block, special)) {
                    EndInput(block, special);
                    return false;
                } else {
                    ordinaryEnd = true;  // a 0x1A that is ordinary text
                }
            }
            if (resumeNow) {
                ResumeWholeGroups(block);
                continue;
            }
            startLinesBefore(~std::uint64_t{0});
            block.next = std::max(block.next, group + kGroupSize);
            if (nonAscii.any != 0 || ordinaryEnd) {
                ResumeWholeGroups(block);
            }
        }
    }

    // The kernel stopped at a group for its bytes from 0x80 on, or for a 0x1A that is ordinary
    // text, which the steps have taken; it takes over again behind them. It is left out where
    // the block has less than a group left, of which it could take nothing (and whose last byte may
    // be a CR that must be held back), where the next byte is the LF of a CR LF, which the
    // steps deal with as a whole, and before the group where the kernel last stopped: it would
    // stop there again, and UTF-8 text whose columns it could not count would be read once more
    // each time.
    void ResumeWholeGroups(Block& block) {
        char* const from = block.next;
        if (block.end - from < static_cast<std::ptrdiff_t>(kGroupSize) ||
            (*from == kLf && from[-1] == kCr) || from < m_kernelReached) {
            return;
        }
        const std::uint32_t column = ColumnAt(block, from);
        CopyUpTo(block, from);
        block.Restart(from);
        block.originColumn = column;
        ExpandWholeGroups(block);
    }

    // Most of a block goes through the kernel, group by group; it stops at the group that holds
    // the block's end or a 0x1A, or in UTF-8 text a character whose width matters, which the loop
    // above finishes. It starts where nothing is left to write and the column is known, as at the
    // start of every block.
    void ExpandWholeGroups(Block& block) {
        const kernels::KernelPosition at = RunKernel<kScoped>(m_expandKernel, block, false);
        block.Restart(block.begin + (at.in - block.begin));
        block.originColumn = at.column;
        m_kernelReached = at.reached;
    }

    const kernels::ExpandKernel m_expandKernel;
    const char* m_kernelReached = nullptr;  // Position::reached of the kernel's last run
};

}  // namespace

StreamOutcome ExpandStream(Form form, ByteSource& source, ByteSink& sink,
                           const ConversionOptions& options, bool* droppedAfterMark) {
    return options.scope == Scope::All ? ConvertBlocks<StreamExpansion<false>>(
                                             form, source, sink, options, droppedAfterMark)
                                       : ConvertBlocks<StreamExpansion<true>>(
                                             form, source, sink, options, droppedAfterMark);
}

}  // namespace morvantel::stream
