// The fast conversion against the byte-at-a-time reference: the same bytes and the same outcome
// for every width, direction and line end, wherever the reads cut the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/Corpus.h"
#include "engine/ConvertStream.h"
#include "engine/Forms.h"
#include "engine/kernels/ByteScan.h"
#include "engine/kernels/GroupBits.h"
#include "engine/plain/Reference.h"
#include "tests/support/StringStreams.h"

namespace morvantel {

// Names the form in gtest's messages instead of showing its bytes; found there by the type's
// namespace.
void PrintTo(Form form, std::ostream* stream) { *stream << NameOf(form); }

namespace {

using testsupport::ChunkedSource;
using testsupport::StringSink;

struct Result {
    StreamOutcome outcome;
    std::string output;
    bool droppedAfterMark = false;
};

using StreamFunction = StreamOutcome (*)(ByteSource&, ByteSink&, const ConversionOptions&, bool*);

Result RunConversion(StreamFunction convert, ByteSource& source, const ConversionOptions& options) {
    StringSink sink;
    Result result;
    result.outcome = convert(source, sink, options, &result.droppedAfterMark);
    result.output = std::move(sink.text);
    return result;
}

Result RunFast(Form form, ByteSource& source, const ConversionOptions& options) {
    StringSink sink;
    Result result;
    result.outcome = ConvertStreamUsing(form, source, sink, options, &result.droppedAfterMark);
    result.output = std::move(sink.text);
    return result;
}

// The three conversions: TABs into SPACEs, and SPACEs into TABs by the dialog's rule and by that of
// a TAB for every stop.
struct Conversion {
    Direction direction;
    SpaceToTabRule rule;
};
constexpr Conversion kConversions[] = {
    {Direction::TabToSpace, SpaceToTabRule::Dialog},
    {Direction::SpaceToTab, SpaceToTabRule::Dialog},
    {Direction::SpaceToTab, SpaceToTabRule::EveryStop},
};

const char* NameOf(const Conversion& conversion) {
    return conversion.direction == Direction::TabToSpace  ? ", to spaces"
           : conversion.rule == SpaceToTabRule::EveryStop ? ", to tabs at every stop"
                                                          : ", to tabs";
}

ConversionOptions OptionsFor(const Conversion& conversion, ConversionOptions options) {
    options.direction = conversion.direction;
    options.spaceToTabRule = conversion.rule;
    return options;
}

// The form against the reference, with the text handed over in reads as large as the converter
// asks for.
void ExpectFormMatchesTheReference(Form form, std::string_view text,
                                   const ConversionOptions& options) {
    ChunkedSource referenceSource(text);
    const std::string expected =
        RunConversion(ConvertStreamReference, referenceSource, options).output;
    ChunkedSource source(text);
    ASSERT_EQ(RunFast(form, source, options).output, expected);
}

// Every width, direction and line end, each cut at its own random read boundaries, in the given
// scope; where the text holds a 0x1A, with it ending the input and as ordinary text, apart from the
// line ends. Whether bytes after an ending 0x1A were dropped must be told alike too.
void ExpectSameAsReference(Form form, std::string_view text, std::uint32_t seed,
                           std::size_t failAfter = SIZE_MAX,
                           ColumnModel columns = ColumnModel::Bytes, Scope scope = Scope::All) {
    std::vector<EndOfFileMark> marks = {EndOfFileMark::EndsInput};
    if (text.find('\x1A') != std::string_view::npos) {
        marks.push_back(EndOfFileMark::Ordinary);
    }
    for (const EndOfFileMark mark : marks) {
        for (const Conversion& conversion : kConversions) {
            for (const LineEnding lineEnding :
                 {LineEnding::CrLf, LineEnding::Lf, LineEnding::Keep}) {
                for (int width = 1; width <= 80; ++width) {
                    const ConversionOptions options = OptionsFor(
                        conversion,
                        {Direction::TabToSpace, width, lineEnding, scope, columns, mark});
                    SCOPED_TRACE(testing::Message()
                                 << "width " << width << NameOf(conversion)
                                 << (lineEnding == LineEnding::CrLf ? ", CR LF"
                                     : lineEnding == LineEnding::Lf ? ", LF"
                                                                    : ", kept")
                                 << (scope == Scope::All      ? ""
                                     : scope == Scope::Indent ? ", indent"
                                                              : ", alignment")
                                 << (mark == EndOfFileMark::Ordinary ? ", 0x1A ordinary" : ""));
                    ChunkedSource referenceSource(text, testsupport::WholeReads(), failAfter);
                    const Result expected =
                        RunConversion(ConvertStreamReference, referenceSource, options);
                    ChunkedSource source(text, testsupport::MostlyTinyReads(seed++), failAfter);
                    const Result actual = RunFast(form, source, options);
                    ASSERT_EQ(actual.outcome, expected.outcome);
                    // Compared as a whole, so that a failure names the first differing byte.
                    ASSERT_EQ(actual.output, expected.output);
                    ASSERT_EQ(actual.droppedAfterMark, expected.droppedAfterMark);
                }
            }
        }
    }
}

// Each test runs once per form of the fast conversion, named after it, and reports itself as
// skipped on a processor that cannot run that form.
class FastConversion : public testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        if (!CanRun(GetParam())) {
            GTEST_SKIP() << "this processor cannot run the " << NameOf(GetParam()) << " form";
        }
    }
};

