// Runs the real morvantel-cli as a script would and looks at its exit status, its standard output
// and error, and the bytes it wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

#if defined(_WIN32)
#include "engine/Utf16.h"
#include "engine/win32/WinApi.h"
#else
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Arguments = std::vector<std::string>;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

#if defined(_WIN32)
using morvantel::WideFromUtf8;
using morvantel::win32::UniqueHandle;

// The device that reads as empty.
const std::string kNoInput = "NUL";

// Quotes one argument so that the child's C run time reads it back exactly: inside double quotes,
// backslashes are doubled only where a quote follows them, and a quote gets one of its own.
std::wstring Quoted(std::wstring_view argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

// The program lies beside this test program; the build's own paths mean nothing to a test that
// runs under an emulator.
std::wstring ProgramPath() {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return (fs::path(self).parent_path() / MORVANTEL_CLI).wstring();
}

UniqueHandle OpenInheritable(const std::string& path, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    // Shared as a command shell's redirections are, so that an output that is the standard input
    // under another name is the program's to recognise.
    UniqueHandle handle(::CreateFileW(WideFromUtf8(path).c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      &inheritable, creation, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(handle) << path << ": CreateFileW failed with " << ::GetLastError();
    return handle;
}

// Starts the program with its standard streams on the three files and returns its exit status.
int RunProgram(const Arguments& arguments, const std::string& inPath, const std::string& outPath,
               const std::string& errPath) {
    std::wstring commandLine = Quoted(ProgramPath());
    for (const std::string& argument : arguments) {
        commandLine += L' ' + Quoted(WideFromUtf8(argument));
    }
    const UniqueHandle in = OpenInheritable(inPath, GENERIC_READ, OPEN_EXISTING);
    const UniqueHandle out = OpenInheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const UniqueHandle err = OpenInheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.Get();
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &started)) {
        ADD_FAILURE() << "CreateProcessW failed with " << ::GetLastError();
        return -1;
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    DWORD status = 0;
    if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.Get(), &status)) {
        ADD_FAILURE() << "waiting for the program failed with " << ::GetLastError();
        return -1;
    }
    return static_cast<int>(status);
}
#else
const std::string kNoInput = "/dev/null";

std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) {
        quoted += c == '\'' ? "'\\''" : std::string(1, c);
    }
    return quoted + "'";
}

// Runs the program through the shell with its standard streams on the three files and returns its
// exit status.
int RunProgram(const Arguments& arguments, const std::string& inPath, const std::string& outPath,
               const std::string& errPath) {
    std::string command = Quoted(MORVANTEL_CLI);
    for (const std::string& argument : arguments) {
        command += ' ' + Quoted(argument);
    }
    command += " <" + Quoted(inPath) + " >" + Quoted(outPath) + " 2>" + Quoted(errPath);
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
#endif

Arguments operator+(Arguments first, const Arguments& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class CommandLineTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        return m_scratch.Write(name, bytes);
    }
    static std::string Read(const std::string& path) {
        return morvantel::testsupport::ReadFile(path);
    }

    // Runs the program with the given arguments and standard input from stdinPath.
    Outcome Run(const Arguments& arguments, const std::string& stdinPath = kNoInput) {
        Outcome outcome;
        outcome.status = RunProgram(arguments, stdinPath, Path("stdout"), Path("stderr"));
        outcome.out = Read(Path("stdout"));
        outcome.err = Read(Path("stderr"));
        return outcome;
    }

    morvantel::testsupport::ScratchDir m_scratch{"morvantel-cli"};
};

