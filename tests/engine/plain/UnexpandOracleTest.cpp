// The rule of a TAB for every stop against GNU unexpand, which converts the same way: with -a (all
// blanks) and --first-only (the leading blanks), on LF text without backspaces, at every width.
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

// Lines of words and blanks of every shape: lone SPACEs, runs that fall short of a stop, runs
// over several stops, TABs alone and among SPACEs, and lines of blanks alone.
std::string RandomText(std::mt19937& random) {
    static const char kAlphabet[] = {' ', ' ', ' ', ' ', ' ', '\t', 'a', 'b', '\n'};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    std::string text(length(random), ' ');
    for (char& byte : text) byte = kAlphabet[pick(random)];
    return text;
}

TEST(EveryStopRule, MatchesGnuUnexpand) {
    if (!CommandOutput("unexpand --version >/dev/null 2>&1")) {
        GTEST_SKIP() << "GNU unexpand is not installed";
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("morvantel-unexpand-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(getpid()) + ".txt");
    std::mt19937 random(20270103);
    for (int width = 1; width <= 80; ++width) {
        for (const Scope scope : {Scope::All, Scope::Indent}) {
            const std::string text = RandomText(random);
            std::ofstream(path, std::ios::binary) << text;
            const std::optional<std::string> expected = CommandOutput(
                std::string("LC_ALL=C unexpand ") + (scope == Scope::All ? "-a" : "--first-only") +
                " -t " + std::to_string(width) + " '" + path.string() + "'");
            ASSERT_TRUE(expected.has_value());
            SCOPED_TRACE(testing::Message()
                         << "width " << width << ", scope " << static_cast<int>(scope)
                         << ", text \"" << text << '"');
            ConversionOptions options{Direction::SpaceToTab, width, LineEnding::Keep, scope};
            options.endOfFileMark = EndOfFileMark::Ordinary;
            options.spaceToTabRule = SpaceToTabRule::EveryStop;
            EXPECT_EQ(ConvertTextReference(text, options), *expected);
            for (const bool oneByOne : {true, false}) {
                ChunkedSource source(text, RandomReads(random, 70));
                StringSink sink;
                const StreamOutcome outcome = oneByOne
                                                  ? ConvertStreamReference(source, sink, options)
                                                  : ConvertStream(source, sink, options);
                EXPECT_EQ(outcome, StreamOutcome::Done);
                EXPECT_EQ(sink.text, *expected) << (oneByOne ? "byte at a time" : "fast path");
            }
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace morvantel
