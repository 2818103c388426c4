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

// The bits up to and including the lowest one set; all of them when none is.
constexpr std::uint64_t UpToLowest(std::uint64_t bits) { return bits ^ (bits - 1); }

// The position of the highest bit of a nonzero mask.
inline unsigned HighestBit(std::uint64_t bits) {
    return 63u ^ static_cast<unsigned>(std::countl_zero(bits));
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
// first lies behind the group.
constexpr std::uint64_t PatternFrom(std::uint64_t stopPattern, std::size_t first) {
    return first < kGroupSize ? stopPattern << first : 0;
}

// How far a group's columns can still be counted as one per byte although it holds the bytes
// marked in wider, which may span another number of columns than their number (UTF-8 text). A
// TAB or LF resets the column, so the bytes whose column matters, `dependents`, depend only on
// the bytes back to the last reset before them, and the column carried into the next group only
// on the bytes behind the last reset.
enum class ColumnCount {
    Exact,          // no dependent and no carried column lies behind a wider byte in its line
    UpToLastReset,  // exact for every dependent, but not for the column carried on
    Wrong,          // not exact for some dependent, or there is no reset at all
};

// Adding a wider byte to the run of non-resets that holds it carries up through that run into the
// reset that ends it, so the sum differs from the non-resets exactly in the bytes behind a wider
// one up to and including the next reset; a run with no reset behind it carries out of the top.
// Most groups have no wider byte, and then the sum is the non-resets themselves; the kernels ask
// this of every group, so it has no branch of its own.
inline ColumnCount CountColumns(std::uint64_t wider, std::uint64_t resets,
                                std::uint64_t dependents) {
    const std::uint64_t others = ~resets;  // every wider byte is one of them
    std::uint64_t sum;
    const bool carriedOut = __builtin_add_overflow(wider, others, &sum);
    const bool wrong = (((sum ^ others) & dependents) != 0) | (carriedOut & (resets == 0));
    return wrong ? ColumnCount::Wrong
                 : (carriedOut ? ColumnCount::UpToLastReset : ColumnCount::Exact);
}

}  // namespace morvantel
