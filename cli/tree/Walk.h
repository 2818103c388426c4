// The files that --in-place, --check and --diff work on, made from the names on the command
// line: a file stands for itself, and a folder for the files a walk finds in it.
//
// Inside a git work tree a walk finds the files git would show: those the index tracks and the
// untracked ones that the repository's ignore rules do not exclude, both asked of libgit2.
// Outside one it finds every file. Everywhere it leaves out the folders of version-control
// systems (.git, .hg, .svn, _darcs, CVS), follows no symbolic link met on the way (neither to a
// file nor to a folder), and walks a folder that is another repository (a submodule, or one
// cloned inside) by that repository's own rules. Hidden files are walked like any other.
//
// The order is fixed: the names in the order given, a folder's files in its place, found depth
// first with each folder's entries in the byte order of their names. A file found is named by
// the folder as given joined with its path inside it ("." gives "src/a.c", "src" and "src/" give
// "src/a.c", an absolute folder gives absolute names).
//
// --exclude patterns are git pathspecs (*, ?, [...], **, "sub/" for a folder's files), matched by
// libgit2 against a found file's path inside the folder walked and against a named file's name
// as given; standard input ("-") is never left out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/MessageSink.h"
#include "engine/files/FileSystem.h"

namespace morvantel::cli::tree {

struct FileList {
    std::vector<std::string> names;
    // For each name, whether a walk found it (true) or the command line named it (false).
    std::vector<bool> found;
    // For each name that a walk found, its identity where the walk could tell it (see
    // FolderEntry), so that nobody needs to look at the file again to know what it is.
    std::vector<std::optional<FileIdentity>> identities;
    // A folder in a walk could not be read: told through the messages, the walk went on without
    // it, and the run is to fail.
    bool failed = false;
    // A repository refused (another user's) or unreadable: told through the messages, and the
    // list is incomplete, so nothing may be converted. A walk is never made without the rules.
    bool trouble = false;
};

// Makes the list from the command line's names and --exclude patterns, reading up to threads
// folders at once (0: as many as the processors this process may use). The list and the
// messages are the same, in the same order, whatever threads is.
FileList ListFiles(const std::vector<std::string>& names, const std::vector<std::string>& excludes,
                   MessageSink& messages, unsigned threads = 0);

// A name of the list as a walk gives it while it goes on: the name, whether a walk found it, and
// its identity where the walk told it.
struct NamedFile {
    std::string name;
    bool found = false;
    std::optional<FileIdentity> identity;
};

// Takes names of the list, in the list's order, on the thread that called ListFiles, a few at a
// time as they are known (moving them out of names): those known are always given before the
// walk waits for more, and before a message, which comes through its sink in its place.
using NameSink = std::function<void(std::vector<NamedFile>& names)>;

// The same, giving each name to sink as it is known instead of keeping it: the list returned
// holds no names, only whether the walk failed or met trouble. listed may be called, on the same
// thread, once every name has been given to sink and every message told, before the walk lets go
// of what it holds (libgit2, its repositories, its threads); the return ends the list all the same,
// whether listed was called or not.
FileList ListFiles(const std::vector<std::string>& names, const std::vector<std::string>& excludes,
                   MessageSink& messages, unsigned threads, const NameSink& sink,
                   const std::function<void()>& listed);

}  // namespace morvantel::cli::tree
