#include "engine/kernels/CompressKernel.h"

#include <bit>
#include <cstring>

#include "engine/kernels/ByteScan.h"
#include "engine/kernels/ByteShuffles.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/GroupColumns.h"

#if MORVANTEL_X86_FORMS
#include <immintrin.h>
#endif

namespace morvantel {
namespace {

constexpr std::uint32_t kGroup = kGroupSize;

// The most that one group writes: a run left open by the group before, a CR, and the group with
// a CR added before every byte, or the 130 bytes that CopyWithFewReturns may write. The last
// store of the AVX2 form may reach 16 bytes past the last 8 bytes it takes from the group, which
// stays inside this.
constexpr std::uint32_t kGroupOutput = 32 + 1 + 2 * kGroup + 2;

// Up to this width, the last columns are found one remainder by the width at a time.
constexpr std::uint32_t kFewRemainders = 8;

constexpr char kSpaces[32 + 1] = "                                ";

// The bytes of a group that matter, one bit per byte.
struct GroupBytes {
    std::uint64_t spaces = 0;
    std::uint64_t tabs = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
    // Where the scope is narrowed, the blanks outside it are ordinary bytes: their SPACEs are
    // left out of spaces and their TABs out of tabs, kept here, since a TAB still ends its cell.
    std::uint64_t otherTabs = 0;

    // The bytes behind which a new tab cell begins.
    std::uint64_t Resets() const { return tabs | otherTabs | lineFeeds; }

    // Leaves out the blanks outside the scope, given whether the group goes on with leading
    // blanks, which is updated for the next group.
    void NarrowToScope(bool& leadingBefore, std::uint64_t scopeFlip) {
        const std::uint64_t leading = LeadingBlanks(spaces | tabs, lineFeeds, leadingBefore);
        leadingBefore = LeadingAfter(leading, lineFeeds);
        const std::uint64_t inScope = leading ^ scopeFlip;
        otherTabs = tabs & ~inScope;
        tabs &= inScope;
        spaces &= inScope;
    }
};

// What to write for a group.
struct GroupOutput {
    std::uint32_t spacesBefore = 0;        // SPACEs of a run that the group before left open
    std::uint32_t returnBefore = 0;        // 1 for a CR that the group before left open
    std::uint64_t kept = 0;                // the group's bytes that are written
    std::uint64_t tabs = 0;                // of those, the SPACEs that are written as TABs
    std::uint64_t rewrittenLineFeeds = 0;  // the LFs that are written with a CR before them
};

// The last columns of the tab cells that begin behind a TAB or LF (resets) in a group, for a
// narrow width: a byte is in a last column where its position and that of the last reset before
// it leave the same remainder by the width. For each remainder, the bytes behind the resets with
// that remainder, up to the next reset, are found with one addition, whose carry runs from behind
// each such reset through the bytes that are not resets and stops at the next one. The bytes up
// to the first reset are left out: their columns depend on the group before.
inline std::uint64_t LastColumnsByRemainder(std::uint64_t resets,
                                            const GroupCompressionPlan& plan) {
    const std::uint64_t others = ~resets;
    std::uint64_t marks = 0;
    for (std::uint32_t remainder = 0; remainder < plan.width; ++remainder) {
        const std::uint64_t positions = plan.stopPattern << remainder;
        marks |= ((others + ((resets & positions) << 1)) ^ others) & positions;
    }
    return marks & ~UpToLowest(resets);
}

// The same for any width, one reset at a time.
inline std::uint64_t LastColumnsByReset(std::uint64_t resets, const GroupCompressionPlan& plan) {
    std::uint64_t marks = 0;
    for (; resets != 0; resets &= resets - 1) {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(resets));
        marks = (marks & BitsBelow(at)) | PatternFrom(plan.stopPattern, at + plan.width);
    }
    return marks;
}

// Decides a group after group, and keeps what one group leaves open for the next: the column,
// a run of SPACEs not yet written, which the next bytes replace or keep; a CR not yet written,
// which an LF makes part of a line end (and which is handed back rather than split from its LF);
// whether the next byte follows a replaced run; and whether it follows a CR.
class GroupDecider {
public:
    GroupDecider(const GroupCompressionPlan& plan, std::uint32_t column)
        : m_width(plan.width),
          m_spreadSteps(plan.spreadSteps),
          m_addsReturns(plan.lineEnding == LineEnding::CrLf),
          m_dropsReturns(plan.lineEnding == LineEnding::Lf),
          m_plan(plan),
          m_column(column) {}

