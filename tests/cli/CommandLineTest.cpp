// Runs the real morvantel-cli as a script would and looks at its exit status, its standard output
// and error, and the bytes it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Forms.h"
#include "engine/plain/Reference.h"
#include "engine/unicode/CharacterWidth.h"
#include "res/Language.h"
#include "tests/support/ScratchDir.h"

#if defined(_WIN32)
#include "engine/files/win32/WinApi.h"
#include "engine/unicode/Utf16.h"
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Arguments = std::vector<std::string>;
using morvantel::texts::Language;

// Makes folder the working folder of the test, and of the programs it starts, while it lives.
struct CurrentDirectory {
    explicit CurrentDirectory(const fs::path& folder) { fs::current_path(folder); }
    ~CurrentDirectory() { fs::current_path(before); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;
    fs::path before = fs::current_path();
};

// Whether a command line asks for --check or --diff, which answer trouble with 2, where
// INPUT OUTPUT and --in-place fail with 1.
bool ChecksOrDiffs(const std::vector<std::string>& arguments) {
    return std::find_if(arguments.begin(), arguments.end(), [](const std::string& argument) {
               return argument == "--check" || argument == "--diff";
           }) != arguments.end();
}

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
// A Windows program speaks the user's UI language, which a test cannot change for one child: it
// runs in the language of the system it runs on.
std::vector<Language> TestedLanguages() {
    return {morvantel::texts::LanguageFromWindowsLanguageId(::GetUserDefaultUILanguage())};
}

int RunProgram(const Arguments& arguments, Language /*language*/, const std::string& inPath,
               const std::string& outPath, const std::string& errPath) {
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

// What the programs that a test starts are started through, while a RunningAs lives: a command
// that drops root's rights, for one.
std::string g_runAs;
struct RunningAs {
    explicit RunningAs(std::string prefix) { g_runAs = std::move(prefix); }
    ~RunningAs() { g_runAs.clear(); }
    RunningAs(const RunningAs&) = delete;
    RunningAs& operator=(const RunningAs&) = delete;
};

// The program reads its language from the locale variables, so each run names one.
std::vector<Language> TestedLanguages() { return {Language::Japanese, Language::English}; }

// Runs the program through the shell in the given language, with its standard streams on the three
// files, and returns its exit status.
int RunProgram(const Arguments& arguments, Language language, const std::string& inPath,
               const std::string& outPath, const std::string& errPath) {
    // LANGUAGE outranks the others, so it is emptied: a caller's own would decide otherwise.
    std::string command =
        language == Language::Japanese ? "LANGUAGE= LC_ALL=ja_JP.UTF-8 " : "LANGUAGE= LC_ALL=C ";
    command += g_runAs + Quoted(MORVANTEL_CLI);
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
    // Writes a file of the scratch folder, and the folders it is in.
    std::string Put(const std::string& name, const std::string& bytes) const {
        fs::create_directories(morvantel::testsupport::FsPath(Path(name)).parent_path());
        return Write(name, bytes);
    }
    static std::string Read(const std::string& path) {
        return morvantel::testsupport::ReadFile(path);
    }

    // Runs the program with the given arguments and standard input from stdinPath, in Japanese
    // unless another language is named (and where the test can choose it).
    Outcome Run(const Arguments& arguments, const std::string& stdinPath = kNoInput,
                Language language = Language::Japanese) {
        Outcome outcome;
        outcome.status = RunProgram(arguments, language, stdinPath, Path("stdout"), Path("stderr"));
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
        // Line ends are kept unless --eol asks otherwise.
        {{}, "a   b\r\n    x\n"},
        {{"--to-tabs"}, "a\tb\r\n\tx\n"},
        {{"--to-tabs", "-w", "2"}, "a\tb\r\n\t\tx\n"},
        {{"--to-tabs", "--dialog-rule", "-w", "2"}, "a\tb\r\n\t \tx\n"},
        // The dialog's rule is one of SPACEs to TABs; TABs become SPACEs alike by either.
        {{"--dialog-rule"}, "a   b\r\n    x\n"},
        {{"--to-spaces", "--dialog-rule", "-w", "2"}, "a b\r\n    x\n"},
        {{"-w8", "--eol=lf"}, "a       b\n    x\n"},
        {{"--eol=crlf"}, "a   b\r\n    x\r\n"},
        {{"--tab-width= 3 ", "--to-tabs", "--to-spaces"}, "a  b\r\n    x\n"},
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
        // The text mode that --eol=crlf and --eol=lf ask for stops at the 0x1A (and says so).
        {{"--eol=lf"}, "x\n\0y\rz\n    "s},
        {{"--eol=crlf"}, "x\r\n\0y\rz\r\n    "s},
        {{"--to-tabs", "--eol=lf"}, "x\n\0y\rz\n\t"s},
        // Kept line ends, the default: the bytes behind the 0x1A are text too.
        {{}, "x\r\n\0y\rz\n    \x1A\nafter\n"s},
        {{"--eol=keep"}, "x\r\n\0y\rz\n    \x1A\nafter\n"s},
        {{"--to-tabs", "--eol=keep"}, "x\r\n\0y\rz\n\t\x1A\nafter\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome filter = Run(c.arguments + Arguments{"-", "-"}, input);
        EXPECT_EQ(filter.status, 0);
        EXPECT_EQ(filter.err.empty(), c.expected.ends_with("after\n"));
        EXPECT_EQ(filter.out, c.expected);
    }
}

// A 0x1A ends the input only where INPUT OUTPUT asks for the dialog's text mode with --eol=crlf
// or --eol=lf. A file converted into itself, checked or diffed is read to its last byte whatever
// its line ends become, so that nothing behind a 0x1A is ever lost; and INPUT OUTPUT keeps line
// ends by default, so that a Unix file gets no CRs.
TEST_F(CommandLineTest, A1AEndsTheInputOnlyInTheTextModeAskedFor) {
    const std::string text = "a\r\n\tb\x1A\tc\r\nd\n";
    const struct {
        Arguments arguments;
        std::string expected;
    } inPlace[] = {
        {{"--eol=lf"}, "a\n    b\x1A  c\nd\n"},
        {{"--eol=crlf", "--to-tabs"}, "a\r\n\tb\x1A\tc\r\nd\r\n"},
        {{}, "a\r\n    b\x1A  c\r\nd\n"},
    };
    for (const auto& c : inPlace) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const std::string file = Write("in-place.txt", text);
        const Outcome outcome = Run(Arguments{"--in-place"} + c.arguments + Arguments{file});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(Read(file), c.expected);
    }

    // Only the bytes behind the 0x1A would change if it ended the input.
    const std::string settled = Write("settled.txt", "a\n\x1A b\n");
    for (const std::string& operand : {settled, std::string("-")}) {
        SCOPED_TRACE(operand);
        const Outcome checked = Run({"--check", "--eol=lf", operand}, settled);
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(checked.out, "");
        const Outcome diffed = Run({"--diff", "--eol=lf", operand}, settled);
        EXPECT_EQ(diffed.status, 0);
        EXPECT_EQ(diffed.out, "");
    }
    EXPECT_EQ(Read(settled), "a\n\x1A b\n");

    if (MORVANTEL_HAVE_EDITORCONFIG) {
        Put("repo/.editorconfig",
            "root = true\n[*]\nindent_style = space\nindent_size = 4\nend_of_line = lf\n");
        const std::string file = Put("repo/bundle.js", "x\r\n\tb\x1A\r\n\tc\r\n");
        const Outcome outcome = Run({"--in-place", "--editorconfig", file});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(Read(file), "x\n    b\x1A\n    c\n");
    }

    const struct {
        Arguments arguments;
        std::string input;
        std::string expected;
        bool note;  // bytes after the 0x1A were dropped, and a note says so
    } convert[] = {
        {{}, text, "a\r\n    b\x1A  c\r\nd\n", false},
        {{"--eol=keep"}, text, "a\r\n    b\x1A  c\r\nd\n", false},
        {{"--eol=lf"}, text, "a\n    b", true},
        {{"--eol=crlf"}, "x\n\x1A\x1A", "x\r\n", true},
        // A 0x1A as the last byte is how those editors end a file: nothing is dropped.
        {{"--eol=crlf"}, "x\n\tb\x1A", "x\r\n    b", false},
        {{"--eol=lf"}, "x\n", "x\n", false},
    };
    for (const auto& c : convert) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " +
                     ::testing::PrintToString(c.input));
        const std::string input = Write("in.txt", c.input);
        for (const Language language : TestedLanguages()) {
            const bool japanese = language == Language::Japanese;
            const auto note = [&](const std::string& name) {
                return "morvantel-cli: " + name +
                       (japanese ? " は 0x1A で終わるものとして読んだので、その後ろのバイトは"
                                   "出力していません。最後まで変換するには --eol=keep を指定して"
                                   "ください。\n"
                                 : " was read as text that ends at its 0x1A, so the bytes after "
                                   "it were not written. Use --eol=keep to convert it to its last "
                                   "byte.\n");
            };
            const Outcome toFile =
                Run(c.arguments + Arguments{input, Path("out.txt")}, kNoInput, language);
            EXPECT_EQ(toFile.status, 0);
            EXPECT_EQ(Read(Path("out.txt")), c.expected);
            EXPECT_EQ(toFile.err, c.note ? note(input) : "");
            const Outcome filter = Run(c.arguments + Arguments{"-", "-"}, input, language);
            EXPECT_EQ(filter.status, 0);
            EXPECT_EQ(filter.out, c.expected);
            EXPECT_EQ(filter.err, c.note ? note(japanese ? "標準入力" : "standard input") : "");
        }
    }
}

