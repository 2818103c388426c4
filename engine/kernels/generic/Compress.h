// Compressing SPACEs into TABs a whole 64-byte group at a time, with bit masks instead of a step
// per byte or per run: the algorithm, written once for every form. It is included inside each
// form's namespace, behind the form's Primitives (forms/Primitives.h: CompressPrimitives), so
// that all of it is compiled for that form's instructions; it therefore has no include guard and
// includes nothing itself. Its one entry point is Compress (Kernel.h).
//
// Which SPACEs go and which become TABs follows from the group's bytes alone, once the column of
// its first byte is known. The tab cells are fixed by the input: they start anew behind every TAB
// and line end, and replacing a run never moves them, since the TAB ends where the run ended. A
// cell whose last byte is a blank (a SPACE in its last column, or a TAB) ends a run of SPACEs
// that is replaced: the SPACEs right before that blank go, and the blank is written as a TAB.
// The one link between cells is the byte behind a replaced run, which is copied without being
// examined; it matters only when it is a SPACE that would begin the next cell's run.
//
// The rule of a TAB for every stop (SpaceToTabRule::EveryStop) works on the same cells and runs,
// with no byte copied unexamined: every blank that ends a cell is written as a TAB and takes the
// SPACEs of its cell before it along. Only a SPACE that ends its cell with no blank on either
// side stays a SPACE; at the widths the kernel takes, it never begins a line.

static_assert(CompressPrimitives<Primitives>);

namespace compress {

// Up to this width, the last columns are found one remainder by the width at a time.
constexpr std::uint32_t kFewRemainders = 8;

constexpr char kSpaces[32 + 1] = "                                ";

// The bytes of a group that matter, one bit per byte.
struct GroupBytes {
    std::uint64_t spaces = 0;
    std::uint64_t tabs = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
    // Where the scope is narrowed, the blanks outside it are ordinary bytes: their SPACEs are
    // left out of spaces and their TABs out of tabs, kept here, since a TAB still ends its cell.
    std::uint64_t otherTabs = 0;

    // The bytes behind which a new tab cell begins.
    std::uint64_t Resets() const { return tabs | otherTabs | lineFeeds; }

    // Leaves out the blanks outside the scope, given whether the group goes on with leading
    // blanks, which is updated for the next group.
    void NarrowToScope(bool& leadingBefore, std::uint64_t scopeFlip) {
        const std::uint64_t leading = LeadingBlanks(spaces | tabs, lineFeeds, leadingBefore);
        leadingBefore = LeadingAfter(leading, lineFeeds);
        const std::uint64_t inScope = leading ^ scopeFlip;
        otherTabs = tabs & ~inScope;
        tabs &= inScope;
        spaces &= inScope;
    }
};

// The last columns of the tab cells that begin behind a TAB or LF (resets) in a group, for a
// narrow width: a byte is in a last column where its position and that of the last reset before
// it leave the same remainder by the width. For each remainder, the bytes behind the resets with
// that remainder, up to the next reset, are found with one addition, whose carry runs from behind
// each such reset through the bytes that are not resets and stops at the next one. The bytes up
// to the first reset are left out: their columns depend on the group before.
//
// At a width of 4, bit 0 on the left, T a TAB and N an LF; only the remainders of the two resets
// mark anything (2 for the TAB, 1 for the LF, whose carry runs out of the top):
//
//     bytes          abTcdefghNijklmn
//     resets         ..1......1......
//     remainder 2:
//     positions      ..1...1...1...1.
//     behind resets  ...1............
//     others + that  ...1111111......   changed bits: from behind the TAB to the LF
//     & positions    ......1.........
//     remainder 1:
//     positions      .1...1...1...1..
//     behind resets  ..........1.....
//     others + that  ..........111111
//     & positions    .............1..
//     last columns   ......1......1..   less the bits up to the TAB
inline std::uint64_t LastColumnsByRemainder(std::uint64_t resets, const CompressPlan& plan) {
    const std::uint64_t others = ~resets;
    std::uint64_t marks = 0;
    for (std::uint32_t remainder = 0; remainder < plan.width; ++remainder) {
        const std::uint64_t positions = plan.stopPattern << remainder;
        marks |= ((others + ((resets & positions) << 1)) ^ others) & positions;
    }
    return marks & ~UpToLowest(resets);
}

// Decides a group after group, and keeps what one group leaves open for the next: the column,
// a run of SPACEs not yet written, which the next bytes replace or keep; a CR not yet written,
// which an LF makes part of a line end (and which is handed back rather than split from its LF);
// whether the next byte follows a replaced run; and whether it follows a CR. Under the rule of a
// TAB for every stop, a SPACE that ends its cell alone at the very end of a group is left open as
// well: the next group's first byte tells whether it stays. The way line ends are written and the
// rule are fixed, so that the tests of them leave no value in a register.
template <LineEnding kEnding, SpaceToTabRule kRule>
class GroupDecider {
public:
    GroupDecider(const CompressPlan& plan, std::uint32_t column, bool behindReplacedRun)
        : m_width(plan.width),
          m_spreadSteps(plan.spreadSteps),
          m_plan(plan),
          m_column(column),
          m_behindReplacedRun(behindReplacedRun) {}

