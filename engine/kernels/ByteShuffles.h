// Ways to move bytes together and to put CRs before LFs: byte shuffles, for the vector forms that
// have them (AVX2 and wider), and copies around the LFs, for every form.
//
// The tables serve AVX2, which shuffles eight bytes of text at a time. Each entry is a 16-byte
// index vector for a byte shuffle of a vector that holds the eight bytes in its low half and CRs
// in its high half: index 8 fetches a CR.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/Forms.h"
#include "engine/kernels/GroupBits.h"

#if MORVANTEL_X86_FORMS
#include <immintrin.h>
#endif

namespace morvantel {

struct Shuffle {
    alignas(16) std::uint8_t index[16];
};
using ShuffleTable = std::array<Shuffle, 256>;

// For the bytes kept (a bit each): their indices moved together at the bottom, CRs behind them.
constexpr ShuffleTable MakeCompactTable() {
    ShuffleTable table{};
    for (std::uint32_t kept = 0; kept < 256; ++kept) {
        std::uint32_t to = 0;
        for (std::uint8_t from = 0; from < 8; ++from) {
            if ((kept >> from) & 1) {
                table[kept].index[to++] = from;
            }
        }
        while (to < 16) {
            table[kept].index[to++] = 8;
        }
    }
    return table;
}

// For the LFs (a bit each) among eight bytes: the bytes with a CR put before each of those LFs.
constexpr ShuffleTable MakeReturnTable() {
    ShuffleTable table{};
    for (std::uint32_t lineFeeds = 0; lineFeeds < 256; ++lineFeeds) {
        std::uint32_t to = 0;
        for (std::uint8_t from = 0; from < 8; ++from) {
            if ((lineFeeds >> from) & 1) {
                table[lineFeeds].index[to++] = 8;
            }
            table[lineFeeds].index[to++] = from;
        }
        while (to < 16) {
            table[lineFeeds].index[to++] = 8;
        }
    }
    return table;
}

inline constexpr ShuffleTable kCompactTable = MakeCompactTable();
inline constexpr ShuffleTable kReturnTable = MakeReturnTable();

// Whether bits has at most two bits set (without a popcount, which the baseline form lacks).
constexpr bool AtMostTwo(std::uint64_t bits) {
    const std::uint64_t rest = bits & (bits - 1);
    return (rest & (rest - 1)) == 0;
}

// Copies the group at `group` with a CR put before each of the at most two LFs marked in
// lineFeeds, as a group of prose mostly has, and returns the output's new end; it may write up to
// 130 bytes from out. The group is copied whole, and then again from each LF on, behind the CR
// put before it; where there is no such LF, the copy is from behind the group, which must be
// readable for another group's length, and is overwritten later: that costs less than a branch on
// the number of LFs.
inline char* CopyWithFewReturns(const char* group, std::uint64_t lineFeeds, char* out) {
    const std::uint64_t rest = lineFeeds & (lineFeeds - 1);
    const auto first = static_cast<unsigned>(std::countr_zero(lineFeeds));
    const auto second = static_cast<unsigned>(std::countr_zero(rest));
    std::memcpy(out, group, kGroupSize);
    out[first] = '\r';
    std::memcpy(out + first + 1, group + first, kGroupSize);
    out[second + 1] = '\r';
    std::memcpy(out + second + 2, group + second, kGroupSize);
    return out + kGroupSize + (lineFeeds != 0 ? 1 : 0) + (rest != 0 ? 1 : 0);
}

#if MORVANTEL_X86_FORMS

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

// Bit i of half of a group's bits, at bit 2i + 1. (A lambda would not take the target attribute of
// the function around it.)
MORVANTEL_TARGET_AVX512 inline std::uint64_t OddBitsAvx512(std::uint64_t bits) {
    return _pdep_u64(bits, 0xAAAAAAAAAAAAAAAAu);
}

// Writes the bytes of a group marked in kept, with a CR before each of them marked in lineFeeds
// (which must be kept too), and returns the output's new end; it may write up to two groups'
// length from out. Each half of the group is spread out with a CR before every byte, and of that
// the bytes wanted are moved together with one compress instruction: the same few instructions
// for every group, however many line ends it has, so that no branch depends on them.
MORVANTEL_TARGET_AVX512 inline char* WriteWithReturnsAvx512(__m512i group, std::uint64_t kept,
                                                            std::uint64_t lineFeeds, char* out) {
    const __m512i cr = _mm512_set1_epi8('\r');
    const std::uint64_t wantedLow =
        OddBitsAvx512(kept & 0xFFFFFFFF) | (OddBitsAvx512(lineFeeds & 0xFFFFFFFF) >> 1);
    const std::uint64_t wantedHigh =
        OddBitsAvx512(kept >> 32) | (OddBitsAvx512(lineFeeds >> 32) >> 1);
    const __m512i low =
        _mm512_permutex2var_epi8(cr, _mm512_load_si512(kWithReturnsLow.data()), group);
    const __m512i high =
        _mm512_permutex2var_epi8(cr, _mm512_load_si512(kWithReturnsHigh.data()), group);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(wantedLow, low));
    out += std::popcount(wantedLow);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(wantedHigh, high));
    return out + std::popcount(wantedHigh);
}

#endif

}  // namespace morvantel
