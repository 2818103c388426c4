#include "engine/files/FileConversion.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/ConvertStream.h"
#include "engine/files/FileSystem.h"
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

// The message's tail for a replacement that failed: why, where the replacement knows.
std::string_view ReplacementFailureSuffix(const Replacement& replacement) {
    switch (replacement.Problem()) {
        case ReplacementProblem::AccessNotCarried:
            return texts::kAccessNotCarriedSuffix.Get();
        case ReplacementProblem::AttributesNotCarried:
            return texts::kAttributesNotCarriedSuffix.Get();
        case ReplacementProblem::ChangedMeanwhile:
            return texts::kChangedMeanwhileSuffix.Get();
        case ReplacementProblem::NoRoom:
            return texts::kNoRoomSuffix.Get();
        case ReplacementProblem::NoTemporaryFile:
            return texts::kNoTemporaryFileSuffix.Get();
        case ReplacementProblem::OwnerNotCarried:
            return texts::kOwnerNotCarriedSuffix.Get();
        case ReplacementProblem::None:
        case ReplacementProblem::Failed:
            break;
    }
    return texts::kCannotWriteSuffix.Get();
}

// Whether a replacement is committed as soon as its contents are complete, or later, by the
// caller, together with others.
enum class Completion { Now, Deferred };

// Converts everything that in holds into the replacement, or into out itself when there is none,
// closes both files, puts the replacement in place when the conversion is complete (unless that
// is deferred), and reports the first failure. Returns true only when every byte has been
// converted and written.
bool ConvertOpened(File& in, const std::string& inputName, File& out, Replacement& replacement,
                   const std::string& outputName, const ConversionOptions& options,
                   MessageSink& messages, Completion completion = Completion::Now,
                   bool* droppedAfterMark = nullptr) {
    FileSource source(in);
    FileSink sink(replacement.IsOpen() ? replacement.Output() : out);
    const StreamOutcome outcome = ConvertStream(source, sink, options, droppedAfterMark);
    // A failed close can be the first sign of a full disk or a lost network file system. When
    // the output is being replaced its old file is closed unwritten, which cannot fail in a way
    // that matters, and must be closed, as the input must when it is that same file, before
    // Windows lets another file take its place.
    in.Close();
    bool closed = out.Close();
    const bool replaced = replacement.IsOpen();
    if (replaced) {
        if (outcome != StreamOutcome::Done) {
            replacement.Abandon();
        } else if (completion == Completion::Now) {
            closed = replacement.Commit();
        }
    }
    switch (outcome) {
        case StreamOutcome::ReadFailed:
            messages.ShowError(WithSuffix(inputName, texts::kCannotReadSuffix.Get()));
            return false;
        case StreamOutcome::WriteFailed:
            messages.ShowError(WithSuffix(outputName, texts::kCannotWriteSuffix.Get()));
            return false;
        case StreamOutcome::Done:
            break;
    }
    if (!closed) {
        messages.ShowError(WithSuffix(outputName, replaced ? ReplacementFailureSuffix(replacement)
                                                           : texts::kCannotWriteSuffix.Get()));
        return false;
    }
    return true;
}

// Gives the bytes that were read ahead first, then the rest of the file, if there is one.
class PrefixedSource final : public ByteSource {
public:
    PrefixedSource(std::string_view prefix, File* rest) : m_prefix(prefix), m_rest(rest) {}

    ReadResult Read(char* buffer, std::size_t capacity) override {
        if (m_prefix.empty()) {
            return m_rest != nullptr ? m_rest->Read(buffer, capacity) : ReadResult{};
        }
        const std::size_t count = std::min(capacity, m_prefix.size());
        std::memcpy(buffer, m_prefix.data(), count);
        m_prefix.remove_prefix(count);
        return {count, false};
    }

private:
    std::string_view m_prefix;
    File* m_rest;
};

// Stands between a conversion and its input and output and compares the two streams, stopping
// the conversion at the first byte where they part: the input then reads as ended and the output
// as failed. Whichever stream is ahead keeps its bytes until the other catches up. A conversion
// holds back only what it needs to decide a run of blanks, so that stays within a few of its
// blocks, whatever the length of the input.
class ChangeDetector final : public ByteSource, public ByteSink {
public:
    explicit ChangeDetector(ByteSource& input) : m_input(input) {}

