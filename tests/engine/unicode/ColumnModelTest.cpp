#include <gtest/gtest.h>

#include <string>

#include "engine/Conversion.h"
#include "engine/ConvertStream.h"
#include "engine/plain/LineRule.h"
#include "engine/plain/Reference.h"
#include "engine/unicode/CharacterWidth.h"
#include "tests/support/StringStreams.h"

namespace morvantel {
namespace {

using testsupport::ChunkedSource;
using testsupport::CycledReads;
using testsupport::StringSink;

std::string Sp(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

const char* ModelName(ColumnModel model) {
    switch (model) {
        case ColumnModel::Bytes:
            return "bytes";
        case ColumnModel::Utf8:
            return "utf-8";
        case ColumnModel::Utf8Cjk:
            return "utf-8-cjk";
    }
    return "?";
}

// Characters used below, spelt as their bytes so that the file's encoding cannot change them.
const std::string kKanji = "\xE6\xBC\xA2";             // 漢 U+6F22, wide
const std::string kKatakana = "\xEF\xBD\xB1";          // ｱ U+FF71, half-width: one column
const std::string kAcute = "\xCC\x81";                 // U+0301 COMBINING ACUTE ACCENT, a mark
const std::string kBom = "\xEF\xBB\xBF";               // U+FEFF, a format character
const std::string kCircle = "\xE2\x97\x8B";            // ○ U+25CB, ambiguous
const std::string kIdeographicSpace = "\xE3\x80\x80";  // U+3000, wide and not a blank
const std::string kEmoji = "\xF0\x9F\x98\x80";         // U+1F600, wide

struct ModelCase {
    ColumnModel model;
    int width;
    std::string line;
    std::string expanded;    // what ExpandTabs gives
    std::string compressed;  // what CompressSpaces gives
};

// Every rule of the column models in both directions. Each line is also converted as a whole
// stream, read one byte at a time, which must give the same bytes.
TEST(ColumnModels, EachRuleInBothDirections) {
    using enum ColumnModel;
    const ModelCase cases[] = {
        // A kanji is three bytes but two columns; the bytes model counts three.
        {Utf8, 4, kKanji + "\tx", kKanji + Sp(2) + "x", kKanji + "\tx"},
        {Bytes, 4, kKanji + "\tx", kKanji + Sp(1) + "x", kKanji + "\tx"},
        {Utf8, 4, kKanji + Sp(2) + "x", kKanji + Sp(2) + "x", kKanji + "\tx"},
        {Bytes, 4, kKanji + Sp(2) + "x", kKanji + Sp(2) + "x", kKanji + "\t x"},
        // A wide character that steps over a tab stop leaves the column past it.
        {Utf8, 2, "a" + kKanji + "\tx", "a" + kKanji + Sp(1) + "x", "a" + kKanji + "\tx"},
        {Utf8, 3, kKanji + kKanji + "\tx", kKanji + kKanji + Sp(2) + "x", kKanji + kKanji + "\tx"},
        // Half-width katakana is one column, in both UTF-8 models.
        {Utf8, 4, kKatakana + "\tx", kKatakana + Sp(3) + "x", kKatakana + "\tx"},
        {Utf8Cjk, 4, kKatakana + "\tx", kKatakana + Sp(3) + "x", kKatakana + "\tx"},
        // A combining accent takes no column of its own; nor does a byte order mark, which is
        // kept where it stands.
        {Utf8, 4, "e" + kAcute + "\tx", "e" + kAcute + Sp(3) + "x", "e" + kAcute + "\tx"},
        {Utf8, 4, "ab " + kAcute + " x", "ab " + kAcute + " x", "ab " + kAcute + "\tx"},
        {Bytes, 4, "ab " + kAcute + " x", "ab " + kAcute + " x", "ab " + kAcute + " x"},
        {Utf8, 4, kBom + "\tx", kBom + Sp(4) + "x", kBom + "\tx"},
        {Utf8, 4, kBom + Sp(4) + "x", kBom + Sp(4) + "x", kBom + "\tx"},
        // An ambiguous character is one column, or two in the CJK model.
        {Utf8, 4, kCircle + "\tx", kCircle + Sp(3) + "x", kCircle + "\tx"},
        {Utf8Cjk, 4, kCircle + "\tx", kCircle + Sp(2) + "x", kCircle + "\tx"},
        {Utf8, 4, kCircle + Sp(2) + "x", kCircle + Sp(2) + "x", kCircle + Sp(2) + "x"},
        {Utf8Cjk, 4, kCircle + Sp(2) + "x", kCircle + Sp(2) + "x", kCircle + "\tx"},
        // The ideographic space is a wide character, never a blank: it neither starts nor joins
        // a run, and a TAB behind it is counted from two columns on.
        {Utf8, 4, kIdeographicSpace + "\tx", kIdeographicSpace + Sp(2) + "x",
         kIdeographicSpace + "\tx"},
        {Utf8, 2, kIdeographicSpace + kIdeographicSpace + "x",
         kIdeographicSpace + kIdeographicSpace + "x", kIdeographicSpace + kIdeographicSpace + "x"},
        {Utf8, 4, " " + kIdeographicSpace + " x", " " + kIdeographicSpace + " x",
         " " + kIdeographicSpace + "\tx"},
        {Utf8, 8, kEmoji + "\tx", kEmoji + Sp(6) + "x", kEmoji + "\tx"},
        // A byte that does not begin a valid sequence is one column and is copied as it is: a
        // stray continuation byte, overlong forms, a cut sequence, a surrogate, a value past
        // U+10FFFF, and lead bytes that can begin nothing.
        {Utf8, 8, "\x80\tx", "\x80" + Sp(7) + "x", "\x80\tx"},
        {Utf8, 8, "\xC0\xAF\tx", "\xC0\xAF" + Sp(6) + "x", "\xC0\xAF\tx"},
        {Utf8, 8, "\xE0\x80\xAF\tx", "\xE0\x80\xAF" + Sp(5) + "x", "\xE0\x80\xAF\tx"},
        {Utf8, 8, "\xF0\x80\x80\xAF\tx", "\xF0\x80\x80\xAF" + Sp(4) + "x", "\xF0\x80\x80\xAF\tx"},
        {Utf8, 8, "\xE6\xBC\tx", "\xE6\xBC" + Sp(6) + "x", "\xE6\xBC\tx"},
        {Utf8, 8, "\xE6\xBC" + Sp(6) + "x", "\xE6\xBC" + Sp(6) + "x", "\xE6\xBC\tx"},
        {Utf8, 8, "\xED\xA0\x80\tx", "\xED\xA0\x80" + Sp(5) + "x", "\xED\xA0\x80\tx"},
        {Utf8, 8, "\xF4\x90\x80\x80\tx", "\xF4\x90\x80\x80" + Sp(4) + "x", "\xF4\x90\x80\x80\tx"},
        {Utf8, 8, "\xF5\xFF\tx", "\xF5\xFF" + Sp(6) + "x", "\xF5\xFF\tx"},
        // A lead byte whose sequence breaks off takes one column, and what broke it off is read
        // afresh: here a whole kanji.
        {Utf8, 8, "\xE6" + kKanji + "\tx", "\xE6" + kKanji + Sp(5) + "x", "\xE6" + kKanji + "\tx"},
        // The largest values that are still valid count as characters.
        {Utf8, 8, "\xF4\x8F\xBF\xBF\tx", "\xF4\x8F\xBF\xBF" + Sp(7) + "x", "\xF4\x8F\xBF\xBF\tx"},
        // A character cut off by the end of the input is copied as it is.
        {Utf8, 4, "a\t\xE6\xBC", "a" + Sp(3) + "\xE6\xBC", "a\t\xE6\xBC"},
        {Utf8, 4, "a" + Sp(3) + "\xF0\x9F\x98", "a" + Sp(3) + "\xF0\x9F\x98", "a\t\xF0\x9F\x98"},
        // The character behind a replaced run is copied unexamined, as in bytes.
        {Utf8, 4, Sp(4) + kKanji + " \tx", Sp(4) + kKanji + Sp(2) + "x", "\t" + kKanji + "\tx"},
        // A Japanese comment that lines up in an editor.
        {Utf8, 8, "int a;\t// " + kKanji + "\t" + kKanji + "\n",
         "int a;  // " + kKanji + Sp(3) + kKanji + "\n",
         "int a;\t// " + kKanji + "\t" + kKanji + "\n"},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << ModelName(c.model) << ", width " << c.width
                                        << ", line \"" << c.line << '"');
        std::string expanded = c.line;
        ExpandTabs(expanded, c.width, c.model);
        EXPECT_EQ(expanded, c.expanded);
        std::string compressed = c.line;
        CompressSpaces(compressed, c.width, c.model);
        EXPECT_EQ(compressed, c.compressed);

        for (Direction direction : {Direction::TabToSpace, Direction::SpaceToTab}) {
            ConversionOptions options{direction, c.width, LineEnding::Lf};
            options.columns = c.model;
            // One byte per read, so that every character of several bytes is cut by the reads
            // at every place it can be.
            ChunkedSource source(c.line, CycledReads({1}));
            StringSink sink;
            EXPECT_EQ(ConvertStream(source, sink, options), StreamOutcome::Done);
            EXPECT_EQ(sink.text, direction == Direction::TabToSpace ? c.expanded : c.compressed);
        }
    }
}

// The rule of a TAB for every stop counts columns by the model as the dialog's rule does, and a
// byte order mark at the start leaves the first line beginning behind it. Each line goes through
// the reference and the fast conversion, read one byte at a time.
TEST(ColumnModels, EveryStopRuleCountsColumnsByTheModel) {
    using enum ColumnModel;
    const struct {
        ColumnModel model;
        int width;
        std::string line;
        std::string compressed;
    } cases[] = {
        {Utf8, 4, "a" + kKanji + Sp(2) + "x", "a" + kKanji + "\t x"},
        {Bytes, 4, "a" + kKanji + Sp(2) + "x", "a" + kKanji + Sp(2) + "x"},
        {Utf8, 4, "a" + kKanji + " x", "a" + kKanji + " x"},  // a lone SPACE at a stop stays
        {Utf8Cjk, 4, kCircle + Sp(2) + "x", kCircle + "\tx"},
        {Utf8, 4, kCircle + Sp(2) + "x", kCircle + Sp(2) + "x"},
        {Utf8, 1, kBom + " x", kBom + "\tx"},  // the SPACE begins the line
        {Bytes, 1, kBom + " x", kBom + " x"},
        {Utf8, 1, kAcute + " x", kAcute + " x"},  // at column 0, but behind a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ModelName(c.model) << ", width " << c.width
                                        << ", line \"" << c.line << '"');
        ConversionOptions options{Direction::SpaceToTab, c.width, LineEnding::Lf};
        options.columns = c.model;
        options.spaceToTabRule = SpaceToTabRule::EveryStop;
        for (const bool reference : {true, false}) {
            ChunkedSource source(c.line, CycledReads({1}));
            StringSink sink;
            EXPECT_EQ(reference ? ConvertStreamReference(source, sink, options)
                                : ConvertStream(source, sink, options),
                      StreamOutcome::Done);
            EXPECT_EQ(sink.text, c.compressed) << (reference ? "reference" : "fast path");
        }
    }
}

struct WidthCase {
    char32_t codePoint;
    int utf8;
    int cjk;
};

// The precedence between the rules, where one character falls under two of them.
TEST(CharacterWidth, MarksAndFormatCharactersComeBeforeEastAsianWidth) {
    const WidthCase cases[] = {
        {U'a', 1, 1},     // ASCII
        {0x6F22, 2, 2},   // 漢
        {0xFF71, 1, 1},   // ｱ, half-width
        {0x3000, 2, 2},   // the ideographic space
        {0x25CB, 1, 2},   // ○, ambiguous
        {0x0391, 1, 2},   // Greek capital alpha, ambiguous
        {0x2500, 1, 2},   // a box-drawing line, ambiguous
        {0x0301, 0, 0},   // a combining accent
        {0x0300, 0, 0},   // a combining accent, though East Asian Ambiguous
        {0x3099, 0, 0},   // the combining voiced sound mark, a mark though Wide
        {0x20DD, 0, 0},   // an enclosing mark
        {0x00AD, 1, 2},   // the soft hyphen: a format character, but shown, and ambiguous
        {0x200B, 0, 0},   // the zero-width space, a format character
        {0xFEFF, 0, 0},   // the byte order mark, a format character
        {0x0009, 1, 1},   // controls count as the bytes model counts them
        {0x007F, 1, 1},   // DELETE
        {0x0085, 1, 1},   // NEXT LINE, a C1 control
        {0x3FFFD, 2, 2},  // unassigned, but in the plane kept for ideographs
        {0xE000, 1, 2},   // private use is ambiguous
        {0x10FFFF, 1, 1},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(CharacterWidth(c.codePoint, ColumnModel::Utf8), c.utf8);
        EXPECT_EQ(CharacterWidth(c.codePoint, ColumnModel::Utf8Cjk), c.cjk);
    }
}

// The fast lookup, with its table made at build time, against the stretches themselves.
TEST(WidthLookup, AgreesWithCharacterWidthEverywhere) {
    for (const ColumnModel model : {ColumnModel::Utf8, ColumnModel::Utf8Cjk}) {
        const WidthLookup widths(model);
        for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
            const auto expected = static_cast<std::uint32_t>(CharacterWidth(codePoint, model));
            if (widths.Of(codePoint) != expected) {
                FAIL() << "U+" << std::hex << static_cast<unsigned>(codePoint) << " is "
                       << widths.Of(codePoint) << " columns wide, not " << expected;
            }
        }
    }
}