std::string FormName(const testing::TestParamInfo<Form>& form) {
    return std::string(NameOf(form.param));
}

INSTANTIATE_TEST_SUITE_P(Forms, FastConversion, testing::ValuesIn(kForms), FormName);

// Text in which every feature that the fast path treats on its own meets every other: runs of
// SPACEs of every length around tab stops, TABs inside and behind runs, CR LF, lone CR and LF,
// zero bytes, bytes above 0x7F, and stretches of plain text long enough for a whole scan step.
std::string RandomText(std::mt19937& random, std::size_t length) {
    std::string text;
    while (text.size() < length) {
        switch (random() % 12) {
            case 0:
            case 1:
            case 2:
                text.append(1 + random() % 12, ' ');
                break;
            case 3:
                text.append(1 + random() % 3, '\t');
                break;
            case 4:
                text += random() % 2 == 0 ? "\r\n" : "\n";
                break;
            case 5:
                text += std::string_view("\r\0\x82\xA0\xFF", 5).substr(random() % 5, 1);
                break;
            case 6:
                text.append(1 + random() % 40, static_cast<char>('a' + random() % 26));
                break;
            default:
                text.push_back(static_cast<char>('a' + random() % 26));
                break;
        }
    }
    return text;
}

TEST_P(FastConversion, MatchesTheReferenceOnRandomTextCutAnywhere) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 12; ++round) {
        std::string text = RandomText(random, 1 + random() % 2000);
        if (round % 3 == 1) {
            // The input ends at a 0x1A; nothing behind it may show.
            text.insert(random() % text.size(), "\x1A \t\n");
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectSameAsReference(GetParam(), text, static_cast<std::uint32_t>(random()));
    }
}

