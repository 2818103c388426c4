// FileSystem.h on Windows: handles from CreateFileW, read and written with ReadFile and WriteFile,
// so that bytes pass exactly, whatever the C run time would do to text. A replacement is written
// with CREATE_NEW and FlushFileBuffers and put in place with ReplaceFileW or MoveFileExW; a file
// written over in place gets its room first through its allocation size.
#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "engine/files/FileSystem.h"
#include "engine/files/win32/WinApi.h"
#include "engine/unicode/Utf16.h"

namespace morvantel {
namespace {

// ReadFile and WriteFile move at most 4 GiB less one byte per call; a gigabyte keeps well clear
// of that and is still far beyond any block that the conversion reads or writes.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// Every open file lets other programs read, write, rename and delete it meanwhile, as on POSIX.
// Sharing writes on the input is what lets the output open at all when both are one file, so
// that the identity check, not a sharing violation, decides; and an input may be a log file that
// another program is still writing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name that CreateFileW should get for a UTF-8 path. Classic Win32 paths end at MAX_PATH (260
// units with the terminating zero, counted on the absolute path). A path that reaches that is made
// absolute and given the "\\?\" prefix, which lifts the limit but also turns off the system's own
// cleaning of the path, so GetFullPathNameW does that cleaning first: slashes, "." and "..". Any
// other path is handed over as it was given, so that names such as NUL keep their meaning.
std::wstring SystemPath(const std::string& path) {
    std::wstring wide = WideFromUtf8(path);
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) {
        return wide;  // already in the system's own form
    }
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed < MAX_PATH) {
        // Also a path that GetFullPathNameW cannot read (an empty one, say): CreateFileW then
        // fails on it with its own error.
        return wide;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return wide;
    }
    full.resize(length);
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    }
    return L"\\\\?\\" + full;
}

File::Native Adopt(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

// The start of a temporary file's name beside target: a dot, target's name and ".morvantel-",
// before six random characters. A name takes at most 255 UTF-16 units, so from a name of 238 on
// only its first units are kept, never half of a surrogate pair: the temporary file still shows
// whose it is.
std::wstring TemporaryPrefixBeside(const std::wstring& target, std::size_t slash) {
    constexpr std::wstring_view kSuffix = L".morvantel-";
    constexpr std::size_t kKept = 255 - 1 - kSuffix.size() - 6;
    std::wstring_view name = std::wstring_view(target).substr(slash + 1);
    if (name.size() > kKept) {
        std::size_t cut = kKept;
        if (cut > 0 && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF) {
            --cut;
        }
        name = name.substr(0, cut);
    }
    std::wstring prefix = target.substr(0, slash + 1);
    prefix += L'.';
    prefix += name;
    prefix += kSuffix;
    return prefix;
}

// The full path of the file that path names, where it is that very file (info) and no link: wine
// cannot give the name of a file whose path passes 260 units the usual way. Empty otherwise.
std::wstring UnlinkedPathOf(const std::string& path, const BY_HANDLE_FILE_INFORMATION& info) {
    std::wstring full = SystemPath(path);
    if (!full.starts_with(L"\\\\?\\")) {
        const DWORD needed = ::GetFullPathNameW(full.c_str(), 0, nullptr, nullptr);
        std::wstring absolute(needed, L'\0');
        const DWORD length = ::GetFullPathNameW(full.c_str(), needed, absolute.data(), nullptr);
        if (needed == 0 || length == 0 || length >= needed) {
            return {};
        }
        absolute.resize(length);
        full = std::move(absolute);
    }
    const win32::UniqueHandle named(
        ::CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    if (!named || !::GetFileInformationByHandle(named.Get(), &namedInfo) ||
        (namedInfo.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        namedInfo.dwVolumeSerialNumber != info.dwVolumeSerialNumber ||
        namedInfo.nFileIndexHigh != info.nFileIndexHigh ||
        namedInfo.nFileIndexLow != info.nFileIndexLow) {
        return {};
    }
    return full;
}

bool MoveTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
}

// Copies the bytes from begin to end of one file to the same places in another.
bool CopyRange(HANDLE from, HANDLE to, std::uint64_t begin, std::uint64_t end) {
    if (!MoveTo(from, begin) || !MoveTo(to, begin)) {
        return false;
    }
    std::string buffer(std::size_t{1} << 20, '\0');
    while (begin < end) {
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::uint64_t>(end - begin, buffer.size()));
        DWORD got = 0;
        if (!::ReadFile(from, buffer.data(), wanted, &got, nullptr) || got == 0) {
            return false;
        }
        DWORD put = 0;
        if (!::WriteFile(to, buffer.data(), got, &put, nullptr) || put != got) {
            return false;
        }
        begin += got;
    }
    return true;
}

// What the error of a failed call on path tells the user. A folder opened as a file is refused
// as access denied, so that error is told apart by what the path names.
OpenFailure FailureOf(DWORD error, const std::wstring& path) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return OpenFailure::Missing;
        case ERROR_ACCESS_DENIED: {
            const DWORD attributes = ::GetFileAttributesW(path.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES &&
                           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                       ? OpenFailure::Folder
                       : OpenFailure::AccessDenied;
        }
        case ERROR_FILENAME_EXCED_RANGE:
            return OpenFailure::NameTooLong;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return OpenFailure::InUse;
        default:
            return OpenFailure::Other;
    }
}

}  // namespace

