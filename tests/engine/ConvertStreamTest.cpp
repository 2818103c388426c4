#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ConvertStream.h"
#include "engine/plain/Reference.h"
#include "tests/support/StringStreams.h"

namespace morvantel {
namespace {

using testsupport::ChunkedSource;
using testsupport::RandomReads;
using testsupport::StringSink;
using testsupport::WholeReads;

std::string Convert(const std::string& input, const ConversionOptions& options,
                    std::mt19937* random = nullptr) {
    ChunkedSource source(input, random != nullptr ? RandomReads(*random) : WholeReads());
    StringSink sink;
    EXPECT_EQ(ConvertStream(source, sink, options), StreamOutcome::Done);
    return sink.text;
}

// Kept line ends come with the 0x1A as ordinary text, as the command line pairs them; the other
// pairs have tests of their own.
ConversionOptions Options(Direction direction, int width,
                          LineEnding lineEnding = LineEnding::CrLf) {
    ConversionOptions options{direction, width, lineEnding};
    if (lineEnding == LineEnding::Keep) {
        options.endOfFileMark = EndOfFileMark::Ordinary;
    }
    return options;
}

TEST(ConvertStream, ReadingRulesAndLineEnds) {
    struct Case {
        Direction direction;
        std::string input;
        std::string output;
    };
    const auto toSpaces = Direction::TabToSpace;
    const auto toTabs = Direction::SpaceToTab;
    const Case cases[] = {
        {toSpaces, "", ""},
        {toSpaces, "a\tb\r\n", "a   b\r\n"},
        {toSpaces, "a\nb\n", "a\r\nb\r\n"},       // LF alone ends a line
        {toSpaces, "a\rb\tc\r\n", "a\rb c\r\n"},  // a lone CR is one column
        {toSpaces, "a\r\r\n", "a\r\r\n"},         // CR CR LF: CR, then a line end
        {toSpaces, "\t\r", "    \r"},             // a CR at the very end
        {toSpaces, "x\ty", "x   y"},              // no line end is added
        {toSpaces, "a\tb\x1A\tc\n", "a   b"},     // 0x1A ends the input
        {toSpaces, "a\r\x1A\n", "a\r"},           // also right after a CR
        {toSpaces, "\x1A", ""},
        {toSpaces, std::string("a\0\tb\n", 5), std::string("a\0  b\r\n", 7)},  // zero bytes
        {toTabs, "abc x\n", "abc\tx\r\n"},
        {toTabs, "ab  \r\n  \tx", "ab\t\r\n\tx"},  // each line starts at column 0
        {toTabs, "a   ", "a\t"},
        {toTabs, "a  ", "a  "},  // a short run at the very end
        {toTabs, "\x80\xff \n", "\x80\xff \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        EXPECT_EQ(Convert(c.input, Options(c.direction, 4)), c.output);
    }
}

TEST(ConvertStream, LfLineEndsOnRequest) {
    EXPECT_EQ(Convert("a\tb\r\nc\n\rd", Options(Direction::TabToSpace, 4, LineEnding::Lf)),
              "a   b\nc\n\rd");
}

TEST(ConvertStream, KeptLineEndsStayAsTheyWereRead) {
    struct Case {
        Direction direction;
        std::string input;
        std::string output;
    };
    const auto toSpaces = Direction::TabToSpace;
    const auto toTabs = Direction::SpaceToTab;
    const Case cases[] = {
        {toSpaces, "a\tb\r\nc\td\n\te", "a   b\r\nc   d\n    e"},
        {toSpaces, "\r\n\n\r\r\n\n", "\r\n\n\r\r\n\n"},
        {toSpaces, "a\r\tb\r\n", "a\r  b\r\n"},       // a lone CR is one column
        {toSpaces, "ab\r\r\n\t", "ab\r\r\n    "},     // CR CR LF: CR, then a line end
        {toSpaces, "x\t\r", "x   \r"},                // a CR at the very end
        {toSpaces, "\t\x1A\tx\n", "    \x1A   x\n"},  // 0x1A is one column and ends nothing
        {toSpaces, "\x1A", "\x1A"},
        {toSpaces, "a\r\x1A\n\t", "a\r\x1A\n    "},
        {toTabs, "ab  \r\n  \tx\n", "ab\t\r\n\tx\n"},
        {toTabs, "abc \r\nabc \n", "abc\t\r\nabc\t\n"},  // the CR of CR LF takes no column
        {toTabs, "a  \r\n", "a  \r\n"},
        {toTabs, "ab\r \n", "ab\r\t\n"},  // a lone CR does take one
        {toTabs, "\x1A   x\x1A", "\x1A\tx\x1A"},
    };
    std::mt19937 random(1215);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        const ConversionOptions options = Options(c.direction, 4, LineEnding::Keep);
        EXPECT_EQ(ConvertTextReference(c.input, options), c.output);
        // Read in pieces of random size, so that a CR LF is also cut between its two bytes.
        for (int cut = 0; cut < 20; ++cut) {
            ASSERT_EQ(Convert(c.input, options, &random), c.output);
        }
    }
}

// Whether a 0x1A ends the input is asked for apart from the line ends: a file can have its line
// ends rewritten and still be converted to its last byte, or keep them and stop at a 0x1A.
TEST(ConvertStream, EndOfFileMarkIsApartFromLineEnds) {
    struct Case {
        Direction direction;
        LineEnding lineEnding;
        EndOfFileMark mark;
        std::string input;
        std::string output;
    };
    const auto toSpaces = Direction::TabToSpace;
    const auto toTabs = Direction::SpaceToTab;
    const auto ordinary = EndOfFileMark::Ordinary;
    const auto ends = EndOfFileMark::EndsInput;
    const Case cases[] = {
        {toSpaces, LineEnding::CrLf, ordinary, "a\tb\x1A\tc\n", "a   b\x1A  c\r\n"},
        {toSpaces, LineEnding::CrLf, ordinary, "a\r\x1A\n\x1A", "a\r\x1A\r\n\x1A"},
        {toSpaces, LineEnding::Lf, ordinary, "\x1A\r\n\t\x1A\r\n", "\x1A\n    \x1A\n"},
        {toTabs, LineEnding::Lf, ordinary, "\x1A   x\r\n\x1A", "\x1A\tx\n\x1A"},
        {toTabs, LineEnding::CrLf, ordinary, "x\n\x1A   \n", "x\r\n\x1A\t\r\n"},
        {toSpaces, LineEnding::Keep, ends, "a\tb\r\nc\n\x1A\td\r\n", "a   b\r\nc\n"},
        {toTabs, LineEnding::Keep, ends, "a   \r\x1A", "a\t\r"},
    };
    std::mt19937 random(1217);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        ConversionOptions options{c.direction, 4, c.lineEnding};
        options.endOfFileMark = c.mark;
        EXPECT_EQ(ConvertTextReference(c.input, options), c.output);
        for (int cut = 0; cut < 20; ++cut) {
            ASSERT_EQ(Convert(c.input, options, &random), c.output);
        }
    }
}

// Where a 0x1A ends the input, both streaming conversions tell whether any byte followed it,
// wherever the reads end: one 0x1A as the last byte is how those editors end a file, and drops
// nothing.
TEST(ConvertStream, TellsWhetherBytesAfterTheMarkWereDropped) {
    const struct {
        std::string input;
        EndOfFileMark mark;
        bool dropped;
    } cases[] = {
        {"a\tb\r\n", EndOfFileMark::EndsInput, false},
        {"a\tb\r\n\x1A", EndOfFileMark::EndsInput, false},
        {"a\tb\r\n\x1A\n", EndOfFileMark::EndsInput, true},
        {"a\tb\r\n\x1A\x1A", EndOfFileMark::EndsInput, true},
        {"\x1A" + std::string(300'000, 'x'), EndOfFileMark::EndsInput, true},
        {std::string(300'000, 'x') + "\x1A", EndOfFileMark::EndsInput, false},
        {"a\x1A"
         "b",
         EndOfFileMark::Ordinary, false},
    };
    std::mt19937 random(1218);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.size() << " bytes, dropped " << c.dropped);
        for (const Direction direction : {Direction::TabToSpace, Direction::SpaceToTab}) {
            ConversionOptions options{direction, 4, LineEnding::CrLf};
            options.endOfFileMark = c.mark;
            for (int cut = 0; cut < 6; ++cut) {
                // Whole reads first, then reads of random size, down to a byte at a time.
                const auto reads = [&] {
                    return cut == 0 ? WholeReads() : RandomReads(random, cut == 1 ? 1 : 9);
                };
                ChunkedSource source(c.input, reads());
                StringSink sink;
                bool dropped = false;
                ASSERT_EQ(ConvertStream(source, sink, options, &dropped), StreamOutcome::Done);
                ASSERT_EQ(dropped, c.dropped);
                ChunkedSource referenceSource(c.input, reads());
                StringSink referenceSink;
                bool referenceDropped = false;
                ASSERT_EQ(ConvertStreamReference(referenceSource, referenceSink, options,
                                                 &referenceDropped),
                          StreamOutcome::Done);
                ASSERT_EQ(referenceDropped, c.dropped);
            }
        }
    }
}

// In the UTF-8 column models a byte order mark that begins the input takes no column and leaves
// the first line's leading blanks going on, as an editor that hides it shows the line. Anywhere
// else, and in the bytes model, it is a character like others: in the bytes model three bytes of
// one column each.
TEST(ConvertStream, ByteOrderMarkAtTheStartNeitherTakesAColumnNorEndsTheIndent) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        Direction direction;
        Scope scope;
        ColumnModel columns;
        std::string input;
        std::string output;
    } cases[] = {
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Utf8, bom + "\tx\n", bom + "    x\n"},
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Utf8Cjk, bom + " \t\tx\ty",
         bom + "        x\ty"},
        {Direction::TabToSpace, Scope::Alignment, ColumnModel::Utf8, bom + "\tx\ty\n",
         bom + "\tx   y\n"},
        {Direction::SpaceToTab, Scope::Indent, ColumnModel::Utf8, bom + "    x    y\r\n",
         bom + "\tx    y\r\n"},
        {Direction::SpaceToTab, Scope::All, ColumnModel::Utf8, bom + "abc x\n", bom + "abc\tx\n"},
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Utf8, bom, bom},
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Utf8, bom + "\t", bom + "    "},
        // Not at the very start, or not whole: a character that ends the leading blanks.
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Utf8, "\n" + bom + "\tx",
         "\n" + bom + "\tx"},
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Utf8, bom + bom + "\tx",
         bom + bom + "\tx"},
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Utf8, "\xEF\xBB\tx", "\xEF\xBB\tx"},
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Utf8, " " + bom + "\tx",
         " " + bom + "\tx"},
        // The bytes model counts the three bytes as text of three columns.
        {Direction::TabToSpace, Scope::Indent, ColumnModel::Bytes, bom + "\tx", bom + "\tx"},
        {Direction::TabToSpace, Scope::All, ColumnModel::Bytes, bom + "\tx", bom + " x"},
    };
    std::mt19937 random(1219);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        ConversionOptions options = Options(c.direction, 4, LineEnding::Keep);
        options.scope = c.scope;
        options.columns = c.columns;
        EXPECT_EQ(ConvertTextReference(c.input, options), c.output);
        for (int cut = 0; cut < 20; ++cut) {
            // Down to a byte at a time, so that the reads cut the mark anywhere.
            ChunkedSource source(c.input, RandomReads(random, 1 + cut % 4));
            StringSink sink;
            ASSERT_EQ(ConvertStream(source, sink, options), StreamOutcome::Done);
            ASSERT_EQ(sink.text, c.output);
            ChunkedSource referenceSource(c.input, RandomReads(random, 1 + cut % 4));
            StringSink referenceSink;
            ASSERT_EQ(ConvertStreamReference(referenceSource, referenceSink, options),
                      StreamOutcome::Done);
            ASSERT_EQ(referenceSink.text, c.output);
        }
    }
}

