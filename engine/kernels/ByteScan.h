// Finds the next of the few bytes that the conversion treats specially, many bytes at a time.
//
// Both directions copy long stretches of text unchanged, and what they must stop at is a small
// fixed set: TAB, LF and 0x1A, and SPACE as well when SPACEs become TABs. Comparing sixteen bytes
// per instruction finds them far faster than a look at every byte, and leaves the bytes in between
// to be copied in bulk.
//
// A classification looks at 64 bytes at once and returns a bit mask per class of byte. It has no
// length: the caller puts a 0x1A right behind its data as a sentinel, so that a group that reaches
// past the data always shows a special byte where the data ends, and keeps kScanOverread readable
// bytes behind that sentinel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/Forms.h"
#include "engine/kernels/GroupBits.h"

#if MORVANTEL_X86_FORMS
#include <immintrin.h>
#endif

namespace morvantel {

// Whether a classification also marks the blanks, which only compressing SPACEs needs.
enum class ScanSet {
    Specials,             // TAB, LF and 0x1A
    SpecialsAndBlanks,    // and, separately, TAB and SPACE
    SpecialsAndLineEnds,  // and, separately, LF and CR
    Everything,           // all of the above
};

// Bytes that must be readable behind the sentinel. It covers the 64 bytes that a classification
// loads from any position up to the sentinel, and the fixed 64-byte copies that the converter
// makes from the same buffer.
inline constexpr std::size_t kScanOverread = 64;

inline constexpr char kScanSentinel = '\x1A';

// One bit per byte of a 64-byte group, bit i for the byte at p + i.
struct ByteClasses {
    std::uint64_t specials = 0;   // TAB, LF, 0x1A
    std::uint64_t blanks = 0;     // TAB, SPACE; only for ScanSet::SpecialsAndBlanks, Everything
    std::uint64_t lineFeeds = 0;  // LF; only for ScanSet::SpecialsAndLineEnds, Everything
    std::uint64_t returns = 0;    // CR; only for ScanSet::SpecialsAndLineEnds, Everything
};

// Portable classification: eight bytes at a time in a 64-bit word. A byte equal to the one looked
// for becomes zero under the exclusive or, and the zero test below sets exactly its high bit
// (without the borrow that would let a neighbour be flagged as well); a multiplication then
// gathers the eight high bits into one byte of the mask.
template <ScanSet kSet>
ByteClasses ClassifyPortable(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
    const auto equal = [](std::uint64_t word, unsigned char value) {
        const std::uint64_t x = word ^ (kOnes * value);
        return ~(((x & kLows) + kLows) | x | kLows);
    };
    // Moves the high bit of byte k to bit k: each of the eight partial products lands on its own
    // bit, so no carry can disturb the result.
    const auto gather = [](std::uint64_t highBits) {
        return (highBits >> 7) * 0x0102040810204080u >> 56;
    };
    ByteClasses classes;
    for (std::size_t i = 0; i < kGroupSize; i += 8) {
        // Byte k of the group goes to bits 8k to 8k + 7 on every processor; compilers turn this
        // into one load where the byte order already agrees.
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            word |= std::uint64_t{static_cast<unsigned char>(p[i + k])} << (8 * k);
        }
        const std::uint64_t tabs = equal(word, '\t');
        const std::uint64_t lineFeeds = equal(word, '\n');
        classes.specials |= gather(tabs | lineFeeds | equal(word, 0x1A)) << i;
        if constexpr (kSet == ScanSet::SpecialsAndBlanks || kSet == ScanSet::Everything) {
            classes.blanks |= gather(tabs | equal(word, ' ')) << i;
        }
        if constexpr (kSet == ScanSet::SpecialsAndLineEnds || kSet == ScanSet::Everything) {
            classes.lineFeeds |= gather(lineFeeds) << i;
            classes.returns |= gather(equal(word, '\r')) << i;
        }
    }
    return classes;
}