// Random text with every byte that the reading rules and the column models tell apart: blanks,
// CR LF, lone CRs and LFs, 0x1A, zero bytes, UTF-8 of every length, broken UTF-8, bytes from 0x80
// on, byte order marks at the start and inside, and now and then a line longer than the
// conversion's blocks.
std::string InvariantText(std::mt19937& random) {
    static constexpr std::string_view kPieces[] = {
        " ",
        "    ",
        "\t",
        "\t\t",
        "\r\n",
        "\n",
        "\r",
        "\x1A",
        "\x1A\x1A",
        "\r\x1A",
        "x",
        "int",
        "=",
        "\xEF\xBB\xBF",
        "\xE6\x97\xA5",
        "\xCE\xB1",
        "\xF0\x9F\x98\x80",
        "\xE6\x97",
        "\x80",
        "\xFF",
        "\xC0\xAF",
    };
    std::string text;
    if (random() % 3 == 0) {
        text = "\xEF\xBB\xBF";
    }
    if (random() % 4 == 0) {
        text += std::string_view("\0", 1);
    }
    const std::size_t pieces = random() % 600;
    for (std::size_t i = 0; i < pieces; ++i) {
        text += kPieces[random() % std::size(kPieces)];
    }
    if (random() % 25 == 0) {
        text += std::string(140'000 + random() % 1000, 'y') + "\t  z";
    }
    return text;
}

// Everything but TAB, SPACE, CR and LF, in order: what no conversion may change.
std::string ExceptBlanksAndLineEnds(std::string text) {
    std::erase_if(text, [](char byte) {
        return byte == '\t' || byte == ' ' || byte == '\r' || byte == '\n';
    });
    return text;
}

// Whatever the options, a file converted into itself, or INPUT into OUTPUT with the line ends it
// keeps by default, changes in its blanks and line ends alone: every other byte stays, in order,
// 0x1A bytes and whatever follows them included.
TEST_F(CommandLineTest, ChangesNothingButBlanksAndLineEnds) {
    std::mt19937 random(20270103);
    const Arguments directions[] = {{"--to-spaces"}, {"--to-tabs"}};
    const Arguments lineEnds[] = {{}, {"--eol=keep"}, {"--eol=lf"}, {"--eol=crlf"}};
    const Arguments scopes[] = {{}, {"--scope=indent"}, {"--scope=alignment"}};
    const Arguments columns[] = {{}, {"--columns=utf-8"}, {"--columns=utf-8-cjk"}};
    const char* const widths[] = {"1", "2", "3", "4", "7", "8", "33", "80"};
    std::size_t round = 0;
    std::size_t group = 0;
    for (const Arguments& direction : directions) {
        for (const Arguments& scope : scopes) {
            for (const Arguments& column : columns) {
                const Arguments options = direction + scope + column +
                                          Arguments{"-w", widths[group++ % std::size(widths)]};
                for (const Arguments& lineEnd : lineEnds) {
                    SCOPED_TRACE(::testing::PrintToString(options + lineEnd));
                    // Several files in one run; with --force now and then, so that files with a
                    // zero byte are converted too.
                    Arguments arguments = Arguments{"--in-place"} + options + lineEnd;
                    if (round % 2 == 0) {
                        arguments.push_back("--force");
                    }
                    std::vector<std::pair<std::string, std::string>> files;
                    for (int i = 0; i < 6; ++i) {
                        const std::string text = InvariantText(random);
                        files.emplace_back(Write("f" + std::to_string(i) + ".txt", text), text);
                        arguments.push_back(files.back().first);
                    }
                    EXPECT_EQ(Run(arguments).status, 0);
                    for (const auto& [path, before] : files) {
                        SCOPED_TRACE(path);
                        ASSERT_EQ(ExceptBlanksAndLineEnds(Read(path)),
                                  ExceptBlanksAndLineEnds(before));
                    }
                    ++round;
                }
                // INPUT OUTPUT with its default line ends, from a file and through - -.
                const std::string text = InvariantText(random);
                const std::string input = Write("in.txt", text);
                EXPECT_EQ(Run(options + Arguments{input, Path("out.txt")}).status, 0);
                ASSERT_EQ(ExceptBlanksAndLineEnds(Read(Path("out.txt"))),
                          ExceptBlanksAndLineEnds(text));
                const Outcome filter = Run(options + Arguments{"-", "-"}, input);
                ASSERT_EQ(ExceptBlanksAndLineEnds(filter.out), ExceptBlanksAndLineEnds(text));
            }
        }
    }
}

TEST_F(CommandLineTest, ScopeAndKeptLineEnds) {
    // Indented with TABs and aligned with SPACEs, and the other way round, with both line ends.
    const std::string input = Write("in.c", "\tint\tx;\r\n    y   = 1;\n");
    const struct {
        Arguments arguments;
        std::string expected;
    } cases[] = {
        {{"--scope=alignment", "--eol=crlf"}, "\tint x;\r\n    y   = 1;\r\n"},
        {{"--scope=indent"}, "    int\tx;\r\n    y   = 1;\n"},
        {{"--to-tabs", "--scope=indent", "--eol=keep"}, "\tint\tx;\r\n\ty   = 1;\n"},
        {{"--to-tabs", "--scope=alignment", "--eol=lf"}, "\tint\tx;\n    y\t= 1;\n"},
        {{"--to-tabs", "--scope=indent", "--scope=all"}, "\tint\tx;\r\n\ty\t= 1;\n"},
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

// The texts of a case in each language, as the program shows them.
struct Wording {
    std::string japanese;
    std::string english;

    const std::string& In(Language language) const {
        return language == Language::Japanese ? japanese : english;
    }
};

TEST_F(CommandLineTest, UsageErrorsExitWithTwo) {
    // A refused tab width names the option as it was spelt, then gives the dialog's message.
    const auto integer = [](const std::string& option) {
        return Wording{option + " の値が正しくありません。整数を入力してください。",
                       "The value of " + option + " is not valid. Enter an integer."};
    };
    const auto range = [](const std::string& option) {
        return Wording{option + " の値が正しくありません。1 から 80 までの整数を入力してください。",
                       "The value of " + option + " is not valid. Enter an integer from 1 to 80."};
    };
    const Wording kNoInputOutput{"入力ファイルと出力ファイルを指定してください。",
                                 "Name an input file and an output file."};
    const Wording kStdinUnused{
        "--stdin-filename は標準入力の名前です。FILE に - を、INPUT OUTPUT では - - を指定して"
        "ください。",
        "--stdin-filename names standard input: give - as a FILE, or - - as INPUT OUTPUT."};
    const Wording kNullAlone{
        "-z (--null) は --check と一緒に、--output-format=names のときだけ指定できます。",
        "-z (--null) works only with --check and --output-format=names."};
    const struct {
        Arguments arguments;
        Wording message;  // behind "morvantel-cli: "
    } cases[] = {
        {{"-w", "abc", "-", "-"}, integer("-w")},
        {{"-w", "", "-", "-"}, integer("-w")},
        {{"--tab-width=+0", "-", "-"}, integer("--tab-width")},
        {{"-w", "81", "-", "-"}, range("-w")},
        {{"-w", "0", "-", "-"}, range("-w")},
        {{"-w0", "-", "-"}, range("-w")},
        {{"--tab-width", "0", "-", "-"}, range("--tab-width")},
        {{"--tab-width=0", "-", "-"}, range("--tab-width")},
        // The dialog's field looks at 31 bytes alone; the command line reads all of a value.
        {{"-w", "4" + std::string(30, ' ') + "junk", "-", "-"}, integer("-w")},
        {{"-w"}, {"-w にはタブ幅を指定してください。", "-w needs a tab width."}},
        {{"--eol=cr", "-", "-"},
         {"--eol には crlf、lf、keep のどれかを指定してください: --eol=cr",
          "--eol must be one of crlf, lf, keep: --eol=cr"}},
        {{"--eol", "-", "-"},
         {"--eol には crlf、lf、keep のどれかを指定してください: --eol",
          "--eol must be one of crlf, lf, keep: --eol"}},
        {{"--eol=KEEP", "-", "-"},
         {"--eol には crlf、lf、keep のどれかを指定してください: --eol=KEEP",
          "--eol must be one of crlf, lf, keep: --eol=KEEP"}},
        {{"--scope=tabs", "-", "-"},
         {"--scope には all、indent、alignment のどれかを指定してください: --scope=tabs",
          "--scope must be one of all, indent, alignment: --scope=tabs"}},
        {{"--scope", "indent", "-", "-"},
         {"--scope には all、indent、alignment のどれかを指定してください: --scope",
          "--scope must be one of all, indent, alignment: --scope"}},
        {{"--columns=utf8", "-", "-"},
         {"--columns には bytes、utf-8、utf-8-cjk のどれかを指定してください: --columns=utf8",
          "--columns must be one of bytes, utf-8, utf-8-cjk: --columns=utf8"}},
        {{"--columns", "utf-8", "-", "-"},
         {"--columns には bytes、utf-8、utf-8-cjk のどれかを指定してください: --columns",
          "--columns must be one of bytes, utf-8, utf-8-cjk: --columns"}},
        {{"--bogus", "-", "-"}, {"不明なオプションです: --bogus", "Unknown option: --bogus"}},
        {{"-"}, kNoInputOutput},
        {{"a", "b", "c"}, {"余分な引数があります: c", "Extra argument: c"}},
        {{"--in-place"}, {"変換するファイルを指定してください。", "Name the files to convert."}},
        {{"--check", "--to-tabs"},
         {"調べるファイルを指定してください。", "Name the files to check."}},
        {{"--in-place", "a", "-"},
         {"--in-place では標準入力 (-) を指定できません。",
          "--in-place cannot convert standard input (-)."}},
        {{"--in-place", "--check", "a"},
         {"--in-place と --check は同時に指定できません。",
          "--in-place and --check cannot be used together."}},
        {{"--force", "a", "b"},
         {"--force は --in-place、--check、--diff のどれかと一緒に指定してください。",
          "--force works only with --in-place, --check or --diff."}},
        {{"--diff", "--check", "a"},
         {"--diff は --in-place や --check と同時に指定できません。",
          "--diff cannot be used with --in-place or --check."}},
        {{"--diff"}, {"調べるファイルを指定してください。", "Name the files to check."}},
        {{"--diff", "--color=sometimes", "a"},
         {"--color には auto、always、never のどれかを指定してください: --color=sometimes",
          "--color must be one of auto, always, never: --color=sometimes"}},
        {{"--color=always", "a", "b"},
         {"--color は --diff と一緒に指定してください。", "--color works only with --diff."}},
        // After "--" every word is a file name, however it is spelt, another "--" as well.
        {{"--", "-w"}, kNoInputOutput},
        {{"a", "--", "--bogus", "--"}, {"余分な引数があります: --", "Extra argument: --"}},
        // Lists of names, a name for standard input, and the forms of --check's findings.
        {{"--files0-from=list", "a", "b"},
         {"--files0-from は --in-place、--check、--diff のどれかと一緒に指定してください。",
          "--files0-from works only with --in-place, --check or --diff."}},
        {{"--check", "--files0-from=list", "a"},
         {"--files0-from を指定したときは、FILE を指定できません: a",
          "FILE names cannot be given with --files0-from: a"}},
        {{"--check", "--files0-from="},
         {"--files0-from にはファイル名を指定してください。", "--files0-from needs a file name."}},
        {{"--check", "--files0-from"},
         {"--files0-from にはファイル名を指定してください。", "--files0-from needs a file name."}},
        {{"--in-place", "--stdin-filename=a.c", "a"},
         {"--stdin-filename は --check、--diff か INPUT OUTPUT と一緒に指定してください。",
          "--stdin-filename works only with --check, --diff or INPUT OUTPUT."}},
        {{"--check", "--stdin-filename=a.c", "a"}, kStdinUnused},
        {{"--stdin-filename=a.c", "-", "out"}, kStdinUnused},
        {{"--stdin-filename=a.c", "in", "-"}, kStdinUnused},
        {{"--diff", "--output-format=json", "a"},
         {"--output-format は --check と一緒に指定してください。",
          "--output-format works only with --check."}},
        {{"--check", "--output-format=xml", "a"},
         {"--output-format には names、gcc、github、json のどれかを指定してください: "
          "--output-format=xml",
          "--output-format must be one of names, gcc, github, json: --output-format=xml"}},
        {{"--check", "--output-format", "json", "a"},
         {"--output-format には names、gcc、github、json のどれかを指定してください: "
          "--output-format",
          "--output-format must be one of names, gcc, github, json: --output-format"}},
        {{"--check", "-z", "--output-format=gcc", "a"}, kNullAlone},
        {{"--diff", "--null", "a"}, kNullAlone},
    };
    const Wording kSeeHelp{"詳しくは 'morvantel-cli --help' を実行してください。",
                           "Run 'morvantel-cli --help' for more information."};
    for (const Language language : TestedLanguages()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.arguments));
            const Outcome outcome = Run(c.arguments, kNoInput, language);
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.err, "morvantel-cli: " + c.message.In(language) + '\n' +
                                       kSeeHelp.In(language) + '\n');
            EXPECT_EQ(outcome.out, "");
        }
    }
}

TEST_F(CommandLineTest, AfterTheEndOfOptionsNamesMayStartWithADash) {
    // The program runs in the scratch folder, so that the names reach it as they are written: a
    // whole path would not start with a dash.
    const CurrentDirectory inScratch(m_scratch.Root());
    const struct {
        Arguments arguments;
        std::string output;  // the file that holds the result
        std::string expected;
    } cases[] = {
        // "--to-tabs" names the output here, so the TABs still become spaces.
        {{"--", "-w", "--to-tabs"}, "--to-tabs", "a   b\n    c\n"},
        {{"--to-tabs", "--", "-w", "--"}, "--", "a\tb\n\tc\n"},
        {{"--in-place", "--", "-w"}, "-w", "a   b\n    c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Write("-w", "a\tb\n    c\n");
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(Read(Path(c.output)), c.expected);
    }
}

// Sets an environment variable for the programs that a test starts, and removes it afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
#if defined(_WIN32)
        ::_putenv_s(name, value.c_str());
#else
        ::setenv(name, value.c_str(), 1);
#endif
    }
    ~ScopedVariable() {
#if defined(_WIN32)
        ::_putenv_s(m_name, "");
#else
        ::unsetenv(m_name);
#endif
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
};