    ReadResult Read(char* buffer, std::size_t capacity) override {
        if (m_differs) {
            return {};
        }
        const ReadResult result = m_input.Read(buffer, capacity);
        Match({buffer, result.count}, Stream::Input);
        return m_differs ? ReadResult{} : result;
    }

    bool Write(std::string_view bytes) override {
        Match(bytes, Stream::Output);
        return !m_differs;
    }

    // After a complete conversion: whether its output differs from its input anywhere, its length
    // included.
    bool Differs() const { return m_differs || m_start < m_ahead.size(); }

private:
    enum class Stream { Input, Output };

    void Match(std::string_view bytes, Stream stream) {
        if (m_start < m_ahead.size() && m_aheadStream != stream) {
            const std::size_t count = std::min(bytes.size(), m_ahead.size() - m_start);
            if (bytes.substr(0, count) != std::string_view(m_ahead).substr(m_start, count)) {
                m_differs = true;
                return;
            }
            m_start += count;
            bytes.remove_prefix(count);
        }
        if (bytes.empty()) {
            return;
        }
        // The matched bytes are dropped from the front now and then, not on every match.
        if (m_start == m_ahead.size() || m_start > m_ahead.size() / 2) {
            m_ahead.erase(0, m_start);
            m_start = 0;
        }
        m_ahead.append(bytes);
        m_aheadStream = stream;
    }

    ByteSource& m_input;
    std::string m_ahead;  // from m_start on, the bytes of one stream that the other lacks yet
    std::size_t m_start = 0;
    Stream m_aheadStream = Stream::Input;
    bool m_differs = false;
};

// Reads the first kTextSniffSize bytes of an open file, or all of a shorter one, into prefix.
// False when a read fails.
bool ReadPrefix(File& in, std::string& prefix) {
    prefix.assign(kTextSniffSize, '\0');
    std::size_t filled = 0;
    while (filled < prefix.size()) {
        const ReadResult result = in.Read(prefix.data() + filled, prefix.size() - filled);
        if (result.failed) {
            return false;
        }
        if (result.count == 0) {
            break;
        }
        filled += result.count;
    }
    prefix.resize(filled);
    return true;
}

}  // namespace

// A byte order mark of UTF-16 or UTF-32 names the encoding whatever follows; UTF-32's are asked
// first, since UTF-32 little-endian's begins with UTF-16 little-endian's. Such files mostly hold
// zero bytes too, but the note that names the encoding tells the user more, and one of wide
// characters alone may hold none.
FileVerdict SafeguardVerdict(std::string_view prefix, Safeguards safeguards) {
    using namespace std::string_view_literals;
    if (safeguards == Safeguards::Off) {
        return FileVerdict::Changed;
    }
    if (prefix.starts_with("\xFF\xFE\0\0"sv) || prefix.starts_with("\0\0\xFE\xFF"sv)) {
        return FileVerdict::Utf32;
    }
    if (prefix.starts_with("\xFF\xFE"sv) || prefix.starts_with("\xFE\xFF"sv)) {
        return FileVerdict::Utf16;
    }
    return prefix.find('\0') != std::string_view::npos ? FileVerdict::NotText
                                                       : FileVerdict::Changed;
}

namespace {

// Reads an open file from its start for a check or a conversion in place, and tells what
// converting it would do.
FileVerdict Examine(File& in, const std::string& name, const ConversionOptions& options,
                    Safeguards safeguards, MessageSink& messages) {
    std::string prefix;
    if (!ReadPrefix(in, prefix)) {
        messages.ShowError(WithSuffix(name, texts::kCannotReadSuffix.Get()));
        return FileVerdict::Failed;
    }
    if (const FileVerdict leftAlone = SafeguardVerdict(prefix, safeguards);
        leftAlone != FileVerdict::Changed) {
        return leftAlone;
    }
    PrefixedSource source(prefix, &in);
    ChangeDetector detector(source);
    if (ConvertStream(detector, detector, options) == StreamOutcome::ReadFailed) {
        messages.ShowError(WithSuffix(name, texts::kCannotReadSuffix.Get()));
        return FileVerdict::Failed;
    }
    return detector.Differs() ? FileVerdict::Changed : FileVerdict::Unchanged;
}

bool LeftAloneAsMakefile(const std::string& name, const ConversionOptions& options,
                         Safeguards safeguards) {
    return safeguards == Safeguards::On && options.direction == Direction::TabToSpace &&
           IsMakefileName(name);
}

}  // namespace

