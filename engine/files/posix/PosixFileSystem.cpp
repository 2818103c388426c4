// FileSystem.h on POSIX systems: descriptors, fstat and ftruncate; a replacement is made with
// mkostemp, fchown, fchmod, libacl's perm_copy_fd, libattr's attr_copy_fd, fsync and rename, and a
// file written over in place with fallocate, pwrite and ftruncate.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#if MORVANTEL_HAVE_LIBACL
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/files/FileSystem.h"

namespace morvantel {
namespace {

// A rename lasts once the folder that holds the name is on the disk. The contents are whole under
// one name or the other whatever happens, so a folder that cannot be flushed is no failure.
void FlushFolder(const std::string& path) {
    const int folder =
        ::open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

FileStatus StatusOf(const struct stat& info) {
    FileStatus status;
    if (S_ISREG(info.st_mode)) {
        status.kind = FileKind::Regular;
    } else if (S_ISDIR(info.st_mode)) {
        status.kind = FileKind::Directory;
    } else {
        return status;
    }
    status.identity.volume = static_cast<std::uint64_t>(info.st_dev);
    status.identity.index = static_cast<std::uint64_t>(info.st_ino);
    status.links = static_cast<std::uint64_t>(info.st_nlink);
    status.size = static_cast<std::uint64_t>(info.st_size);
    constexpr std::int64_t kNanoseconds = 1'000'000'000;
    status.modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanoseconds + info.st_mtim.tv_nsec;
    status.changed =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNanoseconds + info.st_ctim.tv_nsec;
    return status;
}

// The files that a signal removes: the temporary files of the replacements not yet committed and
// the targets they were told were just created. The handler may interrupt the code that changes
// the list at any point, and may run on any thread, so the list takes no lock and holds its own
// copies of the paths: a slot's path is whole before the slot is marked ready, and a slot is
// marked free before its path is written again. A path that finds no free slot, or is too long
// for one, is not listed; a signal then leaves it behind as a kill would.
// SIGPIPE among them: a message to a standard error whose reader has gone (`2>&1 | head`) ends
// the process there, with a batch of new texts still waiting in their temporary files.
constexpr std::array kCleanupSignals{SIGHUP, SIGINT, SIGPIPE, SIGTERM};
constexpr std::size_t kCleanupSlots = kSignalRemovableFiles;

enum SlotState : int { kFree, kFilling, kReady };

struct CleanupSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler must not wait");

CleanupSlot g_cleanup[kCleanupSlots];

int Remember(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (std::size_t i = 0; i < kCleanupSlots; ++i) {
        int expected = kFree;
        if (g_cleanup[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(g_cleanup[i].path, path.c_str(), path.size() + 1);
            g_cleanup[i].state.store(kReady, std::memory_order_release);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Unremember(int& slot) {
    if (slot >= 0) {
        g_cleanup[slot].state.store(kFree, std::memory_order_release);
        slot = -1;
    }
}

// A thread blocks the signals for itself alone, so while one thread changes names and the list,
// a signal may come to another. The handler therefore waits until no thread is inside a
// SignalBlock, and a thread that would enter one once the handler has begun never does: it waits
// there for the process to end. The counter is of threads, not of blocks, since blocks nest.
std::atomic<int> g_threadsBlocking{0};
std::atomic<bool> g_removing{false};
thread_local int t_blockDepth = 0;
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler must not wait");

extern "C" void RemoveTemporaryFilesAndDie(int signal) {
    g_removing.store(true);
    // The blocks are a few system calls long (a close, a rename, an unlink), and the thread that
    // runs this is in none, since it holds the signals back while it is.
    while (g_threadsBlocking.load() != 0) {
    }
    for (CleanupSlot& slot : g_cleanup) {
        if (slot.state.load(std::memory_order_acquire) == kReady) {
            ::unlink(slot.path);
        }
    }
    // Dying of the signal itself tells the caller (a shell, make, xargs) how the program ended.
    // The signal stays blocked until the handler returns, and then the default action ends the
    // process.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Holds the signals that remove files back on this thread while a replacement changes its names
// and its entries in the list, so that a signal never finds a name half changed: a created target
// that has just received its contents is never removed.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        ::sigemptyset(&set);
        for (const int signal : kCleanupSignals) {
            ::sigaddset(&set, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
        if (t_blockDepth++ == 0) {
            g_threadsBlocking.fetch_add(1);
            if (g_removing.load()) {
                // The handler, on another thread, is removing the files and ends the process as
                // soon as this thread is out of its way.
                g_threadsBlocking.fetch_sub(1);
                for (;;) {
                    ::pause();
                }
            }
        }
    }
    ~SignalBlock() {
        if (--t_blockDepth == 0) {
            g_threadsBlocking.fetch_sub(1);
        }
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t m_previous;
};

// The name of the temporary file beside target: a dot, target's name, ".morvantel-" and six
// characters for mkostemp. File systems take names of up to 255 bytes, so from a name of 238 bytes
// on only its first bytes are kept, cut where a UTF-8 character begins: the temporary file still
// shows whose it is, and mkostemp's characters still make it unique.
std::string TemporaryPathBeside(const std::string& target) {
    constexpr std::string_view kSuffix = ".morvantel-XXXXXX";
    constexpr std::size_t kNameMax = 255;
    constexpr std::size_t kKept = kNameMax - 1 - kSuffix.size();
    const std::size_t slash = target.rfind('/');
    std::string_view name = std::string_view(target).substr(slash + 1);
    if (name.size() > kKept) {
        std::size_t cut = kKept;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name = name.substr(0, cut);
    }
    std::string path = target.substr(0, slash + 1);
    path += '.';
    path += name;
    path += kSuffix;
    return path;
}

// Copies the bytes from begin to end of one file to the same places in another.
bool CopyRange(int from, int to, off_t begin, off_t end) {
    std::vector<char> buffer(std::size_t{1} << 20);
    while (begin < end) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<off_t>(end - begin, std::ssize(buffer)));
        const ssize_t got = ::pread(from, buffer.data(), wanted, begin);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
        off_t at = begin;
        while (!bytes.empty()) {
            const ssize_t put = ::pwrite(to, bytes.data(), bytes.size(), at);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
            at += put;
        }
        begin += got;
    }
    return true;
}

// What a failed call's errno tells the user.
OpenFailure FailureOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return OpenFailure::Missing;
        case EISDIR:
            return OpenFailure::Folder;
        case EACCES:
        case EPERM:
            return OpenFailure::AccessDenied;
        case ENAMETOOLONG:
            return OpenFailure::NameTooLong;
        default:
            return OpenFailure::Other;
    }
}

}  // namespace

File File::Opened(int fd) { return fd >= 0 ? File(fd) : File(FailureOf(errno)); }

File File::OpenForReading(const std::string& path) {
    return Opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

File File::OpenFoundForReading(const std::string& path) {
    // O_NONBLOCK is what keeps the open of a FIFO from waiting; reads of a regular file do not
    // look at it. O_NOCTTY keeps a terminal that took the file's place from becoming this
    // process's own.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == EWOULDBLOCK) {
        // Another program's lease on the file: an ordinary open waits for it to be given up, as
        // OpenForReading does.
        return OpenForReading(path);
    }
    return Opened(fd);
}

File File::OpenForWriting(const std::string& path, bool& created) {
    created = false;
    // Opening without O_CREAT first, and creating only exclusively, is what tells whether this
    // call made the file; another program creating it in between sends the loop round again.
    // An exclusive creation never follows a symbolic link, so a link to a missing file meets
    // "exists" there and "missing" above: as a shell's > would, the loop then goes on with the
    // link's target, in the link's folder where it is relative. The rounds are bounded as the
    // system bounds the links in one path, so nothing can keep the loop going for ever.
    constexpr int kMaxRounds = 40;
    std::string name = path;
    for (int round = 0; round < kMaxRounds; ++round) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) {
            return Opened(fd);
        }
        const int made = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made >= 0 || errno != EEXIST) {
            created = made >= 0;
            return Opened(made);
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), target, sizeof target);
        if (length < 0) {
            continue;  // not a link: a file that another program has just made, or removed again
        }
        if (length == sizeof target) {
            errno = ENAMETOOLONG;
            return Opened(-1);
        }
        std::string next(target, static_cast<std::size_t>(length));
        if (!next.starts_with('/')) {
            next.insert(0, name.substr(0, name.rfind('/') + 1));
        }
        name = std::move(next);
    }
    errno = ELOOP;
    return Opened(-1);
}