// MORVANTEL_ISA forces a form of the vector loops. Every form that the processor runs writes the
// same bytes; one that it cannot run, or a name that is no form, ends the program with status 2
// before it reads anything, so that a measurement never runs another form than the one named.
TEST_F(CommandLineTest, ForcedFormsConvertAlikeAndOthersAreRefused) {
    std::string text;
    for (int line = 0; line < 200; ++line) {
        text += std::string(static_cast<std::size_t>(line % 9), ' ') + "x\ty" +
                std::string(static_cast<std::size_t>(line % 5), '\t') + "z   w\n";
    }
    const std::string input = Write("in.txt", text);
    const Arguments directions[] = {{"--to-tabs"}, {"--to-tabs", "--dialog-rule"}, {"--to-spaces"}};
    for (const Arguments& direction : directions) {
        const Outcome usual = Run(direction + Arguments{input, "-"});
        ASSERT_EQ(usual.status, 0);
        for (const morvantel::Form form : morvantel::kForms) {
            const std::string name(morvantel::NameOf(form));
            SCOPED_TRACE(::testing::PrintToString(direction) + " " + name);
            const ScopedVariable forced("MORVANTEL_ISA", name);
            const Outcome outcome = Run(direction + Arguments{input, "-"});
            if (morvantel::CanRun(form)) {
                EXPECT_EQ(outcome.status, 0);
                EXPECT_EQ(outcome.out, usual.out);
                EXPECT_EQ(outcome.err, "");
            } else {
                EXPECT_EQ(outcome.status, 2);
                EXPECT_EQ(outcome.out, "");
                EXPECT_EQ(outcome.err,
                          "morvantel-cli: 環境変数 MORVANTEL_ISA で指定された命令セット " + name +
                              " は、このプロセッサーでは実行できません。\n");
            }
        }
    }
    const ScopedVariable unknown("MORVANTEL_ISA", "AVX2");
    const Outcome outcome = Run({"--version"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "morvantel-cli: 環境変数 MORVANTEL_ISA には avx512、avx2、sse2、portable のどれかを"
              "指定してください: AVX2\n");
}

// --to-tabs by the command line's rule: each longest run of blanks that reaches a tab stop becomes
// one TAB for each stop it reaches, then the SPACEs from the last of them to the run's end, and a
// run of a single SPACE that does not begin the line stays. --dialog-rule asks for the dialog's
// rule instead, which copies the byte behind a replaced run without a look, so that its TAB,
// SPACE, TAB is the clearest difference. Every mode takes the rule it is given.
TEST_F(CommandLineTest, ToTabsRuleInEveryMode) {
    const struct {
        Arguments options;
        std::string input;
        std::string everyStop;  // by default
        std::string dialog;     // with --dialog-rule
    } cases[] = {
        {{"-w", "4"}, "        x\n", "\t\tx\n", "\t \tx\n"},
        {{"-w", "8"}, "                z\r\n", "\t\tz\r\n", "\t \tz\r\n"},
        // A SPACE before a TAB is taken into the run, by both rules.
        {{"-w", "4"}, "a \tb\n", "a\tb\n", "a\tb\n"},
        // A single SPACE inside the line stays, even where it reaches a stop; at the start of the
        // line it is the indentation and becomes a TAB.
        {{"-w", "4"}, "abc d\n", "abc d\n", "abc\td\n"},
        {{"-w", "4"}, "int main\n", "int main\n", "int\tmain\n"},
        {{"-w", "1"}, " x\na b\n", "\tx\na b\n", "\tx\na\tb\n"},
        // The SPACEs past the last stop, TABs inside the run, blanks that end the line.
        {{"-w", "4"}, "ab   x\n", "ab\t x\n", "ab\t x\n"},
        {{"-w", "4"}, "  \t  x\n", "\t  x\n", "\t  x\n"},
        {{"-w", "4"}, "abc  \n     \n", "abc\t \n\t \n", "abc\t \n\t \n"},
        {{"-w", "2"}, "a\n", "a\n", "a\n"},
        // Scopes and column models choose the blanks and their columns as for the dialog's rule.
        {{"-w", "4", "--scope=indent"},
         "        x        y\n",
         "\t\tx        y\n",
         "\t \tx        y\n"},
        {{"-w", "4", "--scope=alignment"},
         "        x        y\n",
         "        x\t\t y\n",
         "        x\t \t y\n"},
        {{"-w", "4", "--columns=utf-8"},
         "\xE3\x81\x82  x\n",
         "\xE3\x81\x82\tx\n",
         "\xE3\x81\x82\tx\n"},
        {{"-w", "4"}, "\xE3\x81\x82  x\n", "\xE3\x81\x82\t x\n", "\xE3\x81\x82\t x\n"},
    };
    for (const auto& c : cases) {
        for (const bool dialogRule : {false, true}) {
            const Arguments options = Arguments{"--to-tabs"} + c.options +
                                      (dialogRule ? Arguments{"--dialog-rule"} : Arguments{});
            const std::string& expected = dialogRule ? c.dialog : c.everyStop;
            SCOPED_TRACE(::testing::PrintToString(options) + " " +
                         ::testing::PrintToString(c.input));
            const std::string input = Write("in.txt", c.input);

            const Outcome toFile = Run(options + Arguments{input, Path("out.txt")});
            EXPECT_EQ(toFile.status, 0);
            EXPECT_EQ(Read(Path("out.txt")), expected);
            const Outcome filter = Run(options + Arguments{"-", "-"}, input);
            EXPECT_EQ(filter.status, 0);
            EXPECT_EQ(filter.out, expected);

            // --check and --diff find a change exactly where --in-place then makes one.
            const bool changes = expected != c.input;
            const Outcome checked = Run(Arguments{"--check"} + options + Arguments{input});
            EXPECT_EQ(checked.status, changes ? 1 : 0);
            EXPECT_EQ(checked.out, changes ? input + "\n" : "");
            const Outcome diffed = Run(Arguments{"--diff"} + options + Arguments{input});
            EXPECT_EQ(diffed.status, changes ? 1 : 0);
            if (changes) {
                const std::string firstLine = expected.substr(0, expected.find('\n') + 1);
                EXPECT_NE(diffed.out.find("\n+" + firstLine), std::string::npos) << diffed.out;
            } else {
                EXPECT_EQ(diffed.out, "");
            }
            const Outcome inPlace = Run(Arguments{"--in-place"} + options + Arguments{input});
            EXPECT_EQ(inPlace.status, 0);
            EXPECT_EQ(inPlace.err, "");
            EXPECT_EQ(Read(input), expected);
        }
    }
    if (MORVANTEL_HAVE_EDITORCONFIG) {
        // indent_style = tab asks for the command line's rule too, and --dialog-rule still wins.
        Put("repo/.editorconfig", "root = true\n[*]\nindent_style = tab\ntab_width = 4\n");
        const std::string file = Put("repo/a.c", "        x;\n");
        EXPECT_EQ(Run({"--in-place", "--editorconfig", file}).status, 0);
        EXPECT_EQ(Read(file), "\t\tx;\n");
        Write("repo/a.c", "        x;\n");
        EXPECT_EQ(Run({"--in-place", "--editorconfig", "--dialog-rule", file}).status, 0);
        EXPECT_EQ(Read(file), "\t \tx;\n");
    }
}

// Tab-stop lists and re-indentation in every mode: INPUT OUTPUT to a file and as a filter, and
// --check, --diff and --in-place, which must agree on what changes.
TEST_F(CommandLineTest, TabStopListsAndReindentationInEveryMode) {
    const struct {
        Arguments options;
        std::string input;
        std::string expected;
    } cases[] = {
        // -t N is -w N; a list puts the stops where it says, and the last of -t and -w counts.
        {{"-t", "8"}, "a\tb\n", "a       b\n"},
        {{"-t", "2,5"}, "\tx\ty\tz\n", "  x  y z\n"},
        {{"--tabs=3,/5"}, "a\tb\tc\td\n", "a  b c    d\n"},
        {{"-t3,+5"}, "a\tb\tc\td\n", "a  b    c    d\n"},
        {{"-t", "2,5", "-w", "8"}, "a\tb\n", "a       b\n"},
        {{"-w", "8", "-t", "/3"}, "a\tb\n", "a  b\n"},
        {{"--to-tabs", "-t", "2,4"}, "abc  x\n", "abc  x\n"},
        {{"--to-tabs", "-t", "2,4,8"}, "abc  x\n", "abc\t x\n"},
        {{"--to-tabs", "--scope=indent", "-t", "2,6"}, "       x   y\n", "\t\t x   y\n"},
        // Re-indentation keeps the levels and what is left of a level, and the rest of the line.
        {{"--from-width=2", "-w", "4"}, "  a\n   b\n\t c  d\n\n", "    a\n     b\n     c  d\n\n"},
        {{"--from-width=2", "-w", "4", "--to-tabs"}, "  a\n   b\n \tc\n", "\ta\n\t b\n\tc\n"},
        {{"--from-width", "8", "-w", "4", "--to-tabs"}, "\t    x\n", "\t\tx\n"},
        {{"--from-width=2", "--eol=lf"}, "  a\r\n", "    a\n"},
        {{"--from-width=2", "--columns=utf-8"}, "\xEF\xBB\xBF  a\n", "\xEF\xBB\xBF    a\n"},
        {{"--from-width=4", "-w", "4"}, "x  y\n", "x  y\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options) + " " + ::testing::PrintToString(c.input));
        const std::string input = Write("in.txt", c.input);
        const Outcome toFile = Run(c.options + Arguments{input, Path("out.txt")});
        EXPECT_EQ(toFile.status, 0);
        EXPECT_EQ(toFile.err, "");
        EXPECT_EQ(Read(Path("out.txt")), c.expected);
        const Outcome filter = Run(c.options + Arguments{"-", "-"}, input);
        EXPECT_EQ(filter.out, c.expected);

        const bool changes = c.expected != c.input;
        const Outcome checked = Run(Arguments{"--check"} + c.options + Arguments{input});
        EXPECT_EQ(checked.status, changes ? 1 : 0);
        EXPECT_EQ(checked.out, changes ? input + "\n" : "");
        const Outcome diffed = Run(Arguments{"--diff"} + c.options + Arguments{input});
        EXPECT_EQ(diffed.status, changes ? 1 : 0);
        if (changes) {
            const std::string firstLine = c.expected.substr(0, c.expected.find('\n') + 1);
            EXPECT_NE(diffed.out.find("\n+" + firstLine), std::string::npos) << diffed.out;
        }
        EXPECT_EQ(Run(Arguments{"--in-place"} + c.options + Arguments{input}).status, 0);
        EXPECT_EQ(Read(input), c.expected);
    }
    if (MORVANTEL_HAVE_EDITORCONFIG) {
        // .editorconfig gives the width written and the direction; the width read is the
        // command line's alone.
        Put("repo/.editorconfig", "root = true\n[*]\nindent_style = tab\ntab_width = 8\n");
        const std::string file = Put("repo/a.py", "    x\n   y\n");
        EXPECT_EQ(Run({"--in-place", "--editorconfig", "--from-width=2", file}).status, 0);
        EXPECT_EQ(Read(file), "\t\tx\n\t y\n");
        Write("repo/a.py", "    x\n");
        EXPECT_EQ(
            Run({"--in-place", "--editorconfig", "--from-width=2", "--to-spaces", file}).status, 0);
        EXPECT_EQ(Read(file), std::string(16, ' ') + "x\n");
    }
}

TEST_F(CommandLineTest, RefusedTabStopsAndReindentationAreUsageErrors) {
    const Wording kList{
        "-t の値が正しくありません。タブ位置は 1 から 1000000 までの整数を、小さい順にコンマで"
        "区切って指定してください。最後の 1 つだけは、前に / (その倍数ごと) か + (その桁数ごと) "
        "を付けられます。",
        "The value of -t is not valid. Give tab stops as integers from 1 to 1000000 in ascending "
        "order, separated by commas; only the last may begin with / (every multiple of it) or + "
        "(every that many columns)."};
    const Wording kWithScope{
        "--from-width は行頭の空白だけを変換するので、--scope と同時に指定できません。",
        "--from-width converts the leading blanks alone and cannot be used with --scope."};
    const struct {
        Arguments arguments;
        Wording message;
    } cases[] = {
        {{"-t", "0", "-", "-"}, kList},
        {{"-t", "4,2", "-", "-"}, kList},
        {{"-t", "2,/4,6", "-", "-"}, kList},
        {{"-t", "2,x", "-", "-"}, kList},
        {{"-t", "1000001,1000002", "-", "-"}, kList},
        {{"--tabs=", "-", "-"},
         {"--tabs の値が正しくありません。" +
              kList.japanese.substr(kList.japanese.find("タブ位置")),
          "The value of --tabs is not valid. " + kList.english.substr(kList.english.find("Give"))}},
        {{"-t", "81", "-", "-"},
         {"-t の値が正しくありません。1 から 80 までの整数を入力してください。",
          "The value of -t is not valid. Enter an integer from 1 to 80."}},
        {{"-t"},
         {"-t にはタブ幅かタブ位置の並びを指定してください。",
          "-t needs a tab width or a list of tab stops."}},
        {{"--to-tabs", "--dialog-rule", "-t", "/4", "-", "-"},
         {"--dialog-rule はタブ位置の並び (-t LIST) と同時に指定できません。",
          "--dialog-rule cannot be used with a list of tab stops (-t LIST)."}},
        {{"--from-width=81", "-", "-"},
         {"--from-width の値が正しくありません。1 から 80 までの整数を入力してください。",
          "The value of --from-width is not valid. Enter an integer from 1 to 80."}},
        {{"--from-width"},
         {"--from-width にはインデントを読むタブ幅を指定してください。",
          "--from-width needs the tab width to read the indentation at."}},
        {{"--from-width=2", "--scope=indent", "-", "-"}, kWithScope},
        {{"--scope=all", "--from-width=2", "-", "-"}, kWithScope},
        {{"--from-width=2", "--dialog-rule", "-", "-"},
         {"--from-width は --dialog-rule と同時に指定できません。",
          "--from-width cannot be used with --dialog-rule."}},
        {{"--from-width=2", "-t", "2,4", "-", "-"},
         {"--from-width はタブ位置の並び (-t LIST) と同時に指定できません。タブ幅は -w で指定"
          "してください。",
          "--from-width cannot be used with a list of tab stops (-t LIST); give the tab width "
          "with -w."}},
    };
    const Wording kSeeHelp{"詳しくは 'morvantel-cli --help' を実行してください。",
                           "Run 'morvantel-cli --help' for more information."};
    for (const Language language : TestedLanguages()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.arguments));
            const Outcome outcome = Run(c.arguments, kNoInput, language);
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.err, "morvantel-cli: " + c.message.In(language) + '\n' +
                                       kSeeHelp.In(language) + '\n');
        }
    }
}

#if !defined(_WIN32)
// The lines of a random text in which blanks come in runs of every length, between words and
// bytes of every kind but the backspace (which GNU unexpand takes as a step back) and the LF,
// which ends the line.
std::string RandomLines(std::mt19937& random) {
    static constexpr std::string_view kPieces[] = {
        " ",    " ",        "  ",   "   ",
        "    ", "        ", "\t",   " \t",
        "\t ",  "x",        "int",  "=",
        ";",    "\x1A",     "\r",   "\xE6\x97\xA5",
        "\x80", "\xFF",     "\x7F", std::string_view("\0", 1),
    };
    std::string text;
    const std::size_t lines = 1 + random() % 40;
    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t pieces = random() % 60;
        for (std::size_t i = 0; i < pieces; ++i) {
            text += kPieces[random() % std::size(kPieces)];
        }
        text += '\n';
    }
    if (random() % 4 == 0) {
        text.pop_back();  // a last line without its LF
    }
    return text;
}

// GNU unexpand writes the same rule for LF text: -a for every blank, --first-only for the leading
// ones. It is the oracle here over random lines and widths, for INPUT OUTPUT and --in-place, and
// what the program writes is what --check with the same options then passes.
TEST_F(CommandLineTest, ToTabsEqualsGnuUnexpand) {
    if (std::system("unexpand --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "GNU unexpand is not installed";
    }
    std::mt19937 random(20270104);
    for (int round = 0; round < 40; ++round) {
        const int width = round < 2 ? round * 79 + 1 : static_cast<int>(1 + random() % 80);
        const bool indent = round % 2 == 1;
        const Arguments options = {"--to-tabs", "-w", std::to_string(width),
                                   indent ? "--scope=indent" : "--scope=all"};
        SCOPED_TRACE(::testing::PrintToString(options));
        const std::string gnu = "LC_ALL=C unexpand " + std::string(indent ? "--first-only" : "-a") +
                                " -t " + std::to_string(width) + " ";
        // Several files converted in place in one run, and one more from INPUT to OUTPUT; --force,
        // since a zero byte makes a file no text.
        Arguments inPlace = Arguments{"--in-place", "--force"} + options;
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 0; i < 5; ++i) {
            const std::string path = Write("f" + std::to_string(i) + ".txt", RandomLines(random));
            const std::string expected = Path("f" + std::to_string(i) + ".gnu");
            ASSERT_EQ(std::system((gnu + Quoted(path) + " >" + Quoted(expected)).c_str()), 0);
            files.emplace_back(path, Read(expected));
            inPlace.push_back(path);
        }
        const std::string input = Write("in.txt", RandomLines(random));
        ASSERT_EQ(std::system((gnu + Quoted(input) + " >" + Quoted(Path("in.gnu"))).c_str()), 0);
        const Outcome converted = Run(options + Arguments{input, Path("out.txt")});
        EXPECT_EQ(converted.status, 0);
        ASSERT_EQ(Read(Path("out.txt")), Read(Path("in.gnu"))) << Read(input);

        const Outcome outcome = Run(inPlace);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        for (const auto& [path, expected] : files) {
            ASSERT_EQ(Read(path), expected) << path;
        }
        Arguments check = Arguments{"--check", "--force"} + options;
        for (const auto& file : files) {
            check.push_back(file.first);
        }
        const Outcome checked = Run(check);
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(checked.out, "");
    }
}
#endif

// A fix-then-check hook: whatever the options, what --in-place writes, --check and --diff with the
// same options find nothing to change in. The texts hold what the options tell apart (CR LF and
// LF, lone CRs, 0x1A, UTF-8 of every width, broken UTF-8, byte order marks, lines longer than the
// conversion's blocks); a lone CR never stands right before a CR LF, since --eol=lf rightly makes
// CR, CR LF into CR LF, which a second run would make an LF.
TEST_F(CommandLineTest, CheckAfterInPlaceWithTheSameOptionsPasses) {
    std::mt19937 random(20270105);
    const Arguments directions[] = {{"--to-tabs"}, {"--to-tabs"}, {"--to-spaces"}};
    const Arguments scopes[] = {{}, {"--scope=indent"}, {"--scope=alignment"}};
    const Arguments columns[] = {{}, {"--columns=utf-8"}, {"--columns=utf-8-cjk"}};
    const Arguments lineEnds[] = {{}, {"--eol=keep"}, {"--eol=lf"}, {"--eol=crlf"}};
    for (int round = 0; round < 30; ++round) {
        const Arguments options =
            directions[random() % std::size(directions)] + scopes[random() % std::size(scopes)] +
            columns[random() % std::size(columns)] + lineEnds[random() % std::size(lineEnds)] +
            Arguments{"-w", std::to_string(1 + random() % 80), "--force"};
        SCOPED_TRACE(::testing::PrintToString(options));
        Arguments files;
        for (int i = 0; i < 4; ++i) {
            std::string text = InvariantText(random);
            for (std::size_t at = text.find("\r\r"); at != std::string::npos;
                 at = text.find("\r\r", at)) {
                text.insert(at + 1, "x");
            }
            files.push_back(Write("f" + std::to_string(i) + ".txt", text));
        }
        const Outcome fixed = Run(Arguments{"--in-place"} + options + files);
        EXPECT_EQ(fixed.status, 0);
        EXPECT_EQ(fixed.err, "");
        const Outcome checked = Run(Arguments{"--check"} + options + files);
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(checked.out, "");
        const Outcome diffed = Run(Arguments{"--diff"} + options + files);
        EXPECT_EQ(diffed.status, 0);
        EXPECT_EQ(diffed.out.substr(0, 2000), "");
    }
    if (MORVANTEL_HAVE_EDITORCONFIG) {
        // The same with the options from .editorconfig, as a pre-commit hook takes them.
        for (int round = 0; round < 10; ++round) {
            const std::string settings =
                "root = true\n[*]\nindent_style = " + std::string(round % 3 ? "tab" : "space") +
                "\ntab_width = " + std::to_string(1 + random() % 80) +
                "\nend_of_line = " + (round % 2 ? "lf" : "crlf") +
                "\ncharset = " + (round % 4 < 2 ? "utf-8" : "latin1") + "\n";
            SCOPED_TRACE(settings);
            Put("repo/.editorconfig", settings);
            Arguments files;
            for (int i = 0; i < 3; ++i) {
                std::string text = InvariantText(random);
                std::erase(text, '\0');
                std::erase(text, '\r');
                files.push_back(Put("repo/f" + std::to_string(i) + ".c", text));
            }
            EXPECT_EQ(Run(Arguments{"--in-place", "--editorconfig"} + files).status, 0);
            const Outcome checked = Run(Arguments{"--check", "--editorconfig"} + files);
            EXPECT_EQ(checked.status, 0);
            EXPECT_EQ(checked.out, "");
        }
    }
}