Endpoint Endpoint::Path(std::string path) { return Endpoint(std::move(path), true); }

Endpoint Endpoint::FoundFile(std::string path) { return Endpoint(std::move(path), true, true); }

Endpoint Endpoint::StandardStream(std::string displayName) {
    return Endpoint(std::move(displayName), false);
}

bool Convert(const Endpoint& input, const Endpoint& output, const ConversionOptions& options,
             MessageSink& messages, bool* droppedAfterMark) {
    if (input.IsPath() && output.IsPath() && input.Name() == output.Name()) {
        messages.ShowError(std::string(texts::kSameFile.Get()));
        return false;
    }

    File in = input.IsPath() ? File::OpenForReading(input.Name()) : File::StandardInput();
    const std::optional<FileStatus> inStatus = in.IsOpen() ? in.Status() : std::nullopt;
    // A directory can be opened for reading on some systems but holds no text; it is refused like
    // any other input that cannot be opened.
    if (!inStatus || inStatus->kind == FileKind::Directory) {
        messages.ShowOpenError(WithSuffix(input.Name(), texts::kCannotOpenSuffix.Get()),
                               inStatus ? OpenFailure::Folder : in.WhyNotOpen());
        return false;
    }

    // The output is opened without emptying it, so that the input, should it be the same file
    // under another name, is recognised and left whole.
    bool created = false;
    File out =
        output.IsPath() ? File::OpenForWriting(output.Name(), created) : File::StandardOutput();
    const std::optional<FileStatus> outStatus = out.IsOpen() ? out.Status() : std::nullopt;
    if (!outStatus) {
        messages.ShowOpenError(WithSuffix(output.Name(), texts::kCannotWriteSuffix.Get()),
                               out.WhyNotOpen());
        return false;
    }
    if (SameRegularFile(*inStatus, *outStatus)) {
        messages.ShowError(std::string(texts::kSameFile.Get()));
        return false;
    }
    // A regular file gets its new contents beside it and keeps its old ones until they are
    // complete. One that cannot be replaced that way is written over in place, but only once its
    // new contents are complete elsewhere and the room for them is had; a device or a pipe is
    // written directly. Either way the file must still be as it was opened when its new contents
    // arrive: what another program wrote to it meanwhile is not thrown away.
    Replacement replacement;
    if (output.IsPath() && outStatus->kind == FileKind::Regular) {
        replacement = Replacement::Begin(output.Name(), out, created);
        if (replacement.CanOverwriteInstead()) {
            replacement = Replacement::Overwrite(output.Name(), std::move(out), created);
        }
        if (!replacement.IsOpen()) {
            messages.ShowError(WithSuffix(output.Name(), ReplacementFailureSuffix(replacement)));
            return false;
        }
        replacement.ExpectUnchanged(*outStatus);
    }

    return ConvertOpened(in, input.Name(), out, replacement, output.Name(), options, messages,
                         Completion::Now, droppedAfterMark);
}

bool IsMakefileName(std::string_view path) {
#if defined(_WIN32)
    constexpr std::string_view kSeparators = "/\\";
#else
    constexpr std::string_view kSeparators = "/";
#endif
    const std::size_t separator = path.find_last_of(kSeparators);
    const std::string_view name =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
    // Automake's Makefile.am and the Makefile.in made from it hold recipes as any makefile does;
    // a tree walk meets them in every autotools project.
    return name == "Makefile" || name == "makefile" || name == "GNUmakefile" ||
           name == "Makefile.am" || name == "Makefile.in" ||
           (name.size() > 3 && name.ends_with(".mk")) ||
           (name.size() > 4 && name.ends_with(".mak"));
}

