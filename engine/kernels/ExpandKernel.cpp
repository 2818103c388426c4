#include "engine/kernels/ExpandKernel.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/kernels/ByteScan.h"
#include "engine/kernels/ByteShuffles.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/GroupColumns.h"

#if MORVANTEL_X86_FORMS
#include <immintrin.h>
#endif

namespace morvantel {
namespace {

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

// The fills of a line end and of a row of TABs side by side, so that an event's fill is found
// from the event's kind by arithmetic rather than by a branch.
alignas(64) constexpr Fill kCrLfOrSpaces[2] = {FillOf('\r', '\n', '\0'), kSpaces};
alignas(64) constexpr Fill kLfOrSpaces[2] = {FillOf('\n', '\0', '\0'), kSpaces};

// Writes count bytes of fill, and returns the new end of the output.
inline char* PutFill(char* out, const char* fill, std::size_t count) {
    std::memcpy(out, fill, kFill);
    for (std::size_t done = kFill; done < count; done += kFill) {
        std::memcpy(out + done, kSpaces.bytes, kFill);  // only SPACEs come in such numbers
    }
    return out + count;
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

// The TABs in a row from `at` of a group whose TABs are `tabs`; none where there is no TAB.
inline unsigned RowAt(std::uint64_t tabs, unsigned at) {
    return static_cast<unsigned>(std::countr_zero(~(tabs >> at)));
}

// The SPACEs of a row of TABs, the first one at the given distance from column 0: it ends at a
// stop, and so does each one after it, a whole tab width later.
inline std::size_t RowSpaces(const Shape& shape, unsigned distance, unsigned row) {
    return static_cast<std::size_t>(shape.tabWidthAt[distance]) + (row - 1) * shape.width;
}

// The TABs and the line ends written differently from how they are read are the group's events;
// several TABs in a row, common in indentation and between the columns of a table, are one. The
// bytes between events are copied as they are, an event is replaced by its fill, and a CR LF that
// becomes a lone LF loses its CR, which may be the last byte written for the group before. Every
// TAB and LF puts the next byte at column 0, modulo the tab width, so the column of an event is its
// distance from the last of them before it, or from the group's start when there is none.
//
// Converts the group at `group`, which has at least one event, and returns the output's new end.
template <LineEnding kEnding>
[[gnu::always_inline]] inline char* ConvertEvents(const Shape& shapeGiven, const char* group,
                                                  std::uint64_t tabs, std::uint64_t resets,
                                                  std::uint64_t rewrittenLineFeeds,
                                                  std::uint32_t startColumn, char* out) {
    // Where line ends are kept, no line end is rewritten, and every event is a row of TABs.
    constexpr bool kCrLf = kEnding == LineEnding::CrLf;
    const Shape shape = shapeGiven;
    const char* from = group;
    const auto copyUpTo = [&](unsigned at) {
        std::memcpy(out, from, kGroupSize);
        out += group + at - from;
    };
    std::uint64_t events = (tabs & ~(tabs << 1)) | rewrittenLineFeeds;
    // The first event is the only one that may have no reset before it in the group.
    const auto first = static_cast<unsigned>(std::countr_zero(events));
    const std::uint64_t prior = resets & (events - 1) & ~events;
    const unsigned firstDistance = prior != 0 ? first - 1 - HighestBit(prior) : first + startColumn;
    const unsigned firstRow = RowAt(tabs, first);
    copyUpTo(first);
    if (firstRow != 0) {
        out = PutFill(out, kSpaces.bytes, RowSpaces(shape, firstDistance, firstRow));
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
    if (rewrittenLineFeeds == 0) {
        // Only TABs, as in every file whose line ends are already the chosen ones.
        for (; events != 0; events &= events - 1) {
            const auto at = static_cast<unsigned>(std::countr_zero(events));
            const unsigned row = RowAt(tabs, at);
            copyUpTo(at);
            out = PutFill(out, kSpaces.bytes, RowSpaces(shape, distanceTo(at), row));
            from = group + at + row;
        }
    } else {
        // TABs and line ends follow each other at random, so the choice between them is made
        // with values rather than branches.
        // (Whether an event is a TAB is read from its bit rather than from its row's length:
        // the compiler would turn a comparison of the length into a branch.)
        const Fill* const fills = kCrLf ? kCrLfOrSpaces : kLfOrSpaces;
        constexpr std::size_t kLineEndSize = kCrLf ? 2 : 1;
        for (; events != 0; events &= events - 1) {
            const auto at = static_cast<unsigned>(std::countr_zero(events));
            const unsigned row = RowAt(tabs, at);
            const std::size_t isTab = (tabs >> at) & 1;
            const std::size_t spaces = RowSpaces(shape, distanceTo(at), row);
            copyUpTo(at);
            if constexpr (!kCrLf) {
                out -= isTab ^ 1;  // the CR of the CR LF
            }
            out = PutFill(out, fills[isTab].bytes,
                          kLineEndSize ^ ((kLineEndSize ^ spaces) & (0 - isTab)));
            from = group + at + row + (isTab ^ 1);
        }
    }
    copyUpTo(kGroupSize);
    return out;
}

// Converts the group at `group`, which has TABs, where its LFs marked in lineFeeds get a CR: the
// form first copies the group with those CRs added to a buffer, with a byte shuffle, and the rows
// of TABs are then the only events, as where the line ends are kept. A group with TABs and line
// ends to rewrite then costs little more than one with TABs alone. Returns the output's new end.
template <typename Form>
[[gnu::always_inline]] inline char* ConvertTabsAddingReturns(const Shape& shapeGiven,
                                                             const char* group, std::uint64_t tabs,
                                                             std::uint64_t resets,
                                                             std::uint64_t lineFeeds,
                                                             std::uint32_t startColumn, char* out) {
    // Room for the copy, and for reading two groups' length from anywhere in it.
    alignas(64) char spread[4 * kGroupSize];
    const char* const spreadEnd = Form::SpreadReturns(group, lineFeeds, spread);
    const Shape shape = shapeGiven;
    // Where a byte of the group lies in the copy: behind the CRs added before it.
    const auto spreadAt = [&](unsigned at) {
        return spread + at + static_cast<unsigned>(std::popcount(lineFeeds & BitsBelow(at)));
    };
    const char* from = spread;
    for (std::uint64_t rows = tabs & ~(tabs << 1); rows != 0; rows &= rows - 1) {
        const auto at = static_cast<unsigned>(std::countr_zero(rows));
        const unsigned row = RowAt(tabs, at);
        // Its distance from column 0: from the last TAB or LF before it, or, for the first row
        // when there is none, from the group's start.
        const std::uint64_t prior = resets & BitsBelow(at);
        const unsigned distance = prior != 0 ? at - 1 - HighestBit(prior) : at + startColumn;
        const char* const to = spreadAt(at);
        std::memcpy(out, from, kGroupSize);
        if (to - from > static_cast<std::ptrdiff_t>(kGroupSize)) {
            // Rows at either end of the group, with CRs added between them.
            std::memcpy(out + kGroupSize, from + kGroupSize, kGroupSize);
        }
        out += to - from;
        out = PutFill(out, kSpaces.bytes, RowSpaces(shape, distance, row));
        from = to + row;
    }
    std::memcpy(out, from, kGroupSize);
    std::memcpy(out + kGroupSize, from + kGroupSize, kGroupSize);
    return out + (spreadEnd - from);
}

// The portable and SSE2 forms convert the groups with events out of line: with their narrower
// registers, the loop over the groups would otherwise keep fewer of its values in registers.
template <LineEnding kEnding>
[[gnu::noinline]] char* ConvertEventsOutOfLine(const Shape& shape, const char* group,
                                               std::uint64_t tabs, std::uint64_t resets,
                                               std::uint64_t rewrittenLineFeeds,
                                               std::uint32_t startColumn, char* out) {
    return ConvertEvents<kEnding>(shape, group, tabs, resets, rewrittenLineFeeds, startColumn, out);
}

// Converts the group at `group`, whose TABs, LFs and CRs the masks mark, and returns the output's
// new end. Of its TABs, those marked in `tabs` are converted; the others, outside the scope, are
// copied as they are, but every TAB moves the column to a stop. afterCr tells whether the byte
// before the group is a CR, and column is the group's column; both are updated for the next group.
template <LineEnding kEnding, typename Form>
[[gnu::always_inline]] inline char* ConvertGroup(const Shape& shape, const char* group,
                                                 std::uint64_t tabs, std::uint64_t allTabs,
                                                 std::uint64_t lineFeeds, std::uint64_t returns,
                                                 char* out, std::uint64_t& afterCr,
                                                 std::uint32_t& column) {
    const std::uint64_t crBefore = (returns << 1) | afterCr;
    afterCr = returns >> 63;
    const std::uint64_t resets = allTabs | lineFeeds;
    const std::uint64_t rewrittenLineFeeds =
        kEnding == LineEnding::Keep
            ? 0
            : lineFeeds & (kEnding == LineEnding::CrLf ? ~crBefore : crBefore);
    if (kEnding == LineEnding::CrLf && tabs == 0 &&
        (Form::kShuffles || AtMostTwo(rewrittenLineFeeds))) {
        // No TABs, and LFs that get a CR, as in every line of prose read with LF line ends: the
        // same few copies or shuffles for every such group, whether it has an LF or not, cost
        // less than a step per line end and a branch that random line lengths make mispredict.
        out = Form::CopyWithReturns(group, rewrittenLineFeeds, out);
    } else if (Form::kShuffles && kEnding == LineEnding::CrLf && rewrittenLineFeeds != 0) {
        out = ConvertTabsAddingReturns<Form>(shape, group, tabs, resets, rewrittenLineFeeds, column,
                                             out);
    } else if ((tabs | rewrittenLineFeeds) == 0) {
        std::memcpy(out, group, kGroupSize);
        out += kGroupSize;
    } else {
        out = Form::kOutOfLine ? ConvertEventsOutOfLine<kEnding>(shape, group, tabs, resets,
                                                                 rewrittenLineFeeds, column, out)
                               : ConvertEvents<kEnding>(shape, group, tabs, resets,
                                                        rewrittenLineFeeds, column, out);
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
        return {in - 1, out - 1, column == 0 ? tables.width - 1 : column - 1, in};
    }
    return {in, out, column, in};
}

// The classifications of the forms: each finds a group's TABs, LFs and CRs and whether it holds
// a 0x1A. Only these four comparisons, rather than ByteScan's full classification: leaving out
// the SPACEs measured about a fifth faster on every corpus.
struct GroupMasks {
    std::uint64_t tabs = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
    bool ends = false;  // a 0x1A
    // Only where the scope is narrowed: the SPACEs, which tell where the leading blanks end.
    std::uint64_t spaces = 0;
    // The TABs that are converted: all of them, or those that the scope takes.
    std::uint64_t converted = 0;
    // Only in UTF-8 text: the bytes from 0x80 on, and whether the column behind the group is
    // unknown.
    std::uint64_t wider = 0;
    bool unknownAfter = false;
};

// Without a byte shuffle, a form converts the line ends that it rewrites as events, but in a group
// without TABs that has at most two of them.
struct NoShuffles {
    static constexpr bool kShuffles = false;
    static char* CopyWithReturns(const char* group, std::uint64_t lineFeeds, char* out) {
        return CopyWithFewReturns(group, lineFeeds, out);
    }
    static char* SpreadReturns(const char*, std::uint64_t, char* out) { return out; }
};

struct PortableForm : NoShuffles {
    static constexpr bool kOutOfLine = true;

    static std::uint64_t NonAscii(const char* group) { return NonAsciiBitsPortable(group); }

    // The SPACEs come with the classification, which finds them anyway.
    template <bool kSpaces>
    static GroupMasks Classify(const char* group) {
        const ByteClasses classes = ClassifyPortable<ScanSet::Everything>(group);
        const std::uint64_t tabs = classes.specials & classes.blanks;
        GroupMasks masks{tabs, classes.lineFeeds, classes.returns,
                         (classes.specials & ~tabs & ~classes.lineFeeds) != 0};
        masks.spaces = classes.blanks & ~tabs;
        return masks;
    }
};

#if MORVANTEL_X86_FORMS
struct Sse2Form : NoShuffles {
    static std::uint64_t NonAscii(const char* group) { return NonAsciiBitsSse2(group); }

    static constexpr bool kOutOfLine = true;

    template <bool kSpaces>
    static GroupMasks Classify(const char* group) {
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i sentinel = _mm_set1_epi8(kScanSentinel);
        const auto bitsOf = [](__m128i hits) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
        };
        GroupMasks masks;
        __m128i ends = _mm_setzero_si128();
        for (std::size_t i = 0; i < kGroupSize; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + i));
            masks.tabs |= bitsOf(_mm_cmpeq_epi8(bytes, tab)) << i;
            masks.lineFeeds |= bitsOf(_mm_cmpeq_epi8(bytes, lf)) << i;
            masks.returns |= bitsOf(_mm_cmpeq_epi8(bytes, cr)) << i;
            if constexpr (kSpaces) {
                masks.spaces |= bitsOf(_mm_cmpeq_epi8(bytes, space)) << i;
            }
            ends = _mm_or_si128(ends, _mm_cmpeq_epi8(bytes, sentinel));
        }
        masks.ends = bitsOf(ends) != 0;
        return masks;
    }
};

// The bytes of a group equal to value, one bit each, from its two halves. (A lambda would not
// take the target attribute of the function around it.)
[[gnu::always_inline]] MORVANTEL_TARGET_AVX2 inline std::uint64_t EqualBitsAvx2(__m256i low,
                                                                                __m256i high,
                                                                                char value) {
    const __m256i wanted = _mm256_set1_epi8(value);
    const auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    const auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return (std::uint64_t{highBits} << 32) | lowBits;
}

// Copies the group with a CR put before each LF marked in lineFeeds, eight bytes at a time. Where
// each eight go follows from the LFs before them, not from the store before, so that the stores
// need not wait for each other.
MORVANTEL_TARGET_AVX2 inline char* CopyWithReturnsAvx2(const char* group, std::uint64_t lineFeeds,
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

struct Avx2Form {
    static constexpr bool kOutOfLine = false;
    static constexpr bool kShuffles = true;

    // A group with more LFs than CopyWithFewReturns takes is shuffled eight bytes at a time.
    MORVANTEL_TARGET_AVX2 static inline char* CopyWithReturns(const char* group,
                                                              std::uint64_t lineFeeds, char* out) {
        return AtMostTwo(lineFeeds) ? CopyWithFewReturns(group, lineFeeds, out)
                                    : CopyWithReturnsAvx2(group, lineFeeds, out);
    }

    // Groups with TABs have more line ends, as a rule, and take the shuffles.
    MORVANTEL_TARGET_AVX2 static inline char* SpreadReturns(const char* group,
                                                            std::uint64_t lineFeeds, char* out) {
        return CopyWithReturnsAvx2(group, lineFeeds, out);
    }

    MORVANTEL_TARGET_AVX2 static inline std::uint64_t NonAscii(const char* group) {
        return NonAsciiBitsAvx2(group);
    }

    template <bool kSpaces>
    MORVANTEL_TARGET_AVX2 static inline GroupMasks Classify(const char* group) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 32));
        GroupMasks masks{EqualBitsAvx2(low, high, '\t'), EqualBitsAvx2(low, high, '\n'),
                         EqualBitsAvx2(low, high, '\r'),
                         EqualBitsAvx2(low, high, kScanSentinel) != 0};
        if constexpr (kSpaces) {
            masks.spaces = EqualBitsAvx2(low, high, ' ');
        }
        return masks;
    }
};