TEST(ConvertStream, LinesLongerThanAnyBufferConvertWhole) {
    // A TAB far beyond every internal buffer still ends at the tab stop counted from the start of
    // its line, and a run of blanks cut by a buffer boundary is still one run.
    const std::string head(300'001, 'x');
    EXPECT_EQ(Convert(head + "\ty\n", Options(Direction::TabToSpace, 4)), head + "   y\r\n");
    EXPECT_EQ(Convert(head + "   y\n", Options(Direction::SpaceToTab, 4)), head + "\ty\r\n");

    // An expansion far longer than the output buffer is written out whole.
    const std::string tabs(5000, '\t');
    EXPECT_EQ(Convert(tabs, Options(Direction::TabToSpace, 80)), std::string(400'000, ' '));
}

// Text in which blanks, line ends, CRs, 0x1A and zero bytes all occur often, so that every
// boundary case of the reading rules and the runs meets every other.
std::string RandomText(std::mt19937& random, std::size_t length) {
    static const char kAlphabet[] = {' ', ' ',  ' ',  ' ',  ' ',    '\t',   '\t',  'a',
                                     'b', '\n', '\r', '\0', '\x82', '\xA0', '\x1A'};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::uniform_int_distribution<int> rare(0, 199);
    std::string text(length, ' ');
    for (char& byte : text) {
        do {
            byte = kAlphabet[pick(random)];
        } while (byte == '\x1A' && rare(random) != 0);  // keep most texts long after 0x1A
    }
    return text;
}

TEST(ConvertStream, MatchesTheReferenceWhereverBuffersAreCut) {
    std::mt19937 random(151226);
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    for (int round = 0; round < 3000; ++round) {
        const ConversionOptions options =
            Options(round % 2 == 0 ? Direction::TabToSpace : Direction::SpaceToTab,
                    1 + (round / 2) % 80, round % 3 == 0 ? LineEnding::Lf : LineEnding::CrLf);
        const std::string text = RandomText(random, length(random));
        SCOPED_TRACE(testing::Message() << "round " << round << ", width " << options.tabWidth);
        ASSERT_EQ(Convert(text, options, &random), ConvertTextReference(text, options));
    }
}

std::string WithoutBlanks(std::string text) {
    std::erase_if(text, [](char byte) { return byte == ' ' || byte == '\t'; });
    return text;
}

// Every line end written as CR LF, as the default line end writes it.
std::string LineEndsAsCrLf(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            result += '\r';
        }
        result += text[i];
    }
    return result;
}

TEST(ConvertStream, KeptLineEndsChangeOnlyBlanks) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    for (int round = 0; round < 1000; ++round) {
        const ConversionOptions options =
            Options(round % 2 == 0 ? Direction::TabToSpace : Direction::SpaceToTab,
                    1 + (round / 2) % 80, LineEnding::Keep);
        const std::string text = RandomText(random, length(random));
        SCOPED_TRACE(testing::Message() << "round " << round << ", width " << options.tabWidth);
        const std::string converted = ConvertTextReference(text, options);
        ASSERT_EQ(Convert(text, options, &random), converted);
        ASSERT_EQ(WithoutBlanks(converted), WithoutBlanks(text));
        // Up to the first 0x1A, where the default reading stops, the blanks are those that CR LF
        // line ends give.
        const std::string head = text.substr(0, text.find('\x1A'));
        ASSERT_EQ(LineEndsAsCrLf(ConvertTextReference(head, options)),
                  ConvertTextReference(text, Options(options.direction, options.tabWidth)));
    }
}