    // Decides the next group, given the last columns of the cells behind its resets.
    GroupOutput Next(const GroupBytes& bytes, std::uint64_t lastColumnsBehindResets) {
        const std::uint64_t resets = bytes.Resets();
        // The bytes up to the first reset (all of them, when there is none) continue the cell
        // that the group before ended in.
        const std::uint64_t lastColumns =
            lastColumnsBehindResets |
            (PatternFrom(m_plan.stopPattern, m_width - 1 - m_column) & UpToLowest(resets));
        const std::uint64_t spaces = bytes.spaces;
        const std::uint64_t tabs = bytes.tabs;

        // A cell ends in a blank: a SPACE in its last column, or a TAB. The SPACEs before that
        // blank in the same cell form the run it ends; a SPACE in a last column ends its own
        // cell, so the runs are the stretches of the other SPACEs that lead up to such a blank.
        const std::uint64_t inner = spaces & ~lastColumns;
        const std::uint64_t blankEnds = (spaces & lastColumns) | tabs;
        std::uint64_t run = (blankEnds >> 1) & inner;
        std::uint64_t span = inner;
        for (int step = 0, distance = 1; step < m_spreadSteps; ++step, distance *= 2) {
            run |= (run >> distance) & span;
            span &= span >> distance;
        }
        // The blanks that end a replaced run: every SPACE in a last column (none of them is
        // copied unexamined: that would take a width of 1), and a TAB with a SPACE of its cell
        // before it, in this group or in the run left open by the one before.
        std::uint64_t replacedEnds =
            (spaces & lastColumns) | (tabs & ((inner << 1) | (m_pending != 0 ? 1 : 0)));
        // The one exception: a cell of a SPACE and a TAB right behind a replaced run. Its SPACE
        // is copied unexamined, and its TAB then ends no run, so the cell after it starts
        // afresh; which of these cells are replaced alternates along a row of them.
        std::uint64_t pairs =
            spaces & (tabs >> 1) & (((lastColumns | resets) << 1) | (m_column == 0 ? 1 : 0));
        for (; pairs != 0; pairs &= pairs - 1) {
            const auto at = static_cast<std::uint32_t>(std::countr_zero(pairs));
            const bool behindReplaced =
                at == 0 ? m_copyNext : ((replacedEnds >> (at - 1)) & 1) != 0;
            if (behindReplaced) {
                replacedEnds &= ~(std::uint64_t{2} << at);
            }
        }
        // The SPACE behind a replaced run is copied unexamined and stays.
        const std::uint64_t copied = ((replacedEnds << 1) | (m_copyNext ? 1 : 0)) & spaces;
        std::uint64_t dropped = run & ~copied;
        if (m_dropsReturns) {
            dropped |= bytes.returns & (bytes.lineFeeds >> 1);  // the CR of a CR LF
        }

        // What the group before left open is decided by this group's first byte: a run that
        // falls short of its stop keeps its SPACEs, and a CR stays unless it begins an LF line
        // end. The counts are computed rather than branched on, since a branch on text this
        // varied would often be mispredicted.
        GroupOutput output;
        output.spacesBefore = m_pending & (0 - static_cast<std::uint32_t>(~(run | blankEnds) & 1));
        output.returnBefore =
            static_cast<std::uint32_t>(m_pendingCr) &
            (m_dropsReturns ? static_cast<std::uint32_t>(~bytes.lineFeeds & 1) : 1);

        // What later bytes decide is left open in turn: a run that reaches the end of the group,
        // less a SPACE at its start that is copied unexamined, and a CR at the very end.
        const auto openLength = static_cast<std::uint32_t>(std::countl_one(inner));
        const std::uint64_t reachingEnd = (~std::uint64_t{0} << (kGroup - 1 - openLength)) << 1;
        const std::uint64_t open = reachingEnd & ~copied;
        const std::uint64_t lastReturn = bytes.returns & (std::uint64_t{1} << 63);
        output.kept = ~dropped & ~open & ~lastReturn;
        output.tabs = spaces & replacedEnds;
        output.rewrittenLineFeeds =
            m_addsReturns ? bytes.lineFeeds & ~((bytes.returns << 1) | (m_afterCr ? 1 : 0)) : 0;

        // (Counted without a popcount, which the baseline form lacks: of the run, at most its
        // first SPACE is copied.)
        m_pending = openLength - ((reachingEnd & copied) != 0 ? 1 : 0);
        m_pendingCr = lastReturn != 0;
        m_copyNext = (replacedEnds >> 63) != 0;
        m_afterCr = lastReturn != 0;
        // Every group holds the end of a tab cell (the width is at most half a group), so the
        // column after the group is the distance from the last one.
        m_column = static_cast<std::uint32_t>(std::countl_zero(lastColumns | resets));
        return output;
    }

