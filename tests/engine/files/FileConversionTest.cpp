#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/FileConversion.h"
#include "engine/plain/Reference.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScratchDir.h"

#if defined(_WIN32)
#include "engine/files/win32/WinApi.h"
#include "engine/unicode/Utf16.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvantel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testsupport::FsPath;
using testsupport::ReadFile;

#if defined(_WIN32)
using win32::UniqueHandle;

// The file's name in the 8.3 form that Windows keeps beside a long name.
std::string ShortName(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    std::wstring shortName(wide.size() + 1, L'\0');
    const DWORD length =
        ::GetShortPathNameW(wide.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    EXPECT_GT(length, 0u) << "GetShortPathNameW failed with " << ::GetLastError();
    shortName.resize(std::min<std::size_t>(length, shortName.size()));
    return Utf8FromWide(shortName);
}

std::string Replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return text;
}

// Opens a file as another program would, with the access and sharing that program chose.
UniqueHandle Hold(const std::string& path, DWORD access, DWORD share) {
    UniqueHandle handle(::CreateFileW(WideFromUtf8(path).c_str(), access, share, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(handle) << path << ": CreateFileW failed with " << ::GetLastError();
    return handle;
}

// Puts handles in place of this process's standard input and output for one conversion from and
// to the standard streams, and puts the originals back afterwards. The conversion closes the
// handles it was given.
class StandardStreamsReplaced {
public:
    StandardStreamsReplaced(HANDLE input, HANDLE output)
        : m_savedInput(::GetStdHandle(STD_INPUT_HANDLE)),
          m_savedOutput(::GetStdHandle(STD_OUTPUT_HANDLE)) {
        EXPECT_TRUE(::SetStdHandle(STD_INPUT_HANDLE, input));
        EXPECT_TRUE(::SetStdHandle(STD_OUTPUT_HANDLE, output));
    }
    StandardStreamsReplaced(const StandardStreamsReplaced&) = delete;
    StandardStreamsReplaced& operator=(const StandardStreamsReplaced&) = delete;
    ~StandardStreamsReplaced() {
        ::SetStdHandle(STD_INPUT_HANDLE, m_savedInput);
        ::SetStdHandle(STD_OUTPUT_HANDLE, m_savedOutput);
    }

private:
    HANDLE m_savedInput;
    HANDLE m_savedOutput;
};
#endif

class FileConversionTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        return m_scratch.Write(name, bytes);
    }
    static std::string Read(const std::string& path) { return ReadFile(path); }

    // The temporary files of output replacements that are still in the scratch folder or below:
    // after a conversion that has ended, successful or not, there must be none.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(m_scratch.Root())) {
            const std::string name = testsupport::Utf8Path(entry.path().filename());
            if (name.find(".morvantel-") != std::string::npos) {
                found.push_back(name);
            }
        }
        return found;
    }

    bool Run(const std::string& input, const std::string& output,
             Direction direction = Direction::TabToSpace, int width = 4) {
        return ConvertFile(input, output, {direction, width, LineEnding::CrLf}, messages);
    }

    testsupport::RecordingMessages messages;

