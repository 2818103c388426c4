// SPACEs into TABs for ConvertStream: StreamCompression.
#include <algorithm>
#include <bit>
#include <optional>

#include "engine/kernels/CompressKernel.h"
#include "engine/kernels/GroupBits.h"
#include "engine/stream/StreamBlock.h"

namespace morvantel::stream {
namespace {

// A group with at least this many bytes to look at (half of it) is converted a byte at a time;
// below that, the steps per run cost less, as measured on the benchmark corpora.
constexpr int kDenseGroup = 32;

// Compresses block by block. Besides the column and a held-back CR, a run of SPACEs not yet known
// to reach a tab stop and whether the byte behind a replaced run is still to come survive a block
// boundary. Which path takes which bytes is told in ConvertStream.cpp. kScoped: the scope is
// narrowed to the leading blanks or to the others. It is a parameter of the type rather than an
// option looked at while converting, so that whole lines, by far the most common scope, pay for
// none of the work on the leading blanks, not even a test per group. kRule, the rule, is one for
// the same reason.
//
// The rule of a TAB for every stop takes the same paths with three changes: no byte is copied
// unexamined behind a replaced run; a SPACE that reaches a stop with no blank on either side stays
// as it is (the lone SPACEs that the dialog's rule replaces where they stand are passed over), but
// for one that begins its line; and a SPACE that reaches a stop at a block's very end waits for
// the next block, which tells whether a blank follows it.
template <bool kScoped, SpaceToTabRule kRule>
class StreamCompression : BlockConverter {
public:
    StreamCompression(const ConversionOptions& options, Form form, BlockWriter& out)
        : BlockConverter(options, form, out),
          m_stopPattern(StopPattern(m_width)),
          m_kernel(MakeKernel(options, form)) {}

    bool Feed(char* data, std::size_t size) {
        const char last = data[size - 1];
        const bool goesOn = FeedBlock(data, size);
        if constexpr (kEveryStop) {
            // Whether the byte before the next block is a blank or a line end, or the byte order
            // mark that the first line begins behind: then a SPACE at the next block's start is
            // not one alone. The mark's place means nothing in the next block, which reuses the
            // memory.
            m_breakBeforeBlock =
                last == kSpace || last == kTab || last == kLf || m_lineStartAt == data + size;
            m_lineStartAt = nullptr;
        }
        return goesOn;
    }

    // The input has ended: a run that has not reached a tab stop keeps its SPACEs, and so does a
    // SPACE that reached a stop alone.
    void Finish() {
        FinishLine();
        if (m_aloneAtStop) {
            m_out.Put(kSpace);
            m_aloneAtStop = false;
        }
        if (m_runSpaces > 0) {
            m_out.PutSpaces(m_runSpaces);
            m_runSpaces = 0;
        }
    }

    using BlockConverter::BytesAfterMark;

private:
    static constexpr bool kEveryStop = kRule == SpaceToTabRule::EveryStop;

    bool FeedBlock(char* data, std::size_t size) {
        Block block = StartBlock(data, size);
        m_kernelReached = nullptr;
        if constexpr (kEveryStop) {
            if (m_aloneAtStop) {
                // A SPACE that reached a stop alone at the end of the block before: it stays a
                // SPACE unless a blank follows. Nothing else is left open with it.
                m_aloneAtStop = false;
                m_out.Put(*block.begin == kSpace || *block.begin == kTab ? kTab : kSpace);
            }
        }
        if (!ResumeRun(block)) {
            // The whole block continued a run that is still open, which leaves the leading blanks
            // as they were.
            return true;
        }
        if (m_behindReplacedRun && block.next != block.end) {
            // The byte behind a replaced run is copied without being examined as the start of a
            // run; only a SPACE would be examined, so only a SPACE needs skipping.
            m_behindReplacedRun = false;
            if (*block.next == kSpace) {
                ++block.next;
            }
        }
        const bool goesOn = CompressBlock(block);
        CarryLeading<kScoped>(block);
        return goesOn;
    }

