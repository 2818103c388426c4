// What the two kernels share with their callers and with the forms that carry them out.
//
// A kernel converts whole groups of 64 bytes, each in one pass over its bit masks (GroupBits.h),
// from a position the caller gives up to the first group it cannot take: one that holds a 0x1A
// (the scan's sentinel behind the block is one) or, in UTF-8 text, one whose columns it cannot
// count, or until its output has reached the limit the caller set. The caller converts that group
// with its steps and hands back to the kernel behind it.
//
// Every kernel is written once (generic/) and carried out by each form (forms/), compiled for the
// form's instructions; the kernel's class takes the form's entry point from kFormTable (Forms.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/Conversion.h"
#include "engine/Forms.h"
#include "engine/kernels/GroupBits.h"

namespace morvantel::kernels {

// Where a conversion stands, given to a kernel and handed back by it.
struct KernelPosition {
    const char* in = nullptr;  // the next byte to read
    char* out = nullptr;       // the next byte to write
    std::uint32_t column = 0;  // the column of the byte at in, modulo the tab width
    // Where the scope is narrowed: every byte of the line before in is a blank.
    bool leading = false;
    // Compressing by the dialog's rule: the byte at in follows a replaced run, and is copied
    // without being examined. The rule of a TAB for every stop never sets it.
    bool behindReplacedRun = false;
    // Handed back: where the group begins that the kernel stopped at, when it stopped at one rather
    // than for room. Started again before it, the kernel would only stop there once more.
    const char* reached = nullptr;
};

// How a kernel's loop over the groups counts columns. Both UTF-8 column models have two loops:
// text without a byte from 0x80 on has one column a byte as in the bytes model, so the bytes
// model's loop takes it, and stops at the first group with such a byte as it stops at a 0x1A;
// the other loop goes on from there through groups with such bytes (GroupColumns.h). Text
// without a byte from 0x80 on then costs what it costs in the bytes model: the only work added
// to a group is one more test among those that tell whether it holds a 0x1A.
enum class ColumnLoop : std::uint8_t {
    Bytes,       // the bytes model: every byte is one column
    Ascii,       // UTF-8 text, up to the first group with a byte from 0x80 on
    Characters,  // UTF-8 text, through groups with bytes from 0x80 on
};

// Expanding writes the SPACEs of a row of TABs, and a line end, as a fixed copy of this many bytes.
inline constexpr std::size_t kExpandFill = 64;

// The most that compressing writes for one group: a run left open by the group before, a CR, and
// the group with a CR added before every byte, or the 130 bytes that CopyWithFewReturns may write.
// The last store of the AVX2 form may reach 16 bytes past the last 8 bytes it takes from the
// group, which stays inside this.
inline constexpr std::size_t kCompressGroupOutput = 32 + 1 + 2 * kGroupSize + 2;

// What expanding TABs needs to know of the options, worked out once.
struct ExpandPlan {
    std::uint32_t width = 0;
    // The most that one group may write, from where it starts: a row of SPACEs for each of its
    // bytes, and the fixed copies beyond.
    std::size_t groupOutputBound = 0;
    std::uint32_t groupColumns = 0;  // a group's length modulo the tab width
    LineEnding lineEnding = LineEnding::CrLf;
    ColumnLoop columns = ColumnLoop::Bytes;
    bool scoped = false;
    // All ones where the scope is what follows the leading blanks, which turns the mask of the
    // leading blanks into that of the blanks converted; zero otherwise.
    std::uint64_t scopeFlip = 0;
    // For a distance d from a position of column 0 (up to 63 plus a column), d modulo the tab
    // width, and the width of a TAB at that distance.
    std::array<std::uint8_t, 144> columnAt{};
    std::array<std::uint8_t, 144> tabWidthAt{};
};

// What compressing SPACEs needs to know of the options, worked out once.
struct CompressPlan {
    std::uint32_t width = 0;        // 2 to 32, so that an open run is shorter than half a group
    std::uint64_t stopPattern = 0;  // a bit at every multiple of the width
    int spreadSteps = 0;            // doubling steps that cover a run of width - 1 SPACEs
    LineEnding lineEnding = LineEnding::CrLf;
    SpaceToTabRule rule = SpaceToTabRule::Dialog;
    // In UTF-8 text, the compression, which counts one byte as one column, also stops at the
    // first group with a byte from 0x80 on (Ascii), or at a group whose bytes from 0x80 on come
    // before a SPACE in the same line (Characters).
    ColumnLoop columns = ColumnLoop::Bytes;
    // Only the leading blanks of each line are converted (scopeFlip zero), or only the rest
    // (scopeFlip all ones, which turns the mask of the leading blanks into that of the others).
    bool scoped = false;
    std::uint64_t scopeFlip = 0;
    // For a byte's distance d (1 to 127) from the last TAB or LF before it: all ones where the
    // byte is in the last column of its tab cell, which is where d is a multiple of the width.
    alignas(64) unsigned char lastColumnAt[128] = {};
};

// The entry points of the given form, which this build must have (CanRun).
FormEntryPoints EntryPointsOf(Form form);

}  // namespace morvantel::kernels
