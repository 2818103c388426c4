// The conversion that the programs run: ConvertStream.
//
// It produces exactly the bytes of ConvertStreamReference, which looks at one byte at a time, but
// works on whole groups of 64 bytes. Most groups go through one of two kernels, which decide and
// write a group at once from bit masks of its TABs, SPACEs and line ends: ExpandKernel.h for TABs
// into SPACEs, GroupCompression.h for SPACEs into TABs, each with a form for the processor's
// 512-bit byte instructions and one for any processor. What they leave, the group that holds the
// end of a block or of the input, a width they do not take on, and the odd group that begins
// between a CR and its LF, goes through the steps below. These only stop at the bytes that can
// change the output: each group is classified at once (ByteScan.h) into bit masks of TABs, line
// ends, 0x1A and, when compressing, blanks, and only the bytes whose bits remain are dealt with
// one by one; the bytes between them are copied to the output in one piece. Columns are not
// counted either: the column of a byte is its distance from the last point whose column is known,
// taken modulo the tab width only where a TAB or SPACE needs it.
//
// Options that these paths do not take on go to ConvertStreamReference as a whole: line ends
// kept as they were read, and a scope other than the whole line (only the leading blanks, or
// only what follows them).
//
// Memory is fixed: one read block and one write block, whatever the file or line length.
#include "engine/ConvertStream.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/ByteScan.h"
#include "engine/ExpandKernel.h"
#include "engine/GroupBits.h"
#include "engine/GroupCompression.h"

namespace morvantel {
namespace {

constexpr char kTab = '\t';
constexpr char kSpace = ' ';
constexpr char kLf = '\n';
constexpr char kCr = '\r';

// Large enough that a read or write system call costs little per byte, small enough that both
// blocks together stay in the processor's second-level cache and the whole process well within a
// few megabytes.
constexpr std::size_t kReadBlockSize = 128 * 1024;
constexpr std::size_t kWriteBlockSize = 128 * 1024;

constexpr std::size_t kMaxTabWidth = 80;

// Stretches up to this long are copied as a fixed number of bytes, in a few vector moves.
constexpr std::size_t kShortCopy = kScanOverread;

// A group with at least this many bytes to look at (half of it) is converted a byte at a time;
// below that, the steps per run cost less, as measured on the benchmark corpora.
constexpr int kDenseGroup = 32;

// A group with at least this many bytes to look at is compressed in one pass without branches
// (CompressGroup); between kDenseGroup and this, the byte-at-a-time loop measured faster on the
// benchmark corpora.
constexpr int kBranchFreeGroup = 40;

// The most output that compressing whole groups writes before it hands back.
constexpr std::size_t kVectorOutput = 16 * 1024;

// The most that one small write may put behind the write block's nominal end: a fixed copy of
// SPACEs or of a short stretch.
constexpr std::size_t kWriteSlack = std::max(kMaxTabWidth, kShortCopy);

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;
#endif

// x mod width for the widths of a conversion, without a division: Lemire's method with a
// precomputed reciprocal. It is exact for every x and width below 2^32; x here is at most a read
// block plus one tab width.
class Modulus {
public:
    explicit Modulus(std::uint32_t width) : m_width(width), m_reciprocal(UINT64_MAX / width + 1) {}

    std::uint32_t Of(std::uint32_t x) const {
#if defined(__SIZEOF_INT128__)
        const std::uint64_t fraction = m_reciprocal * x;
        return static_cast<std::uint32_t>((static_cast<Uint128>(fraction) * m_width) >> 64);
#else
        return x % m_width;
#endif
    }

private:
    std::uint32_t m_width;
    std::uint64_t m_reciprocal;
};

// Collects the output and hands it to the sink in blocks. Small writes need no room check of
// their own: the block keeps kWriteSlack bytes behind its nominal end, and each small write first
// makes sure it starts before that end. After the sink has failed once, further bytes are dropped;
// the caller learns of it after the current read block.
class BlockWriter {
public:
    explicit BlockWriter(ByteSink& sink)
        : m_sink(sink),
          m_block(std::make_unique_for_overwrite<char[]>(kWriteBlockSize + kWriteSlack)),
          m_pos(m_block.get()),
          m_end(m_block.get() + kWriteBlockSize) {}