    // Under the rule of a TAB for every stop: whether the byte before position is a blank or a
    // line end, or position begins the input or follows its byte order mark. A SPACE that reaches
    // a stop with a blank before or behind it is part of a longer run, and one that begins its
    // line becomes a TAB even alone.
    bool BreakBefore(const Block& block, const char* position) const {
        if (position == block.begin) {
            return m_breakBeforeBlock;
        }
        const char before = position[-1];
        return before == kSpace || before == kTab || before == kLf || position == m_lineStartAt;
    }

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
                m_behindReplacedRun = !kEveryStop;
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

    // How far a part of the work got: the block goes on (at block.next), it is used up, or a 0x1A
    // has ended the input.
    enum class Progress { GoOn, BlockDone, InputEnded };

    // The kernel and the steps take turns over the block. This is a function of its own, out of
    // the loop over the blocks: inlined there, the steps kept fewer of their values in registers
    // and ran slower.
    [[gnu::noinline]] bool CompressBlock(Block& block) {
        for (;;) {
            Progress progress = Progress::GoOn;
            if (!CompressWholeGroups(block, progress)) {
                progress = CompressGroupInSteps(block);
            }
            if (progress != Progress::GoOn) {
                return progress == Progress::BlockDone;
            }
        }
    }

    // Hands the block from block.next on to the kernel, where it can take it: it needs a whole
    // group before the block's end. A group that begins between the CR and the LF of a line end
    // is left to the steps, which deal with the line end as a whole, and so is every group before
    // the one where the kernel last stopped: it would stop there again, and UTF-8 text whose
    // columns it could not count would be read once more each time. Returns false when the kernel
    // took nothing; otherwise progress tells how the block goes on.
    bool CompressWholeGroups(Block& block, Progress& progress) {
        char* const group = block.next;
        if (!m_kernel || block.end - group < static_cast<std::ptrdiff_t>(kGroupSize) ||
            (*group == kLf && group != block.begin && group[-1] == kCr) ||
            group < m_kernelReached) {
            return false;
        }
        CopyUpTo(block, group);
        const kernels::KernelPosition done = RunKernel<kScoped>(*m_kernel, block, false);
        m_kernelReached = done.reached;
        if (done.in == group) {
            return false;
        }
        char* const rest = group + (done.in - group);
        block.copyFrom = block.origin = block.next = rest;
        block.originColumn = done.column;
        if (rest == block.end) {
            m_behindReplacedRun = !kEveryStop && done.behindReplacedRun;
            EndBlock(block);
            progress = Progress::BlockDone;
        } else if (!kEveryStop && done.behindReplacedRun && *rest == kSpace) {
            block.next = rest + 1;
        }
        return true;
    }

    // The bytes of the group from block.next that the steps look at. Compressing looks at a SPACE
    // only where it can start a run that reaches a tab stop: where another blank follows it, or
    // where the SPACE itself reaches a stop. In prose most SPACEs are single ones between words,
    // and three in four (at width 4) are passed over without a look. The SPACEs that reach a stop
    // lie a whole tab width apart from the first one behind the last TAB, line end or replaced
    // run, so one shifted bit pattern marks them in a whole group.
    struct GroupLook {
        char* group;
        ByteClasses classes;
        std::uint64_t leads;         // in UTF-8 text, the first bytes of characters of several
        std::uint64_t spacesOnly;    // the SPACEs, without the TABs
        std::uint64_t blankFollows;  // a blank follows, or it is not known yet
        // A lone SPACE (no blank before or behind it) that reaches a stop is a run of its own
        // that becomes a TAB; its neighbours rule out every other case. Such SPACEs, the most
        // common replacement in prose and between words of code, are replaced where they stand,
        // a group's worth at a time, without a step of their own. The first byte of a group is
        // left out, since the byte before it is not in the masks.
        std::uint64_t loneSpaces;
        std::uint64_t lone = 0;  // the lone SPACEs at the stops known now, not yet replaced
        std::uint64_t stopPattern;

