// The real program killed in the middle of a conversion: nothing it can do about SIGKILL, so the
// old output must be whole because it was never touched, and the temporary file that remains must
// be recognisable and harmless to the next run. The signals that ask a program to stop (SIGTERM,
// SIGINT, SIGHUP) must leave nothing behind, and still end it by the same signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
namespace testsupport = morvantel::testsupport;

// Starts the program with the given arguments and standard input, and standard error where error
// is a descriptor, and returns its process id.
pid_t Start(const std::vector<std::string>& arguments, int input, int error = -1) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(input, STDIN_FILENO) != STDIN_FILENO ||
            (error >= 0 && ::dup2(error, STDERR_FILENO) != STDERR_FILENO)) {
            ::_exit(126);
        }
        // The test's own runner may ignore SIGPIPE; the program must meet it as a shell gives it.
        ::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(MORVANTEL_CLI)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(MORVANTEL_CLI, argv.data());
        ::_exit(127);
    }
    return child;
}

int Wait(pid_t child) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

// The names in the folder other than the given one, in order.
std::vector<std::string> Others(const fs::path& folder, const std::string& known) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != known) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether name is that of a temporary file beside target: a dot, target's name, ".morvantel-" and
// six letters or digits.
bool IsTemporaryNameOf(const std::string& name, const std::string& target) {
    const std::string prefix = "." + target + ".morvantel-";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
           std::all_of(name.begin() + std::ssize(prefix), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

TEST(InterruptedConversion, KilledProgramLeavesTheOldOutputWhole) {
    const testsupport::ScratchDir scratch("morvantel-killed");
    const std::string old = "old\tcontents\r\n";
    const std::string output = scratch.Write("out.txt", old);

    // The test feeds the program's standard input itself, so it knows the program is midway:
    // input is still coming and converted bytes have reached the temporary file.
    int feed[2];
    ASSERT_EQ(::pipe(feed), 0);
    const pid_t child = Start({"--to-spaces", "-", output}, feed[0]);
    ::close(feed[0]);
    // A program that ends early must show up as a failed write here, not end the test.
    const auto previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    std::string chunk;
    while (chunk.size() < (64u << 10)) {
        chunk += "x\ty \t z\n";
    }
    std::vector<std::string> temporaries;
    for (int round = 0; round < 256 && temporaries.empty(); ++round) {
        if (::write(feed[1], chunk.data(), chunk.size()) != ssize_t(chunk.size())) {
            break;
        }
        for (const std::string& name : Others(scratch.Root(), "out.txt")) {
            if (fs::file_size(scratch.Root() / name) > 0) {
                temporaries.push_back(name);
            }
        }
    }
    ::kill(child, SIGKILL);
    const int status = Wait(child);
    ::close(feed[1]);
    std::signal(SIGPIPE, previousPipeHandler);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    EXPECT_EQ(testsupport::ReadFile(output), old);
    // Nothing but the temporary file, under a name that says whose it is.
    ASSERT_EQ(temporaries.size(), 1u);
    const std::vector<std::string> left = Others(scratch.Root(), "out.txt");
    EXPECT_EQ(left, temporaries);
    EXPECT_TRUE(IsTemporaryNameOf(left[0], "out.txt")) << left[0];

    // The next run makes a temporary file of its own and leaves the old one alone.
    const std::string input = scratch.Write("in.txt", "a\tb\n");
    const int nothing = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(nothing, 0);
    const int again = Wait(Start({"--to-spaces", input, output}, nothing));
    ::close(nothing);
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << "status " << again;
    EXPECT_EQ(testsupport::ReadFile(output), "a   b\n");
    EXPECT_EQ(Others(scratch.Root(), "out.txt"), (std::vector<std::string>{left[0], "in.txt"}));
}

TEST(InterruptedConversion, KilledConversionInPlaceLeavesTheFileWhole) {
    const testsupport::ScratchDir scratch("morvantel-killed-in-place");
    const int nothing = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(nothing, 0);
    // The program is killed once its temporary file has grown: midway through the conversion,
    // or while the converted text is flushed to the disk, before it takes the file's place. A
    // file so small that the program finishes before that is seen is made larger and tried again.
    std::string text;
    std::string path;
    std::vector<std::string> temporaries;
    for (std::size_t size = 32u << 20; size <= (256u << 20) && temporaries.empty(); size *= 2) {
        while (text.size() < size) {
            text += "x\ty \t z\n";
        }
        path = scratch.Write("file.txt", text);
        const pid_t child = Start({"--in-place", path}, nothing);
        int status = 0;
        while (temporaries.empty() && ::waitpid(child, &status, WNOHANG) == 0) {
            for (const std::string& name : Others(scratch.Root(), "file.txt")) {
                std::error_code error;
                if (fs::file_size(scratch.Root() / name, error) > 0) {
                    temporaries.push_back(name);
                }
            }
        }
        if (!temporaries.empty()) {
            ::kill(child, SIGKILL);
            status = Wait(child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }
    ASSERT_EQ(temporaries.size(), 1u) << "the program always finished before it could be killed";
    EXPECT_TRUE(testsupport::ReadFile(path) == text) << "the file has changed";
    EXPECT_EQ(Others(scratch.Root(), "file.txt"), temporaries);
    EXPECT_TRUE(IsTemporaryNameOf(temporaries[0], "file.txt")) << temporaries[0];

    // The next run converts the file and leaves the other program's temporary file alone.
    const int again = Wait(Start({"--in-place", path}, nothing));
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << "status " << again;
    EXPECT_EQ(Others(scratch.Root(), "file.txt"), temporaries);
    const int check = Wait(Start({"--check", path}, nothing));
    EXPECT_TRUE(WIFEXITED(check) && WEXITSTATUS(check) == 0) << "status " << check;
    ::close(nothing);
}

// Each row stops a conversion of standard input into a file, once its temporary file holds
// converted bytes, with a signal that asks it to stop.
TEST(InterruptedConversion, StoppedProgramRemovesItsTemporaryFiles) {
    struct Row {
        int signal;
        bool outputExists;
    };
    const Row rows[] = {
        {SIGTERM, true},  {SIGINT, true},  {SIGHUP, true},
        {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false},
    };
    const auto previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    std::string chunk;
    while (chunk.size() < (64u << 10)) {
        chunk += "x\ty \t z\n";
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << row.signal << ", output exists " << row.outputExists);
        const testsupport::ScratchDir scratch("morvantel-stopped");
        const std::string old = "old\tcontents\r\n";
        const std::string output =
            row.outputExists ? scratch.Write("out.txt", old) : scratch.Path("out.txt");
        int feed[2];
        ASSERT_EQ(::pipe(feed), 0);
        const pid_t child = Start({"--to-spaces", "-", output}, feed[0]);
        ::close(feed[0]);
        bool midway = false;
        for (int round = 0; round < 256 && !midway; ++round) {
            if (::write(feed[1], chunk.data(), chunk.size()) != ssize_t(chunk.size())) {
                break;
            }
            for (const std::string& name : Others(scratch.Root(), "out.txt")) {
                std::error_code error;
                midway = midway || fs::file_size(scratch.Root() / name, error) > 0;
            }
        }
        ::kill(child, row.signal);
        const int status = Wait(child);
        ::close(feed[1]);
        ASSERT_TRUE(midway) << "no temporary file was seen";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << "status " << status;
        // The new output that the program made and never filled goes with its temporary file.
        EXPECT_EQ(Others(scratch.Root(), "out.txt"), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(output), row.outputExists);
        if (row.outputExists) {
            EXPECT_EQ(testsupport::ReadFile(output), old);
        }
    }
    std::signal(SIGPIPE, previousPipeHandler);
}

TEST(InterruptedConversion, StoppedConversionInPlaceRemovesItsTemporaryFile) {
    const testsupport::ScratchDir scratch("morvantel-stopped-in-place");
    const int nothing = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(nothing, 0);
    // As above: stopped once its temporary file has grown, with a larger file where the program
    // finished before that was seen.
    std::string text;
    std::string path;
    bool stopped = false;
    for (std::size_t size = 32u << 20; size <= (256u << 20) && !stopped; size *= 2) {
        while (text.size() < size) {
            text += "x\ty \t z\n";
        }
        path = scratch.Write("file.txt", text);
        const pid_t child = Start({"--in-place", path}, nothing);
        int status = 0;
        while (!stopped && ::waitpid(child, &status, WNOHANG) == 0) {
            for (const std::string& name : Others(scratch.Root(), "file.txt")) {
                std::error_code error;
                stopped = stopped || fs::file_size(scratch.Root() / name, error) > 0;
            }
        }
        if (stopped) {
            ::kill(child, SIGTERM);
            status = Wait(child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }
    ::close(nothing);
    ASSERT_TRUE(stopped) << "the program always finished before it could be stopped";
    EXPECT_TRUE(testsupport::ReadFile(path) == text) << "the file has changed";
    EXPECT_EQ(Others(scratch.Root(), "file.txt"), std::vector<std::string>{});
}

TEST(InterruptedConversion, OutputChangedDuringTheConversionIsLeftAsItNowIs) {
    // Another program appends to the output while the program still reads its input: the
    // output must keep what was appended, and the program must say so and fail.
    const testsupport::ScratchDir scratch("morvantel-changed-output");
    const std::string output = scratch.Write("out.txt", "old\n");
    // The program must not hold the writing end itself, or its input would never end.
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    const pid_t child = Start({"--to-spaces", "-", output}, feed[0]);
    ::close(feed[0]);
    const std::string line = "a\tb\n";
    ASSERT_EQ(::write(feed[1], line.data(), line.size()), ssize_t(line.size()));
    // The program has opened the output once its temporary file is there.
    for (int round = 0; round < 5000 && Others(scratch.Root(), "out.txt").empty(); ++round) {
        ::usleep(1000);
    }
    ASSERT_FALSE(Others(scratch.Root(), "out.txt").empty()) << "no temporary file was seen";
    const int appender = ::open(output.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appender, 0);
    ASSERT_EQ(::write(appender, "appended\n", 9), 9);
    ::close(appender);
    ::close(feed[1]);
    const int status = Wait(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(testsupport::ReadFile(output), "old\nappended\n");
    EXPECT_EQ(Others(scratch.Root(), "out.txt"), std::vector<std::string>{});
}

}  // namespace

namespace {

// Whether name is that of a temporary file beside any file.
bool IsTemporaryName(const std::string& name) {
    const std::size_t mark = name.rfind(".morvantel-");
    return name.starts_with('.') && mark != std::string::npos &&
           IsTemporaryNameOf(name, name.substr(1, mark - 1));
}

}  // namespace

// Many files converted side by side, stopped or killed while some are done and others are not:
// each file holds its old text or the whole new one, and a signal that asks the program to stop
// leaves no temporary file behind, whichever thread was making or removing one when it came.
TEST(InterruptedConversion, StoppedParallelConversionInPlaceLeavesEachFileOldOrNew) {
    const testsupport::ScratchDir scratch("morvantel-stopped-parallel");
    const int nothing = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(nothing, 0);
    std::string text;
    while (text.size() < (256u << 10)) {
        text += "x\ty \t z\n";
    }
    const std::string reference = scratch.Write("reference", text);
    ASSERT_EQ(Wait(Start({"--in-place", reference}, nothing)), 0);
    const std::string converted = testsupport::ReadFile(reference);
    fs::remove(reference);
    ASSERT_NE(converted, text);

    constexpr int kFiles = 200;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back(scratch.Path("f" + std::to_string(i) + ".txt"));
    }
    for (const int signal : {SIGTERM, SIGINT, SIGKILL, SIGTERM, SIGTERM}) {
        SCOPED_TRACE(testing::Message() << "signal " << signal);
        for (const std::string& path : paths) {
            testsupport::WriteFile(path, text);
        }
        std::vector<std::string> arguments{"--in-place", "-j", "8"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        const pid_t child = Start(arguments, nothing);
        // Stopped once the first file has its new text: by then the other threads are midway.
        int status = 0;
        bool midway = false;
        while (!midway && ::waitpid(child, &status, WNOHANG) == 0) {
            std::error_code error;
            midway = fs::file_size(paths[0], error) == converted.size();
        }
        if (!midway) {
            ADD_FAILURE() << "the program finished before it could be stopped";
            continue;
        }
        ::kill(child, signal);
        status = Wait(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        int done = 0;
        for (const std::string& path : paths) {
            const std::string now = testsupport::ReadFile(path);
            EXPECT_TRUE(now == text || now == converted) << path << " is neither old nor new";
            done += now == converted ? 1 : 0;
        }
        EXPECT_LT(done, kFiles) << "the program was stopped only after its last file";
        const std::vector<std::string> left = Others(scratch.Root(), "");
        for (const std::string& name : left) {
            if (name.starts_with('.')) {
                EXPECT_EQ(signal, SIGKILL) << name << " was left behind";
                EXPECT_TRUE(IsTemporaryName(name)) << name;
                fs::remove(scratch.Root() / name);
            }
        }
    }
    ::close(nothing);
}

// A standard error whose reader has gone, as behind `2>&1 | head -1`, kills the program with
// SIGPIPE at its next message. The files converted before it, whose new texts wait in their
// temporary files for the batch to be put in place, are left old, and the temporary files are
// removed, as for the signals that ask a program to stop; it still dies of SIGPIPE, as a
// pipeline expects.
TEST(InterruptedConversion, AStandardErrorWhoseReaderHasGoneLeavesNoTemporaryFile) {
    const testsupport::ScratchDir scratch("morvantel-broken-pipe");
    std::vector<std::string> arguments{"--in-place", "-j", "1"};
    for (int i = 0; i < 5; ++i) {
        arguments.push_back(scratch.Write("f" + std::to_string(i) + ".txt", "a\tb\n"));
    }
    // Not text: its note is the first message the program writes.
    arguments.push_back(scratch.Write("image.bin", std::string("\x89PNG\0\t", 6)));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(nothing, 0);
    const pid_t child = Start(arguments, nothing, ends[1]);
    ::close(ends[1]);
    ::close(nothing);
    const int status = Wait(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
    for (int i = 0; i < 5; ++i) {
        const std::string now = testsupport::ReadFile(arguments[3 + i]);
        EXPECT_TRUE(now == "a\tb\n" || now == "a   b\n") << arguments[3 + i] << ": " << now;
    }
    EXPECT_EQ(
        Others(scratch.Root(), ""),
        (std::vector<std::string>{"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt", "image.bin"}));
}
