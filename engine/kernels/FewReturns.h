// Copies of a group with a CR put before a few of its LFs, in plain C++ for every form: a group of
// prose read with LF line ends mostly has one or two, and a few fixed copies cost less than a
// step per line end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/kernels/GroupBits.h"

namespace morvantel::kernels {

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
[[gnu::always_inline]] inline char* CopyWithFewReturns(const char* group, std::uint64_t lineFeeds,
                                                       char* out) {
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

// For each piece of 16 bytes of a group, the number of its LFs (a bit each in lineFeeds) that lie
// in the pieces before it, in the piece's 16 bits of the result: counted in 16-bit lanes, without
// a popcount, and summed over the lanes below by one multiplication, whose sums of at most 48 do
// not carry into the next lane.
constexpr std::uint64_t LineFeedsBeforePieces(std::uint64_t lineFeeds) {
    std::uint64_t counts = lineFeeds - ((lineFeeds >> 1) & 0x5555555555555555u);
    counts = (counts & 0x3333333333333333u) + ((counts >> 2) & 0x3333333333333333u);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    counts = (counts + (counts >> 8)) & 0x00FF00FF00FF00FFu;
    return counts * 0x0001000100010000u;
}

// Copies the group at `group` with a CR put before each LF marked in lineFeeds, however many,
// and returns the output's new end, in copies of kPiece bytes (16 or 32). Each piece of the group
// is first copied to where it begins, behind the CRs before it; then for each LF in turn, its CR
// is written and kPiece bytes from the LF on are copied behind it. A byte up to kPiece bytes
// behind an LF is thereby written last by that LF's copy, with the CR added; a byte further on
// lies in a piece that begins behind the LF, and keeps the copy of its piece. The first two LFs
// are copied whether they are there or not (an LF that is not there lies behind the group, and
// its copy behind the output's end, to be overwritten later), so that a group of prose, which
// mostly has one or two, takes no branch on their number.
//
// It reads up to kPiece bytes behind the group and may write up to 2 * kGroupSize + kPiece bytes
// from out.
template <std::size_t kPiece>
[[gnu::always_inline]] inline char* CopyWithReturnsByPieces(const char* group,
                                                            std::uint64_t lineFeeds, char* out) {
    static_assert(kPiece == 16 || kPiece == 32);
    if constexpr (kPiece == 16) {
        const std::uint64_t before = LineFeedsBeforePieces(lineFeeds);
        for (std::size_t i = 0; i < kGroupSize; i += 16) {
            std::memcpy(out + i + ((before >> i) & 0xFFFF), group + i, 16);
        }
    } else {
        std::memcpy(out, group, 32);
        std::memcpy(out + 32 + std::popcount(lineFeeds & 0xFFFFFFFFu), group + 32, 32);
    }
    const std::uint64_t rest = lineFeeds & (lineFeeds - 1);
    const auto first = static_cast<unsigned>(std::countr_zero(lineFeeds));
    const auto second = static_cast<unsigned>(std::countr_zero(rest));
    out[first] = '\r';
    std::memcpy(out + first + 1, group + first, kPiece);
    out[second + 1] = '\r';
    std::memcpy(out + second + 2, group + second, kPiece);
    unsigned index = 2;
    for (std::uint64_t more = rest & (rest - 1); more != 0; more &= more - 1, ++index) {
        const auto at = static_cast<unsigned>(std::countr_zero(more));
        out[at + index] = '\r';
        std::memcpy(out + at + index + 1, group + at, kPiece);
    }
    return out + kGroupSize + (lineFeeds != 0 ? 1 : 0) + (rest != 0 ? 1 : 0) + (index - 2);
}

// CopyWithReturnsByPieces<kPiece> for a group with at most kMost LFs marked in lineFeeds, with no
// loop: kMost LFs are copied whether they are there or not, where CopyWithReturnsByPieces copies
// two so. An LF that is not there lies behind the group, and its copy behind the output's end and
// behind the copies of the LFs that are there, to be overwritten later. Groups of prose read with
// LF line ends have at most three LFs but for a few: a fixed number of copies costs less than a
// branch on their number, which random line lengths make mispredict.
//
// It reads up to kPiece bytes behind the group and may write up to kGroupSize + kMost + kPiece
// bytes from out.
template <std::size_t kPiece, unsigned kMost>
[[gnu::always_inline]] inline char* CopyWithFewReturnsByPieces(const char* group,
                                                               std::uint64_t lineFeeds, char* out) {
    static_assert(kPiece == 32 && kMost >= 1 && kMost <= 4);
    std::memcpy(out, group, 32);
    std::memcpy(out + 32 + std::popcount(lineFeeds & 0xFFFFFFFFu), group + 32, 32);
    std::uint64_t rest = lineFeeds;
    for (unsigned index = 0; index < kMost; ++index, rest &= rest - 1) {
        const auto at = static_cast<unsigned>(std::countr_zero(rest));
        out[at + index] = '\r';
        std::memcpy(out + at + index + 1, group + at, kPiece);
    }
    return out + kGroupSize + std::popcount(lineFeeds);
}

}  // namespace morvantel::kernels
