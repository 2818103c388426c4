// --diff under a limit on its memory: a huge file costs the diff no more than its lines, and a
// file whose lines do not fit fails alone, while the run goes on with the next file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace {

namespace testsupport = morvantel::testsupport;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Outcome {
    int status = -1;  // the exit status, or -1 where the program did not exit (an abort)
    std::string out;
    std::string err;
};

// Runs the program in English with its address space limited to limitBytes.
Outcome RunLimited(const std::vector<std::string>& arguments, rlim_t limitBytes,
                   const testsupport::ScratchDir& scratch) {
    const std::string outPath = scratch.Path("stdout");
    const std::string errPath = scratch.Path("stderr");
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlimit limit{limitBytes, limitBytes};
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0 ||
            ::setenv("LC_ALL", "C", 1) != 0 || ::setenv("LANGUAGE", "", 1) != 0) {
            ::_exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(MORVANTEL_CLI)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(MORVANTEL_CLI, argv.data());
        ::_exit(127);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testsupport::ReadFile(outPath),
            testsupport::ReadFile(errPath)};
}

TEST(DiffMemory, AHugeFileCostsItsLinesAndAFileThatDoesNotFitFailsAlone) {
    if (kSanitized) {
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
    }
    constexpr rlim_t kLimit = 256 << 20;
    testsupport::ScratchDir scratch("morvantel-diff-memory");
    // A gigabyte of zero bytes that takes no room on the disk, and a small file to diff behind it.
    const std::string huge = scratch.Path("huge.bin");
    std::filesystem::resize_file(testsupport::FsPath(scratch.Write("huge.bin", "")),
                                 std::uintmax_t{1} << 30);
    const std::string after = scratch.Write("after.txt", "a\tb\n");
    const std::string afterDiff =
        "--- a/" + after + "\n+++ b/" + after + "\n@@ -1 +1 @@\n-a\tb\n+a   b\n";
    const struct {
        std::vector<std::string> arguments;
        int status;  // 1 a file would change; 2 trouble, which wins
        std::string err;
    } cases[] = {
        // Left alone from its first bytes, without reading on.
        {{"--diff", huge, after},
         1,
         "morvantel-cli: " + huge +
             " has a 0x00 byte in its first 8000 bytes and is not text, so it is not converted.\n"},
        // One line of a gigabyte, which the diff would have to hold.
        {{"--diff", "--force", huge, after},
         2,
         "morvantel-cli: " + huge +
             " cannot be diffed: there is not enough memory for its changed lines.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = RunLimited(c.arguments, kLimit, scratch);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, afterDiff);
        EXPECT_EQ(outcome.err, c.err);
    }
}

}  // namespace