    // Copies size bytes. The kShortCopy bytes from the first one must be readable: short copies
    // move that fixed number of bytes, which is cheaper than a call that copies exactly.
    void Append(const char* bytes, std::size_t size) {
        MakeRoom();
        if (size <= kShortCopy) {
            std::memcpy(m_pos, bytes, kShortCopy);
            m_pos += size;
            return;
        }
        for (;;) {
            const auto room = static_cast<std::size_t>(m_end - m_pos);
            if (size <= room) {
                std::memcpy(m_pos, bytes, size);
                m_pos += size;
                return;
            }
            std::memcpy(m_pos, bytes, room);
            m_pos += room;
            Flush();
            bytes += room;
            size -= room;
        }
    }

    void Put(char byte) {
        MakeRoom();
        *m_pos++ = byte;
    }

    // Room for size bytes (at most kWriteBlockSize) written directly, ended by Release with the
    // new end of the output.
    char* Claim(std::size_t size) {
        if (m_pos >= m_end || static_cast<std::size_t>(m_end + kWriteSlack - m_pos) < size) {
            Flush();
        }
        return m_pos;
    }

    void Release(char* end) { m_pos = end; }

    // The end of the room that Claim hands out.
    const char* ClaimLimit() const { return m_end + kWriteSlack; }

    void PutLineEnd(LineEnding lineEnding) {
        MakeRoom();
        if (lineEnding == LineEnding::CrLf) {
            *m_pos++ = kCr;
        }
        *m_pos++ = kLf;
    }

    void PutSpaces(std::size_t count) {
        static constexpr char kSpaces[kMaxTabWidth + 1] =
            "                                                                                ";
        for (;;) {
            MakeRoom();
            // A fixed-size copy; the bytes behind count are overwritten by what follows.
            std::memcpy(m_pos, kSpaces, kMaxTabWidth);
            if (count <= kMaxTabWidth) {
                m_pos += count;
                return;
            }
            m_pos += kMaxTabWidth;
            count -= kMaxTabWidth;
        }
    }

    bool Flush() {
        if (m_pos != m_block.get() && !m_failed) {
            m_failed =
                !m_sink.Write({m_block.get(), static_cast<std::size_t>(m_pos - m_block.get())});
        }
        m_pos = m_block.get();
        return !m_failed;
    }

    bool Failed() const { return m_failed; }

private:
    void MakeRoom() {
        if (m_pos >= m_end) {
            Flush();
        }
    }

    ByteSink& m_sink;
    std::unique_ptr<char[]> m_block;
    char* m_pos;
    char* const m_end;
    bool m_failed = false;
};

// Converts the file's bytes block by block. Everything that must survive a block boundary is a
// member: the column, a CR that may yet turn out to begin a CR LF, a run of SPACEs not yet known
// to reach a tab stop, and whether the byte behind a replaced run is still to come.
//
// Inside a block, three positions describe the work: `copyFrom`, the first byte not yet written
// out (the bytes from there on are copied together once something else must be written), `next`,
// where the scan for a special byte resumes, and `origin`, a position whose column, `originColumn`,
// is known. The column of any later byte of the same stretch follows from its distance to origin,
// since every byte that is not a TAB spans one column.
class FastConverter {
public:
    FastConverter(const ConversionOptions& options, InstructionSet set, BlockWriter& out)
        : m_direction(options.direction),
          m_set(set),
          m_lineEnding(options.lineEnding),
          m_width(static_cast<std::uint32_t>(options.tabWidth)),
          m_modulus(m_width),
          m_stopPattern(StopPattern(m_width)),
          m_groupsWithoutSteps(m_width <= kGroupSize / 2),
          m_wholeGroups(m_groupsWithoutSteps && m_width >= 2),
          m_plan(MakeGroupCompressionPlan(m_width, m_lineEnding == LineEnding::CrLf)),
          m_expandKernel(m_width, m_lineEnding, set),
          m_out(out) {
        assert(options.tabWidth >= 1 && options.tabWidth <= static_cast<int>(kMaxTabWidth));
    }

