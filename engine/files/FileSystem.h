// The operating system's files, as far as a conversion needs them: open, tell what was opened,
// empty, read, write and close, and put a complete new file in place of an old one. There is one
// implementation for POSIX systems and one for Windows, chosen when the program is built; what a
// conversion does with them, in which order and with which messages, is written once in
// FileConversion.cpp.
//
// Paths are UTF-8, with any bytes passed on as they are on POSIX. On Windows they become UTF-16
// (see Utf16.h) and may use either slash, another case of a name, a short 8.3 name and "." or
// ".."; paths too long for the classic limit of 260 characters work as well. No call here shows a
// message or throws: every failure is a value for the caller to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ByteStream.h"
#include "engine/files/OpenFailure.h"

namespace morvantel {

enum class FileKind {
    Regular,    // a file on a disk, which has an identity and can be emptied
    Directory,  // a folder: never read or written as text
    Other,      // a terminal or console, pipe, socket, or device such as /dev/null or NUL
};

// What a file is, whichever of its names opened it: the device and inode number on POSIX, the
// volume serial number and the file's 128-bit identifier on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    // False where the system could name the file but not its volume. Wine does that for the
    // standard streams that a program inherits from a Unix shell.
    bool volumeKnown = true;
    std::uint64_t index = 0;
    std::uint64_t indexHigh = 0;  // the upper half of a Windows file identifier; 0 on POSIX
};

// Whether two identities are one file under two names (a hard link, another spelling of the
// path). A volume that is not known matches any: at worst that refuses two files that merely
// share an index on different volumes, which is far better than emptying an input.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.index == b.index && a.indexHigh == b.indexHigh &&
           (!a.volumeKnown || !b.volumeKnown || a.volume == b.volume);
}

struct FileStatus {
    FileKind kind = FileKind::Other;
    FileIdentity identity;    // for Regular and Directory only; zero for Other
    std::uint64_t links = 0;  // the number of names (hard links); for Regular and Directory only
    std::uint64_t size = 0;   // in bytes; for Regular only
    // When the contents last changed, and when anything about the file did (its contents, names,
    // owner or permissions), in the system's own units; for Regular only. With the identity and
    // the size they tell whether another program touched a file since it was looked at.
    std::int64_t modified = 0;
    std::int64_t changed = 0;
};

// Whether a file still looks as first showed it: the same file, with the same size and times.
inline bool Untouched(const FileStatus& first, const FileStatus& now) {
    return first.kind == now.kind && SameFile(first.identity, now.identity) &&
           first.size == now.size && first.modified == now.modified && first.changed == now.changed;
}

// Owns one open file, or nothing, and closes it on every path. Standard input and output are
// owned too once taken: closing them is how a failed final write to them comes to light.
class File {
public:
#if defined(_WIN32)
    using Native = void*;  // a HANDLE; null when closed
#else
    using Native = int;  // a descriptor; -1 when closed
#endif

    // Opens an existing file for reading. A directory may fail to open here (Windows) or open
    // (POSIX); Status tells the caller which it got. Other programs may go on reading and writing
    // the file meanwhile, so that the input can be a file another program is still writing.
    static File OpenForReading(const std::string& path);
    // The same for a path that was a regular file moments ago, opened without a look at it first:
    // should it name a FIFO by now, the open does not wait for a writer as OpenForReading's
    // would, and what was opened is Status's to tell. Fails where OpenForReading would.
    static File OpenFoundForReading(const std::string& path);

    // Opens a file for writing, creating it when it is missing and keeping the contents of one that
    // exists, so that it can be compared with the input before anything is lost. Sets created to
    // whether this call made the file. Fails for a folder, a file the user may not write, and on
    // Windows a file that another program holds open without letting others write it. On POSIX a
    // symbolic link to a missing file has that file made, as a shell's > would; a link into a
    // missing folder, or a loop of links, fails.
    static File OpenForWriting(const std::string& path, bool& created);

    // Opens a file that exists for writing, keeping its contents; fails where OpenForWriting
    // would, and for a file that is missing.
    static File OpenExistingForWriting(const std::string& path);

    // What a path names, with any symbolic link followed, without opening it for reading or
    // writing: asking cannot block, as opening a FIFO would, nor change anything. nullopt when
    // the path names nothing or the system cannot say, and then why in failure, where given.
    static std::optional<FileStatus> StatusOfPath(const std::string& path,
                                                  OpenFailure* failure = nullptr);