File File::OpenExistingForWriting(const std::string& path) {
    return Opened(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
}

std::optional<FileStatus> File::StatusOfPath(const std::string& path, OpenFailure* failure) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (failure != nullptr) {
            *failure = FailureOf(errno);
        }
        return std::nullopt;
    }
    return StatusOf(info);
}

File File::StandardInput() { return File(STDIN_FILENO); }

File File::StandardOutput() { return File(STDOUT_FILENO); }

File::File(File&& other) noexcept
    : m_native(std::exchange(other.m_native, -1)),
      m_openFailure(std::exchange(other.m_openFailure, OpenFailure::None)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The file being replaced is closed like one going out of scope.
        if (m_native >= 0) {
            ::close(m_native);
        }
        m_native = std::exchange(other.m_native, -1);
        m_openFailure = std::exchange(other.m_openFailure, OpenFailure::None);
    }
    return *this;
}

File::~File() {
    if (m_native >= 0) {
        // Closing after a failure that is being reported already; its result adds nothing.
        ::close(m_native);
    }
}

bool File::IsOpen() const { return m_native >= 0; }

std::optional<FileStatus> File::Status() const {
    struct stat info {};
    if (::fstat(m_native, &info) != 0) {
        return std::nullopt;
    }
    return StatusOf(info);
}