    // Converts data[0, size), size at least 1, and may change those bytes while it does so.
    // data[size] must hold kScanSentinel with kScanOverread readable bytes behind it. Returns
    // false once a 0x1A has ended the input.
    bool Feed(char* data, std::size_t size) {
        Block block{data, data + size, data, data, data, m_column};
        if (m_pendingCr) {
            m_pendingCr = false;
            if (*data == kLf) {
                m_out.PutLineEnd(m_lineEnding);
                block.Restart(data + 1);
            } else {
                // A CR not followed by LF is ordinary text of one column.
                m_out.Put(kCr);
                block.originColumn = Advance(m_column, 1);
            }
        }
        if (m_direction == Direction::TabToSpace) {
            return ExpandBlock(block);
        }
        if (!ResumeRun(block)) {
            return true;  // the whole block continued a run that is still open
        }
        if (m_copyNext && block.next != block.end) {
            // The byte behind a replaced run is copied without being examined as the start of a
            // run; only a SPACE would be examined, so only a SPACE needs skipping.
            m_copyNext = false;
            if (*block.next == kSpace) {
                ++block.next;
            }
        }
        return CompressBlock(block);
    }

    // The input has ended: a CR at its very end is an ordinary byte, and a run that has not
    // reached a tab stop keeps its SPACEs.
    void Finish() {
        if (m_pendingCr) {
            m_pendingCr = false;
            m_out.Put(kCr);
        }
        if (m_runSpaces > 0) {
            m_out.PutSpaces(m_runSpaces);
            m_runSpaces = 0;
        }
    }

private:
    struct Block {
        char* begin;
        char* end;
        char* copyFrom;
        char* next;
        char* origin;
        std::uint32_t originColumn;  // always below the tab width

        // Everything before position is dealt with, and position is at column 0: the start of a
        // line, or the tab stop after a TAB or a replaced run.
        void Restart(char* position) {
            copyFrom = next = origin = position;
            originColumn = 0;
        }
    };

    std::uint32_t Advance(std::uint32_t column, std::uint32_t distance) const {
        const std::uint32_t sum = column + distance;
        return sum < m_width ? sum : m_modulus.Of(sum);
    }

    std::uint32_t ColumnAt(const Block& block, const char* position) const {
        return Advance(block.originColumn, static_cast<std::uint32_t>(position - block.origin));
    }

    void CopyUpTo(Block& block, char* position) {
        m_out.Append(block.copyFrom, static_cast<std::size_t>(position - block.copyFrom));
        block.copyFrom = position;
    }

    // An LF at lf ends a line, and so does a CR LF pair (its CR directly before lf). Both are
    // written as the chosen line end; when the input already has that line end, nothing has to be
    // written now, and the bytes stay in the stretch that is copied later.
    void EndLine(Block& block, char* lf) {
        const bool afterCr = lf != block.begin && lf[-1] == kCr;
        if (m_lineEnding == LineEnding::CrLf) {
            if (!afterCr) {
                CopyUpTo(block, lf);
                m_out.Put(kCr);
            }
        } else if (afterCr) {
            // The CR is part of the line end, which is written as the LF alone.
            m_out.Append(block.copyFrom, static_cast<std::size_t>(lf - 1 - block.copyFrom));
            block.copyFrom = lf;
        }
        block.origin = block.next = lf + 1;
        block.originColumn = 0;
    }

    // The block is used up. A CR as its last byte is held back: only the next byte tells whether
    // it is ordinary text or the first half of a line end.
    void EndBlock(Block& block) {
        char* end = block.end;
        if (block.copyFrom != end && end[-1] == kCr) {
            m_pendingCr = true;
            --end;
        }
        CopyUpTo(block, end);
        m_column = ColumnAt(block, end);
    }

    // Copies what is left before the 0x1A that ends the input; a CR right before it is a lone CR.
    void EndInput(Block& block, char* endOfText) { CopyUpTo(block, endOfText); }