    // The process's standard input and output as they were given to it (a terminal, a pipe, a
    // redirected file). Bytes pass through exactly: nothing here translates line ends or stops at
    // a 0x1A. Not open when the process has no such stream.
    static File StandardInput();
    static File StandardOutput();

    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // Closes without looking at the result: a caller that cares calls Close itself.
    ~File();

    bool IsOpen() const;

    // Why the open function that made this file failed, read from the system right after the
    // call; None for a file that is open, or closed after it was opened.
    OpenFailure WhyNotOpen() const { return m_openFailure; }

    // What was opened; nullopt when the system cannot say.
    std::optional<FileStatus> Status() const;

    // Stores up to capacity bytes. A count of 0 without failure is the end of the input, which
    // for a pipe is its writer having closed it. Interrupted calls are retried.
    ReadResult Read(char* buffer, std::size_t capacity);

    // Writes all of bytes, in as many calls as that takes; false at the first failure (a full
    // disk, a pipe whose reader has gone, a range another program has locked).
    bool Write(std::string_view bytes);

    // Empties a regular file opened for writing, before anything has been written to it.
    bool Truncate();

    // Closes now; false when the system reports that the file may not hold what was written.
    bool Close();

    // Writes everything that the system still holds back for the file to the disk.
    bool Flush();

private:
    friend class Replacement;
    explicit File(Native native) : m_native(native) {}
    // A file that an open function failed to open, for the reason given.
    explicit File(OpenFailure failure) : m_openFailure(failure) {}
    // The file that an open call gave, or one that is not open with why, from the error that the
    // system gave for the call; nothing may come between the call and this.
#if defined(_WIN32)
    // A handle from CreateFileW (INVALID_HANDLE_VALUE for none) and the path it was given.
    static File Opened(Native handle, const std::wstring& path);
#else
    static File Opened(Native native);
#endif

#if defined(_WIN32)
    Native m_native = nullptr;
#else
    Native m_native = -1;
#endif
    OpenFailure m_openFailure = OpenFailure::None;
};

// Why a replacement could not be begun or committed, for the message that tells the user.
enum class ReplacementProblem {
    None,
    AccessNotCarried,      // the file's access control list could not be given to the new file
    AttributesNotCarried,  // nor one of its extended attributes (a file system that takes none,
                           // a security.* or trusted.* one that this user may not set)
    ChangedMeanwhile,      // another program changed or replaced the file since it was read
    NoRoom,                // written in place: the room for the new contents could not be had
    // No temporary file could be made beside the file (a folder this user may not write): it
    // cannot be replaced whole, though it can still be written over in place.
    NoTemporaryFile,
    // The file's owner or group is one that this user may not give to a new file (a file whose
    // group the user is not a member of): replacing it would hand it to another group.
    OwnerNotCarried,
    Failed,  // a flush, a rename or a write failed
};

// New contents for a regular file, written to a temporary file beside it and put in its place
// only when complete, so that a conversion that fails part-way (a full disk, a read error, the
// process killed) leaves the old file whole. The temporary file is named ".<name>.morvantel-"
// and six random characters, created exclusively, so that it never takes the place of another
// file; the one that a killed process leaves behind is never opened again. A name so long that
// this would not fit the file system's limit of 255 is shortened first, so such a file is
// replaced the same way.
//
// The replacement keeps what people rely on: the permission bits, owner and group, access control
// list and the extended attributes this user may set on POSIX, and the attributes and access
// control list on Windows; where the file has one that cannot be carried over, Begin says so in
// Problem and the file must not be replaced at all. A symbolic link (a reparse point) keeps being
// a link: its target is replaced. Where the file cannot be replaced that way Begin returns a
// replacement that is not open, and the caller may use Overwrite instead: a file with more than
// one hard link (the other names would keep the old contents), a folder where no temporary file
// can be made (NoTemporaryFile), a file whose owner or group this user may not give to a new file
// (OwnerNotCarried), and on Windows a file that another program holds open without letting it be
// renamed. CanOverwriteInstead tells these apart from the problems that forbid any writing.
//
// On POSIX systems, once SignalsRemoveTemporaryFiles has been called, SIGTERM, SIGINT, SIGHUP and
// SIGPIPE remove every temporary file not yet committed, and a target that Begin was told was just
// created, before the process dies of the signal.
class Replacement {
public:
    // Prepares to replace the regular file that target holds open, which File::OpenForWriting
    // opened from path; created tells whether that call made the file.
    static Replacement Begin(const std::string& path, const File& target, bool created);

