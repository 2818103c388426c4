// Bit masks over a group of 64 bytes, shared by the classification and both kernels.
//
// The fast conversion looks at its input a group at a time and describes each group by 64-bit
// masks, bit i for the byte at offset i: its TABs, its line ends, the bytes in the last column of
// a tab cell. These are the helpers that every user of such masks needs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace morvantel {

// The bytes of one group: one bit each in a 64-bit mask.
inline constexpr std::size_t kGroupSize = 64;

// The bits for the first count bytes of a group; all of them for count 64 or more.
constexpr std::uint64_t BitsBelow(std::size_t count) {
    return count >= kGroupSize ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The bits up to and including the lowest one set; all of them when none is. Subtracting 1 borrows
// through the zeros below the lowest bit and clears it, so the two differ in exactly those bits.
// For eight bits, bit 0 on the left:
//
//     bits          ..1.1.1.
//     bits - 1      11..1.1.
//     UpToLowest    111.....
constexpr std::uint64_t UpToLowest(std::uint64_t bits) { return bits ^ (bits - 1); }

// The position of the highest bit of a nonzero mask. (std::countl_zero would also answer for
// zero, and without LZCNT, which the forms do not require, it pays a test and a branch for that
// in every loop that uses it.)
inline unsigned HighestBit(std::uint64_t bits) {
    return 63u ^ static_cast<unsigned>(__builtin_clzll(bits));
}

// A bit at every multiple of the tab width within a group. Moved up by the distance to the next
// last column of a tab cell, it marks every last column up to the next TAB or line end.
constexpr std::uint64_t StopPattern(std::uint32_t width) {
    std::uint64_t pattern = 0;
    for (std::size_t bit = 0; bit < kGroupSize; bit += width) {
        pattern |= std::uint64_t{1} << bit;
    }
    return pattern;
}

// The stop pattern moved up by first bits: a bit at first and every tab width after it, none when
// first lies behind the group. For a width of 4 and first 2, bit 0 on the left:
//
//     StopPattern   1...1...1...1.
//     PatternFrom   ..1...1...1...
constexpr std::uint64_t PatternFrom(std::uint64_t stopPattern, std::size_t first) {
    return first < kGroupSize ? stopPattern << first : 0;
}

// The leading blanks of the lines in a group: its TABs and SPACEs (`blanks`) from the start of a
// line up to the line's first other byte. leadingBefore tells whether every byte of the line before
// the group's first byte was a blank, so that the group goes on with them. Each line start that is
// a blank begins a run of blanks, and the carry of adding it runs through that run and stops at
// the first byte behind it that is no blank: the bits that the addition changes in the blanks are
// the run. Every blank of a run is leading or none is, since a run ends at the next byte that is
// not a blank.
//
// For " \tx\n  y \n\t\nz " with leadingBefore set, byte 0 on the left (so carries run to the
// right), _ a SPACE, T a TAB and N an LF:
//
//     bytes         _TxN__y_NTNz_
//     blanks        11..11.1.1..1
//     lineFeeds     ...1....1.1..
//     starts        1...1....1...   line starts that are blanks
//     blanks+starts ..1...11..1.1   each start's carry clears its run
//     leading       11..11...1...   the blanks that the sum changed
constexpr std::uint64_t LeadingBlanks(std::uint64_t blanks, std::uint64_t lineFeeds,
                                      bool leadingBefore) {
    const std::uint64_t starts = ((lineFeeds << 1) | std::uint64_t{leadingBefore}) & blanks;
    return ((blanks + starts) ^ blanks) & blanks;
}

// Whether the byte behind a group goes on with leading blanks, given the group's leading blanks
// and LFs: the top bit of either.
constexpr bool LeadingAfter(std::uint64_t leading, std::uint64_t lineFeeds) {
    return ((leading | lineFeeds) >> 63) != 0;
}

// The same, found without the group's leading blanks, from its blanks and LFs and whether the
// group goes on with leading blanks: it does if every byte behind the group's last LF is a blank,
// or, in a group without an LF, if every byte is and the group went on with them. Of two masks
// without a bit in common, the one with the higher top bit is the greater number, so "behind the
// last LF" is a comparison of the LFs with the other bytes; leadingBefore joins the LFs as bit 0,
// which in a group without an LF is greater only than no other byte, and in a group with one
// leaves the top bit as it was. So leadingBefore is passed on from group to group in two
// operations, not through the addition of LeadingBlanks: a loop whose groups cost fewer cycles
// than that chain of operations need not wait for it, though it does a few more.
//
// For groups of four bytes (the top bit on the right), _ a SPACE, T a TAB and N an LF:
//
//     bytes                xN_T        T_x_        _T__
//     leadingBefore        0           1           1
//     lineFeeds | before   .1..        1...        1...
//     others               1...        ..1.        ....
//     greater              yes         no          yes
constexpr bool LeadingAfterEarly(std::uint64_t blanks, std::uint64_t lineFeeds,
                                 bool leadingBefore) {
    const std::uint64_t others = ~(blanks | lineFeeds);
    return (lineFeeds | std::uint64_t{leadingBefore}) > others;
}

}  // namespace morvantel