    // Decides the next group, given the last columns of the cells behind its resets.
    GroupOutput Next(const GroupBytes& bytes, std::uint64_t lastColumnsBehindResets) {
        const std::uint64_t resets = bytes.Resets();
        // The bytes up to the first reset (all of them, when there is none) continue the cell
        // that the group before ended in.
        const std::uint64_t lastColumns =
            lastColumnsBehindResets |
            (PatternFrom(m_plan.stopPattern, m_width - 1 - m_column) & UpToLowest(resets));
        const std::uint64_t spaces = bytes.spaces;
        const std::uint64_t tabs = bytes.tabs;
        if constexpr (kRule == SpaceToTabRule::EveryStop) {
            return NextEveryStop(bytes, resets, lastColumns);
        }

        // A cell ends in a blank: a SPACE in its last column, or a TAB. The SPACEs before that
        // blank in the same cell form the run it ends; a SPACE in a last column ends its own
        // cell, so the runs are the stretches of the other SPACEs that lead up to such a blank.
        // They are found from their last SPACE, the one right before such a blank, and spread
        // down through the inner SPACEs in doubling steps. At a width of 4, from column 0, bit 0
        // on the left, _ a SPACE and T a TAB:
        //
        //     bytes          ab__Tc_____d_e
        //     lastColumns    ...1....1...1.
        //     inner          ..1...11.11...
        //     blankEnds      ...11...1...1.
        //     run, first     ..1....1......   right before a blank that ends a cell
        //     run            ..1...11......   spread down: the SPACEs at 9 and 10 reach no stop
        //     replacedEnds   ...1....1...1.
        //     copied         .........1....   behind the replaced run that ends at 8
        const std::uint64_t inner = spaces & ~lastColumns;
        const std::uint64_t blankEnds = (spaces & lastColumns) | tabs;
        std::uint64_t run = (blankEnds >> 1) & inner;
        std::uint64_t span = inner;
        for (int step = 0, distance = 1; step < m_spreadSteps; ++step, distance *= 2) {
            run |= (run >> distance) & span;
            span &= span >> distance;
        }
        // The blanks that end a replaced run: every SPACE in a last column (none of them is
        // copied unexamined: that would take a width of 1), and a TAB with a SPACE of its cell
        // before it, in this group or in the run left open by the one before.
        std::uint64_t replacedEnds =
            (spaces & lastColumns) | (tabs & ((inner << 1) | (m_runSpaces != 0 ? 1 : 0)));
        // The one exception: a cell of a SPACE and a TAB right behind a replaced run. Its SPACE
        // is copied unexamined, and its TAB then ends no run, so the cell after it starts
        // afresh; which of these cells are replaced alternates along a row of them.
        std::uint64_t pairs =
            spaces & (tabs >> 1) & (((lastColumns | resets) << 1) | (m_column == 0 ? 1 : 0));
        for (; pairs != 0; pairs &= pairs - 1) {
            const auto at = static_cast<std::uint32_t>(std::countr_zero(pairs));
            const bool behindReplaced =
                at == 0 ? m_behindReplacedRun : ((replacedEnds >> (at - 1)) & 1) != 0;
            if (behindReplaced) {
                replacedEnds &= ~(std::uint64_t{2} << at);
            }
        }
        // The SPACE behind a replaced run is copied unexamined and stays.
        const std::uint64_t copied = ((replacedEnds << 1) | (m_behindReplacedRun ? 1 : 0)) & spaces;
        std::uint64_t dropped = run & ~copied;
        if constexpr (kDropsReturns) {
            dropped |= bytes.returns & (bytes.lineFeeds >> 1);  // the CR of a CR LF
        }

        // What the group before left open is decided by this group's first byte: a run that
        // falls short of its stop keeps its SPACEs, and a CR stays unless it begins an LF line
        // end. The counts are computed rather than branched on, since a branch on text this
        // varied would often be mispredicted.
        GroupOutput output;
        output.spacesBefore =
            m_runSpaces & (0 - static_cast<std::uint32_t>(~(run | blankEnds) & 1));
        output.returnBefore =
            static_cast<std::uint32_t>(m_pendingCr) &
            (kDropsReturns ? static_cast<std::uint32_t>(~bytes.lineFeeds & 1) : 1);

        // What later bytes decide is left open in turn: a run that reaches the end of the group,
        // less a SPACE at its start that is copied unexamined, and a CR at the very end.
        const auto openLength = static_cast<std::uint32_t>(std::countl_one(inner));
        const std::uint64_t reachingEnd = (~std::uint64_t{0} << (kGroupSize - 1 - openLength)) << 1;
        const std::uint64_t open = reachingEnd & ~copied;
        const std::uint64_t lastReturn = bytes.returns & (std::uint64_t{1} << 63);
        output.kept = ~dropped & ~open & ~lastReturn;
        output.tabs = spaces & replacedEnds;
        output.rewrittenLineFeeds =
            kAddsReturns ? bytes.lineFeeds & ~((bytes.returns << 1) | (m_afterCr ? 1 : 0)) : 0;

        // (Counted without a popcount, which the baseline form lacks: of the run, at most its
        // first SPACE is copied.)
        m_runSpaces = openLength - ((reachingEnd & copied) != 0 ? 1 : 0);
        m_pendingCr = lastReturn != 0;
        m_behindReplacedRun = (replacedEnds >> 63) != 0;
        m_afterCr = lastReturn != 0;
        // Every group holds the end of a tab cell (the width is at most half a group), so the
        // column after the group is the distance from the last one.
        m_column = static_cast<std::uint32_t>(std::countl_zero(lastColumns | resets));
        return output;
    }

