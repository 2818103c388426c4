#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/plain/LineRule.h"

namespace morvantel {
namespace {

// Both results start from the original line; neither is the input of the other.
struct LineCase {
    int width;
    std::string line;
    std::string expanded;    // what ExpandTabs gives
    std::string compressed;  // what CompressSpaces gives
};

// The count must not be negative: the cast would turn it into an enormous length.
std::string Sp(int count) { return std::string(static_cast<std::size_t>(count), ' '); }
std::string Tb(int count) { return std::string(static_cast<std::size_t>(count), '\t'); }

TEST(LineRule, KnownLines) {
    // A run of SPACEs is split at tab stops, and a SPACE that follows a TAB made from SPACEs
    // stays. With width 4, eight SPACEs give a TAB to column 4, a SPACE to 5 and a TAB for the
    // three up to 8. A TAB in the input absorbs SPACEs before it that reach no stop, so "ab \tx"
    // becomes "ab\tx".
    const LineCase cases[] = {
        {4, "", "", ""},
        {4, "\n", "\n", "\n"},
        {4, Tb(2) + "x\n", Sp(8) + "x\n", Tb(2) + "x\n"},
        {4, "a\tx\n", "a" + Sp(3) + "x\n", "a\tx\n"},
        {4, "abc\tx\n", "abc x\n", "abc\tx\n"},
        {4, "abcd\tx\n", "abcd" + Sp(4) + "x\n", "abcd\tx\n"},
        {80, "\t", Sp(80), "\t"},
        {1, "a\tx", "a x", "a\tx"},
        {4, "abc x\n", "abc x\n", "abc\tx\n"},
        {8, "abc x\n", "abc x\n", "abc x\n"},
        {4, " x\n", " x\n", " x\n"},
        {1, " x\n", " x\n", "\tx\n"},
        {4, Sp(4) + "x\n", Sp(4) + "x\n", "\tx\n"},
        {4, Sp(5) + "x\n", Sp(5) + "x\n", "\t x\n"},
        {4, Sp(8) + "x\n", Sp(8) + "x\n", "\t \tx\n"},
        {8, Sp(8) + "x\n", Sp(8) + "x\n", "\tx\n"},
        {4, "abc" + Sp(2) + "x\n", "abc" + Sp(2) + "x\n", "abc\t x\n"},
        {4, "abc" + Sp(5) + "x\n", "abc" + Sp(5) + "x\n", "abc\t \tx\n"},
        {4, "ab \tx\n", "ab" + Sp(2) + "x\n", "ab\tx\n"},
        {4, "abc \tx\n", "abc" + Sp(5) + "x\n", "abc\t\tx\n"},
        {4, "\t x\n", Sp(5) + "x\n", "\t x\n"},
        {4, Sp(2) + "\tx\n", Sp(4) + "x\n", "\tx\n"},
        {1, "a" + Sp(2) + "b\n", "a" + Sp(2) + "b\n", "a\t b\n"},
        {2, "a" + Sp(3) + "x\n", "a" + Sp(3) + "x\n", "a\t \tx\n"},
        {4, "a" + Sp(3), "a" + Sp(3), "a\t"},
        {4, "a" + Sp(3) + "\n", "a" + Sp(3) + "\n", "a\t\n"},
        {8, "a" + Sp(3) + "\n", "a" + Sp(3) + "\n", "a" + Sp(3) + "\n"},
        {4, "ab" + Sp(2), "ab" + Sp(2), "ab\t"},
        {2, "a \r\n", "a \r\n", "a\t\r\n"},
        {4, "\x82\xA0" + Sp(2) + "x\n", "\x82\xA0" + Sp(2) + "x\n", "\x82\xA0\tx\n"},
        {4, "\x81\x40\x81\x40x\n", "\x81\x40\x81\x40x\n", "\x81\x40\x81\x40x\n"},
        {4, "\t \tx", Sp(8) + "x", "\t\tx"},
        // Zero bytes are ordinary text of one column each.
        {4, std::string("a\0\tb", 4), std::string("a\0  b", 5), std::string("a\0\tb", 4)},
        {4, std::string("a\0  b", 5), std::string("a\0  b", 5), std::string("a\0\tb", 4)},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", line \"" << c.line << '"');
        // Each function overwrites its argument, so each gets a fresh copy.
        std::string expanded = c.line;
        ExpandTabs(expanded, c.width);
        EXPECT_EQ(expanded, c.expanded);
        std::string compressed = c.line;
        CompressSpaces(compressed, c.width);
        EXPECT_EQ(compressed, c.compressed);
    }
}

TEST(LineRule, EveryOtherByteIsCopiedWhereItStands) {
    // An int counter can reach 256 and end the loop; an unsigned char would wrap to 0.
    for (int value = 0; value < 256; ++value) {
        if (value == '\t' || value == ' ') continue;
        // The byte under test takes column 2, so the SPACE reaches the stop at 4 and the TAB goes
        // on to 8: five SPACEs expanded, two TABs compressed. Even CR and LF count as one column
        // here.
        const std::string line = "ab" + std::string(1, static_cast<char>(value)) + " \tz";
        SCOPED_TRACE(value);
        std::string expanded = line;
        ExpandTabs(expanded, 4);
        EXPECT_EQ(expanded, line.substr(0, 3) + Sp(5) + "z");
        std::string compressed = line;
        CompressSpaces(compressed, 4);
        EXPECT_EQ(compressed, line.substr(0, 3) + "\t\tz");
    }
}

TEST(LineRule, LongLinesKeepTheirColumnsThroughout) {
    // Column arithmetic must not restart anywhere inside a long line: a TAB after 1023 other
    // bytes still ends at the tab stop counted from the start of the line.
    std::string line = std::string(1023, 'x') + "\ty";
    ExpandTabs(line, 4);
    EXPECT_EQ(line, std::string(1023, 'x') + " y");

    std::string spaces = std::string(1021, 'x') + Sp(4) + "y";
    CompressSpaces(spaces, 4);
    EXPECT_EQ(spaces, std::string(1021, 'x') + "\t y");  // three SPACEs reach the stop at 1024

    // Growth at its largest: each byte becomes 80, giving 81840 SPACEs.
    std::string tabs = Tb(1023);
    ExpandTabs(tabs, 80);
    EXPECT_EQ(tabs, Sp(1023 * 80));
}

// The rule of a TAB for every stop that a run of blanks reaches: these lines differ from the
// dialog's rule, or mark where the two rules part.
TEST(LineRule, EveryStopRuleOnKnownLines) {
    struct Case {
        int width;
        std::string line;
        std::string compressed;  // what CompressBlanks gives
    };
    const Case cases[] = {
        {4, "", ""},
        {4, Sp(8) + "x\n", Tb(2) + "x\n"},   // the dialog's rule gives TAB, SPACE, TAB
        {4, Sp(9) + "x\n", Tb(2) + " x\n"},  // the SPACEs behind the last stop stay
        {4, "a \tx\n", "a\tx\n"},            // SPACE and TAB reach one stop: one TAB
        {4, "abc \tx\n", "abc\t\tx\n"},      // two stops, two TABs
        {4, "abc d\n", "abc d\n"},           // a single SPACE at a stop stays a SPACE
        {4, "abc  d\n", "abc\t d\n"},        // ... but not when another blank follows
        {4, "abc \n", "abc \n"},             // ... nor where the line end follows
        {4, "abc ", "abc "},                 // ... nor the end of the text
        {1, " x\n", "\tx\n"},                // at width 1, a lone SPACE that begins the line
        {1, "a b\n", "a b\n"},               // ... and one that does not
        {1, "a  b\n", "a\t\tb\n"},
        {1, "a\t b\n", "a\t\tb\n"},
        {1, "a \tb\n", "a\t\tb\n"},
        {4, "\t\n", "\t\n"},  // a lone TAB stays a TAB
        {4, "a\t\tb\n", "a\t\tb\n"},
        {4, "\t x\n", "\t x\n"},
        {4, "\t" + Sp(4) + "x\n", Tb(2) + "x\n"},
        {4, Sp(2) + "\tx\n", "\tx\n"},
        {4, "a" + Sp(2) + "x\n", "a" + Sp(2) + "x\n"},  // a run that reaches no stop
        {4, "a" + Sp(3) + "x\n", "a\tx\n"},
        {4, Sp(3) + "x\n", Sp(3) + "x\n"},
        {2, "a" + Sp(3) + "x\n", "a\t\tx\n"},
        {80, Sp(160) + "x", Tb(2) + "x"},
        {4, "a" + Sp(3) + "\r\n", "a\t\r\n"},  // a CR is an ordinary byte of the line
        {4, "ab \r" + Sp(4) + "x", "ab \r\tx"},
        {4, "\x82\xA0" + Sp(2) + "x\n", "\x82\xA0\tx\n"},
        {4, std::string("a\0  b", 5), std::string("a\0\tb", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", line \"" << c.line << '"');
        std::string compressed = c.line;
        CompressBlanks(compressed, c.width);
        EXPECT_EQ(compressed, c.compressed);
    }
}

// Random lines rich in blanks, so that runs of every shape occur.
std::string RandomLine(std::mt19937& random) {
    static const char kAlphabet[] = {' ', ' ', ' ', ' ', '\t', 'a', '\0', '\x82', '\r'};
    std::uniform_int_distribution<std::size_t> length(0, 200);
    // The upper bound is inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::string line(length(random), ' ');
    for (char& byte : line) byte = kAlphabet[pick(random)];
    return line;
}

TEST(LineRule, PropertiesHoldForRandomLines) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 5000; ++round) {
        const int width = 1 + round % 80;
        const std::string line = RandomLine(random);
        SCOPED_TRACE(testing::Message() << "width " << width << ", round " << round);

        std::string expanded = line;
        ExpandTabs(expanded, width);
        ASSERT_EQ(expanded.find('\t'), std::string::npos);

        std::string compressed = line;
        CompressSpaces(compressed, width);
        ASSERT_LE(compressed.size(), line.size());
        // Compressing moves no byte from its column, so both expand to the same text.
        std::string compressedExpanded = compressed;
        ExpandTabs(compressedExpanded, width);
        ASSERT_EQ(compressedExpanded, expanded);

        // The rule of a TAB for every stop keeps every column as well, and a second run leaves
        // its result as it is.
        for (const ColumnModel model : {ColumnModel::Bytes, ColumnModel::Utf8}) {
            std::string everyStop = line;
            CompressBlanks(everyStop, width, model);
            ASSERT_LE(everyStop.size(), line.size());
            std::string again = everyStop;
            CompressBlanks(again, width, model);
            ASSERT_EQ(again, everyStop);
            std::string everyStopExpanded = everyStop;
            ExpandTabs(everyStopExpanded, width, model);
            std::string lineExpanded = line;
            ExpandTabs(lineExpanded, width, model);
            ASSERT_EQ(everyStopExpanded, lineExpanded);
        }
    }
}

}  // namespace
}  // namespace morvantel