struct Avx512Form {
    static constexpr bool kOutOfLine = false;
    static constexpr bool kShuffles = true;

    MORVANTEL_TARGET_AVX512 static inline char* CopyWithReturns(const char* group,
                                                                std::uint64_t lineFeeds,
                                                                char* out) {
        return WriteWithReturnsAvx512(_mm512_loadu_si512(group), ~std::uint64_t{0}, lineFeeds, out);
    }

    MORVANTEL_TARGET_AVX512 static inline char* SpreadReturns(const char* group,
                                                              std::uint64_t lineFeeds, char* out) {
        return CopyWithReturns(group, lineFeeds, out);
    }

    MORVANTEL_TARGET_AVX512 static inline std::uint64_t NonAscii(const char* group) {
        return _mm512_movepi8_mask(_mm512_loadu_si512(group));
    }

    template <bool kSpaces>
    MORVANTEL_TARGET_AVX512 static inline GroupMasks Classify(const char* group) {
        const __m512i bytes = _mm512_loadu_si512(group);
        GroupMasks masks{_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\t')),
                         _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')),
                         _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')),
                         _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kScanSentinel)) != 0};
        if constexpr (kSpaces) {
            masks.spaces = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '));
        }
        return masks;
    }
};
#endif

// Classifies the group at `group` and marks the TABs that are converted. Where the scope is
// narrowed, those are the TABs among the leading blanks, or the others (scopeFlip all ones);
// leadingBefore tells whether the group goes on with leading blanks, and is updated for the next.
template <bool kScoped, typename Form>
[[gnu::always_inline]] inline GroupMasks ClassifyGroup(const char* group, bool& leadingBefore,
                                                       std::uint64_t scopeFlip) {
    GroupMasks masks = Form::template Classify<kScoped>(group);
    masks.converted = masks.tabs;
    if constexpr (kScoped) {
        const std::uint64_t leading =
            LeadingBlanks(masks.tabs | masks.spaces, masks.lineFeeds, leadingBefore);
        leadingBefore = LeadingAfter(leading, masks.lineFeeds);
        masks.converted &= leading ^ scopeFlip;
    }
    return masks;
}

