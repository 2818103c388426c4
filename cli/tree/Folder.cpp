#include "cli/tree/Folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include "engine/files/win32/WinApi.h"
#include "engine/unicode/Utf16.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace morvantel::cli::tree {

namespace {

std::filesystem::path FsPathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::u8string& text) { return std::string(text.begin(), text.end()); }

void SortByName(std::vector<FolderEntry>& entries) {
    // std::string compares as memcmp does, byte by byte as unsigned values: the byte order that
    // keeps a walk's order the same on every system and in every locale.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

#if !defined(_WIN32)
OpenFailure FailureOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return OpenFailure::Missing;
        case EACCES:
        case EPERM:
            return OpenFailure::AccessDenied;
        case ENAMETOOLONG:
            return OpenFailure::NameTooLong;
        default:
            return OpenFailure::Other;
    }
}

// Owns an open directory stream.
class Directory {
public:
    explicit Directory(const char* path) : m_stream(::opendir(path)) {}
    ~Directory() {
        if (m_stream != nullptr) {
            ::closedir(m_stream);  // a folder only read from has nothing to lose on closing
        }
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* Get() const { return m_stream; }

private:
    DIR* m_stream;
};

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    return S_ISLNK(mode) ? EntryKind::Link : EntryKind::Other;
}
#endif

}  // namespace

#if defined(_WIN32)
namespace {

// Owns a search handle of FindFirstFileExW, which CloseHandle does not close.
class Search {
public:
    explicit Search(HANDLE handle) : m_handle(handle) {}
    ~Search() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::FindClose(m_handle);  // a search only read from has nothing to lose on closing
        }
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

OpenFailure FailureOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
            return OpenFailure::Missing;
        case ERROR_ACCESS_DENIED:
            return OpenFailure::AccessDenied;
        case ERROR_FILENAME_EXCED_RANGE:
            return OpenFailure::NameTooLong;
        case ERROR_SHARING_VIOLATION:
            return OpenFailure::InUse;
        default:
            return OpenFailure::Other;
    }
}

// The reparse points that lead elsewhere, and so are not followed: symbolic links, junctions and
// mount points, and the links that WSL makes. Other reparse points, such as the placeholders of
// files kept in the cloud or files of a deduplicated volume, are ordinary files and folders to
// their users; the listing gives each one's tag with its attributes. A listing that gives no tag
// (wine's, for a link to a folder) is taken for a link, which is never followed by mistake.
bool IsLink(DWORD attributes, DWORD tag) {
    constexpr DWORD kWslLink = 0xA000001D;  // IO_REPARSE_TAG_LX_SYMLINK, which MinGW lacks
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (tag == 0 || tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT ||
            tag == kWslLink);
}

}  // namespace

OpenFailure ReadFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    std::wstring pattern = WideFromUtf8(path.empty() ? std::string(".") : path);
    if (pattern.back() != L'/' && pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    // The listing gives each entry's attributes with its name, so that no entry is looked at a
    // second time; the short 8.3 names are not asked for.
    WIN32_FIND_DATAW found{};
    const Search search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    if (search.Get() == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder without any entry, not even "." (the root of an empty drive), is no failure.
        return error == ERROR_FILE_NOT_FOUND ? OpenFailure::None : FailureOf(error);
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const DWORD attributes = found.dwFileAttributes;
        EntryKind kind = EntryKind::File;
        if (IsLink(attributes, found.dwReserved0)) {
            kind = EntryKind::Link;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            kind = EntryKind::Folder;
        } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            kind = EntryKind::Other;
        }
        // The listing tells no file's identifier: it is asked for later, by name.
        entries.push_back({Utf8FromWide(name), kind, std::nullopt});
    } while (::FindNextFileW(search.Get(), &found));
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
        entries.clear();
        return FailureOf(error);
    }
    SortByName(entries);
    return OpenFailure::None;
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(FsPathOf(path), error);
}
#else
OpenFailure ReadFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    const Directory directory(path.empty() ? "." : path.c_str());
    if (directory.Get() == nullptr) {
        return FailureOf(errno);
    }
    const int folder = ::dirfd(directory.Get());
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.Get());
        if (entry == nullptr) {
            if (errno != 0) {
                entries.clear();
                return FailureOf(errno);
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        EntryKind kind = EntryKind::Other;
        std::optional<FileIdentity> identity;
        switch (entry->d_type) {
            case DT_DIR:
                kind = EntryKind::Folder;
                break;
            case DT_LNK:
                kind = EntryKind::Link;
                break;
            case DT_REG:
            case DT_UNKNOWN: {
                // A file's identity tells whether another name reaches it; some file systems
                // also leave the type to this look at the entry itself.
                struct stat info {};
                if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;  // gone since the folder was listed, as if it had never been there
                }
                kind = KindOfMode(info.st_mode);
                if (kind == EntryKind::File) {
                    identity = FileIdentity{};
                    identity->volume = static_cast<std::uint64_t>(info.st_dev);
                    identity->index = static_cast<std::uint64_t>(info.st_ino);
                }
                break;
            }
            default:
                break;
        }
        entries.push_back({std::string(name), kind, identity});
    }
    SortByName(entries);
    return OpenFailure::None;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
#endif

std::optional<std::string> PathInside(const std::string& path, const std::string& top) {
    std::error_code error;
    std::filesystem::path folder =
        std::filesystem::canonical(FsPathOf(path.empty() ? "." : path), error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path topFolder = FsPathOf(top);
    std::string inside;
    for (;;) {
        if (std::filesystem::equivalent(folder, topFolder, error)) {
            return inside;
        }
        if (!folder.has_relative_path()) {
            return std::nullopt;  // the root of the file system, passed without meeting top
        }
        inside = Utf8Of(folder.filename().u8string()) + '/' + inside;
        folder = folder.parent_path();
    }
}

std::string ResolvedFolder(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::canonical(FsPathOf(path.empty() ? "." : path), error);
    if (error) {
        return {};
    }
    std::string text = Utf8Of(resolved.generic_u8string());
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

}  // namespace morvantel::cli::tree