struct DecodeCase {
    std::string bytes;
    Utf8Sequence::Status status;
    char32_t codePoint;  // when Complete, taking all of bytes
};

// The edges of every lead byte's range of second bytes, on both sides.
TEST(DecodeUtf8, AcceptsExactlyTheWellFormedSequences) {
    using enum Utf8Sequence::Status;
    const DecodeCase cases[] = {
        {"\x7F", Complete, 0x7F},
        {"\xC2\x80", Complete, 0x80},
        {"\xC1\xBF", Invalid, 0},
        {"\xDF\xBF", Complete, 0x7FF},
        {"\xE0\xA0\x80", Complete, 0x800},
        {"\xE0\x9F\xBF", Invalid, 0},
        {"\xED\x9F\xBF", Complete, 0xD7FF},
        {"\xED\xA0\x80", Invalid, 0},
        {"\xEE\x80\x80", Complete, 0xE000},
        {"\xEF\xBF\xBF", Complete, 0xFFFF},
        {"\xF0\x90\x80\x80", Complete, 0x10000},
        {"\xF0\x8F\xBF\xBF", Invalid, 0},
        {"\xF4\x8F\xBF\xBF", Complete, 0x10FFFF},
        {"\xF4\x90\x80\x80", Invalid, 0},
        {"\xF5\x80\x80\x80", Invalid, 0},
        {"\x80", Invalid, 0},
        {"\xE6\xBC", Incomplete, 0},
        {"\xF0", Incomplete, 0},
        {"\xE6\xBC\x41", Invalid, 0},
        {"\xF0\x9F\x98\xE6", Invalid, 0},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const Utf8Sequence sequence = DecodeUtf8(c.bytes);
        EXPECT_EQ(sequence.status, c.status);
        if (c.status == Complete) {
            EXPECT_EQ(sequence.length, c.bytes.size());
            EXPECT_EQ(sequence.codePoint, c.codePoint);
        }
    }
}

}  // namespace
}  // namespace morvantel
