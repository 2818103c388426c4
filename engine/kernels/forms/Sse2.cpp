// The SSE2 form: 16-byte vectors, which every x86-64 processor has, so that it needs no target
// region of its own. It builds on the portable form and does the classification and the writing of
// compressed groups sixteen bytes at a time.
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
#include "engine/kernels/forms/Sse2Returns.h"

#if MORVANTEL_X86_FORMS
#include <immintrin.h>

namespace morvantel::kernels::sse2 {

// All ones in the bytes of 16 whose bit is set in bits: each byte takes the byte of bits that
// holds its bit, by a multiplication, and then tests its own bit.
inline __m128i BytesOfBitsSse2(std::uint32_t bits) {
    constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
    const __m128i select = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    const __m128i spread = _mm_set_epi64x(static_cast<long long>(((bits >> 8) & 0xFF) * kEveryByte),
                                          static_cast<long long>((bits & 0xFF) * kEveryByte));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
}

// The 16 bytes at p, with TABs in place of the SPACEs whose bit is set in tabs.
inline __m128i WithTabsSse2(const char* p, std::uint64_t tabs) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i marked = BytesOfBitsSse2(static_cast<std::uint32_t>(tabs));
    return _mm_or_si128(_mm_andnot_si128(marked, bytes),
                        _mm_and_si128(marked, _mm_set1_epi8('\t')));
}

// One step of CompactSse2: the bytes whose distance has the bit kStep move down by kStep bytes.
template <int kStep>
[[gnu::always_inline]] inline void MoveDownSse2(__m128i& bytes, __m128i& distance) {
    const __m128i bit = _mm_set1_epi8(kStep);
    const __m128i moves = _mm_cmpeq_epi8(_mm_and_si128(distance, bit), bit);
    bytes = _mm_or_si128(_mm_andnot_si128(moves, bytes),
                         _mm_srli_si128(_mm_and_si128(moves, bytes), kStep));
    distance = _mm_or_si128(_mm_andnot_si128(moves, distance),
                            _mm_srli_si128(_mm_and_si128(moves, distance), kStep));
}

// Moves the bytes of 16 marked in kept together at the bottom, zeros behind them, and sets count
// to their number. Without a byte shuffle, each kept byte moves down by the number of bytes
// dropped before it, its distance, in steps of 1, 2, 4 and 8 bytes, each taken by the bytes whose
// distance has that bit. Distances grow along the bytes by less than the bytes lie apart, so no
// byte ever lands where another one stays.
inline __m128i CompactSse2(__m128i bytes, std::uint32_t kept, std::uint32_t& count) {
    const __m128i keptBytes = BytesOfBitsSse2(kept);
    const __m128i dropped = _mm_andnot_si128(keptBytes, _mm_set1_epi8(1));
    // The number of bytes dropped up to each byte, summed in four doubling steps.
    __m128i upTo = _mm_add_epi8(dropped, _mm_slli_si128(dropped, 1));
    upTo = _mm_add_epi8(upTo, _mm_slli_si128(upTo, 2));
    upTo = _mm_add_epi8(upTo, _mm_slli_si128(upTo, 4));
    upTo = _mm_add_epi8(upTo, _mm_slli_si128(upTo, 8));
    count = 16 - (static_cast<std::uint32_t>(_mm_extract_epi16(upTo, 7)) >> 8);
    __m128i distance = _mm_and_si128(_mm_sub_epi8(upTo, dropped), keptBytes);
    bytes = _mm_and_si128(bytes, keptBytes);
    MoveDownSse2<1>(bytes, distance);
    MoveDownSse2<2>(bytes, distance);
    MoveDownSse2<4>(bytes, distance);
    MoveDownSse2<8>(bytes, distance);
    return bytes;
}

struct Primitives : portable::Primitives {
    static constexpr bool kLineEndsWithRows = true;

