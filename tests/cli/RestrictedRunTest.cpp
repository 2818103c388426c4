// The real program started as a shell can start it and the other tests of the program cannot:
// with some of its standard streams closed, as `2>&-` or `>&-` leave them, or as a user without
// the power that root has over permissions. With a stream closed, the first file the program
// opens would get the closed descriptor, and a message meant for the stream would be written
// into that file.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "res/Language.h"
#include "tests/support/ScratchDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace testsupport = morvantel::testsupport;
using morvantel::texts::Language;

// Who runs the program: this test's own user, or one without the power to write a read-only
// folder, which root has.
enum class User { Same, Unprivileged };

// Whether the program sees the system's devices, or an empty /dev of its own, where it finds no
// null device to open.
enum class Devices { Shown, Hidden };

// The exit status of a child that could not hide the devices, which needs root's powers.
constexpr int kCannotHideDevices = 125;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class RestrictedRunTest : public testing::Test {
protected:
    // Runs the program with standard input from stdinPath and the other two streams into files,
    // then closes the descriptors named in closed before the program starts.
    Outcome Run(const std::vector<std::string>& arguments, const std::vector<int>& closed,
                const std::string& stdinPath, Language language, User user = User::Same,
                Devices devices = Devices::Shown) {
        uid_t uid = ::geteuid();
        gid_t gid = ::getegid();
        if (user == User::Unprivileged && uid == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr) {
                ADD_FAILURE() << "no user nobody to run as";
                return {};
            }
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
        }
        // The language comes from LC_ALL alone, as in the other tests of the program.
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry(*variable);
            if (!entry.starts_with("LANG") && !entry.starts_with("LC_")) {
                environment.emplace_back(entry);
            }
        }
        environment.push_back(language == Language::Japanese ? "LC_ALL=ja_JP.UTF-8" : "LC_ALL=C");
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::vector<char*> argv{const_cast<char*>(MORVANTEL_CLI)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);

        const std::string outPath = m_scratch.Path("stdout");
        const std::string errPath = m_scratch.Path("stderr");
        const pid_t child = ::fork();
        if (child == 0) {
            const int in = ::open(stdinPath.c_str(), O_RDONLY);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) != 0 || ::dup2(out, 1) != 1 ||
                ::dup2(err, 2) != 2) {
                ::_exit(126);
            }
            ::close(in);
            ::close(out);
            ::close(err);
            if (devices == Devices::Hidden &&
                (::unshare(CLONE_NEWNS) != 0 ||
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)) {
                ::_exit(kCannotHideDevices);
            }
            if (uid != ::geteuid() &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
                ::_exit(126);
            }
            for (const int fd : closed) {
                ::close(fd);
            }
            ::execve(MORVANTEL_CLI, argv.data(), envp.data());
            ::_exit(127);
        }
        int raw = 0;
        EXPECT_EQ(::waitpid(child, &raw, 0), child);
        Outcome outcome;
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = testsupport::ReadFile(outPath);
        outcome.err = testsupport::ReadFile(errPath);
        return outcome;
    }

    testsupport::ScratchDir m_scratch{"morvantel-restricted"};
};