// --dialog-rule --eol=crlf writes exactly what the dialog writes: the bytes of the plain statement
// of the dialog's conversion, in every form of the vector loops that this processor runs. With
// --to-spaces it changes nothing.
TEST_F(CommandLineTest, DialogRuleWritesWhatTheDialogWrites) {
    std::mt19937 random(20270106);
    for (int round = 0; round < 12; ++round) {
        const std::string text = InvariantText(random);
        const std::string input = Write("in.txt", text);
        const int width = static_cast<int>(1 + random() % 80);
        for (const morvantel::Direction direction :
             {morvantel::Direction::SpaceToTab, morvantel::Direction::TabToSpace}) {
            const bool toTabs = direction == morvantel::Direction::SpaceToTab;
            // What the dialog asks the engine for.
            const std::string expected = morvantel::ConvertTextReference(
                text, morvantel::ConversionOptions{direction, width, morvantel::LineEnding::CrLf});
            const Arguments options = {toTabs ? "--to-tabs" : "--to-spaces", "--dialog-rule",
                                       "--eol=crlf", "-w", std::to_string(width)};
            SCOPED_TRACE(::testing::PrintToString(options));
            for (const morvantel::Form form : morvantel::kForms) {
                if (!morvantel::CanRun(form)) {
                    continue;
                }
                SCOPED_TRACE(std::string(morvantel::NameOf(form)));
                const ScopedVariable forced("MORVANTEL_ISA", std::string(morvantel::NameOf(form)));
                const Outcome outcome = Run(options + Arguments{input, Path("out.txt")});
                EXPECT_EQ(outcome.status, 0);
                ASSERT_EQ(Read(Path("out.txt")), expected);
            }
            if (!toTabs) {
                const Outcome plain = Run(Arguments{"--to-spaces", "--eol=crlf", "-w",
                                                    std::to_string(width), input, "-"});
                EXPECT_EQ(plain.out, expected);
            }
        }
    }
}

// The column model reaches the conversion in every mode: files, standard streams, files
// converted in place and files checked.
TEST_F(CommandLineTest, ColumnsCountUtf8Characters) {
    // ○ is one column in utf-8 and two in utf-8-cjk; 漢 is two in both; the bytes model counts
    // three bytes for each.
    const std::string text = "\xE2\x97\x8B\tx\n\xE6\xBC\xA2\ty\n";
    const struct {
        Arguments arguments;
        std::string expected;  // with the line ends kept
    } cases[] = {
        {{}, "\xE2\x97\x8B x\n\xE6\xBC\xA2 y\n"},
        {{"--columns=bytes"}, "\xE2\x97\x8B x\n\xE6\xBC\xA2 y\n"},
        {{"--columns=utf-8"}, "\xE2\x97\x8B   x\n\xE6\xBC\xA2  y\n"},
        {{"--columns=utf-8-cjk"}, "\xE2\x97\x8B  x\n\xE6\xBC\xA2  y\n"},
        {{"--columns=utf-8-cjk", "--columns=utf-8"}, "\xE2\x97\x8B   x\n\xE6\xBC\xA2  y\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const std::string input = Write("in.c", text);
        const Outcome toFile = Run(c.arguments + Arguments{"--eol=lf", input, Path("out.c")});
        EXPECT_EQ(toFile.status, 0);
        EXPECT_EQ(toFile.err, "");
        EXPECT_EQ(Read(Path("out.c")), c.expected);

        const Outcome filter = Run(c.arguments + Arguments{"--eol=lf", "-", "-"}, input);
        EXPECT_EQ(filter.status, 0);
        EXPECT_EQ(filter.out, c.expected);

        const Outcome inPlace = Run(Arguments{"--in-place"} + c.arguments + Arguments{input});
        EXPECT_EQ(inPlace.status, 0);
        EXPECT_EQ(inPlace.err, "");
        EXPECT_EQ(Read(input), c.expected);
    }

    // After 漢漢 two SPACEs reach the stop at 8 when bytes are counted, and fall two columns
    // short of it when characters are.
    const std::string aligned = Write("aligned.c", "\xE6\xBC\xA2\xE6\xBC\xA2  y\n");
    const Outcome bytes = Run({"--check", "--to-tabs", "-w", "8", aligned});
    EXPECT_EQ(bytes.status, 1);
    EXPECT_EQ(bytes.out, aligned + "\n");
    const Outcome characters = Run({"--check", "--to-tabs", "-w", "8", "--columns=utf-8", aligned});
    EXPECT_EQ(characters.status, 0);
    EXPECT_EQ(characters.out, "");
}

// A UTF-8 file that begins with a byte order mark, as charset = utf-8-bom has it, has its first
// line's indentation converted like any other line's: the mark takes no column and is no text
// that ends the leading blanks. The bytes model counts it as three bytes of text.
TEST_F(CommandLineTest, AByteOrderMarkLeavesTheFirstIndentGoing) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string input = Write("bom.txt", bom + "\tx\n\ty\n");
    const struct {
        Arguments arguments;
        std::string expected;
    } cases[] = {
        {{"--scope=indent", "--columns=utf-8"}, bom + "    x\n    y\n"},
        {{"--scope=alignment", "--columns=utf-8-cjk"}, bom + "\tx\n\ty\n"},
        {{"--scope=indent", "--columns=bytes"}, bom + "\tx\n    y\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome filter = Run(c.arguments + Arguments{"-", "-"}, input);
        EXPECT_EQ(filter.status, 0);
        EXPECT_EQ(filter.out, c.expected);
    }
    if (MORVANTEL_HAVE_EDITORCONFIG) {
        Put("repo/.editorconfig",
            "root = true\n[*]\nindent_style = space\nindent_size = 2\ncharset = utf-8-bom\n");
        const std::string file = Put("repo/a.c", bom + "\tint x;\n");
        EXPECT_EQ(Run({"--in-place", "--editorconfig", file}).status, 0);
        EXPECT_EQ(Read(file), bom + "  int x;\n");
    }
}

TEST_F(CommandLineTest, FailedConversionsExitWithOne) {
    const std::string input = Write("in.txt", "keep\tme\n");
    const Outcome missing = Run({Path("missing"), Path("out")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "morvantel-cli: " + Path("missing") +
                  " がオープンできません. そのようなファイルやフォルダーはありません。\n");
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
        EXPECT_EQ(locked.err,
                  "morvantel-cli: " + held + " を書き込めません. ほかのプログラムが使用中です。\n");
    }
    EXPECT_EQ(Read(held), "untouched");
#endif

    // Standard input redirected from the output file would empty it before it is read.
    const Outcome same = Run({"-", input}, input);
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "morvantel-cli: 入出力ファイルが同一です.\n");
    EXPECT_EQ(Read(input), "keep\tme\n");
}

// The command line says why a file could not be opened, after the message that the dialog shows
// alone, in the user's language.
TEST_F(CommandLineTest, OpenFailuresSayWhy) {
    const std::string input = Write("in.txt", "keep\tme\n");
    const std::string missing = Path("missing.txt");
    const std::string folder = Path("folder");
    fs::create_directories(morvantel::testsupport::FsPath(folder));
    const std::string inMissingFolder = Path("no-such-folder/out.txt");
    const Wording kOpen{" がオープンできません.", " cannot be opened."};
    const Wording kWrite{" を書き込めません.", " cannot be written."};
    const Wording kMissing{" そのようなファイルやフォルダーはありません。",
                           " There is no such file or folder."};
    const Wording kFolder{" フォルダーです。", " It is a folder."};
    struct Case {
        Arguments arguments;
        std::string named;  // the file that the message names
        Wording failure;
        Wording reason;
    };
    std::vector<Case> cases = {
        {{missing, Path("out.txt")}, missing, kOpen, kMissing},
        {{folder, Path("out.txt")}, folder, kOpen, kFolder},
        {{input, folder}, folder, kWrite, kFolder},
        {{input, inMissingFolder}, inMissingFolder, kWrite, kMissing},
        {{"--in-place", missing}, missing, kOpen, kMissing},
        {{"--diff", missing}, missing, kOpen, kMissing},
    };
#if !MORVANTEL_HAVE_LIBGIT2
    // Without libgit2 a folder is no file to check; with it, it is walked (tests/tree).
    cases.push_back({{"--check", folder}, folder, kOpen, kFolder});
#endif
#if !defined(_WIN32)
    // One name longer than any a POSIX file system takes (255 bytes), and a link that leads
    // only back to itself, which no reason of its own names.
    const std::string tooLong = Path(std::string(300, 'x'));
    cases.push_back({{tooLong, Path("out.txt")},
                     tooLong,
                     kOpen,
                     {" 名前が長すぎます。", " The name is too long."}});
    const std::string loop = Path("loop");
    fs::create_symlink("loop", morvantel::testsupport::FsPath(loop));
    cases.push_back({{"--check", loop},
                     loop,
                     kOpen,
                     {" システムがエラーを返しました。", " The system reported an error."}});
#endif
    for (const Language language : TestedLanguages()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.arguments));
            const Outcome outcome = Run(c.arguments, kNoInput, language);
            EXPECT_EQ(outcome.status, ChecksOrDiffs(c.arguments) ? 2 : 1);
            EXPECT_EQ(outcome.err, "morvantel-cli: " + c.named + c.failure.In(language) +
                                       c.reason.In(language) + '\n');
        }
    }
}

// The notes for files that --in-place and --check leave alone on purpose.
std::string NotTextNote(const std::string& path) {
    return "morvantel-cli: " + path +
           " は先頭 8000 バイトに 0x00 があり、テキストではないので変換しません。\n";
}
std::string MakefileNote(const std::string& path) {
    return "morvantel-cli: " + path +
           " は makefile です。レシピの行は TAB で始まる必要があるので、TAB をスペースにしません。"
           "変換するには --force を指定してください。\n";
}

