#include "engine/FileConversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "res/Texts.h"

namespace morvantel {
namespace {

// Reads a descriptor, retrying when a signal interrupts the call.
class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int fd) : m_fd(fd) {}

    ReadResult Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, capacity);
            if (got >= 0) {
                return {static_cast<std::size_t>(got), false};
            }
            if (errno != EINTR) {
                return {0, true};
            }
        }
    }

private:
    int m_fd;
};

// Writes a descriptor whole, however many calls that takes.
class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : m_fd(fd) {}

    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t put = ::write(m_fd, bytes.data(), bytes.size());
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

private:
    int m_fd;
};

// Owns one open descriptor and closes it on every path.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            // Closing after a failure that is being reported already; its result adds nothing.
            ::close(m_fd);
        }
    }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    // Closes now and tells whether everything written reached the file system.
    bool Close() {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

// Two open descriptors name the same file when their device and inode agree. Only regular files
// count: a terminal, pipe or device such as /dev/null may serve as both ends without harm.
bool SameRegularFile(const struct stat& a, const struct stat& b) {
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string WithSuffix(const std::string& name, std::string_view suffix) {
    std::string text = name;
    text += suffix;
    return text;
}

}  // namespace

Endpoint Endpoint::Path(std::string path) { return Endpoint(std::move(path), -1); }

Endpoint Endpoint::Descriptor(int fd, std::string displayName) {
    return Endpoint(std::move(displayName), fd);
}

bool Convert(const Endpoint& input, const Endpoint& output, const ConversionOptions& options,
             MessageSink& messages) {
    if (input.IsPath() && output.IsPath() && input.Name() == output.Name()) {
        messages.ShowError(std::string(texts::kSameFile));
        return false;
    }

    Descriptor in(input.IsPath() ? ::open(input.Name().c_str(), O_RDONLY | O_CLOEXEC) : input.Fd());
    struct stat inStat {};
    // A directory can be opened for reading here but holds no text; it is refused like any
    // other input that cannot be opened.
    if (!in.IsOpen() || ::fstat(in.Get(), &inStat) != 0 || S_ISDIR(inStat.st_mode)) {
        messages.ShowError(WithSuffix(input.Name(), texts::kCannotOpenSuffix));
        return false;
    }

    // The output is opened without emptying it, so that the input, should it be the same file
    // under another name (a link, "./" or "../"), is recognised and left whole.
    Descriptor out(output.IsPath()
                       ? ::open(output.Name().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)
                       : output.Fd());
    struct stat outStat {};
    if (!out.IsOpen() || ::fstat(out.Get(), &outStat) != 0) {
        messages.ShowError(WithSuffix(output.Name(), texts::kCannotWriteSuffix));
        return false;
    }
    if (SameRegularFile(inStat, outStat)) {
        messages.ShowError(std::string(texts::kSameFile));
        return false;
    }
    if (output.IsPath() && S_ISREG(outStat.st_mode) && ::ftruncate(out.Get(), 0) != 0) {
        messages.ShowError(WithSuffix(output.Name(), texts::kCannotWriteSuffix));
        return false;
    }

    DescriptorSource source(in.Get());
    DescriptorSink sink(out.Get());
    const StreamOutcome outcome = ConvertStream(source, sink, options);
    // A failed close can be the first sign of a full disk or a lost network file system.
    const bool closed = out.Close();
    switch (outcome) {
        case StreamOutcome::ReadFailed:
            messages.ShowError(WithSuffix(input.Name(), texts::kCannotReadSuffix));
            return false;
        case StreamOutcome::WriteFailed:
            messages.ShowError(WithSuffix(output.Name(), texts::kCannotWriteSuffix));
            return false;
        case StreamOutcome::Done:
            break;
    }
    if (!closed) {
        messages.ShowError(WithSuffix(output.Name(), texts::kCannotWriteSuffix));
        return false;
    }
    return true;
}

}  // namespace morvantel