    // Next, by the rule of a TAB for every stop.
    GroupOutput NextEveryStop(const GroupBytes& bytes, std::uint64_t resets,
                              std::uint64_t lastColumns) {
        const std::uint64_t spaces = bytes.spaces;
        const std::uint64_t blanks = spaces | bytes.tabs;
        // As for the dialog's rule: the SPACEs before a blank that ends their cell go.
        const std::uint64_t inner = spaces & ~lastColumns;
        const std::uint64_t blankEnds = (spaces & lastColumns) | bytes.tabs;
        std::uint64_t run = (blankEnds >> 1) & inner;
        std::uint64_t span = inner;
        for (int step = 0, distance = 1; step < m_spreadSteps; ++step, distance *= 2) {
            run |= (run >> distance) & span;
            span &= span >> distance;
        }
        std::uint64_t dropped = run;
        if constexpr (kDropsReturns) {
            dropped |= bytes.returns & (bytes.lineFeeds >> 1);  // the CR of a CR LF
        }
        // A SPACE that ends its cell has a blank before it only where an inner SPACE, of this
        // group or of the run left open, is there: a TAB or another cell's end would put it at
        // the first column of a cell, which is no last column at these widths. Whether a blank
        // follows the last byte, the next group tells.
        //
        // At a width of 4, from column 0, bit 0 on the left, _ a SPACE and T a TAB: the cells
        // end at 3 (a c), 7 (a TAB, which takes the SPACEs before it along) and 11, a SPACE with
        // no blank on either side, which stays a SPACE.
        //
        //     bytes          ab_c___T_de_f
        //     lastColumns    ...1...1...1.
        //     stopSpaces     ...........1.
        //     inner << 1     ...1.111.1...
        //     blanks >> 1    .1.11111..1..
        //     alone          ...........1.
        const std::uint64_t stopSpaces = spaces & lastColumns;
        const std::uint64_t aloneBefore = ~((inner << 1) | (m_runSpaces != 0 ? 1 : 0));
        const std::uint64_t lastByte = std::uint64_t{1} << 63;
        const std::uint64_t alone = stopSpaces & aloneBefore & ~(blanks >> 1);
        const std::uint64_t openAlone = alone & lastByte;

        GroupOutput output;
        output.spacesBefore =
            m_runSpaces & (0 - static_cast<std::uint32_t>(~(run | blankEnds) & 1));
        output.returnBefore =
            static_cast<std::uint32_t>(m_pendingCr) &
            (kDropsReturns ? static_cast<std::uint32_t>(~bytes.lineFeeds & 1) : 1);

        const auto openLength = static_cast<std::uint32_t>(std::countl_one(inner));
        const std::uint64_t open = (~std::uint64_t{0} << (kGroupSize - 1 - openLength)) << 1;
        const std::uint64_t lastReturn = bytes.returns & lastByte;
        output.kept = ~dropped & ~open & ~lastReturn & ~openAlone;
        output.tabs = stopSpaces & ~alone;
        output.rewrittenLineFeeds =
            kAddsReturns ? bytes.lineFeeds & ~((bytes.returns << 1) | (m_afterCr ? 1 : 0)) : 0;

        m_runSpaces = openLength;
        m_pendingAlone = openAlone != 0;
        m_pendingCr = lastReturn != 0;
        m_afterCr = lastReturn != 0;
        m_column = static_cast<std::uint32_t>(std::countl_zero(lastColumns | resets));
        return output;
    }

