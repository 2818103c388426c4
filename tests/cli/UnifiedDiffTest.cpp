// The streaming diff against the whole-text diff it replaced: fed in any pieces, in any order of
// its two texts, it writes exactly what pairing the whole texts' lines writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/UnifiedDiff.h"

namespace {

using morvantel::cli::Colour;
using morvantel::cli::kDiffContext;

// The diff as it was made from two whole texts in memory, kept as the reference that the
// streaming writer is checked against: both texts split into lines, the lines paired by their
// position, and each hunk found by looking ahead over the pairs.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return lines;
}

void ReferenceLine(std::string& out, bool colour, char marker, std::string_view line,
                   std::string_view code) {
    const bool hasNewline = line.ends_with('\n');
    std::size_t bodySize = line.size();
    if (hasNewline) {
        bodySize -= line.ends_with("\r\n") ? 2 : 1;
    }
    const bool coloured = colour && !code.empty();
    out += coloured ? code : "";
    out += marker;
    out += line.substr(0, bodySize);
    out += coloured ? "\x1b[m" : "";
    out += line.substr(bodySize);
    out += hasNewline ? "" : "\n\\ No newline at end of file\n";
}

void ReferenceMeta(std::string& out, bool colour, const std::string& text, std::string_view code) {
    out += colour ? std::string(code) + text + "\x1b[m\n" : text + '\n';
}

std::string Range(std::size_t first, std::size_t count) {
    std::string range = std::to_string(count == 0 ? first : first + 1);
    return count == 1 ? range : range + ',' + std::to_string(count);
}

std::string ReferenceDiff(const std::string& name, std::string_view before, std::string_view after,
                          bool colour) {
    const std::vector<std::string_view> a = SplitLines(before);
    const std::vector<std::string_view> b = SplitLines(after);
    const std::size_t lines = std::max(a.size(), b.size());
    const auto changed = [&](std::size_t i) {
        return i >= a.size() || i >= b.size() || a[i] != b[i];
    };
    std::string out;
    for (std::size_t i = 0; i < lines;) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        const std::size_t first = i >= kDiffContext ? i - kDiffContext : 0;
        std::size_t last = i;
        for (std::size_t j = i + 1; j < lines && j <= last + 2 * kDiffContext + 1; ++j) {
            last = changed(j) ? j : last;
        }
        const std::size_t end = std::min(lines, last + kDiffContext + 1);
        const std::size_t oldEnd = std::min(end, a.size());
        const std::size_t newEnd = std::min(end, b.size());
        if (out.empty()) {
            const std::string tab = name.find(' ') != std::string::npos ? "\t" : "";
            ReferenceMeta(out, colour, "--- a/" + name + tab, "\x1b[1m");
            ReferenceMeta(out, colour, "+++ b/" + name + tab, "\x1b[1m");
        }
        ReferenceMeta(out, colour,
                      "@@ -" + Range(first, oldEnd > first ? oldEnd - first : 0) + " +" +
                          Range(first, newEnd > first ? newEnd - first : 0) + " @@",
                      "\x1b[36m");
        for (std::size_t j = first; j < end;) {
            if (!changed(j)) {
                ReferenceLine(out, colour, ' ', a[j], {});
                ++j;
                continue;
            }
            std::size_t runEnd = j;
            while (runEnd < end && changed(runEnd)) {
                ++runEnd;
            }
            for (std::size_t k = j; k < std::min(runEnd, a.size()); ++k) {
                ReferenceLine(out, colour, '-', a[k], "\x1b[31m");
            }
            for (std::size_t k = j; k < std::min(runEnd, b.size()); ++k) {
                ReferenceLine(out, colour, '+', b[k], "\x1b[32m");
            }
            j = runEnd;
        }
        i = end;
    }
    return out;
}

// Records every write, and fails each one from a chosen write on.
class RecordingSink final : public morvantel::ByteSink {
public:
    explicit RecordingSink(std::size_t failFrom = SIZE_MAX) : m_failFrom(failFrom) {}
    bool Write(std::string_view bytes) override {
        ++writes;
        if (writes > m_failFrom) {
            return false;
        }
        out.append(bytes);
        return true;
    }
    std::string out;
    std::size_t writes = 0;

private:
    std::size_t m_failFrom;
};

// A text before of random lines, and one after of the same lines with some of their blanks and
// line ends changed, as a conversion changes them; now and then the text after ends early, as
// it does at a 0x1A, its last line cut.
std::pair<std::string, std::string> RandomTexts(std::mt19937& rng) {
    const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string before;
    std::string after;
    const int lines = below(4) == 0 ? below(3) : below(60);
    const int changeOneIn = 1 + below(12);
    for (int i = 0; i < lines; ++i) {
        std::string line;
        for (int k = below(8); k > 0; --k) {
            line += "x \t\r"[below(4)];
        }
        const bool last = i + 1 == lines;
        const std::string end = last && below(3) == 0 ? "" : below(2) ? "\n" : "\r\n";
        before += line + end;
        if (below(changeOneIn) == 0) {
            std::replace(line.begin(), line.end(), '\t', ' ');
            line += below(2) ? " " : "";
            after += line + (end == "\r\n" ? "\n" : end == "\n" ? "\r\n" : "");
        } else {
            after += line + end;
        }
    }
    if (!after.empty() && below(10) == 0) {
        after.resize(static_cast<std::size_t>(below(static_cast<int>(after.size()))));
    }
    return {before, after};
}

