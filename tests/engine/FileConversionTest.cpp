/*
 * Runs whole-file conversions on real paths and checks the returned flag, the messages shown and
 * the bytes left on disk. A fixture supplies a scratch directory and a message recorder; the tests
 * write inputs there, convert them, then compare. Besides correct output, they pin down refusals,
 * which must leave existing files as they were. Device paths such as /dev/full and /proc/self/mem
 * stand in for failures that ordinary files can't easily produce, so those tests rely on Linux.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/FileConversion.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScratchDir.h"

namespace morvantel {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

class FileConversionTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        return m_scratch.Write(name, bytes);
    }
    static std::string Read(const std::string& path) { return ReadFile(path); }

    // Line ends are fixed to CR LF here, so an LF in the input comes out as two bytes; options not
    // named keep their defaults.
    bool Run(const std::string& input, const std::string& output,
             Direction direction = Direction::TabToSpace, int width = 4) {
        return ConvertFile(input, output, {direction, width, LineEnding::CrLf}, messages);
    }

    // Messages pile up over the calls of one test, so loops that compare the whole list clear it
    // before each case.
    testsupport::RecordingMessages messages;

private:
    testsupport::ScratchDir m_scratch{"morvantel"};
};

// Stops lie every 4 columns: the TAB after "a" becomes 3 spaces, while the one after 1023 bytes
// becomes 1, since 1023 % 4 is 3. Input ends at 0x1A, which isn't written either, and a last line
// without a line end gets none. Bytes above 0x7F take one column each, so two of them and two
// spaces reach column 4 and give one TAB.
TEST_F(FileConversionTest, ConvertsFileBytes) {
    const struct {
        Direction direction;
        std::string input;
        std::string output;
    } cases[] = {
        {Direction::TabToSpace, "", ""},
        {Direction::TabToSpace, "a\tb\r\n", "a   b\r\n"},
        {Direction::TabToSpace, "a\tb\nc", "a   b\r\nc"},
        {Direction::TabToSpace, "x\r\r\n\x1A\tmore\n", "x\r\r\n"},
        {Direction::TabToSpace, std::string(1023, 'x') + "\ty\n",
         std::string(1023, 'x') + " y\r\n"},
        {Direction::SpaceToTab, "\x80\xfe  \xff\r\n", "\x80\xfe\t\xff\r\n"},
    };
    const std::string output = Path("out.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE('"' + c.input + '"');
        // Longer than several of the expected results, so a file that wasn't truncated would show
        // leftover bytes.
        Write("out.txt", "old contents that must go");
        ASSERT_TRUE(Run(Write("in.txt", c.input), output, c.direction));
        EXPECT_EQ(Read(output), c.output);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileConversionTest, RefusesOneFileUnderTwoNames) {
    const std::string contents = "keep\tme\n";
    const std::string input = Write("in.txt", contents);
    fs::create_hard_link(input, Path("hard.txt"));
    fs::create_symlink(input, Path("soft.txt"));
    // The folder must exist for "sub/../in.txt" to resolve.
    fs::create_directories(Path("sub"));
    const std::string names[] = {
        input, Path("hard.txt"), Path("soft.txt"), Path("./in.txt"), Path("sub/../in.txt"),
    };
    for (const std::string& output : names) {
        SCOPED_TRACE(output);
        messages.shown.clear();
        EXPECT_FALSE(Run(input, output));
        EXPECT_EQ(messages.shown, std::vector<std::string>{"入出力ファイルが同一です."});
        // Opening the output for writing before comparing the files would have emptied the input.
        EXPECT_EQ(Read(input), contents);
    }
}

TEST_F(FileConversionTest, RefusesInputsThatCannotBeOpened) {
    const std::string output = Write("out.txt", "untouched");
    for (const std::string& input : {Path("missing.txt"), Path("")}) {
        SCOPED_TRACE(input);
        messages.shown.clear();
        EXPECT_FALSE(Run(input, output));
        EXPECT_EQ(messages.shown, std::vector<std::string>{input + " がオープンできません."});
    }
    // A directory holds no text, even where it can be opened for reading.
    messages.shown.clear();
    fs::create_directories(Path("folder"));
    EXPECT_FALSE(Run(Path("folder"), output));
    EXPECT_EQ(messages.shown, std::vector<std::string>{Path("folder") + " がオープンできません."});
    // Checked once for all three refusals: a bad input must be noticed before the output is
    // truncated.
    EXPECT_EQ(Read(output), "untouched");
}

TEST_F(FileConversionTest, RefusesOutputsThatCannotBeWritten) {
    const std::string input = Write("in.txt", "a\tb\n");
    fs::create_directories(Path("folder"));
    for (const std::string& output : {Path("no/such/folder/out.txt"), Path("folder")}) {
        SCOPED_TRACE(output);
        messages.shown.clear();
        EXPECT_FALSE(Run(input, output));
        EXPECT_EQ(messages.shown, std::vector<std::string>{output + " を書き込めません."});
    }
    EXPECT_TRUE(fs::is_directory(Path("folder")));
}

TEST_F(FileConversionTest, ReportsAFullDisk) {
    // /dev/full opens normally and fails only on writing; the 1 MiB of TABs grows to 4 MiB of
    // spaces.
    const std::string input = Write("in.txt", std::string(1 << 20, '\t'));
    EXPECT_FALSE(Run(input, "/dev/full"));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"/dev/full を書き込めません."});
}

TEST_F(FileConversionTest, ReportsAFailedRead) {
    // Reading this process's memory from address 0 fails with an I/O error, a real read failure
    // on a file that opens without trouble.
    const std::string output = Path("out.txt");
    EXPECT_FALSE(Run("/proc/self/mem", output));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"/proc/self/mem を読み込めません."});
}

// Both names lead to one device, yet the same-file refusal must not apply, as writing there can't
// destroy the input.
TEST_F(FileConversionTest, DevicesMayServeAsBothEnds) {
    EXPECT_TRUE(Run("/dev/null", "/dev/../dev/null"));
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace morvantel