    // The column of the next group's first byte.
    std::uint32_t Column() const { return m_column; }

    // Under the rule of a TAB for every stop: whether the last group decided ends in a SPACE
    // that ended its cell alone, not yet written. The next group's first byte tells how it is
    // written: as a TAB where it is a blank, otherwise as the SPACE itself.
    bool PendingAlone() const { return m_pendingAlone; }

    // Whether the last group decided ends in a CR that is not yet written.
    bool PendingCr() const { return m_pendingCr; }

    // Hands back what is still open at pos: its bytes are still there to be read again.
    KernelPosition HandBack(const char* pos, char* out) const {
        // A SPACE left open alone ended its cell, so it lies in the cell's last column.
        const bool backOne = m_pendingCr || (kRule == SpaceToTabRule::EveryStop && m_pendingAlone);
        return {.in = pos - m_runSpaces - (backOne ? 1 : 0),
                .out = out,
                .column =
                    backOne ? (m_column == 0 ? m_width - 1 : m_column - 1) : m_column - m_runSpaces,
                .behindReplacedRun = m_behindReplacedRun};
    }

private:
    static constexpr bool kAddsReturns = kEnding == LineEnding::CrLf;  // an LF alone becomes CR LF
    static constexpr bool kDropsReturns = kEnding == LineEnding::Lf;  // a CR LF becomes an LF alone

    // Copied, so that the compiler need not read them again after every byte that is stored.
    const std::uint32_t m_width;
    const int m_spreadSteps;
    const CompressPlan& m_plan;

