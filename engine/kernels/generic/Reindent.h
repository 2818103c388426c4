// Re-indentation, whole groups of 64 bytes at a time: the algorithm, written once for every form.
// It is included inside each form's namespace, behind the form's Primitives
// (forms/Primitives.h: GroupPrimitives), so that all of it is compiled for that form's
// instructions; it therefore has no include guard and includes nothing itself. Its one entry
// point is Reindent (ReindentKernel.h).
//
// Only the leading blanks of a line change. A group's LFs and blanks give its line starts that
// are blanks, where the runs to rewrite begin; the bytes before, between and behind the runs go
// out in fixed copies of a group, and each run is replaced by one fixed copy of a row of TABs and
// SPACEs from the plan, of which as many bytes are kept as the run's column asks. The column of
// a run of TABs followed by SPACEs, which nearly all indentation is, follows from two counts of
// its bits; only a run with a SPACE before a TAB is read a byte at a time. Each group is classified
// one group ahead, so that a run that reaches the end of its group is measured in the masks of
// both, without a branch on whether it does (a sixth of the runs in source text, at random), and
// the group behind it goes on behind the run.
//
// A form whose primitives ask for it (UnitPrimitives) takes a unit of several groups at a time
// instead (RunUnits), with one loop over all the unit's runs, and single groups where a unit
// cannot be taken.

static_assert(GroupPrimitives<Primitives>);