// Ends masks at a group of UTF-8 text with a TAB whose column counting bytes would get wrong.
template <typename Form>
[[gnu::always_inline]] inline void CheckColumns(const char* group, bool unknownBefore,
                                                GroupMasks& masks) {
    masks.wider = Form::NonAscii(group);
    const ColumnCount count =
        CountColumns(masks.wider, masks.tabs | masks.lineFeeds, masks.converted, unknownBefore);
    masks.ends = masks.ends | (count == ColumnCount::Wrong);
    masks.unknownAfter = count == ColumnCount::Unknown;
}

// The loop over the groups, the same for every form. It classifies each group one group ahead, so
// that the branches that depend on its masks, whether it has events and how many, are decided
// early: a mispredicted branch then costs less of the work that follows it. The narrower forms
// convert the groups with events out of line: with their narrower registers, the loop would
// otherwise keep fewer of its values in registers.
//
// In UTF-8 text the kernel also stops at a group with a TAB whose column it cannot count, and
// wherever it stops while the column is unknown (GroupColumns.h), it goes back to where that
// began: the bytes from there on are neither TABs nor line ends, so they were copied as they are
// and are taken back as they are.
template <LineEnding kEnding, bool kUtf8, bool kScoped, typename Form>
[[gnu::always_inline]] inline ExpandKernel::Position RunGroups(const ExpandKernel::Tables& tables,
                                                               ExpandKernel::Position at,
                                                               bool leading, const char* outLimit) {
    const Shape shape = ShapeOf(tables);
    const std::uint64_t scopeFlip = tables.scopeFlip;
    const char* in = at.in;
    char* out = at.out;
    std::uint32_t column = at.column;
    std::uint64_t afterCr = 0;
    // (No lambda for classifying: it would not take the target attribute of the function around
    // it, and the form's classification would no longer be inlined.)
    GroupMasks masks = ClassifyGroup<kScoped, Form>(in, leading, scopeFlip);
    bool unknown = false;  // the column behind the last group converted
    ExpandKernel::Position unknownFrom{};
    if constexpr (kUtf8) {
        CheckColumns<Form>(in, false, masks);
    }
    while (!masks.ends && out <= outLimit) {
        // A group without a 0x1A lies before the sentinel, so the next one can be read.
        GroupMasks next = ClassifyGroup<kScoped, Form>(in + kGroupSize, leading, scopeFlip);
        if constexpr (kUtf8) {
            CheckColumns<Form>(in + kGroupSize, masks.unknownAfter, next);
            if (masks.unknownAfter) {
                const std::uint64_t resets = masks.tabs | masks.lineFeeds;
                if (resets != 0 || !unknown) {
                    const UnknownFrom from = FindUnknownFrom(masks.wider, resets, column);
                    unknownFrom = {in + from.at, nullptr, shape.columnAt[from.columns]};
                }
            }
            unknown = masks.unknownAfter;
        }
        out = ConvertGroup<kEnding, Form>(shape, in, masks.converted, masks.tabs, masks.lineFeeds,
                                          masks.returns, out, afterCr, column);
        in += kGroupSize;
        masks = next;
    }
    if (kUtf8 && unknown) {
        unknownFrom.out = out - (in - unknownFrom.in);
        unknownFrom.reached = in;
        return unknownFrom;
    }
    return Stop(tables, in, out, afterCr, column);
}