    // The column of the next group's first byte.
    std::uint32_t Column() const { return m_column; }

    // Whether the last group decided ends in a CR that is not yet written.
    bool PendingCr() const { return m_pendingCr; }

    // Hands back what is still open at pos: its bytes are still there to be read again.
    GroupsCompressed HandBack(const char* pos, char* out) const {
        GroupsCompressed result;
        result.out = out;
        result.stop = pos - m_pending - (m_pendingCr ? 1 : 0);
        result.column =
            m_pendingCr ? (m_column == 0 ? m_width - 1 : m_column - 1) : m_column - m_pending;
        result.copyNext = m_copyNext;
        return result;
    }

private:
    // Copied, so that the compiler need not read them again after every byte that is stored.
    const std::uint32_t m_width;
    const int m_spreadSteps;
    const bool m_addsReturns;   // an LF read alone is written as CR LF
    const bool m_dropsReturns;  // a CR LF is written as an LF alone
    const GroupCompressionPlan& m_plan;

    std::uint32_t m_column;
    std::uint32_t m_pending = 0;
    bool m_pendingCr = false;
    bool m_copyNext = false;
    bool m_afterCr = false;
};

// Whether the next group can be taken: it lies before end, and the output has room for it.
inline bool RoomForGroup(const char* pos, const char* end, const char* out, const char* outEnd) {
    return end - pos >= static_cast<std::ptrdiff_t>(kGroup) &&
           outEnd - out >= static_cast<std::ptrdiff_t>(kGroupOutput);
}

}  // namespace

GroupCompressionPlan MakeGroupCompressionPlan(std::uint32_t width, LineEnding lineEnding, bool utf8,
                                              Scope scope) {
    GroupCompressionPlan plan;
    plan.width = width;
    plan.stopPattern = StopPattern(width);
    // A run before a cell's last byte holds at most width - 2 SPACEs behind its top one.
    for (std::uint32_t covered = 0; covered + 2 < width; covered = 2 * covered + 1) {
        ++plan.spreadSteps;
    }
    plan.lineEnding = lineEnding;
    plan.utf8 = utf8;
    plan.scoped = scope != Scope::All;
    plan.scopeFlip = scope == Scope::Alignment ? ~std::uint64_t{0} : 0;
    for (std::uint32_t distance = 1; distance < sizeof plan.lastColumnAt; ++distance) {
        plan.lastColumnAt[distance] = distance % width == 0 ? 0xFF : 0;
    }
    return plan;
}