TEST_F(CommandLineTest, ConvertsFilesAndStreams) {
    const std::string input = Write("in.txt", "a\tb\r\n    x\n");
    const struct {
        Arguments arguments;
        std::string expected;
    } cases[] = {
        {{}, "a   b\r\n    x\r\n"},
        {{"--to-tabs"}, "a\tb\r\n\tx\r\n"},
        {{"--to-tabs", "-w", "2"}, "a\tb\r\n\t \tx\r\n"},
        {{"-w8", "--eol=lf"}, "a       b\n    x\n"},
        {{"--tab-width= 3 ", "--to-tabs", "--to-spaces"}, "a  b\r\n    x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome toFile = Run(c.arguments + Arguments{input, Path("out.txt")});
        EXPECT_EQ(toFile.status, 0);
        EXPECT_EQ(toFile.err, "");
        EXPECT_EQ(Read(Path("out.txt")), c.expected);

        const Outcome filter = Run(c.arguments + Arguments{"-", "-"}, input);
        EXPECT_EQ(filter.status, 0);
        EXPECT_EQ(filter.out, c.expected);
    }
}

TEST_F(CommandLineTest, StandardStreamsCarryBytesExactly) {
    // A standard stream left in the C run time's text mode on Windows would write every LF as
    // CR LF and stop reading at the first 0x1A; the program must read and write them as bytes,
    // so that a lone LF, a lone CR, zero bytes and whatever follows a 0x1A come out as on Linux.
    const std::string input = Write("in.bin", "x\r\n\0y\rz\n\t\x1A\nafter\n"s);
    const struct {
        Arguments arguments;
        std::string expected;
    } cases[] = {
        {{"--eol=lf"}, "x\n\0y\rz\n    "s},
        {{}, "x\r\n\0y\rz\r\n    "s},
        {{"--to-tabs", "--eol=lf"}, "x\n\0y\rz\n\t"s},
        // Kept line ends: the bytes behind the 0x1A are text too.
        {{"--eol=keep"}, "x\r\n\0y\rz\n    \x1A\nafter\n"s},
        {{"--to-tabs", "--eol=keep"}, "x\r\n\0y\rz\n\t\x1A\nafter\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome filter = Run(c.arguments + Arguments{"-", "-"}, input);
        EXPECT_EQ(filter.status, 0);
        EXPECT_EQ(filter.err, "");
        EXPECT_EQ(filter.out, c.expected);
    }
}

TEST_F(CommandLineTest, ScopeAndKeptLineEnds) {
    // Indented with TABs and aligned with SPACEs, and the other way round, with both line ends.
    const std::string input = Write("in.c", "\tint\tx;\r\n    y   = 1;\n");
    const struct {
        Arguments arguments;
        std::string expected;
    } cases[] = {
        {{"--scope=alignment"}, "\tint x;\r\n    y   = 1;\r\n"},
        {{"--scope=indent"}, "    int\tx;\r\n    y   = 1;\r\n"},
        {{"--to-tabs", "--scope=indent", "--eol=keep"}, "\tint\tx;\r\n\ty   = 1;\n"},
        {{"--to-tabs", "--scope=alignment", "--eol=lf"}, "\tint\tx;\n    y\t= 1;\n"},
        {{"--to-tabs", "--scope=indent", "--scope=all"}, "\tint\tx;\r\n\ty\t= 1;\r\n"},
        {{"--eol=keep"}, "    int x;\r\n    y   = 1;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome toFile = Run(c.arguments + Arguments{input, Path("out.c")});
        EXPECT_EQ(toFile.status, 0);
        EXPECT_EQ(toFile.err, "");
        EXPECT_EQ(Read(Path("out.c")), c.expected);
    }
}

TEST_F(CommandLineTest, UsageErrorsExitWithTwo) {
    const struct {
        Arguments arguments;
        std::string firstLine;
    } cases[] = {
        {{"-w", "abc", "-", "-"}, "morvantel-cli: 整数を入力してください。"},
        {{"-w", "", "-", "-"}, "morvantel-cli: 整数を入力してください。"},
        {{"--tab-width=+0", "-", "-"}, "morvantel-cli: 整数を入力してください。"},
        {{"-w", "81", "-", "-"}, "morvantel-cli: 1 から 80 までの整数を入力してください。"},
        {{"-w", "0", "-", "-"}, "morvantel-cli: 1 から 80 までの整数を入力してください。"},
        {{"-w"}, "morvantel-cli: -w にはタブ幅を指定してください。"},
        {{"--eol=cr", "-", "-"},
         "morvantel-cli: --eol には crlf、lf、keep のどれかを指定してください: --eol=cr"},
        {{"--eol", "-", "-"},
         "morvantel-cli: --eol には crlf、lf、keep のどれかを指定してください: --eol"},
        {{"--eol=KEEP", "-", "-"},
         "morvantel-cli: --eol には crlf、lf、keep のどれかを指定してください: --eol=KEEP"},
        {{"--scope=tabs", "-", "-"},
         "morvantel-cli: --scope には all、indent、alignment のどれかを指定してください: "
         "--scope=tabs"},
        {{"--scope", "indent", "-", "-"},
         "morvantel-cli: --scope には all、indent、alignment のどれかを指定してください: --scope"},
        {{"--bogus", "-", "-"}, "morvantel-cli: 不明なオプションです: --bogus"},
        {{"-"}, "morvantel-cli: 入力ファイルと出力ファイルを指定してください。"},
        {{"a", "b", "c"}, "morvantel-cli: 余分な引数があります: c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), c.firstLine);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(CommandLineTest, FailedConversionsExitWithOne) {
    const std::string input = Write("in.txt", "keep\tme\n");
    const Outcome missing = Run({Path("missing"), Path("out")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "morvantel-cli: " + Path("missing") + " がオープンできません.\n");
    EXPECT_FALSE(fs::exists(morvantel::testsupport::FsPath(Path("out"))));

#if !defined(_WIN32)
    const Outcome full = Run({input, "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "morvantel-cli: /dev/full を書き込めません.\n");
#else
    // Another program holds the output open and lets nobody else write it.
    const std::string held = Write("held.txt", "untouched");
    {
        const UniqueHandle holder(::CreateFileW(WideFromUtf8(held).c_str(), GENERIC_READ,
                                                FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder) << ::GetLastError();
        const Outcome locked = Run({input, held});
        EXPECT_EQ(locked.status, 1);
        EXPECT_EQ(locked.err, "morvantel-cli: " + held + " を書き込めません.\n");
    }
    EXPECT_EQ(Read(held), "untouched");
#endif

    // Standard input redirected from the output file would empty it before it is read.
    const Outcome same = Run({"-", input}, input);
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "morvantel-cli: 入出力ファイルが同一です.\n");
    EXPECT_EQ(Read(input), "keep\tme\n");
}

TEST_F(CommandLineTest, NamesWithBlanksAndJapanese) {
    // The letter ü lies outside the Japanese ANSI code page: on Windows the names must travel in
    // UTF-16 from the command line to the file system.
    const std::string input = Write("入力 ファイル ü.txt", "a\tb\n");
    const std::string output = Path("出力 ファイル ü.txt");
    const Outcome converted = Run({input, output});
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.err, "");
    EXPECT_EQ(Read(output), "a   b\r\n");

    const std::string missing = Path("存在しない ファイル ü.txt");
    const Outcome refused = Run({missing, output});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "morvantel-cli: " + missing + " がオープンできません.\n");
}

TEST_F(CommandLineTest, HelpAndVersion) {
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "morvantel-cli 1.0.0.1\n");

    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, help.out.find('\n')),
              "使い方: morvantel-cli [--to-spaces | --to-tabs] [-w N | --tab-width=N] "
              "[--eol=crlf|lf|keep] [--scope=all|indent|alignment] INPUT OUTPUT");
    EXPECT_EQ(help.err, "");
}

}  // namespace