TEST_F(CommandLineTest, InPlaceWritesWhatChangesAndCheckNamesExactlyThat) {
    // A tree in small: a source with both line ends, one that few conversions change, a makefile
    // and a file that is no text.
    const std::vector<std::pair<std::string, std::string>> tree = {
        {"tabs.c", "\tint\tx;\r\n    y;\n"},
        {"clean.c", "ab = 1;\n"},
        {"Makefile", "all:\n\techo hi\n"},
        {"data.bin",
         "\x7F"
         "ELF\0\t\t"s},
    };
    const struct {
        Arguments arguments;
        std::vector<std::pair<std::string, std::string>> changed;  // in the tree's order
        std::vector<std::string> notes;                            // the files left alone
    } cases[] = {
        // Line ends are kept unless asked otherwise.
        {{}, {{"tabs.c", "    int x;\r\n    y;\n"}}, {"Makefile", "data.bin"}},
        {{"--eol=lf"}, {{"tabs.c", "    int x;\n    y;\n"}}, {"Makefile", "data.bin"}},
        {{"--eol=crlf"},
         {{"tabs.c", "    int x;\r\n    y;\r\n"}, {"clean.c", "ab = 1;\r\n"}},
         {"Makefile", "data.bin"}},
        // A makefile keeps its TABs only where TABs would go.
        {{"--to-tabs", "-w", "4"}, {{"tabs.c", "\tint\tx;\r\n\ty;\n"}}, {"data.bin"}},
        {{"--force"},
         {{"tabs.c", "    int x;\r\n    y;\n"},
          {"Makefile", "all:\n    echo hi\n"},
          {"data.bin",
           "\x7F"
           "ELF\0       "s}},
         {}},
        // Nothing to do: the check passes.
        {{"--to-tabs", "--scope=alignment"}, {}, {"data.bin"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const std::string folder = "case" + std::to_string(round++) + "/";
        fs::create_directories(morvantel::testsupport::FsPath(Path(folder)));
        Arguments files;
        for (const auto& [name, bytes] : tree) {
            files.push_back(Write(folder + name, bytes));
            // Long ago, so that a rewrite within the same second shows.
            fs::last_write_time(morvantel::testsupport::FsPath(files.back()),
                                fs::file_time_type::clock::now() - std::chrono::hours(24));
        }
        std::string names;
        std::string notes;
        for (const auto& [name, bytes] : c.changed) {
            names += Path(folder + name) + '\n';
        }
        for (const std::string& name : c.notes) {
            notes += name == "Makefile" ? MakefileNote(Path(folder + name))
                                        : NotTextNote(Path(folder + name));
        }

        const Outcome check = Run(Arguments{"--check"} + c.arguments + files);
        EXPECT_EQ(check.status, c.changed.empty() ? 0 : 1);
        EXPECT_EQ(check.out, names);
        EXPECT_EQ(check.err, notes);

        std::vector<fs::file_time_type> before;
        for (const std::string& file : files) {
            before.push_back(fs::last_write_time(morvantel::testsupport::FsPath(file)));
        }
        const Outcome inPlace = Run(Arguments{"--in-place"} + c.arguments + files);
        EXPECT_EQ(inPlace.status, 0);
        EXPECT_EQ(inPlace.out, "");
        EXPECT_EQ(inPlace.err, notes);
        for (std::size_t i = 0; i < tree.size(); ++i) {
            const auto& [name, bytes] = tree[i];
            SCOPED_TRACE(name);
            const auto changed =
                std::find_if(c.changed.begin(), c.changed.end(),
                             [&](const auto& entry) { return entry.first == name; });
            const bool written =
                fs::last_write_time(morvantel::testsupport::FsPath(files[i])) != before[i];
            EXPECT_EQ(written, changed != c.changed.end());
            EXPECT_EQ(Read(files[i]), changed != c.changed.end() ? changed->second : bytes);
        }
    }
}

// Files that no TAB conversion may touch get a note that says why and gives no advice to force
// it: text in UTF-16 or UTF-32, named by its byte order mark (even without a zero byte, where a
// 0x09 inside a wide character would otherwise be turned into spaces), and binary data. --force
// still converts them byte by byte, as it was asked to.
TEST_F(CommandLineTest, LeavesWideTextAndBinaryDataAloneWithANoteThatNamesWhy) {
    const struct {
        std::string name;
        std::string bytes;
        std::string japanese;  // the note's words behind the name
        std::string english;
    } files[] = {
        {"le16.txt", "\xFF\xFE\t\0x\0\n\0"s, "UTF-16", "UTF-16"},
        {"be16.txt", "\xFE\xFF\0\t\0x\0\n"s, "UTF-16", "UTF-16"},
        // Two kanji, the second of which holds the byte 0x09, and no zero byte at all.
        {"kanji16.txt", "\xFF\xFE\x42\x30\x09\x30", "UTF-16", "UTF-16"},
        {"le32.txt", "\xFF\xFE\0\0\t\0\0\0x\0\0\0"s, "UTF-32", "UTF-32"},
        {"be32.txt", "\0\0\xFE\xFF\0\0\0\t\0\0\0x"s, "UTF-32", "UTF-32"},
        {"image.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\t"s, "", ""},
    };
    Arguments names;
    std::string japaneseNotes;
    std::string englishNotes;
    for (const auto& file : files) {
        names.push_back(Write(file.name, file.bytes));
        japaneseNotes += file.japanese.empty()
                             ? NotTextNote(names.back())
                             : "morvantel-cli: " + names.back() + " は " + file.japanese +
                                   " のバイト順マーク (BOM) で始まります。TAB とスペースが 1 "
                                   "バイトではないので、変換しません。\n";
        englishNotes +=
            "morvantel-cli: " + names.back() +
            (file.english.empty()
                 ? " has a 0x00 byte in its first 8000 bytes and is not text, so it is not "
                   "converted.\n"
                 : " begins with a " + file.english +
                       " byte order mark: its TABs and spaces are not single bytes, so it is not "
                       "converted.\n");
    }
    for (const std::string mode : {"--check", "--diff", "--in-place"}) {
        SCOPED_TRACE(mode);
        for (const Language language : TestedLanguages()) {
            const Outcome outcome = Run(Arguments{mode} + names, kNoInput, language);
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, language == Language::Japanese ? japaneseNotes : englishNotes);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(Read(names[i]), files[i].bytes);
        }
    }
    std::string changed;
    for (const std::string& name : names) {
        changed += name + '\n';
    }
    const Outcome forced = Run(Arguments{"--check", "--force"} + names);
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(forced.out, changed);
    EXPECT_EQ(forced.err, "");
}

TEST_F(CommandLineTest, ARefusedOrFailedFileDoesNotStopTheOthers) {
    const std::string first = Write("first.txt", "\tfirst\n");
    const std::string linked = Write("linked.txt", "\tlinked\n");
    fs::create_hard_link(morvantel::testsupport::FsPath(linked),
                         morvantel::testsupport::FsPath(Path("linked-too.txt")));
    const std::string missing = Path("missing.txt");
    const std::string folder = Path("folder");
    fs::create_directories(morvantel::testsupport::FsPath(folder));
    const std::string last = Write("last.txt", "\tlast\n");
    Arguments files = {first, linked, missing, folder, last};
    std::string inPlaceErrors =
        "morvantel-cli: " + linked +
        " にはほかの名前 (ハード リンク) があるので、変換しません。"
        "置き換えるとリンクが切れます。\n" +
        "morvantel-cli: " + missing +
        " がオープンできません. そのようなファイルやフォルダーはありません。\n";
    // A check reads a hard-linked file like any other.
    std::string checkNames = first + '\n' + linked + '\n' + last + '\n';
    std::string checkErrors =
        "morvantel-cli: " + missing +
        " がオープンできません. そのようなファイルやフォルダーはありません。\n";
#if !MORVANTEL_HAVE_LIBGIT2
    // Without libgit2 a folder is refused; with it, the empty folder's walk finds nothing.
    inPlaceErrors += "morvantel-cli: " + folder + " は通常のファイルではないので、変換しません。\n";
    checkErrors += "morvantel-cli: " + folder + " がオープンできません. フォルダーです。\n";
#endif
#if !defined(_WIN32)
    // A FIFO is refused before it is opened: opening it would wait for a writer forever.
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A symbolic link's target is converted, and the link stays a link.
    const std::string target = Write("target.txt", "\ttarget\n");
    const std::string link = Path("link.txt");
    fs::create_symlink("target.txt", link);
    files.insert(files.end(), {fifo, link});
    inPlaceErrors += "morvantel-cli: " + fifo + " は通常のファイルではないので、変換しません。\n";
    checkNames += link + '\n';
    checkErrors += "morvantel-cli: " + fifo + " は通常のファイルではないので、変換しません。\n";
#endif

    const Outcome check = Run(Arguments{"--check"} + files);
    EXPECT_EQ(check.status, 2);  // a file failed: trouble wins
    EXPECT_EQ(check.out, checkNames);
    EXPECT_EQ(check.err, checkErrors);

    const Outcome inPlace = Run(Arguments{"--in-place"} + files);
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(inPlace.out, "");
    EXPECT_EQ(inPlace.err, inPlaceErrors);
    EXPECT_EQ(Read(first), "    first\n");
    EXPECT_EQ(Read(linked), "\tlinked\n");
    EXPECT_EQ(Read(last), "    last\n");
    EXPECT_FALSE(fs::exists(morvantel::testsupport::FsPath(missing)));
#if !defined(_WIN32)
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "    target\n");
#endif
}

// --check takes the options of --diff's colours and does nothing with them, so that hooks can
// share one list of options; --in-place still refuses them.
TEST_F(CommandLineTest, CheckTakesAndIgnoresTheColourOptions) {
    const std::string changes = Write("changes.txt", "\tx\n");
    const std::string stays = Write("stays.txt", "x\n");
    for (const char* colour : {"--color", "--color=always", "--color=never", "--color=auto"}) {
        SCOPED_TRACE(colour);
        const Outcome outcome = Run({"--check", colour, changes, stays});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, changes + '\n');
        EXPECT_EQ(outcome.err, "");
    }
    const Outcome inPlace = Run({"--in-place", "--color=never", changes});
    EXPECT_EQ(inPlace.status, 2);
    EXPECT_EQ(Read(changes), "\tx\n");
}

TEST_F(CommandLineTest, CheckReadsStandardInput) {
    const std::string tabs = Write("tabs.txt", "a\tb\n");
    const Outcome changes = Run({"--check", "-"}, tabs);
    EXPECT_EQ(changes.status, 1);
    EXPECT_EQ(changes.out, "-\n");
    EXPECT_EQ(changes.err, "");

    const Outcome unchanged = Run({"--check", "--to-tabs", "-"}, tabs);
    EXPECT_EQ(unchanged.status, 0);
    EXPECT_EQ(unchanged.out, "");
}

#if MORVANTEL_HAVE_LIBGIT2
// A folder outside any repository, walked on every system: its files in byte order under the
// folder's name as given, "/" between the names, the version-control folders left out, and the
// files that are not text counted at the end instead of named (tests/tree tests the rest).
TEST_F(CommandLineTest, AFolderIsWalked) {
    Put("tree/a.c", "\tx\n");
    Put("tree/B.c", "\tx\n");
    Put("tree/.hidden/h.c", "\tx\n");
    Put("tree/sub/deep/d.c", "\tx\n");
    Put("tree/sub/clean.c", "x\n");
    Put("tree/sub/image.bin", "\tx\0y\n"s);
    Put("tree/.hg/store.c", "\tx\n");
    Put("tree/CVS/Root", "\tx\n");
    const CurrentDirectory here(m_scratch.Root());
    const Wording counted{
        "フォルダーで見つけたファイルのうち、先頭 8000 バイトに 0x00 があり、テキストではないので"
        "変換しないもの: 1 個",
        "Files found in folders that have a 0x00 byte in their first 8000 bytes and are not "
        "text, so they are not converted: 1"};
    for (const Language language : TestedLanguages()) {
        const Outcome check = Run({"--check", "tree"}, kNoInput, language);
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, "tree/.hidden/h.c\ntree/B.c\ntree/a.c\ntree/sub/deep/d.c\n");
        EXPECT_EQ(check.err, "morvantel-cli: " + counted.In(language) + "\n");
    }
    const Outcome inPlace = Run({"--in-place", "--exclude=sub/deep", "tree"});
    EXPECT_EQ(inPlace.status, 0);
    EXPECT_EQ(Read(Path("tree/a.c")), "    x\n");
    EXPECT_EQ(Read(Path("tree/sub/deep/d.c")), "\tx\n");
    EXPECT_EQ(Read(Path("tree/.hg/store.c")), "\tx\n");
}
#endif

TEST_F(CommandLineTest, NamesWithBlanksAndJapanese) {
    // The letter ü lies outside the Japanese ANSI code page: on Windows the names must travel in
    // UTF-16 from the command line to the file system.
    const std::string input = Write("入力 ファイル ü.txt", "a\tb\n");
    const std::string output = Path("出力 ファイル ü.txt");
    const Outcome converted = Run({input, output});
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.err, "");
    EXPECT_EQ(Read(output), "a   b\n");

    const std::string missing = Path("存在しない ファイル ü.txt");
    const Outcome refused = Run({missing, output});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "morvantel-cli: " + missing +
                  " がオープンできません. そのようなファイルやフォルダーはありません。\n");
}

// --diff changes nothing and shows each change with three lines of context around it; changes
// whose contexts meet share a hunk. The unchanged file gets no diff and exit status 0.
TEST_F(CommandLineTest, DiffShowsWhatWouldChange) {
    std::string text;
    for (int line = 1; line <= 20; ++line) {
        text += (line == 2 || line == 9 || line == 17 ? "\tl" : "l") + std::to_string(line) + "\n";
    }
    text += "\tend";
    const std::string input = Write("in.txt", text);
    const Outcome shown = Run({"--diff", "-w", "2", "-"}, input);
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.out,
              "--- a/-\n+++ b/-\n"
              "@@ -1,12 +1,12 @@\n l1\n-\tl2\n+  l2\n l3\n l4\n l5\n l6\n l7\n l8\n"
              "-\tl9\n+  l9\n l10\n l11\n l12\n"
              "@@ -14,8 +14,8 @@\n l14\n l15\n l16\n-\tl17\n+  l17\n l18\n l19\n l20\n"
              "-\tend\n\\ No newline at end of file\n+  end\n\\ No newline at end of file\n");
    EXPECT_EQ(Read(input), text);

    // CR LF lines keep their CR; a 0x1A is ordinary text where line ends are rewritten, so the
    // lines behind it stay.
    const std::string crlf = Write("crlf.txt", "a\r\n\tb\r\nc\x1A\r\nd\r\n");
    const Outcome rewritten = Run({"--diff", "--eol=lf", "-"}, crlf);
    EXPECT_EQ(rewritten.status, 1);
    EXPECT_EQ(rewritten.out,
              "--- a/-\n+++ b/-\n@@ -1,4 +1,4 @@\n-a\r\n-\tb\r\n-c\x1A\r\n-d\r\n"
              "+a\n+    b\n+c\x1A\n+d\n");

    const std::string unchanged = Write("unchanged.txt", "  a\n");
    const Outcome nothing = Run({"--diff", "-"}, unchanged);
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "");
    EXPECT_EQ(nothing.err, "");
}

#if !defined(_WIN32)
// What --check and --diff find is lost where standard output cannot take it: the run stops with a
// message that says so, and a status that no answer of theirs gives, not with the "changes found"
// of a complete run.
TEST_F(CommandLineTest, CheckAndDiffTellAFailedWriteOfTheirOutput) {
    const std::string tabs = Write("tabs.txt", "\tx\n");
    const std::string binary = Write("data.bin", "\0\t"s);
    for (const std::string mode : {"--check", "--diff"}) {
        SCOPED_TRACE(mode);
        for (const Language language : TestedLanguages()) {
            // The file behind the one that failed is not looked at: its note does not come.
            const int status =
                RunProgram({mode, tabs, binary}, language, kNoInput, "/dev/full", Path("stderr"));
            EXPECT_EQ(status, 2);
            EXPECT_EQ(Read(Path("stderr")), language == Language::Japanese
                                                ? "morvantel-cli: 標準出力 を書き込めません.\n"
                                                : "morvantel-cli: standard output cannot be "
                                                  "written.\n");
        }
    }
}
#endif

// A path as the system spells it, which is how messages name the .editorconfig files they found.
std::string Native(const std::string& path) {
    return morvantel::testsupport::Utf8Path(morvantel::testsupport::FsPath(path).make_preferred());
}