TEST(ConvertStream, ScopeChoosesTheBlanksThatAreConverted) {
    struct Case {
        Direction direction;
        Scope scope;
        LineEnding lineEnding;
        std::string input;
        std::string output;
        SpaceToTabRule rule = SpaceToTabRule::Dialog;
    };
    const auto toSpaces = Direction::TabToSpace;
    const auto toTabs = Direction::SpaceToTab;
    const auto everyStop = SpaceToTabRule::EveryStop;
    const auto indent = Scope::Indent;
    const auto alignment = Scope::Alignment;
    const auto crLf = LineEnding::CrLf;
    const auto keep = LineEnding::Keep;
    const Case cases[] = {
        {toSpaces, indent, crLf, " \t x\ty \t\n", "     x\ty \t\r\n"},
        // Columns behind the leading blanks count from the start of the line.
        {toSpaces, alignment, crLf, " \t x\ty \t\n", " \t x  y   \r\n"},
        {toSpaces, indent, crLf, " \t \n\t", "     \r\n    "},  // lines of blanks alone
        {toSpaces, alignment, crLf, " \t \n\t", " \t \r\n\t"},
        {toSpaces, alignment, keep, "\tint\tx;\r\n\x1A\t\n", "\tint x;\r\n\x1A   \n"},
        {toTabs, indent, crLf, "        x        y\n", "\t \tx        y\r\n"},
        {toTabs, alignment, crLf, "        x        y\n", "        x\t \t y\r\n"},
        {toTabs, alignment, crLf, " ab x c\n", " ab\tx c\r\n"},
        {toTabs, alignment, crLf, " abc x\n", " abc x\r\n"},
        // The byte behind a replaced run is the first byte after the leading blanks.
        {toTabs, indent, crLf, "  \tx  \ty\n", "\tx  \ty\r\n"},
        {toTabs, indent, keep, "    a    b\r\n    c\n", "\ta    b\r\n\tc\n"},
        {toTabs, alignment, keep, "    a    b\r\n    c\n", "    a\t b\r\n    c\n"},
        {toTabs, indent, crLf, "  \r  \n", "  \r  \r\n"},  // a lone CR ends the leading blanks
        // A TAB for every stop: columns behind the leading blanks count from the start of the
        // line, and the first run behind them does not begin the line.
        {toTabs, indent, crLf, "        x        y\n", "\t\tx        y\r\n", everyStop},
        {toTabs, alignment, crLf, "        x        y\n", "        x\t\t y\r\n", everyStop},
        {toTabs, alignment, crLf, " ab x   c\n", " ab x\tc\r\n", everyStop},
        {toTabs, indent, crLf, "  \tx  \ty\n", "\tx  \ty\r\n", everyStop},
    };
    std::mt19937 random(1216);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
        ConversionOptions options = Options(c.direction, 4, c.lineEnding);
        options.scope = c.scope;
        options.spaceToTabRule = c.rule;
        EXPECT_EQ(ConvertTextReference(c.input, options), c.output);
        for (int cut = 0; cut < 20; ++cut) {
            ASSERT_EQ(Convert(c.input, options, &random), c.output);
        }
    }
}

