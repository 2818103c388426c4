// Finds the next of the few bytes that the conversion treats specially, many bytes at a time.
//
// Both directions copy long stretches of text unchanged, and what they must stop at is a small
// fixed set: TAB, LF and 0x1A, and SPACE as well when SPACEs become TABs. A scan of sixteen bytes
// per step finds them far faster than a look at every byte, and leaves the bytes in between to be
// copied in bulk.
//
// The scan has no length: it runs until it meets a special byte. The caller puts a 0x1A right
// behind its data as a sentinel, which ends every scan at the latest there, and keeps
// kScanOverread readable bytes behind that sentinel, since a step loads a whole group of bytes
// before it knows where the first special one lies.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MORVANTEL_SCAN_SSE2 1
#endif

namespace morvantel {

// Which bytes end a scan besides TAB, LF and 0x1A, which end every scan.
enum class ScanSet {
    TabLfEnd,       // expanding TABs: SPACEs are plain text there
    TabLfEndSpace,  // compressing SPACEs: each SPACE may begin a run
};

// Bytes that must be readable behind the sentinel. It covers the widest load of any scan below
// and the sixteen-byte copies that the converter makes from the same buffer.
inline constexpr std::size_t kScanOverread = 64;

inline constexpr char kScanSentinel = '\x1A';

// Returns the first byte at or after p that belongs to the set. Portable: eight bytes per step in
// a 64-bit word, each comparison made with the borrow trick that flags a byte equal to zero. A
// borrow can flag a byte wrongly only above a byte that really matches, so the lowest flag is
// always right.
template <ScanSet kSet>
const char* FindSpecialPortable(const char* p) {
    if constexpr (std::endian::native != std::endian::little) {
        for (;; ++p) {
            const char byte = *p;
            if (byte == '\t' || byte == '\n' || byte == kScanSentinel ||
                (kSet == ScanSet::TabLfEndSpace && byte == ' ')) {
                return p;
            }
        }
    } else {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHighs = 0x8080808080808080u;
        const auto flags = [](std::uint64_t word, unsigned char value) {
            const std::uint64_t x = word ^ (kOnes * value);
            return (x - kOnes) & ~x & kHighs;
        };
        for (;; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            std::uint64_t hits = flags(word, '\t') | flags(word, '\n') | flags(word, 0x1A);
            if constexpr (kSet == ScanSet::TabLfEndSpace) {
                hits |= flags(word, ' ');
            }
            if (hits != 0) {
                return p + std::countr_zero(hits) / 8;
            }
        }
    }
}

#if MORVANTEL_SCAN_SSE2
// The same with SSE2, which every x86-64 processor has: sixteen bytes per step.
template <ScanSet kSet>
const char* FindSpecialSse2(const char* p) {
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i end = _mm_set1_epi8(kScanSentinel);
    const __m128i space = _mm_set1_epi8(' ');
    for (;; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lf));
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, end));
        if constexpr (kSet == ScanSet::TabLfEndSpace) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, space));
        }
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return p + std::countr_zero(mask);
        }
    }
}
#endif

// The scan the converter uses: the fastest one this build has.
template <ScanSet kSet>
inline const char* FindSpecial(const char* p) {
#if MORVANTEL_SCAN_SSE2
    return FindSpecialSse2<kSet>(p);
#else
    return FindSpecialPortable<kSet>(p);
#endif
}

}  // namespace morvantel