// One function per form, each compiled for its own instructions.
template <LineEnding kEnding, bool kUtf8, bool kScoped>
ExpandKernel::Position RunPortable(const ExpandKernel::Tables& tables, ExpandKernel::Position at,
                                   bool leading, const char* outLimit) {
    return RunGroups<kEnding, kUtf8, kScoped, PortableForm>(tables, at, leading, outLimit);
}

#if MORVANTEL_X86_FORMS
template <LineEnding kEnding, bool kUtf8, bool kScoped>
ExpandKernel::Position RunSse2(const ExpandKernel::Tables& tables, ExpandKernel::Position at,
                               bool leading, const char* outLimit) {
    return RunGroups<kEnding, kUtf8, kScoped, Sse2Form>(tables, at, leading, outLimit);
}

template <LineEnding kEnding, bool kUtf8, bool kScoped>
[[gnu::flatten]] MORVANTEL_TARGET_AVX2 ExpandKernel::Position RunAvx2(
    const ExpandKernel::Tables& tables, ExpandKernel::Position at, bool leading,
    const char* outLimit) {
    return RunGroups<kEnding, kUtf8, kScoped, Avx2Form>(tables, at, leading, outLimit);
}

template <LineEnding kEnding, bool kUtf8, bool kScoped>
[[gnu::flatten]] MORVANTEL_TARGET_AVX512 ExpandKernel::Position RunAvx512(
    const ExpandKernel::Tables& tables, ExpandKernel::Position at, bool leading,
    const char* outLimit) {
    return RunGroups<kEnding, kUtf8, kScoped, Avx512Form>(tables, at, leading, outLimit);
}
#endif

