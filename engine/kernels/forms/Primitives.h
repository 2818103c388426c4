// What a form must supply to carry out the kernels: a few primitives over one group of 64 bytes,
// stated as concepts. Each form (Portable.h, Sse2.cpp, Avx2.cpp, Avx512.cpp) defines them as the
// static members of a struct named Primitives in a namespace of its own, inside one target region
// for its instructions, and then includes the kernels' generic code (generic/), which uses them.
//
// A new form is one file like those, one enumerator in Form and one line in kFormTable
// (engine/Forms.h) with its name, features, steps and entry points (doc/hacking.md).
#pragma once

#include <concepts>
#include <cstdint>

#include "engine/kernels/Kernel.h"

namespace morvantel::kernels {

// A group's bytes that the kernels look at, one bit per byte: bit i for the byte at group + i.
struct GroupMasks {
    std::uint64_t tabs = 0;
    std::uint64_t spaces = 0;  // only where asked for: expanding needs them for a scope alone
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
    // The group holds a 0x1A, or where the classification is asked to stop at them (the
    // ColumnLoop::Ascii loops), a byte from 0x80 on.
    bool ends = false;
};

// What compressing writes for a group.
struct GroupOutput {
    std::uint32_t spacesBefore = 0;  // SPACEs of a run that the group before left open
    std::uint32_t returnBefore = 0;  // 1 for a CR that the group before left open
    // 1 for a SPACE that ended its cell alone at the end of the group before, which is written
    // as aloneByte: a TAB where a blank follows it, otherwise the SPACE itself. Only the rule of
    // a TAB for every stop leaves one open.
    std::uint32_t aloneBefore = 0;
    char aloneByte = ' ';
    std::uint64_t kept = 0;                // the group's bytes that are written
    std::uint64_t tabs = 0;                // of those, the SPACEs that are written as TABs
    std::uint64_t rewrittenLineFeeds = 0;  // the LFs that are written with a CR before them
};

// What both kernels use.
template <typename P>
concept GroupPrimitives = requires(const char* group) {
    // The group's TABs, LFs, CRs and whether it holds a 0x1A (or, where kWiderEnds asks, a byte
    // from 0x80 on), and its SPACEs where kSpaces asks: leaving them out where they are not
    // needed measured about a fifth faster.
    { P::template Classify<false, false>(group) } -> std::same_as<GroupMasks>;
    { P::template Classify<true, false>(group) } -> std::same_as<GroupMasks>;
    { P::template Classify<false, true>(group) } -> std::same_as<GroupMasks>;
    { P::template Classify<true, true>(group) } -> std::same_as<GroupMasks>;
    // The group's bytes from 0x80 on.
    { P::NonAscii(group) } -> std::same_as<std::uint64_t>;
};

// What expanding TABs uses besides.
template <typename P>
concept ExpandPrimitives = GroupPrimitives<P> &&
    requires(const char* group, std::uint64_t lineFeeds, char* out) {
    // Whether the form has a byte shuffle: it then adds CRs to a whole group at once, and the
    // rows of TABs are the only events left.
    { P::kShuffles } -> std::convertible_to<bool>;
    // Whether groups with events are converted out of line, which keeps more of the loop's
    // values in the registers of the narrower forms.
    { P::kOutOfLine } -> std::convertible_to<bool>;
    // Whether each choice of the options has its expansion loop over the groups in a function of
    // its own (the compression's loops always have one). Inlined together, the loops share one
    // allocation of the registers: the wider forms then keep the column, the output's limit and
    // the masks of the loop that runs on the stack, while the narrower ones, given a loop alone,
    // keep fewer of its values in registers.
    { P::kLoopsApart } -> std::convertible_to<bool>;
    // Copies the group with a CR put before each LF marked in lineFeeds; returns the new end.
    { P::CopyWithReturns(group, lineFeeds, out) } -> std::same_as<char*>;
    // The same into a buffer from which the rows of TABs are then cut; only with kShuffles.
    { P::SpreadReturns(group, lineFeeds, out) } -> std::same_as<char*>;
};

// What compressing SPACEs uses besides.
template <typename P>
concept CompressPrimitives = GroupPrimitives<P> &&
    requires(const char* group, std::uint64_t resets, const CompressPlan& plan,
             const GroupOutput& output, bool addsReturns, char* out) {
    // The last columns of the tab cells that begin behind the
    // group's resets (TABs and LFs), for a width above eight.
    { P::LastColumns(resets, plan) } -> std::same_as<std::uint64_t>;
    // Writes what output keeps of the group; returns the new end.
    { P::Write(group, output, addsReturns, out) } -> std::same_as<char*>;
};

// What a form supplies to re-indent several groups at a time (generic/Reindent.h: RunUnits),
// which measured faster in the AVX-512 form alone.
template <typename P>
concept UnitPrimitives = GroupPrimitives<P> &&
    requires(std::uint64_t starts, std::uint16_t first, std::uint16_t* list) {
    // How many groups a unit has, at least two; a position within a unit is 16 bits.
    { P::kReindentGroups } -> std::convertible_to<std::size_t>;
    // Writes first + i for each bit i set in starts, in order, from list on; it may write up to
    // a group's length of bytes.
    P::ListPositions(starts, first, list);
};

}  // namespace morvantel::kernels