    std::uint32_t m_column;
    // The SPACEs of a run that the group before left open, not yet written, as the stream's
    // steps keep them between blocks.
    std::uint32_t m_runSpaces = 0;
    bool m_pendingCr = false;
    bool m_pendingAlone = false;  // only under the rule of a TAB for every stop
    bool m_behindReplacedRun;
    bool m_afterCr = false;
};

// The loop over the groups; Compress says what it does. kByRemainder: the width is at most
// kFewRemainders.
//
// Each choice of the options has a loop of its own, in a function of its own, and decides nothing
// per group that the options already decide. Inlined together into Compress, the loops shared one
// allocation of the registers, which left the output pointer and the vectors that classify a group
// out of the registers of the loop that ran; and a loop that can take both ways of finding the last
// columns kept the wide way's vectors in registers instead. Both cost the AVX-512 form about a
// tenth of its speed in compressing.
template <LineEnding kEnding, SpaceToTabRule kRule, ColumnLoop kColumns, bool kScoped,
          bool kByRemainder>
[[gnu::noinline]] KernelPosition RunGroups(const CompressPlan& plan, KernelPosition at,
                                           const char* outLimit) {
    GroupDecider<kEnding, kRule> decider(plan, at.column, at.behindReplacedRun);
    constexpr bool addsReturns = kEnding == LineEnding::CrLf;
    constexpr bool kUtf8 = kColumns == ColumnLoop::Characters;
    const char* pos = at.in;
    char* out = at.out;
    bool leading = at.leading;
    // In UTF-8 text: whether the column behind the last group taken is unknown, and where that
    // began (GroupColumns.h).
    bool unknown = false;
    const char* unknownFrom = nullptr;
    std::uint32_t unknownColumn = 0;
    // The group that the compression could not take, if that is why it stops.
    const char* refused = nullptr;
    // Each group starts a whole group after the one before, whatever that one's outcome, so
    // that its bytes are loaded and classified while the one before is still being worked on.
    for (; out <= outLimit; pos += kGroupSize) {
        const GroupMasks masks =
            Primitives::template Classify<true, kColumns == ColumnLoop::Ascii>(pos);
        if (masks.ends) {
            // A 0x1A: the end of the input or of the block, the caller's part; or in UTF-8 text,
            // the first group with a byte from 0x80 on, where the loop through characters goes
            // on.
            refused = pos;
            break;
        }
        GroupBytes bytes{masks.spaces, masks.tabs, masks.lineFeeds, masks.returns};
        if constexpr (kScoped) {
            bytes.NarrowToScope(leading, plan.scopeFlip);
        }
        const std::uint64_t resets = bytes.Resets();
        if constexpr (kUtf8) {
            // Bytes from 0x80 on may not be one column each. Before a SPACE in the same line,
            // they make the group the caller's part as well.
            const std::uint64_t wider = Primitives::NonAscii(pos);
            const ColumnCount count = CountColumns(wider, resets, bytes.spaces, unknown);
            if (count == ColumnCount::Wrong) {
                refused = pos;
                break;
            }
            if (count == ColumnCount::Unknown && (resets != 0 || !unknown)) {
                const UnknownFrom start = FindUnknownFrom(wider, resets, decider.Column());
                unknownFrom = pos + start.at;
                unknownColumn = start.columns % plan.width;
            }
            unknown = count == ColumnCount::Unknown;
        }
        // Kept out of GroupOutput, so that the dialog's rule carries nothing of it.
        const bool aloneBefore = kRule == SpaceToTabRule::EveryStop && decider.PendingAlone();
        const GroupOutput output =
            decider.Next(bytes, kByRemainder ? LastColumnsByRemainder(resets, plan)
                                             : Primitives::LastColumns(resets, plan));
        std::memcpy(out, kSpaces, 32);
        out += output.spacesBefore;
        if constexpr (kRule == SpaceToTabRule::EveryStop) {
            *out = ((bytes.spaces | bytes.tabs) & 1) != 0 ? '\t' : ' ';
            out += aloneBefore ? 1 : 0;
        }
        *out = '\r';
        out += output.returnBefore;
        out = Primitives::Write(pos, output, addsReturns, out);
    }
    if (kUtf8 && unknown) {
        // Back to where the column became unknown. From there on no byte is a blank or a line
        // end, so every one was written as it is, but for a CR at the very end, which is still
        // left open.
        return {.in = unknownFrom,
                .out = out - (pos - unknownFrom) + (decider.PendingCr() ? 1 : 0),
                .column = unknownColumn,
                .reached = pos};
    }
    KernelPosition result = decider.HandBack(pos, out);
    result.reached = refused;
    return result;
}

// The functions below choose the loop for what the plan holds, one option each, from the outside
// in (RunGroupsBy followed by the options), and end at RunGroups.
template <LineEnding kEnding, SpaceToTabRule kRule, ColumnLoop kColumns>
KernelPosition RunGroupsByWidthAndScope(const CompressPlan& plan, KernelPosition at,
                                        const char* outLimit) {
    if (plan.width <= kFewRemainders) {
        return plan.scoped ? RunGroups<kEnding, kRule, kColumns, true, true>(plan, at, outLimit)
                           : RunGroups<kEnding, kRule, kColumns, false, true>(plan, at, outLimit);
    }
    return plan.scoped ? RunGroups<kEnding, kRule, kColumns, true, false>(plan, at, outLimit)
                       : RunGroups<kEnding, kRule, kColumns, false, false>(plan, at, outLimit);
}

template <LineEnding kEnding, SpaceToTabRule kRule>
KernelPosition RunGroupsByColumns(const CompressPlan& plan, KernelPosition at,
                                  const char* outLimit) {
    switch (plan.columns) {
        case ColumnLoop::Bytes:
            return RunGroupsByWidthAndScope<kEnding, kRule, ColumnLoop::Bytes>(plan, at, outLimit);
        case ColumnLoop::Ascii:
            return RunGroupsByWidthAndScope<kEnding, kRule, ColumnLoop::Ascii>(plan, at, outLimit);
        case ColumnLoop::Characters:
            return RunGroupsByWidthAndScope<kEnding, kRule, ColumnLoop::Characters>(plan, at,
                                                                                    outLimit);
    }
    return at;
}

template <LineEnding kEnding>
KernelPosition RunGroupsByRule(const CompressPlan& plan, KernelPosition at, const char* outLimit) {
    return plan.rule == SpaceToTabRule::EveryStop
               ? RunGroupsByColumns<kEnding, SpaceToTabRule::EveryStop>(plan, at, outLimit)
               : RunGroupsByColumns<kEnding, SpaceToTabRule::Dialog>(plan, at, outLimit);
}

}  // namespace compress

// Compresses the bytes from at.in on, whole groups of 64 bytes, as long as the output has not
// passed outLimit. The bytes begin at at.column (below the width), outside any run and not between
// the CR and the LF of a line end; at.behindReplacedRun tells whether the first one follows a
// replaced run. It stops at a group that holds a 0x1A (or, as the plan asks, a byte from 0x80 on
// whose width matters), and hands back a run or a CR at the end that later bytes decide: the
// conversion goes on at the position returned, which in UTF-8 text lies where the column is known.
// Each group may write kCompressGroupOutput bytes from where it starts.
KernelPosition Compress(const CompressPlan& plan, KernelPosition at, const char* outLimit) {
    switch (plan.lineEnding) {
        case LineEnding::CrLf:
            return compress::RunGroupsByRule<LineEnding::CrLf>(plan, at, outLimit);
        case LineEnding::Lf:
            return compress::RunGroupsByRule<LineEnding::Lf>(plan, at, outLimit);
        case LineEnding::Keep:
            return compress::RunGroupsByRule<LineEnding::Keep>(plan, at, outLimit);
    }
    return at;
}