namespace {

// The pieces that differ between the forms: how a group's bytes are classified, how the last
// columns are found at widths above kFewRemainders, and how the group's output is written. The
// loop in CompressWith joins them.

// Classifies the group at pos; returns false when it holds a 0x1A.
inline bool BytesFromClasses(const ByteClasses& classes, GroupBytes& bytes) {
    bytes.spaces = classes.blanks & ~classes.specials;
    bytes.tabs = classes.blanks & classes.specials;
    bytes.lineFeeds = classes.lineFeeds;
    bytes.returns = classes.returns;
    return (classes.specials & ~bytes.tabs & ~bytes.lineFeeds) == 0;
}

// Writes the group's bytes that output keeps, with TABs and added CRs, eight bytes at a time where
// all of them are written as they are; elsewhere byte by byte, each written and then kept or
// overwritten (after a CR that is kept or overwritten likewise, where CRs are added), with no
// branch that depends on the text: where blanks are dense, such branches would be mispredicted at
// most of them.
inline char* WriteByteByByte(const char* pos, const GroupOutput& output, char* out) {
    // Copied, so that the compiler need not read them again after every byte that is stored.
    const std::uint64_t kept = output.kept;
    const std::uint64_t lineFeeds = output.rewrittenLineFeeds;
    char group[kGroup];
    std::memcpy(group, pos, kGroup);
    for (std::uint64_t tabs = output.tabs; tabs != 0; tabs &= tabs - 1) {
        group[std::countr_zero(tabs)] = '\t';
    }
    if (kept == ~std::uint64_t{0} && lineFeeds == 0) {
        std::memcpy(out, group, kGroup);  // the most common group in most text
        return out + kGroup;
    }
    if (lineFeeds == 0) {
        for (std::uint32_t i = 0; i < kGroup; i += 8) {
            if (((kept >> i) & 0xFF) == 0xFF) {
                std::memcpy(out, group + i, 8);
                out += 8;
                continue;
            }
            for (std::uint32_t at = i; at < i + 8; ++at) {
                *out = group[at];
                out += (kept >> at) & 1;
            }
        }
        return out;
    }
    for (std::uint32_t i = 0; i < kGroup; i += 8) {
        if (((kept >> i) & 0xFF) == 0xFF && ((lineFeeds >> i) & 0xFF) == 0) {
            std::memcpy(out, group + i, 8);
            out += 8;
            continue;
        }
        for (std::uint32_t at = i; at < i + 8; ++at) {
            *out = '\r';
            out += (lineFeeds >> at) & 1;
            *out = group[at];
            out += (kept >> at) & 1;
        }
    }
    return out;
}

struct PortableForm {
    static bool Classify(const char* pos, GroupBytes& bytes) {
        return BytesFromClasses(ClassifyPortable<ScanSet::Everything>(pos), bytes);
    }
    static std::uint64_t NonAscii(const char* pos) { return NonAsciiBitsPortable(pos); }
    static std::uint64_t LastColumns(std::uint64_t resets, const GroupCompressionPlan& plan) {
        return LastColumnsByReset(resets, plan);
    }
    static char* Write(const char* pos, const GroupOutput& output, bool, char* out) {
        return WriteByteByByte(pos, output, out);
    }
};

// Compresses whole groups with the given form; CompressGroups says what it does.
template <typename Form, bool kUtf8, bool kScoped>
[[gnu::always_inline]] inline GroupsCompressed CompressWith(const char* from, const char* end,
                                                            std::uint32_t column, bool leading,
                                                            const GroupCompressionPlan& plan,
                                                            char* out, char* outEnd) {
    GroupDecider decider(plan, column);
    const bool addsReturns = plan.lineEnding == LineEnding::CrLf;
    const char* pos = from;
    // In UTF-8 text: whether the column behind the last group taken is unknown, and where that
    // began (GroupColumns.h).
    bool unknown = false;
    const char* unknownFrom = nullptr;
    std::uint32_t unknownColumn = 0;
    // The group that the compression could not take, if that is why it stops.
    const char* refused = nullptr;
    // Each group starts a whole group after the one before, whatever that one's outcome, so
    // that its bytes are loaded and classified while the one before is still being worked on.
    for (; RoomForGroup(pos, end, out, outEnd); pos += kGroup) {
        GroupBytes bytes;
        if (!Form::Classify(pos, bytes)) {
            refused = pos;  // a 0x1A: the end of the input or of the block, the caller's part
            break;
        }
        if constexpr (kScoped) {
            bytes.NarrowToScope(leading, plan.scopeFlip);
        }
        const std::uint64_t resets = bytes.Resets();
        if constexpr (kUtf8) {
            // Bytes from 0x80 on may not be one column each. Before a SPACE in the same line,
            // they make the group the caller's part as well.
            const std::uint64_t wider = Form::NonAscii(pos);
            const ColumnCount count = CountColumns(wider, resets, bytes.spaces, unknown);
            if (count == ColumnCount::Wrong) {
                refused = pos;
                break;
            }
            if (count == ColumnCount::Unknown && (resets != 0 || !unknown)) {
                const UnknownFrom start = FindUnknownFrom(wider, resets, decider.Column());
                unknownFrom = pos + start.at;
                unknownColumn = start.columns % plan.width;
            }
            unknown = count == ColumnCount::Unknown;
        }
        const GroupOutput output =
            decider.Next(bytes, plan.width <= kFewRemainders ? LastColumnsByRemainder(resets, plan)
                                                             : Form::LastColumns(resets, plan));
        std::memcpy(out, kSpaces, 32);
        out += output.spacesBefore;
        *out = '\r';
        out += output.returnBefore;
        out = Form::Write(pos, output, addsReturns, out);
    }
    if (kUtf8 && unknown) {
        // Back to where the column became unknown. From there on no byte is a blank or a line
        // end, so every one was written as it is, but for a CR at the very end, which is still
        // left open.
        GroupsCompressed result;
        result.stop = unknownFrom;
        result.out = out - (pos - unknownFrom) + (decider.PendingCr() ? 1 : 0);
        result.column = unknownColumn;
        result.reached = pos;
        return result;
    }
    GroupsCompressed result = decider.HandBack(pos, out);
    result.reached = refused;
    return result;
}

// CompressWith for the plan's column model and scope.
template <typename Form>
[[gnu::always_inline]] inline GroupsCompressed Compress(const char* from, const char* end,
                                                        std::uint32_t column, bool leading,
                                                        const GroupCompressionPlan& plan, char* out,
                                                        char* outEnd) {
    if (plan.scoped) {
        return plan.utf8
                   ? CompressWith<Form, true, true>(from, end, column, leading, plan, out, outEnd)
                   : CompressWith<Form, false, true>(from, end, column, leading, plan, out, outEnd);
    }
    return plan.utf8
               ? CompressWith<Form, true, false>(from, end, column, leading, plan, out, outEnd)
               : CompressWith<Form, false, false>(from, end, column, leading, plan, out, outEnd);
}

#if MORVANTEL_X86_FORMS

// All ones in the bytes of 16 whose bit is set in bits: each byte takes the byte of bits that
// holds its bit, by a multiplication, and then tests its own bit.
inline __m128i BytesOfBitsSse2(std::uint32_t bits) {
    constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
    const __m128i select = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    const __m128i spread = _mm_set_epi64x(static_cast<long long>(((bits >> 8) & 0xFF) * kEveryByte),
                                          static_cast<long long>((bits & 0xFF) * kEveryByte));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
}

// The 16 bytes at p, with TABs in place of the SPACEs whose bit is set in tabs.
inline __m128i WithTabsSse2(const char* p, std::uint64_t tabs) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i marked = BytesOfBitsSse2(static_cast<std::uint32_t>(tabs));
    return _mm_or_si128(_mm_andnot_si128(marked, bytes),
                        _mm_and_si128(marked, _mm_set1_epi8('\t')));
}

