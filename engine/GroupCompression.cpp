#include "engine/GroupCompression.h"

#include <bit>

#if MORVANTEL_AVX512_KERNELS
#include <immintrin.h>
#endif

namespace morvantel {
namespace {

constexpr std::uint32_t kGroup = 64;

// The most that one group writes: a run left open by the group before, a CR, and the group with
// a CR added before every byte.
constexpr std::uint32_t kGroupOutput = 32 + 1 + 2 * kGroup;

// Up to this width, the last columns are found one remainder by the width at a time.
constexpr std::uint32_t kFewClasses = 8;

// Each byte's own position in a group.
alignas(64) constexpr char kPositions[kGroup] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

// The bits for the first count bytes of a group.
constexpr std::uint64_t BitsBelow(std::uint32_t count) {
    return count >= kGroup ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The stop pattern moved up by first bits: a bit at first and every width after it.
constexpr std::uint64_t PatternFrom(const GroupCompressionPlan& plan, std::uint32_t first) {
    return first < kGroup ? plan.stopPattern << first : 0;
}

}  // namespace

GroupCompressionPlan MakeGroupCompressionPlan(std::uint32_t width, bool crLf) {
    GroupCompressionPlan plan;
    plan.width = width;
    for (std::uint32_t bit = 0; bit < kGroup; bit += width) {
        plan.stopPattern |= std::uint64_t{1} << bit;
    }
    // A run before a cell's last byte holds at most width - 2 SPACEs behind its top one.
    for (std::uint32_t covered = 0; covered + 2 < width; covered = 2 * covered + 1) {
        ++plan.spreadSteps;
    }
    plan.crLf = crLf;
    for (std::uint32_t distance = 1; distance < sizeof plan.lastColumnAt; ++distance) {
        plan.lastColumnAt[distance] = distance % width == 0 ? 0xFF : 0;
    }
    return plan;
}

#if MORVANTEL_AVX512_KERNELS

#define MORVANTEL_AVX512_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace {

// The last columns of the tab cells that begin behind a TAB or LF (resets) in a group: a width
// apart from each of them. The bytes up to the first reset are left out: their columns depend on
// the group before, and are found from that alone.
MORVANTEL_AVX512_TARGET std::uint64_t LastColumnsBehindResets(std::uint64_t resets,
                                                              const GroupCompressionPlan& plan) {
    if (plan.width <= kFewClasses) {
        // For a narrow width, a byte is in a last column where its position and that of the last
        // reset before it leave the same remainder by the width. For each remainder, the bytes
        // behind the resets with that remainder, up to the next reset, are found with one
        // addition, whose carry runs from behind each such reset through the bytes that are not
        // resets and stops at the next one.
        const std::uint64_t others = ~resets;
        std::uint64_t marks = 0;
        for (std::uint32_t remainder = 0; remainder < plan.width; ++remainder) {
            const std::uint64_t positions = plan.stopPattern << remainder;
            marks |= ((others + ((resets & positions) << 1)) ^ others) & positions;
        }
        return marks & ~_blsmsk_u64(resets);
    }
    // For a wider one, every byte finds the last reset before it at once: it holds the position of
    // the last one up to the byte before it (a running maximum over the group, in six doubling
    // steps), and its distance from there gives its column. Where there is no reset before a
    // byte, its distance is above 127 and marks nothing.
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
    const __m512i marks = _mm512_permutex2var_epi8(_mm512_load_si512(plan.lastColumnAt), distance,
                                                   _mm512_load_si512(plan.lastColumnAt + 64));
    return _mm512_test_epi8_mask(marks, marks) & ~_blsmsk_u64(resets);
}

// Writes the count bytes of written with a CR before each LF marked in lineFeeds, where the line
// ends are to be CR LF and the input has a lone LF. The bytes are spread over two vectors: CRs go
// to the places left free, the k-th of them right before the k-th LF.
MORVANTEL_AVX512_TARGET char* AddReturns(__m512i written, std::uint32_t count,
                                         std::uint64_t lineFeeds, char* out) {
    std::uint64_t returnsLow = 0;
    std::uint64_t returnsHigh = 0;
    std::uint32_t added = 0;
    for (; lineFeeds != 0; lineFeeds &= lineFeeds - 1, ++added) {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(lineFeeds)) + added;
        if (at < kGroup) {
            returnsLow |= std::uint64_t{1} << at;
        } else {
            returnsHigh |= std::uint64_t{1} << (at - kGroup);
        }
    }
    const __m512i cr = _mm512_set1_epi8('\r');
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(cr, ~returnsLow, written));
    const auto first = static_cast<std::uint32_t>(std::popcount(~returnsLow));
    if (count + added > kGroup) {
        // The rest of the bytes, moved down to the start of a vector.
        const __m512i rest = _mm512_maskz_compress_epi8(~std::uint64_t{0} << first, written);
        _mm512_storeu_si512(out + kGroup, _mm512_mask_expand_epi8(cr, ~returnsHigh, rest));
    }
    return out + count + added;
}

}  // namespace

