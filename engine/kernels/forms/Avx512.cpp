// The AVX-512 form: 64-byte vectors, byte compress and expand, with AVX-512 F, BW, VL, VBMI and
// VBMI2 and BMI1, BMI2 and POPCNT. The whole file is compiled for those instructions, in one target
// region; the processor is checked before the form is chosen (engine/Forms.h).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/Forms.h"
#include "engine/kernels/ByteScan.h"
#include "engine/kernels/FewReturns.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/GroupColumns.h"
#include "engine/kernels/Kernel.h"
#include "engine/kernels/ReindentKernel.h"
#include "engine/kernels/forms/Primitives.h"

#if MORVANTEL_X86_FORMS
#include <immintrin.h>

MORVANTEL_BEGIN_TARGET(MORVANTEL_FEATURES_AVX512)

namespace morvantel::kernels::avx512 {

// For a shuffle of two vectors, the first all CRs: half of the second vector's bytes with a CR
// before each of them, the low half or the high one.
constexpr std::array<char, kGroupSize> WithReturnsIndex(std::uint32_t half) {
    std::array<char, kGroupSize> index{};
    for (std::uint32_t at = 1; at < kGroupSize; at += 2) {
        index[at] = static_cast<char>(kGroupSize + half * kGroupSize / 2 + at / 2);
    }
    return index;
}

alignas(64) inline constexpr std::array<char, kGroupSize> kWithReturnsLow = WithReturnsIndex(0);
alignas(64) inline constexpr std::array<char, kGroupSize> kWithReturnsHigh = WithReturnsIndex(1);

// Bit i of half of a group's bits, at bit 2i + 1.
[[gnu::always_inline]] inline std::uint64_t OddBits(std::uint64_t bits) {
    return _pdep_u64(bits, 0xAAAAAAAAAAAAAAAAu);
}

// Writes the bytes of a group marked in kept, with a CR before each of them marked in lineFeeds
// (which must be kept too), and returns the output's new end; it may write up to two groups'
// length from out. Each half of the group is spread out with a CR before every byte, and of that
// the bytes wanted are moved together with one compress instruction: the same few instructions
// for every group, however many line ends it has, so that no branch depends on them.
[[gnu::always_inline]] inline char* WriteWithReturns(__m512i group, std::uint64_t kept,
                                                     std::uint64_t lineFeeds, char* out) {
    const __m512i cr = _mm512_set1_epi8('\r');
    const std::uint64_t wantedLow =
        OddBits(kept & 0xFFFFFFFF) | (OddBits(lineFeeds & 0xFFFFFFFF) >> 1);
    const std::uint64_t wantedHigh = OddBits(kept >> 32) | (OddBits(lineFeeds >> 32) >> 1);
    const __m512i low =
        _mm512_permutex2var_epi8(cr, _mm512_load_si512(kWithReturnsLow.data()), group);
    const __m512i high =
        _mm512_permutex2var_epi8(cr, _mm512_load_si512(kWithReturnsHigh.data()), group);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(wantedLow, low));
    out += std::popcount(wantedLow);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(wantedHigh, high));
    return out + std::popcount(wantedHigh);
}

// Copies the group at `group` with a CR before each LF marked in lineFeeds, and returns the
// output's new end; it reads the group's length behind the group and may write up to two groups'
// length from out. Each half of the group is spread out by one expand instruction, over the
// output's bytes that are not the CRs added, with CRs in between. Where those bytes lie follows
// from the half's bits with a CR bit put before each LF's (OddBits, as for WriteWithReturns):
// extracting the bits of the bytes from that leaves them where the bytes go.
[[gnu::always_inline]] inline char* ExpandWithReturns(const char* group, std::uint64_t lineFeeds,
                                                      char* out) {
    const __m512i cr = _mm512_set1_epi8('\r');
    constexpr std::uint64_t kBytes = 0xAAAAAAAAAAAAAAAAu;
    const std::uint64_t spreadLow = kBytes | (OddBits(lineFeeds & 0xFFFFFFFF) >> 1);
    const std::uint64_t spreadHigh = kBytes | (OddBits(lineFeeds >> 32) >> 1);
    const std::uint64_t bytesLow = _pext_u64(kBytes, spreadLow);
    const std::uint64_t bytesHigh = _pext_u64(kBytes, spreadHigh);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(cr, bytesLow, _mm512_loadu_si512(group)));
    out += std::popcount(spreadLow);
    _mm512_storeu_si512(out,
                        _mm512_mask_expand_epi8(cr, bytesHigh, _mm512_loadu_si512(group + 32)));
    return out + std::popcount(spreadHigh);
}