InPlaceConversions::InPlaceConversions(const ConversionOptions& options, Safeguards safeguards,
                                       MessageSink& messages)
    : m_options(options), m_safeguards(safeguards), m_messages(messages) {}

InPlaceConversions::~InPlaceConversions() { Finish(); }

FileVerdict InPlaceConversions::Convert(const std::string& path) {
    return Convert(path, m_options);
}

FileVerdict InPlaceConversions::Convert(const std::string& path, const ConversionOptions& options) {
    Prepared prepared;
    const FileVerdict verdict = Prepare(path, options, m_safeguards, m_messages, prepared);
    if (verdict == FileVerdict::Changed) {
        Add(std::move(prepared));
    }
    return verdict;
}

FileVerdict InPlaceConversions::Prepare(const std::string& path, const ConversionOptions& options,
                                        Safeguards safeguards, MessageSink& messages,
                                        Prepared& prepared) {
    // What the path names is asked before anything opens it: opening a FIFO waits for a writer.
    OpenFailure unnamed = OpenFailure::None;
    const std::optional<FileStatus> named = File::StatusOfPath(path, &unnamed);
    if (!named) {
        messages.ShowOpenError(WithSuffix(path, texts::kCannotOpenSuffix.Get()), unnamed);
        return FileVerdict::Failed;
    }
    if (named->kind != FileKind::Regular) {
        messages.ShowError(WithSuffix(path, texts::kNotRegularFileSuffix.Get()));
        return FileVerdict::Failed;
    }
    if (named->links > 1) {
        messages.ShowError(WithSuffix(path, texts::kHardLinkedSuffix.Get()));
        return FileVerdict::Failed;
    }
    if (LeftAloneAsMakefile(path, options, safeguards)) {
        return FileVerdict::Makefile;
    }

    File in = File::OpenForReading(path);
    // How the file looks before anything of it is read: it is put in place only if it still
    // looks so, since whatever another program writes to it from now on is not in what is read.
    const std::optional<FileStatus> snapshot = in.IsOpen() ? in.Status() : std::nullopt;
    if (!snapshot) {
        messages.ShowOpenError(WithSuffix(path, texts::kCannotOpenSuffix.Get()), in.WhyNotOpen());
        return FileVerdict::Failed;
    }
    const FileVerdict verdict = Examine(in, path, options, safeguards, messages);
    if (verdict != FileVerdict::Changed) {
        return verdict;
    }

    // Converting once more from the start is simpler than keeping what the check read, and
    // rereads only files that change, where the check mostly stopped early.
    in = File::OpenForReading(path);
    const std::optional<FileStatus> inStatus = in.IsOpen() ? in.Status() : std::nullopt;
    if (!inStatus) {
        messages.ShowOpenError(WithSuffix(path, texts::kCannotOpenSuffix.Get()), in.WhyNotOpen());
        return FileVerdict::Failed;
    }
    File out = File::OpenExistingForWriting(path);
    const std::optional<FileStatus> outStatus = out.IsOpen() ? out.Status() : std::nullopt;
    // The file is never written in place, where the converted text, being longer, would overtake
    // what is still to be read. So a file that cannot be replaced whole is a failure, and so is a
    // name that no longer leads to the file that was read.
    Replacement replacement;
    if (outStatus && SameRegularFile(*inStatus, *outStatus)) {
        replacement = Replacement::Begin(path, out, false);
    }
    if (!replacement.IsOpen()) {
        if (replacement.Problem() != ReplacementProblem::None) {
            messages.ShowError(WithSuffix(path, ReplacementFailureSuffix(replacement)));
        } else {
            messages.ShowOpenError(WithSuffix(path, texts::kCannotWriteSuffix.Get()),
                                   out.WhyNotOpen());
        }
        return FileVerdict::Failed;
    }
    replacement.ExpectUnchanged(*snapshot);
    if (!ConvertOpened(in, path, out, replacement, path, options, messages, Completion::Deferred)) {
        return FileVerdict::Failed;
    }
    const std::optional<FileStatus> written = replacement.Output().Status();
    prepared.bytes = written ? written->size : 0;
    prepared.replacement = std::move(replacement);
    prepared.path = path;
    return FileVerdict::Changed;
}

