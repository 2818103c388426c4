#include "engine/FileConversion.h"

#include <optional>
#include <string_view>
#include <utility>

#include "engine/FileSystem.h"
#include "res/Texts.h"

namespace morvantel {
namespace {

// The conversion's two ends over open files.
class FileSource final : public ByteSource {
public:
    explicit FileSource(File& file) : m_file(file) {}
    ReadResult Read(char* buffer, std::size_t capacity) override {
        return m_file.Read(buffer, capacity);
    }

private:
    File& m_file;
};

class FileSink final : public ByteSink {
public:
    explicit FileSink(File& file) : m_file(file) {}
    bool Write(std::string_view bytes) override { return m_file.Write(bytes); }

private:
    File& m_file;
};

// Two open files are one when both are regular files with one identity. Nothing else counts: a
// terminal, pipe, or device such as /dev/null or NUL may serve as both ends without harm.
bool SameRegularFile(const FileStatus& a, const FileStatus& b) {
    return a.kind == FileKind::Regular && b.kind == FileKind::Regular &&
           SameFile(a.identity, b.identity);
}

std::string WithSuffix(const std::string& name, std::string_view suffix) {
    std::string text = name;
    text += suffix;
    return text;
}

}  // namespace

Endpoint Endpoint::Path(std::string path) { return Endpoint(std::move(path), true); }

Endpoint Endpoint::StandardStream(std::string displayName) {
    return Endpoint(std::move(displayName), false);
}

bool Convert(const Endpoint& input, const Endpoint& output, const ConversionOptions& options,
             MessageSink& messages) {
    if (input.IsPath() && output.IsPath() && input.Name() == output.Name()) {
        messages.ShowError(std::string(texts::kSameFile));
        return false;
    }

    File in = input.IsPath() ? File::OpenForReading(input.Name()) : File::StandardInput();
    const std::optional<FileStatus> inStatus = in.IsOpen() ? in.Status() : std::nullopt;
    // A directory can be opened for reading on some systems but holds no text; it is refused like
    // any other input that cannot be opened.
    if (!inStatus || inStatus->kind == FileKind::Directory) {
        messages.ShowError(WithSuffix(input.Name(), texts::kCannotOpenSuffix));
        return false;
    }

    // The output is opened without emptying it, so that the input, should it be the same file
    // under another name, is recognised and left whole.
    bool created = false;
    File out =
        output.IsPath() ? File::OpenForWriting(output.Name(), created) : File::StandardOutput();
    const std::optional<FileStatus> outStatus = out.IsOpen() ? out.Status() : std::nullopt;
    if (!outStatus) {
        messages.ShowError(WithSuffix(output.Name(), texts::kCannotWriteSuffix));
        return false;
    }
    if (SameRegularFile(*inStatus, *outStatus)) {
        messages.ShowError(std::string(texts::kSameFile));
        return false;
    }
    // A regular file gets its new contents beside it and keeps its old ones until they are
    // complete. What cannot be replaced that way is written in place, as a device or pipe is.
    Replacement replacement;
    if (output.IsPath() && outStatus->kind == FileKind::Regular) {
        replacement = Replacement::Begin(output.Name(), out, created);
        if (!replacement.IsOpen() && !out.Truncate()) {
            messages.ShowError(WithSuffix(output.Name(), texts::kCannotWriteSuffix));
            return false;
        }
    }

    FileSource source(in);
    FileSink sink(replacement.IsOpen() ? replacement.Output() : out);
    const StreamOutcome outcome = ConvertStream(source, sink, options);
    // A failed close can be the first sign of a full disk or a lost network file system. When
    // the output is being replaced its old file is closed unwritten, which cannot fail in a way
    // that matters, and must be closed before Windows lets another file take its place.
    bool closed = out.Close();
    if (replacement.IsOpen()) {
        if (outcome == StreamOutcome::Done) {
            closed = replacement.Commit();
        } else {
            replacement.Abandon();
        }
    }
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