// One step of CompactSse2: the bytes whose distance has the bit kStep move down by kStep bytes.
template <int kStep>
[[gnu::always_inline]] inline void MoveDownSse2(__m128i& bytes, __m128i& distance) {
    const __m128i bit = _mm_set1_epi8(kStep);
    const __m128i moves = _mm_cmpeq_epi8(_mm_and_si128(distance, bit), bit);
    bytes = _mm_or_si128(_mm_andnot_si128(moves, bytes),
                         _mm_srli_si128(_mm_and_si128(moves, bytes), kStep));
    distance = _mm_or_si128(_mm_andnot_si128(moves, distance),
                            _mm_srli_si128(_mm_and_si128(moves, distance), kStep));
}

// Moves the bytes of 16 marked in kept together at the bottom, zeros behind them, and sets count
// to their number. Without a byte shuffle, each kept byte moves down by the number of bytes
// dropped before it, its distance, in steps of 1, 2, 4 and 8 bytes, each taken by the bytes whose
// distance has that bit. Distances grow along the bytes by less than the bytes lie apart, so no
// byte ever lands where another one stays.
inline __m128i CompactSse2(__m128i bytes, std::uint32_t kept, std::uint32_t& count) {
    const __m128i keptBytes = BytesOfBitsSse2(kept);
    const __m128i dropped = _mm_andnot_si128(keptBytes, _mm_set1_epi8(1));
    // The number of bytes dropped up to each byte, summed in four doubling steps.
    __m128i upTo = _mm_add_epi8(dropped, _mm_slli_si128(dropped, 1));
    upTo = _mm_add_epi8(upTo, _mm_slli_si128(upTo, 2));
    upTo = _mm_add_epi8(upTo, _mm_slli_si128(upTo, 4));
    upTo = _mm_add_epi8(upTo, _mm_slli_si128(upTo, 8));
    count = 16 - (static_cast<std::uint32_t>(_mm_extract_epi16(upTo, 7)) >> 8);
    __m128i distance = _mm_and_si128(_mm_sub_epi8(upTo, dropped), keptBytes);
    bytes = _mm_and_si128(bytes, keptBytes);
    MoveDownSse2<1>(bytes, distance);
    MoveDownSse2<2>(bytes, distance);
    MoveDownSse2<4>(bytes, distance);
    MoveDownSse2<8>(bytes, distance);
    return bytes;
}