// 0x1A bytes all through the text, which the kernels hand to the steps wherever they are ordinary
// text, also where line ends are rewritten; and with them ending the input at the first one.
TEST_P(FastConversion, MatchesTheReferenceWithManyMarks) {
    std::mt19937 random(20270103);
    for (int round = 0; round < 4; ++round) {
        std::string text = RandomText(random, 1 + random() % 3000);
        for (int mark = 0; mark < 1 + round * 8; ++mark) {
            text.insert(random() % text.size(), round % 2 == 0 ? "\x1A" : "\r\x1A\t");
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectSameAsReference(GetParam(), text, static_cast<std::uint32_t>(random()), SIZE_MAX,
                              round < 2 ? ColumnModel::Bytes : ColumnModel::Utf8,
                              round == 3 ? Scope::Indent : Scope::All);
    }
}

// Blanks with a little text between them, LF line ends and no CR: the makeup of the groups that
// are converted byte by byte in one pass, where runs and replaced runs meet the group edges.
std::string RandomBlankText(std::mt19937& random, std::size_t length) {
    std::string text;
    while (text.size() < length) {
        switch (random() % 8) {
            case 0:
            case 1:
            case 2:
                text.append(1 + random() % 12, ' ');
                break;
            case 3:
                text.append(1 + random() % 3, '\t');
                break;
            case 4:
                text += '\n';
                break;
            default:
                text.push_back(static_cast<char>('a' + random() % 26));
                break;
        }
    }
    return text;
}

TEST_P(FastConversion, MatchesTheReferenceOnBlankHeavyTextCutAnywhere) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 6; ++round) {
        const std::string text = RandomBlankText(random, 500 + random() % 3000);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectSameAsReference(GetParam(), text, static_cast<std::uint32_t>(random()));
    }
}

// UTF-8 text as the column models meet it: characters of every length and width (kanji, kana,
// half-width kana, a combining accent, an ambiguous ○, an emoji, a BOM, the ideographic space),
// invalid and cut sequences, runs of blanks and line ends between them, and ASCII stretches long
// enough for whole groups, which the kernels take.
std::string RandomUtf8Text(std::mt19937& random, std::size_t length) {
    static constexpr std::string_view kPieces[] = {
        "\xE6\x97\xA5\xE6\x9C\xAC",  // 日本
        "\xE3\x81\x8B",              // か
        "\xEF\xBD\xB6",              // ｶ, half-width
        "e\xCC\x81",                 // e and a combining acute accent
        "\xE2\x97\x8B",              // ○, ambiguous
        "\xF0\x9F\x98\x80",          // an emoji, four bytes
        "\xEF\xBB\xBF",              // a BOM, no width
        "\xE3\x80\x80",              // the ideographic space, no blank
        "\xCE\xB1",                  // α, ambiguous, two bytes
        "\xE6\x97",                  // cut
        "\x80",                      // a stray continuation byte
        "\xC0\xAF",                  // overlong
        "\xED\xA0\x80",              // a surrogate
        "\xF4\x90\x80\x80",          // past U+10FFFF
        "\xFF",
    };
    std::string text;
    while (text.size() < length) {
        switch (random() % 10) {
            case 0:
            case 1:
                text.append(1 + random() % 9, ' ');
                break;
            case 2:
                text.append(1 + random() % 2, '\t');
                break;
            case 3:
                text += random() % 2 == 0 ? "\r\n" : "\n";
                break;
            case 4:
                text.append(1 + random() % 150, static_cast<char>('a' + random() % 26));
                break;
            default:
                text += kPieces[random() % std::size(kPieces)];
                break;
        }
    }
    return text;
}

TEST_P(FastConversion, MatchesTheReferenceOnUtf8TextCutAnywhere) {
    // The reads cut characters of several bytes anywhere, down to a byte at a time.
    std::mt19937 random(20261217);
    for (int round = 0; round < 8; ++round) {
        const std::string text = RandomUtf8Text(random, 1 + random() % 3000);
        for (const ColumnModel columns : {ColumnModel::Utf8, ColumnModel::Utf8Cjk}) {
            SCOPED_TRACE(testing::Message()
                         << "round " << round
                         << (columns == ColumnModel::Utf8 ? ", utf-8" : ", utf-8-cjk"));
            ExpectSameAsReference(GetParam(), text, static_cast<std::uint32_t>(random()), SIZE_MAX,
                                  columns);
        }
    }
}

