// Tab-stop lists and re-indentation against the GNU programs that define them: expand and
// unexpand with -t LIST, and the pipelines of unexpand --first-only and expand -i that re-indent,
// over random lines of LF text without backspaces. Each conversion is checked three ways: the
// whole-text reference, the programs' conversion reading the whole text, and the same in reads of
// random size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "engine/ConvertStream.h"
#include "engine/plain/Reference.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/StringStreams.h"

namespace morvantel {
namespace {

using testsupport::ChunkedSource;
using testsupport::CommandOutput;
using testsupport::RandomReads;
using testsupport::StringSink;
using testsupport::WholeReads;

// Lines of words and blanks of every shape, short enough that many runs cross the listed stops
// and many go past the last one.
std::string RandomText(std::mt19937& random, std::size_t maxLength) {
    static const char kAlphabet[] = {' ', ' ', ' ', ' ', ' ', '\t', '\t', 'a', 'b', '\n'};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::string text(length(random), ' ');
    for (char& byte : text) byte = kAlphabet[pick(random)];
    return text;
}

// A random list as GNU spells it, and as the engine takes it: a few ascending stops, and stops
// beyond them by / or + or none; sometimes no listed stop at all, only / or +.
struct RandomList {
    std::string spelling;
    TabStopList stops;
};

RandomList MakeList(std::mt19937& random) {
    RandomList list;
    const int count = std::uniform_int_distribution<int>(0, 5)(random);
    std::uint32_t stop = 0;
    for (int i = 0; i < count; ++i) {
        stop += std::uniform_int_distribution<std::uint32_t>(1, 9)(random);
        list.stops.stops.push_back(stop);
        list.spelling += (i == 0 ? "" : ",") + std::to_string(stop);
    }
    const int beyond = std::uniform_int_distribution<int>(count < 2 ? 1 : 0, 2)(random);
    if (beyond != 0) {
        list.stops.beyond =
            beyond == 1 ? TabStopList::Beyond::Multiples : TabStopList::Beyond::Increments;
        list.stops.step = std::uniform_int_distribution<std::uint32_t>(1, 12)(random);
        list.spelling += (count == 0 ? "" : ",") + std::string(beyond == 1 ? "/" : "+") +
                         std::to_string(list.stops.step);
    }
    return list;
}

class GnuOracle : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CommandOutput(
                "expand --version >/dev/null 2>&1 && unexpand --version >/dev/null 2>&1")) {
            GTEST_SKIP() << "GNU expand and unexpand are not installed";
        }
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    // What the shell command prints for text, whose file the command names as FILE.
    std::string Run(const std::string& text, const std::string& command) {
        std::ofstream(m_path, std::ios::binary) << text;
        std::string line = command;
        line.replace(line.find("FILE"), 4, "'" + m_path.string() + "'");
        const std::optional<std::string> output = CommandOutput("LC_ALL=C " + line);
        EXPECT_TRUE(output.has_value()) << line;
        return output.value_or("");
    }

    // Checks the reference and the programs' conversion against expected.
    void Check(const std::string& text, const ConversionOptions& options,
               const std::string& expected) {
        EXPECT_EQ(ConvertTextReference(text, options), expected) << "reference";
        for (const bool whole : {true, false}) {
            ChunkedSource source(text, whole ? WholeReads() : RandomReads(m_random, 70));
            StringSink sink;
            EXPECT_EQ(ConvertStream(source, sink, options), StreamOutcome::Done);
            EXPECT_EQ(sink.text, expected) << (whole ? "whole reads" : "random reads");
        }
    }

    static ConversionOptions Options(Direction direction, Scope scope) {
        ConversionOptions options{direction, 4, LineEnding::Keep, scope};
        options.endOfFileMark = EndOfFileMark::Ordinary;
        options.spaceToTabRule = SpaceToTabRule::EveryStop;
        return options;
    }

    std::mt19937 m_random{20270104};
    std::filesystem::path m_path = std::filesystem::temp_directory_path() /
                                   ("morvantel-tabstops-" + std::to_string(getpid()) + ".txt");
};

TEST_F(GnuOracle, ListsMatchExpandAndUnexpand) {
    for (int round = 0; round < 150; ++round) {
        const RandomList list = MakeList(m_random);
        const std::string text = RandomText(m_random, 400);
        for (const Direction direction : {Direction::TabToSpace, Direction::SpaceToTab}) {
            for (const Scope scope : {Scope::All, Scope::Indent}) {
                const bool all = scope == Scope::All;
                const std::string program = direction == Direction::TabToSpace
                                                ? (all ? "expand" : "expand -i")
                                                : (all ? "unexpand -a" : "unexpand --first-only");
                const std::string command = program + " -t '" + list.spelling + "' FILE";
                SCOPED_TRACE(testing::Message() << command << " on \"" << text << '"');
                ConversionOptions options = Options(direction, scope);
                options.tabStops = list.stops;
                Check(text, options, Run(text, command));
            }
        }
    }
}

TEST_F(GnuOracle, ReindentationMatchesThePipelines) {
    for (int from = 1; from <= 12; ++from) {
        for (int to = 1; to <= 12; ++to) {
            const std::string text = RandomText(m_random, 300);
            const std::string spaces = "unexpand --first-only -t " + std::to_string(from) +
                                       " FILE | expand -i -t " + std::to_string(to);
            const std::string tabs = spaces + " | unexpand --first-only -t " + std::to_string(to);
            for (const Direction direction : {Direction::TabToSpace, Direction::SpaceToTab}) {
                const std::string& command = direction == Direction::TabToSpace ? spaces : tabs;
                SCOPED_TRACE(testing::Message() << command << " on \"" << text << '"');
                ConversionOptions options = Options(direction, Scope::Indent);
                options.tabWidth = to;
                options.fromWidth = from;
                Check(text, options, Run(text, command));
            }
        }
    }
}

}  // namespace
}  // namespace morvantel
