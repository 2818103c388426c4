// Faults from the system under a file conversion: a file system that fills up or is read-only, a
// read that fails halfway through a file, and files that the user may not read or write. Each
// must end in one message that names the file, a false result, and an input left as it was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/FileConversion.h"
#include "engine/plain/Reference.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScratchDir.h"

namespace morvantel {
namespace {

namespace fs = std::filesystem;

struct Result {
    bool converted = false;
    std::vector<std::string> shown;
};

using testsupport::ReadFile;
using testsupport::RecordingMessages;

std::string Read(const std::string& path) { return ReadFile(path); }
void Write(const std::string& path, const std::string& bytes) {
    testsupport::WriteFile(path, bytes);
}

const ConversionOptions kToSpaces{Direction::TabToSpace, 4, LineEnding::CrLf};

// Puts descriptors in place of this process's standard input and output for one conversion from
// and to the standard streams, and puts the originals back afterwards. The conversion closes
// what it was given; the descriptors passed in stay the caller's.
class StandardStreamsReplaced {
public:
    StandardStreamsReplaced(int input, int output)
        : m_savedInput(::dup(STDIN_FILENO)), m_savedOutput(::dup(STDOUT_FILENO)) {
        EXPECT_GE(m_savedInput, 0);
        EXPECT_GE(m_savedOutput, 0);
        EXPECT_EQ(::dup2(input, STDIN_FILENO), STDIN_FILENO);
        EXPECT_EQ(::dup2(output, STDOUT_FILENO), STDOUT_FILENO);
    }
    StandardStreamsReplaced(const StandardStreamsReplaced&) = delete;
    StandardStreamsReplaced& operator=(const StandardStreamsReplaced&) = delete;
    ~StandardStreamsReplaced() {
        ::dup2(m_savedInput, STDIN_FILENO);
        ::dup2(m_savedOutput, STDOUT_FILENO);
        ::close(m_savedInput);
        ::close(m_savedOutput);
    }

private:
    int m_savedInput;
    int m_savedOutput;
};

class FaultInjectionTest : public testing::Test {
protected:
    void SetUp() override {
        // Another user must be able to reach the files when a test drops its privileges.
        fs::permissions(m_scratch.Root(), fs::perms::all);
    }
    void TearDown() override {
        for (const std::string& mount : m_mounts) {
            ::umount2(mount.c_str(), MNT_DETACH);
        }
    }

    std::string Path(const std::string& name) const { return m_scratch.Path(name); }

    // The temporary files of output replacements left in the scratch folder or below.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(m_scratch.Root())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".morvantel-") != std::string::npos) {
                found.push_back(name);
            }
        }
        return found;
    }

    // Mounts a fresh tmpfs of the given size at name. Only root may do that; the caller skips
    // its test when this returns false.
    bool MountTmpfs(const std::string& name, const std::string& options) {
        fs::create_directories(Path(name));
        if (::mount("tmpfs", Path(name).c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return false;
        }
        m_mounts.push_back(Path(name));
        return true;
    }

    static Result Run(const std::string& input, const std::string& output) {
        RecordingMessages messages;
        const bool converted = ConvertFile(input, output, kToSpaces, messages);
        return {converted, messages.shown};
    }

    // Runs a conversion as a user without special rights. Root may read and write every file
    // whatever its permissions, so as root the conversion runs in a child process that first
    // becomes the unprivileged user "nobody".
    static Result RunUnprivileged(const std::string& input, const std::string& output) {
        return RunUnprivileged([&] { return Run(input, output); });
    }

    template <typename Conversion>
    static Result RunUnprivileged(Conversion conversion) {
        if (::geteuid() != 0) {
            return conversion();
        }
        return RunInChild(conversion, [] {
            constexpr uid_t kNobody = 65534;
            return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        });
    }

    // Converts a file into itself, TABs to SPACEs with its line ends kept.
    static Result RunInPlace(const std::string& path) {
        RecordingMessages messages;
        const FileVerdict verdict = ConvertInPlace(
            path, {Direction::TabToSpace, 4, LineEnding::Keep}, Safeguards::On, messages);
        return {verdict == FileVerdict::Changed, messages.shown};
    }

    // Runs a conversion in a child process that first calls prepare, which may change what the
    // process is allowed, and reports back through a pipe.
    template <typename Prepare>
    static Result RunInChild(const std::string& input, const std::string& output, Prepare prepare) {
        return RunInChild([&] { return Run(input, output); }, prepare);
    }

    template <typename Conversion, typename Prepare>
    static Result RunInChild(Conversion conversion, Prepare prepare) {
        int channel[2];
        if (::pipe(channel) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return {};
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            if (!prepare()) {
                ::_exit(2);
            }
            const Result result = conversion();
            std::string report(1, result.converted ? '1' : '0');
            for (const std::string& text : result.shown) {
                report += text + '\n';
            }
            const bool sent =
                ::write(channel[1], report.data(), report.size()) == ssize_t(report.size());
            ::_exit(sent ? 0 : 3);
        }
        ::close(channel[1]);
        std::string report;
        char buffer[4096];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
            report.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        Result result;
        result.converted = !report.empty() && report[0] == '1';
        for (std::size_t start = 1, end; (end = report.find('\n', start)) != std::string::npos;
             start = end + 1) {
            result.shown.push_back(report.substr(start, end - start));
        }
        return result;
    }

private:
    testsupport::ScratchDir m_scratch{"morvantel-fault"};
    std::vector<std::string> m_mounts;
};