// In the UTF-8 models, a block's ASCII text goes through the bytes model's loop up to the first
// group with a byte from 0x80 on, and the loop through characters goes on from there with what the
// first one left open: a run of SPACEs, a CR, the byte behind a replaced run, the scope's leading
// blanks. The first character of several bytes comes here behind every length of ASCII up to three
// groups and each of those endings, with TABs and SPACEs behind it whose columns depend on its
// width, all of it in one read block.
TEST_P(FastConversion, GoesOnThroughCharactersWhereAsciiTextEnds) {
    const std::string tail = "\xE6\x97\xA5\xE6\x9C\xAC\tx  y \t\xEF\xBD\xB6 z\r\n" +
                             std::string(70, 'b') + "  \t\xE3\x81\x8B  c\n\t d";
    for (const std::string_view before :
         {std::string_view(""), std::string_view("   "), std::string_view("     "),
          std::string_view(" \t "), std::string_view("\t"), std::string_view("\r"),
          std::string_view("\r\n  ")}) {
        for (std::size_t ascii = 0; ascii <= 3 * kGroupSize; ++ascii) {
            std::string text;
            for (std::size_t i = 0; i < ascii; ++i) {
                text += i % 11 == 5 ? ' ' : i % 23 == 9 ? '\t' : 'a';
            }
            text += before;
            text += tail;
            for (const Conversion& conversion : kConversions) {
                for (const auto& [columns, lineEnding, scope, width] :
                     {std::tuple{ColumnModel::Utf8, LineEnding::Keep, Scope::All, 4},
                      std::tuple{ColumnModel::Utf8Cjk, LineEnding::CrLf, Scope::All, 3},
                      std::tuple{ColumnModel::Utf8, LineEnding::Lf, Scope::Indent, 4},
                      std::tuple{ColumnModel::Utf8, LineEnding::Keep, Scope::Alignment, 8}}) {
                    ConversionOptions options =
                        OptionsFor(conversion, {Direction::TabToSpace, width, lineEnding, scope});
                    options.columns = columns;
                    SCOPED_TRACE(testing::Message() << ascii << " ASCII bytes, ending "
                                                    << testing::PrintToString(before) << ", width "
                                                    << width << NameOf(conversion));
                    ExpectFormMatchesTheReference(GetParam(), text, options);
                }
            }
        }
    }
}

// A byte order mark that begins the input, cut by the reads anywhere, in front of text of every
// kind: in the UTF-8 models the first line's leading blanks go on behind it.
TEST_P(FastConversion, MatchesTheReferenceBehindAByteOrderMark) {
    std::mt19937 random(20270104);
    const Scope scopes[] = {Scope::Indent, Scope::Alignment, Scope::All};
    for (int round = 0; round < 3; ++round) {
        const std::string text = "\xEF\xBB\xBF" +
                                 std::string(1 + random() % 5, round ? ' ' : '\t') +
                                 RandomUtf8Text(random, 1 + random() % 1000);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectSameAsReference(GetParam(), text, static_cast<std::uint32_t>(random()), SIZE_MAX,
                              round == 1 ? ColumnModel::Utf8Cjk : ColumnModel::Utf8, scopes[round]);
    }  // At width 1 a lone SPACE becomes a TAB by the rule of a TAB for every stop only where it
    // begins its line, as it does right behind the mark; the same place in the next read block
    // is an ordinary one (behind an ordinary 0x1A, so that the steps look at it).
    const std::string text =
        "\xEF\xBB\xBF" + std::string(128 * 1024 - 1, 'a') + "\x1A a \n a \x1A a";
    for (const ColumnModel columns : {ColumnModel::Utf8, ColumnModel::Bytes}) {
        ConversionOptions options{Direction::SpaceToTab, 1, LineEnding::Lf};
        options.columns = columns;
        options.endOfFileMark = EndOfFileMark::Ordinary;
        options.spaceToTabRule = SpaceToTabRule::EveryStop;
        ExpectFormMatchesTheReference(GetParam(), text, options);
        ExpectFormMatchesTheReference(GetParam(), "\xEF\xBB\xBF a" + text, options);
    }
}