// The lines of a text, each with its leading blanks apart from the rest.
std::vector<std::pair<std::string, std::string>> SplitLines(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        const std::string line = text.substr(start, lf - start);
        const std::size_t indentEnd = std::min(line.find_first_not_of(" \t"), line.size());
        lines.emplace_back(line.substr(0, indentEnd), line.substr(indentEnd));
        if (lf == std::string::npos) {
            return lines;
        }
        start = lf + 1;
    }
}

TEST(ConvertStream, LeadingBlanksThenTheRestEqualsEverything) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> length(0, 2000);
    const LineEnding lineEnds[] = {LineEnding::CrLf, LineEnding::Lf, LineEnding::Keep};
    for (int round = 0; round < 1000; ++round) {
        ConversionOptions options =
            Options(round % 2 == 0 ? Direction::TabToSpace : Direction::SpaceToTab,
                    1 + (round / 2) % 80, lineEnds[round % 3]);
        const std::string text = RandomText(random, length(random));
        SCOPED_TRACE(testing::Message() << "round " << round << ", width " << options.tabWidth);
        // SPACEs into TABs by either rule.
        for (const SpaceToTabRule rule : {SpaceToTabRule::Dialog, SpaceToTabRule::EveryStop}) {
            if (options.direction == Direction::TabToSpace && rule == SpaceToTabRule::EveryStop) {
                continue;
            }
            SCOPED_TRACE(rule == SpaceToTabRule::Dialog ? "dialog's rule" : "every stop");
            options.spaceToTabRule = rule;
            options.scope = Scope::All;
            const std::string all = ConvertTextReference(text, options);
            options.scope = Scope::Indent;
            const std::string indent = ConvertTextReference(text, options);
            ASSERT_EQ(Convert(text, options, &random), indent);
            options.scope = Scope::Alignment;
            const std::string alignment = ConvertTextReference(text, options);
            ASSERT_EQ(Convert(text, options, &random), alignment);

            // The second pass reads the line ends that the first one wrote and keeps them.
            ConversionOptions second = options;
            second.lineEnding = LineEnding::Keep;
            second.scope = Scope::Alignment;
            ASSERT_EQ(ConvertTextReference(indent, second), all);
            second.scope = Scope::Indent;
            ASSERT_EQ(ConvertTextReference(alignment, second), all);

            // Each scope leaves the other part of every line as it was.
            if (options.lineEnding == LineEnding::Keep) {
                const auto lines = SplitLines(text);
                const auto indentLines = SplitLines(indent);
                const auto alignmentLines = SplitLines(alignment);
                ASSERT_EQ(indentLines.size(), lines.size());
                ASSERT_EQ(alignmentLines.size(), lines.size());
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    ASSERT_EQ(indentLines[i].second, lines[i].second) << "line " << i;
                    ASSERT_EQ(alignmentLines[i].first, lines[i].first) << "line " << i;
                }
            }
        }
    }
}