TEST_F(FaultInjectionTest, FileSystemFillingUpFailsTheConversion) {
    if (!MountTmpfs("small", "size=64k")) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    // The tmpfs holds exactly 64 KiB of file data. A letter followed by a TAB converts to four
    // bytes, so 16384 of those pairs fill it to the last byte, and one letter more needs one
    // byte more than there is: then the last write, not the first, fails.
    std::string fits;
    for (std::size_t i = 0; i < 16384; ++i) {
        fits += "x\t";
    }
    // The new contents are written beside an old output, which keeps its own page meanwhile.
    const struct {
        const char* what;
        std::string input;
        const char* old;  // the output's contents before; nullptr for a new output
        bool converted;
    } cases[] = {
        {"exactly full", fits, nullptr, true},
        {"one byte too many", fits + "y", nullptr, false},
        {"far too much", std::string(1 << 20, '\t'), nullptr, false},
        {"far too much for an old output", std::string(1 << 20, '\t'), "old\tcontents\n", false},
    };
    const std::string output = Path("small/out.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(output);
        if (c.old != nullptr) {
            Write(output, c.old);
        }
        const std::string input = Path("in.txt");
        Write(input, c.input);
        const Result result = Run(input, output);
        EXPECT_EQ(result.converted, c.converted);
        if (c.converted) {
            EXPECT_TRUE(result.shown.empty());
            EXPECT_EQ(fs::file_size(output), 65536u);
        } else {
            EXPECT_EQ(result.shown, std::vector<std::string>{output + " を書き込めません."});
            EXPECT_EQ(fs::exists(output), c.old != nullptr);
            if (c.old != nullptr) {
                EXPECT_EQ(Read(output), c.old);
            }
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        EXPECT_EQ(Read(input), c.input);
    }
}

TEST_F(FaultInjectionTest, WriteFailingHalfwayKeepsTheOldOutput) {
    // A limit on the size of the files that the process may write makes the write that crosses it
    // fail with EFBIG (SIGXFSZ is ignored, or it would end the process): a write failure far into
    // the output, on a file system with room to spare.
    constexpr rlim_t kLimit = 256 << 10;
    std::string text;
    while (text.size() < 4 * kLimit) {
        text += "x\ty \t z\n";
    }
    const std::string input = Path("in.txt");
    Write(input, text);
    const std::string old = "old\tcontents\n\x1A\r\n";
    const std::string output = Path("out.txt");
    Write(output, old);
    const Result result = RunInChild(input, output, [] {
        const rlimit limit{kLimit, kLimit};
        return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    EXPECT_FALSE(result.converted);
    EXPECT_EQ(result.shown, std::vector<std::string>{output + " を書き込めません."});
    EXPECT_EQ(Read(output), old);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_EQ(Read(input), text);
}

TEST_F(FaultInjectionTest, ReadOnlyFileSystemKeepsTheOutput) {
    if (!MountTmpfs("ro", "size=64k")) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const std::string output = Path("ro/out.txt");
    Write(output, "old contents");
    ASSERT_EQ(::mount("tmpfs", Path("ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
        << std::strerror(errno);
    const std::string input = Path("in.txt");
    Write(input, "a\tb\n");
    // Even root cannot write here: the refusal comes from the file system, not from permissions.
    for (const std::string& target : {output, Path("ro/new.txt")}) {
        SCOPED_TRACE(target);
        const Result result = Run(input, target);
        EXPECT_FALSE(result.converted);
        EXPECT_EQ(result.shown, std::vector<std::string>{target + " を書き込めません."});
    }
    EXPECT_EQ(Read(output), "old contents");
    EXPECT_FALSE(fs::exists(Path("ro/new.txt")));
}

TEST_F(FaultInjectionTest, ReadFailingHalfwayStopsTheConversion) {
    // A mapping two pages long of a file one page long: reading the mapping through
    // /proc/self/mem yields the first page, and then fails with an I/O error where the file
    // ends, as a disk with a bad sector does in the middle of a file. The conversion reads it as
    // its standard input, which shares the descriptor's position, at the mapping.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto withFailingInput = [&](const std::string& text, auto use) {
        const std::string backing = Path("backing.txt");
        Write(backing, text);
        const int file = ::open(backing.c_str(), O_RDONLY);
        ASSERT_GE(file, 0);
        void* mapping = ::mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, file, 0);
        ::close(file);
        ASSERT_NE(mapping, MAP_FAILED);
        const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(memory, 0);
        ASSERT_EQ(::lseek(memory, reinterpret_cast<off_t>(mapping), SEEK_SET),
                  reinterpret_cast<off_t>(mapping));
        {
            const StandardStreamsReplaced streams(memory, STDOUT_FILENO);
            use();
        }
        ::close(memory);
        ::munmap(mapping, 2 * page);
        EXPECT_EQ(Read(backing), text);
    };
    const auto onePageOf = [&](const std::string& line) {
        std::string text;
        while (text.size() < page) {
            text += line;
        }
        text.resize(page);
        return text;
    };

    const std::string output = Path("out.txt");
    const std::string old = "old\tcontents\n";
    Write(output, old);
    RecordingMessages messages;
    bool converted = true;
    withFailingInput(onePageOf("a\tb\n"), [&] {
        converted = Convert(Endpoint::StandardStream("in.txt"), Endpoint::Path(output), kToSpaces,
                            messages);
    });
    EXPECT_FALSE(converted);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"in.txt を読み込めません."});
    // A page of converted text has been written by then, yet the output keeps its old contents.
    EXPECT_EQ(Read(output), old);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});

    // A check that has found no difference yet cannot say that there is none.
    RecordingMessages checked;
    FileVerdict verdict = FileVerdict::Unchanged;
    withFailingInput(onePageOf("a b\n"), [&] {
        verdict =
            CheckConversion(Endpoint::StandardStream("in.txt"), kToSpaces, Safeguards::On, checked);
    });
    EXPECT_EQ(verdict, FileVerdict::Failed);
    EXPECT_EQ(checked.shown, std::vector<std::string>{"in.txt を読み込めません."});
}

