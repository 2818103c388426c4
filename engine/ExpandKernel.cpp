#include "engine/ExpandKernel.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/ByteScan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MORVANTEL_EXPAND_AVX512 1
#define MORVANTEL_AVX512_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt")))
#endif

namespace morvantel {
namespace {

constexpr std::size_t kGroup = 64;

// A TAB is written as a fixed copy of this many SPACEs, the widest tab, of which only its own
// width is kept; a line end is written the same way.
constexpr std::size_t kFill = 80;

struct Fill {
    char bytes[kFill];
};

constexpr Fill FillOf(char first, char second, char rest) {
    Fill fill{};
    for (char& byte : fill.bytes) {
        byte = rest;
    }
    fill.bytes[0] = first;
    fill.bytes[1] = second;
    return fill;
}

alignas(64) constexpr Fill kSpaces = FillOf(' ', ' ', ' ');
alignas(64) constexpr Fill kCrLfFill = FillOf('\r', '\n', '\0');
alignas(64) constexpr Fill kLfFill = FillOf('\n', '\0', '\0');

// The position of the highest bit of a nonzero word.
inline unsigned HighestBit(std::uint64_t word) {
    return 63u ^ static_cast<unsigned>(std::countl_zero(word));
}

template <bool kCrLf>
[[gnu::always_inline]] inline char* ConvertGroup(const ExpandKernel::Tables& tables,
                                                 const char* group, std::uint64_t tabs,
                                                 std::uint64_t lineFeeds, std::uint64_t returns,
                                                 char* out, std::uint64_t& afterCr,
                                                 std::uint32_t& column) {
    const std::uint64_t crBefore = (returns << 1) | afterCr;
    afterCr = returns >> 63;
    const std::uint64_t resets = tabs | lineFeeds;
    const char* const fills[2] = {kCrLf ? kCrLfFill.bytes : kLfFill.bytes, kSpaces.bytes};
    const std::uint8_t* const tabWidthAt = tables.tabWidthAt.data();
    const std::uint32_t startColumn = column;
    const char* from = group;
    // Copies the bytes before the event at `at` and writes the event's own bytes: the SPACEs of
    // a TAB, or the line end.
    const auto convert = [&](unsigned at, unsigned distance, bool isTab) {
        std::memcpy(out, from, kGroup);
        out += group + at - from;
        if (isTab) {
            std::memcpy(out, kSpaces.bytes, kFill);
            out += tabWidthAt[distance];
        } else if constexpr (kCrLf) {
            std::memcpy(out, "\r\n", 2);
            out += 2;
        } else {
            out[-1] = '\n';  // in place of the CR of the CR LF
        }
        from = group + at + 1;
    };
    const std::uint64_t loudLineFeeds = lineFeeds & (kCrLf ? ~crBefore : crBefore);
    std::uint64_t events = tabs | loudLineFeeds;
    if (events != 0) {
        // The first event is the only one that may have no reset before it in the group.
        const auto first = static_cast<unsigned>(std::countr_zero(events));
        const std::uint64_t prior = resets & (events - 1) & ~events;
        convert(first, prior != 0 ? first - 1 - HighestBit(prior) : first + startColumn,
                ((tabs >> first) & 1) != 0);
        events &= events - 1;
        // Each later one has at least the event before it.
        const auto distanceTo = [&](unsigned at) {
            return at - 1 - HighestBit(resets & (events - 1) & ~events);
        };
        if (loudLineFeeds == 0) {
            // Only TABs, as in every file whose line ends are already the chosen ones.
            for (; events != 0; events &= events - 1) {
                const auto at = static_cast<unsigned>(std::countr_zero(events));
                convert(at, distanceTo(at), true);
            }
        } else {
            // The kinds follow each other at random, so the choice is made without a branch.
            for (; events != 0; events &= events - 1) {
                const auto at = static_cast<unsigned>(std::countr_zero(events));
                const auto isTab = static_cast<unsigned>((tabs >> at) & 1);
                const unsigned distance = distanceTo(at);
                std::memcpy(out, from, kGroup);
                out += group + at - from;
                if constexpr (!kCrLf) {
                    out -= isTab ^ 1;  // the CR of the CR LF
                }
                std::memcpy(out, fills[isTab], kFill);
                out += isTab != 0 ? tabWidthAt[distance] : (kCrLf ? 2 : 1);
                from = group + at + 1;
            }
        }
    }
    std::memcpy(out, from, kGroup);
    out += group + kGroup - from;
    // The column behind the last reset, or the group's own column carried over the whole group,
    // both found before one of them is chosen.
    const std::uint32_t behindReset = tables.columnAt[63 - HighestBit(resets | 1)];
    std::uint32_t carried = startColumn + tables.groupColumns;
    carried = carried >= tables.width ? carried - tables.width : carried;
    column = resets != 0 ? behindReset : carried;
    return out;
}

ExpandKernel::Position Stop(const ExpandKernel::Tables& tables, const char* in, char* out,
                            std::uint64_t afterCr, std::uint32_t column) {
    if (afterCr != 0) {
        // The CR is taken back, output and column alike, as if the last group had ended
        // before it.
        --in;
        --out;
        column = column == 0 ? tables.width - 1 : column - 1;
    }
    return {in, out, column};
}

template <bool kCrLf>
ExpandKernel::Position RunBaseline(const ExpandKernel::Tables& tables, ExpandKernel::Position at,
                                   const char* outLimit) {
    const char* in = at.in;
    char* out = at.out;
    std::uint32_t column = at.column;
    std::uint64_t afterCr = 0;
    while (out <= outLimit) {
        std::uint64_t tabs = 0;
        std::uint64_t lineFeeds = 0;
        std::uint64_t returns = 0;
#if MORVANTEL_SCAN_SSE2
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i sentinel = _mm_set1_epi8(kScanSentinel);
        const auto bitsOf = [](__m128i hits) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
        };
        __m128i ends = _mm_setzero_si128();
        for (std::size_t i = 0; i < kGroup; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            tabs |= bitsOf(_mm_cmpeq_epi8(bytes, tab)) << i;
            lineFeeds |= bitsOf(_mm_cmpeq_epi8(bytes, lf)) << i;
            returns |= bitsOf(_mm_cmpeq_epi8(bytes, cr)) << i;
            ends = _mm_or_si128(ends, _mm_cmpeq_epi8(bytes, sentinel));
        }
        if (bitsOf(ends) != 0) {
            break;
        }
#else
        const ByteClasses blanks = Classify<ScanSet::SpecialsAndBlanks>(in);
        const ByteClasses lineEnds = Classify<ScanSet::SpecialsAndLineEnds>(in);
        if ((blanks.specials & ~blanks.blanks & ~lineEnds.lineFeeds) != 0) {
            break;  // a 0x1A
        }
        tabs = blanks.specials & blanks.blanks;
        lineFeeds = lineEnds.lineFeeds;
        returns = lineEnds.returns;
#endif
        out = ConvertGroup<kCrLf>(tables, in, tabs, lineFeeds, returns, out, afterCr, column);
        in += kGroup;
    }
    return Stop(tables, in, out, afterCr, column);
}

#if MORVANTEL_EXPAND_AVX512
template <bool kCrLf>
MORVANTEL_AVX512_TARGET ExpandKernel::Position RunAvx512(const ExpandKernel::Tables& tables,
                                                         ExpandKernel::Position at,
                                                         const char* outLimit) {
    const char* in = at.in;
    char* out = at.out;
    std::uint32_t column = at.column;
    std::uint64_t afterCr = 0;
    const __m512i tab = _mm512_set1_epi8('\t');
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i sentinel = _mm512_set1_epi8(kScanSentinel);
    while (out <= outLimit) {
        const __m512i bytes = _mm512_loadu_si512(in);
        if (_mm512_cmpeq_epi8_mask(bytes, sentinel) != 0) {
            break;
        }
        out = ConvertGroup<kCrLf>(tables, in, _mm512_cmpeq_epi8_mask(bytes, tab),
                                  _mm512_cmpeq_epi8_mask(bytes, lf),
                                  _mm512_cmpeq_epi8_mask(bytes, cr), out, afterCr, column);
        in += kGroup;
    }
    return Stop(tables, in, out, afterCr, column);
}
#endif

}  // namespace

ExpandKernel::ExpandKernel(std::uint32_t width, LineEnding lineEnding, bool avx512)
    : m_avx512(avx512),
      m_crLf(lineEnding == LineEnding::CrLf),
      m_groupOutputBound(kGroup * std::max<std::size_t>(width, 2) + kFill),
      m_tables{width, static_cast<std::uint32_t>(kGroup % width), {}, {}} {
    for (std::size_t distance = 0; distance < m_tables.columnAt.size(); ++distance) {
        m_tables.columnAt[distance] = static_cast<std::uint8_t>(distance % width);
        m_tables.tabWidthAt[distance] = static_cast<std::uint8_t>(width - distance % width);
    }
}

ExpandKernel::Position ExpandKernel::Run(Position at, const char* outLimit) const {
#if MORVANTEL_EXPAND_AVX512
    if (m_avx512) {
        return m_crLf ? RunAvx512<true>(m_tables, at, outLimit)
                      : RunAvx512<false>(m_tables, at, outLimit);
    }
#endif
    return m_crLf ? RunBaseline<true>(m_tables, at, outLimit)
                  : RunBaseline<false>(m_tables, at, outLimit);
}

}  // namespace morvantel