    // Expanding stops at every TAB and at each line end that must be written differently from
    // how it is read. The other line ends, the common case of a file whose line ends already are
    // the chosen ones, need no step of their own: a TAB finds the start of its line from the last
    // of them before it.
    bool ExpandBlock(Block& block) {
        ExpandWholeGroups(block);
        for (;;) {
            char* group = block.next;
            const ByteClasses classes = Classify<ScanSet::SpecialsAndLineEnds>(m_set, group);
            const std::uint64_t afterCr =
                (classes.returns << 1) |
                static_cast<std::uint64_t>(group != block.begin && group[-1] == kCr);
            const std::uint64_t quietLineEnds =
                classes.lineFeeds & (m_lineEnding == LineEnding::CrLf ? afterCr : ~afterCr);
            const auto startLinesBefore = [&](std::uint64_t below) {
                const std::uint64_t ends = quietLineEnds & below;
                if (ends != 0) {
                    char* lineStart =
                        group + (kGroupSize - static_cast<std::size_t>(std::countl_zero(ends)));
                    if (lineStart > block.origin) {
                        block.origin = lineStart;
                        block.originColumn = 0;
                    }
                }
            };
            std::uint64_t specials = classes.specials & ~quietLineEnds;
            for (; specials != 0; specials &= specials - 1) {
                char* special = group + std::countr_zero(specials);
                if (special < block.next) {
                    continue;  // taken in already, as one of a row of TABs
                }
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
                } else if (*special == kLf) {
                    EndLine(block, special);
                } else if (special == block.end) {
                    EndBlock(block);
                    return true;
                } else {
                    EndInput(block, special);
                    return false;
                }
            }
            startLinesBefore(~std::uint64_t{0});
            block.next = std::max(block.next, group + kGroupSize);
        }
    }

    // Most of a block goes through the kernel, group by group; it stops at the group that holds
    // the block's end or a 0x1A, which the loop above finishes. It starts where nothing is left
    // to write and the column is known, as at the start of every block.
    void ExpandWholeGroups(Block& block) {
        const std::size_t bound = m_expandKernel.GroupOutputBound();
        ExpandKernel::Position at{block.next, nullptr, block.originColumn};
        for (;;) {
            at.out = m_out.Claim(bound);
            const char* const outLimit = m_out.ClaimLimit() - bound;
            at = m_expandKernel.Run(at, outLimit);
            m_out.Release(at.out);
            if (at.out <= outLimit) {
                break;
            }
        }
        block.Restart(block.begin + (at.in - block.begin));
        block.originColumn = at.column;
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
            // line end as a whole.
            if (m_wholeGroups && block.end - group >= static_cast<std::ptrdiff_t>(kGroupSize) &&
                !(*group == kLf && group != block.begin && group[-1] == kCr)) {
                CopyUpTo(block, group);
                char* const out = m_out.Claim(kVectorOutput);
                const GroupsCompressed done =
                    CompressGroups(m_set, group, block.end, ColumnAt(block, group), m_plan, out,
                                   out + kVectorOutput);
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
            const ByteClasses classes = Classify<ScanSet::SpecialsAndBlanks>(m_set, group);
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
                return (classes.specials | (classes.blanks & (blankFollows | stopSpaces))) & ahead &
                       ~lone;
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
            const int wantedBytes = std::popcount(bits);
            if (wantedBytes >= kDenseGroup) {
                // Text made mostly of blanks: a byte at a time is faster than a step per run.
                // The loops deal with every byte, lone SPACEs included.
                if (m_groupsWithoutSteps && wantedBytes >= kBranchFreeGroup &&
                    static_cast<std::size_t>(block.end - group) > kGroupSize &&
                    (group == block.begin || group[-1] != kCr)) {
                    const ByteClasses lineEnds =
                        Classify<ScanSet::SpecialsAndLineEnds>(m_set, group);
                    if (lineEnds.returns == 0 &&
                        (classes.specials & ~classes.blanks & ~lineEnds.lineFeeds) == 0) {
                        if (m_lineEnding == LineEnding::Lf) {
                            CompressGroup<LineEnding::Lf>(block, group, classes);
                        } else {
                            CompressGroup<LineEnding::CrLf>(block, group, classes);
                        }
                        continue;
                    }
                }
                switch (CompressByteByByte(block, group + kGroupSize)) {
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
                } else if (special == block.end) {
                    EndBlock(block);
                    return true;
                } else {
                    EndInput(block, special);
                    return false;
                }
            }
            replaceLoneBefore(~std::uint64_t{0});
            block.next = std::max(block.next, group + kGroupSize);
        }
    }