template <LineEnding kEnding, bool kUtf8, bool kScoped>
ExpandKernel::Position RunForm(Form form, const ExpandKernel::Tables& tables,
                               ExpandKernel::Position at, bool leading, const char* outLimit) {
    switch (form) {
#if MORVANTEL_X86_FORMS
        case Form::Avx512:
            return RunAvx512<kEnding, kUtf8, kScoped>(tables, at, leading, outLimit);
        case Form::Avx2:
            return RunAvx2<kEnding, kUtf8, kScoped>(tables, at, leading, outLimit);
        case Form::Sse2:
            return RunSse2<kEnding, kUtf8, kScoped>(tables, at, leading, outLimit);
#endif
        default:
            return RunPortable<kEnding, kUtf8, kScoped>(tables, at, leading, outLimit);
    }
}

}  // namespace

ExpandKernel::ExpandKernel(std::uint32_t width, LineEnding lineEnding, Form form, bool utf8,
                           Scope scope)
    : m_form(form),
      m_lineEnding(lineEnding),
      m_utf8(utf8),
      m_scoped(scope != Scope::All),
      m_groupOutputBound(kGroupSize * std::max<std::size_t>(width, 2) + 2 * kFill),
      m_tables{width,
               static_cast<std::uint32_t>(kGroupSize % width),
               scope == Scope::Alignment ? ~std::uint64_t{0} : 0,
               {},
               {}} {
    for (std::size_t distance = 0; distance < m_tables.columnAt.size(); ++distance) {
        m_tables.columnAt[distance] = static_cast<std::uint8_t>(distance % width);
        m_tables.tabWidthAt[distance] = static_cast<std::uint8_t>(width - distance % width);
    }
}

ExpandKernel::Position ExpandKernel::Run(Position at, bool leading, const char* outLimit) const {
    const auto run = [&]<LineEnding kEnding>() {
        const auto withScope = [&]<bool kUtf8>() {
            return m_scoped
                       ? RunForm<kEnding, kUtf8, true>(m_form, m_tables, at, leading, outLimit)
                       : RunForm<kEnding, kUtf8, false>(m_form, m_tables, at, leading, outLimit);
        };
        return m_utf8 ? withScope.template operator()<true>()
                      : withScope.template operator()<false>();
    };
    switch (m_lineEnding) {
        case LineEnding::CrLf:
            return run.template operator()<LineEnding::CrLf>();
        case LineEnding::Lf:
            return run.template operator()<LineEnding::Lf>();
        case LineEnding::Keep:
            break;
    }
    return run.template operator()<LineEnding::Keep>();
}

}  // namespace morvantel
