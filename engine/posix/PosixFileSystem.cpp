// FileSystem.h on POSIX systems: descriptors, fstat and ftruncate.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "engine/FileSystem.h"

namespace morvantel {

// Wraps one POSIX descriptor per object, with -1 standing for none. A failed open leaves -1, which
// IsOpen reports. Moving hands the descriptor on, and the last holder closes it: through Close,
// which tells whether that worked, or else in the destructor.
File File::OpenForReading(const std::string& path) {
    return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

File File::OpenForWriting(const std::string& path) {
    // Without O_TRUNC an existing file keeps its bytes until Truncate is called.
    return File(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
}

File File::StandardInput() { return File(STDIN_FILENO); }

File File::StandardOutput() { return File(STDOUT_FILENO); }

File::File(File&& other) noexcept : m_native(std::exchange(other.m_native, -1)) {}

File& File::operator=(File&& other) noexcept {
    // Moving onto itself would otherwise close the descriptor and then keep its stale number.
    if (this != &other) {
        // The file being replaced is closed like one going out of scope.
        if (m_native >= 0) {
            ::close(m_native);
        }
        m_native = std::exchange(other.m_native, -1);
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
    FileStatus status;
    if (S_ISREG(info.st_mode)) {
        status.kind = FileKind::Regular;
    } else if (S_ISDIR(info.st_mode)) {
        status.kind = FileKind::Directory;
    } else {
        // Neither a regular file nor a directory, such as a pipe: kind and identity keep their
        // defaults.
        return status;
    }
    status.identity.volume = static_cast<std::uint64_t>(info.st_dev);
    status.identity.index = static_cast<std::uint64_t>(info.st_ino);
    return status;
}

ReadResult File::Read(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(m_native, buffer, capacity);
        if (got >= 0) {
            // A count of 0 without failure is the end of the input.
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
        // write may take fewer bytes than offered: if 4 of 10 go out, the loop offers the
        // remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool File::Truncate() { return ::ftruncate(m_native, 0) == 0; }

bool File::Close() {
    // Cleared before closing, so the destructor cannot close the number again; a repeated Close
    // returns true.
    const int fd = std::exchange(m_native, -1);
    return fd < 0 || ::close(fd) == 0;
}

}  // namespace morvantel
