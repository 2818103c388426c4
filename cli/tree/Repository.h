// A git work tree as a walk asks about it: which paths the index tracks and which the ignore
// rules exclude, both answered by libgit2 alone. It owns the repository and its index, read once
// when it is opened; paths are UTF-8, relative to the work tree, with "/" between names.
//
// libgit2 answers for one caller at a time, so its callers hold one lock around every call but
// those that ShareableIndex allows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct git_repository;
struct git_index;

namespace morvantel::cli::tree {

// Makes libgit2 ready while it lives; every other use of the library happens inside its life.
class GitLibrary {
public:
    GitLibrary();
    ~GitLibrary();
    GitLibrary(const GitLibrary&) = delete;
    GitLibrary& operator=(const GitLibrary&) = delete;
};

class Repository {
public:
    enum class Opening {
        Opened,
        NotARepository,  // no repository there (or above it, where searched for)
        NotOwned,        // another user's repository, which git calls "dubious ownership"
        Failed,          // a repository that libgit2 cannot read
    };
    // Whether Open looks for the repository in the folders above path as well, as git does from
    // the folder it runs in, or takes path as the top of a work tree (a submodule's).
    enum class Search { Upwards, HereOnly };

    struct OpenResult {
        Opening opening = Opening::Failed;
        std::unique_ptr<Repository> repository;  // where Opened
        // NotOwned: the work tree's path, as safe.directory must name it (without a "/" at the
        // end). Failed: libgit2's own message, in English.
        std::string detail;
    };

    // Opens the repository of the folder at path and reads its index. A bare repository opens
    // but has no work tree.
    static OpenResult Open(const std::string& path, Search search);

    ~Repository();
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    // The top of the work tree as libgit2 names it (UTF-8, without a "/" at the end); empty for
    // a bare repository.
    const std::string& WorkTree() const { return m_workTree; }

    enum class Tracked { No, File, Submodule };
    // What the index holds under path: a file (of any merge stage), a submodule's commit, or
    // nothing.
    Tracked Entry(const std::string& path) const;
    // Whether the index holds anything inside the folder whose path ends with "/".
    bool HasTrackedInside(const std::string& folder) const;
    // Whether Entry and HasTrackedInside may be called from several threads at once, without
    // the lock around libgit2: true where the index compares paths byte by byte, as it does
    // unless core.ignoreCase is set, since then both are answered from a table of the index's
    // paths made when it was read. An index that ignores case is asked through libgit2, whose
    // comparison of names that differ in case alone is its own.
    bool ShareableIndex() const { return m_shareable; }
    // Whether the repository's ignore rules (.gitignore at every level, .git/info/exclude,
    // core.excludesFile) exclude path, a folder where it ends with "/". It answers for the path
    // itself and for the folders it lies in; nothing where libgit2 fails, with its message in
    // failure.
    std::optional<bool> Ignored(const std::string& path, std::string& failure) const;

private:
    Repository(git_repository* repository, git_index* index, std::string workTree);

    struct Path {
        std::string_view path;  // in the index's own memory, which lives as long as it
        bool submodule;
    };

    git_repository* m_repository;
    git_index* m_index;
    std::string m_workTree;
    bool m_shareable = false;
    std::vector<Path> m_paths;  // where shareable, every entry's path, in byte order
};

}  // namespace morvantel::cli::tree