File File::Opened(Native handle, const std::wstring& path) {
    return handle != INVALID_HANDLE_VALUE ? File(handle) : File(FailureOf(::GetLastError(), path));
}

File File::OpenForReading(const std::string& path) {
    const std::wstring systemPath = SystemPath(path);
    return Opened(::CreateFileW(systemPath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
                  systemPath);
}

// A path in a folder names no pipe on Windows, so opening it cannot wait, and it is opened as any.
File File::OpenFoundForReading(const std::string& path) { return OpenForReading(path); }

File File::OpenForWriting(const std::string& path, bool& created) {
    // Writing alone does not allow asking what the file is; reading its attributes does, and
    // conflicts with no other program's sharing.
    const std::wstring systemPath = SystemPath(path);
    File file =
        Opened(::CreateFileW(systemPath.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
               systemPath);
    // OPEN_ALWAYS tells an existing file this way, even on success.
    created = file.IsOpen() && ::GetLastError() != ERROR_ALREADY_EXISTS;
    return file;
}

File File::OpenExistingForWriting(const std::string& path) {
    const std::wstring systemPath = SystemPath(path);
    return Opened(::CreateFileW(systemPath.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                  systemPath);
}

std::optional<FileStatus> File::StatusOfPath(const std::string& path, OpenFailure* failure) {
    // Asking for the attributes alone reads nothing and waits for nothing; the backup flag is
    // what lets a folder be opened at all.
    const std::wstring systemPath = SystemPath(path);
    const File file =
        Opened(::CreateFileW(systemPath.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
               systemPath);
    if (!file.IsOpen() && failure != nullptr) {
        *failure = file.WhyNotOpen();
    }
    return file.IsOpen() ? file.Status() : std::nullopt;
}

File File::StandardInput() { return File(Adopt(::GetStdHandle(STD_INPUT_HANDLE))); }

File File::StandardOutput() { return File(Adopt(::GetStdHandle(STD_OUTPUT_HANDLE))); }

File::File(File&& other) noexcept
    : m_native(std::exchange(other.m_native, nullptr)),
      m_openFailure(std::exchange(other.m_openFailure, OpenFailure::None)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The file being replaced is closed like one going out of scope.
        if (m_native != nullptr) {
            ::CloseHandle(m_native);
        }
        m_native = std::exchange(other.m_native, nullptr);
        m_openFailure = std::exchange(other.m_openFailure, OpenFailure::None);
    }
    return *this;
}

File::~File() {
    if (m_native != nullptr) {
        // Closing after a failure that is being reported already; its result adds nothing.
        ::CloseHandle(m_native);
    }
}

bool File::IsOpen() const { return m_native != nullptr; }

std::optional<FileStatus> File::Status() const {
    const DWORD type = ::GetFileType(m_native);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        return std::nullopt;
    }
    FileStatus status;
    if (type != FILE_TYPE_DISK) {
        return status;  // a console, pipe or device such as NUL
    }
    // The 128-bit identifier is what names a file on ReFS, where the 64-bit file index of
    // GetFileInformationByHandle can be ambiguous; Windows 7 lacks it, hence the second way.
    // Wine answers only the first way for a file that a Unix shell redirected to a standard
    // stream.
    FILE_ID_INFO id{};
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(m_native, FileIdInfo, &id, sizeof id) &&
        ::GetFileInformationByHandleEx(m_native, FileBasicInfo, &basic, sizeof basic)) {
        static_assert(sizeof id.FileId.Identifier == 2 * sizeof(std::uint64_t));
        std::memcpy(&status.identity.index, id.FileId.Identifier, sizeof(std::uint64_t));
        std::memcpy(&status.identity.indexHigh, id.FileId.Identifier + sizeof(std::uint64_t),
                    sizeof(std::uint64_t));
        status.identity.volume = id.VolumeSerialNumber;
        // Wine gives 0 for a handle inherited from a Unix shell, whose volume it cannot find;
        // Windows gives every volume a serial number.
        status.identity.volumeKnown = id.VolumeSerialNumber != 0;
        status.kind = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
                                                                             : FileKind::Regular;
        status.modified = basic.LastWriteTime.QuadPart;
        status.changed = basic.ChangeTime.QuadPart;
        FILE_STANDARD_INFO standard{};
        if (::GetFileInformationByHandleEx(m_native, FileStandardInfo, &standard,
                                           sizeof standard)) {
            status.links = standard.NumberOfLinks;
            status.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
        }
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(m_native, &info)) {
        return std::nullopt;
    }
    status.identity.volume = info.dwVolumeSerialNumber;
    status.identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
                                                                          : FileKind::Regular;
    status.links = info.nNumberOfLinks;
    status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // This way knows no time of the last change of any kind; the last write stands for it.
    status.modified =
        static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    status.changed = status.modified;
    return status;
}

ReadResult File::Read(char* buffer, std::size_t capacity) {
    DWORD got = 0;
    if (::ReadFile(m_native, buffer, static_cast<DWORD>(std::min(capacity, kMaxTransfer)), &got,
                   nullptr)) {
        return {got, false};
    }
    const DWORD error = ::GetLastError();
    // A pipe whose writer has closed it ends this way, not with a read of nothing.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        return {0, false};
    }
    return {0, true};
}