ReadResult File::Read(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(m_native, buffer, capacity);
        if (got >= 0) {
            return {static_cast<std::size_t>(got), false};
        }
        if (errno != EINTR) {
            return {0, true};
        }
    }
}

bool File::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(m_native, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool File::Truncate() { return ::ftruncate(m_native, 0) == 0; }

bool File::Close() {
    const int fd = std::exchange(m_native, -1);
    return fd < 0 || ::close(fd) == 0;
}

bool File::Flush() { return ::fsync(m_native) == 0; }

Replacement Replacement::Begin(const std::string& path, const File& target, bool created) {
    Replacement replacement;
    struct stat info {};
    if (::fstat(target.m_native, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        return replacement;
    }
    // The file that a symbolic link names is the one replaced, in its own folder, so that the
    // link stays a link.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return replacement;
    }
    replacement.m_targetPath = resolved;
    std::free(resolved);
    // The name must still lead to the file that was opened and found not to be the input: a
    // rename by another program in between would otherwise have another file replaced.
    struct stat named {};
    if (::stat(replacement.m_targetPath.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
        named.st_ino != info.st_ino) {
        return replacement;
    }
    std::string temporaryPath = TemporaryPathBeside(replacement.m_targetPath);
    int fd = -1;
    {
        // Listed at once, so that a signal that comes now removes the new file as well.
        const SignalBlock block;
        fd = ::mkostemp(temporaryPath.data(), O_CLOEXEC);
        if (fd < 0) {
            replacement.m_problem = ReplacementProblem::NoTemporaryFile;
            return replacement;
        }
        replacement.m_temporary = File(fd);
        replacement.m_temporaryPath = std::move(temporaryPath);
        replacement.m_temporarySlot = Remember(replacement.m_temporaryPath);
    }
    // The owner and group go first, since changing them clears the set-user-ID and set-group-ID
    // bits. A file whose owner or group this user may not give away is written in place instead:
    // replacing it would hand it to this user.
    // The new file's group is this user's, or the folder's where the folder says so.
    struct stat made {};
    if (::fstat(fd, &made) != 0 || ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
                                    ::fchown(fd, info.st_uid, info.st_gid) != 0)) {
        replacement.Abandon();
        replacement.m_problem = ReplacementProblem::OwnerNotCarried;
        return replacement;
    }
    // The access control list comes before the bits, which it sets as well but without the
    // set-user-ID, set-group-ID and sticky bits; the bits set afterwards leave the list as it is.
    // Attributes that only the system may write, or that the list covers, are left out by
    // libattr's own rules (/etc/xattr.conf); one that this user may not set here fails.
#if MORVANTEL_HAVE_LIBACL
    const char* targetPath = replacement.m_targetPath.c_str();
    const char* newPath = replacement.m_temporaryPath.c_str();
    if (::perm_copy_fd(targetPath, target.m_native, newPath, fd, nullptr) != 0) {
        replacement.m_problem = ReplacementProblem::AccessNotCarried;
    } else if (::attr_copy_fd(targetPath, target.m_native, newPath, fd, nullptr, nullptr) != 0) {
        replacement.m_problem = ReplacementProblem::AttributesNotCarried;
    } else
#else
    // Without the libraries nothing of the kind can be carried over, so a file that has any
    // extended attribute (an access control list is one) keeps its old contents.
    if (::flistxattr(target.m_native, nullptr, 0) > 0) {
        replacement.m_problem = ReplacementProblem::AttributesNotCarried;
    } else
#endif
        if (::fchmod(fd, info.st_mode & 07777) != 0) {
        replacement.m_problem = ReplacementProblem::AccessNotCarried;
    }
    if (replacement.m_problem != ReplacementProblem::None) {
        // The target stays as it is, and one just created goes, as after any failure.
        replacement.m_targetCreated = created;
        replacement.Abandon();
        return replacement;
    }
    const SignalBlock block;
    replacement.m_targetCreated = created;
    if (created) {
        replacement.m_targetSlot = Remember(replacement.m_targetPath);
    }
    return replacement;
}

Replacement Replacement::Overwrite(const std::string& path, File&& target, bool created) {
    Replacement replacement;
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') {
        folder = "/tmp";
    }
    // A file without a name is never left behind, whatever ends the process; where the system or
    // the file system has no such files, a named one loses its name at once.
    int fd = ::open(folder, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = folder;
        name += "/morvantel-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.c_str());
        }
    }
    if (fd < 0) {
        return replacement;
    }
    replacement.m_temporary = File(fd);
    replacement.m_target = std::move(target);
    if (created) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            const SignalBlock block;
            replacement.m_targetPath = resolved;
            replacement.m_targetCreated = true;
            replacement.m_targetSlot = Remember(replacement.m_targetPath);
            std::free(resolved);
        }
    }
    return replacement;
}