struct Sse2Form : PortableForm {
    static bool Classify(const char* pos, GroupBytes& bytes) {
        return BytesFromClasses(ClassifySse2<ScanSet::Everything>(pos), bytes);
    }
    static std::uint64_t NonAscii(const char* pos) { return NonAsciiBitsSse2(pos); }

    // Where no LF gets a CR, sixteen bytes at a time are moved together with CompactSse2 and
    // stored whole (or stored as they are, where all of them are kept, as in most text); the
    // output then moves on by the number kept, so that the next store overwrites the rest.
    // A group that keeps all its bytes and has at most two LFs that get a CR, as a group of prose
    // read with LF line ends mostly does, is copied around those LFs.
    static char* Write(const char* pos, const GroupOutput& output, bool, char* out) {
        if (output.rewrittenLineFeeds != 0 && output.kept == ~std::uint64_t{0} &&
            AtMostTwo(output.rewrittenLineFeeds)) {
            // With room behind it for CopyWithFewReturns to read.
            alignas(16) char group[2 * kGroup] = {};
            for (std::uint32_t i = 0; i < kGroup; i += 16) {
                _mm_store_si128(reinterpret_cast<__m128i*>(group + i),
                                WithTabsSse2(pos + i, output.tabs >> i));
            }
            return CopyWithFewReturns(group, output.rewrittenLineFeeds, out);
        }
        if (output.rewrittenLineFeeds != 0 || output.kept == ~std::uint64_t{0}) {
            return WriteByteByByte(pos, output, out);
        }
        for (std::uint32_t i = 0; i < kGroup; i += 16) {
            const __m128i bytes = WithTabsSse2(pos + i, output.tabs >> i);
            const auto kept = static_cast<std::uint32_t>((output.kept >> i) & 0xFFFF);
            if (kept == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
                out += 16;
                continue;
            }
            std::uint32_t count = 0;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), CompactSse2(bytes, kept, count));
            out += count;
        }
        return out;
    }
};

// All ones in the bytes whose bit is set in bits, for 32 bytes.
[[gnu::always_inline]] MORVANTEL_TARGET_AVX2 inline __m256i BytesOfBits(std::uint32_t bits) {
    // Each byte takes the byte of bits that holds its bit, then tests its own bit.
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}

// The bytes of a group equal to value, one bit each, from its two halves. (A lambda would not
// take the target attribute of the function around it.)
[[gnu::always_inline]] MORVANTEL_TARGET_AVX2 inline std::uint64_t EqualBitsAvx2(__m256i low,
                                                                                __m256i high,
                                                                                char value) {
    const __m256i wanted = _mm256_set1_epi8(value);
    const auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    const auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return (std::uint64_t{highBits} << 32) | lowBits;
}

// The kept bytes (a bit each) of the eight at p, moved together at the bottom, with CRs behind.
[[gnu::always_inline]] MORVANTEL_TARGET_AVX2 inline __m128i CompactAvx2(const char* p,
                                                                        std::uint32_t kept) {
    const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                             _mm_set1_epi8('\r'));
    return _mm_shuffle_epi8(
        bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(kCompactTable[kept].index)));
}

struct Avx2Form {
    MORVANTEL_TARGET_AVX2 static inline std::uint64_t NonAscii(const char* pos) {
        return NonAsciiBitsAvx2(pos);
    }