        // The bytes from `from` on that need a look, given the first SPACE that would reach a stop
        // (at or behind the group's end when none does); marks the lone SPACEs among them.
        std::uint64_t Wanted(std::size_t firstStopSpace, const char* from) {
            const std::uint64_t stopSpaces =
                firstStopSpace < kGroupSize ? stopPattern << firstStopSpace : 0;
            const std::uint64_t ahead = ~BitsBelow(static_cast<std::size_t>(from - group));
            lone = loneSpaces & stopSpaces & ahead;
            return (classes.specials | leads | (classes.blanks & (blankFollows | stopSpaces))) &
                   ahead & ~lone;
        }

        // The stops are known only up to the next byte that may move them, so the lone SPACEs
        // before a byte are replaced before that byte is dealt with.
        void ReplaceLoneBefore(std::uint64_t below) {
            if constexpr (kEveryStop) {
                return;  // they stay SPACEs
            }
            for (std::uint64_t now = lone & below; now != 0; now &= now - 1) {
                group[std::countr_zero(now)] = kTab;
            }
            lone &= ~below;
        }
    };

    GroupLook LookAtGroup(const Block& block) {
        char* const group = block.next;
        constexpr ScanSet kScan = kScoped ? ScanSet::Everything : ScanSet::SpecialsAndBlanks;
        ByteClasses classes = Classify<kScan>(m_form, group);
        if constexpr (kScoped) {
            // The blanks outside the scope are ordinary bytes, but for the TABs among them,
            // which still take the column to a stop as specials. A run never reaches from
            // blanks in the scope into blanks outside it: a byte that is no blank lies between.
            classes.blanks = BlanksInScope(block, group, classes.blanks, classes.lineFeeds);
        }
        // For the last byte of the group, and for the last byte of the block, whether a blank
        // follows is not known yet, so they are looked at.
        std::uint64_t blankFollows = (classes.blanks >> 1) | (std::uint64_t{1} << 63);
        const auto left = static_cast<std::size_t>(block.end - group);
        if (left - 1 < kGroupSize) {
            blankFollows |= std::uint64_t{1} << (left - 1);
        }
        return {.group = group,
                .classes = classes,
                // In UTF-8 text, each character of several bytes moves the stops behind it.
                .leads = m_utf8 ? FindNonAscii(m_form, group).leads : 0,
                .spacesOnly = classes.blanks & ~classes.specials,
                .blankFollows = blankFollows,
                // Under the rule of a TAB for every stop, a SPACE behind a line end begins its
                // line: at a width of 1 it becomes a TAB, so it is looked at (behind a 0x1A as
                // well, which is told from an LF only there).
                .loneSpaces = classes.blanks & ~classes.specials & ~blankFollows &
                              ~((classes.blanks << 1) | 1) &
                              ~(kEveryStop ? (classes.specials & ~classes.blanks) << 1 : 0),
                .stopPattern = m_stopPattern};
    }

    // The steps through the group from block.next: only the bytes that need a look, each at
    // once, and the stretches between them copied in one piece.
    Progress CompressGroupInSteps(Block& block) {
        GroupLook look = LookAtGroup(block);
        char* const group = look.group;
        std::uint64_t bits = look.Wanted(m_width - 1 - ColumnAt(block, group), group);
        if (std::popcount(bits) >= kDenseGroup) {
            // Text made mostly of blanks: a byte at a time is faster than a step per run. The
            // loops deal with every byte, lone SPACEs included.
            if constexpr (kEveryStop) {
                return CompressByteByByteEveryStop(block, group + kGroupSize);
            } else {
                return CompressByteByByte(block, group + kGroupSize);
            }
        }
        while (bits != 0) {
            char* special = group + std::countr_zero(bits);
            bits &= bits - 1;
            look.ReplaceLoneBefore(BitsBelow(static_cast<std::size_t>(special - group)));
            const Step step = StepAt(block, look, special, bits);
            if (step == Step::ResumeWholeGroups) {
                // The kernel takes the rest; the lone SPACEs found for the old stops are not
                // replaced.
                return Progress::GoOn;
            }
            if (step != Step::Next) {
                return step == Step::BlockDone ? Progress::BlockDone : Progress::InputEnded;
            }
        }
        look.ReplaceLoneBefore(~std::uint64_t{0});
        block.next = std::max(block.next, group + kGroupSize);
        return Progress::GoOn;
    }