bool Replacement::WriteOver() {
    const int from = m_temporary.m_native;
    const int to = m_target.m_native;
    struct stat written {};
    struct stat old {};
    if (::fstat(from, &written) != 0 || ::fstat(to, &old) != 0) {
        m_problem = ReplacementProblem::Failed;
        Abandon();
        return false;
    }
    if (!TargetUntouched()) {
        Abandon();
        return false;
    }
    const off_t newSize = written.st_size;
    const off_t oldSize = old.st_size;
    // The room is reserved without changing the file's size or a byte of it (posix_fallocate
    // would change the size), so that a full disk is found while the old contents still stand.
    // Where the file system cannot reserve room, writing the part of the new contents that lies
    // beyond the old end first claims it as well: a failure there cuts the file back to its old
    // size, and the old contents still stand. Overwriting blocks the file already has then needs
    // no more room.
    off_t copied = newSize;
    if (newSize > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0) {
        if (errno != EOPNOTSUPP && errno != ENOSYS) {
            m_problem = ReplacementProblem::NoRoom;
            Abandon();
            return false;
        }
        if (newSize > oldSize) {
            if (!CopyRange(from, to, oldSize, newSize) || ::fsync(to) != 0) {
                // The old size is what the file had; should even this fail, the tail written is
                // what remains beyond the old contents.
                (void)::ftruncate(to, oldSize);
                m_problem = ReplacementProblem::NoRoom;
                Abandon();
                return false;
            }
            copied = oldSize;
        }
    }
    if (!CopyRange(from, to, 0, copied) || ::ftruncate(to, newSize) != 0 || ::fsync(to) != 0 ||
        !m_target.Close()) {
        m_problem = ReplacementProblem::Failed;
        Abandon();
        return false;
    }
    const SignalBlock block;
    m_temporary.Close();
    m_targetCreated = false;
    Forget();
    return true;
}

