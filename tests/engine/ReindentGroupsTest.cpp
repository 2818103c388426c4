// Re-indentation of long indented text, which the forms' kernel converts a group of 64 bytes at a
// time, against the whole-text reference: runs of blanks that cross a group's end or reach 64
// bytes and more, SPACEs before TABs, indentation deeper than one row of the kernel's output and
// than its table of columns, lines of blanks alone, and a 0x1A now and then, in every form the
// processor runs and in reads that cut the blocks anywhere. TabStopStreamTest holds the worked
// cases; its random text is too short and too full of 0x1A and CRs to keep the kernel running.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/ConvertStream.h"
#include "engine/Forms.h"
#include "engine/plain/Reference.h"
#include "tests/support/StringStreams.h"

namespace morvantel {
namespace {

using testsupport::ChunkedSource;
using testsupport::CycledReads;
using testsupport::RandomReads;
using testsupport::StringSink;
using testsupport::WholeReads;

// The leading blanks of one line: mostly TABs then SPACEs, as indentation is, sometimes with a
// SPACE before a TAB, sometimes long or deep.
std::string Indentation(std::mt19937& random) {
    std::string blanks;
    switch (random() % 8) {
        case 0:
            return blanks;
        case 1:  // a SPACE before a TAB: read a byte at a time
            for (auto i = random() % 12; i > 0; --i) {
                blanks += random() % 2 == 0 ? ' ' : '\t';
            }
            return blanks;
        case 2:  // 50 to 140 blanks: across a group, and longer than one
            blanks.assign(50 + random() % 91, random() % 3 == 0 ? '\t' : ' ');
            return blanks;
        default:
            blanks.assign(random() % 6, '\t');
            blanks.append(random() % 20, ' ');
            return blanks;
    }
}

std::string IndentedText(std::mt19937& random, bool withMarks) {
    static const char kBody[] = "abcdefgh(){};= \t";
    std::string text;
    const std::size_t lines = 100 + random() % 3000;
    for (std::size_t line = 0; line < lines; ++line) {
        text += Indentation(random);
        // A line of blanks alone now and then, else text with blanks inside it.
        const std::size_t length = random() % 5 == 0 ? 0 : 1 + random() % 90;
        for (std::size_t i = 0; i < length; ++i) {
            text += kBody[random() % (sizeof kBody - 1)];
        }
        if (withMarks && random() % 200 == 0) {
            text += '\x1A';
        }
        text += random() % 8 == 0 ? "\r\n" : "\n";
    }
    return text;
}

TEST(ReindentGroups, MatchTheReferenceInEveryForm) {
    std::mt19937 random(4101);
    const int widths[] = {1, 2, 3, 4, 5, 8, 13, 80};
    for (int round = 0; round < 60; ++round) {
        ConversionOptions options;
        options.direction = round % 2 == 0 ? Direction::TabToSpace : Direction::SpaceToTab;
        options.scope = Scope::Indent;
        options.lineEnding = LineEnding::Keep;
        options.endOfFileMark = EndOfFileMark::Ordinary;
        options.fromWidth = widths[random() % std::size(widths)];
        options.tabWidth = widths[random() % std::size(widths)];
        const std::string text = IndentedText(random, round % 3 == 0);
        const std::string expected = ConvertTextReference(text, options);
        SCOPED_TRACE(testing::Message() << "round " << round << ", from " << options.fromWidth
                                        << " to " << options.tabWidth);
        for (const Form form : kForms) {
            if (!CanRun(form)) {
                continue;
            }
            SCOPED_TRACE(NameOf(form));
            // Whole blocks, and reads that end blocks anywhere, in a run or right behind an LF.
            for (int reads = 0; reads < 3; ++reads) {
                ChunkedSource source(text, reads == 0   ? WholeReads()
                                           : reads == 1 ? RandomReads(random, 5000)
                                                        : CycledReads({64, 65, 127, 1}));
                StringSink sink;
                ASSERT_EQ(ConvertStreamUsing(form, source, sink, options), StreamOutcome::Done);
                ASSERT_EQ(sink.text, expected) << "reads " << reads;
            }
        }
    }
}

// Every line indented deep, at the widest width: each group's runs then write thousands of
// bytes, so a kernel that takes several groups at a time must leave itself room for all of them
// before the output's end, or it writes past the block it was given.
TEST(ReindentGroups, DeepIndentationOnEveryLineMatchesTheReference) {
    std::mt19937 random(733);
    std::string text;
    for (int line = 0; line < 4000; ++line) {
        text.append(40 + random() % 24, random() % 2 == 0 ? '\t' : ' ');
        text.append(random() % 3, 'x');
        text += '\n';
    }
    for (const Direction direction : {Direction::TabToSpace, Direction::SpaceToTab}) {
        for (const int fromWidth : {1, 8}) {
            ConversionOptions options;
            options.direction = direction;
            options.scope = Scope::Indent;
            options.lineEnding = LineEnding::Keep;
            options.endOfFileMark = EndOfFileMark::Ordinary;
            options.fromWidth = fromWidth;
            options.tabWidth = 80;
            const std::string expected = ConvertTextReference(text, options);
            SCOPED_TRACE(testing::Message() << "from " << fromWidth << ", to TABs "
                                            << (direction == Direction::SpaceToTab));
            for (const Form form : kForms) {
                if (!CanRun(form)) {
                    continue;
                }
                SCOPED_TRACE(NameOf(form));
                ChunkedSource source(text);
                StringSink sink;
                ASSERT_EQ(ConvertStreamUsing(form, source, sink, options), StreamOutcome::Done);
                ASSERT_EQ(sink.text, expected);
            }
        }
    }
}

}  // namespace
}  // namespace morvantel
