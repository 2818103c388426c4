// Listed tab stops and re-indentation through ConvertStream: worked cases, then the streaming
// conversion against the whole-text reference over random text with every reading rule in play
// (CR LF and lone CRs, a 0x1A, characters of several bytes, a byte order mark) and reads of
// random size. TabStopOracleTest holds both against GNU expand and unexpand.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/ConvertStream.h"
#include "engine/TabStopField.h"
#include "engine/kernels/GroupBits.h"
#include "engine/plain/Reference.h"
#include "engine/plain/TabStopRule.h"
#include "tests/support/StringStreams.h"

namespace morvantel {
namespace {

using testsupport::ChunkedSource;
using testsupport::CycledReads;
using testsupport::RandomReads;
using testsupport::StringSink;
using testsupport::WholeReads;

constexpr auto kToSpaces = Direction::TabToSpace;
constexpr auto kToTabs = Direction::SpaceToTab;
constexpr auto kMultiples = TabStopList::Beyond::Multiples;
constexpr auto kIncrements = TabStopList::Beyond::Increments;
constexpr auto kNothing = TabStopList::Beyond::Nothing;

// The command line's defaults: line ends kept, a 0x1A ordinary, a TAB for every stop.
ConversionOptions Options(Direction direction, Scope scope = Scope::All) {
    ConversionOptions options{direction, 4, LineEnding::Keep, scope};
    options.endOfFileMark = EndOfFileMark::Ordinary;
    options.spaceToTabRule = SpaceToTabRule::EveryStop;
    return options;
}

// In reads of up to maxPiece bytes where random is given: small ones cut runs and line ends,
// larger ones leave whole groups of 64 bytes and cut others.
std::string Convert(const std::string& input, const ConversionOptions& options,
                    std::mt19937* random = nullptr, std::size_t maxPiece = 7) {
    ChunkedSource source(input, random != nullptr ? RandomReads(*random, maxPiece) : WholeReads());
    StringSink sink;
    EXPECT_EQ(ConvertStream(source, sink, options), StreamOutcome::Done);
    return sink.text;
}

TabStopList Stops(std::string_view spelling) {
    const std::optional<TabStopField> field = ParseTabStopField(spelling);
    EXPECT_TRUE(field && !field->width) << spelling;
    return field ? field->stops : TabStopList{};
}

std::string Repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (; times > 0; --times) {
        text += piece;
    }
    return text;
}

// Checks a worked case on the reference, and on the stream in whole reads and in small ones.
void ExpectConversion(const std::string& input, const ConversionOptions& options,
                      const std::string& expected) {
    EXPECT_EQ(ConvertTextReference(input, options), expected) << "reference";
    EXPECT_EQ(Convert(input, options), expected) << "whole reads";
    std::mt19937 random(33);
    for (int cut = 0; cut < 10; ++cut) {
        ASSERT_EQ(Convert(input, options, &random), expected) << "small reads";
    }
    // Reads of a group and of one byte more end blocks right at and right behind a group.
    for (const std::size_t size : {kGroupSize, kGroupSize + 1}) {
        ChunkedSource source(input, CycledReads({size}));
        StringSink sink;
        ASSERT_EQ(ConvertStream(source, sink, options), StreamOutcome::Done);
        EXPECT_EQ(sink.text, expected) << "reads of " << size;
    }
}

TEST(TabStopList, ConvertsAsGnuDoes) {
    struct Case {
        Direction direction;
        Scope scope;
        const char* stops;  // as -t spells them
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        // Past the last stop a TAB is one SPACE.
        {kToSpaces, Scope::All, "2,5", "\tx\ty\tz\n", "  x  y z\n"},
        {kToSpaces, Scope::All, "2,4", "abcdef\tx\n", "abcdef x\n"},
        // Behind the list, multiples of the step, or steps from the last stop.
        {kToSpaces, Scope::All, "3,/5", "a\tb\tc\td\n", "a  b c    d\n"},
        {kToSpaces, Scope::All, "3,+5", "a\tb\tc\td\n", "a  b    c    d\n"},
        {kToSpaces, Scope::Indent, "2,5", "\t\tx\ty\n", "     x\ty\n"},
        // A SPACE that alone reaches the last stop stays, with what follows it; one that
        // reaches an earlier stop joins the next blank into a TAB.
        {kToTabs, Scope::All, "2,4", "abc  x\n", "abc  x\n"},
        {kToTabs, Scope::All, "2,4,8", "abc  x\n", "abc\t x\n"},
        // A run across several stops, up to and past the last one.
        {kToTabs, Scope::All, "3,6,9", "a        x\n", "a\t\t\tx\n"},
        {kToTabs, Scope::All, "3,6,9", "a           x\n", "a\t\t\t   x\n"},
        {kToTabs, Scope::All, "3,6,9", "a  \t \t x\n", "a\t\t\t x\n"},
        {kToTabs, Scope::All, "2,5,/4", "a           x\n", "a\t\t\t\tx\n"},
        {kToTabs, Scope::All, "2,5,+4", "a           x\n", "a\t\t\t   x\n"},
        {kToTabs, Scope::Indent, "2,6", "       x   y\n", "\t\t x   y\n"},
        // Past the last stop, a TAB stays a TAB, and SPACEs before a stop stay SPACEs.
        {kToTabs, Scope::All, "4,8", "abcdefghij\t x\n", "abcdefghij\t x\n"},
        {kToTabs, Scope::All, "4,8", "ab cd  ef\n", "ab cd  ef\n"},
        {kToTabs, Scope::All, "4,8", "       \n", "\t   \n"},
        // The leading blanks are left alone, but the stops still count from the line's start.
        {kToTabs, Scope::Alignment, "2,8", "\t  x   y\n", "\t  x\ty\n"},
        {kToSpaces, Scope::Alignment, "2,8", "\t x\ty\n", "\t x    y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        ConversionOptions options = Options(c.direction, c.scope);
        options.tabStops = Stops(c.stops);
        ExpectConversion(c.input, options, c.output);
    }
}

TEST(TabStopList, ColumnsOfWideCharactersCountAgainstTheStops) {
    // "日本" spans four columns in UTF-8, six bytes in the bytes model.
    ConversionOptions options = Options(kToSpaces);
    options.tabStops = Stops("5,9");
    options.columns = ColumnModel::Utf8;
    ExpectConversion("日本\tx\n", options, "日本 x\n");
    options.columns = ColumnModel::Bytes;
    ExpectConversion("日本\tx\n", options, "日本   x\n");
}

TEST(Reindentation, KeepsLevelsAndTheColumnsLeftOver) {
    struct Case {
        int from;
        int to;
        std::string input;
        std::string spaces;
        std::string tabs;
    };
    const Case cases[] = {
        {2, 4, "  x\n", "    x\n", "\tx\n"},                    // a whole level
        {2, 4, "   x\n", "     x\n", "\t x\n"},                 // a partial level kept
        {2, 4, "\t  x\n", "        x\n", "\t\tx\n"},            // TABs among the blanks
        {2, 4, " \tx\n", "    x\n", "\tx\n"},                   // a TAB that a SPACE began
        {2, 4, "\n\n", "\n\n", "\n\n"},                         // blank lines
        {2, 4, "     \n", "         \n", "\t\t \n"},            // a line of blanks alone
        {2, 4, "  a\tb  c\n", "    a\tb  c\n", "\ta\tb  c\n"},  // the rest is copied
        {8, 4, "\t    x\n", "        x\n", "\t\tx\n"},          // a partial level wider than W
        {4, 2, "      x  y\n", "    x  y\n", "\t\tx  y\n"},
        {4, 4, "  \t x\n", "     x\n", "\t x\n"},
        {3, 1, "  \t x", "  x", "\t\tx"},  // no line end at the end
        // A line that begins a group, or a block read in groups.
        {2, 4, "a\n  b\n" + std::string(57, 'x') + "\n  y\n  z",
         "a\n    b\n" + std::string(57, 'x') + "\n    y\n    z",
         "a\n\tb\n" + std::string(57, 'x') + "\n\ty\n\tz"},
        // A line that begins a group behind an LF, in a group with so many indented lines at
        // these widths that their output bound is too large to write the group in one claim.
        {80, 76, std::string(63, 'x') + "\n \t\n" + Repeated(" \n", 12),
         std::string(63, 'x') + "\n" + std::string(76, ' ') + "\n" + Repeated(" \n", 12),
         std::string(63, 'x') + "\n\t\n" + Repeated(" \n", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << ": \"" << c.input << '"');
        for (const Direction direction : {kToSpaces, kToTabs}) {
            ConversionOptions options = Options(direction, Scope::Indent);
            options.fromWidth = c.from;
            options.tabWidth = c.to;
            ExpectConversion(c.input, options, direction == kToSpaces ? c.spaces : c.tabs);
        }
    }
}

TEST(Reindentation, FollowsTheReadingRulesAndLineEnds) {
    struct Case {
        LineEnding lineEnding;
        EndOfFileMark mark;
        ColumnModel columns;
        std::string input;
        std::string output;
    };
    const auto ends = EndOfFileMark::EndsInput;
    const auto ordinary = EndOfFileMark::Ordinary;
    const Case cases[] = {
        {LineEnding::Keep, ordinary, ColumnModel::Bytes, "  a\r\n  b\n", "    a\r\n    b\n"},
        {LineEnding::CrLf, ends, ColumnModel::Bytes, "  a\n  \r\n", "    a\r\n    \r\n"},
        {LineEnding::Lf, ends, ColumnModel::Bytes, "  a\r\n\r  b\n", "    a\n\r  b\n"},
        {LineEnding::CrLf, ends, ColumnModel::Bytes, "  a\n  \x1A  b\n", "    a\r\n    "},
        {LineEnding::Keep, ordinary, ColumnModel::Bytes, "  \x1A  b", "    \x1A  b"},
        // Behind a byte order mark the first line's blanks are leading ones, in UTF-8 only.
        {LineEnding::Keep, ordinary, ColumnModel::Utf8, "\xEF\xBB\xBF  a\n", "\xEF\xBB\xBF    a\n"},
        {LineEnding::Keep, ordinary, ColumnModel::Bytes, "\xEF\xBB\xBF  a\n", "\xEF\xBB\xBF  a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        ConversionOptions options = Options(kToSpaces, Scope::Indent);
        options.fromWidth = 2;
        options.lineEnding = c.lineEnding;
        options.endOfFileMark = c.mark;
        options.columns = c.columns;
        ExpectConversion(c.input, options, c.output);
    }
}

// Text of every kind that the reading rules and the column models care about, in short lines.
std::string MessyText(std::mt19937& random) {
    static const std::string kPieces[] = {" ",  " ",        " ",  " ",    "\t", "\t",
                                          "a",  "bc",       "\n", "\r\n", "\r", "\x1A",
                                          "日", "\xE6\x97", "é",  "\x80"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    const std::size_t pieces = random() % 300;
    for (std::size_t i = 0; i < pieces; ++i) {
        text += kPieces[pick(random)];
    }
    return text;
}

TabStopList RandomStops(std::mt19937& random) {
    TabStopList stops;
    std::uint32_t stop = 0;
    for (auto i = random() % 5; i > 0; --i) {
        stop += static_cast<std::uint32_t>(1 + random() % 7);
        stops.stops.push_back(stop);
    }
    const auto beyond = static_cast<TabStopList::Beyond>(random() % 3);
    if (beyond != kNothing || stops.stops.empty()) {
        stops.beyond = beyond == kNothing ? kMultiples : beyond;
        stops.step = static_cast<std::uint32_t>(1 + random() % 9);
    }
    return stops;
}

TEST(TabStopStream, MatchesTheReferenceWhereverTheReadsEnd) {
    std::mt19937 random(20270104);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = MessyText(random);
        ConversionOptions options = Options(random() % 2 == 0 ? kToSpaces : kToTabs);
        options.lineEnding = static_cast<LineEnding>(random() % 3);
        options.endOfFileMark = static_cast<EndOfFileMark>(random() % 2);
        options.columns = static_cast<ColumnModel>(random() % 3);
        if (random() % 3 == 0) {
            options.scope = Scope::Indent;
            options.fromWidth = 1 + static_cast<int>(random() % 9);
            options.tabWidth = 1 + static_cast<int>(random() % 9);
        } else {
            options.scope = static_cast<Scope>(random() % 3);
            options.tabStops = RandomStops(random);
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ": \"" << text << '"');
        const std::string expected = ConvertTextReference(text, options);
        ASSERT_EQ(Convert(text, options), expected);
        ASSERT_EQ(Convert(text, options, &random), expected);
        ASSERT_EQ(Convert(text, options, &random, 150), expected);
        // Every form that the processor runs scans the groups with its own classification.
        for (const Form form : kForms) {
            if (CanRun(form)) {
                ChunkedSource source(text, RandomReads(random, 150));
                StringSink sink;
                ASSERT_EQ(ConvertStreamUsing(form, source, sink, options), StreamOutcome::Done);
                ASSERT_EQ(sink.text, expected) << NameOf(form);
            }
        }
    }
}

TEST(TabStopStream, TellsWhetherBytesAfterTheMarkWereDropped) {
    for (const bool reindent : {false, true}) {
        for (const auto& [input, dropped] :
             {std::pair<std::string, bool>{"\ta\n\x1A", false}, {"\ta\n\x1A\n", true}}) {
            ConversionOptions options = Options(kToSpaces, reindent ? Scope::Indent : Scope::All);
            options.endOfFileMark = EndOfFileMark::EndsInput;
            if (reindent) {
                options.fromWidth = 2;
            } else {
                options.tabStops = Stops("3,7");
            }
            ChunkedSource source(input, WholeReads());
            StringSink sink;
            bool droppedAfterMark = !dropped;
            ASSERT_EQ(ConvertStream(source, sink, options, &droppedAfterMark), StreamOutcome::Done);
            EXPECT_EQ(droppedAfterMark, dropped) << '"' << input << '"';
        }
    }
}

// A list that is one width's stops converts as that width does, through that width's path.
TEST(TabStopList, UniformListsAreASingleWidth) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"/4", 4},
        {"+80", 80},
        {"3,6,9,+3", 3},
        {"/81", std::nullopt},
        {"3,6,9", std::nullopt},
        {"3,7,/3", std::nullopt},
    };
    for (const auto& [spelling, width] : cases) {
        EXPECT_EQ(UniformWidth(Stops(spelling)), width) << spelling;
    }
}

TEST(TabStopField, ReadsListsAsGnuSpellsThem) {
    struct Case {
        const char* text;
        bool accepted;
        std::optional<int> width = std::nullopt;
        TabStopList::Beyond beyond = kNothing;
        std::size_t listed = 0;
    };
    const Case cases[] = {
        {"4", true, 4},
        {"100", true, 100},  // a width, which the command line then checks
        {"2,,4", true, std::nullopt, kNothing, 2},
        {" 2 4\t6,", true, std::nullopt, kNothing, 3},
        {",3", true, 3},
        {"/4", true, std::nullopt, kMultiples, 0},
        {"+4", true, std::nullopt, kIncrements, 0},
        {"2,5,/8", true, std::nullopt, kMultiples, 2},
        {"1000000,+1000000", true, std::nullopt, kIncrements, 1},
        {"", false},
        {",", false},
        {"0", false},
        {"0,4", false},
        {"4,2", false},
        {"2,2", false},
        {"2,/0", false},
        {"+0", false},
        {"/", false},
        {"2,/4,6", false},
        {"2,+4,/4", false},
        {"2,4/8", false},
        {"a", false},
        {"-2", false},
        {"2,/+4", false},
        {"1000001", false},
        {"99999999999999999999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<TabStopField> field = ParseTabStopField(c.text);
        ASSERT_EQ(field.has_value(), c.accepted);
        if (field) {
            EXPECT_EQ(field->width, c.width);
            EXPECT_EQ(field->stops.Empty(), c.width.has_value());
            EXPECT_EQ(field->stops.beyond, c.beyond);
            EXPECT_EQ(field->stops.stops.size(), c.listed);
        }
    }
}

}  // namespace
}  // namespace morvantel
