// Runs the real morvantel-cli as a script would and looks at its exit status, its standard output
// and error, and the bytes it wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class CommandLineTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        return m_scratch.Write(name, bytes);
    }
    static std::string Read(const std::string& path) {
        return morvantel::testsupport::ReadFile(path);
    }

    // Runs the program through the shell with the given arguments (already quoted as needed)
    // and standard input from stdinPath.
    Outcome Run(const std::string& arguments, const std::string& stdinPath = "/dev/null") {
        const std::string command = std::string("'") + MORVANTEL_CLI + "' " + arguments + " <'" +
                                    stdinPath + "' >'" + Path("stdout") + "' 2>'" + Path("stderr") +
                                    "'";
        const int raw = std::system(command.c_str());
        Outcome outcome;
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = Read(Path("stdout"));
        outcome.err = Read(Path("stderr"));
        return outcome;
    }

    morvantel::testsupport::ScratchDir m_scratch{"morvantel-cli"};
};

TEST_F(CommandLineTest, ConvertsFilesAndStreams) {
    const std::string input = Write("in.txt", "a\tb\r\n    x\n");
    const struct {
        std::string arguments;
        std::string expected;
    } cases[] = {
        {"", "a   b\r\n    x\r\n"},
        {"--to-tabs", "a\tb\r\n\tx\r\n"},
        {"--to-tabs -w 2", "a\tb\r\n\t \tx\r\n"},
        {"-w8 --eol=lf", "a       b\n    x\n"},
        {"'--tab-width= 3 ' --to-tabs --to-spaces", "a  b\r\n    x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome toFile = Run(c.arguments + " '" + input + "' '" + Path("out.txt") + "'");
        EXPECT_EQ(toFile.status, 0);
        EXPECT_EQ(toFile.err, "");
        EXPECT_EQ(Read(Path("out.txt")), c.expected);

        const Outcome filter = Run(c.arguments + " - -", input);
        EXPECT_EQ(filter.status, 0);
        EXPECT_EQ(filter.out, c.expected);
    }
}

TEST_F(CommandLineTest, UsageErrorsExitWithTwo) {
    const struct {
        std::string arguments;
        std::string firstLine;
    } cases[] = {
        {"-w abc - -", "morvantel-cli: 整数を入力してください。"},
        {"-w '' - -", "morvantel-cli: 整数を入力してください。"},
        {"--tab-width=+0 - -", "morvantel-cli: 整数を入力してください。"},
        {"-w 81 - -", "morvantel-cli: 1 から 80 までの整数を入力してください。"},
        {"-w 0 - -", "morvantel-cli: 1 から 80 までの整数を入力してください。"},
        {"-w", "morvantel-cli: -w にはタブ幅を指定してください。"},
        {"--eol=cr - -", "morvantel-cli: --eol には crlf か lf を指定してください: --eol=cr"},
        {"--bogus - -", "morvantel-cli: 不明なオプションです: --bogus"},
        {"-", "morvantel-cli: 入力ファイルと出力ファイルを指定してください。"},
        {"a b c", "morvantel-cli: 余分な引数があります: c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), c.firstLine);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(CommandLineTest, FailedConversionsExitWithOne) {
    const std::string input = Write("in.txt", "keep\tme\n");
    const Outcome missing = Run("'" + Path("missing") + "' '" + Path("out") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "morvantel-cli: " + Path("missing") + " がオープンできません.\n");
    EXPECT_FALSE(fs::exists(Path("out")));

    const Outcome full = Run("'" + input + "' /dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "morvantel-cli: /dev/full を書き込めません.\n");

    // Standard input redirected from the output file would empty it before it is read.
    const Outcome same = Run("- '" + input + "'", input);
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "morvantel-cli: 入出力ファイルが同一です.\n");
    EXPECT_EQ(Read(input), "keep\tme\n");
}

TEST_F(CommandLineTest, HelpAndVersion) {
    const Outcome version = Run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "morvantel-cli 1.0.0.1\n");

    const Outcome help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--tab-width=N"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

}  // namespace