    // What a step leads to: the next byte that needs a look, the kernel behind a run of
    // characters, the end of the block or the end of the input.
    enum class Step { Next, ResumeWholeGroups, BlockDone, InputEnded };

    // Deals with one byte that needs a look, and updates the bytes still to look at.
    Step StepAt(Block& block, GroupLook& look, char* special, std::uint64_t& bits) {
        char* const group = look.group;
        if (*special == kSpace) {
            return StepOverRun(block, look, special, bits);
        }
        if (*special == kTab) {
            // A TAB outside a run is copied unchanged and moves to the next stop.
            block.origin = block.next = special + 1;
            block.originColumn = 0;
            bits = look.Wanted(static_cast<std::size_t>(special - group) + m_width, block.next);
            return Step::Next;
        }
        if (*special == kLf) {
            EndLine(block, special);
            bits = look.Wanted(static_cast<std::size_t>(special - group) + m_width, block.next);
            return Step::Next;
        }
        if (IsLeadByte(*special)) {
            if (!StepOverCharacters(block, special)) {
                return Step::BlockDone;
            }
            if (PlainTextAhead(block, group, look.leads)) {
                return Step::ResumeWholeGroups;
            }
            bits = look.Wanted(
                static_cast<std::size_t>(block.origin - group) + m_width - 1 - block.originColumn,
                block.next);
            return Step::Next;
        }
        if (special == block.end) {
            EndBlock(block);
            return Step::BlockDone;
        }
        if (EndsInput(block, special)) {
            EndInput(block, special);
            return Step::InputEnded;
        }
        return Step::Next;  // a 0x1A that is ordinary text
    }

    // Measures the run that the SPACE at special begins; it ends at the first tab stop it reaches,
    // so it never looks more than one tab width ahead. The sentinel behind the block is no blank,
    // so the look-ahead stops there too.
    Step StepOverRun(Block& block, GroupLook& look, char* special, std::uint64_t& bits) {
        char* const group = look.group;
        const std::uint32_t column = ColumnAt(block, special);
        const auto spaces = static_cast<std::uint32_t>(
            std::countr_one(look.spacesOnly >> static_cast<std::size_t>(special - group)));
        std::uint32_t runEnd = column + std::min(spaces, m_width - column);
        char* behind = special + (runEnd - column);
        while (runEnd != m_width && (*behind == kSpace || *behind == kTab)) {
            runEnd = *behind == kSpace ? runEnd + 1 : m_width;
            ++behind;
        }
        if (runEnd != m_width) {
            if (behind == block.end) {
                // The block ends inside the run; the next one decides it.
                CopyUpTo(block, special);
                m_runSpaces = static_cast<std::size_t>(behind - special);
                m_runEnd = runEnd;
                return Step::BlockDone;
            }
            // The run falls short of its stop: its SPACEs stay in the stretch that is copied
            // unchanged.
            block.next = behind;
            bits &= ~BitsBelow(static_cast<std::size_t>(behind - group));
            return Step::Next;
        }
        // A TAB can only be the last blank of a run; after it, the stops lie elsewhere. A run of
        // SPACEs alone leaves them where they were.
        const bool stopsMove = behind[-1] == kTab;
        if (kEveryStop && behind - special == 1 && *behind != kSpace && *behind != kTab &&
            !BreakBefore(block, special)) {
            // A SPACE that reaches a stop with no blank before or behind it, within its line: it
            // stays a SPACE, in the stretch copied unchanged. At the block's end, the next block
            // tells whether a blank follows.
            if (behind == block.end) {
                CopyUpTo(block, special);
                block.copyFrom = block.next = block.end;
                m_aloneAtStop = true;
                m_column = 0;
                return Step::BlockDone;
            }
            block.origin = block.next = behind;
            block.originColumn = 0;
            bits &= ~BitsBelow(static_cast<std::size_t>(behind - group));
            return Step::Next;
        }
        if (behind - special == 1) {
            // One SPACE becomes one TAB: the length stays, so the byte is replaced where it
            // stands and goes out with the stretch around it. This is by far the most common
            // replacement in prose.
            *special = kTab;
        } else {
            CopyUpTo(block, special);
            m_out.Put(kTab);
            block.copyFrom = behind;
        }
        block.origin = block.next = behind;
        block.originColumn = 0;
        if (behind == block.end) {
            m_behindReplacedRun = !kEveryStop;
            EndBlock(block);
            return Step::BlockDone;
        }
        // The byte behind a replaced run is copied without being examined as the start of a run.
        // Converters of this kind have always done so, and files made with them rely on the exact
        // bytes; every byte still keeps its column.
        if (!kEveryStop && *behind == kSpace) {
            block.next = behind + 1;
        }
        bits = stopsMove
                   ? look.Wanted(static_cast<std::size_t>(behind - group) + m_width - 1, block.next)
                   : bits & ~BitsBelow(static_cast<std::size_t>(block.next - group));
        return Step::Next;
    }