#if MORVANTEL_X86_FORMS
// The same with SSE2, which every x86-64 processor has: sixteen bytes per comparison.
template <ScanSet kSet>
ByteClasses ClassifySse2(const char* p) {
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i end = _mm_set1_epi8(kScanSentinel);
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto bitsOf = [](__m128i hits) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
    };
    ByteClasses classes;
    for (std::size_t i = 0; i < kGroupSize; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i tabs = _mm_cmpeq_epi8(bytes, tab);
        const __m128i lineFeeds = _mm_cmpeq_epi8(bytes, lf);
        classes.specials |=
            bitsOf(_mm_or_si128(_mm_or_si128(tabs, lineFeeds), _mm_cmpeq_epi8(bytes, end))) << i;
        if constexpr (kSet == ScanSet::SpecialsAndBlanks || kSet == ScanSet::Everything) {
            classes.blanks |= bitsOf(_mm_or_si128(tabs, _mm_cmpeq_epi8(bytes, space))) << i;
        }
        if constexpr (kSet == ScanSet::SpecialsAndLineEnds || kSet == ScanSet::Everything) {
            classes.lineFeeds |= bitsOf(lineFeeds) << i;
            classes.returns |= bitsOf(_mm_cmpeq_epi8(bytes, cr)) << i;
        }
    }
    return classes;
}
#endif

// The classification the converter's steps use, the one that the form's line in kFormTable names
// (StepsOf): the portable one for the portable form, which must not depend on any vector
// instructions, and SSE2 for the x86 forms.
template <ScanSet kSet>
inline ByteClasses Classify(Form form, const char* p) {
    switch (StepsOf(form)) {
        case StepScan::Portable:
            break;
        case StepScan::Sse2:
#if MORVANTEL_X86_FORMS
            return ClassifySse2<kSet>(p);
#else
            break;  // no x86 form is in this build, and the table names no SSE2 steps
#endif
    }
    return ClassifyPortable<kSet>(p);
}

// The bytes of a 64-byte group that UTF-8 text needs a look at: every byte from 0x80 on (outside
// ASCII, where a byte and a column may part), and among them the lead bytes 0xC0 to 0xFF, the only
// ones that can begin a character of several bytes. A continuation byte (0x80 to 0xBF) belongs to
// the character before it, or is a stray byte of one column of its own.
struct NonAsciiBytes {
    std::uint64_t any = 0;
    std::uint64_t leads = 0;
};

inline NonAsciiBytes FindNonAsciiPortable(const char* p) {
    NonAsciiBytes found;
    for (std::size_t i = 0; i < kGroupSize; ++i) {
        const auto byte = static_cast<unsigned char>(p[i]);
        found.any |= std::uint64_t{byte >= 0x80} << i;
        found.leads |= std::uint64_t{byte >= 0xC0} << i;
    }
    return found;
}

// The bytes from 0x80 on, one bit each, gathered eight at a time as ClassifyPortable does.
inline std::uint64_t NonAsciiBitsPortable(const char* p) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kGroupSize; i += 8) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            word |= std::uint64_t{static_cast<unsigned char>(p[i + k])} << (8 * k);
        }
        bits |= (((word & 0x8080808080808080u) >> 7) * 0x0102040810204080u >> 56) << i;
    }
    return bits;
}

// Whether any byte of the group is from 0x80 on: the top bits of its words, or-ed together.
inline bool AnyNonAsciiPortable(const char* p) {
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < kGroupSize; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, 8);  // the byte order does not matter to an or of all bits
        any |= word;
    }
    return (any & 0x8080808080808080u) != 0;
}

#if MORVANTEL_X86_FORMS
inline NonAsciiBytes FindNonAsciiSse2(const char* p) {
    // As signed bytes, the bytes from 0x80 on are the negative ones, and the lead bytes among them
    // those above -65 (0xBF).
    const __m128i lastContinuation = _mm_set1_epi8(static_cast<char>(0xBF));
    NonAsciiBytes found;
    for (std::size_t i = 0; i < kGroupSize; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto any = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        const auto aboveContinuation =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, lastContinuation)));
        found.any |= std::uint64_t{any} << i;
        found.leads |= std::uint64_t{any & aboveContinuation} << i;
    }
    return found;
}

inline std::uint64_t NonAsciiBitsSse2(const char* p) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kGroupSize; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(bytes))} << i;
    }
    return bits;
}

#endif

// The same two, chosen as Classify chooses.
inline std::uint64_t NonAsciiBits(Form form, const char* p) {
    switch (StepsOf(form)) {
        case StepScan::Portable:
            break;
        case StepScan::Sse2:
#if MORVANTEL_X86_FORMS
            return NonAsciiBitsSse2(p);
#else
            break;
#endif
    }
    return NonAsciiBitsPortable(p);
}

inline NonAsciiBytes FindNonAscii(Form form, const char* p) {
    switch (StepsOf(form)) {
        case StepScan::Portable:
            break;
        case StepScan::Sse2:
#if MORVANTEL_X86_FORMS
            return FindNonAsciiSse2(p);
#else
            break;
#endif
    }
    return FindNonAsciiPortable(p);
}

}  // namespace morvantel