namespace reindent {

// What a group's conversion reads of the plan, in a local copy: the output is written through
// char pointers, which as far as the compiler knows may point at the plan, so that it would read
// the plan again after every write.
struct Shape {
    std::uint64_t fromWidth;
    const ReindentPlan::Written* writtenAt;
    const char (*rows)[kGroupSize];
};

// The column that the count blanks at start reach, read at the plan's width: runTabs marks the
// TABs among them, bit 0 for the one at start.
[[gnu::always_inline]] inline std::uint64_t ColumnOf(const Shape& shape, const char* start,
                                                     std::uint64_t runTabs, unsigned count) {
    const auto leadingTabs = static_cast<unsigned>(std::countr_zero(~runTabs));
    if ((runTabs >> leadingTabs) == 0) [[likely]] {
        // TABs first, then SPACEs: each TAB a whole level, each SPACE a column.
        return leadingTabs * shape.fromWidth + (count - leadingTabs);
    }
    std::uint64_t column = 0;
    for (const char* p = start; p < start + count; ++p) {
        column = *p == ' ' ? column + 1 : column + shape.fromWidth - column % shape.fromWidth;
    }
    return column;
}

// Copies [from, to), at most a group, as one fixed copy of a group: the bytes behind `to` are
// readable, and those written behind the output's new end are overwritten later.
[[gnu::always_inline]] inline char* CopyShort(char* out, const char* from, const char* to) {
    std::memcpy(out, from, kGroupSize);
    return out + (to - from);
}

// Writes the blanks for leading blanks that reach column, and returns the output's new end.
[[gnu::always_inline]] inline char* PutBlanks(const ReindentPlan& plan, const Shape& shape,
                                              char* out, std::uint64_t column) {
    if (column < kReindentKnownColumns) [[likely]] {
        const ReindentPlan::Written written = shape.writtenAt[column];
        if (written.bytes <= kGroupSize) [[likely]] {
            std::memcpy(out, shape.rows[written.tabs], kGroupSize);
            return out + written.bytes;
        }
    }
    return PutDeepBlanks(plan, out, column);
}

// The loop over the groups. It stops before a group with a 0x1A or one that reaches past inLimit,
// and when the output has passed outLimit, with everything before the position it hands
// back written; and at a run of blanks that may go on past the group behind its own (64 blanks
// or more) or up to a 0x1A, which the caller reads on from its start.
[[gnu::always_inline]] inline KernelPosition RunGroups(const ReindentPlan& plan, KernelPosition at,
                                                       const char* inLimit, const char* outLimit) {
    const Shape shape{plan.fromWidth, plan.writtenAt.data(), plan.rows};
    const char* group = at.in;
    const char* from = group;  // the first byte not yet written, never before group
    char* out = at.out;
    // Whether the group begins a line: the byte before it is an LF.
    std::uint64_t lineStart = at.leading ? 1 : 0;
    const auto stop = [&](const char* reached) {
        return KernelPosition{
            .in = from, .out = out, .leading = from == group && lineStart != 0, .reached = reached};
    };
    GroupMasks masks = Primitives::template Classify<true, false>(group);
    for (;;) {
        if (out > outLimit) {
            return stop(nullptr);
        }
        if (masks.ends || group + kGroupSize > inLimit) {
            return stop(group);
        }
        // The group ends by inLimit, before the 0x1A behind it, so the next one can be read; a
        // run that reaches the group's end goes on among its blanks.
        const GroupMasks next = Primitives::template Classify<true, false>(group + kGroupSize);
        const std::uint64_t blanks = masks.tabs | masks.spaces;
        const std::uint64_t nextBlanks = next.tabs | next.spaces;
        std::uint64_t starts = ((masks.lineFeeds << 1) | lineStart) & blanks;
        lineStart = masks.lineFeeds >> 63;
        for (; starts != 0; starts &= starts - 1) {
            const auto bit = static_cast<unsigned>(std::countr_zero(starts));
            const char* const start = group + bit;
            // The masks of the pair of groups from bit on; (x << 1) << (63 - bit) is
            // x << (64 - bit) without a shift by 64.
            const std::uint64_t runBlanks = (blanks >> bit) | ((nextBlanks << 1) << (63 - bit));
            const auto count = static_cast<unsigned>(std::countr_zero(~runBlanks));
            if (count == kGroupSize || (next.ends && start[count] == kScanSentinel)) [[unlikely]] {
                // The run may go on past where the kernel may look.
                out = CopyShort(out, from, start);
                from = start;
                return KernelPosition{.in = start, .out = out, .leading = true, .reached = group};
            }
            const std::uint64_t runTabs =
                ((masks.tabs >> bit) | ((next.tabs << 1) << (63 - bit))) & BitsBelow(count);
            const std::uint64_t column = ColumnOf(shape, start, runTabs, count);
            out = CopyShort(out, from, start);
            out = PutBlanks(plan, shape, out, column);
            from = start + count;
        }
        // The rest of the group; where a run went on past it, the next group begins behind it.
        const char* const nextGroup = group + kGroupSize;
        std::memcpy(out, from, kGroupSize);
        out += from < nextGroup ? nextGroup - from : 0;
        from = from < nextGroup ? nextGroup : from;
        group = nextGroup;
        masks = next;
    }
}

// Copies [from, to), which may be longer than a group, in fixed copies of a group: two of them
// always, more only for a longer stretch, rare where most lines are indented.
[[gnu::always_inline]] inline char* CopyLong(char* out, const char* from, const char* to) {
    std::memcpy(out, from, kGroupSize);
    std::memcpy(out + kGroupSize, from + kGroupSize, kGroupSize);
    const auto length = static_cast<std::size_t>(to - from);
    if (length > 2 * kGroupSize) [[unlikely]] {
        for (std::size_t copied = 2 * kGroupSize; copied < length; copied += kGroupSize) {
            std::memcpy(out + copied, from + copied, kGroupSize);
        }
    }
    return out + length;
}

// The same loop over units of a few groups (P::kReindentGroups), in a form that asks for it
// (UnitPrimitives). The loop over a unit's line starts then ends once for all its groups: its
// end, after a number of starts that falls at random (0 to 3 a group in source text), is
// mispredicted about once a unit rather than once a group, which was most of the time that
// re-indentation took beyond the indentation alone. The unit's line starts are first listed as
// their positions by the form's ListPositions, and each run's masks are picked from those of the
// unit's groups by the group it begins in, so that no branch depends on which group that is;
// the bytes before a run, which may be more than a group, go out in fixed copies of a group.
// Where a unit cannot be taken (a 0x1A in it or in the group behind it, inLimit within it, or
// less room than its groups may write), the loop over single groups goes on from there.
template <typename P>
[[gnu::always_inline]] inline KernelPosition RunUnits(const ReindentPlan& plan, KernelPosition at,
                                                      const char* inLimit, const char* outLimit) {
    constexpr std::size_t kGroups = P::kReindentGroups;
    static_assert(kGroups >= 2 && kGroups * kGroupSize <= 65536, "a position is two bytes");
    constexpr std::size_t kUnitSize = kGroups * kGroupSize;
    const Shape shape{plan.fromWidth, plan.writtenAt.data(), plan.rows};
    const char* group = at.in;
    const char* from = group;  // the first byte not yet written, never before group
    char* out = at.out;
    std::uint64_t lineStart = at.leading ? 1 : 0;
    // Room for every position of a unit and for the group's length that ListPositions may
    // write behind the last.
    alignas(64) std::uint16_t positions[kUnitSize + kGroupSize];
    // Each group may write groupOutputBound bytes from where it starts, and outLimit leaves room
    // for one: the unit's runs take no more in all than as many runs in as many single groups,
    // and its fixed copies reach no further behind its output's end than theirs.
    const std::size_t room = (kGroups - 1) * plan.groupOutputBound;
    for (;;) {
        if (out > outLimit || static_cast<std::size_t>(outLimit - out) < room ||
            group + kUnitSize > inLimit) {
            break;
        }
        // The unit's groups end by inLimit, so the group behind them can be read, which a run
        // that reaches the unit's end goes on into. Where none of them holds a 0x1A, the first
        // one lies behind all of them, and a fixed copy of two groups from any byte of the unit
        // reads no further than the 64 bytes readable behind it.
        bool ends = false;
        std::size_t listed = 0;
        std::uint64_t lineFeedBefore = lineStart;
        // The masks of the unit's groups and the one behind it, from which each run's are
        // picked by the group it begins in.
        std::uint64_t blanks[kGroups + 1];
        std::uint64_t tabs[kGroups + 1];
        for (std::size_t i = 0; i <= kGroups; ++i) {
            const GroupMasks masks = P::template Classify<true, false>(group + i * kGroupSize);
            blanks[i] = masks.tabs | masks.spaces;
            tabs[i] = masks.tabs;
            ends |= masks.ends;
            if (i < kGroups) {
                const std::uint64_t starts = ((masks.lineFeeds << 1) | lineFeedBefore) & blanks[i];
                lineFeedBefore = masks.lineFeeds >> 63;
                P::ListPositions(starts, static_cast<std::uint16_t>(i * kGroupSize),
                                 positions + listed);
                listed += static_cast<std::size_t>(std::popcount(starts));
            }
        }
        if (ends) {
            break;  // the single groups take it, up to the 0x1A
        }
        lineStart = lineFeedBefore;
        for (std::size_t i = 0; i < listed; ++i) {
            const std::size_t position = positions[i];
            const std::size_t index = position / kGroupSize;
            const auto bit = static_cast<unsigned>(position % kGroupSize);
            const char* const start = group + position;
            // The masks of the start's group and the one behind it from bit on;
            // (x << 1) << (63 - bit) is x << (64 - bit) without a shift by 64.
            const std::uint64_t runBlanks =
                (blanks[index] >> bit) | ((blanks[index + 1] << 1) << (63 - bit));
            const auto count = static_cast<unsigned>(std::countr_zero(~runBlanks));
            out = CopyLong(out, from, start);
            from = start;
            if (count == kGroupSize) [[unlikely]] {
                // The run may go on past where the kernel may look.
                return KernelPosition{.in = start, .out = out, .leading = true, .reached = group};
            }
            const std::uint64_t runTabs =
                ((tabs[index] >> bit) | ((tabs[index + 1] << 1) << (63 - bit))) & BitsBelow(count);
            out = PutBlanks(plan, shape, out, ColumnOf(shape, start, runTabs, count));
            from = start + count;
        }
        // The rest of the unit; where a run went on past it, the next unit begins behind it.
        const char* const nextUnit = group + kUnitSize;
        if (from < nextUnit) {
            out = CopyLong(out, from, nextUnit);
            from = nextUnit;
        }
        group = nextUnit;
    }
    // The single groups from here: from is a line start only where it is the unit's start.
    return RunGroups(
        plan, KernelPosition{.in = from, .out = out, .leading = from == group && lineStart != 0},
        inLimit, outLimit);
}

}  // namespace reindent

// Re-indents group after group from at.in, as long as a group holds no 0x1A and ends by inLimit,
// and the output has not passed outLimit. The bytes from inLimit on are no blanks, and a 0x1A
// lies at inLimit or behind it, with kScanOverread readable bytes behind it (ByteScan.h), which
// a run of blanks that ends at inLimit may go on past. Everything before at.in must have been
// written; at.in must not lie among a
// line's leading blanks, but may begin a line, which at.leading then tells. Each group may write
// plan.groupOutputBound bytes from where it starts. Hands back where it stopped, with leading set
// where that begins a line, and reached null where it stopped for room; where it stopped at a run
// of blanks, at.in is the run's start.
KernelPosition Reindent(const ReindentPlan& plan, KernelPosition at, const char* inLimit,
                        const char* outLimit) {
    if constexpr (UnitPrimitives<Primitives>) {
        return reindent::RunUnits<Primitives>(plan, at, inLimit, outLimit);
    } else {
        return reindent::RunGroups(plan, at, inLimit, outLimit);
    }
}