    MORVANTEL_TARGET_AVX2 static inline bool Classify(const char* pos, GroupBytes& bytes) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + 32));
        bytes.spaces = EqualBitsAvx2(low, high, ' ');
        bytes.tabs = EqualBitsAvx2(low, high, '\t');
        bytes.lineFeeds = EqualBitsAvx2(low, high, '\n');
        bytes.returns = EqualBitsAvx2(low, high, '\r');
        return EqualBitsAvx2(low, high, kScanSentinel) == 0;
    }

    static std::uint64_t LastColumns(std::uint64_t resets, const GroupCompressionPlan& plan) {
        return LastColumnsByReset(resets, plan);
    }

    // Each eight bytes are moved together with one byte shuffle, chosen by which of them are
    // kept, and stored whole; the output then moves on by the number kept, so that the next store
    // overwrites the rest. Where LFs get a CR, every eight take a second shuffle that adds them,
    // whether they hold such an LF or not: a branch on it would be mispredicted at random line
    // lengths.
    MORVANTEL_TARGET_AVX2 static inline char* Write(const char* pos, const GroupOutput& output,
                                                    bool addsReturns, char* out) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + 32));
        if (output.tabs != 0) {
            const __m256i tab = _mm256_set1_epi8('\t');
            low =
                _mm256_blendv_epi8(low, tab, BytesOfBits(static_cast<std::uint32_t>(output.tabs)));
            high = _mm256_blendv_epi8(high, tab,
                                      BytesOfBits(static_cast<std::uint32_t>(output.tabs >> 32)));
        }
        if (!addsReturns && output.kept == ~std::uint64_t{0}) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), high);
            return out + kGroup;
        }
        alignas(32) char group[kGroup];
        _mm256_store_si256(reinterpret_cast<__m256i*>(group), low);
        _mm256_store_si256(reinterpret_cast<__m256i*>(group + 32), high);
        // Where each eight go follows from the bytes kept and the CRs added before them, not from
        // the store before, so that the stores need not wait for each other.
        if (!addsReturns) {
            for (std::uint32_t i = 0; i < kGroup; i += 8) {
                const auto kept = static_cast<std::uint32_t>((output.kept >> i) & 0xFF);
                const auto at = std::popcount(output.kept & BitsBelow(i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                                 CompactAvx2(group + i, kept));
            }
            return out + std::popcount(output.kept);
        }
        for (std::uint32_t i = 0; i < kGroup; i += 8) {
            const auto kept = static_cast<std::uint32_t>((output.kept >> i) & 0xFF);
            // The LFs that get a CR, among the bytes kept: every such LF is kept.
            const auto lineFeeds = static_cast<std::uint32_t>(_pext_u32(
                static_cast<std::uint32_t>((output.rewrittenLineFeeds >> i) & 0xFF), kept));
            const auto at = std::popcount(output.kept & BitsBelow(i)) +
                            std::popcount(output.rewrittenLineFeeds & BitsBelow(i));
            const __m128i withReturns = _mm_shuffle_epi8(
                CompactAvx2(group + i, kept),
                _mm_load_si128(reinterpret_cast<const __m128i*>(kReturnTable[lineFeeds].index)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), withReturns);
        }
        return out + std::popcount(output.kept) + std::popcount(output.rewrittenLineFeeds);
    }
};

// Each byte's own position in a group.
alignas(64) constexpr char kPositions[kGroup] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

struct Avx512Form {
    MORVANTEL_TARGET_AVX512 static inline std::uint64_t NonAscii(const char* pos) {
        return _mm512_movepi8_mask(_mm512_loadu_si512(pos));
    }

    MORVANTEL_TARGET_AVX512 static inline bool Classify(const char* pos, GroupBytes& bytes) {
        const __m512i group = _mm512_loadu_si512(pos);
        bytes.spaces = _mm512_cmpeq_epi8_mask(group, _mm512_set1_epi8(' '));
        bytes.tabs = _mm512_cmpeq_epi8_mask(group, _mm512_set1_epi8('\t'));
        bytes.lineFeeds = _mm512_cmpeq_epi8_mask(group, _mm512_set1_epi8('\n'));
        bytes.returns = _mm512_cmpeq_epi8_mask(group, _mm512_set1_epi8('\r'));
        return _mm512_cmpeq_epi8_mask(group, _mm512_set1_epi8('\x1A')) == 0;
    }

