// The portable form: plain C++, eight bytes at a time in 64-bit words, for any processor; the
// SSE2 form builds on it. Its primitives (Primitives.h) are written in this header so that the
// SSE2 form can take the ones it does not do better.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/kernels/ByteScan.h"
#include "engine/kernels/FewReturns.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/forms/Primitives.h"

namespace morvantel::kernels::portable {

// The last columns of the tab cells that begin behind the resets (TABs and LFs) of a group, for
// any width, one reset at a time.
inline std::uint64_t LastColumnsByReset(std::uint64_t resets, const CompressPlan& plan) {
    std::uint64_t marks = 0;
    for (; resets != 0; resets &= resets - 1) {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(resets));
        marks = (marks & BitsBelow(at)) | PatternFrom(plan.stopPattern, at + plan.width);
    }
    return marks;
}

// Writes the group's bytes that output keeps, with TABs and added CRs, eight bytes at a time where
// all of them are written as they are; elsewhere byte by byte, each written and then kept or
// overwritten (after a CR that is kept or overwritten likewise, where CRs are added), with no
// branch that depends on the text: where blanks are dense, such branches would be mispredicted at
// most of them.
inline char* WriteByteByByte(const char* pos, const GroupOutput& output, char* out) {
    // Copied, so that the compiler need not read them again after every byte that is stored.
    const std::uint64_t kept = output.kept;
    const std::uint64_t lineFeeds = output.rewrittenLineFeeds;
    char group[kGroupSize];
    std::memcpy(group, pos, kGroupSize);
    for (std::uint64_t tabs = output.tabs; tabs != 0; tabs &= tabs - 1) {
        group[std::countr_zero(tabs)] = '\t';
    }
    if (kept == ~std::uint64_t{0} && lineFeeds == 0) {
        std::memcpy(out, group, kGroupSize);  // the most common group in most text
        return out + kGroupSize;
    }
    if (lineFeeds == 0) {
        for (std::uint32_t i = 0; i < kGroupSize; i += 8) {
            if (((kept >> i) & 0xFF) == 0xFF) {
                std::memcpy(out, group + i, 8);
                out += 8;
                continue;
            }
            for (std::uint32_t at = i; at < i + 8; ++at) {
                *out = group[at];
                out += (kept >> at) & 1;
            }
        }
        return out;
    }
    for (std::uint32_t i = 0; i < kGroupSize; i += 8) {
        if (((kept >> i) & 0xFF) == 0xFF && ((lineFeeds >> i) & 0xFF) == 0) {
            std::memcpy(out, group + i, 8);
            out += 8;
            continue;
        }
        for (std::uint32_t at = i; at < i + 8; ++at) {
            *out = '\r';
            out += (lineFeeds >> at) & 1;
            *out = group[at];
            out += (kept >> at) & 1;
        }
    }
    return out;
}

struct Primitives {
    // The SPACEs come with the classification, which finds them anyway.
    template <bool kSpaces, bool kWiderEnds>
    static GroupMasks Classify(const char* group) {
        const ByteClasses classes = ClassifyPortable<ScanSet::Everything>(group);
        const std::uint64_t tabs = classes.specials & classes.blanks;
        GroupMasks masks{.tabs = tabs,
                         .spaces = classes.blanks & ~tabs,
                         .lineFeeds = classes.lineFeeds,
                         .returns = classes.returns,
                         .ends = (classes.specials & ~tabs & ~classes.lineFeeds) != 0};
        if constexpr (kWiderEnds) {
            masks.ends = masks.ends || AnyNonAsciiPortable(group);
        }
        return masks;
    }

    static std::uint64_t NonAscii(const char* group) { return NonAsciiBitsPortable(group); }

    // Without a byte shuffle, the line ends that expanding rewrites are events like the rows of
    // TABs, but in a group without TABs that has at most two of them.
    static constexpr bool kShuffles = false;
    static constexpr bool kOutOfLine = true;
    static constexpr bool kLoopsApart = false;
    static char* CopyWithReturns(const char* group, std::uint64_t lineFeeds, char* out) {
        return CopyWithFewReturns(group, lineFeeds, out);
    }
    static char* SpreadReturns(const char*, std::uint64_t, char* out) { return out; }

    static std::uint64_t LastColumns(std::uint64_t resets, const CompressPlan& plan) {
        return LastColumnsByReset(resets, plan);
    }
    static char* Write(const char* group, const GroupOutput& output, bool, char* out) {
        return WriteByteByByte(group, output, out);
    }
};

}  // namespace morvantel::kernels::portable