TEST_F(FaultInjectionTest, FailedConversionInPlaceKeepsTheFile) {
    constexpr std::string_view kCannotWrite = " を書き込めません.";
    constexpr std::string_view kNoTemporaryFile =
        " を書き込めません. 置き換えるための一時ファイルをそのフォルダーに作れません。";
    constexpr std::string_view kOwnerNotCarried =
        " を書き込めません. 所有者かグループを新しいファイルに引き継げないので、置き換えません。";
    const bool root = ::geteuid() == 0;
    const bool mounted = MountTmpfs("small", "size=64k") && MountTmpfs("ro", "size=64k");
    // 20000 letters and TABs need 80000 bytes as SPACEs: more than the small file system holds
    // beside the 40000 of the file itself.
    std::string tabs;
    while (tabs.size() < 40000) {
        tabs += "x\t";
    }
    constexpr rlim_t kLimit = 256 << 10;
    std::string large;
    while (large.size() < 4 * kLimit) {
        large += "x\ty \t z\n";
    }
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::create_directories(Path("locked"));
    // A folder that anybody may write, so that only the file's group stands in the way.
    fs::create_directories(Path("shared"));
    fs::permissions(Path("shared"), fs::perms::all);
    const struct {
        const char* what;
        std::string path;
        const std::string& text;
        bool needsMount;
        std::function<Result(const std::string&)> run;
        // What the message says after the path: a folder that takes no temporary file is named
        // as the reason.
        std::string_view suffix = kCannotWrite;
        bool needsRoot = false;  // to give the file a group that the user is not in
    } cases[] = {
        {"a full file system", Path("small/full.txt"), tabs, true, RunInPlace},
        {"a write failing halfway", Path("limited.txt"), large, false,
         [](const std::string& path) {
             return RunInChild([&] { return RunInPlace(path); },
                               [] {
                                   const rlimit limit{kLimit, kLimit};
                                   return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR &&
                                          ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
                               });
         }},
        // No temporary file can be made beside it, and it is never written in place.
        {"a read-only folder", Path("locked/file.txt"), tabs, false,
         [](const std::string& path) { return RunUnprivileged([&] { return RunInPlace(path); }); },
         kNoTemporaryFile},
        {"a read-only file", Path("read-only.txt"), tabs, false,
         [](const std::string& path) { return RunUnprivileged([&] { return RunInPlace(path); }); }},
        {"a read-only file system", Path("ro/file.txt"), tabs, true, RunInPlace},
        // Only ever replaced whole, and a new file would belong to the user's own group.
        {"a group the user is not in", Path("shared/other-group.txt"), tabs, false,
         [](const std::string& path) { return RunUnprivileged([&] { return RunInPlace(path); }); },
         kOwnerNotCarried, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.needsMount && !mounted) || (c.needsRoot && !root)) {
            continue;  // mounting a tmpfs and giving a file away need root
        }
        Write(c.path, c.text);
        fs::permissions(c.path, fs::perms::all);
    }
    if (root) {
        constexpr uid_t kNobody = 65534;
        ASSERT_EQ(::chown(Path("shared/other-group.txt").c_str(), kNobody, 0), 0)
            << std::strerror(errno);
    }
    fs::permissions(Path("read-only.txt"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(Path("locked"), readOnly);
    if (!root) {
        fs::permissions(Path("locked"), fs::perms::owner_write, fs::perm_options::remove);
    }
    if (mounted) {
        ASSERT_EQ(::mount("tmpfs", Path("ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"),
                  0)
            << std::strerror(errno);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.needsMount && !mounted) || (c.needsRoot && !root)) {
            continue;
        }
        const Result result = c.run(c.path);
        EXPECT_FALSE(result.converted);
        EXPECT_EQ(result.shown, std::vector<std::string>{c.path + std::string(c.suffix)});
        EXPECT_TRUE(Read(c.path) == c.text) << "the file has changed";
    }
    fs::permissions(Path("locked"), fs::perms::all);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(FaultInjectionTest, FilesTheUserMayNotTouchAreRefused) {
    const std::string contents = "keep\tme\n";
    const std::string input = Path("in.txt");
    Write(input, contents);
    fs::permissions(input, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const std::string unreadable = Path("secret.txt");
    Write(unreadable, contents);
    fs::permissions(unreadable, fs::perms::none);
    // An output that anybody could write, so that only the order of the checks keeps it whole.
    const std::string open = Path("open.txt");
    Write(open, "untouched");
    fs::permissions(open, fs::perms::all);

    const std::string readOnly = Path("read-only.txt");
    Write(readOnly, "old contents");
    fs::permissions(readOnly,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(Path("locked"));
    fs::permissions(Path("locked"), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    if (::geteuid() != 0) {
        // Without root the files keep their owner, so the owner's rights must go too.
        fs::permissions(Path("locked"), fs::perms::owner_write, fs::perm_options::remove);
    }

    const struct {
        std::string input;
        std::string output;
        std::string message;
    } cases[] = {
        {unreadable, open, unreadable + " がオープンできません."},
        {input, readOnly, readOnly + " を書き込めません."},
        {input, Path("locked/new.txt"), Path("locked/new.txt") + " を書き込めません."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.output);
        const Result result = RunUnprivileged(c.input, c.output);
        EXPECT_FALSE(result.converted);
        EXPECT_EQ(result.shown, std::vector<std::string>{c.message});
    }
    fs::permissions(unreadable, fs::perms::owner_read);
    EXPECT_EQ(Read(unreadable), contents);
    EXPECT_EQ(Read(input), contents);
    EXPECT_EQ(Read(open), "untouched");
    EXPECT_EQ(Read(readOnly), "old contents");
    EXPECT_FALSE(fs::exists(Path("locked/new.txt")));
}

TEST_F(FaultInjectionTest, OutputsThatCannotBeReplacedAreWrittenInPlace) {
    // A user who may write a file but not make one beside it, or not give a new file the old
    // one's owner, still gets the file written: in place, as it is the same file afterwards, with
    // its owner kept. Only root may give a file away, so the replacement by root keeps the owner.
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        fs::perms folder;
        bool givenAway;     // the file belongs to nobody before, not to the test's user
        bool unprivileged;  // the conversion runs as nobody
        bool inPlace;
    } cases[] = {
        {"a read-only folder",
         fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
         false, true, true},
        {"a file of another user", fs::perms::all, false, true, true},
        {"root replacing a file of another user", fs::perms::all, true, false, false},
    };
    const std::string input = Path("in.txt");
    Write(input, "a\tb\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!root && (c.givenAway || c.unprivileged != c.inPlace)) {
            continue;  // needs root to set up; see above
        }
        const std::string folder = Path(c.what);
        fs::create_directories(folder);
        const std::string output = folder + "/out.txt";
        Write(output, "old contents that must go");
        fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::group_write |
                                    fs::perms::others_read | fs::perms::others_write);
        if (c.givenAway) {
            ASSERT_EQ(::chown(output.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
        }
        fs::permissions(folder, c.folder);
        struct stat before {};
        ASSERT_EQ(::stat(output.c_str(), &before), 0);

        const Result result = c.unprivileged ? RunUnprivileged(input, output) : Run(input, output);
        EXPECT_TRUE(result.converted);
        EXPECT_TRUE(result.shown.empty());
        EXPECT_EQ(Read(output), "a   b\r\n");
        struct stat after {};
        ASSERT_EQ(::stat(output.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        fs::permissions(folder, fs::perms::all);
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(FaultInjectionTest, InterruptedReadsAndWritesAreRetried) {
    // A signal handler installed without SA_RESTART, as toolkits and libraries do, makes a read
    // or write that is waiting on a pipe return early: with EINTR, or having moved only part of
    // the bytes. A timer fires such a signal every 50 microseconds while the conversion waits on
    // a slow writer at its input and a slow reader at its output.
    std::string text;
    for (int line = 0; text.size() < (4u << 20); ++line) {
        text += std::string(static_cast<std::size_t>(line % 13), ' ') + "x\ty  \tz\r\n";
    }
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);

    // Should the conversion give up early, the writer must see a closed pipe, not die of it.
    const auto previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    // The helper threads never take the signal, so that every interruption hits the conversion.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &alarm, nullptr), 0);
    std::thread writer([&] {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t put =
                ::write(in[1], text.data() + done, std::min<std::size_t>(4096, text.size() - done));
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
            std::this_thread::yield();
        }
        ::close(in[1]);
    });
    std::string converted;
    std::thread reader([&] {
        char buffer[1000];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            converted.append(buffer, static_cast<std::size_t>(got));
            std::this_thread::yield();
        }
        ::close(out[0]);
    });

    // From here on the threads are running: a failed check must not return past them.
    struct sigaction interrupting {};
    interrupting.sa_handler = [](int) {};
    sigemptyset(&interrupting.sa_mask);
    interrupting.sa_flags = 0;  // no SA_RESTART
    struct sigaction previous {};
    EXPECT_EQ(::sigaction(SIGALRM, &interrupting, &previous), 0);
    const itimerval every{{0, 50}, {0, 50}};
    EXPECT_EQ(::setitimer(ITIMER_REAL, &every, nullptr), 0);
    EXPECT_EQ(::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr), 0);

    RecordingMessages messages;
    bool done = false;
    {
        const StandardStreamsReplaced streams(in[0], out[1]);
        // Only the standard streams may hold the pipes' ends now, so that the conversion's
        // closing them is what ends the writer's and the reader's loops.
        ::close(in[0]);
        ::close(out[1]);
        done = Convert(Endpoint::StandardStream("in"), Endpoint::StandardStream("out"), kToSpaces,
                       messages);
    }

    const itimerval never{};
    ::setitimer(ITIMER_REAL, &never, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    writer.join();
    reader.join();
    std::signal(SIGPIPE, previousPipeHandler);
    EXPECT_TRUE(done);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(converted == ConvertTextReference(text, kToSpaces)) << "output differs";
}

}  // namespace
}  // namespace morvantel