    template <bool kSpaces, bool kWiderEnds>
    [[gnu::always_inline]] static GroupMasks Classify(const char* group) {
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
            if constexpr (kWiderEnds) {
                // A byte from 0x80 on has its top bit set, as a byte that compares equal has.
                ends = _mm_or_si128(ends, bytes);
            }
        }
        masks.ends = bitsOf(ends) != 0;
        return masks;
    }

    static std::uint64_t NonAscii(const char* group) { return NonAsciiBitsSse2(group); }

    // One store for each piece of 16 bytes and one for each LF, with no branch on how many LFs
    // there are up to two.
    [[gnu::always_inline]] static char* CopyWithReturns(const char* group, std::uint64_t lineFeeds,
                                                        char* out) {
        return CopyWithReturnsSse2(group, lineFeeds, out);
    }

    // Where no LF gets a CR, sixteen bytes at a time are moved together with CompactSse2 and
    // stored whole (or stored as they are, where all of them are kept, as in most text); the
    // output then moves on by the number kept, so that the next store overwrites the rest.
    // A group that keeps all its bytes and has at most two LFs that get a CR, as a group of prose
    // read with LF line ends mostly does, is copied around those LFs.
    //
    // Inlined into every loop. Left to GCC's budget for how much inlining may grow the unit, which
    // the loops of both rules and of every column loop share, it was inlined into a few loops and
    // called once a group from the others, and which were which changed with the number of loops;
    // inlined everywhere, compressing measured up to 12% faster, and nowhere 1% slower.
    [[gnu::always_inline]] static char* Write(const char* pos, const GroupOutput& output, bool,
                                              char* out) {
        if (output.rewrittenLineFeeds != 0 && output.kept == ~std::uint64_t{0}) {
            // With room behind it for CopyWithReturnsSse2 to read.
            alignas(16) char group[kGroupSize + 16];
            for (std::uint32_t i = 0; i < kGroupSize; i += 16) {
                _mm_store_si128(reinterpret_cast<__m128i*>(group + i),
                                WithTabsSse2(pos + i, output.tabs >> i));
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(group + kGroupSize), _mm_setzero_si128());
            return CopyWithReturnsSse2(group, output.rewrittenLineFeeds, out);
        }
        if (output.kept == ~std::uint64_t{0}) {
            return portable::WriteByteByByte(pos, output, out);
        }
        for (std::uint32_t i = 0; i < kGroupSize; i += 16) {
            __m128i bytes = WithTabsSse2(pos + i, output.tabs >> i);
            const auto kept = static_cast<std::uint32_t>((output.kept >> i) & 0xFFFF);
            const auto lineFeeds =
                static_cast<std::uint32_t>((output.rewrittenLineFeeds >> i) & 0xFFFF);
            if (lineFeeds != 0) {
                // The LFs that get a CR are marked with a byte that no group given here holds, so
                // that they can be found again among the bytes moved together.
                const __m128i marker = _mm_set1_epi8(kScanSentinel);
                const __m128i marked = BytesOfBitsSse2(lineFeeds);
                bytes =
                    _mm_or_si128(_mm_andnot_si128(marked, bytes), _mm_and_si128(marked, marker));
                std::uint32_t count = 16;
                if (kept != 0xFFFF) {
                    bytes = CompactSse2(bytes, kept, count);
                }
                const __m128i found = _mm_cmpeq_epi8(bytes, marker);
                bytes = _mm_or_si128(_mm_andnot_si128(found, bytes),
                                     _mm_and_si128(found, _mm_set1_epi8('\n')));
                out = PutWithReturnsSse2(bytes, count,
                                         static_cast<unsigned>(_mm_movemask_epi8(found)), out);
                continue;
            }
            if (kept == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
                out += 16;
                continue;
            }
            std::uint32_t count = 0;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), CompactSse2(bytes, kept, count));
            out += count;
        }
        return out;
    }
};

#include "engine/kernels/generic/Compress.h"
#include "engine/kernels/generic/Expand.h"
#include "engine/kernels/generic/Reindent.h"

}  // namespace morvantel::kernels::sse2

#endif
