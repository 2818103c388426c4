// How the kernels, which count one byte as one column, keep the columns of UTF-8 text right.
//
// A group's bytes from 0x80 on may span another number of columns than their number. A TAB or LF
// resets the column, so a byte whose column matters (a TAB when expanding, a SPACE when
// compressing) depends only on the bytes back to the last reset before it. Behind a wider byte,
// the column is unknown up to the next reset; the kernels convert such bytes all the same, since
// nothing there depends on the column, and stop only at a byte that does, or at the end of their
// input, where they go back to the first byte whose column is unknown. Japanese in source code
// and in prose mostly comes in such stretches: a comment up to the end of its line, a message in
// quotes, a line of prose.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/kernels/GroupBits.h"

namespace morvantel {

// What a group's bytes from 0x80 on, `wider`, do to the columns counted one per byte.
enum class ColumnCount {
    Exact,    // every column that matters, and the column carried on, is right
    Unknown,  // every column that matters is right, but not the column carried on
    Wrong,    // some byte whose column matters lies behind a wider byte in its line
};

// Whether the bytes whose column matters, `dependents`, are counted right, given the group's wider
// bytes and resets and whether the column that the group begins with is known. Adding a wider
// byte to the run of non-resets that holds it carries up through that run into the reset that
// ends it, so the sum differs from the non-resets exactly in the bytes behind a wider one up to
// and including the next reset; a run with no reset behind it carries out of the top. An unknown
// column at the start is a carry into the bottom. Most groups have no wider byte and a known
// column, and then the sum is the non-resets themselves; the kernels ask this of every group, so
// it has no branch of its own.
//
// Two groups of a few bytes, bit 0 on the left, W a wider byte, _ a SPACE (the dependents, as in
// compressing), T a TAB and N an LF. In the first, the carry of the wider bytes at 1 and 2 stops
// at the TAB, and that of the one at 6 at the LF; the SPACEs lie elsewhere, and nothing carries out
// of the top: Exact. In the second, the SPACE at 3 follows two wider bytes in its line, and the
// wider byte at 7 carries out of the top (the column behind the group is unknown): Wrong.
//
//     bytes          aWWTb_WcNd_e        aWW_bT_Wc
//     wider          .11...1.....        .11....1.
//     others         111.1111.111        111111111
//     wider+others   1.1111..1111        1.1....1.
//     sum ^ others   .1.1..111...        .1.1111.1
//     dependents     .....1....1.        ...1..1..
[[gnu::always_inline]] inline ColumnCount CountColumns(std::uint64_t wider, std::uint64_t resets,
                                                       std::uint64_t dependents,
                                                       bool unknownBefore) {
    const std::uint64_t others = ~resets;  // every wider byte is one of them
    std::uint64_t partial;
    std::uint64_t sum;
    const bool carriedLow = __builtin_add_overflow(wider, others, &partial);
    const bool carriedHigh = __builtin_add_overflow(partial, std::uint64_t{unknownBefore}, &sum);
    const bool carriedOut = carriedLow || carriedHigh;  // at most one of them carries
    const bool wrong = ((sum ^ others) & dependents) != 0;
    return wrong ? ColumnCount::Wrong : (carriedOut ? ColumnCount::Unknown : ColumnCount::Exact);
}

// Where the column becomes unknown in a group for which CountColumns gave Unknown: at its first
// wider byte behind its last reset, or, with no reset, at its first wider byte. Every byte before
// it is one column, so its column is `columns` modulo the tab width: its distance from the last
// reset's successor, or from the group's start, which is at column groupColumn. For
// "aWTbcWdW" (bit 0 on the left), the last reset is the TAB at 2, and the first wider byte
// behind it the one at 5, whose column is its distance from the byte behind the TAB, 2:
//
//     resets         ..1.....
//     wider          .1...1.1
//     behind it      .....1.1
//     at             5, columns 2
struct UnknownFrom {
    std::uint32_t at;       // the position in the group
    std::uint32_t columns;  // below a group's length plus groupColumn
};

[[gnu::always_inline]] inline UnknownFrom FindUnknownFrom(std::uint64_t wider, std::uint64_t resets,
                                                          std::uint32_t groupColumn) {
    const std::uint32_t behind = resets != 0 ? HighestBit(resets) + 1 : 0;
    const auto at = static_cast<std::uint32_t>(std::countr_zero(wider & ~BitsBelow(behind)));
    return {at, resets != 0 ? at - behind : groupColumn + at};
}

}  // namespace morvantel