// --editorconfig takes each file's options from the .editorconfig files that apply to it, from its
// folder up to the one that says root = true; the command line's own options win over them.
TEST_F(CommandLineTest, EditorConfigGivesEachFileItsOptions) {
    if (!MORVANTEL_HAVE_EDITORCONFIG) {
        GTEST_SKIP() << "this build has no EditorConfig library";
    }
    // Above the root, and so never read.
    Put(".editorconfig", "[*]\nindent_style = tab\ntab_width = 5\n");
    Put("repo/.editorconfig",
        "root = true\n"
        "[*]\nindent_style = space\nindent_size = 2\n"
        "[*.{c,h}]\nindent_style = tab\ntab_width = 8\n"
        "[Makefile]\nindent_style = tab\ntab_width = 8\n"
        "[**/deep/**]\nindent_style = unset\n"
        "[*.crlf]\nend_of_line = crlf\n"
        "[*.lf]\nend_of_line = lf\n"
        "[*.cr]\nend_of_line = cr\n"
        "[*.u8]\ncharset = utf-8\nindent_size = 4\n"
        "[*.latin]\ncharset = latin1\nindent_size = 4\n"
        "[*.wide]\nindent_size = tab\ntab_width = 6\n"
        "[lib/**.py]\nindent_size = 6\n");
    Put("repo/sub/.editorconfig", "[*.txt]\nindent_size = 3\n");
    Put("repo/broken/.editorconfig", "[*.txt\nindent_style = tab\n");

    const struct {
        std::string name;
        std::string bytes;
        std::string converted;  // by --in-place --editorconfig alone
    } files[] = {
        // Indentation only, with the width from indent_size.
        {"repo/a.py", "\tx\ty\n", "  x\ty\n"},
        // A glob with a choice, and tab_width; too few SPACEs for a stop stay, and a run that
        // reaches two stops becomes two TABs.
        {"repo/m.c", "        x\n    y\n", "\tx\n    y\n"},
        {"repo/lib.h", "                z\n", "\t\tz\n"},
        // A makefile indented with TABs is converted as asked.
        {"repo/Makefile", "all:\n        echo\n", "all:\n\techo\n"},
        // A nested file overrides the outer one for its folder.
        {"repo/sub/b.txt", "\tx\r\n", "   x\r\n"},
        // No indent_style (unset under a ** glob): left alone.
        {"repo/sub/deep/n.md", "\tx\n", "\tx\n"},
        // Line ends: rewritten for lf and crlf, kept for cr.
        {"repo/e.crlf", "\tx\n\ty\r\n", "  x\r\n  y\r\n"},
        {"repo/e.lf", "\tx\r\n", "  x\n"},
        {"repo/e.cr", "\tx\r\n\ty\n", "  x\r\n  y\n"},
        // indent_size = tab takes tab_width.
        {"repo/t.wide", "\t\tx\n", "            x\n"},
        // A file under a broken .editorconfig fails and stays as it is.
        {"repo/broken/a.txt", "\tx\n", "\tx\n"},
    };
    for (const auto& file : files) {
        Put(file.name, file.bytes);
    }
    const std::string brokenConfig = Native(Path("repo/broken/.editorconfig"));
    const std::string brokenFile = Path("repo/broken/a.txt");
    Arguments names;
    std::string changed;
    std::string diffHeaders;
    for (const auto& file : files) {
        names.push_back(Path(file.name));
        if (file.converted != file.bytes) {
            changed += Path(file.name) + '\n';
            std::string header = "--- a/" + Path(file.name) + '\n';
#if defined(_WIN32)
            // The diff names a file with slashes alone, which patch and git apply read.
            std::replace(header.begin(), header.end(), '\\', '/');
#endif
            diffHeaders += header;
        }
    }
    const std::string brokenMessage = "morvantel-cli: " + brokenFile + " はそのままにします。" +
                                      brokenConfig + " の 1 行目が読めません。\n";

    const Outcome check = Run(Arguments{"--check", "--editorconfig"} + names);
    EXPECT_EQ(check.status, 2);  // a file failed: trouble wins
    EXPECT_EQ(check.out, changed);
    EXPECT_EQ(check.err, brokenMessage);

    const Outcome diff = Run(Arguments{"--diff", "--editorconfig"} + names);
    EXPECT_EQ(diff.status, 2);  // a file failed: trouble wins
    std::string headers;
    for (std::string_view rest = diff.out; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n') + 1);
        headers += line.starts_with("--- a/") ? std::string(line) : "";
        rest.remove_prefix(line.size());
    }
    EXPECT_EQ(headers, diffHeaders);
    EXPECT_EQ(diff.err, brokenMessage);

    const Outcome inPlace = Run(Arguments{"--in-place", "--editorconfig"} + names);
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(inPlace.err, brokenMessage);
    for (const auto& file : files) {
        EXPECT_EQ(Read(Path(file.name)), file.converted) << file.name;
    }

    // The command line's own options win: a direction converts even a file without
    // indent_style, a width and a scope replace the settings' ones.
    const struct {
        Arguments options;
        std::string name;
        std::string bytes;
        std::string converted;
    } overrides[] = {
        {{"--to-spaces"}, "repo/sub/deep/o.md", "\tx\n", "  x\n"},
        {{"--to-spaces"}, "repo/o.c", "\tx\n", "        x\n"},
        {{"-w", "3"}, "repo/o.py", "\tx\n", "   x\n"},
        {{"--scope=all"}, "repo/s.py", "\tx\ty\n", "  x y\n"},
        {{"--eol=crlf"}, "repo/o.lf", "\tx\n", "  x\r\n"},
        // The charset chooses how characters count, which matters once the scope is all.
        // A glob with a folder in it matches however the path reaches the file.
        {{}, "repo/sub/../lib/x.py", "\tx\n", "      x\n"},
        {{"--scope=all"}, "repo/c.u8", "\xE3\x81\x82\tx\n", "\xE3\x81\x82  x\n"},
        {{"--scope=all"}, "repo/c.latin", "\xE3\x81\x82\tx\n", "\xE3\x81\x82 x\n"},
        {{"--scope=all", "--columns=bytes"}, "repo/b.u8", "\xE3\x81\x82\tx\n", "\xE3\x81\x82 x\n"},
    };
    for (const auto& c : overrides) {
        SCOPED_TRACE(c.name);
        const std::string path = Put(c.name, c.bytes);
        const Outcome outcome =
            Run(Arguments{"--in-place", "--editorconfig"} + c.options + Arguments{path});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(Read(path), c.converted);
    }
}

// The settings of a long list are looked up ahead of the file being converted, many at a time,
// and each file still gets its own folder's settings, named in the list's order; a broken
// .editorconfig fails every file below it however often it was read before.
TEST_F(CommandLineTest, EditorConfigOfALongListFollowsTheList) {
    if (!MORVANTEL_HAVE_EDITORCONFIG) {
        GTEST_SKIP() << "this build has no EditorConfig library";
    }
    Put("r/.editorconfig", "root = true\n[*]\nindent_style = space\nindent_size = 2\n");
    Put("r/t/.editorconfig", "[f*[1379].txt]\nindent_style = tab\ntab_width = 2\n");
    Put("r/b/.editorconfig", "[*.txt\n");
    const std::string brokenConfig = Native(Path("r/b/.editorconfig"));
    // More files than wait ahead at once, so that the look-ups go round their room many times;
    // named from the scratch folder, so that the command line stays within what Windows takes.
    // s/ takes SPACEs; so does t/, but for the names that its glob matches.
    const CurrentDirectory inScratch(m_scratch.Root());
    Arguments names;
    std::string changed;
    std::string failures;
    for (int i = 0; i < 1500; ++i) {
        const std::string folder = i % 7 == 3 ? "b" : i % 2 == 0 ? "s" : "t";
        const bool tabs = folder == "t" && i % 10 != 5;
        const bool hasTab = i % 4 < 2;
        const std::string name = "r/" + folder + "/f" + std::to_string(i) + ".txt";
        Put(name, hasTab ? "\tx\n" : "  x\n");
        names.push_back(name);
        if (folder == "b") {
            failures += "morvantel-cli: " + name + " はそのままにします。" + brokenConfig +
                        " の 1 行目が読めません。\n";
        } else if (tabs != hasTab) {
            changed += name + '\n';
        }
    }
    const Outcome check = Run(Arguments{"--check", "--editorconfig"} + names);
    EXPECT_EQ(check.status, 2);  // a file failed: trouble wins
    EXPECT_EQ(check.out, changed);
    EXPECT_EQ(check.err, failures);
}

// Only the .editorconfig files that the library reads and that count are judged: those from the
// file's folder up to the nearest root = true. Among them, one that cannot be read (no file, a
// loop of symbolic links, one the user may not read) fails the files below it, and one with a
// broken line names that line; a folder of that name is passed over, as the library passes it
// over. Above the root, none of these matters.
TEST_F(CommandLineTest, EditorConfigOnlyThoseThatCountAreJudged) {
    if (!MORVANTEL_HAVE_EDITORCONFIG) {
        GTEST_SKIP() << "this build has no EditorConfig library";
    }
    enum class Kind { Folder, Broken, Fifo, Loop, Unreadable };
    const Kind kinds[] = {
        Kind::Folder,
        Kind::Broken,
#if !defined(_WIN32)
        Kind::Fifo,
        Kind::Loop,
        Kind::Unreadable,
#endif
    };
    const std::string settings = "[*]\nindent_style = space\nindent_size = 2\n";
    // Makes the odd .editorconfig of a kind at name.
    const auto make = [&](Kind kind, const std::string& name) {
        const fs::path path = morvantel::testsupport::FsPath(Path(name));
        fs::create_directories(path.parent_path());
        switch (kind) {
            case Kind::Folder:
                fs::create_directories(path);
                break;
            case Kind::Broken:
                Put(name, "[*]\nindent_style = tab\n[*.txt\n");
                break;
#if !defined(_WIN32)
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                break;
            case Kind::Loop:
                fs::create_symlink(".editorconfig", path);
                break;
            case Kind::Unreadable:
                Put(name, settings);
                fs::permissions(path, fs::perms::none);
                break;
#else
            default:
                break;
#endif
        }
    };
    struct Expected {
        std::string file;
        Wording message;  // empty where the file converts
    };
    std::vector<Expected> expected;
    Arguments names;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const std::string n = std::to_string(i);
        // Below the root, where it counts...
        Put("in" + n + "/.editorconfig", "root = true\n" + settings);
        make(kinds[i], "in" + n + "/sub/.editorconfig");
        const std::string inside = Put("in" + n + "/sub/a.txt", "\tx\n");
        // ... and above it, where it does not.
        make(kinds[i], "out" + n + "/.editorconfig");
        Put("out" + n + "/sub/.editorconfig", "root = true\n" + settings);
        const std::string outside = Put("out" + n + "/sub/a.txt", "\tx\n");
        const std::string config = Native(Path("in" + n + "/sub/.editorconfig"));
        Wording message;
        if (kinds[i] == Kind::Broken) {
            message = {inside + " はそのままにします。" + config + " の 3 行目が読めません。",
                       inside + " is left as it is: line 3 of " + config + " cannot be parsed."};
        } else if (kinds[i] != Kind::Folder) {
            message = {inside + " はそのままにします。" + config + " が読めません。",
                       inside + " is left as it is: " + config + " cannot be read."};
        }
        expected.push_back({inside, message});
        expected.push_back({outside, {}});
        names.push_back(inside);
        names.push_back(outside);
    }
#if !defined(_WIN32)
    // An unreadable file means nothing to root, so the program runs as nobody where the test is
    // root; nobody must be able to reach the scratch folder.
    fs::permissions(m_scratch.Root(), fs::perms::others_read | fs::perms::others_exec,
                    std::filesystem::perm_options::add);
    const RunningAs nobody(::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup "
                                              "--clear-groups "
                                            : "");
#endif
    for (const Language language : TestedLanguages()) {
        SCOPED_TRACE(static_cast<int>(language));
        const Outcome check =
            Run(Arguments{"--check", "--editorconfig"} + names, kNoInput, language);
        std::string out;
        std::string err;
        for (const Expected& e : expected) {
            out += e.message.english.empty() ? e.file + '\n' : "";
            err +=
                e.message.english.empty() ? "" : "morvantel-cli: " + e.message.In(language) + '\n';
        }
        EXPECT_EQ(check.status, 2);  // a file failed: trouble wins
        EXPECT_EQ(check.out, out);
        EXPECT_EQ(check.err, err);
    }
}

// Where the EditorConfig library would misread a .editorconfig or fail on it, the files below it
// are left alone with a message that names it and the line, and the other files go on: a line
// too long for its reader (a comment's tail would become a property), a section name or a
// property too long (it would be passed over), a glob too long for its matcher's buffer under a
// deep folder (it would overflow the stack and abort the whole run), a glob its matcher gives up
// on (nested too deep, or backtracking without end: the section would silently not apply), and
// a file larger than 1 MiB or with more than 10,000 properties.
TEST_F(CommandLineTest, EditorConfigBeyondTheLibrarysLimitsFailsItsFiles) {
    if (!MORVANTEL_HAVE_EDITORCONFIG) {
        GTEST_SKIP() << "this build has no EditorConfig library";
    }
    const std::string head = "root = true\n[*]\nindent_style = space\nindent_size = 2\n";
    std::string nested;
    for (int i = 0; i < 260; ++i) {
        nested += "{a,";
    }
    nested += 'b' + std::string(260, '}');
    std::string backtracking;
    for (int i = 0; i < 18; ++i) {
        backtracking += "*a";
    }
    backtracking += "*[!a]";
    std::string large = head;
    while (large.size() <= 1024 * 1024) {
        large += "# a comment of a file that is far too large for the bound\n";
    }
    std::string many = head;
    for (int i = 0; i < 10'000; ++i) {
        many += "p" + std::to_string(i) + " = v\n";
    }
#if !defined(_WIN32)
    // Escaped, each '-' doubles: with the section, more than the matcher's 8 KiB buffer. Windows
    // takes no path that long without a prefix that the library cannot be given.
    std::string deep = "deep";
    for (int i = 0; i < 60; ++i) {
        deep += '/' + std::string(60, '-');
    }
#endif
    enum class Says { TooLong, CannotMatch, TooLarge, TooMany };
    const struct {
        std::string folder;
        std::string config;
        Says says;
        std::string fileName = "a.txt";
    } cases[] = {
        {"comment", head + "# " + std::string(5000, 'x') + " indent_style = tab\n", Says::TooLong},
        {"section", head + "[" + std::string(4097, 's') + "]\nindent_style = tab\n", Says::TooLong},
        {"name", head + std::string(1025, 'n') + " = 1\n", Says::TooLong},
        {"value", head + "indent_size = " + std::string(4097, '1') + "\n", Says::TooLong},
#if !defined(_WIN32)
        {deep, head + "[" + std::string(1500, 'g') + "]\nindent_style = tab\n", Says::TooLong},
#endif
        {"nested", head + "[" + nested + "]\nindent_style = tab\n", Says::CannotMatch},
        {"backtracking", head + "[" + backtracking + "]\nindent_style = tab\n", Says::CannotMatch,
         std::string(120, 'a')},
        {"large", large, Says::TooLarge},
        {"many", many, Says::TooMany},
    };
    Put("fine/.editorconfig", head);
    const std::string fine = Put("fine/a.txt", "\tx\n");
    Arguments names;
    Wording messages;
    for (const auto& c : cases) {
        Put(c.folder + "/.editorconfig", c.config);
        const std::string config = Native(Path(c.folder + "/.editorconfig"));
        // A glob given up on fails each file it is asked about, the second one too.
        for (const std::string& name :
             {c.folder + "/" + c.fileName, c.folder + "/s/" + c.fileName}) {
            const std::string file = Put(name, "\tx\n");
            names.push_back(file);
            const Wording message =
                c.says == Says::TooLong
                    ? Wording{file + " はそのままにします。" + config +
                                  " の 5 行目は長すぎて EditorConfig のライブラリでは読めません。",
                              file + " is left as it is: line 5 of " + config +
                                  " is too long for the EditorConfig library."}
                : c.says == Says::CannotMatch
                    ? Wording{file + " はそのままにします。" + config +
                                  " の 5 行目のセクションは複雑すぎて EditorConfig "
                                  "のライブラリでは照合できません。",
                              file +
                                  " is left as it is: the EditorConfig library cannot match "
                                  "the section on line 5 of " +
                                  config + "."}
                : c.says == Says::TooLarge
                    ? Wording{file + " はそのままにします。" + config +
                                  " が 1 MiB を超えています。",
                              file + " is left as it is: " + config + " is larger than 1 MiB."}
                    : Wording{file + " はそのままにします。" + config +
                                  " のプロパティが 10,000 個を超えています。",
                              file + " is left as it is: " + config +
                                  " holds more than 10,000 properties."};
            messages.japanese += "morvantel-cli: " + message.japanese + '\n';
            messages.english += "morvantel-cli: " + message.english + '\n';
        }
    }
    names.push_back(fine);
    for (const Language language : TestedLanguages()) {
        SCOPED_TRACE(static_cast<int>(language));
        const Outcome check =
            Run(Arguments{"--check", "--editorconfig"} + names, kNoInput, language);
        EXPECT_EQ(check.status, 2);  // a file failed: trouble wins
        EXPECT_EQ(check.out, fine + '\n');
        EXPECT_EQ(check.err, messages.In(language));
    }
    // In place, the files that can be converted are, and the others stay as they were.
    const Outcome inPlace = Run(Arguments{"--in-place", "--editorconfig"} + names);
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(inPlace.err, messages.japanese);
    EXPECT_EQ(Read(fine), "  x\n");
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_EQ(Read(names[i]), "\tx\n") << names[i];
    }
}