MORVANTEL_AVX512_TARGET GroupsCompressed CompressGroupsAvx512(const char* from, const char* end,
                                                              std::uint32_t column,
                                                              const GroupCompressionPlan& plan,
                                                              char* out, char* outEnd) {
    // Copied, so that the compiler need not read them again after every byte that is stored.
    const std::uint32_t width = plan.width;
    const int spreadSteps = plan.spreadSteps;
    const bool crLf = plan.crLf;
    const char* pos = from;
    // What the bytes before pos leave open: a run of SPACEs not yet written, which the next
    // bytes replace or keep; a CR not yet written, which an LF makes part of a line end (and
    // which is handed back rather than split from its LF); whether the byte at pos follows a
    // replaced run; and whether it follows a CR.
    std::uint32_t pending = 0;
    bool pendingCr = false;
    bool copyNext = false;
    bool afterCr = false;
    // Each group starts a whole group after the one before, whatever that one's outcome, so
    // that its bytes are loaded and classified while the one before is still being worked on.
    while (end - pos >= static_cast<std::ptrdiff_t>(kGroup) &&
           outEnd - out >= static_cast<std::ptrdiff_t>(kGroupOutput)) {
        const __m512i bytes = _mm512_loadu_si512(pos);
        const std::uint64_t ends = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\x1A'));
        const std::uint64_t spaces = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '));
        const std::uint64_t tabs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\t'));
        const std::uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
        const std::uint64_t returns = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
        if (ends != 0) {
            break;  // the end of the input or of the block: the caller's part
        }
        const std::uint64_t resets = tabs | lineFeeds;
        // The bytes up to the first reset (all of them, when there is none) continue the cell
        // that the group before ended in.
        const std::uint64_t lastColumns =
            LastColumnsBehindResets(resets, plan) |
            (PatternFrom(plan, width - 1 - column) & _blsmsk_u64(resets));

        // A cell ends in a blank: a SPACE in its last column, or a TAB. The SPACEs before that
        // blank in the same cell form the run it ends; a SPACE in a last column ends its own
        // cell, so the runs are the stretches of the other SPACEs that lead up to such a blank.
        const std::uint64_t inner = spaces & ~lastColumns;
        const std::uint64_t blankEnds = (spaces & lastColumns) | tabs;
        std::uint64_t run = (blankEnds >> 1) & inner;
        std::uint64_t span = inner;
        for (int step = 0, distance = 1; step < spreadSteps; ++step, distance *= 2) {
            run |= (run >> distance) & span;
            span &= span >> distance;
        }
        // The blanks that end a replaced run: every SPACE in a last column (none of them is
        // copied unexamined: that would take a width of 1), and a TAB with a SPACE of its cell
        // before it, in this group or in the run left open by the one before.
        std::uint64_t replacedEnds =
            (spaces & lastColumns) | (tabs & ((inner << 1) | (pending != 0 ? 1 : 0)));
        // The one exception: a cell of a SPACE and a TAB right behind a replaced run. Its SPACE
        // is copied unexamined, and its TAB then ends no run, so the cell after it starts
        // afresh; which of these cells are replaced alternates along a row of them.
        std::uint64_t pairs =
            spaces & (tabs >> 1) & (((lastColumns | resets) << 1) | (column == 0 ? 1 : 0));
        for (; pairs != 0; pairs &= pairs - 1) {
            const auto at = static_cast<std::uint32_t>(std::countr_zero(pairs));
            const bool behindReplaced = at == 0 ? copyNext : ((replacedEnds >> (at - 1)) & 1) != 0;
            if (behindReplaced) {
                replacedEnds &= ~(std::uint64_t{2} << at);
            }
        }
        // The SPACE behind a replaced run is copied unexamined and stays.
        const std::uint64_t copied = ((replacedEnds << 1) | (copyNext ? 1 : 0)) & spaces;
        std::uint64_t dropped = run & ~copied;
        if (!crLf) {
            dropped |= returns & (lineFeeds >> 1);  // the CR of a CR LF
        }

        // What the group before left open is decided by this group's first byte: a run that
        // falls short of its stop keeps its SPACEs, and a CR stays unless it begins an LF line
        // end. Both are written whether or not they stay, and the output moves past them only
        // if they do, since a branch on text this varied would often be mispredicted.
        const auto runStays = static_cast<std::uint32_t>(~(run | blankEnds) & 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_set1_epi8(' '));
        out += pending & (0 - runStays);
        *out = '\r';
        out += static_cast<std::uint32_t>(pendingCr) &
               (crLf ? 1 : static_cast<std::uint32_t>(~lineFeeds & 1));

        // What later bytes decide is left open in turn: a run that reaches the end of the group,
        // less a SPACE at its start that is copied unexamined, and a CR at the very end.
        const auto openLength = static_cast<std::uint32_t>(std::countl_one(inner));
        const std::uint64_t open =
            ((~std::uint64_t{0} << (kGroup - 1 - openLength)) << 1) & ~copied;
        pendingCr = (returns >> 63) != 0;
        const std::uint64_t kept = ~dropped & ~open & ~(returns & (std::uint64_t{1} << 63));
        const __m512i converted =
            _mm512_mask_mov_epi8(bytes, spaces & replacedEnds, _mm512_set1_epi8('\t'));
        const __m512i written = _mm512_maskz_compress_epi8(kept, converted);
        const auto count = static_cast<std::uint32_t>(std::popcount(kept));
        const std::uint64_t lonelyLineFeeds =
            crLf ? lineFeeds & ~((returns << 1) | (afterCr ? 1 : 0)) : 0;
        if (lonelyLineFeeds == 0) {
            _mm512_storeu_si512(out, written);
            out += count;
        } else {
            out = AddReturns(written, count, _pext_u64(lonelyLineFeeds, kept), out);
        }

        pending = static_cast<std::uint32_t>(std::popcount(open));
        copyNext = (replacedEnds >> 63) != 0;
        afterCr = (returns >> 63) != 0;
        // Every group holds the end of a tab cell (the width is at most half a group), so the
        // column after the group is the distance from the last one.
        column = static_cast<std::uint32_t>(std::countl_zero(lastColumns | resets));
        pos += kGroup;
    }
    // Hand back what is still open: its bytes are still there to be read again.
    GroupsCompressed result;
    result.out = out;
    result.stop = pos - pending - (pendingCr ? 1 : 0);
    result.column = pendingCr ? (column == 0 ? width - 1 : column - 1) : column - pending;
    result.copyNext = copyNext;
    return result;
}

#endif

}  // namespace morvantel
