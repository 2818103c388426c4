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

// The SPACEs of a row of TABs are written as a fixed copy of this many, of which only as many as
// needed are kept; a line end is written the same way. Longer rows take more copies.
constexpr std::size_t kFill = 64;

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

// Writes count bytes of fill, and returns the new end of the output.
inline char* PutFill(char* out, const char* fill, std::size_t count) {
    std::memcpy(out, fill, kFill);
    for (std::size_t done = kFill; done < count; done += kFill) {
        std::memcpy(out + done, kSpaces.bytes, kFill);  // only SPACEs come in such numbers
    }
    return out + count;
}

// The position of the highest bit of a nonzero word.
inline unsigned HighestBit(std::uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
    return 63u ^ static_cast<unsigned>(__builtin_clzll(word));  // no case for zero
#else
    return 63u ^ static_cast<unsigned>(std::countl_zero(word));
#endif
}

// What a group's conversion reads of the tables, in a local copy: the output is written through
// char pointers, which as far as the compiler knows may point at the tables, so that it would
// read them again after every write.
struct Shape {
    std::uint32_t width;
    std::uint32_t groupColumns;
    const std::uint8_t* columnAt;
    const std::uint8_t* tabWidthAt;
};

Shape ShapeOf(const ExpandKernel::Tables& tables) {
    return {tables.width, tables.groupColumns, tables.columnAt.data(), tables.tabWidthAt.data()};
}

// The TABs and the line ends written differently from how they are read are the group's events;
// several TABs in a row, common in indentation and between the columns of a table, are one. The
// bytes between events are copied as they are, an event is replaced by its fill, and a CR LF that
// becomes a lone LF loses its CR, which may be the last byte written for the group before. Every
// TAB and LF puts the next byte at column 0, modulo the tab width, so the column of an event is its
// distance from the last of them before it, or from the group's start when there is none.
//
// Converts the group at `group`, which has at least one event, and returns the output's new end.
template <bool kCrLf>
[[gnu::always_inline]] inline char* ConvertEvents(const Shape& shapeGiven, const char* group,
                                                  std::uint64_t tabs, std::uint64_t resets,
                                                  std::uint64_t loudLineFeeds,
                                                  std::uint32_t startColumn, char* out) {
    const Shape shape = shapeGiven;
    const char* from = group;
    // The TABs in a row from `at`, none for a line end.
    const auto rowAt = [&](unsigned at) {
        return static_cast<unsigned>(std::countr_zero(~(tabs >> at)));
    };
    // The SPACEs of a row of TABs, the first one at the given distance from column 0: it ends at
    // a stop, and so does each one after it, a whole tab width later.
    const auto rowSpaces = [&](unsigned distance, unsigned row) {
        return static_cast<std::size_t>(shape.tabWidthAt[distance]) + (row - 1) * shape.width;
    };
    const auto copyUpTo = [&](unsigned at) {
        std::memcpy(out, from, kGroup);
        out += group + at - from;
    };
    std::uint64_t events = (tabs & ~(tabs << 1)) | loudLineFeeds;
    // The first event is the only one that may have no reset before it in the group.
    const auto first = static_cast<unsigned>(std::countr_zero(events));
    const std::uint64_t prior = resets & (events - 1) & ~events;
    const unsigned firstDistance = prior != 0 ? first - 1 - HighestBit(prior) : first + startColumn;
    const unsigned firstRow = rowAt(first);
    copyUpTo(first);
    if (firstRow != 0) {
        out = PutFill(out, kSpaces.bytes, rowSpaces(firstDistance, firstRow));
    } else if constexpr (kCrLf) {
        std::memcpy(out, "\r\n", 2);
        out += 2;
    } else {
        out[-1] = '\n';  // in place of the CR of the CR LF
    }
    from = group + first + std::max(firstRow, 1u);
    events &= events - 1;
    // Each later one has at least the event before it.
    const auto distanceTo = [&](unsigned at) {
        return at - 1 - HighestBit(resets & (events - 1) & ~events);
    };
    if (loudLineFeeds == 0) {
        // Only TABs, as in every file whose line ends are already the chosen ones.
        for (; events != 0; events &= events - 1) {
            const auto at = static_cast<unsigned>(std::countr_zero(events));
            const unsigned row = rowAt(at);
            copyUpTo(at);
            out = PutFill(out, kSpaces.bytes, rowSpaces(distanceTo(at), row));
            from = group + at + row;
        }
    } else {
        // TABs and line ends follow each other at random, so the choice between them is made
        // with values rather than branches.
        const char* const fills[2] = {kCrLf ? kCrLfFill.bytes : kLfFill.bytes, kSpaces.bytes};
        constexpr std::size_t kLineEndSize = kCrLf ? 2 : 1;
        for (; events != 0; events &= events - 1) {
            const auto at = static_cast<unsigned>(std::countr_zero(events));
            const unsigned row = rowAt(at);
            const std::size_t isTab = row != 0 ? 1 : 0;
            const std::size_t spaces = rowSpaces(distanceTo(at), row);
            copyUpTo(at);
            if constexpr (!kCrLf) {
                out -= isTab ^ 1;  // the CR of the CR LF
            }
            out =
                PutFill(out, fills[isTab], kLineEndSize ^ ((kLineEndSize ^ spaces) & (0 - isTab)));
            from = group + at + row + (isTab ^ 1);
        }
    }
    copyUpTo(kGroup);
    return out;
}