    // Compresses the whole group at group, which lies inside the block, holds no CR and no 0x1A,
    // and starts outside any run, without a branch that depends on the text: random run lengths
    // make branches mispredict at nearly every run. Each byte is written as it is read, SPACEs of
    // an open run included; when the run reaches its stop, the output steps back over its SPACEs
    // and the byte that reached the stop is written as a TAB in their place. Replacing changes no
    // column, so the column is counted from the input alone. Without a CR in the group, every LF
    // is a line end of its own, written as LF or as CR LF.
    template <LineEnding kLineEnding>
    void CompressGroup(Block& block, char* group, const ByteClasses& classes) {
        CopyUpTo(block, group);
        const std::uint64_t tabs = classes.blanks & classes.specials;
        const std::uint64_t spaces = classes.blanks & ~classes.specials;
        const std::uint64_t lineFeeds = classes.specials & ~classes.blanks;
        const std::uint64_t resets = tabs | lineFeeds;
        // The bytes in the last column of a tab cell, found for the whole group at once so that
        // no count of columns runs from byte to byte: they lie a tab width apart, starting anew
        // behind each TAB and LF.
        const std::uint32_t startColumn = ColumnAt(block, group);
        std::uint64_t lastColumns = StopPatternFrom(m_width - 1 - startColumn);
        for (std::uint64_t rest = resets; rest != 0; rest &= rest - 1) {
            const auto at = static_cast<std::size_t>(std::countr_zero(rest));
            lastColumns = (lastColumns & BitsBelow(at)) | StopPatternFrom(at + m_width);
        }
        std::uint32_t runSpaces = 0;
        std::uint32_t copyNext = 0;  // the byte behind a replaced run is copied without a look
        char* const out = m_out.Claim(2 * kGroupSize);
        std::size_t pos = 0;
        for (std::size_t i = 0; i < kGroupSize; ++i) {
            const auto isTab = static_cast<std::uint32_t>((tabs >> i) & 1);
            const auto isSpace = static_cast<std::uint32_t>((spaces >> i) & 1);
            // A TAB outside a run is replaced by itself, which changes nothing.
            const auto atLastColumn = static_cast<std::uint32_t>((lastColumns >> i) & 1);
            const std::uint32_t replace = (isTab | (isSpace & atLastColumn)) & (copyNext ^ 1);
            pos -= runSpaces & (0 - replace);
            // Masks rather than conditions, which compilers may turn into branches again.
            const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(group[i]));
            const std::uint32_t written = byte ^ ((byte ^ std::uint32_t{kTab}) & (0 - replace));
            if constexpr (kLineEnding == LineEnding::CrLf) {
                // An LF becomes CR LF: the CR takes its place and the LF goes behind it, where
                // the next byte overwrites it unless the output moved on by two.
                const auto isLf = static_cast<std::uint32_t>((lineFeeds >> i) & 1);
                out[pos] =
                    static_cast<char>(written ^ ((written ^ std::uint32_t{kCr}) & (0 - isLf)));
                out[pos + 1] = kLf;
                pos += 1 + isLf;
            } else {
                out[pos] = static_cast<char>(written);
                ++pos;
            }
            const std::uint32_t extends = isSpace & (copyNext ^ 1) & (replace ^ 1);
            copyNext = replace & (isSpace | static_cast<std::uint32_t>(runSpaces != 0));
            runSpaces = (runSpaces + 1) & (0 - extends);
        }
        // A run still open at the group's end is handed back to the scan, which measures it again
        // from its first SPACE; it has not reached a stop, so its SPACEs lie in one tab cell.
        char* const end = group + kGroupSize;
        const std::uint32_t column =
            resets == 0 ? Advance(startColumn, static_cast<std::uint32_t>(kGroupSize))
                        : Advance(0, static_cast<std::uint32_t>(std::countl_zero(resets)));
        m_out.Release(out + pos - runSpaces);
        block.copyFrom = block.next = block.origin = end - runSpaces;
        block.originColumn = column - runSpaces;
        if (copyNext != 0 && *end == kSpace) {
            block.next = end + 1;
        }
    }

