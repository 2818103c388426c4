// Copies of a group with a CR put before a few of its LFs, in plain C++ for every form: a group of
// prose read with LF line ends mostly has one or two, and a few fixed copies cost less than a
// step per line end.
#pragma once

#include <bit>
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

}  // namespace morvantel::kernels
