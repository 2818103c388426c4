// Converts one file into another and tells the user, through a MessageSink, why it could not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Conversion.h"
#include "engine/MessageSink.h"
#include "engine/files/FileSystem.h"

namespace morvantel {

// One end of a conversion: a file named by its path, or the process's standard stream (standard
// input as the input, standard output as the output), with the name that messages use for it.
class Endpoint {
public:
    static Endpoint Path(std::string path);
    // The conversion closes the stream when it is done and reports a failed close of standard
    // output as a write failure.
    static Endpoint StandardStream(std::string displayName);
    // A path that a walk of its folder has just seen as a regular file: a check or a preview opens
    // it without asking first what it names, and tells a FIFO or a device that has taken its place
    // since in the same words as for a path given.
    static Endpoint FoundFile(std::string path);

    const std::string& Name() const { return m_name; }
    bool IsPath() const { return m_isPath; }
    bool Found() const { return m_found; }

private:
    Endpoint(std::string name, bool isPath, bool found = false)
        : m_name(std::move(name)), m_isPath(isPath), m_found(found) {}

    std::string m_name;
    bool m_isPath;
    bool m_found;
};

// Converts input into output. In this order it refuses equal path names, fails on an input that
// cannot be opened (or is a directory), refuses an output that is the input file under another
// name (a link, "./" or "../" in the path; on Windows also another case of the name, its 8.3
// short form or the other slash), and fails on an output that cannot be opened; each with one
// message, before anything is written. Once both are open, a failed read, write or close is
// reported too. Returns true only when the whole input has been converted and every byte of the
// output has been written.
//
// An output that is a regular file, existing or new, is replaced whole (see Replacement in
// FileSystem.h): after any failure it holds its old contents, and a new one does not exist. A
// regular file that cannot be replaced so (one with more than one hard link, one in a folder where
// no temporary file can be made) is written over in place once its new contents are complete
// elsewhere and the room for them is reserved; without that room it keeps its old contents, and
// only a kill during that overwrite can leave a mix. Either kind is refused, with a message, when
// another program changed it since it was opened, or when it has an access control list or
// extended attribute that cannot be carried over. A device, a pipe or standard output is written
// directly, and after a failure holds what was written up to it.
//
// Where a 0x1A ends the input and droppedAfterMark is given, it is set to whether bytes followed
// that 0x1A (see ConvertStream), for a caller that tells the user; nothing is shown for it here.
bool Convert(const Endpoint& input, const Endpoint& output, const ConversionOptions& options,
             MessageSink& messages, bool* droppedAfterMark = nullptr);

// What became of a file converted where it lies, or checked.
enum class FileVerdict {
    Unchanged,  // the conversion gives the same bytes; nothing was written
    Changed,    // the conversion gives other bytes: replaced by them, or (a check) it would be
    NotText,    // left alone: a zero byte among the first kTextSniffSize bytes
    Utf16,      // left alone: begins with a UTF-16 byte order mark (FF FE or FE FF)
    Utf32,      // left alone: begins with a UTF-32 byte order mark (FF FE 00 00 or 00 00 FE FF)
    Makefile,   // left alone: TABs to SPACEs in a makefile, whose recipe lines need their TABs
    Failed,     // refused, or could not be read or written: the message has been shown
};

// Whether files that look like no text or like text in UTF-16 or UTF-32, and makefiles when TABs
// would become SPACEs, are left alone. Such files are almost never meant to be converted: the
// conversion works on single bytes, so in UTF-16 and UTF-32 it would turn the byte 0x09 or 0x20
// of a wider character into others, and a converted makefile stops working. Off converts them
// all like any other file, byte by byte.
enum class Safeguards { On, Off };

// How much of a file is looked at to tell text from binary data: a zero byte there marks a file
// that no text editor would have written.
inline constexpr std::size_t kTextSniffSize = 8000;

// What the safeguards make of a file that begins with prefix (its first kTextSniffSize bytes,
// or all of a shorter file): Changed where they let it be converted, or the verdict that leaves
// it alone (NotText, Utf16, Utf32). For a caller that reads a stream itself.
FileVerdict SafeguardVerdict(std::string_view prefix, Safeguards safeguards);

// Whether a name (its last component) is one that make reads: Makefile, makefile, GNUmakefile,
// or a name ending in .mk or .mak.
bool IsMakefileName(std::string_view path);

// Converts the file at path into itself. Refuses, with a message and before opening it, a file
// that is not a regular file (so a FIFO never blocks) or has more than one hard link (replacing it
// would give only this name the new contents); a symbolic link's target is converted and the
// link stays. Leaves a file alone, without a message, where the safeguards say so. A file whose
// conversion gives the same bytes is not written, so its modification time stays. Otherwise it is
// replaced whole (see Replacement): it must be writable and its folder must take a temporary
// file, and after any failure it holds its old contents and no temporary file remains.
FileVerdict ConvertInPlace(const std::string& path, const ConversionOptions& options,
                           Safeguards safeguards, MessageSink& messages);

// Converts many files into themselves, as ConvertInPlace does each, but puts them in place a
// batch at a time: the new contents of a few dozen files go to the disk in one flush, which costs
// hardly more than the flush of one. Until its batch is committed a converted file keeps its old
// contents; a batch is committed when it is full, by Finish, and on destruction.
class InPlaceConversions {
public:
    InPlaceConversions(const ConversionOptions& options, Safeguards safeguards,
                       MessageSink& messages);
    InPlaceConversions(const InPlaceConversions&) = delete;
    InPlaceConversions& operator=(const InPlaceConversions&) = delete;
    ~InPlaceConversions();