private:
    testsupport::ScratchDir m_scratch{"morvantel"};
};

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
        Write("out.txt", "old contents that must go");
        ASSERT_TRUE(Run(Write("in.txt", c.input), output, c.direction));
        EXPECT_EQ(Read(output), c.output);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileConversionTest, RefusesOneFileUnderTwoNames) {
    const std::string contents = "keep\tme\n";
    // A long name, so that its 8.3 short form differs from it.
    const std::string input = Write("Long Input Name.txt", contents);
    fs::create_hard_link(FsPath(input), FsPath(Path("hard.txt")));
    fs::create_directories(FsPath(Path("sub")));
    std::vector<std::string> names = {
        input,
        Path("hard.txt"),
        Path("./Long Input Name.txt"),
        Path("sub/../Long Input Name.txt"),
    };
#if defined(_WIN32)
    names.push_back(UpperCase(input));
    names.push_back(ShortName(input));
    names.push_back(Path(".\\Long Input Name.txt"));
    names.push_back(Path("sub\\..\\Long Input Name.txt"));
    names.push_back(Replaced(input, '\\', '/'));
    EXPECT_NE(ShortName(input), input);
#else
    fs::create_symlink(input, Path("soft.txt"));
    names.push_back(Path("soft.txt"));
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Either end may be the other name: the output is opened, not read, and must be seen
        // to be the input before it is emptied.
        for (const auto& [from, to] : {std::pair(input, name), std::pair(name, input)}) {
            messages.shown.clear();
            EXPECT_FALSE(Run(from, to));
            EXPECT_EQ(messages.shown, std::vector<std::string>{"入出力ファイルが同一です."});
            EXPECT_EQ(Read(input), contents);
        }
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(FileConversionTest, HardLinkedOutputIsWrittenInPlace) {
    // A new file put in place of one of two names would part them: the other name would keep the
    // old contents. Writing in place lets both names see the new ones.
    const std::string output = Write("out.txt", "old contents that must go");
    fs::create_hard_link(FsPath(output), FsPath(Path("other name.txt")));
    EXPECT_TRUE(Run(Write("in.txt", "a\tb\n"), output));
    EXPECT_EQ(Read(output), "a   b\r\n");
    EXPECT_EQ(Read(Path("other name.txt")), "a   b\r\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_TRUE(messages.shown.empty());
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
    EXPECT_EQ(Read(output), "untouched");
}

// A file that a walk found is opened without a look at its path first. Whatever the path names
// by the time it is opened (the walk saw a regular file, but a FIFO or a device may have taken its
// place since), a check must say of it what it says of the same path given, and must never wait
// for a FIFO's writer. The unreadable file is readable to root, and then both read it.
TEST_F(FileConversionTest, FoundFileIsCheckedAsTheSamePathGiven) {
    Write("tabs.txt", "a\tb\n");
    Write("spaces.txt", "a   b\n");
    Write("Makefile", "all:\n\tcc\n");
    const std::string unreadable = Write("unreadable.txt", "a\tb\n");
    fs::permissions(FsPath(unreadable), fs::perms::none);
    fs::create_directories(FsPath(Path("folder")));
    std::vector<std::string> paths = {Path("tabs.txt"), Path("spaces.txt"), Path("Makefile"),
                                      unreadable,       Path("folder"),     Path("missing.txt")};
#if !defined(_WIN32)
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    paths.insert(paths.end(), {fifo, "/dev/null", "/proc/self/mem"});
#endif
    ConversionOptions options;
    options.lineEnding = LineEnding::Keep;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        testsupport::RecordingMessages given;
        const FileVerdict givenVerdict =
            CheckConversion(Endpoint::Path(path), options, Safeguards::On, given);
        testsupport::RecordingMessages found;
        std::future<FileVerdict> foundVerdict = std::async(std::launch::async, [&] {
            return CheckConversion(Endpoint::FoundFile(path), options, Safeguards::On, found);
        });
        if (foundVerdict.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the check waits for a writer";
#if !defined(_WIN32)
            // A writer lets the check go on, so that the test can end.
            const int writer = ::open(fifo.c_str(), O_RDWR);
            foundVerdict.wait();
            ::close(writer);
#endif
        }
        EXPECT_EQ(foundVerdict.get(), givenVerdict);
        EXPECT_EQ(found.shown, given.shown);
    }
    fs::permissions(FsPath(unreadable), fs::perms::owner_all);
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

#if !defined(_WIN32)
TEST_F(FileConversionTest, ReportsAFullDisk) {
    const std::string input = Write("in.txt", std::string(1 << 20, '\t'));
    EXPECT_FALSE(Run(input, "/dev/full"));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"/dev/full を書き込めません."});
}