TEST(UnifiedDiffWriter, WritesWhatTheWholeTextsGiveForAnyPieces) {
    std::mt19937 rng(20270103);
    for (int round = 0; round < 3000; ++round) {
        const auto [before, after] = RandomTexts(rng);
        const bool colour = rng() % 2 == 0;
        const std::string name = rng() % 3 == 0 ? "sub/b c.txt" : "a.txt";
        SCOPED_TRACE(::testing::PrintToString(before) + " -> " + ::testing::PrintToString(after));

        RecordingSink sink;
        morvantel::cli::UnifiedDiffWriter writer(name, colour ? Colour::On : Colour::Off, sink);
        // Pieces of random sizes, one text or the other ahead by a random stretch.
        std::size_t doneBefore = 0;
        std::size_t doneAfter = 0;
        while (doneBefore < before.size() || doneAfter < after.size()) {
            const std::size_t piece = 1 + rng() % 24;
            const bool takeBefore =
                doneAfter == after.size() || (doneBefore < before.size() && rng() % 2 == 0);
            if (takeBefore) {
                const std::size_t count = std::min(piece, before.size() - doneBefore);
                ASSERT_TRUE(writer.Before(std::string_view(before).substr(doneBefore, count)));
                doneBefore += count;
            } else {
                const std::size_t count = std::min(piece, after.size() - doneAfter);
                ASSERT_TRUE(writer.After(std::string_view(after).substr(doneAfter, count)));
                doneAfter += count;
            }
        }
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(sink.out, ReferenceDiff(name, before, after, colour));
        EXPECT_EQ(writer.Changed(), before != after);
    }
}

// The headers name the file as git does: bare where that reads back whole, otherwise in double
// quotes with C's escapes; and also quoted where the name ends in a space, which patch would drop.
// A TAB behind a name with a space tells patch where the name ends.
TEST(UnifiedDiff, QuotesNamesThatABareHeaderWouldBreak) {
    const struct {
        std::string name;
        std::string header;  // the "---" line without its "--- "
    } cases[] = {
        {"plain.c", "a/plain.c"},
        {"sp ace.c", "a/sp ace.c\t"},
        {"\xC3\xBC \xE5\x90\x8D.c", "a/\xC3\xBC \xE5\x90\x8D.c\t"},
        {"tab\tname.c", "\"a/tab\\tname.c\""},
        {"new\nline.c", "\"a/new\\nline.c\""},
        {"\a\b\v\f\r", "\"a/\\a\\b\\v\\f\\r\""},
        {"ctl\x01\x1F\x7F.c", "\"a/ctl\\001\\037\\177.c\""},
        {"quote\".c", "\"a/quote\\\".c\""},
#if defined(_WIN32)
        // A backslash ends a folder's name there, and patch and git apply take only a slash.
        {"sub\\x.c", "a/sub/x.c"},
#else
        {"back\\slash.c", "\"a/back\\\\slash.c\""},
#endif
        {"trailing ", "\"a/trailing \"\t"},
        // A path as given, without what names no other file: git apply refuses "a/./x.c".
        {"./lead.c", "a/lead.c"},
        {"././sub/././in.c", "a/sub/in.c"},
        {"sub/.hidden/./x.c", "a/sub/.hidden/x.c"},
        {"../up.c", "a/../up.c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.name));
        std::string newHeader = c.header;
        newHeader[newHeader[0] == '"' ? 1 : 0] = 'b';
        EXPECT_EQ(morvantel::cli::UnifiedDiff(c.name, "\tx\n", "    x\n", Colour::Off),
                  "--- " + c.header + "\n+++ " + newHeader + "\n@@ -1 +1 @@\n-\tx\n+    x\n");
    }
}

// A failed write fails every call from then on, and nothing more is written: a later piece that
// got through after a lost one would make a diff that applies, wrongly.
TEST(UnifiedDiffWriter, StopsAtTheFirstFailedWrite) {
    std::string before;
    std::string after;
    for (int i = 0; i < 20000; ++i) {
        before += "\tline\n";
        after += "    line\n";
    }
    RecordingSink sink(1);
    morvantel::cli::UnifiedDiffWriter writer("f", Colour::Off, sink);
    writer.Before(before);
    EXPECT_FALSE(writer.After(after) && writer.Finish());
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(sink.writes, 2u);
}

// A file that cannot be read to its end (a failed read, memory run out) leaves a diff that ends
// where a hunk does: a hunk cut short would be taken for a broken patch, or applied in part.
TEST(UnifiedDiffWriter, AnAbandonedDiffEndsWithAWholeHunk) {
    std::string before;
    std::string after;
    for (int i = 0; i < 40000; ++i) {
        const std::string line = "line " + std::to_string(i) + " of some length\n";
        before += (i % 10 == 0 ? "\t" : "") + line;
        after += (i % 10 == 0 ? "    " : "") + line;
    }
    const std::string whole = morvantel::cli::UnifiedDiff("f", before, after, Colour::Off);
    for (const std::size_t given :
         {before.size() / 3, before.size() / 2 + 7, before.size() - 200}) {
        SCOPED_TRACE(given);
        RecordingSink sink;
        morvantel::cli::UnifiedDiffWriter writer("f", Colour::Off, sink);
        ASSERT_TRUE(writer.Before(std::string_view(before).substr(0, given)));
        ASSERT_TRUE(writer.After(after));
        writer.Abandon();
        EXPECT_FALSE(writer.Finish());
        ASSERT_GT(sink.out.size(), 0u);
        ASSERT_LT(sink.out.size(), whole.size());
        EXPECT_EQ(sink.out, whole.substr(0, sink.out.size()));
        EXPECT_TRUE(whole.substr(sink.out.size()).starts_with("@@ "));
    }
}

}  // namespace
