// The AVX2 form: 32-byte vectors and byte shuffles, with BMI1, BMI2 and POPCNT. The whole file is
// compiled for those instructions, in one target region; the processor is checked before the form
// is chosen (engine/Forms.h).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/Forms.h"
#include "engine/kernels/ByteScan.h"
#include "engine/kernels/FewReturns.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/GroupColumns.h"
#include "engine/kernels/Kernel.h"
#include "engine/kernels/ReindentKernel.h"
#include "engine/kernels/forms/Portable.h"
#include "engine/kernels/forms/Primitives.h"

#if MORVANTEL_X86_FORMS
#include <immintrin.h>

MORVANTEL_BEGIN_TARGET(MORVANTEL_FEATURES_AVX2)

namespace morvantel::kernels::avx2 {

// Byte shuffles of eight bytes of text at a time: each entry is a 16-byte index vector for a byte
// shuffle of a vector that holds the eight bytes in its low half and CRs in its high half, where
// index 8 fetches a CR.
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

// The bytes of a group equal to value, one bit each, from its two halves.
[[gnu::always_inline]] inline std::uint64_t EqualBits(__m256i low, __m256i high, char value) {
    const __m256i wanted = _mm256_set1_epi8(value);
    const auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    const auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return (std::uint64_t{highBits} << 32) | lowBits;
}

// The bytes from 0x80 on, one bit each.
[[gnu::always_inline]] inline std::uint64_t NonAsciiBits(const char* p) {
    const auto low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
    const auto high = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))));
    return (std::uint64_t{high} << 32) | low;
}

// Copies the group with a CR put before each LF marked in lineFeeds, eight bytes at a time. Where
// each eight go follows from the LFs before them, not from the store before, so that the stores
// need not wait for each other.
[[gnu::always_inline]] inline char* ShuffleInReturns(const char* group, std::uint64_t lineFeeds,
                                                     char* out) {
    const __m128i returns = _mm_set1_epi8('\r');
    for (std::size_t i = 0; i < kGroupSize; i += 8) {
        const auto marks = static_cast<std::uint32_t>((lineFeeds >> i) & 0xFF);
        const __m128i bytes = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(group + i)), returns);
        const std::size_t at =
            i + static_cast<std::size_t>(std::popcount(lineFeeds & BitsBelow(i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                     kReturnTable[marks].index))));
    }
    return out + kGroupSize + std::popcount(lineFeeds);
}

// All ones in the bytes whose bit is set in bits, for 32 bytes.
[[gnu::always_inline]] inline __m256i BytesOfBits(std::uint32_t bits) {
    // Each byte takes the byte of bits that holds its bit, then tests its own bit.
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}

// The kept bytes (a bit each) of the eight at p, moved together at the bottom, with CRs behind.
[[gnu::always_inline]] inline __m128i CompactEight(const char* p, std::uint32_t kept) {
    const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                             _mm_set1_epi8('\r'));
    return _mm_shuffle_epi8(
        bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(kCompactTable[kept].index)));
}

