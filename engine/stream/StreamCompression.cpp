// SPACEs into TABs for ConvertStream: StreamCompression.
#include <algorithm>
#include <bit>

#include "engine/kernels/CompressKernel.h"
#include "engine/kernels/GroupBits.h"
#include "engine/stream/StreamBlock.h"

namespace morvantel::stream {
namespace {

// A group with at least this many bytes to look at (half of it) is converted a byte at a time;
// below that, the steps per run cost less, as measured on the benchmark corpora.
constexpr int kDenseGroup = 32;

// The most output that compressing whole groups writes before it hands back.
constexpr std::size_t kVectorOutput = 16 * 1024;

// Compresses block by block. Besides the column and a held-back CR, a run of SPACEs not yet known
// to reach a tab stop and whether the byte behind a replaced run is still to come survive a block
// boundary. Which path takes which bytes is told in ConvertStream.cpp.
class StreamCompression : BlockConverter {
public:
    StreamCompression(const ConversionOptions& options, Form form, BlockWriter& out)
        : BlockConverter(options, form, out),
          m_stopPattern(StopPattern(m_width)),
          m_wholeGroups(m_width >= 2 && m_width <= kGroupSize / 2),
          m_plan(MakeGroupCompressionPlan(m_width, m_lineEnding, m_utf8, options.scope)) {}

    bool Feed(char* data, std::size_t size) {
        Block block = StartBlock(data, size);
        m_kernelReached = nullptr;
        if (!ResumeRun(block)) {
            // The whole block continued a run that is still open, which leaves the leading blanks
            // as they were.
            return true;
        }
        if (m_copyNext && block.next != block.end) {
            // The byte behind a replaced run is copied without being examined as the start of a
            // run; only a SPACE would be examined, so only a SPACE needs skipping.
            m_copyNext = false;
            if (*block.next == kSpace) {
                ++block.next;
            }
        }
        const bool goesOn = CompressBlock(block);
        CarryLeading(block);
        return goesOn;
    }

    // The input has ended: a run that has not reached a tab stop keeps its SPACEs.
    void Finish() {
        FinishLine();
        if (m_runSpaces > 0) {
            m_out.PutSpaces(m_runSpaces);
            m_runSpaces = 0;
        }
    }

private:
    // Continues a run of SPACEs that the previous block left open. Returns false when this block,
    // too, ends inside the run.
    bool ResumeRun(Block& block) {
        if (m_runSpaces == 0) {
            return true;
        }
        for (char* p = block.begin; p != block.end; ++p) {
            if (*p == kSpace && m_runEnd + 1 < m_width) {
                ++m_runSpaces;
                ++m_runEnd;
                continue;
            }
            if (*p == kSpace || *p == kTab) {
                // A SPACE that reaches the stop, or a TAB, which always does: the run is replaced.
                m_out.Put(kTab);
                m_copyNext = true;
                block.Restart(p + 1);
            } else {
                // The run falls short of its stop. It holds SPACEs only, and each of them would
                // fall short of the same stop, so all of them are copied as they are.
                m_out.PutSpaces(m_runSpaces);
                block.Restart(p);
                block.originColumn = m_runEnd;
            }
            m_runSpaces = 0;
            return true;
        }
        return false;
    }

