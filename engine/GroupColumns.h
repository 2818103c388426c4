// How the kernels, which count one byte as one column, keep the columns of UTF-8 text right.
//
// A group's bytes from 0x80 on may span another number of columns than their number. A TAB or LF
// resets the column, so a byte whose column matters (a TAB when expanding, a SPACE when
// compressing) depends only on the bytes back to the last reset before it, and the column carried
// into the next group only on the bytes behind the group's last reset. Most groups of text with
// Japanese in it have their Japanese behind every such byte: a comment at the end of a line, a
// message in quotes. The kernels count those groups by bytes all the same, measure the characters
// behind the last reset, and carry the difference on.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/CharacterWidth.h"
#include "engine/GroupBits.h"

namespace morvantel {

// How far a group's columns can be counted as one per byte although it holds the bytes marked in
// wider.
enum class ColumnCount {
    Exact,           // every column that matters, the carried one included, is right
    CarriedDiffers,  // right for every byte whose column matters, but not for the one carried on
    Wrong,           // some byte whose column matters lies behind a wider byte in its line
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
    const bool wrong = ((sum ^ others) & dependents) != 0;
    return wrong ? ColumnCount::Wrong
                 : (carriedOut ? ColumnCount::CarriedDiffers : ColumnCount::Exact);
}

// The characters of a group's tail, measured.
struct TailColumns {
    // How many columns fewer than bytes the characters measured take: at most a group's length
    // plus the bytes that the last one spills over.
    std::uint32_t lost = 0;
    // The bytes of the next group that belong to the tail's last character, which is measured
    // whole. Counted one column each, they give the column behind that character, so the next
    // group starts at the column that the tail leaves less the spill, and those bytes are no
    // wider bytes of its own.
    std::uint32_t spill = 0;
    // kGroupSize, or the position of a byte so near the group's end that only bytes that may lie
    // behind the input tell what it is: the measure stops there, with `lost` up to it.
    std::uint32_t stop = kGroupSize;
};

// The end of what is known to be input behind a group without a 0x1A: the input may end at the
// first 0x1A behind it, where a sentinel may stand, and no character is longer than four bytes.
inline const char* InputAhead(const char* group) {
    const char* end = group + kGroupSize;
    while (end < group + kGroupSize + 3 && *end != '\x1A') {
        ++end;
    }
    return end;
}

// Measures the characters of the group at `group` that begin at the bytes marked in wider, all of
// them from 0x80 on: a complete, valid UTF-8 character takes its width, and every other byte one
// column. The three bytes behind the group must be readable.
//
// Only the complete characters span another number of columns than their number of bytes, and
// each of them begins at a byte from 0xC2 to 0xF4, which no character has inside it. So every
// such byte is decoded on its own: no decoding waits for the one before to know where it starts.
[[gnu::noinline]] inline TailColumns MeasureTail(const char* group, std::uint64_t wider,
                                                 const WidthLookup& widths) {
    std::uint64_t starts = 0;
    for (; wider != 0; wider &= wider - 1) {
        const auto at = static_cast<unsigned>(std::countr_zero(wider));
        const auto byte = static_cast<unsigned char>(group[at]);
        starts |= std::uint64_t{byte - 0xC2U <= 0xF4U - 0xC2U} << at;
    }
    TailColumns tail;
    for (; starts != 0; starts &= starts - 1) {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(starts));
        // A sequence that begins four bytes or more before the group's end is decided inside it.
        const char* const end = at + 4 <= kGroupSize ? group + kGroupSize : InputAhead(group);
        const Utf8Sequence sequence = DecodeUtf8At(group + at, end);
        if (sequence.status == Utf8Sequence::Status::Complete) {
            const auto length = static_cast<std::uint32_t>(sequence.length);
            tail.lost += length - widths.Of(sequence.codePoint);
            const std::uint32_t behind = at + length;
            tail.spill = behind > kGroupSize ? behind - static_cast<std::uint32_t>(kGroupSize) : 0;
        } else if (sequence.status == Utf8Sequence::Status::Incomplete) {
            tail.stop = at;  // it may yet be a character, or one cut by the end of the input
            break;
        }
    }
    return tail;
}

}  // namespace morvantel