// Only the leading blanks of each line, or only the rest: the vector loops and the steps must tell
// the one from the other as the reference does, wherever a group, a read or a block cuts a line.
TEST_P(FastConversion, MatchesTheReferenceInEachScope) {
    std::mt19937 random(20261218);
    for (const Scope scope : {Scope::Indent, Scope::Alignment}) {
        SCOPED_TRACE(scope == Scope::Indent ? "indent" : "alignment");
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            ExpectSameAsReference(GetParam(), RandomText(random, 1 + random() % 2000),
                                  static_cast<std::uint32_t>(random()), SIZE_MAX,
                                  ColumnModel::Bytes, scope);
            ExpectSameAsReference(GetParam(), RandomBlankText(random, 500 + random() % 3000),
                                  static_cast<std::uint32_t>(random()), SIZE_MAX,
                                  ColumnModel::Bytes, scope);
            ExpectSameAsReference(GetParam(), RandomUtf8Text(random, 1 + random() % 3000),
                                  static_cast<std::uint32_t>(random()), SIZE_MAX,
                                  ColumnModel::Utf8Cjk, scope);
        }
        const std::string text = RandomText(random, 1 + random() % 600);
        ExpectSameAsReference(GetParam(), text, static_cast<std::uint32_t>(random()),
                              random() % (text.size() + 1), ColumnModel::Bytes, scope);
    }
}

TEST_P(FastConversion, TellsLeadingBlanksAcrossGroupsAndBlocks) {
    // Leading blanks, and blanks behind the first other byte, that end just before, at and just
    // behind the edges of a group and of a read block, handed over in reads as large as the
    // converter asks for; and a line of blanks alone.
    std::string text = "x";
    for (const std::size_t length :
         {std::size_t{62}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{127},
          std::size_t{128}, std::size_t{129}, std::size_t{128 * 1024 - 70},
          std::size_t{128 * 1024 + 3}}) {
        std::string blanks;
        for (std::size_t i = 0; i < length; ++i) {
            blanks += i % 7 == 3 ? '\t' : ' ';
        }
        text += "\n" + blanks + "a" + blanks + "\t b" + blanks.substr(0, 9) + "c\r\n" +
                blanks.substr(0, 5);
    }
    for (const Scope scope : {Scope::Indent, Scope::Alignment}) {
        for (const Conversion& conversion : kConversions) {
            for (const LineEnding lineEnding : {LineEnding::CrLf, LineEnding::Keep}) {
                for (const int width : {1, 4, 8, 33}) {
                    const ConversionOptions options =
                        OptionsFor(conversion, {Direction::TabToSpace, width, lineEnding, scope});
                    SCOPED_TRACE(testing::Message()
                                 << "width " << width << (scope == Scope::Indent ? ", indent" : "")
                                 << NameOf(conversion)
                                 << (lineEnding == LineEnding::Keep ? ", kept" : ""));
                    ExpectFormMatchesTheReference(GetParam(), text, options);
                }
            }
        }
    }
}

TEST_P(FastConversion, MatchesTheReferenceWhenAReadFails) {
    // What was converted before the failure is written, runs and a trailing CR included.
    std::mt19937 random(4);
    for (int round = 0; round < 6; ++round) {
        const std::string text = RandomText(random, 1 + random() % 600);
        const std::size_t failAfter = random() % (text.size() + 1);
        SCOPED_TRACE(testing::Message() << "round " << round << ", fails after " << failAfter);
        ExpectSameAsReference(GetParam(), text, static_cast<std::uint32_t>(random()), failAfter);
    }
}