bool File::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        // A write that succeeds without moving a byte would never end this loop; nothing that
        // can take the bytes answers that way, so it counts as a failure.
        if (!::WriteFile(m_native, bytes.data(),
                         static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer)), &put, nullptr) ||
            put == 0) {
            return false;
        }
        bytes.remove_prefix(put);
    }
    return true;
}

bool File::Truncate() {
    return ::SetFilePointerEx(m_native, LARGE_INTEGER{}, nullptr, FILE_BEGIN) &&
           ::SetEndOfFile(m_native);
}

bool File::Close() {
    HANDLE handle = std::exchange(m_native, nullptr);
    return handle == nullptr || ::CloseHandle(handle);
}

bool File::Flush() { return ::FlushFileBuffers(m_native); }

Replacement Replacement::Begin(const std::string& path, const File& target, bool created) {
    Replacement replacement;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(target.m_native, &info) || info.nNumberOfLinks != 1) {
        return replacement;
    }
    // The name of the file itself, with any symbolic link or junction followed, so that the link
    // stays a link and its target is replaced, in the target's folder.
    // Room for the longest path Windows has spares a second call; it is also what makes a long
    // path work under wine, which fails on a buffer too short instead of telling the size needed.
    std::wstring targetPath(32768, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(target.m_native, targetPath.data(),
                                                         static_cast<DWORD>(targetPath.size()),
                                                         FILE_NAME_NORMALIZED);
        if (length == 0) {
            targetPath = UnlinkedPathOf(path, info);
            if (targetPath.empty()) {
                return replacement;
            }
            break;
        }
        if (length < targetPath.size()) {
            targetPath.resize(length);
            break;
        }
        targetPath.resize(length);  // the size needed, with the terminating zero
    }
    // Another program that holds the file open without sharing its deletion keeps it from being
    // renamed over; the file is then written in place, which that program's sharing allows.
    if (!win32::UniqueHandle(::CreateFileW(targetPath.c_str(), DELETE, kShareAll, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {
        return replacement;
    }
    const std::size_t slash = targetPath.rfind(L'\\');
    if (slash == std::wstring::npos) {
        return replacement;
    }
    const std::wstring prefix = TemporaryPrefixBeside(targetPath, slash);
    constexpr wchar_t kLetters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
    // CREATE_NEW never takes an existing file; a name that is taken already gets another try,
    // and anything else (a folder the user may not write, a name too long) ends the attempt.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring temporaryPath = prefix;
        for (int i = 0; i < 6; ++i) {
            temporaryPath += kLetters[pick(random)];
        }
        File temporary(Adopt(::CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
        if (temporary.IsOpen()) {
            // ReplaceFileW gives the new file the old one's attributes on Windows itself, but
            // not under wine, and MoveFileExW never does; setting them here does it everywhere.
            // The old file was open for writing, so it was not read-only.
            FILE_BASIC_INFO basic{};
            basic.FileAttributes = info.dwFileAttributes &
                                   (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
            if (basic.FileAttributes == 0) {
                basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
            }
            if (!::SetFileInformationByHandle(temporary.m_native, FileBasicInfo, &basic,
                                              sizeof basic)) {
                // Written in place instead; a file that cannot be removed keeps its recognisable
                // name.
                temporary = File();
                ::DeleteFileW(temporaryPath.c_str());
                return replacement;
            }
            replacement.m_temporary = std::move(temporary);
            replacement.m_temporaryPath = std::move(temporaryPath);
            replacement.m_targetPath = std::move(targetPath);
            replacement.m_targetCreated = created;
            return replacement;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    replacement.m_problem = ReplacementProblem::NoTemporaryFile;
    return replacement;
}

std::vector<bool> Replacement::CommitAll(std::span<Replacement> replacements) {
    // Windows flushes one file at a time whatever the caller does; there is nothing to share.
    std::vector<bool> committed;
    for (Replacement& replacement : replacements) {
        committed.push_back(replacement.Commit());
    }
    return committed;
}

bool Replacement::Commit() {
    if (m_target.IsOpen()) {
        return WriteOver();
    }
    // The contents must be on the disk before the new name is: otherwise a crash soon after the
    // rename can leave an empty or partly written file under the output's name. A file that
    // existed is replaced with ReplaceFileW, which gives the new file the old one's attributes,
    // access control list and creation time; one that this conversion made has nothing to keep.
    if (!m_temporary.Flush() || !m_temporary.Close()) {
        m_problem = ReplacementProblem::Failed;
        Abandon();
        return false;
    }
    // Checked last of all, so that only what another program does between here and the rename
    // can still be lost.
    if (!TargetUntouched()) {
        Abandon();
        return false;
    }
    const bool moved = m_targetCreated
                           ? ::MoveFileExW(m_temporaryPath.c_str(), m_targetPath.c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                           : ::ReplaceFileW(m_targetPath.c_str(), m_temporaryPath.c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!moved) {
        m_problem = ReplacementProblem::Failed;
        Abandon();
        return false;
    }
    m_temporaryPath.clear();
    m_targetCreated = false;
    return true;
}

Replacement Replacement::Overwrite(const std::string& path, File&& target, bool created) {
    Replacement replacement;
    // The system's temporary folder, where the file is made under a name of its own and removed
    // when its handle closes, whatever ends the process.
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    wchar_t name[MAX_PATH];
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"mor", 0, name) == 0) {
        return replacement;
    }
    File temporary(
        Adopt(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
    if (!temporary.IsOpen()) {
        ::DeleteFileW(name);  // a file that cannot be removed stays in the temporary folder
        return replacement;
    }
    replacement.m_temporary = std::move(temporary);
    replacement.m_target = std::move(target);
    if (created) {
        replacement.m_targetPath = SystemPath(path);
        replacement.m_targetCreated = true;
    }
    return replacement;
}

bool Replacement::WriteOver() {
    const HANDLE from = m_temporary.m_native;
    const HANDLE to = m_target.m_native;
    LARGE_INTEGER written{};
    LARGE_INTEGER old{};
    if (!::GetFileSizeEx(from, &written) || !::GetFileSizeEx(to, &old)) {
        m_problem = ReplacementProblem::Failed;
        Abandon();
        return false;
    }
    if (!TargetUntouched()) {
        Abandon();
        return false;
    }
    const auto newSize = static_cast<std::uint64_t>(written.QuadPart);
    const auto oldSize = static_cast<std::uint64_t>(old.QuadPart);
    // Only a file that grows needs more room: its allocation size is raised to the new size,
    // which leaves its end and every byte as they are (a smaller one would cut the file). Where
    // the file system refuses that, writing the part beyond the old end first claims the room as
    // well, and a failure there cuts the file back to its old size.
    std::uint64_t copied = newSize;
    if (newSize > oldSize) {
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize = written;
        if (!::SetFileInformationByHandle(to, FileAllocationInfo, &allocation, sizeof allocation)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
                m_problem = ReplacementProblem::NoRoom;
                Abandon();
                return false;
            }
            if (!CopyRange(from, to, oldSize, newSize) || !::FlushFileBuffers(to)) {
                (void)(MoveTo(to, oldSize) && ::SetEndOfFile(to));
                m_problem = ReplacementProblem::NoRoom;
                Abandon();
                return false;
            }
            copied = oldSize;
        }
    }
    if (!CopyRange(from, to, 0, copied) || !MoveTo(to, newSize) || !::SetEndOfFile(to) ||
        !::FlushFileBuffers(to) || !m_target.Close()) {
        m_problem = ReplacementProblem::Failed;
        Abandon();
        return false;
    }
    m_temporary.Close();
    m_targetCreated = false;
    return true;
}

// Windows has no signals that end a program politely; see SignalsRemoveTemporaryFiles.
void Replacement::Forget() {}

void SignalsRemoveTemporaryFiles() {}

void Replacement::Abandon() {
    m_temporary = File();
    m_target = File();
    if (!m_temporaryPath.empty()) {
        // A file that cannot be removed is left behind under its recognisable name; the failure
        // being reported already is the one that matters.
        ::DeleteFileW(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
    if (m_targetCreated) {
        ::DeleteFileW(m_targetPath.c_str());
        m_targetCreated = false;
    }
}

}  // namespace morvantel