// Japanese text, with each kind of character that the column models tell apart and UTF-8 broken
// in each way, among blanks and line ends.
std::string RandomJapaneseText(std::mt19937& random, std::size_t pieces) {
    static const char* const kPieces[] = {
        " ",
        " ",
        " ",
        " ",
        "\t",
        "\t",
        "a",
        "=",
        "\n",
        "\r\n",
        "\r",
        "\xE6\xBC\xA2",      // 漢, wide
        "\xE3\x81\x82",      // あ, wide
        "\xEF\xBD\xB1",      // ｱ, half-width
        "\xCC\x81",          // a combining accent
        "\xEF\xBB\xBF",      // a byte order mark, of no width
        "\xE2\x97\x8B",      // ○, ambiguous
        "\xE3\x80\x80",      // the ideographic space
        "\xF0\x9F\x98\x80",  // an emoji, wide
        "\x80",
        "\xBF",  // stray continuation bytes
        "\xE6",
        "\xE6\xBC",
        "\xF0\x9F\x98",  // cut sequences
        "\xC0\xAF",
        "\xE0\x80\xAF",  // overlong forms
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xFF",
        "\x1A",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> rare(0, 399);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        std::string_view piece;
        do {
            piece = kPieces[pick(random)];
        } while (piece == "\x1A" && rare(random) != 0);  // keep most texts long after 0x1A
        text += piece;
    }
    return text;
}

