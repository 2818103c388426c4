// The copies that put a CR before the LFs of a group, against the plain rule: every marked byte
// gets a CR written before it, every other byte is copied as it is. The piece copy overwrites what
// earlier copies wrote, so the faults it could have are LFs whose CR or bytes behind it end up
// written by the wrong copy: LFs next to each other, LFs more than a piece apart, LFs at either
// end of the group or of a piece, and more LFs than the two it copies without a loop.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "engine/kernels/FewReturns.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/forms/Sse2Returns.h"

namespace morvantel::kernels {
namespace {

std::string Expected(const char* group, std::uint64_t lineFeeds) {
    std::string text;
    for (std::size_t i = 0; i < kGroupSize; ++i) {
        if ((lineFeeds >> i) & 1) {
            text += '\r';
        }
        text += group[i];
    }
    return text;
}

TEST(CopyWithReturnsByPieces, PutsACrBeforeEveryMarkedByte) {
    // A group of distinct bytes, so that a byte copied to the wrong place shows, and readable
    // bytes behind it, which the copies read.
    char group[2 * kGroupSize];
    for (std::size_t i = 0; i < sizeof group; ++i) {
        group[i] = static_cast<char>('0' + i % 64);
    }
    const std::uint64_t masks[] = {
        0,
        1,
        std::uint64_t{1} << 63,
        std::uint64_t{1} << 15 | std::uint64_t{1} << 16,  // either side of a piece's end
        std::uint64_t{1} << 2 | std::uint64_t{1} << 50,   // further apart than a piece
        0x7,                                              // three in a row
        std::uint64_t{1} | std::uint64_t{1} << 32 | std::uint64_t{1} << 63,  // three pieces apart
        0x8000000000000001u | std::uint64_t{1} << 31 | std::uint64_t{1} << 32,
        0x0101010101010101u,  // one in every eight bytes: more than two in every piece
        0xF000000000000000u,  // four at the very end
        ~std::uint64_t{0},    // every byte
        0x123456789ABCDEF0u,
        0x8421084210842108u,
        std::uint64_t{1} << 16 | std::uint64_t{1} << 31,  // at a piece's first and last byte
        0x0001000100010001u,                              // at every piece's first byte
        0x5555555555555555u,                              // every other byte
        0xAAAAAAAAAAAAAAAAu,
    };
    for (const std::uint64_t lineFeeds : masks) {
        SCOPED_TRACE(testing::Message() << std::hex << lineFeeds);
        const std::string expected = Expected(group, lineFeeds);
        char out[2 * kGroupSize + 32 + 1];
        char* end = CopyWithReturnsByPieces<16>(group, lineFeeds, out);
        EXPECT_EQ(std::string(out, end), expected) << "pieces of 16";
        end = CopyWithReturnsByPieces<32>(group, lineFeeds, out);
        EXPECT_EQ(std::string(out, end), expected) << "pieces of 32";
        end = CopyWithFewReturns(group, lineFeeds, out);
        if (AtMostTwo(lineFeeds)) {
            EXPECT_EQ(std::string(out, end), expected) << "few returns";
        }
        const int count = std::popcount(lineFeeds);
        if (count <= 3) {
            end = CopyWithFewReturnsByPieces<32, 3>(group, lineFeeds, out);
            EXPECT_EQ(std::string(out, end), expected) << "at most three, in pieces of 32";
        }
        if (count <= 4) {
            end = CopyWithFewReturnsByPieces<32, 4>(group, lineFeeds, out);
            EXPECT_EQ(std::string(out, end), expected) << "at most four, in pieces of 32";
        }
#if MORVANTEL_X86_FORMS
        end = sse2::CopyWithReturnsSse2(group, lineFeeds, out);
        EXPECT_EQ(std::string(out, end), expected) << "SSE2, a store for each LF";
#endif
    }
}

#if MORVANTEL_X86_FORMS
// The SSE2 compression's writing of the bytes of 16 that a group keeps, with a CR before the LFs
// among them (at least one): the first count bytes only, whatever the others hold.
TEST(PutWithReturnsSse2, PutsACrBeforeEveryMarkedByteOfTheFirstCount) {
    char bytes[16];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<char>('a' + i);
    }
    const __m128i vector = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    struct Case {
        std::uint32_t count;
        std::uint32_t lineFeeds;
    };
    const Case cases[] = {
        {16, 0x0001}, {16, 0x8000}, {16, 0xFFFF}, {16, 0x5555}, {16, 0x8001},
        {16, 0x0180}, {1, 0x0001},  {5, 0x0010},  {5, 0x0015},  {12, 0x0801},
        {9, 0x0100},  {15, 0x4000}, {16, 0x1248},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " bytes, LFs " << std::hex << c.lineFeeds);
        std::string expected;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            if ((c.lineFeeds >> i) & 1) {
                expected += '\r';
            }
            expected += bytes[i];
        }
        char out[64];
        char* const end = sse2::PutWithReturnsSse2(vector, c.count, c.lineFeeds, out);
        EXPECT_EQ(std::string(out, end), expected);
    }
}
#endif

}  // namespace
}  // namespace morvantel::kernels
