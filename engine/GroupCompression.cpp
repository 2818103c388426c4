#include "engine/GroupCompression.h"

#include <bit>

#if MORVANTEL_AVX512_KERNELS
#include <immintrin.h>
#endif

namespace morvantel {
namespace {

constexpr std::uint32_t kGroup = 64;

// The bits for the first count bytes of a group.
constexpr std::uint64_t BitsBelow(std::uint32_t count) {
    return count >= kGroup ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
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
    return plan;
}

#if MORVANTEL_AVX512_KERNELS

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt"))) GroupCompressed
CompressGroupAvx512(const char* group, std::uint32_t column, const GroupCompressionPlan& plan,
                    char* out) {
    const __m512i bytes = _mm512_loadu_si512(group);
    const std::uint64_t ends = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\x1A'));
    const std::uint64_t spaces = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '));
    const std::uint64_t tabs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\t'));
    const std::uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    const std::uint64_t returns = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
    if (ends != 0) {
        return {};
    }
    if (plan.crLf && (lineFeeds & ~(returns << 1)) != 0) {
        return {};  // an LF would need a CR added
    }
    const std::uint32_t width = plan.width;

    // The last column of every tab cell: a width apart, starting anew behind each TAB and LF.
    const std::uint64_t resets = tabs | lineFeeds;
    const auto patternFrom = [&](std::uint32_t first) {
        return first < kGroup ? plan.stopPattern << first : 0;
    };
    std::uint64_t lastColumns = patternFrom(width - 1 - column);
    for (std::uint64_t rest = resets; rest != 0; rest &= rest - 1) {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(rest));
        lastColumns = (lastColumns & BitsBelow(at)) | patternFrom(at + width);
    }

    // A cell ends in a blank: a SPACE in its last column, or a TAB. The SPACEs before that blank
    // in the same cell form the run it ends; a SPACE in a last column ends its own cell, so the
    // runs are the stretches of the other SPACEs that lead up to such a blank.
    const std::uint64_t inner = spaces & ~lastColumns;
    const std::uint64_t blankEnds = (spaces & lastColumns) | tabs;
    std::uint64_t run = (blankEnds >> 1) & inner;
    std::uint64_t span = inner;
    for (int step = 0, distance = 1; step < plan.spreadSteps; ++step, distance *= 2) {
        run |= (run >> distance) & span;
        span &= span >> distance;
    }
    // The blanks that end a replaced run: every SPACE in a last column (the group starts outside
    // a run and never behind one, so none of them is copied unexamined), and a TAB with a SPACE
    // of its cell before it.
    std::uint64_t replacedEnds = (spaces & lastColumns) | (tabs & (inner << 1));
    // The one exception: a cell of a SPACE and a TAB right behind a replaced run. Its SPACE is
    // copied unexamined, and its TAB then ends no run, so the cell after it starts afresh; which
    // of these cells are replaced alternates along a row of them.
    std::uint64_t pairs = spaces & (tabs >> 1) & ((lastColumns | resets) << 1);
    for (; pairs != 0; pairs &= pairs - 1) {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(pairs));
        replacedEnds &= ~(((replacedEnds >> (at - 1)) & 1) << (at + 1));
    }
    // The SPACE behind a replaced run is copied unexamined and stays.
    const std::uint64_t copied = (replacedEnds << 1) & spaces;
    std::uint64_t dropped = run & ~copied;
    if (!plan.crLf) {
        dropped |= returns & (lineFeeds >> 1);  // the CR of a CR LF
    }

    // The bytes that later ones decide are left for the next group: a run still open at the end,
    // and a CR that may begin a line end.
    std::uint32_t consumed = kGroup - static_cast<std::uint32_t>(std::countl_one(inner));
    if ((returns >> 63) != 0) {
        consumed = kGroup - 1;
    }
    const std::uint64_t kept = ~dropped & BitsBelow(consumed);
    const __m512i converted =
        _mm512_mask_mov_epi8(bytes, spaces & replacedEnds, _mm512_set1_epi8('\t'));
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, converted));

    GroupCompressed result;
    result.consumed = consumed;
    result.written = static_cast<std::uint32_t>(std::popcount(kept));
    const std::uint64_t cellEnds = (lastColumns | resets) & BitsBelow(consumed);
    result.column =
        cellEnds == 0 ? column + consumed
                      : consumed - kGroup + static_cast<std::uint32_t>(std::countl_zero(cellEnds));
    result.copyNext = ((replacedEnds >> (consumed - 1)) & 1) != 0;
    return result;
}

#endif

}  // namespace morvantel
