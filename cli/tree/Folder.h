// One folder's entries, as a walk of a tree reads them: each name with what the entry itself is,
// a symbolic link told as a link and never followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/FileSystem.h"
#include "engine/files/OpenFailure.h"

namespace morvantel::cli::tree {

enum class EntryKind : std::uint8_t {
    File,    // a regular file
    Folder,  // a folder, not a link to one
    Link,    // a symbolic link (on Windows a junction or a mount point too), wherever it leads
    Other,   // a device, a pipe, a socket: nothing a walk converts
};

struct FolderEntry {
    std::string name;  // UTF-8, without any folder
    EntryKind kind;
    // For a regular file, what the system calls it whichever name reaches it, where the listing
    // could tell (on POSIX, a look at the entry relative to the folder open for the listing,
    // cheaper than a look at its whole path later); nothing where it could not.
    std::optional<FileIdentity> identity;
};

// Reads the entries of the folder at path (UTF-8; "" is the working folder) but "." and "..", in
// the byte order of their names, into entries. None on success; otherwise why the folder could
// not be read, and entries is empty.
OpenFailure ReadFolder(const std::string& path, std::vector<FolderEntry>& entries);

// Whether path names a folder, following symbolic links: a link named on the command line leads
// where it points.
bool IsFolder(const std::string& path);

// The path of the folder at path inside the folder top, with "/" after each name ("" where they
// are the same folder); nothing where it does not lie inside top. Links and "." or ".." are
// resolved first, and the folders are compared as the system's files, not as spellings, so that
// another spelling of the same folder (a drive letter's case, a short name on Windows) matches.
std::optional<std::string> PathInside(const std::string& path, const std::string& top);

// The absolute path of the folder at path with every link and "." or ".." resolved, in the form
// libgit2 gives its work trees (UTF-8, "/" between names, no "/" at the end); empty where the
// system cannot resolve it.
std::string ResolvedFolder(const std::string& path);

}  // namespace morvantel::cli::tree