    // The plain conversion, one byte at a time, from block.next to the first point at or after
    // until where no run is open, or to the end of the block or the input. Where blanks follow
    // each other closely, a step per run costs more than this simple loop. Where the scope is
    // narrowed, a SPACE outside it is an ordinary byte (a TAB is copied either way).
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
        bool behindReplacedRun = false;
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
                    behindReplacedRun = true;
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
            } else if (behindReplacedRun && (byte == kSpace || byte == kTab)) {
                // The byte behind a replaced run is copied without being examined.
                m_out.Put(byte);
                column = byte == kTab ? 0 : nextColumn(column);
                behindReplacedRun = false;
                ++p;
                continue;
            }
            if (byte == kScanSentinel && (p == block.end || EndsInput(block, p))) {
                if (p != block.end) {
                    return Progress::InputEnded;  // a 0x1A; everything before it is written
                }
                m_behindReplacedRun = behindReplacedRun;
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
            behindReplacedRun = false;
            ++p;
            if (byte == kSpace && (!kScoped || leading == takesLeading)) {
                runEnd = column + 1;
                if (runEnd == m_width) {
                    m_out.Put(kTab);  // a single SPACE that reaches a stop
                    column = 0;
                    behindReplacedRun = true;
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

    // CompressByteByByte by the rule of a TAB for every stop: each blank of a run that reaches a
    // stop writes a TAB at once, the SPACEs since the run's last stop wait for its end, and so
    // does a SPACE that reaches a stop as the run's first blank and may stay alone.
    Progress CompressByteByByteEveryStop(Block& block, const char* until) {
        char* p = block.next;
        if (*p == kLf && p != block.begin && p[-1] == kCr) {
            --p;  // a group may begin between the CR and the LF of a line end
        }
        CopyUpTo(block, p);
        std::uint32_t column = ColumnAt(block, p);
        bool leading = kScoped && LeadingAt(block, p);
        const bool takesLeading = m_scopeFlip == 0;
        bool breakBefore = BreakBefore(block, p);
        bool inRun = false;
        bool alone = false;
        std::uint32_t runSpaces = 0;
        const auto nextColumn = [&](std::uint32_t c) { return c + 1 == m_width ? 0 : c + 1; };
        for (;;) {
            const char byte = *p;
            if ((byte == kSpace || byte == kTab) && (!kScoped || leading == takesLeading)) {
                if (alone) {
                    m_out.Put(kTab);  // the SPACE before has a blank behind it after all
                    alone = false;
                }
                ++p;
                if (byte == kTab || column + 1 == m_width) {
                    if (byte == kSpace && !inRun && !breakBefore) {
                        alone = true;
                    } else {
                        m_out.Put(kTab);
                    }
                    runSpaces = 0;
                    column = 0;
                } else {
                    ++runSpaces;
                    ++column;
                }
                inRun = true;
                breakBefore = true;
                continue;
            }
            if (inRun && p == block.end) {
                // The block ends inside the run; the next one decides what is open.
                m_runSpaces = runSpaces;
                m_runEnd = column;
                m_aloneAtStop = alone;
                m_column = column;
                block.copyFrom = block.next = block.end;
                return Progress::BlockDone;
            }
            if (alone) {
                m_out.Put(kSpace);
                alone = false;
            }
            if (runSpaces > 0) {
                m_out.PutSpaces(runSpaces);
                runSpaces = 0;
            }
            inRun = false;
            if (byte == kScanSentinel && (p == block.end || EndsInput(block, p))) {
                if (p != block.end) {
                    return Progress::InputEnded;  // a 0x1A; everything before it is written
                }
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
            ++p;
            breakBefore = false;
            if (byte == kTab) {
                m_out.Put(kTab);  // outside the scope; it still takes the column to a stop
                column = 0;
            } else if (byte == kLf || (byte == kCr && *p == kLf)) {
                p += byte == kCr ? 1 : 0;
                m_out.PutLineEnd(m_lineEnding, byte == kCr);
                column = 0;
                leading = kScoped;
                breakBefore = true;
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

    // The kernel, where it takes the width: a width of 1 makes every cell depend on the one
    // before, which it does not take on, and a width above half a group leaves a run open across
    // more than one group.
    static std::optional<kernels::CompressKernel> MakeKernel(const ConversionOptions& options,
                                                             Form form) {
        const auto width = static_cast<std::uint32_t>(options.tabWidth);
        if (!kernels::CompressKernel::Takes(width)) {
            return std::nullopt;
        }
        return kernels::CompressKernel(width, options.lineEnding, form,
                                       options.columns != ColumnModel::Bytes, options.scope, kRule);
    }

    const std::uint64_t m_stopPattern;
    const std::optional<kernels::CompressKernel> m_kernel;
    const char* m_kernelReached = nullptr;  // KernelPosition::reached of the kernel's last run

    // A run of SPACEs, not yet known to reach a tab stop, that the previous block ended in: how
    // many SPACEs, and the column after it (1 to width - 1).
    std::size_t m_runSpaces = 0;
    std::uint32_t m_runEnd = 0;
    // The previous block ended right behind a replaced run.
    bool m_behindReplacedRun = false;
    // Under the rule of a TAB for every stop: the previous block ended in a SPACE that reached a
    // stop alone, not yet written; and whether its last byte was a blank or a line end, or there
    // was none.
    bool m_aloneAtStop = false;
    bool m_breakBeforeBlock = true;
};

template <SpaceToTabRule kRule>
StreamOutcome CompressStreamBy(Form form, ByteSource& source, ByteSink& sink,
                               const ConversionOptions& options, bool* droppedAfterMark) {
    return options.scope == Scope::All ? ConvertBlocks<StreamCompression<false, kRule>>(
                                             form, source, sink, options, droppedAfterMark)
                                       : ConvertBlocks<StreamCompression<true, kRule>>(
                                             form, source, sink, options, droppedAfterMark);
}

}  // namespace

StreamOutcome CompressStream(Form form, ByteSource& source, ByteSink& sink,
                             const ConversionOptions& options, bool* droppedAfterMark) {
    return options.spaceToTabRule == SpaceToTabRule::EveryStop
               ? CompressStreamBy<SpaceToTabRule::EveryStop>(form, source, sink, options,
                                                             droppedAfterMark)
               : CompressStreamBy<SpaceToTabRule::Dialog>(form, source, sink, options,
                                                          droppedAfterMark);
}

}  // namespace morvantel::stream