TEST_F(RestrictedRunTest, AClosedStreamNeverLeadsIntoAFile) {
    const std::string kept = "keep\tme\n";
    // A folder that the program may read but not write, with a file in it that it may write: a
    // conversion in place cannot make its temporary file there and must say so.
    const std::string folder = m_scratch.Path("read-only");
    fs::create_directories(folder);
    const std::string inFolder = m_scratch.Write("read-only/f.txt", kept);
    ASSERT_EQ(::chmod(inFolder.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const std::string file = m_scratch.Path("f.txt");
    const std::string input = m_scratch.Path("in.txt");
    const std::string output = m_scratch.Path("out.txt");

    const struct {
        const char* shown;
        std::vector<std::string> arguments;
        std::vector<int> closed;
        std::string stdinPath;
        User user;
        int status;
        std::string err;  // when standard error is open
    } cases[] = {
        // The output opened for writing would be descriptor 2 and get the refusal.
        {"- f.txt < f.txt 2>&-", {"-", file}, {2}, file, User::Same, 1, ""},
        {"--in-place read-only/f.txt 2>&-",
         {"--in-place", inFolder},
         {2},
         "/dev/null",
         User::Unprivileged,
         1,
         ""},
        // Nothing may be written where standard output was closed, and the program says so.
        {"in.txt - >&-",
         {input, "-"},
         {1},
         "/dev/null",
         User::Same,
         1,
         "morvantel-cli: standard output cannot be written.\n"},
        {"- out.txt <&-",
         {"-", output},
         {0},
         "/dev/null",
         User::Same,
         1,
         "morvantel-cli: standard input cannot be read.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        testsupport::WriteFile(file, kept);
        testsupport::WriteFile(input, kept);
        testsupport::WriteFile(inFolder, kept);
        const Outcome outcome = Run(c.arguments, c.closed, c.stdinPath, Language::English, c.user);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(testsupport::ReadFile(file), kept);
        EXPECT_EQ(testsupport::ReadFile(inFolder), kept);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
}

// The message for a closed standard output in the other language as well.
TEST_F(RestrictedRunTest, AClosedOutputIsToldInTheUsersLanguage) {
    const std::string input = m_scratch.Write("in.txt", "a\tb\n");
    const Outcome outcome = Run({input, "-"}, {1}, "/dev/null", Language::Japanese);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "morvantel-cli: 標準出力 を書き込めません.\n");
}

// A user who may not read or write a file is told so.
TEST_F(RestrictedRunTest, PermissionDeniedIsSaid) {
    const std::string unreadable = m_scratch.Write("unreadable.txt", "\tx\n");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    const std::string readOnly = m_scratch.Write("read-only.txt", "\tx\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string output = m_scratch.Path("out.txt");
    // A file that this user may write, in a folder that it may not.
    const std::string lockedFolder = m_scratch.Path("locked");
    fs::create_directories(lockedFolder);
    const std::string inLockedFolder = m_scratch.Write("locked/f.txt", "\tx\n");
    ASSERT_EQ(::chmod(inLockedFolder.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(lockedFolder.c_str(), 0555), 0);
    const struct {
        std::vector<std::string> arguments;
        Language language;
        std::string err;
    } cases[] = {
        {{unreadable, output},
         Language::English,
         "morvantel-cli: " + unreadable + " cannot be opened. Permission denied.\n"},
        {{"--check", unreadable},
         Language::Japanese,
         "morvantel-cli: " + unreadable + " がオープンできません. アクセスが拒否されました。\n"},
        {{"--in-place", readOnly},
         Language::English,
         "morvantel-cli: " + readOnly + " cannot be written. Permission denied.\n"},
        {{"-", readOnly},
         Language::Japanese,
         "morvantel-cli: " + readOnly + " を書き込めません. アクセスが拒否されました。\n"},
        {{"--in-place", inLockedFolder},
         Language::English,
         "morvantel-cli: " + inLockedFolder +
             " cannot be written. No temporary file can be made in its folder to replace it "
             "with.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments, {}, "/dev/null", c.language, User::Unprivileged);
        // --check and --diff answer trouble with 2, where the other modes fail with 1.
        const bool checks =
            std::find(c.arguments.begin(), c.arguments.end(), "--check") != c.arguments.end() ||
            std::find(c.arguments.begin(), c.arguments.end(), "--diff") != c.arguments.end();
        EXPECT_EQ(outcome.status, checks ? 2 : 1);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(testsupport::ReadFile(readOnly), "\tx\n");
        EXPECT_EQ(testsupport::ReadFile(inLockedFolder), "\tx\n");
    }
    ASSERT_EQ(::chmod(lockedFolder.c_str(), 0755), 0);
}

// A closed stream that cannot be given the null device ends the program before it opens a file,
// which could otherwise take the stream's place.
TEST_F(RestrictedRunTest, WithoutANullDeviceNothingIsDone) {
    const std::string input = m_scratch.Write("in.txt", "a\tb\n");
    const std::string output = m_scratch.Path("out.txt");
    const Outcome outcome =
        Run({input, output}, {0}, "/dev/null", Language::English, User::Same, Devices::Hidden);
    if (outcome.status == kCannotHideDevices) {
        GTEST_SKIP() << "a folder of devices of its own needs root's powers over mounts";
    }
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "morvantel-cli: A standard stream is closed and the null device cannot be opened in "
              "its place, so nothing is done.\n");
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