    // Prepares to write new contents over the regular file that target holds open, keeping its
    // identity, for a file that Begin cannot replace. The new contents go first to an unnamed
    // temporary file in the system's temporary folder (TMPDIR, or /tmp), so that the target is
    // touched only once they are complete; Commit then reserves the room they need without
    // changing the target, and only when it has it overwrites and truncates the target. A kill
    // during that last overwrite can still leave a mix of old and new contents. Not open when no
    // temporary file can be made.
    static Replacement Overwrite(const std::string& path, File&& target, bool created);

    // Makes Commit refuse, with ChangedMeanwhile, to replace a target that no longer looks as in
    // snapshot, taken when the file was opened, before anything read it.
    void ExpectUnchanged(const FileStatus& snapshot) { m_snapshot = snapshot; }

    Replacement() = default;
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    // Abandons a replacement that was not committed: see Abandon.
    ~Replacement();

    bool IsOpen() const { return m_temporary.IsOpen(); }

    // Why Begin or the last Commit failed; None when nothing has.
    ReplacementProblem Problem() const { return m_problem; }

    // Whether Begin refused only because the file cannot be replaced whole, so that Overwrite
    // may write its new contents over it in place instead.
    bool CanOverwriteInstead() const {
        return !IsOpen() && (m_problem == ReplacementProblem::None ||
                             m_problem == ReplacementProblem::NoTemporaryFile ||
                             m_problem == ReplacementProblem::OwnerNotCarried);
    }

    // The temporary file, for the new contents.
    File& Output() { return m_temporary; }

    // Flushes the temporary file to the disk and puts it in place of the target, which the caller
    // has closed (or, for Overwrite, writes them over the target). False when any step fails,
    // with Problem telling why; the target then stays as it was and the temporary file is gone.
    bool Commit();

    // Commits many replacements, as Commit does each, for far less than the cost of committing
    // them one by one: their contents go to the disk together, and each folder is flushed once
    // after its files are renamed. Where a flush fails, every replacement that it covered fails
    // and keeps its target as it was. Returns, for each replacement in order, whether it was
    // committed; afterwards none is open.
    static std::vector<bool> CommitAll(std::span<Replacement> replacements);

    // Closes and removes the temporary file. A target that Begin was told was just created, and
    // so holds nothing anybody wrote, is removed as well.
    void Abandon();

private:
#if defined(_WIN32)
    using NativePath = std::wstring;  // in the system's own form, as CreateFileW takes it
#else
    using NativePath = std::string;
#endif

#if !defined(_WIN32)
    // Closes the temporary file, whose contents are on the disk, and renames it over the target.
    bool Rename();
#endif
    // For Overwrite: reserves the room and copies the temporary file over the target.
    bool WriteOver();
    // Whether the target still looks as in the snapshot, if one was given; sets the problem.
    bool TargetUntouched();
    void Forget();  // drops the temporary file and the target from the signal handler's list

    File m_temporary;
    NativePath m_temporaryPath;  // empty for the unnamed file of Overwrite
    NativePath m_targetPath;     // the file itself, with any link followed
    bool m_targetCreated = false;
    File m_target;  // for Overwrite only: the file written over
    std::optional<FileStatus> m_snapshot;
    ReplacementProblem m_problem = ReplacementProblem::None;
    // Where the temporary file and a created target are listed for the signal handler; -1 when
    // they are not.
    int m_temporarySlot = -1;
    int m_targetSlot = -1;
};

// Makes SIGTERM, SIGINT, SIGHUP and SIGPIPE remove the temporary files of every replacement not yet
// committed (see Replacement) and then end the process by the same signal, so that its caller
// sees how it ended. A signal that the process was started ignoring stays ignored. For a
// program's start-up. Does nothing on Windows, where Ctrl+C ends a program from a thread of its
// own while the conversion goes on, and a temporary file left there keeps its recognisable name.
void SignalsRemoveTemporaryFiles();

// How many files the signals can remove at once: a replacement not yet committed counts its
// temporary file, and a target that Begin was told was just created. The files of any further
// replacements are left behind by a signal as by a kill, so a program keeps no more replacements
// uncommitted at once than this allows, on all of its threads together.
inline constexpr std::size_t kSignalRemovableFiles = 256;

}  // namespace morvantel
