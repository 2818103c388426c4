// The records of --check's output formats, byte for byte, and the lines that LineChanges finds
// however the two streams of a preview arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cli/Findings.h"

namespace {

using morvantel::cli::Finding;
using morvantel::cli::FindingRecord;
using morvantel::cli::LineChanges;
using morvantel::cli::OutputFormat;

using namespace std::string_literals;

// Every format escapes what its readers would misread, and JSON keeps every name recoverable:
// valid UTF-8 as it is, every byte of an invalid sequence (overlong, surrogate, cut short, a
// stray continuation byte, past U+10FFFF) as the surrogate that surrogateescape reads back.
TEST(FindingRecord, EscapesWhatEachFormatsReaderWouldMisread) {
    const Finding at{12, 3};
    const struct {
        OutputFormat format;
        std::string file;
        std::string message;
        std::string expected;
    } cases[] = {
        {OutputFormat::Gcc, "src/a b.c", "m", "src/a b.c:12:3: m\n"},
        {OutputFormat::Github, "a,b:c%d\r\n.c",
         "x%y\r\n,:", "::error file=a%2Cb%3Ac%25d%0D%0A.c,line=12,col=3::x%25y%0D%0A,:\n"},
        {OutputFormat::Json, "q\"b\\s\tn\x01.c", "TAB",
         "{\"file\":\"q\\\"b\\\\s\\tn\\u0001.c\",\"line\":12,\"column\":3,\"message\":\"TAB\"}\n"},
        {OutputFormat::Json, "\xE6\x97\xA5\xF0\x9F\x98\x80\xC2\xA9\x7F", "\xE8\xA1\x8C",
         "{\"file\":\"\xE6\x97\xA5\xF0\x9F\x98\x80\xC2\xA9\x7F\",\"line\":12,\"column\":3,"
         "\"message\":\"\xE8\xA1\x8C\"}\n"},
        {OutputFormat::Json, "\xC0\x80|\xED\xA0\x80|\xE3\x81|\x80|\xF4\x90\x80\x80|\xE9", "m",
         "{\"file\":\"\\udcc0\\udc80|\\udced\\udca0\\udc80|\\udce3\\udc81|\\udc80|"
         "\\udcf4\\udc90\\udc80\\udc80|\\udce9\",\"line\":12,\"column\":3,\"message\":\"m\"}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FindingRecord(c.format, c.file, at, c.message), c.expected);
    }
    EXPECT_EQ(morvantel::cli::NameRecord("a\nb", true), "a\nb\0"s);
    EXPECT_EQ(morvantel::cli::NameRecord("a", false), "a\n");
}

// The lines in which two texts differ, paired by position, with the column of the first byte
// that differs and whether it is a line end: the reference that LineChanges must equal.
std::vector<std::pair<Finding, bool>> ReferenceChanges(const std::string& before,
                                                       const std::string& after) {
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t lf = text.find('\n', start);
            const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
            out.push_back(text.substr(start, end - start));
            start = end;
        }
        return out;
    };
    const std::vector<std::string> a = lines(before);
    const std::vector<std::string> b = lines(after);
    std::vector<std::pair<Finding, bool>> found;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "";
        const std::string y = i < b.size() ? b[i] : "";
        if (x == y) {
            continue;
        }
        std::size_t column = 0;
        while (column < x.size() && column < y.size() && x[column] == y[column]) {
            ++column;
        }
        const auto isEnd = [](const std::string& line, std::size_t at) {
            return at < line.size() && (line[at] == '\r' || line[at] == '\n');
        };
        found.push_back({{i + 1, column + 1}, isEnd(x, column) || isEnd(y, column)});
    }
    return found;
}

// However the preview cuts the two streams into pieces and interleaves them (the original runs
// ahead by whole blocks), the same lines are found, in order, as on the whole texts.
TEST(LineChanges, AnyCutOfTheStreamsFindsTheLinesThatDiffer) {
    std::mt19937 random(20270104);
    const auto pick = [&](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound)(random);
    };
    const std::string alphabet = "ab \t\r";
    for (int trial = 0; trial < 2000; ++trial) {
        std::string before;
        std::string after;
        const std::size_t lineCount = pick(8);
        for (std::size_t line = 0; line < lineCount; ++line) {
            std::string text;
            for (std::size_t i = pick(12); i > 0; --i) {
                text += alphabet[pick(alphabet.size() - 1)];
            }
            std::string changed = text;
            if (pick(2) == 0 && !changed.empty()) {
                changed[pick(changed.size() - 1)] = '_';
            } else if (pick(3) == 0) {
                changed.insert(pick(changed.size()), "  ");
            }
            const bool last = line + 1 == lineCount && pick(3) == 0;
            before += text + (last ? "" : "\n");
            after += changed + (last ? "" : pick(4) == 0 ? "\r\n" : "\n");
        }
        SCOPED_TRACE(::testing::PrintToString(before) + " / " + ::testing::PrintToString(after));

        std::vector<std::pair<Finding, bool>> found;
        LineChanges changes([&](const Finding& finding, bool lineEnd) {
            found.push_back({finding, lineEnd});
            return true;
        });
        std::size_t given[2] = {0, 0};
        const std::string* texts[2] = {&before, &after};
        while (given[0] < before.size() || given[1] < after.size()) {
            const std::size_t side = given[0] == before.size()  ? 1
                                     : given[1] == after.size() ? 0
                                                                : pick(1);
            const std::size_t count = std::min(pick(6) + 1, texts[side]->size() - given[side]);
            const std::string_view piece(texts[side]->data() + given[side], count);
            ASSERT_TRUE(side == 0 ? changes.Original(piece) : changes.Converted(piece));
            given[side] += count;
        }
        bool differs = false;
        ASSERT_TRUE(changes.Finish(differs));
        const std::vector<std::pair<Finding, bool>> expected = ReferenceChanges(before, after);
        EXPECT_EQ(differs, !expected.empty());
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].first.line, expected[i].first.line);
            EXPECT_EQ(found[i].first.column, expected[i].first.column);
            EXPECT_EQ(found[i].second, expected[i].second);
        }
    }
}

// A writer that cannot take a record stops the preview, and says so.
TEST(LineChanges, ARefusedRecordStopsThePreview) {
    int calls = 0;
    LineChanges changes([&](const Finding&, bool) {
        ++calls;
        return false;
    });
    EXPECT_FALSE(changes.Original("a\tb\nc\td\n") && changes.Converted("a   b\nc   d\n"));
    EXPECT_TRUE(changes.Refused());
    EXPECT_EQ(calls, 1);
}

}  // namespace