    // Compressing looks at a SPACE only where it can start a run that reaches a tab stop: where
    // another blank follows it, or where the SPACE itself reaches a stop. In prose most SPACEs are
    // single ones between words, and three in four (at width 4) are passed over without a look.
    // The SPACEs that reach a stop lie a whole tab width apart from the first one behind the last
    // TAB, line end or replaced run, so one shifted bit pattern marks them in a whole group.
    bool CompressBlock(Block& block) {
        for (;;) {
            char* group = block.next;
            // The kernel needs a whole group before the block's end. A group that begins between
            // the CR and the LF of a line end is left to the steps below, which deal with the
            // line end as a whole, and so is every group before the one where the kernel last
            // stopped: it would stop there again, and UTF-8 text whose columns it could not count
            // would be read once more each time.
            if (m_wholeGroups && block.end - group >= static_cast<std::ptrdiff_t>(kGroupSize) &&
                !(*group == kLf && group != block.begin && group[-1] == kCr) &&
                group >= m_kernelReached) {
                CopyUpTo(block, group);
                char* const out = m_out.Claim(kVectorOutput);
                const bool leading = m_scoped && LeadingAt(block, group);
                const GroupsCompressed done =
                    CompressGroups(m_form, group, block.end, ColumnAt(block, group), leading,
                                   m_plan, out, out + kVectorOutput);
                m_kernelReached = done.reached;
                if (done.stop != group) {
                    m_out.Release(done.out);
                    char* const rest = group + (done.stop - group);
                    block.copyFrom = block.origin = block.next = rest;
                    block.originColumn = done.column;
                    if (rest == block.end) {
                        m_copyNext = done.copyNext;
                        EndBlock(block);
                        return true;
                    }
                    if (done.copyNext && *rest == kSpace) {
                        block.next = rest + 1;
                    }
                    continue;
                }
            }
            ByteClasses classes = m_scoped ? Classify<ScanSet::Everything>(m_form, group)
                                           : Classify<ScanSet::SpecialsAndBlanks>(m_form, group);
            if (m_scoped) {
                // The blanks outside the scope are ordinary bytes, but for the TABs among them,
                // which still take the column to a stop as specials. A run never reaches from
                // blanks in the scope into blanks outside it: a byte that is no blank lies between.
                classes.blanks = BlanksInScope(block, group, classes.blanks, classes.lineFeeds);
            }
            // In UTF-8 text, each character of several bytes moves the stops behind it.
            const std::uint64_t leads = m_utf8 ? FindNonAscii(m_form, group).leads : 0;
            const std::uint64_t spacesOnly = classes.blanks & ~classes.specials;
            // A blank follows. For the last byte of the group, and for the last byte of the
            // block, that is not known yet, so they are looked at.
            std::uint64_t blankFollows = (classes.blanks >> 1) | (std::uint64_t{1} << 63);
            const auto left = static_cast<std::size_t>(block.end - group);
            if (left - 1 < kGroupSize) {
                blankFollows |= std::uint64_t{1} << (left - 1);
            }
            // A lone SPACE (no blank before or behind it) that reaches a stop is a run of its
            // own that becomes a TAB; its neighbours rule out every other case. Such SPACEs, the
            // most common replacement in prose and between words of code, are replaced where
            // they stand, a group's worth at a time, without a step of their own. The first byte
            // of a group is left out, since the byte before it is not in the masks.
            const std::uint64_t loneSpaces =
                classes.blanks & ~classes.specials & ~blankFollows & ~((classes.blanks << 1) | 1);
            std::uint64_t lone = 0;
            const auto wanted = [&](std::size_t firstStopSpace, char* from) {
                const std::uint64_t stopSpaces =
                    firstStopSpace < kGroupSize ? m_stopPattern << firstStopSpace : 0;
                const std::uint64_t ahead = ~BitsBelow(static_cast<std::size_t>(from - group));
                lone = loneSpaces & stopSpaces & ahead;
                return (classes.specials | leads | (classes.blanks & (blankFollows | stopSpaces))) &
                       ahead & ~lone;
            };
            // The stops are known only up to the next byte that may move them, so the lone
            // SPACEs before a byte are replaced before that byte is dealt with.
            const auto replaceLoneBefore = [&](std::uint64_t below) {
                for (std::uint64_t now = lone & below; now != 0; now &= now - 1) {
                    group[std::countr_zero(now)] = kTab;
                }
                lone &= ~below;
            };
            std::uint64_t bits = wanted(m_width - 1 - ColumnAt(block, group), group);
            bool resumeNow = false;
            const int wantedBytes = std::popcount(bits);
            if (wantedBytes >= kDenseGroup) {
                // Text made mostly of blanks: a byte at a time is faster than a step per run.
                // The loops deal with every byte, lone SPACEs included.
                const Progress progress =
                    m_scoped ? CompressByteByByte<true>(block, group + kGroupSize)
                             : CompressByteByByte<false>(block, group + kGroupSize);
                switch (progress) {
                    case Progress::GoOn:
                        continue;
                    case Progress::BlockDone:
                        return true;
                    case Progress::InputEnded:
                        return false;
                }
            }
            while (bits != 0) {
                char* special = group + std::countr_zero(bits);
                bits &= bits - 1;
                replaceLoneBefore(BitsBelow(static_cast<std::size_t>(special - group)));
                if (*special == kSpace) {
                    // Measure the run that this SPACE begins; it ends at the first tab stop it
                    // reaches, so it never looks more than one tab width ahead. The sentinel
                    // behind the block is no blank, so the look-ahead stops there too.
                    const std::uint32_t column = ColumnAt(block, special);
                    const auto spaces = static_cast<std::uint32_t>(
                        std::countr_one(spacesOnly >> static_cast<std::size_t>(special - group)));
                    std::uint32_t runEnd = column + std::min(spaces, m_width - column);
                    char* behind = special + (runEnd - column);
                    while (runEnd != m_width && (*behind == kSpace || *behind == kTab)) {
                        runEnd = *behind == kSpace ? runEnd + 1 : m_width;
                        ++behind;
                    }
                    if (runEnd == m_width) {
                        // A TAB can only be the last blank of a run; after it, the stops lie
                        // elsewhere. A run of SPACEs alone leaves them where they were.
                        const bool stopsMove = behind[-1] == kTab;
                        if (behind - special == 1) {
                            // One SPACE becomes one TAB: the length stays, so the byte is
                            // replaced where it stands and goes out with the stretch around it.
                            // This is by far the most common replacement in prose.
                            *special = kTab;
                        } else {
                            CopyUpTo(block, special);
                            m_out.Put(kTab);
                            block.copyFrom = behind;
                        }
                        block.origin = block.next = behind;
                        block.originColumn = 0;
                        if (behind == block.end) {
                            m_copyNext = true;
                            EndBlock(block);
                            return true;
                        }
                        // The byte behind a replaced run is copied without being examined as
                        // the start of a run. Converters of this kind have always done so, and
                        // files made with them rely on the exact bytes; every byte still keeps
                        // its column.
                        if (*behind == kSpace) {
                            block.next = behind + 1;
                        }
                        bits =
                            stopsMove
                                ? wanted(static_cast<std::size_t>(behind - group) + m_width - 1,
                                         block.next)
                                : bits & ~BitsBelow(static_cast<std::size_t>(block.next - group));
                    } else if (behind == block.end) {
                        // The block ends inside the run; the next one decides it.
                        CopyUpTo(block, special);
                        m_runSpaces = static_cast<std::size_t>(behind - special);
                        m_runEnd = runEnd;
                        return true;
                    } else {
                        // The run falls short of its stop: its SPACEs stay in the stretch that
                        // is copied unchanged.
                        block.next = behind;
                        bits &= ~BitsBelow(static_cast<std::size_t>(behind - group));
                    }
                } else if (*special == kTab) {
                    // A TAB outside a run is copied unchanged and moves to the next stop.
                    block.origin = block.next = special + 1;
                    block.originColumn = 0;
                    bits = wanted(static_cast<std::size_t>(special - group) + m_width, block.next);
                } else if (*special == kLf) {
                    EndLine(block, special);
                    bits = wanted(static_cast<std::size_t>(special - group) + m_width, block.next);
                } else if (IsLeadByte(*special)) {
                    if (!StepOverCharacters(block, special)) {
                        return true;
                    }
                    if (PlainTextAhead(block, group, leads)) {
                        // The kernel takes the rest; the lone SPACEs found for the old stops are
                        // not replaced.
                        resumeNow = true;
                        break;
                    }
                    bits = wanted(static_cast<std::size_t>(block.origin - group) + m_width - 1 -
                                      block.originColumn,
                                  block.next);
                } else if (special == block.end) {
                    EndBlock(block);
                    return true;
                } else if (EndsInput(block, special)) {
                    EndInput(block, special);
                    return false;
                }
            }
            if (resumeNow) {
                continue;
            }
            replaceLoneBefore(~std::uint64_t{0});
            block.next = std::max(block.next, group + kGroupSize);
        }
    }