TEST_F(FileConversionTest, ReportsAFailedRead) {
    // Reading this process's memory from address 0 fails with an I/O error, a real read failure
    // on a file that opens without trouble. An output that existed keeps its old contents; a new
    // one is not left behind empty.
    const std::string output = Path("out.txt");
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "existing output" : "new output");
        messages.shown.clear();
        fs::remove(FsPath(output));
        if (existed) {
            Write("out.txt", "old\tcontents\n");
        }
        EXPECT_FALSE(Run("/proc/self/mem", output));
        EXPECT_EQ(messages.shown, std::vector<std::string>{"/proc/self/mem を読み込めません."});
        EXPECT_EQ(fs::exists(FsPath(output)), existed);
        if (existed) {
            EXPECT_EQ(Read(output), "old\tcontents\n");
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

TEST_F(FileConversionTest, DevicesMayServeAsBothEnds) {
    EXPECT_TRUE(Run("/dev/null", "/dev/../dev/null"));
    EXPECT_TRUE(messages.shown.empty());
}
#else
TEST_F(FileConversionTest, DevicesMayServeAsBothEnds) {
    EXPECT_TRUE(Run("NUL", "nul"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileConversionTest, HonoursHowOtherProgramsShareTheirFiles) {
    // Another program holds the input or the output open. Only one that keeps others from
    // writing (or, for the input, from reading) stops the conversion; the file it holds stays
    // as it was.
    const struct {
        const char* what;
        bool holdsInput;
        DWORD access;
        DWORD share;
        const char* suffix;  // nullptr when the conversion goes through
    } cases[] = {
        {"a reader that lets nobody write", false, GENERIC_READ, FILE_SHARE_READ,
         " を書き込めません."},
        {"a writer that shares nothing", false, GENERIC_WRITE, 0, " を書き込めません."},
        // Written in place, since the reader keeps the file from being renamed over.
        {"a reader that lets others write", false, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         nullptr},
        // Replaced, since the reader lets the file be renamed over.
        {"a reader that shares everything", false, GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr},
        {"an editor still writing the input", true, GENERIC_WRITE, FILE_SHARE_READ, nullptr},
        {"a program that lets nobody read the input", true, GENERIC_READ, 0,
         " がオープンできません."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        const std::string input = Write("in.txt", "a\tb\n");
        const std::string output = Write("out.txt", "untouched");
        const std::string held = c.holdsInput ? input : output;
        {
            const UniqueHandle holder = Hold(held, c.access, c.share);
            EXPECT_EQ(Run(input, output), c.suffix == nullptr);
        }
        if (c.suffix == nullptr) {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(Read(output), "a   b\r\n");
        } else {
            EXPECT_EQ(messages.shown, std::vector<std::string>{held + c.suffix});
            EXPECT_EQ(Read(output), "untouched");
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

TEST_F(FileConversionTest, ReplacedOutputKeepsItsAttributes) {
    // The new contents are written beside the output and put in its place; the file that the
    // user sees keeps its attributes, as if it had been written in place.
    const std::string output = Write("out.txt", "old contents that must go");
    const std::wstring wide = WideFromUtf8(output);
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), kKept | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(Run(Write("in.txt", "a\tb\n"), output));
    EXPECT_EQ(Read(output), "a   b\r\n");
    EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & kKept, kKept);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileConversionTest, NamesNeedNoCodePage) {
    // Japanese names with blanks, and a letter that the Japanese ANSI code page lacks: a path
    // passed to the system in that code page instead of UTF-16 would lose it.
    const std::string input = Write("入力 ファイル ü.txt", "a\tb\n");
    const std::string output = Path("出力 ファイル ü.txt");
    EXPECT_TRUE(Run(input, output));
    EXPECT_EQ(Read(output), "a   b\r\n");

    const std::string missing = Path("存在しない ファイル ü.txt");
    EXPECT_FALSE(Run(missing, output));
    EXPECT_EQ(messages.shown, std::vector<std::string>{missing + " がオープンできません."});
}

TEST_F(FileConversionTest, PathsLongerThanTheClassicLimit) {
    // Past 260 characters a path works only in the system's own form, which the system no longer
    // cleans, so the path also goes through "/" and "..".
    const std::string folder(100, 'd');
    std::vector<std::string> folders;
    std::string deep = Path("");
    for (int level = 0; level < 3; ++level) {
        deep += folder + "\\";
        folders.push_back(deep);
    }
    const std::string input = deep + "in.txt";
    // The standard library's own removal of the scratch folder stops at such paths, so this test
    // removes what it made, in the system's form, however it ends.
    struct Cleanup {
        std::vector<std::string> files;
        std::vector<std::string> folders;
        ~Cleanup() {
            // A leftover in the temporary folder is no test failure.
            for (const std::string& file : files) {
                ::DeleteFileW((L"\\\\?\\" + WideFromUtf8(file)).c_str());
            }
            for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
                ::RemoveDirectoryW((L"\\\\?\\" + WideFromUtf8(*folder)).c_str());
            }
        }
    } cleanup{{input, deep + "out.txt"}, folders};
    for (const std::string& made : folders) {
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + WideFromUtf8(made)).c_str(), nullptr))
            << ::GetLastError();
    }
    testsupport::WriteFile("\\\\?\\" + input, "a\tb\n");
    const std::string output = deep + "../" + folder + "/out.txt";
    ASSERT_GT(output.size(), 300u);
    EXPECT_TRUE(Run(input, output));
    EXPECT_EQ(ReadFile("\\\\?\\" + deep + "out.txt"), "a   b\r\n");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(Run(input, deep + "..\\" + folder + "\\in.txt"));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"入出力ファイルが同一です."});
}