    enum class Progress { GoOn, BlockDone, InputEnded };

    // The plain conversion, one byte at a time, from block.next to the first point at or after
    // until where no run is open, or to the end of the block or the input. Where blanks follow
    // each other closely, a step per run costs more than this simple loop.
    Progress CompressByteByByte(Block& block, const char* until) {
        char* p = block.next;
        if (*p == kLf && p != block.begin && p[-1] == kCr) {
            --p;  // a group may begin between the CR and the LF of a line end
        }
        CopyUpTo(block, p);
        std::uint32_t column = ColumnAt(block, p);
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
            if (byte == kScanSentinel) {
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
            if (byte == kSpace) {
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
                m_out.PutLineEnd(m_lineEnding);
                column = 0;
            } else {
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

    const Direction m_direction;
    // The form of the kernels and of the classification, one that the processor runs.
    const InstructionSet m_set;
    const LineEnding m_lineEnding;
    const std::uint32_t m_width;
    const Modulus m_modulus;
    const std::uint64_t m_stopPattern;
    // Whether dense groups may be compressed by CompressGroup: a narrow tab width keeps a run that
    // is open at a group's end shorter than the group, so handing it back always makes progress.
    const bool m_groupsWithoutSteps;
    // Whether whole groups are compressed at once, with bit masks (GroupCompression.h). A width
    // of 1 makes every cell depend on the one before, which that form does not take on.
    const bool m_wholeGroups;
    const GroupCompressionPlan m_plan;
    const ExpandKernel m_expandKernel;
    BlockWriter& m_out;

    // The column at the start of the next block, modulo the tab width: only the distance from the
    // last tab stop matters, so lines of any length cannot make it overflow.
    std::uint32_t m_column = 0;
    bool m_pendingCr = false;
    // A run of SPACEs, not yet known to reach a tab stop, that the previous block ended in: how
    // many SPACEs, and the column after it (1 to width - 1).
    std::size_t m_runSpaces = 0;
    std::uint32_t m_runEnd = 0;
    // The previous block ended right behind a replaced run.
    bool m_copyNext = false;
};

}  // namespace

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, const ConversionOptions& options) {
    return ConvertStreamUsing(ChosenInstructionSet(), source, sink, options);
}

StreamOutcome ConvertStreamUsing(InstructionSet set, ByteSource& source, ByteSink& sink,
                                 const ConversionOptions& options) {
    if (options.lineEnding == LineEnding::Keep || options.scope != Scope::All) {
        // Kept line ends and a scope narrower than the whole line are not what the kernels and
        // the steps below are built for; the byte-at-a-time conversion handles them.
        return ConvertStreamReference(source, sink, options);
    }
    assert(CanRun(set));
    BlockWriter out(sink);
    FastConverter converter(options, set, out);
    const auto block = std::make_unique_for_overwrite<char[]>(kReadBlockSize + 1 + kScanOverread);
    for (;;) {
        const ReadResult read = source.Read(block.get(), kReadBlockSize);
        if (read.failed) {
            // Keep what was converted so far: it is correct, only incomplete.
            converter.Finish();
            out.Flush();
            return StreamOutcome::ReadFailed;
        }
        if (read.count == 0) {
            break;
        }
        block[read.count] = kScanSentinel;
        // The bytes that a scan loads behind the sentinel never decide anything, but they are
        // given a value all the same, so that no checking tool reports a use of undefined memory.
        std::memset(block.get() + read.count + 1, 0, kScanOverread);
        const bool goesOn = converter.Feed(block.get(), read.count);
        if (out.Failed()) {
            return StreamOutcome::WriteFailed;
        }
        if (!goesOn) {
            break;
        }
    }
    converter.Finish();
    return out.Flush() ? StreamOutcome::Done : StreamOutcome::WriteFailed;
}

}  // namespace morvantel
