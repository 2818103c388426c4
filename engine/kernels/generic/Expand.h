// Expanding TABs, whole groups of 64 bytes at a time, each converted in one pass: the algorithm,
// written once for every form. It is included inside each form's namespace, behind the form's
// Primitives (forms/Primitives.h: ExpandPrimitives), so that all of it is compiled for that form's
// instructions; it therefore has no include guard and includes nothing itself. Its one entry point
// is Expand (Kernel.h).
//
// A group is copied to the output in pieces cut at its rows of TABs and at the line ends that
// must be written differently from how they are read; each piece is a fixed 64-byte copy, and
// each row a fixed copy of SPACEs, so a group costs a few stores per row, and a group without
// either costs one. Where LFs get a CR, the forms with a byte shuffle add the CRs to the whole
// group first, and then only the rows of TABs cut it. The column of a row follows from the last
// TAB or LF before it in the same group, found in the bit masks, so no column is counted from
// byte to byte either.

static_assert(ExpandPrimitives<Primitives>);

namespace expand {

// The SPACEs of a row of TABs are written as a fixed copy of kFill, of which only as many as
// needed are kept; a line end is written the same way. Longer rows take more copies.
constexpr std::size_t kFill = kExpandFill;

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
// For the forms that write a line end and the row of TABs right behind it as one event.
alignas(64) constexpr Fill kCrLfThenSpacesOrSpaces[2] = {FillOf('\r', '\n', ' '), kSpaces};

// Whether the form writes a CR LF and the row of TABs right behind it, as each indented line
// begins, as one event (its Primitives' kLineEndsWithRows).
template <typename P>
constexpr bool LineEndsWithRows() {
    if constexpr (requires { P::kLineEndsWithRows; }) {
        return P::kLineEndsWithRows;
    } else {
        return false;
    }
}

// Writes count bytes of fill, and returns the new end of the output.
inline char* PutFill(char* out, const char* fill, std::size_t count) {
    std::memcpy(out, fill, kFill);
    for (std::size_t done = kFill; done < count; done += kFill) {
        std::memcpy(out + done, kSpaces.bytes, kFill);  // only SPACEs come in such numbers
    }
    return out + count;
}

// What a group's conversion reads of the plan, in a local copy: the output is written through
// char pointers, which as far as the compiler knows may point at the plan, so that it would
// read it again after every write.
struct Shape {
    std::uint32_t width;
    std::uint32_t groupColumns;
    const std::uint8_t* columnAt;
    const std::uint8_t* tabWidthAt;
};

inline Shape ShapeOf(const ExpandPlan& plan) {
    return {plan.width, plan.groupColumns, plan.columnAt.data(), plan.tabWidthAt.data()};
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

// The distance from column 0 of the byte at `at` of a group whose column is startColumn, given
// the resets before it (prior): from the last of them, or from the group's start where there is
// none. It is found without a branch, since whether there is one changes from group to group in
// indentation and blank lines: prior | 1 gives HighestBit a bit to find where there is none, as
// if a reset stood at the group's first byte, and the rest of the distance (startColumn + 1) is
// then added with a mask.
inline unsigned DistanceAt(unsigned at, std::uint64_t prior, std::uint32_t startColumn) {
    const unsigned noPrior = 0u - static_cast<unsigned>(prior == 0);
    return at - 1 - HighestBit(prior | 1) + ((startColumn + 1) & noPrior);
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
    // Where the form pairs them, a row of TABs right behind a line end that gets a CR is that
    // line end's event.
    constexpr bool kPairs = kCrLf && LineEndsWithRows<Primitives>();
    std::uint64_t events =
        (tabs & ~(tabs << 1) & ~(kPairs ? rewrittenLineFeeds << 1 : 0)) | rewrittenLineFeeds;
    // The first event is the only one that may have no reset before it in the group.
    const auto first = static_cast<unsigned>(std::countr_zero(events));
    const std::uint64_t prior = resets & (events - 1) & ~events;
    const unsigned firstDistance = DistanceAt(first, prior, startColumn);
    const unsigned firstRow = RowAt(tabs, first);
    copyUpTo(first);
    if (firstRow != 0) {
        out = PutFill(out, kSpaces.bytes, RowSpaces(shape, firstDistance, firstRow));
    } else if constexpr (kPairs) {
        // The row behind it, if any, begins at column 0.
        const auto rowBehind = static_cast<unsigned>(std::countr_zero(~((tabs >> first) >> 1)));
        const std::size_t spaces = rowBehind != 0 ? RowSpaces(shape, 0, rowBehind) : 0;
        out = PutFill(out, kCrLfThenSpacesOrSpaces[0].bytes, 2 + spaces);
        from = group + first + 1 + rowBehind;
    } else if constexpr (kCrLf) {
        std::memcpy(out, "\r\n", 2);
        out += 2;
    } else {
        out[-1] = '\n';  // in place of the CR of the CR LF
    }
    if (!kPairs || firstRow != 0) {
        from = group + first + std::max(firstRow, 1u);
    }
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
        if constexpr (kPairs) {
            // A line end's row, behind it, begins at column 0: its distance is 0, and its fill
            // the CR LF and then SPACEs, with none where it has no row.
            for (; events != 0; events &= events - 1) {
                const auto at = static_cast<unsigned>(std::countr_zero(events));
                const std::size_t isTab = (tabs >> at) & 1;
                const std::size_t isLineEnd = isTab ^ 1;
                const auto row =
                    static_cast<unsigned>(std::countr_zero(~((tabs >> at) >> isLineEnd)));
                const unsigned distance = distanceTo(at) & (0u - static_cast<unsigned>(isTab));
                // Counted in 32 bits, so that a line end without a row, whose distance is 0 and
                // row 0, has a tab width less one tab width, 0, with no test.
                const std::uint32_t spaces =
                    std::uint32_t{shape.tabWidthAt[distance]} + (row - 1) * shape.width;
                copyUpTo(at);
                out = PutFill(out, kCrLfThenSpacesOrSpaces[isTab].bytes, spaces + 2 * isLineEnd);
                from = group + at + row + isLineEnd;
            }
            copyUpTo(kGroupSize);
            return out;
        }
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
[[gnu::always_inline]] inline char* ConvertTabsAddingReturns(const Shape& shapeGiven,
                                                             const char* group, std::uint64_t tabs,
                                                             std::uint64_t resets,
                                                             std::uint64_t lineFeeds,
                                                             std::uint32_t startColumn, char* out) {
    // Room for the copy, and for reading two groups' length from anywhere in it.
    alignas(64) char spread[4 * kGroupSize];
    const char* const spreadEnd = Primitives::SpreadReturns(group, lineFeeds, spread);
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
        const unsigned distance = DistanceAt(at, prior, startColumn);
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

// The groups with events, for the forms that convert them out of line (kOutOfLine).
template <LineEnding kEnding>
[[gnu::noinline]] char* ConvertEventsOutOfLine(const Shape& shape, const char* group,
                                               std::uint64_t tabs, std::uint64_t resets,
                                               std::uint64_t rewrittenLineFeeds,
                                               std::uint32_t startColumn, char* out) {
    return ConvertEvents<kEnding>(shape, group, tabs, resets, rewrittenLineFeeds, startColumn, out);
}

// Whether the form P chooses the column behind a group with a mask rather than a conditional
// (kSelectsColumnByValue, which only the forms that want it define). With CR LF written or kept,
// GCC compiles the conditional as a branch on whether the group has a TAB or an LF, which
// mispredicts in prose, where about one group in twelve has neither, at random.
template <typename P>
constexpr bool SelectsColumnByValue() {
    if constexpr (requires { P::kSelectsColumnByValue; }) {
        return P::kSelectsColumnByValue;
    } else {
        return false;
    }
}

// Converts the group at `group`, whose TABs, LFs and CRs the masks mark, and returns the output's
// new end. Of its TABs, those marked in `tabs` are converted; the others, outside the scope, are
// copied as they are, but every TAB moves the column to a stop. afterCr tells whether the byte
// before the group is a CR, and column is the group's column; both are updated for the next group.
template <LineEnding kEnding>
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
    if (kEnding == LineEnding::CrLf && tabs == 0) {
        // No TABs, and LFs that get a CR, as in every line of prose read with LF line ends: the
        // same few copies or shuffles for every such group, whether it has an LF or not, cost
        // less than a step per line end and a branch that random line lengths make mispredict.
        out = Primitives::CopyWithReturns(group, rewrittenLineFeeds, out);
    } else if (Primitives::kShuffles && kEnding == LineEnding::CrLf && rewrittenLineFeeds != 0) {
        out = ConvertTabsAddingReturns(shape, group, tabs, resets, rewrittenLineFeeds, column, out);
    } else if ((tabs | rewrittenLineFeeds) == 0) {
        std::memcpy(out, group, kGroupSize);
        out += kGroupSize;
    } else {
        out = Primitives::kOutOfLine
                  ? ConvertEventsOutOfLine<kEnding>(shape, group, tabs, resets, rewrittenLineFeeds,
                                                    column, out)
                  : ConvertEvents<kEnding>(shape, group, tabs, resets, rewrittenLineFeeds, column,
                                           out);
    }
    // The column behind the last reset, or the group's own column carried over the whole group,
    // both found before one of them is chosen.
    const std::uint32_t behindReset = shape.columnAt[63 - HighestBit(resets | 1)];
    std::uint32_t carried = column + shape.groupColumns;
    carried = carried >= shape.width ? carried - shape.width : carried;
    // (With LF written, GCC makes the choice a conditional move by itself.)
    if constexpr (SelectsColumnByValue<Primitives>() && kEnding != LineEnding::Lf) {
        const std::uint32_t carriedMask = 0u - static_cast<std::uint32_t>(resets == 0);
        column = (behindReset & ~carriedMask) | (carried & carriedMask);
    } else {
        column = resets != 0 ? behindReset : carried;
    }
    return out;
}

// Where the kernel stops, at in: the group there is the caller's.
inline KernelPosition Stop(const ExpandPlan& plan, const char* in, char* out, std::uint64_t afterCr,
                           std::uint32_t column) {
    if (afterCr != 0) {
        // The CR is taken back, output and column alike, as if the last group had ended
        // before it.
        return {.in = in - 1,
                .out = out - 1,
                .column = column == 0 ? plan.width - 1 : column - 1,
                .reached = in};
    }
    return {.in = in, .out = out, .column = column, .reached = in};
}

// A group's masks as the loop over the groups keeps them.
struct ExpandMasks : GroupMasks {
    // The TABs that are converted: all of them, or those that the scope takes.
    std::uint64_t converted = 0;
    // Only in UTF-8 text: the bytes from 0x80 on, and whether the column behind the group is
    // unknown.
    std::uint64_t wider = 0;
    bool unknownAfter = false;
};

// Classifies the group at `group` and marks the TABs that are converted. Where the scope is
// narrowed, those are the TABs among the leading blanks, or the others (scopeFlip all ones);
// leadingBefore tells whether the group goes on with leading blanks, and is updated for the next.
template <bool kScoped, ColumnLoop kColumns>
[[gnu::always_inline]] inline ExpandMasks ClassifyGroup(const char* group, bool& leadingBefore,
                                                        std::uint64_t scopeFlip) {
    ExpandMasks masks{Primitives::template Classify<kScoped, kColumns == ColumnLoop::Ascii>(group)};
    masks.converted = masks.tabs;
    if constexpr (kScoped) {
        const std::uint64_t blanks = masks.tabs | masks.spaces;
        const std::uint64_t leading = LeadingBlanks(blanks, masks.lineFeeds, leadingBefore);
        // Expanding a group of prose takes fewer cycles than the chain of LeadingBlanks.
        leadingBefore = LeadingAfterEarly(blanks, masks.lineFeeds, leadingBefore);
        masks.converted &= leading ^ scopeFlip;
    }
    return masks;
}

// Ends masks at a group of UTF-8 text with a TAB whose column counting bytes would get wrong.
[[gnu::always_inline]] inline void CheckColumns(const char* group, bool unknownBefore,
                                                ExpandMasks& masks) {
    masks.wider = Primitives::NonAscii(group);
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
template <LineEnding kEnding, ColumnLoop kColumns, bool kScoped>
[[gnu::always_inline]] inline KernelPosition RunGroups(const ExpandPlan& plan, KernelPosition at,
                                                       const char* outLimit) {
    constexpr bool kUtf8 = kColumns == ColumnLoop::Characters;
    const Shape shape = ShapeOf(plan);
    const std::uint64_t scopeFlip = plan.scopeFlip;
    const char* in = at.in;
    char* out = at.out;
    std::uint32_t column = at.column;
    bool leading = at.leading;
    std::uint64_t afterCr = 0;
    ExpandMasks masks = ClassifyGroup<kScoped, kColumns>(in, leading, scopeFlip);
    bool unknown = false;  // the column behind the last group converted
    KernelPosition unknownFrom{};
    if constexpr (kUtf8) {
        CheckColumns(in, false, masks);
    }
    while (!masks.ends && out <= outLimit) {
        // A group without a 0x1A lies before the sentinel, so the next one can be read.
        ExpandMasks next = ClassifyGroup<kScoped, kColumns>(in + kGroupSize, leading, scopeFlip);
        if constexpr (kUtf8) {
            CheckColumns(in + kGroupSize, masks.unknownAfter, next);
            if (masks.unknownAfter) {
                const std::uint64_t resets = masks.tabs | masks.lineFeeds;
                if (resets != 0 || !unknown) {
                    const UnknownFrom from = FindUnknownFrom(masks.wider, resets, column);
                    unknownFrom = {.in = in + from.at, .column = shape.columnAt[from.columns]};
                }
            }
            unknown = masks.unknownAfter;
        }
        out = ConvertGroup<kEnding>(shape, in, masks.converted, masks.tabs, masks.lineFeeds,
                                    masks.returns, out, afterCr, column);
        in += kGroupSize;
        masks = next;
    }
    if (kUtf8 && unknown) {
        unknownFrom.out = out - (in - unknownFrom.in);
        unknownFrom.reached = in;
        return unknownFrom;
    }
    return Stop(plan, in, out, afterCr, column);
}

// RunGroups in a function of its own, for the forms with kLoopsApart.
template <LineEnding kEnding, ColumnLoop kColumns, bool kScoped>
[[gnu::noinline]] KernelPosition RunGroupsApart(const ExpandPlan& plan, KernelPosition at,
                                                const char* outLimit) {
    return RunGroups<kEnding, kColumns, kScoped>(plan, at, outLimit);
}

// The functions below choose the loop for what the plan holds, one option each, from the outside
// in (RunGroupsBy followed by the option), and end at RunGroups, apart or inline as the form keeps
// its loops. The bytes model's loop in UTF-8 text is apart in every form, so that the forms whose
// other loops share a function keep their allocation of the registers as it was without it.
template <LineEnding kEnding, ColumnLoop kColumns, bool kScoped>
KernelPosition RunGroupsApartOrInline(const ExpandPlan& plan, KernelPosition at,
                                      const char* outLimit) {
    return Primitives::kLoopsApart || kColumns == ColumnLoop::Ascii
               ? RunGroupsApart<kEnding, kColumns, kScoped>(plan, at, outLimit)
               : RunGroups<kEnding, kColumns, kScoped>(plan, at, outLimit);
}

template <LineEnding kEnding, ColumnLoop kColumns>
KernelPosition RunGroupsByScope(const ExpandPlan& plan, KernelPosition at, const char* outLimit) {
    return plan.scoped ? RunGroupsApartOrInline<kEnding, kColumns, true>(plan, at, outLimit)
                       : RunGroupsApartOrInline<kEnding, kColumns, false>(plan, at, outLimit);
}

template <LineEnding kEnding>
KernelPosition RunGroupsByColumns(const ExpandPlan& plan, KernelPosition at, const char* outLimit) {
    switch (plan.columns) {
        case ColumnLoop::Bytes:
            return RunGroupsByScope<kEnding, ColumnLoop::Bytes>(plan, at, outLimit);
        case ColumnLoop::Ascii:
            return RunGroupsByScope<kEnding, ColumnLoop::Ascii>(plan, at, outLimit);
        case ColumnLoop::Characters:
            return RunGroupsByScope<kEnding, ColumnLoop::Characters>(plan, at, outLimit);
    }
    return at;
}

}  // namespace expand

// Converts group after group from at.in, as long as a group holds no 0x1A (nor, in UTF-8 text, a
// byte from 0x80 on before a TAB in its line) and the output has not passed outLimit. Everything
// before at.in must have been written, and the byte before at.in must not be a CR that an LF at
// at.in completes; the position returned meets both conditions too, and in UTF-8 text lies where
// the column is known. Each group may write plan.groupOutputBound bytes from where it
// starts, beyond the bytes it adds to the output.
KernelPosition Expand(const ExpandPlan& plan, KernelPosition at, const char* outLimit) {
    switch (plan.lineEnding) {
        case LineEnding::CrLf:
            return expand::RunGroupsByColumns<LineEnding::CrLf>(plan, at, outLimit);
        case LineEnding::Lf:
            return expand::RunGroupsByColumns<LineEnding::Lf>(plan, at, outLimit);
        case LineEnding::Keep:
            return expand::RunGroupsByColumns<LineEnding::Keep>(plan, at, outLimit);
    }
    return at;
}