// A value that the conversion does not take leaves the file alone with a note that names the
// .editorconfig that gave it, and the value: no other width or line end is put in its place.
// A note is no failure; "unset" is still no value at all.
TEST_F(CommandLineTest, EditorConfigValueTheConversionDoesNotTakeIsANote) {
    if (!MORVANTEL_HAVE_EDITORCONFIG) {
        GTEST_SKIP() << "this build has no EditorConfig library";
    }
    Put("r/.editorconfig",
        "root = true\n[*]\nindent_style = space\n"
        "[*.a]\ntab_width = 100\nindent_size = 2\n"
        "[*.b]\nindent_size = 0\n"
        "[*.c]\nindent_style = tabs\n"
        "[*.d]\nend_of_line = lfcr\n"
        "[*.e]\nindent_size = 81\ntab_width = 3\n"
        "[*.f]\nindent_size = 2\ntab_width = unset\n"
        "[*.g]\ntab_width = 3\n");
    Put("r/sub/.editorconfig", "[*.g]\ntab_width = x\n");
    const std::string top = Native(Path("r/.editorconfig"));
    const std::string sub = Native(Path("r/sub/.editorconfig"));
    const struct {
        std::string name;
        std::string config;
        std::string setting;    // refused; empty where the file converts
        std::string converted;  // from "\tx\n"
    } cases[] = {
        {"r/f.a", top, "tab_width = 100", "\tx\n"},
        {"r/f.b", top, "indent_size = 0", "\tx\n"},
        {"r/f.c", top, "indent_style = tabs", "\tx\n"},
        {"r/f.d", top, "end_of_line = lfcr", "\tx\n"},
        {"r/sub/f.g", sub, "tab_width = x", "\tx\n"},
        // indent_size is not the width where tab_width is given; unset is no value.
        {"r/f.e", "", "", "   x\n"},
        {"r/f.f", "", "", "  x\n"},
        {"r/sub/f.a", top, "tab_width = 100", "\tx\n"},
    };
    Arguments names;
    Wording notes;
    std::string changed;
    for (const auto& c : cases) {
        const std::string file = Put(c.name, "\tx\n");
        names.push_back(file);
        if (c.setting.empty()) {
            changed += file + '\n';
            continue;
        }
        notes.japanese += "morvantel-cli: " + file + " はそのままにします。" + c.config + " の " +
                          c.setting + " は変換に使えない値です。\n";
        notes.english += "morvantel-cli: " + file + " is left as it is: " + c.config + " sets " +
                         c.setting + ", which the conversion does not take.\n";
    }
    for (const Language language : TestedLanguages()) {
        SCOPED_TRACE(static_cast<int>(language));
        const Outcome check =
            Run(Arguments{"--check", "--editorconfig"} + names, kNoInput, language);
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, changed);
        EXPECT_EQ(check.err, notes.In(language));
    }
    const Outcome inPlace = Run(Arguments{"--in-place", "--editorconfig"} + names);
    EXPECT_EQ(inPlace.status, 0);
    EXPECT_EQ(inPlace.err, notes.japanese);
    for (const auto& c : cases) {
        EXPECT_EQ(Read(Path(c.name)), c.converted) << c.name;
    }
}

#if !defined(_WIN32)
// A file reached through a symbolic link is converted with the settings of the file that is
// written, the link's target, whichever order the names come in; and a file that several names
// reach (a link, a hard link, another spelling) is converted, checked or diffed once, under the
// first of them.
TEST_F(CommandLineTest, EditorConfigOfALinkIsItsTargets) {
    if (!MORVANTEL_HAVE_EDITORCONFIG) {
        GTEST_SKIP() << "this build has no EditorConfig library";
    }
    Put("r/.editorconfig",
        "root = true\n[*.c]\nindent_style = tab\ntab_width = 8\n"
        "[*.py]\nindent_style = space\nindent_size = 2\n"
        "[w.c]\ntab_width = 0\n");
    const CurrentDirectory inScratch(m_scratch.Root());
    Put("r/y.c", "\tx\n");
    fs::create_symlink("y.c", "r/x.py");
    fs::create_directories("r/py");
    fs::create_symlink("../y.c", "r/py/z.py");
    const Arguments orders[] = {
        {"r/x.py", "r/y.c"},
        {"r/y.c", "r/x.py"},
        {"r/py/z.py", "./r/y.c"},
    };
    for (const Arguments& names : orders) {
        SCOPED_TRACE(::testing::PrintToString(names));
        const Outcome check = Run(Arguments{"--check", "--editorconfig"} + names);
        EXPECT_EQ(check.status, 0);
        EXPECT_EQ(check.out, "");
        const Outcome inPlace = Run(Arguments{"--in-place", "--editorconfig"} + names);
        EXPECT_EQ(inPlace.status, 0);
        EXPECT_EQ(inPlace.err, "");
        EXPECT_EQ(Read("r/y.c"), "\tx\n");
    }
    // A hard link keeps --in-place away (replacing the file would part its names), but not a
    // look.
    Write("r/y.c", "        x\n");
    fs::create_hard_link("r/y.c", "r/h.py");
    const Outcome check =
        Run({"--check", "--editorconfig", "r/x.py", "r/y.c", "./r/y.c", "r/py/../y.c", "r/h.py"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "r/x.py\n");
    const Outcome diff = Run({"--diff", "--editorconfig", "r/y.c", "r/x.py", "r//y.c"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(std::count(diff.out.begin(), diff.out.end(), '@'), 4) << diff.out;

    // What is told about a file is told once too.
    Put("r/w.c", "\tx\n");
    fs::create_symlink("w.c", "r/v.py");
    const Outcome note = Run({"--check", "--editorconfig", "r/v.py", "r/w.c"});
    EXPECT_EQ(note.status, 0);
    EXPECT_EQ(note.err, "morvantel-cli: r/v.py はそのままにします。" +
                            Native(Path("r/.editorconfig")) +
                            " の tab_width = 0 は変換に使えない値です。\n");
}
#endif

TEST_F(CommandLineTest, HelpAndVersion) {
    const Wording kWidths{"文字幅のデータ: Unicode ", "Character widths: Unicode "};
    const Wording kUsage{"使い方: morvantel-cli [オプション] INPUT OUTPUT",
                         "Usage: morvantel-cli [options] INPUT OUTPUT"};
    for (const Language language : TestedLanguages()) {
        const Outcome version = Run({"--version"}, kNoInput, language);
        EXPECT_EQ(version.status, 0);
        const Wording kLicence{"MIT ライセンスで配布しています。",
                               "Distributed under the MIT licence."};
        EXPECT_EQ(version.out, "morvantel-cli 1.0.0.1\n" + kWidths.In(language) +
                                   std::string(morvantel::UnicodeVersion()) +
                                   "\nCopyright (C) 2026 The Morvantel developers\n" +
                                   kLicence.In(language) + "\n");

        const Outcome help = Run({"--help"}, kNoInput, language);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.substr(0, help.out.find('\n')), kUsage.In(language));
        EXPECT_EQ(help.err, "");
        // The end of the options is the one way to name a file that begins with "-".
        const Wording kEndOfOptions{
            "\n-- より後ろの引数は、- で始まるものもすべてファイル名として扱います。\n",
            "\nEvery argument after -- is a file name, even one that begins with -.\n"};
        EXPECT_NE(help.out.find(kEndOfOptions.In(language)), std::string::npos);
        // Wrapped for a terminal 80 columns wide, where a kanji or a kana takes two.
        for (std::string_view rest = help.out; !rest.empty();) {
            const std::string_view line = rest.substr(0, rest.find('\n'));
            rest.remove_prefix(std::min(rest.size(), line.size() + 1));
            int columns = 0;
            for (std::string_view text = line; !text.empty();) {
                const morvantel::MeasuredCharacter character =
                    morvantel::MeasureCharacter(text, morvantel::ColumnModel::Utf8);
                columns += character.width;
                text.remove_prefix(character.length);
            }
            EXPECT_LE(columns, 80) << line;
        }
    }
}

// Every refusal, failure and note in the user's language, with the file named exactly as given.
TEST_F(CommandLineTest, MessagesSpeakTheUsersLanguage) {
    const std::string input = Write("in.txt", "keep\tme\n");
    const std::string binary = Write("image.bin", "\tx\0y\n"s);
    const std::string makefile = Write("Makefile", "all:\n\techo\n");
    const std::string linked = Write("linked.txt", "\tlinked\n");
    fs::create_hard_link(morvantel::testsupport::FsPath(linked),
                         morvantel::testsupport::FsPath(Path("linked-too.txt")));
    const std::string folder = Path("folder");
    fs::create_directories(morvantel::testsupport::FsPath(folder));
    const std::string missing = Path("missing");
    const struct {
        Arguments arguments;
        std::string stdinPath;
        int status;
        Wording err;
    } cases[] = {
        {{missing, Path("out")},
         kNoInput,
         1,
         {missing + " がオープンできません. そのようなファイルやフォルダーはありません。",
          missing + " cannot be opened. There is no such file or folder."}},
        {{"-", input},
         input,
         1,
         {"入出力ファイルが同一です.", "The input and output files are the same."}},
        {{"--in-place", binary},
         kNoInput,
         0,
         {binary + " は先頭 8000 バイトに 0x00 があり、テキストではないので変換しません。",
          binary + " has a 0x00 byte in its first 8000 bytes and is not text, so it is not "
                   "converted."}},
        {{"--check", makefile},
         kNoInput,
         0,
         {makefile + " は makefile です。レシピの行は TAB で始まる必要があるので、TAB を"
                     "スペースにしません。変換するには --force を指定してください。",
          makefile + " is a makefile, whose recipe lines must begin with a TAB, so its TABs are "
                     "not turned into spaces. Use --force to convert it."}},
        {{"--in-place", linked},
         kNoInput,
         1,
         {linked + " にはほかの名前 (ハード リンク) があるので、変換しません。"
                   "置き換えるとリンクが切れます。",
          linked + " has other names (hard links), so it is not converted: replacing it would "
                   "break the links."}},
#if !MORVANTEL_HAVE_LIBGIT2
        // With libgit2 a folder is walked.
        {{"--in-place", folder},
         kNoInput,
         1,
         {folder + " は通常のファイルではないので、変換しません。",
          folder + " is not a regular file, so it is not converted."}},
#endif
#if !defined(_WIN32)
        {{input, "/dev/full"},
         kNoInput,
         1,
         {"/dev/full を書き込めません.", "/dev/full cannot be written."}},
        {{"-", "/dev/full"},
         input,
         1,
         {"/dev/full を書き込めません.", "/dev/full cannot be written."}},
#endif
    };
    for (const Language language : TestedLanguages()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.arguments));
            const Outcome outcome = Run(c.arguments, c.stdinPath, language);
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(outcome.err, "morvantel-cli: " + c.err.In(language) + '\n');
        }

        const ScopedVariable unknown("MORVANTEL_ISA", "AVX2");
        const Outcome refused = Run({"--version"}, kNoInput, language);
        EXPECT_EQ(refused.status, 2);
        const Wording kUnknownForm{
            "環境変数 MORVANTEL_ISA には avx512、avx2、sse2、portable のどれかを指定してください: "
            "AVX2",
            "The environment variable MORVANTEL_ISA must be one of avx512, avx2, sse2, portable: "
            "AVX2"};
        EXPECT_EQ(refused.err, "morvantel-cli: " + kUnknownForm.In(language) + '\n');
    }
}