struct Primitives {
    template <bool kSpaces, bool kWiderEnds>
    [[gnu::always_inline]] static GroupMasks Classify(const char* group) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 32));
        GroupMasks masks{.tabs = EqualBits(low, high, '\t'),
                         .lineFeeds = EqualBits(low, high, '\n'),
                         .returns = EqualBits(low, high, '\r'),
                         .ends = EqualBits(low, high, kScanSentinel) != 0};
        if constexpr (kWiderEnds) {
            // A byte from 0x80 on has its top bit set, and so has a byte that compares equal: one
            // mask of the top bits answers for both.
            const __m256i sentinel = _mm256_set1_epi8(kScanSentinel);
            const __m256i either =
                _mm256_or_si256(_mm256_or_si256(low, _mm256_cmpeq_epi8(low, sentinel)),
                                _mm256_or_si256(high, _mm256_cmpeq_epi8(high, sentinel)));
            masks.ends = _mm256_movemask_epi8(either) != 0;
        }
        if constexpr (kSpaces) {
            masks.spaces = EqualBits(low, high, ' ');
        }
        return masks;
    }

    [[gnu::always_inline]] static std::uint64_t NonAscii(const char* group) {
        return NonAsciiBits(group);
    }

    static constexpr bool kShuffles = true;
    static constexpr bool kOutOfLine = false;
    static constexpr bool kLoopsApart = true;
    // GCC branches on whether a group has a TAB or an LF here too, where CR LF is written or kept.
    static constexpr bool kSelectsColumnByValue = true;

    // A group with at most three LFs, as every group of prose has and all but a few of source
    // code, is copied in two pieces of 32 bytes and a copy of 32 behind each of three CRs, whether
    // the LFs are there or not: eight stores, and the copy is bound by its stores (about one a
    // cycle where it was measured). A group with more is shuffled eight bytes at a time. With the
    // choice at two LFs (six stores), prose took the shuffles for one group in thirteen and
    // source for one in eight, and measured 4 to 9% slower: a branch taken that often mispredicts.
    static constexpr unsigned kFewReturns = 3;
    [[gnu::always_inline]] static char* CopyWithReturns(const char* group, std::uint64_t lineFeeds,
                                                        char* out) {
        return static_cast<unsigned>(std::popcount(lineFeeds)) <= kFewReturns
                   ? CopyWithFewReturnsByPieces<32, kFewReturns>(group, lineFeeds, out)
                   : ShuffleInReturns(group, lineFeeds, out);
    }

    // Groups with TABs have more line ends, as a rule, and take the shuffles.
    [[gnu::always_inline]] static char* SpreadReturns(const char* group, std::uint64_t lineFeeds,
                                                      char* out) {
        return ShuffleInReturns(group, lineFeeds, out);
    }

    [[gnu::always_inline]] static std::uint64_t LastColumns(std::uint64_t resets,
                                                            const CompressPlan& plan) {
        return portable::LastColumnsByReset(resets, plan);
    }

    // Each eight bytes are moved together with one byte shuffle, chosen by which of them are
    // kept, and stored whole; the output then moves on by the number kept, so that the next store
    // overwrites the rest. Where LFs get a CR, every eight take a second shuffle that adds them,
    // whether they hold such an LF or not: a branch on it would be mispredicted at random line
    // lengths.
    [[gnu::always_inline]] static char* Write(const char* pos, const GroupOutput& output,
                                              bool addsReturns, char* out) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + 32));
        if (output.tabs != 0) {
            const __m256i tab = _mm256_set1_epi8('\t');
            low =
                _mm256_blendv_epi8(low, tab, BytesOfBits(static_cast<std::uint32_t>(output.tabs)));
            high = _mm256_blendv_epi8(high, tab,
                                      BytesOfBits(static_cast<std::uint32_t>(output.tabs >> 32)));
        }
        if (!addsReturns && output.kept == ~std::uint64_t{0}) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), high);
            return out + kGroupSize;
        }
        alignas(32) char group[kGroupSize];
        _mm256_store_si256(reinterpret_cast<__m256i*>(group), low);
        _mm256_store_si256(reinterpret_cast<__m256i*>(group + 32), high);
        // Where each eight go follows from the bytes kept and the CRs added before them, not from
        // the store before, so that the stores need not wait for each other.
        if (!addsReturns) {
            for (std::uint32_t i = 0; i < kGroupSize; i += 8) {
                const auto kept = static_cast<std::uint32_t>((output.kept >> i) & 0xFF);
                const auto at = std::popcount(output.kept & BitsBelow(i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                                 CompactEight(group + i, kept));
            }
            return out + std::popcount(output.kept);
        }
        for (std::uint32_t i = 0; i < kGroupSize; i += 8) {
            const auto kept = static_cast<std::uint32_t>((output.kept >> i) & 0xFF);
            // The LFs that get a CR, among the bytes kept: every such LF is kept.
            const auto lineFeeds = static_cast<std::uint32_t>(_pext_u32(
                static_cast<std::uint32_t>((output.rewrittenLineFeeds >> i) & 0xFF), kept));
            const auto at = std::popcount(output.kept & BitsBelow(i)) +
                            std::popcount(output.rewrittenLineFeeds & BitsBelow(i));
            const __m128i withReturns = _mm_shuffle_epi8(
                CompactEight(group + i, kept),
                _mm_load_si128(reinterpret_cast<const __m128i*>(kReturnTable[lineFeeds].index)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), withReturns);
        }
        return out + std::popcount(output.kept) + std::popcount(output.rewrittenLineFeeds);
    }
};

#include "engine/kernels/generic/Compress.h"
#include "engine/kernels/generic/Expand.h"
#include "engine/kernels/generic/Reindent.h"

}  // namespace morvantel::kernels::avx2

MORVANTEL_END_TARGET

#endif