TEST_F(FileConversionTest, StandardStreamsPassBytesThroughPipes) {
    // A pipe ends with a failed read once its writer has gone, which is the end of the input,
    // not a read failure; its bytes pass unchanged, CR, LF and zero bytes alike.
    std::string text;
    for (int line = 0; text.size() < (1u << 20); ++line) {
        text += std::string(static_cast<std::size_t>(line % 7), ' ') + "x\ty\0\r \tz\n"s;
    }
    HANDLE inRead = nullptr;
    HANDLE inWrite = nullptr;
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&inRead, &inWrite, nullptr, 0));
    ASSERT_TRUE(::CreatePipe(&outRead, &outWrite, nullptr, 0));
    std::thread writer([&, writing = UniqueHandle(inWrite)] {
        DWORD put = 0;
        ::WriteFile(writing.Get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    });
    std::string converted;
    std::thread reader([&, reading = UniqueHandle(outRead)] {
        char buffer[4096];
        for (DWORD got = 0;
             ::ReadFile(reading.Get(), buffer, sizeof buffer, &got, nullptr) && got;) {
            converted.append(buffer, got);
        }
    });
    bool done = false;
    {
        const StandardStreamsReplaced streams(inRead, outWrite);
        done = Convert(Endpoint::StandardStream("in"), Endpoint::StandardStream("out"),
                       {Direction::TabToSpace, 4, LineEnding::Lf}, messages);
    }
    writer.join();
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(converted == ConvertTextReference(text, {Direction::TabToSpace, 4, LineEnding::Lf}))
        << "output differs";
}

TEST_F(FileConversionTest, ReportsFailedReadsAndWritesOfTheStandardStreams) {
    const std::string input = Write("in.txt", std::string(1 << 20, '\t'));
    // A pipe whose reader has gone takes no more bytes, as when a filter's reader quits early.
    HANDLE pipeRead = nullptr;
    HANDLE pipeWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&pipeRead, &pipeWrite, nullptr, 0));
    ::CloseHandle(pipeRead);
    {
        const StandardStreamsReplaced streams(::GetStdHandle(STD_INPUT_HANDLE), pipeWrite);
        EXPECT_FALSE(Convert(Endpoint::Path(input), Endpoint::StandardStream("標準出力"),
                             {Direction::TabToSpace, 4, LineEnding::CrLf}, messages));
    }
    EXPECT_EQ(messages.shown, std::vector<std::string>{"標準出力 を書き込めません."});

    // A handle that was opened for writing only cannot be read, though it is open and tells
    // what it is. An output that existed keeps its old contents; a new one is not left behind.
    const std::string output = Path("out.txt");
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "existing output" : "new output");
        messages.shown.clear();
        fs::remove(FsPath(output));
        if (existed) {
            Write("out.txt", "old\tcontents\n");
        }
        UniqueHandle writeOnly =
            Hold(input, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
        {
            const StandardStreamsReplaced streams(writeOnly.Release(),
                                                  ::GetStdHandle(STD_OUTPUT_HANDLE));
            EXPECT_FALSE(Convert(Endpoint::StandardStream("標準入力"), Endpoint::Path(output),
                                 {Direction::TabToSpace, 4, LineEnding::CrLf}, messages));
        }
        EXPECT_EQ(messages.shown, std::vector<std::string>{"標準入力 を読み込めません."});
        EXPECT_EQ(fs::exists(FsPath(output)), existed);
        if (existed) {
            EXPECT_EQ(Read(output), "old\tcontents\n");
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}
#endif

}  // namespace
}  // namespace morvantel