void InPlaceConversions::Add(Prepared&& prepared) {
    // Every temporary file of a full batch and of the files waiting for theirs must be one that
    // a signal can remove.
    static_assert(kBatchFiles + kMaxWaiting <= kSignalRemovableFiles);
    m_pendingBytes += prepared.bytes;
    m_pending.push_back(std::move(prepared.replacement));
    m_pendingPaths.push_back(std::move(prepared.path));
    // A batch is kept small enough that its files' descriptors, the room that their new contents
    // take beside the old and the temporary files that a killed run leaves behind stay few.
    if (m_pending.size() >= kBatchFiles || m_pendingBytes >= kBatchBytes) {
        CommitPending();
    }
}

bool InPlaceConversions::Finish() {
    CommitPending();
    return !m_failed;
}

void InPlaceConversions::CommitPending() {
    const std::vector<bool> committed = Replacement::CommitAll(m_pending);
    for (std::size_t i = 0; i < committed.size(); ++i) {
        if (!committed[i]) {
            m_messages.ShowError(
                WithSuffix(m_pendingPaths[i], ReplacementFailureSuffix(m_pending[i])));
            m_failed = true;
        }
    }
    m_pending.clear();
    m_pendingPaths.clear();
    m_pendingBytes = 0;
}

FileVerdict ConvertInPlace(const std::string& path, const ConversionOptions& options,
                           Safeguards safeguards, MessageSink& messages) {
    InPlaceConversions conversions(options, safeguards, messages);
    const FileVerdict verdict = conversions.Convert(path);
    return conversions.Finish() ? verdict : FileVerdict::Failed;
}

namespace {

// Opens what a check or a preview reads, after the refusals that come before opening it: a path
// that names no regular file (a FIFO among the files of a tree must not stop the run; standard
// input can be any stream), and a makefile that the safeguards leave alone. Returns a closed file
// with verdict set when the caller is done.
//
// A file that a walk found is not asked about before it is opened, which spares a look-up of its
// whole path for each file of a tree: it is opened in a way that cannot wait for a FIFO's writer,
// and what it is by then is asked of the open file, so that a FIFO or a device that took its
// place meanwhile is refused with the same message.
File OpenForExamining(const Endpoint& input, const ConversionOptions& options,
                      Safeguards safeguards, MessageSink& messages, FileVerdict& verdict) {
    const auto refuseOther = [&] {
        messages.ShowError(WithSuffix(input.Name(), texts::kNotRegularFileSuffix.Get()));
        verdict = FileVerdict::Failed;
    };
    if (input.IsPath()) {
        if (!input.Found()) {
            const std::optional<FileStatus> named = File::StatusOfPath(input.Name());
            if (named && named->kind == FileKind::Other) {
                refuseOther();
                return {};
            }
        }
        if (LeftAloneAsMakefile(input.Name(), options, safeguards)) {
            verdict = FileVerdict::Makefile;
            return {};
        }
    }
    File in = !input.IsPath() ? File::StandardInput()
              : input.Found() ? File::OpenFoundForReading(input.Name())
                              : File::OpenForReading(input.Name());
    const std::optional<FileStatus> status = in.IsOpen() ? in.Status() : std::nullopt;
    if (!status || status->kind == FileKind::Directory) {
        messages.ShowOpenError(WithSuffix(input.Name(), texts::kCannotOpenSuffix.Get()),
                               status ? OpenFailure::Folder : in.WhyNotOpen());
        verdict = FileVerdict::Failed;
        return {};
    }
    if (input.Found() && status->kind == FileKind::Other) {
        refuseOther();
        return {};
    }
    return in;
}

// Stands between a preview's conversion and its two ends: gives the sink every byte the
// conversion reads and every byte it writes, and stops the conversion once the sink refuses one
// (the input then reads as failed, the output as failed).
class PreviewTee final : public ByteSource, public ByteSink {
public:
    PreviewTee(ByteSource& input, PreviewSink& sink) : m_input(input), m_sink(sink) {}