// Each byte's own position in a group.
alignas(64) constexpr char kPositions[kGroupSize] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

struct Primitives {
    template <bool kSpaces, bool kWiderEnds>
    [[gnu::always_inline]] static GroupMasks Classify(const char* group) {
        const __m512i bytes = _mm512_loadu_si512(group);
        GroupMasks masks{
            .tabs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\t')),
            .lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')),
            .returns = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')),
            .ends = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kScanSentinel)) != 0};
        if constexpr (kWiderEnds) {
            masks.ends = (_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kScanSentinel)) |
                          _mm512_movepi8_mask(bytes)) != 0;
        }
        if constexpr (kSpaces) {
            masks.spaces = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '));
        }
        return masks;
    }

    [[gnu::always_inline]] static std::uint64_t NonAscii(const char* group) {
        return _mm512_movepi8_mask(_mm512_loadu_si512(group));
    }

    static constexpr bool kShuffles = true;
    static constexpr bool kOutOfLine = false;
    static constexpr bool kLoopsApart = true;
    // Re-indentation takes eight groups at a time: that measured faster than four (with a
    // list of 8-bit positions) and than sixteen.
    static constexpr std::size_t kReindentGroups = 8;
    static constexpr bool kSelectsColumnByValue = true;

    [[gnu::always_inline]] static char* CopyWithReturns(const char* group, std::uint64_t lineFeeds,
                                                        char* out) {
        return ExpandWithReturns(group, lineFeeds, out);
    }

    [[gnu::always_inline]] static char* SpreadReturns(const char* group, std::uint64_t lineFeeds,
                                                      char* out) {
        return CopyWithReturns(group, lineFeeds, out);
    }

    // The positions are moved together from vectors of them by one compress instruction for
    // each half of the group.
    [[gnu::always_inline]] static void ListPositions(std::uint64_t starts, std::uint16_t first,
                                                     std::uint16_t* list) {
        const __m512i low = _mm512_add_epi16(
            _mm512_cvtepu8_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(kPositions))),
            _mm512_set1_epi16(static_cast<short>(first)));
        const __m512i high = _mm512_add_epi16(low, _mm512_set1_epi16(32));
        const auto lowStarts = static_cast<__mmask32>(starts);
        _mm512_storeu_si512(list, _mm512_maskz_compress_epi16(lowStarts, low));
        _mm512_storeu_si512(
            list + std::popcount(lowStarts),
            _mm512_maskz_compress_epi16(static_cast<__mmask32>(starts >> 32), high));
    }

    // LastColumnsByRemainder for a wider width: every byte finds the last reset before it at
    // once. It holds the position of the last one up to the byte before it (a running maximum
    // over the group, in six doubling steps), and its distance from there gives its column. Where
    // there is no reset before a byte, its distance is above 127 and marks nothing.
    [[gnu::always_inline]] static std::uint64_t LastColumns(std::uint64_t resets,
                                                            const CompressPlan& plan) {
        const __m512i positions = _mm512_load_si512(kPositions);
        const __m512i none = _mm512_set1_epi8(-128);
        __m512i last = _mm512_mask_permutexvar_epi8(none, ~std::uint64_t{1},
                                                    _mm512_sub_epi8(positions, _mm512_set1_epi8(1)),
                                                    _mm512_mask_mov_epi8(none, resets, positions));
        for (std::uint32_t shift = 1; shift < kGroupSize; shift *= 2) {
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
    [[gnu::always_inline]] static char* Write(const char* pos, const GroupOutput& output,
                                              bool addsReturns, char* out) {
        const __m512i group = _mm512_loadu_si512(pos);
        const __m512i converted = _mm512_mask_mov_epi8(group, output.tabs, _mm512_set1_epi8('\t'));
        if (addsReturns) {
            return WriteWithReturns(converted, output.kept, output.rewrittenLineFeeds, out);
        }
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(output.kept, converted));
        return out + std::popcount(output.kept);
    }
};

#include "engine/kernels/generic/Compress.h"
#include "engine/kernels/generic/Expand.h"
#include "engine/kernels/generic/Reindent.h"

}  // namespace morvantel::kernels::avx512

MORVANTEL_END_TARGET

#endif