// --check and --diff answer as diff does: 0 nothing would change, 1 a file would, 2 trouble (a
// file that cannot be read), and trouble wins whatever order the files come in. A file left
// alone with a note is no trouble. --in-place keeps its 1 for a failed file.
TEST_F(CommandLineTest, CheckAndDiffAnswerZeroOneOrTwoAndTroubleWins) {
    const std::string tabs = Write("tabs.txt", "a\tb\n");
    const std::string spaces = Write("spaces.txt", "a b\n");
    const std::string binary = Write("binary.bin", "a\0\tb"s);
    const std::string missing = Path("missing.txt");
    const std::string cannotOpen =
        "morvantel-cli: " + missing +
        " がオープンできません. そのようなファイルやフォルダーはありません。\n";
    const std::string notText =
        "morvantel-cli: " + binary +
        " は先頭 8000 バイトに 0x00 があり、テキストではないので変換しません。\n";
    const struct {
        Arguments arguments;
        int status;
        std::string err;
    } cases[] = {
        {{"--check", spaces}, 0, ""},
        {{"--check", binary}, 0, notText},
        {{"--check", tabs, spaces}, 1, ""},
        {{"--check", missing}, 2, cannotOpen},
        {{"--check", tabs, missing}, 2, cannotOpen},
        {{"--check", missing, tabs}, 2, cannotOpen},
        {{"--diff", spaces}, 0, ""},
        {{"--diff", tabs}, 1, ""},
        {{"--diff", missing, tabs}, 2, cannotOpen},
        {{"--in-place", "--to-tabs", spaces, missing}, 1, cannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
    }
}

// --files0-from reads the names of a list in which each ends in a NUL (the last may not), from a
// file or from standard input, so that names may hold any byte, a line end or a blank included.
// What --check -z prints is such a list again.
TEST_F(CommandLineTest, FilesFromReadsNulEndedNames) {
    const std::string blank = Write("a b.txt", "\tb\n");
    const std::string fine = Write("fine.txt", "fine\n");
    std::vector<std::string> changing = {blank};
#if !defined(_WIN32)
    changing.push_back(Write("line\nend.txt", "\te\n"));
#endif
    std::string list = blank + '\0' + fine;
    for (std::size_t i = 1; i < changing.size(); ++i) {
        list += '\0' + changing[i];
    }
    const std::string listPath = Write("list", list);
    std::string names;
    std::string nulNames;
    for (const std::string& name : changing) {
        names += name + '\n';
        nulNames += name + '\0';
    }

    const Outcome fromFile = Run({"--check", "--files0-from=" + listPath});
    EXPECT_EQ(fromFile.status, 1);
    EXPECT_EQ(fromFile.out, names);
    EXPECT_EQ(fromFile.err, "");
    const Outcome fromInput = Run({"--check", "-z", "--files0-from", "-"}, listPath);
    EXPECT_EQ(fromInput.status, 1);
    EXPECT_EQ(fromInput.out, nulNames);
    EXPECT_EQ(fromInput.err, "");
    const Outcome diff = Run({"--diff", "--files0-from=" + listPath});
    EXPECT_EQ(diff.status, 1);
    // A diff of the file named in the list (on Windows its header quotes the backslashes).
    EXPECT_TRUE(diff.out.starts_with("--- "));
    EXPECT_NE(diff.out.find("a b.txt"), std::string::npos);

    // The names that a check found are the list of the files to convert.
    const std::string found = Write("found", fromInput.out);
    const Outcome inPlace = Run({"--in-place", "--files0-from=" + found});
    EXPECT_EQ(inPlace.status, 0);
    EXPECT_EQ(Read(blank), "    b\n");
    EXPECT_EQ(Run({"--check", "--files0-from=" + listPath}).status, 0);

    // An empty name is told with its number and fails the run, but the others are checked; an
    // empty list checks nothing and is no failure.
    Write("tabs.txt", "\tt\n");
    const std::string withEmpty = Write("with-empty", Path("tabs.txt") + "\0\0"s + fine + '\0');
    const Outcome empty = Run({"--check", "--files0-from=" + withEmpty});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.out, Path("tabs.txt") + '\n');
    EXPECT_EQ(empty.err, "morvantel-cli: " + withEmpty + ":2: 空のファイル名は指定できません。\n");
    const Outcome emptyInPlace = Run({"--in-place", "--files0-from=" + withEmpty});
    EXPECT_EQ(emptyInPlace.status, 1);
    EXPECT_EQ(Read(Path("tabs.txt")), "    t\n");
    const Outcome nothing = Run({"--check", "--files0-from=" + Write("nothing", "")});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out + nothing.err, "");

    // Standard input cannot be both the list and one of its files.
    const Outcome dash = Run({"--check", "--files0-from=-"}, Write("dash", fine + "\0-\0"s));
    EXPECT_EQ(dash.status, 2);
    EXPECT_EQ(dash.out, "");
    EXPECT_EQ(dash.err,
              "morvantel-cli: --files0-from=- の名前の並びに - (標準入力) は指定できません。\n"
              "詳しくは 'morvantel-cli --help' を実行してください。\n");
    // A list that cannot be read is trouble for a check, a failure in place.
    const std::string missing = Path("missing-list");
    const std::string cannotOpen =
        "morvantel-cli: " + missing +
        " がオープンできません. そのようなファイルやフォルダーはありません。\n";
    const Outcome noList = Run({"--check", "--files0-from=" + missing});
    EXPECT_EQ(noList.status, 2);
    EXPECT_EQ(noList.err, cannotOpen);
    const Outcome noListInPlace = Run({"--in-place", "--files0-from=" + missing});
    EXPECT_EQ(noListInPlace.status, 1);
    EXPECT_EQ(noListInPlace.err, cannotOpen);
}

// --stdin-filename gives standard input a name: messages, names and diff headers show it, and
// the makefile and not-text rules treat it as a file of that name; between standard input and
// standard output a text left alone comes back unchanged, so that an editor keeps its buffer.
TEST_F(CommandLineTest, StdinFilenameNamesStandardInput) {
    const std::string tabs = Write("tabs.txt", "a\tb\n");
    const std::string binary = Write("binary.bin", "a\0\tb"s);
    const std::string makefileNote =
        "morvantel-cli: sub/Makefile は makefile です。レシピの行は TAB で始まる必要があるので、"
        "TAB をスペースにしません。変換するには --force を指定してください。\n";
    const std::string notTextNote =
        "morvantel-cli: sub/x.c は先頭 8000 バイトに 0x00 があり、テキストではないので変換しませ"
        "ん。\n";
    const struct {
        Arguments arguments;
        std::string stdinPath;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--check", "--stdin-filename=sub/x.c", "-"}, tabs, 1, "sub/x.c\n", ""},
        {{"--check", "--output-format=gcc", "--stdin-filename", "sub/x.c", "-"},
         tabs,
         1,
         "sub/x.c:1:2: TAB がスペースに変わります\n",
         ""},
        {{"--diff", "--stdin-filename=sub/x.c", "-"},
         tabs,
         1,
         "--- a/sub/x.c\n+++ b/sub/x.c\n@@ -1 +1 @@\n-a\tb\n+a   b\n",
         ""},
        {{"--stdin-filename=sub/x.c", "-", "-"}, tabs, 0, "a   b\n", ""},
        {{"--check", "--stdin-filename=sub/Makefile", "-"}, tabs, 0, "", makefileNote},
        {{"--diff", "--stdin-filename=sub/Makefile", "-"}, tabs, 0, "", makefileNote},
        {{"--stdin-filename=sub/Makefile", "-", "-"}, tabs, 0, "a\tb\n", makefileNote},
        {{"--to-tabs", "--stdin-filename=sub/Makefile", "-", "-"}, tabs, 0, "a\tb\n", ""},
        {{"--force", "--check", "--stdin-filename=sub/Makefile", "-"},
         tabs,
         1,
         "sub/Makefile\n",
         ""},
        {{"--check", "--stdin-filename=sub/x.c", "-"}, binary, 0, "", notTextNote},
        {{"--stdin-filename=sub/x.c", "-", "-"}, binary, 0, "a\0\tb"s, notTextNote},
        // Without a name, INPUT OUTPUT converts whatever it is given, as ever.
        {{"-", "-"}, binary, 0, "a\0  b"s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments, c.stdinPath);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
}

// With --editorconfig, standard input takes the settings of the name --stdin-filename gives it,
// and INPUT OUTPUT takes INPUT's: end_of_line then changes the line ends alone, and a 0x1A is an
// ordinary byte. What the settings leave alone goes to standard output unchanged; a file OUTPUT
// is then not written, which fails.
TEST_F(CommandLineTest, EditorConfigOfStandardInputAndOfInputOutput) {
    if (!MORVANTEL_HAVE_EDITORCONFIG) {
        GTEST_SKIP() << "this build has no EditorConfig library";
    }
    Write(".editorconfig",
          "root = true\n[*.c]\nindent_style = space\nindent_size = 2\nend_of_line = crlf\n");
    fs::create_directories(morvantel::testsupport::FsPath(Path("src")));
    const std::string text = "\tx\n\x1a\ty\n";
    const std::string converted = "  x\r\n\x1a\ty\r\n";
    const std::string input = Write("input", text);
    const std::string inC = Write("src/in.c", text);
    const std::string inTxt = Write("src/in.txt", text);
    const struct {
        Arguments arguments;
        std::string stdinPath;
        int status;
        std::string out;
    } cases[] = {
        {{"--editorconfig", "--stdin-filename=" + Path("src/new.c"), "-", "-"},
         input,
         0,
         converted},
        {{"--editorconfig", "--stdin-filename=" + Path("src/new.txt"), "-", "-"}, input, 0, text},
        {{"--editorconfig", "-", "-"}, input, 0, text},
        {{"--check", "--editorconfig", "--stdin-filename=src/new.c", "-"}, input, 1, "src/new.c\n"},
        {{"--editorconfig", inC, "-"}, kNoInput, 0, converted},
        {{"--editorconfig", inTxt, "-"}, kNoInput, 0, text},
    };
    {
        // The names given relative to the folder the settings are in.
        const CurrentDirectory inScratch(m_scratch.Root());
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.arguments));
            const Outcome outcome = Run(c.arguments, c.stdinPath);
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(outcome.out, c.out);
            EXPECT_EQ(outcome.err, "");
        }
    }

    const Outcome toFile = Run({"--editorconfig", inC, Path("out.c")});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(Read(Path("out.c")), converted);
    const Outcome leftAlone = Run({"--editorconfig", inTxt, Path("out.txt")});
    EXPECT_EQ(leftAlone.status, 1);
    EXPECT_EQ(leftAlone.err, "morvantel-cli: " + inTxt + " は変換しないので、" + Path("out.txt") +
                                 " は書きません。\n");
    EXPECT_FALSE(fs::exists(morvantel::testsupport::FsPath(Path("out.txt"))));
}

}  // namespace

namespace {

// A tree of every kind of file a run meets, named in the order given: files that change and files
// that do not, files left alone with a note (no text, UTF-16, makefiles), names that fail (a
// folder, a missing file, on POSIX a FIFO and a file its user may not read), a second name for an
// earlier file, files whose diff is larger than what a file waiting for its turn may keep, and
// more files than the runner keeps begun at once.
std::vector<std::string> PutMixedTree(const fs::path& root) {
    namespace ts = morvantel::testsupport;
    std::vector<std::string> names;
    const auto put = [&](const std::string& name, std::string_view bytes) {
        ts::WriteFile(ts::Utf8Path(root / name), bytes);
        names.push_back(name);
    };
    std::string large;
    while (large.size() < (512u << 10)) {
        large += "\tint x;\r\n  \ty = 1;\n";
    }
    for (int i = 0; i < 150; ++i) {
        const std::string number = std::to_string(i);
        switch (i % 8) {
            case 0:
                put("tabs" + number + ".txt", "\tx\n" + std::string(i % 5, ' ') + "\ty\n");
                break;
            case 1:
                put("clean" + number + ".txt", "no blanks to change\n");
                break;
            case 2:
                put("data" + number + ".bin", "\0\t\x7F"s + number);
                break;
            case 3:
                put("rules" + number + ".mk", "all:\n\techo " + number + "\n");
                break;
            case 4:
                put("wide" + number + ".txt", "\xFF\xFE\t\0x\0"s);
                break;
            case 5:
                put("odd" + number + ".txt", "\t\todd\n");
                break;
            case 6:
                names.push_back("missing" + number + ".txt");
                break;
            case 7:
                fs::create_directories(root / ("folder" + number));
                names.push_back("folder" + number);
                break;
        }
        if (i == 20 || i == 21 || i == 90) {
            put("large" + number + ".txt", large);
        }
    }
    // Settings for --editorconfig: a direction for every text, and for some a tab width the
    // conversion does not take, which leaves them alone with a note.
    ts::WriteFile(ts::Utf8Path(root / ".editorconfig"),
                  "root = true\n[*.txt]\nindent_style = space\n[odd*.txt]\ntab_width = 99\n");
#if !defined(_WIN32)
    fs::create_symlink("tabs0.txt", root / "again.txt");
    names.insert(names.begin() + 40, "again.txt");
    EXPECT_EQ(::mkfifo((root / "pipe").c_str(), 0644), 0);
    names.insert(names.begin() + 70, "pipe");
    ts::WriteFile(ts::Utf8Path(root / "locked.txt"), "\tlocked\n");
    fs::permissions(root / "locked.txt", fs::perms::none);
    names.insert(names.begin() + 100, "locked.txt");
#endif
    return names;
}

// The files of a tree and their bytes, links and all.
std::vector<std::pair<std::string, std::string>> Contents(const fs::path& root) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            const std::string path = morvantel::testsupport::Utf8Path(entry.path());
            files.emplace_back(fs::relative(entry.path(), root).string(),
                               morvantel::testsupport::ReadFile(path));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST_F(CommandLineTest, SameOutputAndStatusWhateverTheJobs) {
    struct Row {
        Arguments mode;
        bool standardInput;  // whether standard input is named too, twice
    };
    std::vector<Row> rows = {
        {{"--check", "--to-spaces"}, true},
        {{"--check", "--to-spaces", "--output-format=gcc"}, true},
        {{"--diff", "--to-tabs", "-w", "2"}, true},
        {{"--in-place", "--to-spaces"}, false},
    };
    if (MORVANTEL_HAVE_EDITORCONFIG) {
        rows.push_back({{"--check", "--editorconfig"}, false});
        rows.push_back({{"--in-place", "--editorconfig"}, false});
    }
    const std::string input = Write("input.txt", "\tfrom standard input\n");
#if !defined(_WIN32)
    // A file its user may not read means nothing to root, so the program runs as nobody where the
    // test is root, on a tree that nobody owns (a replacement must keep the owner, which only
    // the owner or root can do).
    fs::permissions(m_scratch.Root(), fs::perms::others_read | fs::perms::others_exec,
                    std::filesystem::perm_options::add);
    const bool root = ::geteuid() == 0;
    const RunningAs nobody(root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "");
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.mode));
        Outcome outcomes[2];
        std::vector<std::pair<std::string, std::string>> after[2];
        const char* jobs[2] = {"1", "8"};
        for (int run = 0; run < 2; ++run) {
            // One place for both runs, since messages name the .editorconfig by its path.
            const fs::path tree = m_scratch.Root() / "tree";
            fs::remove_all(tree);
            fs::create_directories(tree);
            Arguments arguments = row.mode + Arguments{"-j", jobs[run]};
            arguments = arguments + PutMixedTree(tree);
            if (row.standardInput) {
                arguments = arguments + Arguments{"-", "-"};
            }
#if !defined(_WIN32)
            if (root) {
                for (const auto& entry : fs::recursive_directory_iterator(tree)) {
                    if (entry.path().filename() != "locked.txt") {
                        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
                    }
                }
                ASSERT_EQ(::chown(tree.c_str(), 65534, 65534), 0);
            }
#endif
            const CurrentDirectory inTree(tree);
            outcomes[run] = Run(arguments, input);
            after[run] = Contents(tree);
        }
        EXPECT_EQ(outcomes[1].status, outcomes[0].status);
        // Files that fail: trouble for a check, a failure for --in-place.
        EXPECT_EQ(outcomes[0].status, row.mode[0] == "--in-place" ? 1 : 2);
        EXPECT_TRUE(outcomes[1].out == outcomes[0].out) << "standard output differs";
        EXPECT_EQ(outcomes[1].err, outcomes[0].err);
        EXPECT_TRUE(after[1] == after[0]) << "the trees differ afterwards";
        // What was compared says something: names or diffs, and notes and failures.
        EXPECT_NE(outcomes[0].err.find("missing6.txt"), std::string::npos);
        if (row.mode[0] == "--in-place") {
            EXPECT_EQ(outcomes[0].out, "");
        } else {
            EXPECT_NE(outcomes[0].out.find("large20.txt"), std::string::npos);
        }
    }
}

TEST_F(CommandLineTest, StandardInputNamedTwiceIsReadOnce) {
    // The first naming reads it to its end and closes it; the second is the same file again, and
    // its descriptor may by then belong to another file of the run.
    const std::string input = Write("input.txt", "\tx\n");
    const std::string tabs = Write("tabs.txt", "\ty\n");
    for (const std::string mode : {"--check", "--diff"}) {
        SCOPED_TRACE(mode);
        const Outcome twice = Run({mode, "-", tabs, "-"}, input);
        const Outcome once = Run({mode, "-", tabs}, input);
        EXPECT_EQ(twice.status, 1);
        EXPECT_EQ(twice.out, once.out);
        EXPECT_EQ(twice.err, "");
    }
}