// The baseline form converts the groups with events out of line: with its narrower registers, the
// loop over the groups would otherwise keep fewer of its values in registers.
template <bool kCrLf>
[[gnu::noinline]] char* ConvertEventsOutOfLine(const Shape& shape, const char* group,
                                               std::uint64_t tabs, std::uint64_t resets,
                                               std::uint64_t loudLineFeeds,
                                               std::uint32_t startColumn, char* out) {
    return ConvertEvents<kCrLf>(shape, group, tabs, resets, loudLineFeeds, startColumn, out);
}

// Converts the group at `group`, whose TABs, LFs and CRs the masks mark, and returns the output's
// new end. afterCr tells whether the byte before the group is a CR, and column is the group's
// column; both are updated for the next group.
template <bool kCrLf, bool kOutOfLine>
[[gnu::always_inline]] inline char* ConvertGroup(const Shape& shape, const char* group,
                                                 std::uint64_t tabs, std::uint64_t lineFeeds,
                                                 std::uint64_t returns, char* out,
                                                 std::uint64_t& afterCr, std::uint32_t& column) {
    const std::uint64_t crBefore = (returns << 1) | afterCr;
    afterCr = returns >> 63;
    const std::uint64_t resets = tabs | lineFeeds;
    const std::uint64_t loudLineFeeds = lineFeeds & (kCrLf ? ~crBefore : crBefore);
    if ((tabs | loudLineFeeds) == 0) {
        std::memcpy(out, group, kGroup);
        out += kGroup;
    } else {
        out = kOutOfLine
                  ? ConvertEventsOutOfLine<kCrLf>(shape, group, tabs, resets, loudLineFeeds, column,
                                                  out)
                  : ConvertEvents<kCrLf>(shape, group, tabs, resets, loudLineFeeds, column, out);
    }
    // The column behind the last reset, or the group's own column carried over the whole group,
    // both found before one of them is chosen.
    const std::uint32_t behindReset = shape.columnAt[63 - HighestBit(resets | 1)];
    std::uint32_t carried = column + shape.groupColumns;
    carried = carried >= shape.width ? carried - shape.width : carried;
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

// The TABs, LFs and CRs of the group at `group`; returns whether it holds a 0x1A.
inline bool ClassifyBaseline(const char* group, std::uint64_t& tabs, std::uint64_t& lineFeeds,
                             std::uint64_t& returns) {
#if MORVANTEL_SCAN_SSE2
    // Only these four comparisons, rather than ByteScan's full classification: leaving out the
    // SPACEs measured about a fifth faster on every corpus.
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i sentinel = _mm_set1_epi8(kScanSentinel);
    const auto bitsOf = [](__m128i hits) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
    };
    tabs = lineFeeds = returns = 0;
    __m128i ends = _mm_setzero_si128();
    for (std::size_t i = 0; i < kGroup; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + i));
        tabs |= bitsOf(_mm_cmpeq_epi8(bytes, tab)) << i;
        lineFeeds |= bitsOf(_mm_cmpeq_epi8(bytes, lf)) << i;
        returns |= bitsOf(_mm_cmpeq_epi8(bytes, cr)) << i;
        ends = _mm_or_si128(ends, _mm_cmpeq_epi8(bytes, sentinel));
    }
    return bitsOf(ends) != 0;