TEST_P(FastConversion, MatchesTheReferenceAtTheEdgesOfAReadBlock) {
    // Runs, CR LF and a 0x1A placed around multiples of every power of two up to well beyond the
    // read block, with the input handed over in reads as large as the converter asks for.
    for (const std::string_view tail :
         {std::string_view("   \t  x\n"), std::string_view("\r\n\r\n"), std::string_view("\t \x1A"),
          // Where the tail begins at the end of a group or block, its SPACE reaches a stop with
          // nothing or a blank behind it: only the next group or block tells.
          std::string_view(" x\n"), std::string_view(" \tx\n")}) {
        for (std::size_t size = 8; size <= 512 * 1024; size *= 2) {
            for (const std::size_t before : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
                std::string text(size - before, 'x');
                text += tail;
                for (const Conversion& conversion : kConversions) {
                    // The 0x1A ends the input, or is ordinary text with line ends kept or
                    // rewritten.
                    for (const auto& [lineEnding, mark] :
                         {std::pair{LineEnding::Lf, EndOfFileMark::EndsInput},
                          std::pair{LineEnding::Keep, EndOfFileMark::Ordinary},
                          std::pair{LineEnding::Lf, EndOfFileMark::Ordinary}}) {
                        const ConversionOptions options =
                            OptionsFor(conversion, {Direction::TabToSpace, 4, lineEnding,
                                                    Scope::All, ColumnModel::Bytes, mark});
                        SCOPED_TRACE(testing::Message()
                                     << "size " << size << ", before " << before
                                     << NameOf(conversion)
                                     << (lineEnding == LineEnding::Keep ? ", kept" : "")
                                     << (mark == EndOfFileMark::Ordinary ? ", ordinary" : ""));
                        ExpectFormMatchesTheReference(GetParam(), text, options);
                    }
                }
            }
        }
    }
}

TEST_P(FastConversion, KeepsACrLfTogetherWhereTheConversionPauses) {
    // Lines of 64 bytes behind a one-byte start put a CR at the end of every 64-byte group, and
    // their TABs make the output outgrow the write block again and again, so that the conversion
    // also stops and resumes right behind such a CR. Mostly an LF follows it; sometimes a TAB,
    // whose width then depends on the lone CR's column.
    std::string text = "a";
    for (int line = 0; text.size() < 600 * 1024; ++line) {
        std::string content = std::string(static_cast<std::size_t>(line % 5), '\t') + "x\ty" +
                              std::string(static_cast<std::size_t>(line % 7), '\t') + "z";
        content.resize(62, 'w');
        text += content + (line % 3 == 0 ? "\r\t" : "\r\n");
    }
    for (const LineEnding lineEnding : {LineEnding::CrLf, LineEnding::Lf, LineEnding::Keep}) {
        for (const int width : {1, 3, 4, 8, 80}) {
            const ConversionOptions options{Direction::TabToSpace, width, lineEnding};
            SCOPED_TRACE(testing::Message()
                         << "width " << width
                         << (lineEnding == LineEnding::CrLf ? ", CR LF" : ", LF"));
            ExpectFormMatchesTheReference(GetParam(), text, options);
        }
    }
}

class FastConversionOnCorpus : public testing::TestWithParam<std::tuple<bench::CorpusKind, Form>> {
};