bool Replacement::Commit() {
    if (m_target.IsOpen()) {
        return WriteOver();
    }
    // The contents must be on the disk before the new name is: otherwise a crash soon after the
    // rename can leave an empty or partly written file under the output's name.
    if (!m_temporary.Flush()) {
        m_problem = ReplacementProblem::Failed;
        Abandon();
        return false;
    }
    if (!Rename()) {
        return false;
    }
    FlushFolder(m_targetPath);
    return true;
}

std::vector<bool> Replacement::CommitAll(std::span<Replacement> replacements) {
    // One flush of a whole file system writes the contents of every file of a batch in one go,
    // where a flush of each file would wait for the disk once per file. The flush reports a
    // failure to write any of them since the descriptor it is given was opened, and the
    // temporary files of a batch were all opened before their contents were written.
    std::vector<std::pair<dev_t, bool>> flushed;  // for each file system, whether it was flushed
    std::vector<bool> committed;
    for (Replacement& replacement : replacements) {
        if (replacement.m_target.IsOpen()) {
            committed.push_back(replacement.WriteOver());
            continue;
        }
        struct stat info {};
        if (!replacement.m_temporary.IsOpen() ||
            ::fstat(replacement.m_temporary.m_native, &info) != 0) {
            replacement.Abandon();
            committed.push_back(false);
            continue;
        }
        auto device = std::find_if(flushed.begin(), flushed.end(),
                                   [&](const auto& entry) { return entry.first == info.st_dev; });
        if (device == flushed.end()) {
            flushed.emplace_back(info.st_dev, ::syncfs(replacement.m_temporary.m_native) == 0);
            device = flushed.end() - 1;
        }
        if (!device->second) {
            replacement.m_problem = ReplacementProblem::Failed;
            replacement.Abandon();
        }
        committed.push_back(device->second && replacement.Rename());
    }
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        const std::string& target = replacements[i].m_targetPath;
        const std::string folder = target.substr(0, target.rfind('/') + 1);
        if (committed[i] && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            FlushFolder(target);
        }
    }
    return committed;
}

bool Replacement::Rename() {
    const SignalBlock block;
    // Checked last of all, so that only what another program does between here and the rename
    // can still be lost.
    if (!TargetUntouched()) {
        Abandon();
        return false;
    }
    if (!m_temporary.Close() || ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0) {
        m_problem = ReplacementProblem::Failed;
        Abandon();
        return false;
    }
    m_temporaryPath.clear();
    m_targetCreated = false;
    Forget();
    return true;
}

void Replacement::Forget() {
    Unremember(m_temporarySlot);
    Unremember(m_targetSlot);
}

void Replacement::Abandon() {
    m_temporary = File();
    m_target = File();
    if (m_temporaryPath.empty() && !m_targetCreated && m_targetSlot < 0) {
        return;
    }
    const SignalBlock block;
    if (!m_temporaryPath.empty()) {
        // A file that cannot be removed is left behind under its recognisable name; the failure
        // being reported already is the one that matters.
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
    if (m_targetCreated) {
        ::unlink(m_targetPath.c_str());
        m_targetCreated = false;
    }
    Forget();
}

void SignalsRemoveTemporaryFiles() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndDie;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : kCleanupSignals) {
        ::sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kCleanupSignals) {
        // A signal ignored from the start (nohup ignores SIGHUP) is the caller's wish to go on.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

}  // namespace morvantel