    ReadResult Read(char* buffer, std::size_t capacity) override {
        if (m_stopped) {
            return {0, true};
        }
        const ReadResult result = m_input.Read(buffer, capacity);
        m_ended = result.count == 0 && !result.failed;
        if (result.count > 0 && !m_sink.Original({buffer, result.count})) {
            m_stopped = true;
            return {0, true};
        }
        return result;
    }

    bool Write(std::string_view bytes) override {
        m_stopped = m_stopped || !m_sink.Converted(bytes);
        return !m_stopped;
    }

    // Whether the sink stopped the conversion, which is then no failure to read or to write.
    bool Stopped() const { return m_stopped; }
    // Whether the input has been read to its end.
    bool Ended() const { return m_ended; }

private:
    ByteSource& m_input;
    PreviewSink& m_sink;
    bool m_stopped = false;
    bool m_ended = false;
};

FileVerdict Preview(File& in, const std::string& name, const ConversionOptions& options,
                    Safeguards safeguards, MessageSink& messages, PreviewSink& sink) {
    std::string prefix;
    if (!ReadPrefix(in, prefix)) {
        messages.ShowError(WithSuffix(name, texts::kCannotReadSuffix.Get()));
        return FileVerdict::Failed;
    }
    if (const FileVerdict leftAlone = SafeguardVerdict(prefix, safeguards);
        leftAlone != FileVerdict::Changed) {
        return leftAlone;
    }
    PrefixedSource source(prefix, &in);
    PreviewTee tee(source, sink);
    StreamOutcome outcome = ConvertStream(tee, tee, options);
    // A conversion that a 0x1A ended has left the rest of the file unread; the sink sees it as
    // the bytes that the conversion drops. An input read to its end is not asked again, where a
    // terminal would wait for another end of file.
    if (outcome == StreamOutcome::Done && !tee.Ended()) {
        char rest[1 << 14];
        for (ReadResult result = tee.Read(rest, sizeof rest); result.count > 0 || result.failed;
             result = tee.Read(rest, sizeof rest)) {
            if (result.failed) {
                outcome = StreamOutcome::ReadFailed;
                break;
            }
        }
    }
    if (tee.Stopped()) {
        return FileVerdict::Failed;
    }
    // The conversion's output goes to memory alone, so only the reading can have failed.
    if (outcome != StreamOutcome::Done) {
        messages.ShowError(WithSuffix(name, texts::kCannotReadSuffix.Get()));
        return FileVerdict::Failed;
    }
    bool differs = false;
    if (!sink.Finish(differs)) {
        return FileVerdict::Failed;
    }
    return differs ? FileVerdict::Changed : FileVerdict::Unchanged;
}

}  // namespace

FileVerdict CheckConversion(const Endpoint& input, const ConversionOptions& options,
                            Safeguards safeguards, MessageSink& messages) {
    FileVerdict verdict = FileVerdict::Failed;
    File in = OpenForExamining(input, options, safeguards, messages, verdict);
    if (!in.IsOpen()) {
        return verdict;
    }
    return Examine(in, input.Name(), options, safeguards, messages);
}

FileVerdict PreviewConversion(const Endpoint& input, const ConversionOptions& options,
                              Safeguards safeguards, MessageSink& messages, PreviewSink& sink) {
    FileVerdict verdict = FileVerdict::Failed;
    File in = OpenForExamining(input, options, safeguards, messages, verdict);
    if (!in.IsOpen()) {
        return verdict;
    }
    // The sink holds the lines that it shows, and a file of very long lines can need more memory
    // than there is: that file fails, and the caller goes on with the next.
    try {
        return Preview(in, input.Name(), options, safeguards, messages, sink);
    } catch (const std::bad_alloc&) {
        messages.ShowError(WithSuffix(input.Name(), texts::kPreviewOutOfMemorySuffix.Get()));
        return FileVerdict::Failed;
    }
}

}  // namespace morvantel