    // Converts one file, as ConvertInPlace. A file found to change is Changed here even when its
    // batch later fails to be put in place; that failure is reported by Finish, or by a later
    // Convert, with the file's name.
    FileVerdict Convert(const std::string& path);
    // Converts one file with options of its own, such as a repository's settings give it.
    FileVerdict Convert(const std::string& path, const ConversionOptions& options);

    // A file that Prepare found to change: its new contents complete in a temporary file beside
    // it, which takes its place once the file's batch is committed after Add, and which goes
    // when this is destroyed before that, leaving the file as it was.
    struct Prepared {
        Replacement replacement;
        std::string path;
        std::uint64_t bytes = 0;
    };

    // Convert is Prepare and then Add, for a caller that converts files on several threads
    // and puts them in place in its own order. Prepare does all the work of Convert that needs
    // no batch, telling messages what goes wrong; it may run on any thread, side by side with
    // other Prepares and with Add. A file found to change is Changed and left in prepared.
    static FileVerdict Prepare(const std::string& path, const ConversionOptions& options,
                               Safeguards safeguards, MessageSink& messages, Prepared& prepared);
    // Adds a prepared file to the batch, as Convert does, committing the batch once it is full
    // and telling this object's messages of files that failed to be put in place.
    void Add(Prepared&& prepared);

    // How many prepared files may wait for Add at once, besides those of a full batch: each
    // holds a descriptor and a temporary file, which a signal must find among the files that it
    // can remove (kSignalRemovableFiles).
    static constexpr std::size_t kMaxWaiting = 128;

    // Puts every converted file in place. False when any file has failed to be put in place since
    // the conversions began, each with its message.
    bool Finish();

private:
    static constexpr std::size_t kBatchFiles = 64;
    static constexpr std::uint64_t kBatchBytes = 64 << 20;

    void CommitPending();

    ConversionOptions m_options;
    Safeguards m_safeguards;
    MessageSink& m_messages;
    std::vector<Replacement> m_pending;
    std::vector<std::string> m_pendingPaths;
    std::uint64_t m_pendingBytes = 0;
    bool m_failed = false;
};

// Tells whether converting input would change it, reading it no further than the first
// difference and writing nothing. A path must name a regular file (a FIFO is refused before it
// is opened, as by ConvertInPlace; a file with several hard links is read like any other);
// standard input may be any stream. The safeguards apply as for ConvertInPlace.
FileVerdict CheckConversion(const Endpoint& input, const ConversionOptions& options,
                            Safeguards safeguards, MessageSink& messages);

// Takes a file's bytes as they are and as the conversion would write them, each stream in its
// order and a piece at a time, for a caller that shows what would change.
class PreviewSink {
public:
    virtual ~PreviewSink() = default;

    // The next bytes of the file as it is, and of the file converted. The two streams run side by
    // side, the file as it is ahead by the few blocks that the conversion has read and not yet
    // written, and by the rest of the file where a 0x1A ended the conversion. False stops the
    // preview, which then fails without a message of its own: the sink tells why it stopped.
    // Either may throw std::bad_alloc, which fails the file with a message.
    virtual bool Original(std::string_view bytes) = 0;
    virtual bool Converted(std::string_view bytes) = 0;
    // Both streams have ended. False as above; otherwise whether the two differed.
    virtual bool Finish(bool& differs) = 0;
};

// Converts input without writing anything and gives both its bytes and the converted ones to
// sink, for a caller that shows what would change. Refuses and leaves files alone exactly as
// CheckConversion does, telling that from the first kTextSniffSize bytes before it gives the
// sink any; then the file is read once, as a stream, so that the preview's own memory stays the
// same for any length of file. A file whose conversion stops at a 0x1A is read to its end all
// the same, for the sink to see the bytes the conversion drops. Unchanged or Changed as the sink
// finds it; Failed, with a message, where the file cannot be read or memory runs out.
FileVerdict PreviewConversion(const Endpoint& input, const ConversionOptions& options,
                              Safeguards safeguards, MessageSink& messages, PreviewSink& sink);

inline bool ConvertFile(const std::string& inputPath, const std::string& outputPath,
                        const ConversionOptions& options, MessageSink& messages) {
    return Convert(Endpoint::Path(inputPath), Endpoint::Path(outputPath), options, messages);
}

}  // namespace morvantel