    // LastColumnsByRemainder for a wider width: every byte finds the last reset before it at
    // once. It holds the position of the last one up to the byte before it (a running maximum
    // over the group, in six doubling steps), and its distance from there gives its column. Where
    // there is no reset before a byte, its distance is above 127 and marks nothing.
    MORVANTEL_TARGET_AVX512 static inline std::uint64_t LastColumns(
        std::uint64_t resets, const GroupCompressionPlan& plan) {
        const __m512i positions = _mm512_load_si512(kPositions);
        const __m512i none = _mm512_set1_epi8(-128);
        __m512i last = _mm512_mask_permutexvar_epi8(none, ~std::uint64_t{1},
                                                    _mm512_sub_epi8(positions, _mm512_set1_epi8(1)),
                                                    _mm512_mask_mov_epi8(none, resets, positions));
        for (std::uint32_t shift = 1; shift < kGroup; shift *= 2) {
            const __m512i earlier = _mm512_mask_permutexvar_epi8(
                none, ~std::uint64_t{0} << shift,
                _mm512_sub_epi8(positions, _mm512_set1_epi8(static_cast<char>(shift))), last);
            last = _mm512_max_epi8(last, earlier);
        }
        const __m512i distance = _mm512_sub_epi8(positions, last);
        const __m512i marks =
            _mm512_permutex2var_epi8(_mm512_load_si512(plan.lastColumnAt), distance,
                                     _mm512_load_si512(plan.lastColumnAt + 64));
        return _mm512_test_epi8_mask(marks, marks) & ~UpToLowest(resets);
    }

    // The kept bytes are moved together by one compress instruction. Where LFs get a CR, they
    // are moved together with the CRs added by one for each half of the group; every group then
    // takes that way, whether it has an LF to add a CR to or not, since a branch on that would be
    // mispredicted at random line lengths.
    MORVANTEL_TARGET_AVX512 static inline char* Write(const char* pos, const GroupOutput& output,
                                                      bool addsReturns, char* out) {
        const __m512i group = _mm512_loadu_si512(pos);
        const __m512i converted = _mm512_mask_mov_epi8(group, output.tabs, _mm512_set1_epi8('\t'));
        if (addsReturns) {
            return WriteWithReturnsAvx512(converted, output.kept, output.rewrittenLineFeeds, out);
        }
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(output.kept, converted));
        return out + std::popcount(output.kept);
    }
};

GroupsCompressed CompressSse2(const char* from, const char* end, std::uint32_t column, bool leading,
                              const GroupCompressionPlan& plan, char* out, char* outEnd) {
    return Compress<Sse2Form>(from, end, column, leading, plan, out, outEnd);
}

[[gnu::flatten]] MORVANTEL_TARGET_AVX2 GroupsCompressed
CompressAvx2(const char* from, const char* end, std::uint32_t column, bool leading,
             const GroupCompressionPlan& plan, char* out, char* outEnd) {
    return Compress<Avx2Form>(from, end, column, leading, plan, out, outEnd);
}

[[gnu::flatten]] MORVANTEL_TARGET_AVX512 GroupsCompressed
CompressAvx512(const char* from, const char* end, std::uint32_t column, bool leading,
               const GroupCompressionPlan& plan, char* out, char* outEnd) {
    return Compress<Avx512Form>(from, end, column, leading, plan, out, outEnd);
}

#endif

GroupsCompressed CompressPortable(const char* from, const char* end, std::uint32_t column,
                                  bool leading, const GroupCompressionPlan& plan, char* out,
                                  char* outEnd) {
    return Compress<PortableForm>(from, end, column, leading, plan, out, outEnd);
}

}  // namespace

GroupsCompressed CompressGroups(Form form, const char* from, const char* end, std::uint32_t column,
                                bool leading, const GroupCompressionPlan& plan, char* out,
                                char* outEnd) {
    switch (form) {
#if MORVANTEL_X86_FORMS
        case Form::Avx512:
            return CompressAvx512(from, end, column, leading, plan, out, outEnd);
        case Form::Avx2:
            return CompressAvx2(from, end, column, leading, plan, out, outEnd);
        case Form::Sse2:
            return CompressSse2(from, end, column, leading, plan, out, outEnd);
#endif
        default:
            return CompressPortable(from, end, column, leading, plan, out, outEnd);
    }
}

}  // namespace morvantel