// Every column model, in every direction, scope and line end, with reads that cut characters of
// several bytes anywhere: the streaming conversions must give the whole-text reference's bytes.
TEST(ConvertStream, ColumnModelsMatchTheReferenceWhereverReadsCutCharacters) {
    std::mt19937 random(12261);
    std::uniform_int_distribution<std::size_t> pieces(0, 400);
    std::uniform_int_distribution<std::size_t> maxPiece(1, 9);
    const ColumnModel models[] = {ColumnModel::Utf8, ColumnModel::Utf8Cjk, ColumnModel::Bytes};
    const LineEnding lineEnds[] = {LineEnding::CrLf, LineEnding::Lf, LineEnding::Keep};
    const Scope scopes[] = {Scope::All, Scope::Indent, Scope::Alignment};
    for (int round = 0; round < 3000; ++round) {
        ConversionOptions options =
            Options(round % 2 == 0 ? Direction::TabToSpace : Direction::SpaceToTab,
                    1 + (round / 2) % 12, lineEnds[round % 3]);
        options.columns = models[(round / 18) % 3];
        options.scope = scopes[(round / 6) % 3];
        const std::string text = RandomJapaneseText(random, pieces(random));
        SCOPED_TRACE(testing::Message() << "round " << round << ", width " << options.tabWidth
                                        << ", model " << static_cast<int>(options.columns));
        const std::string expected = ConvertTextReference(text, options);
        const std::size_t piece = maxPiece(random);
        ChunkedSource source(text, RandomReads(random, piece));
        StringSink sink;
        ASSERT_EQ(ConvertStream(source, sink, options), StreamOutcome::Done);
        ASSERT_EQ(sink.text, expected);
        ChunkedSource referenceSource(text, RandomReads(random, piece));
        StringSink referenceSink;
        ASSERT_EQ(ConvertStreamReference(referenceSource, referenceSink, options),
                  StreamOutcome::Done);
        ASSERT_EQ(referenceSink.text, expected);
    }
}

TEST(ConvertStream, ReportsAFailedReadAfterWritingWhatCameBefore) {
    ChunkedSource source("a\tb\nc\td\n", WholeReads(), 4);
    StringSink sink;
    EXPECT_EQ(ConvertStream(source, sink, Options(Direction::TabToSpace, 4)),
              StreamOutcome::ReadFailed);
    EXPECT_EQ(sink.text, "a   b\r\n");
}

TEST(ConvertStream, ReportsAFailedWrite) {
    for (const std::size_t capacity : {std::size_t{0}, std::size_t{1000}, std::size_t{200'000}}) {
        SCOPED_TRACE(capacity);
        ChunkedSource source(std::string(300'000, '\t'));
        StringSink sink(capacity);
        EXPECT_EQ(ConvertStream(source, sink, Options(Direction::TabToSpace, 4)),
                  StreamOutcome::WriteFailed);
        EXPECT_LT(sink.text.size(), 1'200'000u);
    }
}

}  // namespace
}  // namespace morvantel
