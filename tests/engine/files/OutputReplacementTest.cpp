// A regular output gets its new contents beside it and takes them in one rename, and what people
// rely on in the output survives that: its permission bits, a symbolic link that names it, and
// the devices and standard output that can only be written in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/FileConversion.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScratchDir.h"

namespace morvantel {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

const ConversionOptions kToSpaces{Direction::TabToSpace, 4, LineEnding::CrLf};

class OutputReplacementTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        return m_scratch.Write(name, bytes);
    }

    // Everything in the scratch folder and below, by path relative to it.
    std::vector<std::string> Contents() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(m_scratch.Root())) {
            found.push_back(entry.path().lexically_relative(m_scratch.Root()).string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    static struct stat Stat(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info;
    }

    testsupport::RecordingMessages messages;

private:
    testsupport::ScratchDir m_scratch{"morvantel-replace"};
};

TEST_F(OutputReplacementTest, KeepsThePermissionBits) {
    // The temporary file starts private (0600); the output must come out with its own bits, the
    // set-group-ID and sticky bits included, and not with the temporary file's or the umask's.
    const std::string input = Write("in.txt", "a\tb\n");
    const std::string output = Path("out.txt");
    for (const mode_t mode : {0600, 0640, 0751, 0666, 02755, 01604}) {
        SCOPED_TRACE(std::to_string(mode));
        Write("out.txt", "old contents that must go");
        ASSERT_EQ(::chmod(output.c_str(), mode), 0);
        const ino_t before = Stat(output).st_ino;
        EXPECT_TRUE(ConvertFile(input, output, kToSpaces, messages));
        EXPECT_EQ(ReadFile(output), "a   b\r\n");
        const struct stat after = Stat(output);
        EXPECT_EQ(after.st_mode & 07777, mode);
        // Another file now, or the bits would prove nothing.
        EXPECT_NE(after.st_ino, before);
    }
    EXPECT_EQ(Contents(), (std::vector<std::string>{"in.txt", "out.txt"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OutputReplacementTest, SymbolicLinkKeepsBeingALink) {
    // The link's target is replaced in its own folder; the link itself still names it. A link
    // to a link and a relative link go the same way.
    fs::create_directories(Path("elsewhere"));
    const std::string target = Write("elsewhere/target.txt", "old contents that must go");
    fs::create_symlink("elsewhere/target.txt", Path("link.txt"));
    fs::create_symlink(Path("link.txt"), Path("link to link.txt"));
    const std::string input = Write("in.txt", "a\tb\n");
    for (const std::string link : {"link.txt", "link to link.txt"}) {
        SCOPED_TRACE(link);
        Write("elsewhere/target.txt", "old contents that must go");
        EXPECT_TRUE(ConvertFile(input, Path(link), kToSpaces, messages));
        EXPECT_TRUE(fs::is_symlink(Path(link)));
        EXPECT_EQ(fs::read_symlink(Path("link.txt")), "elsewhere/target.txt");
        EXPECT_EQ(ReadFile(target), "a   b\r\n");
    }
    EXPECT_EQ(Contents(), (std::vector<std::string>{"elsewhere", "elsewhere/target.txt", "in.txt",
                                                    "link to link.txt", "link.txt"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OutputReplacementTest, DevicesAndStandardOutputAreWrittenInPlace) {
    // Nothing can take the place of a device, and as root a rename over /dev/null would make it
    // a plain file for every program on the machine.
    const std::string input = Write("in.txt", "a\tb\n");
    const struct stat null = Stat("/dev/null");
    EXPECT_TRUE(ConvertFile(input, "/dev/null", kToSpaces, messages));
    const struct stat nullAfter = Stat("/dev/null");
    EXPECT_TRUE(S_ISCHR(nullAfter.st_mode));
    EXPECT_EQ(nullAfter.st_ino, null.st_ino);
    EXPECT_EQ(nullAfter.st_rdev, null.st_rdev);

    // Standard output redirected to a file, as a shell's "> file" does, is the descriptor the
    // program was given: the bytes go to that file, where its position is.
    const std::string redirected = Write("redirected.txt", "kept ");
    const int fd = ::open(redirected.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const ino_t before = Stat(redirected).st_ino;
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_EQ(::dup2(fd, STDOUT_FILENO), STDOUT_FILENO);
    ::close(fd);
    const bool converted =
        Convert(Endpoint::Path(input), Endpoint::StandardStream("out"), kToSpaces, messages);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_TRUE(converted);
    EXPECT_EQ(ReadFile(redirected), "kept a   b\r\n");
    EXPECT_EQ(Stat(redirected).st_ino, before);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"in.txt", "redirected.txt"}));
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace morvantel