#else
    const ByteClasses classes = Classify<ScanSet::Everything>(group);
    tabs = classes.specials & classes.blanks;
    lineFeeds = classes.lineFeeds;
    returns = classes.returns;
    return (classes.specials & ~classes.blanks & ~classes.lineFeeds) != 0;
#endif
}

// Both forms of the loop over the groups classify each group one group ahead, so that the
// branches that depend on its masks, whether it has events and how many, are decided early: a
// mispredicted branch then costs less of the work that follows it.
template <bool kCrLf>
ExpandKernel::Position RunBaseline(const ExpandKernel::Tables& tables, ExpandKernel::Position at,
                                   const char* outLimit) {
    const Shape shape = ShapeOf(tables);
    const char* in = at.in;
    char* out = at.out;
    std::uint32_t column = at.column;
    std::uint64_t afterCr = 0;
    std::uint64_t tabs = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
    bool ends = ClassifyBaseline(in, tabs, lineFeeds, returns);
    while (!ends && out <= outLimit) {
        // A group without a 0x1A lies before the sentinel, so the next one can be read.
        std::uint64_t nextTabs = 0;
        std::uint64_t nextLineFeeds = 0;
        std::uint64_t nextReturns = 0;
        const bool nextEnds = ClassifyBaseline(in + kGroup, nextTabs, nextLineFeeds, nextReturns);
        out = ConvertGroup<kCrLf, true>(shape, in, tabs, lineFeeds, returns, out, afterCr, column);
        in += kGroup;
        tabs = nextTabs;
        lineFeeds = nextLineFeeds;
        returns = nextReturns;
        ends = nextEnds;
    }
    return Stop(tables, in, out, afterCr, column);
}

#if MORVANTEL_EXPAND_AVX512
// The TABs, LFs and CRs of the group at `group`; returns its 0x1A bytes.
[[gnu::always_inline]] MORVANTEL_AVX512_TARGET inline std::uint64_t ClassifyAvx512(
    const char* group, std::uint64_t& tabs, std::uint64_t& lineFeeds, std::uint64_t& returns) {
    const __m512i bytes = _mm512_loadu_si512(group);
    tabs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\t'));
    lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    returns = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kScanSentinel));
}

template <bool kCrLf>
MORVANTEL_AVX512_TARGET ExpandKernel::Position RunAvx512(const ExpandKernel::Tables& tables,
                                                         ExpandKernel::Position at,
                                                         const char* outLimit) {
    const Shape shape = ShapeOf(tables);
    const char* in = at.in;
    char* out = at.out;
    std::uint32_t column = at.column;
    std::uint64_t afterCr = 0;
    std::uint64_t tabs = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
    std::uint64_t ends = ClassifyAvx512(in, tabs, lineFeeds, returns);
    while (ends == 0 && out <= outLimit) {
        // A group without a 0x1A lies before the sentinel, so the next one can be read.
        std::uint64_t nextTabs = 0;
        std::uint64_t nextLineFeeds = 0;
        std::uint64_t nextReturns = 0;
        const std::uint64_t nextEnds =
            ClassifyAvx512(in + kGroup, nextTabs, nextLineFeeds, nextReturns);
        out = ConvertGroup<kCrLf, false>(shape, in, tabs, lineFeeds, returns, out, afterCr, column);
        in += kGroup;
        tabs = nextTabs;
        lineFeeds = nextLineFeeds;
        returns = nextReturns;
        ends = nextEnds;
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