TEST_P(FastConversionOnCorpus, MatchesTheReference) {
    const auto [kind, form] = GetParam();
    if (!CanRun(form)) {
        GTEST_SKIP() << "this processor cannot run the " << NameOf(form) << " form";
    }
    // Large enough that a long line spans several read blocks.
    const std::string text = bench::GenerateCorpus(kind, 200'000, 7);
    ExpectSameAsReference(form, text, 99);
    if (kind == bench::CorpusKind::JapaneseSource || kind == bench::CorpusKind::JapaneseProse) {
        // A smaller piece: the reference measures every character, and no line is long here.
        const std::string_view piece = std::string_view(text).substr(0, 50'000);
        for (const ColumnModel columns : {ColumnModel::Utf8, ColumnModel::Utf8Cjk}) {
            SCOPED_TRACE(columns == ColumnModel::Utf8 ? "utf-8" : "utf-8-cjk");
            ExpectSameAsReference(form, piece, 99, SIZE_MAX, columns);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndForms, FastConversionOnCorpus,
    testing::Combine(testing::ValuesIn(bench::kCorpusKinds), testing::ValuesIn(kForms)),
    [](const testing::TestParamInfo<std::tuple<bench::CorpusKind, Form>>& param) {
        std::string name(bench::CorpusName(std::get<0>(param.param)));
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name + "_" + std::string(NameOf(std::get<1>(param.param)));
    });

// The classification must mark exactly the right bytes, whatever lies around them, in every
// build: the SIMD one that x86-64 uses and the portable one that other processors use.
TEST(Classify, MarksExactlyTheSpecialBytesAndTheBlanks) {
    std::mt19937 random(31);
    // Mostly bytes next to the special values, where a wrong comparison or a borrow between
    // neighbouring bytes would show.
    static const char kBytes[] = "\t\n\r\x1A \x08\x0B\x19\x1B\x1F\x21\x00\x01\x89\x8A\x9A\xA0\xFF";
    std::vector<char> group(kGroupSize);
    for (int round = 0; round < 5000; ++round) {
        ByteClasses expected;
        for (std::size_t i = 0; i < kGroupSize; ++i) {
            const char byte = random() % 4 != 0 ? kBytes[random() % (sizeof kBytes - 1)]
                                                : static_cast<char>(random() % 256);
            group[i] = byte;
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (byte == '\t' || byte == '\n' || byte == '\x1A') {
                expected.specials |= bit;
            }
            if (byte == '\t' || byte == ' ') {
                expected.blanks |= bit;
            }
            if (byte == '\n') {
                expected.lineFeeds |= bit;
            }
            if (byte == '\r') {
                expected.returns |= bit;
            }
        }
        SCOPED_TRACE(round);
        const ByteClasses portable = ClassifyPortable<ScanSet::SpecialsAndBlanks>(group.data());
        EXPECT_EQ(portable.specials, expected.specials);
        EXPECT_EQ(portable.blanks, expected.blanks);
        EXPECT_EQ(ClassifyPortable<ScanSet::Specials>(group.data()).specials, expected.specials);
        const ByteClasses portableEnds =
            ClassifyPortable<ScanSet::SpecialsAndLineEnds>(group.data());
        EXPECT_EQ(portableEnds.specials, expected.specials);
        EXPECT_EQ(portableEnds.lineFeeds, expected.lineFeeds);
        EXPECT_EQ(portableEnds.returns, expected.returns);
        const ByteClasses usedEnds =
            Classify<ScanSet::SpecialsAndLineEnds>(Form::Sse2, group.data());
        EXPECT_EQ(usedEnds.specials, expected.specials);
        EXPECT_EQ(usedEnds.lineFeeds, expected.lineFeeds);
        EXPECT_EQ(usedEnds.returns, expected.returns);
        const ByteClasses used = Classify<ScanSet::SpecialsAndBlanks>(Form::Sse2, group.data());
        EXPECT_EQ(used.specials, expected.specials);
        EXPECT_EQ(used.blanks, expected.blanks);
        EXPECT_EQ(Classify<ScanSet::Specials>(Form::Sse2, group.data()).specials,
                  expected.specials);
    }
}

// The lines of kFormTable hold together: every name is one of its own, every feature a form needs
// is one that the run-time check knows (a misspelt one would keep the form from ever running),
// and a form that the build has comes with its entry points.
TEST(FormTable, NamesFeaturesAndEntryPointsHoldTogether) {
    for (const FormEntry& entry : kFormTable) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_EQ(std::count_if(std::begin(kFormTable), std::end(kFormTable),
                                [&](const FormEntry& other) { return other.name == entry.name; }),
                  1);
        if (!entry.built) {
            EXPECT_FALSE(CanRun(entry.form));
            continue;
        }
        EXPECT_NE(entry.entryPoints.expand, nullptr);
        EXPECT_NE(entry.entryPoints.compress, nullptr);
        std::string_view rest = entry.features;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view feature = rest.substr(0, comma);
            EXPECT_TRUE(ProcessorHas(feature).has_value()) << feature;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    EXPECT_TRUE(CanRun(Form::Portable));
    EXPECT_EQ(StepsOf(Form::Portable), StepScan::Portable);
}

// The steps' classification, chosen through each form's line, marks the same bytes as the
// portable one, with the bytes from 0x80 on and the lead bytes among them.
TEST(FormTable, EveryFormsStepsClassifyAsThePortableOnes) {
    std::mt19937 random(41);
    static const char kBytes[] = "\t\n\r\x1A \x08\x19\x1B\x7F\x80\xBF\xC0\xFF";
    std::vector<char> group(kGroupSize);
    for (const Form form : kForms) {
        if (!CanRun(form)) {
            continue;  // its steps may use instructions this processor lacks
        }
        SCOPED_TRACE(std::string(NameOf(form)));
        for (int round = 0; round < 2000; ++round) {
            for (char& byte : group) {
                byte = random() % 4 != 0 ? kBytes[random() % (sizeof kBytes - 1)]
                                         : static_cast<char>(random() % 256);
            }
            const ByteClasses expected = ClassifyPortable<ScanSet::Everything>(group.data());
            const ByteClasses used = Classify<ScanSet::Everything>(form, group.data());
            EXPECT_EQ(used.specials, expected.specials);
            EXPECT_EQ(used.blanks, expected.blanks);
            EXPECT_EQ(used.lineFeeds, expected.lineFeeds);
            EXPECT_EQ(used.returns, expected.returns);
            const NonAsciiBytes expectedNonAscii = FindNonAsciiPortable(group.data());
            EXPECT_EQ(FindNonAscii(form, group.data()).any, expectedNonAscii.any);
            EXPECT_EQ(FindNonAscii(form, group.data()).leads, expectedNonAscii.leads);
            EXPECT_EQ(NonAsciiBits(form, group.data()), NonAsciiBitsPortable(group.data()));
        }
    }
}

// The leading blanks of a group and whether the line goes on with them behind it, from the masks,
// against a walk over the group's bytes: groups of blanks and LFs with few other bytes, where a
// run of leading blanks crosses the group's edges, and groups with none of each kind.
TEST(GroupBits, TellsTheLeadingBlanksAndWhetherTheyGoOn) {
    std::mt19937 random(47);
    for (int round = 0; round < 20000; ++round) {
        // Each byte is a blank, an LF or another byte, with chances that change from round to
        // round, so that some groups are all blanks, all LFs or without either.
        const auto blankChance = random() % 101;
        const auto lineFeedChance = round % 4 == 0 ? 0 : random() % (101 - blankChance);
        const bool leadingBefore = round % 2 == 0;
        std::uint64_t blanks = 0;
        std::uint64_t lineFeeds = 0;
        std::uint64_t expected = 0;
        bool leading = leadingBefore;
        for (std::size_t i = 0; i < kGroupSize; ++i) {
            const auto roll = random() % 100;
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (roll < blankChance) {
                blanks |= bit;
                expected |= leading ? bit : 0;
            } else if (roll < blankChance + lineFeedChance) {
                lineFeeds |= bit;
                leading = true;
            } else {
                leading = false;
            }
        }
        SCOPED_TRACE(testing::Message() << "blanks " << std::hex << blanks << ", LFs " << lineFeeds
                                        << ", before " << leadingBefore);
        const std::uint64_t found = LeadingBlanks(blanks, lineFeeds, leadingBefore);
        ASSERT_EQ(found, expected);
        ASSERT_EQ(LeadingAfter(found, lineFeeds), leading);
        ASSERT_EQ(LeadingAfterEarly(blanks, lineFeeds, leadingBefore), leading);
    }
}

}  // namespace
}  // namespace morvantel
