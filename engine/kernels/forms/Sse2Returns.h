// The SSE2 form's copy of a group with a CR put before its LFs, in a header of its own so that its
// tests can call it. SSE2 is part of every x86-64 processor, so it needs no target region.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/Forms.h"
#include "engine/kernels/FewReturns.h"
#include "engine/kernels/GroupBits.h"

#if MORVANTEL_X86_FORMS
#include <emmintrin.h>

namespace morvantel::kernels::sse2 {

// std::countr_zero, 64 for no bit, found without a branch. Without TZCNT, which the form does not
// require, std::countr_zero is a test and a branch around BSF, and whether a group has a first or
// a second LF changes from group to group: with the top bit set, BSF always has a bit to find,
// and the comparison adds the one that turns its 63 into 64.
inline unsigned TrailingZerosByValue(std::uint64_t bits) {
    return static_cast<unsigned>(std::countr_zero(bits | (std::uint64_t{1} << 63))) +
           static_cast<unsigned>(bits == 0);
}

// Copies the group at `group` with a CR put before each LF marked in lineFeeds, however many, and
// returns the output's new end, in one store of 16 bytes for each piece of 16 and one for each LF
// (CopyWithFewReturns takes twelve for the group, CopyWithReturnsByPieces two for each LF).
//
// Each piece goes to where its first byte goes: behind the CRs of the LFs before it and of an LF
// that is its first byte. Then each LF in turn gets a store of its CR and the 15 bytes from the LF
// on, its own bytes moved up by one in the register, as a byte shuffle would. A byte within 15 of
// the LF before it is thereby written last by that LF's store, behind the right number of CRs; a
// byte further on has no LF between its piece's first byte and itself, since a piece has 16 bytes,
// and keeps the store of its piece. The first two LFs are stored whether they are there or not (an
// LF that is not there lies at the group's end, and its store behind the output's end, to be
// overwritten later), so that a group of prose, which mostly has one or two, takes no branch on
// their number.
//
// It reads up to 16 bytes behind the group and may write up to 2 * kGroupSize + 16 bytes from
// out.
[[gnu::always_inline]] inline char* CopyWithReturnsSse2(const char* group, std::uint64_t lineFeeds,
                                                        char* out) {
    // The LFs before each piece and at its first byte, in the piece's 16 bits.
    const std::uint64_t moves =
        LineFeedsBeforePieces(lineFeeds) + (lineFeeds & 0x0001000100010001u);
    for (std::size_t i = 0; i < kGroupSize; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + ((moves >> i) & 0xFFFF)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + i)));
    }
    const __m128i cr = _mm_cvtsi32_si128('\r');
    // The LF at `at`, with `before` LFs before it in the group.
    const auto putLineEnd = [&](unsigned at, unsigned before) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + before),
                         _mm_or_si128(_mm_slli_si128(bytes, 1), cr));
    };
    const std::uint64_t rest = lineFeeds & (lineFeeds - 1);
    putLineEnd(TrailingZerosByValue(lineFeeds), 0);
    putLineEnd(TrailingZerosByValue(rest), 1);
    unsigned index = 2;
    for (std::uint64_t more = rest & (rest - 1); more != 0; more &= more - 1, ++index) {
        putLineEnd(static_cast<unsigned>(std::countr_zero(more)), index);
    }
    return out + kGroupSize + (lineFeeds != 0 ? 1 : 0) + (rest != 0 ? 1 : 0) + (index - 2);
}

// Writes the first count bytes of `bytes` (at most 16), with a CR put before each of them marked
// in lineFeeds (bit i for the byte at i, below count; at least one), and returns the output's new
// end, in the way of CopyWithReturnsSse2: the bytes are stored where the first of them goes, and
// then each marked byte gets a store of its CR and the 15 bytes from it on, read back from a copy
// of the bytes, as there is no byte shuffle to move them along in the register. The second is
// stored whether it is there or not (at byte 16, behind the output's end, where it is not). It may
// write up to 33 bytes from out.
inline char* PutWithReturnsSse2(__m128i bytes, std::uint32_t count, std::uint32_t lineFeeds,
                                char* out) {
    alignas(16) char copy[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(copy), bytes);
    _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (lineFeeds & 1)), bytes);
    const __m128i cr = _mm_cvtsi32_si128('\r');
    const auto putLineEnd = [&](unsigned at, unsigned before) {
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + before),
                         _mm_or_si128(_mm_slli_si128(from, 1), cr));
    };
    constexpr std::uint32_t kBehind = 1u << 16;
    const std::uint32_t rest = lineFeeds & (lineFeeds - 1);
    putLineEnd(static_cast<unsigned>(std::countr_zero(lineFeeds | kBehind)), 0);
    putLineEnd(static_cast<unsigned>(std::countr_zero(rest | kBehind)), 1);
    unsigned before = 2;
    for (std::uint32_t more = rest & (rest - 1); more != 0; more &= more - 1, ++before) {
        putLineEnd(static_cast<unsigned>(std::countr_zero(more)), before);
    }
    return out + count + 1 + (rest != 0 ? 1 : 0) + (before - 2);
}

}  // namespace morvantel::kernels::sse2

#endif
