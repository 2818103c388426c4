// The kernels' two loops in the UTF-8 column models: the bytes model's loop takes the ASCII text up
// to the first group with a byte from 0x80 on, and the loop through characters goes on from there.
// Both give the reference's bytes either way; what these tests pin down is where the first loop
// hands over, which no comparison of outputs shows: a loop that stopped too early would only be
// slower, one that stopped too late would count a character as one column.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/ConvertStream.h"
#include "engine/Forms.h"
#include "engine/kernels/ByteScan.h"
#include "engine/kernels/CompressKernel.h"
#include "engine/kernels/ExpandKernel.h"
#include "engine/plain/Reference.h"
#include "tests/support/StringStreams.h"

namespace morvantel {
namespace {

// Four groups as a read block holds them, with the sentinel behind: two of ASCII with TABs and
// runs of SPACEs, the second ending in a SPACE, one that holds é (two bytes) in a line that goes
// on without a blank up to its LF, and one more of ASCII.
std::string FourGroups() {
    std::string text;
    text += "\tint x;   // a\n  y = 1;    b\t c  d;\n";
    text.resize(kGroupSize, 'e');
    text += "  f  \tg;\n";
    text.resize(2 * kGroupSize - 1, 'h');
    text += ' ';
    text += "i\xC3\xA9jklmnopq\n\t r  s\tt;\n";
    text.resize(3 * kGroupSize, 'u');
    text += "\t  v \tw  x\n";
    text.resize(4 * kGroupSize, 'y');
    return text;
}

// The text in a buffer as a read block lies, with the sentinel and its readable bytes behind it.
std::vector<char> AsBlock(std::string_view text) {
    std::vector<char> block(text.begin(), text.end());
    block.push_back(kScanSentinel);
    block.resize(block.size() + kScanOverread, '\0');
    return block;
}

std::string Reference(std::string_view text, ConversionOptions options) {
    testsupport::ChunkedSource source(text);
    testsupport::StringSink sink;
    EXPECT_EQ(ConvertStreamReference(source, sink, options), StreamOutcome::Done);
    return sink.text;
}

class ColumnLoops : public testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        if (!CanRun(GetParam())) {
            GTEST_SKIP() << "this processor cannot run the " << NameOf(GetParam()) << " form";
        }
    }
};

// Runs kernel from the block's start: Run, then RunThroughCharacters where Run stopped, and
// checks where each stops and what the two wrote together.
template <typename Kernel>
void ExpectHandOverAtTheWiderGroup(const Kernel& kernel, const ConversionOptions& options) {
    const std::string text = FourGroups();
    std::vector<char> block = AsBlock(text);
    std::vector<char> output(16 * 1024);
    const char* const outLimit = output.data() + output.size() - 4 * 1024;
    const char* const wider = block.data() + 2 * kGroupSize;
    const char* const sentinel = block.data() + text.size();

    // It may hand back a few bytes before the group that later bytes decide: here the SPACE that
    // ends the group before, in compressing.
    const kernels::KernelPosition ascii =
        kernel.Run({.in = block.data(), .out = output.data()}, outLimit);
    EXPECT_EQ(ascii.reached, wider);
    ASSERT_LE(ascii.in, wider);
    ASSERT_GE(ascii.in, wider - 1);
    const auto taken = static_cast<std::size_t>(ascii.in - block.data());
    EXPECT_EQ(std::string_view(output.data(), static_cast<std::size_t>(ascii.out - output.data())),
              Reference(text.substr(0, taken), options));

    // It goes through the group with é and stops at the one that holds the sentinel, which
    // begins where its own groups fall.
    const kernels::KernelPosition characters = kernel.RunThroughCharacters(ascii, outLimit);
    ASSERT_LE(characters.reached, sentinel);
    EXPECT_GT(characters.reached + kGroupSize, sentinel);
    EXPECT_GE(characters.in, wider + kGroupSize);
    EXPECT_EQ(
        std::string_view(output.data(), static_cast<std::size_t>(characters.out - output.data())),
        Reference(text.substr(0, static_cast<std::size_t>(characters.in - block.data())), options));
}

TEST_P(ColumnLoops, TheBytesModelsLoopStopsAtTheFirstGroupWithAWiderByte) {
    for (const ColumnModel columns : {ColumnModel::Utf8, ColumnModel::Utf8Cjk}) {
        for (const LineEnding lineEnding : {LineEnding::Keep, LineEnding::CrLf}) {
            SCOPED_TRACE(testing::Message() << (columns == ColumnModel::Utf8 ? "utf-8" : "cjk")
                                            << (lineEnding == LineEnding::Keep ? ", kept" : ""));
            ConversionOptions options{Direction::TabToSpace, 4, lineEnding};
            options.columns = columns;
            {
                SCOPED_TRACE("to SPACEs");
                ExpectHandOverAtTheWiderGroup(
                    kernels::ExpandKernel(4, lineEnding, GetParam(), true, Scope::All), options);
            }
            for (const SpaceToTabRule rule : {SpaceToTabRule::Dialog, SpaceToTabRule::EveryStop}) {
                SCOPED_TRACE(rule == SpaceToTabRule::Dialog ? "to TABs" : "to TABs, every stop");
                options.direction = Direction::SpaceToTab;
                options.spaceToTabRule = rule;
                ExpectHandOverAtTheWiderGroup(
                    kernels::CompressKernel(4, lineEnding, GetParam(), true, Scope::All, rule),
                    options);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ColumnLoops, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& form) {
                             return std::string(NameOf(form.param));
                         });

}  // namespace
}  // namespace morvantel
