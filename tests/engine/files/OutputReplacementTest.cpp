// A regular output gets its new contents beside it and takes them in one rename, and what people
// rely on in the output survives that: its permission bits, access control list and extended
// attributes, a symbolic link that names it (even one to a file still missing), and the devices
// and standard output that can only be written in place. A file that must be written over in place
// keeps its old contents when the disk has no room for the new ones.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/FileConversion.h"
#include "res/Texts.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScratchDir.h"

namespace morvantel {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

const ConversionOptions kToSpaces{Direction::TabToSpace, 4, LineEnding::CrLf};

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The two ways a file is replaced: converted into itself, or as the output of another file.
enum class Way { InPlace, AsOutput };

const char* Name(Way way) { return way == Way::InPlace ? "in place" : "as output"; }

bool Replace(Way way, const std::string& input, const std::string& file, MessageSink& messages) {
    return way == Way::InPlace
               ? ConvertInPlace(file, kToSpaces, Safeguards::On, messages) == FileVerdict::Changed
               : ConvertFile(input, file, kToSpaces, messages);
}

std::string Attribute(const std::string& path, const char* name) {
    char value[64];
    const ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(length));
}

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

    std::string ScratchRoot() const { return testsupport::Utf8Path(m_scratch.Root()); }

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

TEST_F(OutputReplacementTest, KeepsTheAccessControlListAndExtendedAttributes) {
    // The other bits let anyone read the file, but its list lets nobody not: a replacement that
    // dropped the list would widen access.
    const std::string input = Write("in.txt", "a\tb\n");
    for (const Way way : {Way::InPlace, Way::AsOutput}) {
        SCOPED_TRACE(Name(way));
        const std::string file = Write("file.txt", "x\ty\n");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        if (!Shell("setfacl -m u:nobody:--- " + Quoted(file) + " 2>/dev/null")) {
            GTEST_SKIP() << "this file system takes no ACLs, or setfacl (package acl) is missing";
        }
        if (::setxattr(file.c_str(), "user.morvantel", "kept", 4, 0) != 0) {
            GTEST_SKIP() << "this file system takes no user.* attributes";
        }
#if !MORVANTEL_HAVE_LIBACL
        // Built without libacl and libattr, nothing of the kind can be carried over, so the file
        // must keep its old contents instead.
        messages.shown.clear();
        EXPECT_FALSE(Replace(way, input, file, messages));
        EXPECT_EQ(ReadFile(file), "x\ty\n");
        EXPECT_EQ(
            messages.shown,
            std::vector<std::string>{file + std::string(texts::kAttributesNotCarriedSuffix.Get())});
        messages.shown.clear();
        continue;
#endif
        const ino_t before = Stat(file).st_ino;
        EXPECT_TRUE(Replace(way, input, file, messages));
        EXPECT_NE(Stat(file).st_ino, before) << "written in place, which proves nothing";
        EXPECT_EQ(Attribute(file, "user.morvantel"), "kept");
        EXPECT_TRUE(
            Shell("getfacl -cp " + Quoted(file) + " 2>/dev/null | grep -qx 'user:nobody:---'"));
        EXPECT_EQ(Stat(file).st_mode & 07777, 0644u);
        if (::geteuid() == 0) {
            EXPECT_FALSE(Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups cat " +
                               Quoted(file) + " >/dev/null 2>&1"))
                << "nobody can read the file";
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OutputReplacementTest, AttributeThatCannotBeCarriedKeepsTheOldFile) {
    // Only a privileged user may set a security.* attribute, so a file that has one cannot be
    // replaced by anyone else without losing it: the file must stay as it is, and say why.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give a file an attribute that its owner may not set";
    }
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    fs::create_directories(Path("nobody's"));
    ASSERT_EQ(::chown(Path("nobody's").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string input = Write("nobody's/in.txt", "a\tb\n");
    for (const Way way : {Way::InPlace, Way::AsOutput}) {
        SCOPED_TRACE(Name(way));
        const std::string file = Write("nobody's/file.txt", "x\ty\n");
        ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        if (::setxattr(file.c_str(), "security.morvantel", "kept", 4, 0) != 0) {
            GTEST_SKIP() << "this file system takes no security.* attributes";
        }
        const pid_t child = ::fork();
        if (child == 0) {
            // 0: replaced; 1: refused with the message that names the attributes; 2: otherwise.
            testsupport::RecordingMessages childMessages;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                ::setuid(nobody->pw_uid) != 0) {
                ::_exit(3);
            }
            if (Replace(way, input, file, childMessages)) {
                ::_exit(0);
            }
            const std::string expected =
                file + std::string(texts::kAttributesNotCarriedSuffix.Get());
            ::_exit(childMessages.shown == std::vector<std::string>{expected} ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_EQ(ReadFile(file), "x\ty\n");
        EXPECT_EQ(Attribute(file, "security.morvantel"), "kept");
    }
    EXPECT_EQ(Contents(),
              (std::vector<std::string>{"nobody's", "nobody's/file.txt", "nobody's/in.txt"}));
}

TEST_F(OutputReplacementTest, LinkToAMissingFileGetsItsTargetMade) {
    // As a shell's > does, the file a dangling link names is made, and the link stays; a link
    // into a folder that does not exist fails, and neither ever loops.
    struct Row {
        const char* link;
        const char* target;  // what the link holds
        bool converted;
    };
    fs::create_directories(Path("sub"));
    const Row rows[] = {
        {"relative.txt", "missing.txt", true},
        {"sub/up.txt", "../missing up.txt", true},
        {"link to link.txt", "relative-2.txt", true},
        {"into nowhere.txt", "nowhere/missing.txt", false},
        {"itself.txt", "itself.txt", false},
    };
    fs::create_symlink("missing-2.txt", Path("relative-2.txt"));
    const std::string input = Write("in.txt", "a\tb\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        messages.shown.clear();
        fs::create_symlink(row.target, Path(row.link));
        EXPECT_EQ(ConvertFile(input, Path(row.link), kToSpaces, messages), row.converted);
        EXPECT_TRUE(fs::is_symlink(Path(row.link)));
        if (row.converted) {
            EXPECT_EQ(ReadFile(Path(row.link)), "a   b\r\n");
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_EQ(messages.shown.size(), 1u);
        }
    }
    EXPECT_EQ(Contents(), (std::vector<std::string>{
                              "in.txt", "into nowhere.txt", "itself.txt", "link to link.txt",
                              "missing up.txt", "missing-2.txt", "missing.txt", "relative-2.txt",
                              "relative.txt", "sub", "sub/up.txt"}));
}

// A file system of 1 MiB that holds one file and no other (two inodes: its root and the output),
// mounted in the scratch folder: it takes no temporary file beside the output, so the output is
// written over in place, with its new contents made first in the system's temporary folder, which
// is the scratch folder meanwhile. Mounting needs root.
class SmallDisk {
public:
    SmallDisk(const std::string& path, const std::string& temporaryFolder) : m_path(path) {
        fs::create_directories(path);
        m_mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m,nr_inodes=2") == 0;
        m_error = m_mounted ? "" : std::strerror(errno);
        const char* saved = std::getenv("TMPDIR");
        m_savedTemporary = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("TMPDIR", temporaryFolder.c_str(), 1);
    }
    ~SmallDisk() {
        if (m_mounted) {
            ::umount(m_path.c_str());
        }
        if (m_savedTemporary) {
            ::setenv("TMPDIR", m_savedTemporary->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }

private:
    std::string m_path;
    bool m_mounted = false;
    std::string m_error;
    std::optional<std::string> m_savedTemporary;
};

// An output of 300 KB, and inputs whose conversion fits the small disk beside it or does not.
struct RoomRow {
    std::size_t tabLines;  // each "\t\n" becomes six bytes
    bool fits;
};
constexpr RoomRow kRoomRows[] = {{100u << 10, true}, {200u << 10, false}};

std::string OldOutput() {
    std::string old;
    while (old.size() < (300u << 10)) {
        old += "old line\n";
    }
    return old;
}

std::string TabLines(std::size_t count) {
    std::string tabs;
    for (std::size_t i = 0; i < count; ++i) {
        tabs += "\t\n";
    }
    return tabs;
}

TEST_F(OutputReplacementTest, OutputWrittenInPlaceKeepsItsContentsWithoutRoom) {
    // An input whose conversion does not fit must leave every byte of the old output as it was.
    const std::string small = Path("small");
    const SmallDisk disk(small, ScratchRoot());
    if (!disk.Mounted()) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.Error();
    }
    const std::string old = OldOutput();
    const std::string output = small + "/out.txt";
    for (const RoomRow row : kRoomRows) {
        SCOPED_TRACE(row.tabLines);
        messages.shown.clear();
        testsupport::WriteFile(output, old);
        const std::string input = Write("in.txt", TabLines(row.tabLines));
        const ino_t before = Stat(output).st_ino;
        EXPECT_EQ(ConvertFile(input, output, kToSpaces, messages), row.fits);
        EXPECT_EQ(Stat(output).st_ino, before);
        if (row.fits) {
            EXPECT_EQ(ReadFile(output).size(), row.tabLines * 6);
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_TRUE(ReadFile(output) == old) << "the old contents are lost";
            EXPECT_EQ(messages.shown,
                      std::vector<std::string>{output + std::string(texts::kNoRoomSuffix.Get())});
        }
    }
    EXPECT_EQ(Contents(), (std::vector<std::string>{"in.txt", "small", "small/out.txt"}));
}

TEST_F(OutputReplacementTest, OutputWrittenInPlaceWithoutFallocateClaimsTheRoomFirst) {
    // Where the file system cannot reserve room, the part of the new contents beyond the old end
    // is written first, and a failure there cuts the file back: the old contents stay all the
    // same. A child process whose fallocate the kernel refuses (a seccomp filter) stands for such
    // a file system. It answers 0 when converted, 1 when refused for want of room, 2 otherwise,
    // 3 when the filter cannot be had.
    const std::string small = Path("small");
    const SmallDisk disk(small, ScratchRoot());
    if (!disk.Mounted()) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.Error();
    }
    const std::string old = OldOutput();
    const std::string output = small + "/out.txt";
    for (const RoomRow row : kRoomRows) {
        SCOPED_TRACE(row.tabLines);
        testsupport::WriteFile(output, old);
        const std::string input = Write("in.txt", TabLines(row.tabLines));
        const pid_t child = ::fork();
        if (child == 0) {
            sock_filter filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
                ::_exit(3);
            }
            testsupport::RecordingMessages childMessages;
            if (ConvertFile(input, output, kToSpaces, childMessages)) {
                ::_exit(0);
            }
            const std::string expected = output + std::string(texts::kNoRoomSuffix.Get());
            ::_exit(childMessages.shown == std::vector<std::string>{expected} ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        if (WEXITSTATUS(status) == 3) {
            GTEST_SKIP() << "no seccomp filter can be set here";
        }
        EXPECT_EQ(WEXITSTATUS(status), row.fits ? 0 : 1);
        if (row.fits) {
            std::string converted;
            for (std::size_t i = 0; i < row.tabLines; ++i) {
                converted += "    \r\n";
            }
            EXPECT_TRUE(ReadFile(output) == converted) << "not the converted text";
        } else {
            EXPECT_TRUE(ReadFile(output) == old) << "the old contents are lost";
        }
    }
    EXPECT_EQ(Contents(), (std::vector<std::string>{"in.txt", "small", "small/out.txt"}));
}

}  // namespace
}  // namespace morvantel

namespace morvantel {
namespace {

// A signal comes to one thread while others make and remove temporary files beside their files:
// each thread holds the signals back for itself alone while it does, so without more the handler
// could remove the files listed when it looked and miss those that other threads made after it.
TEST_F(OutputReplacementTest, ASignalWhileOtherThreadsReplaceLeavesNoTemporaryFile) {
    constexpr int kThreads = 8;
    std::vector<std::string> targets;
    for (int i = 0; i < kThreads; ++i) {
        targets.push_back(Write("t" + std::to_string(i), "old\n"));
    }
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const pid_t child = ::fork();
        if (child == 0) {
            SignalsRemoveTemporaryFiles();
            std::vector<std::thread> threads;
            for (const std::string& target : targets) {
                threads.emplace_back([target] {
                    for (;;) {
                        File file = File::OpenExistingForWriting(target);
                        Replacement replacement = Replacement::Begin(target, file, false);
                        if (!replacement.IsOpen()) {
                            ::_exit(3);
                        }
                    }
                });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + round));
            ::kill(::getpid(), SIGTERM);
            for (;;) {
                ::pause();
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        std::vector<std::string> expected;
        for (int i = 0; i < kThreads; ++i) {
            expected.push_back("t" + std::to_string(i));
        }
        std::sort(expected.begin(), expected.end());
        const std::vector<std::string> found = Contents();
        EXPECT_EQ(found, expected);
        for (const std::string& name : found) {
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                fs::remove(Path(name));
            }
        }
    }
}

}  // namespace
}  // namespace morvantel
