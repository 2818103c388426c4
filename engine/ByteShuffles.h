// Tables of byte shuffles that move or insert bytes in eight bytes of text at a time, for the
// vector forms that have a byte shuffle (AVX2 and wider), where AVX-512's compress and expand
// instructions are missing.
//
// Each entry is a 16-byte index vector for a byte shuffle of a vector that holds the eight bytes
// in its low half and CRs in its high half: index 8 fetches a CR.
#pragma once

#include <array>
#include <cstdint>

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

}  // namespace morvantel