    enum class Progress { GoOn, BlockDone, InputEnded };

    // The plain conversion, one byte at a time, from block.next to the first point at or after
    // until where no run is open, or to the end of the block or the input. Where blanks follow
    // each other closely, a step per run costs more than this simple loop. kScoped: the scope is
    // narrowed, and a SPACE outside it is an ordinary byte (a TAB is copied either way).
    template <bool kScoped>
    Progress CompressByteByByte(Block& block, const char* until) {
        char* p = block.next;
        if (*p == kLf && p != block.begin && p[-1] == kCr) {
            --p;  // a group may begin between the CR and the LF of a line end
        }
        CopyUpTo(block, p);
        std::uint32_t column = ColumnAt(block, p);
        // Every byte of the line before p is a blank; the scope takes the leading blanks or the
        // others.
        bool leading = kScoped && LeadingAt(block, p);
        const bool takesLeading = m_scopeFlip == 0;
        std::uint32_t runSpaces = 0;
        std::uint32_t runEnd = 0;
        bool copyNext = false;
        const auto nextColumn = [&](std::uint32_t c) { return c + 1 == m_width ? 0 : c + 1; };
        for (;;) {
            const char byte = *p;
            if (runSpaces > 0) {
                if (byte == kSpace && runEnd + 1 < m_width) {
                    ++runSpaces;
                    ++runEnd;
                    ++p;
                    continue;
                }
                if (byte == kSpace || byte == kTab) {
                    m_out.Put(kTab);
                    runSpaces = 0;
                    column = 0;
                    copyNext = true;
                    ++p;
                    continue;
                }
                if (p == block.end) {
                    // The block ends inside the run; the next one decides it.
                    m_runSpaces = runSpaces;
                    m_runEnd = runEnd;
                    block.copyFrom = block.next = block.end;
                    return Progress::BlockDone;
                }
                // The run falls short of its stop and keeps its SPACEs.
                m_out.PutSpaces(runSpaces);
                runSpaces = 0;
                column = runEnd;
            } else if (copyNext && (byte == kSpace || byte == kTab)) {
                // The byte behind a replaced run is copied without being examined.
                m_out.Put(byte);
                column = byte == kTab ? 0 : nextColumn(column);
                copyNext = false;
                ++p;
                continue;
            }
            if (byte == kScanSentinel && (p == block.end || EndsInput(block, p))) {
                if (p != block.end) {
                    return Progress::InputEnded;  // a 0x1A; everything before it is written
                }
                m_copyNext = copyNext;
                m_column = column;
                block.copyFrom = block.end;
                return Progress::BlockDone;
            }
            if (byte == kCr && p + 1 == block.end) {
                // Only the next block tells whether this CR begins a line end.
                m_pendingCr = true;
                m_column = column;
                block.copyFrom = block.end;
                return Progress::BlockDone;
            }
            if (p >= until) {
                break;
            }
            copyNext = false;
            ++p;
            if (byte == kSpace && (!kScoped || leading == takesLeading)) {
                runEnd = column + 1;
                if (runEnd == m_width) {
                    m_out.Put(kTab);  // a single SPACE that reaches a stop
                    column = 0;
                    copyNext = true;
                } else {
                    runSpaces = 1;
                }
            } else if (byte == kTab) {
                m_out.Put(kTab);
                column = 0;
            } else if (byte == kLf || (byte == kCr && *p == kLf)) {
                p += byte == kCr ? 1 : 0;
                m_out.PutLineEnd(m_lineEnding, byte == kCr);
                column = 0;
                leading = kScoped;
            } else if (m_utf8 && IsLeadByte(byte)) {
                leading = false;
                char* const lead = p - 1;
                const Utf8Sequence sequence = DecodeAt(lead, block.end);
                if (sequence.status == Utf8Sequence::Status::Incomplete) {
                    block.copyFrom = lead;  // everything before it is written
                    HoldCharacter(block, lead, column);
                    return Progress::BlockDone;
                }
                const bool whole = sequence.status == Utf8Sequence::Status::Complete;
                const std::size_t length = whole ? sequence.length : 1;
                m_out.Append(lead, length);
                p = lead + length;
                column =
                    whole ? Advance(column, m_widths.Of(sequence.codePoint)) : nextColumn(column);
            } else {
                // A SPACE here lies outside the scope, and leaves the leading blanks going on.
                leading = leading && byte == kSpace;
                m_out.Put(byte);
                column = nextColumn(column);
            }
        }
        block.copyFrom = block.next = block.origin = p;
        block.originColumn = column;
        return Progress::GoOn;
    }

    // The stop pattern moved up by first bits: a bit at first and every tab width after it.
    std::uint64_t StopPatternFrom(std::size_t first) const {
        return PatternFrom(m_stopPattern, first);
    }

    const std::uint64_t m_stopPattern;
    // Whether whole groups are compressed at once, with bit masks (CompressKernel.h). A width
    // of 1 makes every cell depend on the one before, which that form does not take on, and a
    // width above half a group leaves a run open across more than one group.
    const bool m_wholeGroups;
    const GroupCompressionPlan m_plan;
    const char* m_kernelReached = nullptr;  // GroupsCompressed::reached of the kernel's last run

    // A run of SPACEs, not yet known to reach a tab stop, that the previous block ended in: how
    // many SPACEs, and the column after it (1 to width - 1).
    std::size_t m_runSpaces = 0;
    std::uint32_t m_runEnd = 0;
    // The previous block ended right behind a replaced run.
    bool m_copyNext = false;
};

}  // namespace

StreamOutcome CompressStream(Form form, ByteSource& source, ByteSink& sink,
                             const ConversionOptions& options) {
    return ConvertBlocks<StreamCompression>(form, source, sink, options);
}

}  // namespace morvantel::stream
