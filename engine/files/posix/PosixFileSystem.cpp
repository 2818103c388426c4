// FileSystem.h on POSIX systems: descriptors, fstat and ftruncate; a replacement is made with
// mkostemp, fchown, fchmod, fsync and rename.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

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
    return status;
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

File File::OpenForWriting(const std::string& path, bool& created) {
    created = false;
    // Opening without O_CREAT first, and creating only exclusively, is what tells whether this
    // call made the file; another program creating it in between sends the loop round again.
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) {
            return Opened(fd);
        }
        const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made >= 0 || errno != EEXIST) {
            created = made >= 0;
            return Opened(made);
        }
    }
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
    const std::size_t slash = replacement.m_targetPath.rfind('/');
    std::string temporaryPath = replacement.m_targetPath.substr(0, slash + 1) + '.' +
                                replacement.m_targetPath.substr(slash + 1) + ".morvantel-XXXXXX";
    // A name too long for the folder fails here like a folder that the user may not write.
    const int fd = ::mkostemp(temporaryPath.data(), O_CLOEXEC);
    if (fd < 0) {
        return replacement;
    }
    replacement.m_temporary = File(fd);
    replacement.m_temporaryPath = std::move(temporaryPath);
    // The owner and group go first, since changing them clears the set-user-ID and set-group-ID
    // bits. A file whose owner or group this user may not give away is written in place instead:
    // replacing it would hand it to this user.
    // The new file's group is this user's, or the folder's where the folder says so.
    struct stat made {};
    if (::fstat(fd, &made) != 0 || ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
                                    ::fchown(fd, info.st_uid, info.st_gid) != 0)) {
        replacement.Abandon();
        return replacement;
    }
    if (::fchmod(fd, info.st_mode & 07777) != 0) {
        replacement.Abandon();
        return replacement;
    }
    replacement.m_targetCreated = created;
    return replacement;
}

bool Replacement::Commit() {
    // The contents must be on the disk before the new name is: otherwise a crash soon after the
    // rename can leave an empty or partly written file under the output's name.
    if (!m_temporary.Flush() || !Rename()) {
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
        committed.push_back(device->second ? replacement.Rename() : (replacement.Abandon(), false));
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
    if (!m_temporary.Close() || ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0) {
        Abandon();
        return false;
    }
    m_temporaryPath.clear();
    m_targetCreated = false;
    return true;
}

void Replacement::Abandon() {
    m_temporary = File();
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
}

}  // namespace morvantel
