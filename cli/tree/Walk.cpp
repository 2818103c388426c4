// How a walk decides, folder by folder (the contract is in Walk.h):
//
//   place    where the walk is: the folder's path on disk, which is also the start of the names
//            of the files found in it, and its path inside the folder named on the command line,
//            which --exclude patterns are matched against.
//   level    one folder of a git work tree between the top of the walk and the place, with
//            whether the repository's ignore rules exclude it, asked of libgit2 only once an
//            untracked entry inside needs the answer: a clean checkout asks nothing at all.
//
// In a work tree, an entry of the index is taken without asking the ignore rules, as git does;
// an untracked file is taken where neither the rules nor an excluded folder above it leave it
// out; a folder is entered where the index holds something inside it, or where it is untracked
// and not excluded. Inside an excluded folder that is entered for its tracked files, every
// untracked file is left out without a question, since git does not look for untracked files
// in an excluded folder (a rule that names such a file cannot take it back in). A folder that
// holds a ".git" and is not tracked, or is a submodule's commit in the index, is its own
// repository and is walked by its own rules.
#include "cli/tree/Walk.h"

#include <git2.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/tree/Folder.h"
#include "cli/tree/Repository.h"
#include "res/Texts.h"

namespace morvantel::cli::tree {

namespace {

// The folders of version-control systems: never walked, wherever they are met. An entry of one of
// these names that is a file is left out as well: a submodule's ".git" is git's pointer to its
// git folder.
constexpr std::array<std::string_view, 5> kVersionControlFolders = {".git", ".hg", ".svn", "_darcs",
                                                                    "CVS"};

bool IsVersionControlFolder(std::string_view name) {
    return std::find(kVersionControlFolders.begin(), kVersionControlFolders.end(), name) !=
           kVersionControlFolders.end();
}

// Whether one of the names of a path inside a work tree ("a/b/", "/" between names) is a
// version-control system's folder.
bool LiesInVersionControlFolder(std::string_view path) {
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        if (IsVersionControlFolder(path.substr(0, end))) {
            return true;
        }
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    }
    return false;
}

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// name inside folder, as the list names it: folder as given, one "/" and the name.
std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return IsSeparator(folder.back()) ? folder + name : folder + '/' + name;
}

// The --exclude patterns, compiled once by libgit2 as a pathspec.
//
// libgit2 matches a pattern without wildcards ("vendor", "build/") as a path and as every path
// below it, so where such a pattern matches a folder's own path, it matches all the folder
// holds, and the walk need not enter it: those patterns are compiled a second time on their own
// for that question. A negation ("!vendor/keep.c") could take back one of the files, so with
// one among the patterns every folder is entered and each file asked about.
class Exclusions {
public:
    explicit Exclusions(const std::vector<std::string>& patterns) {
        std::vector<std::string> literal;
        bool negated = false;
        for (const std::string& pattern : patterns) {
            negated = negated || pattern.starts_with('!');
            if (pattern.find_first_of("*?[\\") == std::string::npos) {
                literal.push_back(pattern);
            }
        }
        m_failed = !Compile(patterns, m_files) || (!negated && !Compile(literal, m_folders));
    }
    ~Exclusions() {
        git_pathspec_free(m_files);
        git_pathspec_free(m_folders);
    }
    Exclusions(const Exclusions&) = delete;
    Exclusions& operator=(const Exclusions&) = delete;

    // Whether libgit2 could not compile the patterns, which happens only when memory runs out.
    bool Failed() const { return m_failed; }

    // Whether a pattern matches the file at path, with "/" between its names.
    bool Exclude(const std::string& path) const { return Matches(m_files, path); }
    // Whether the patterns leave out everything inside the folder at path (no "/" at its end).
    bool ExcludeFolder(const std::string& path) const { return Matches(m_folders, path); }

private:
    static bool Compile(const std::vector<std::string>& patterns, git_pathspec*& pathspec) {
        if (patterns.empty()) {
            return true;
        }
        std::vector<std::string> copies(patterns);
        std::vector<char*> strings;
        for (std::string& pattern : copies) {
            strings.push_back(pattern.data());
        }
        const git_strarray array{strings.data(), strings.size()};
        return git_pathspec_new(&pathspec, &array) == 0;
    }

    static bool Matches(git_pathspec* pathspec, const std::string& path) {
        return pathspec != nullptr &&
               git_pathspec_matches_path(pathspec, GIT_PATHSPEC_DEFAULT, path.c_str()) == 1;
    }

    git_pathspec* m_files = nullptr;
    git_pathspec* m_folders = nullptr;
    bool m_failed = false;
};

// A name as given, in the form the patterns are written in: "/" between names.
std::string AsPattern(std::string name) {
#if defined(_WIN32)
    std::replace(name.begin(), name.end(), '\\', '/');
#endif
    return name;
}

struct Place {
    std::string path;    // on disk and in the names of the list; "" is the working folder
    std::string inside;  // inside the folder named: "" at its top, else "a/b/"

    Place Into(const std::string& name) const { return {Joined(path, name), inside + name + '/'}; }
    // How messages name the folder.
    std::string Shown() const { return path.empty() ? std::string(".") : path; }
};

bool HoldsGitEntry(const std::vector<FolderEntry>& entries) {
    // A submodule's ".git" is a file that points to its git folder; a clone's is a folder.
    return std::any_of(entries.begin(), entries.end(), [](const FolderEntry& entry) {
        return entry.name == ".git" &&
               (entry.kind == EntryKind::Folder || entry.kind == EntryKind::File);
    });
}

class Walker {
public:
    Walker(const Exclusions& exclusions, MessageSink& messages, FileList& list)
        : m_exclusions(exclusions), m_messages(messages), m_list(list) {}

    // Walks a folder named on the command line.
    void Walk(const std::string& folder) {
        const bool working = folder == "." || folder == "./"
#if defined(_WIN32)
                             || folder == ".\\"
#endif
            ;
        const Place top{working ? std::string() : folder, std::string()};
        Repository::OpenResult opened =
            Repository::Open(top.path.empty() ? "." : top.path, Repository::Search::Upwards);
        if (!Usable(opened, top)) {
            return;
        }
        std::vector<FolderEntry> entries;
        if (!Read(top, entries)) {
            return;
        }
        if (opened.opening == Repository::Opening::NotARepository) {
            Plain(top, entries);
            return;
        }
        const Repository& repository = *opened.repository;
        // A bare repository has no work tree, and a folder of its git folder that lies outside
        // its work tree is none of its files.
        if (repository.WorkTree().empty()) {
            return;
        }
        const std::optional<std::string> inside = PathInside(top.path, repository.WorkTree());
        if (!inside) {
            return;
        }
        const std::string& prefix = *inside;
        if (LiesInVersionControlFolder(prefix)) {
            return;
        }
        // The top of a work tree is never excluded; a folder below it may be, or lie in one
        // that is, which libgit2 answers by looking at the folders above as well.
        std::vector<Level> levels{
            {prefix, prefix.empty() ? std::optional<bool>(false) : std::optional<bool>()}};
        InRepository(repository, levels, top, entries);
    }

private:
    struct Level {
        std::string path;              // inside the work tree: "" at its top, else "a/b/"
        std::optional<bool> excluded;  // known once asked
    };

    // Whether a walk may go on with what opening a repository gave; tells why not.
    bool Usable(const Repository::OpenResult& opened, const Place& place) {
        using namespace morvantel::texts;
        switch (opened.opening) {
            case Repository::Opening::Opened:
            case Repository::Opening::NotARepository:
                return true;
            case Repository::Opening::NotOwned:
                m_messages.ShowError(
                    Format(kRepositoryNotOwned.Get(), {place.Shown(), opened.detail}));
                break;
            case Repository::Opening::Failed:
                m_messages.ShowError(
                    Format(kRepositoryUnreadable.Get(), {place.Shown(), opened.detail}));
                break;
        }
        m_list.trouble = true;
        return false;
    }

    bool Read(const Place& place, std::vector<FolderEntry>& entries) {
        const OpenFailure failure = ReadFolder(place.path, entries);
        if (failure == OpenFailure::None) {
            return true;
        }
        m_messages.ShowOpenError(place.Shown() + std::string(texts::kCannotOpenSuffix.Get()),
                                 failure);
        m_list.failed = true;
        return false;
    }

    void Take(const Place& place, const std::string& name) {
        if (m_exclusions.Exclude(place.inside + name)) {
            return;
        }
        m_list.names.push_back(Joined(place.path, name));
        m_list.found.push_back(true);
    }

    // A folder outside every work tree: all its files.
    void Plain(const Place& place, const std::vector<FolderEntry>& entries) {
        for (const FolderEntry& entry : entries) {
            if (m_list.trouble) {
                return;
            }
            if (IsVersionControlFolder(entry.name)) {
                continue;
            }
            if (entry.kind == EntryKind::File) {
                Take(place, entry.name);
            } else if (entry.kind == EntryKind::Folder &&
                       !m_exclusions.ExcludeFolder(place.inside + entry.name)) {
                const Place inner = place.Into(entry.name);
                std::vector<FolderEntry> innerEntries;
                if (!Read(inner, innerEntries)) {
                    continue;
                }
                if (!HoldsGitEntry(innerEntries) || !Nested(inner, innerEntries)) {
                    Plain(inner, innerEntries);
                }
            }
        }
    }

    // Walks the folder at place as the top of a repository of its own, where it is one; false
    // where it is none, to be walked as an ordinary folder.
    bool Nested(const Place& place, const std::vector<FolderEntry>& entries) {
        Repository::OpenResult opened = Repository::Open(place.path, Repository::Search::HereOnly);
        if (!Usable(opened, place)) {
            return true;
        }
        if (opened.opening == Repository::Opening::NotARepository) {
            return false;
        }
        std::vector<Level> levels{{std::string(), false}};
        InRepository(*opened.repository, levels, place, entries);
        return true;
    }

    // Whether the rules exclude the folder of levels[at], or a folder above it; nothing where
    // libgit2 failed, which has been told.
    std::optional<bool> Excluded(const Repository& repository, std::vector<Level>& levels,
                                 std::size_t at, const Place& place) {
        Level& level = levels[at];
        if (!level.excluded) {
            if (at > 0) {
                const std::optional<bool> above = Excluded(repository, levels, at - 1, place);
                if (!above) {
                    return std::nullopt;
                }
                if (*above) {
                    level.excluded = true;
                    return level.excluded;
                }
            }
            level.excluded = Ignored(repository, level.path, place);
        }
        return level.excluded;
    }

    std::optional<bool> Ignored(const Repository& repository, const std::string& path,
                                const Place& place) {
        std::string failure;
        const std::optional<bool> ignored = repository.Ignored(path, failure);
        if (!ignored) {
            m_messages.ShowError(
                texts::Format(texts::kRepositoryUnreadable.Get(), {place.Shown(), failure}));
            m_list.trouble = true;
        }
        return ignored;
    }

    // Whether an untracked entry at path inside the folder of levels.back() is left out.
    std::optional<bool> LeftOut(const Repository& repository, std::vector<Level>& levels,
                                const std::string& path, const Place& place) {
        const std::optional<bool> folder = Excluded(repository, levels, levels.size() - 1, place);
        if (!folder || *folder) {
            return folder;
        }
        return Ignored(repository, path, place);
    }

    // A folder of a work tree, whose path there is levels.back().path.
    void InRepository(const Repository& repository, std::vector<Level>& levels, const Place& place,
                      const std::vector<FolderEntry>& entries) {
        for (const FolderEntry& entry : entries) {
            if (m_list.trouble) {
                return;
            }
            if (IsVersionControlFolder(entry.name)) {
                continue;
            }
            const std::string path = levels.back().path + entry.name;
            if (entry.kind == EntryKind::File) {
                switch (repository.Entry(path)) {
                    case Repository::Tracked::File:
                        Take(place, entry.name);
                        break;
                    case Repository::Tracked::No:
                        if (const std::optional<bool> out =
                                LeftOut(repository, levels, path, place);
                            out && !*out) {
                            Take(place, entry.name);
                        }
                        break;
                    case Repository::Tracked::Submodule:
                        break;  // a submodule's place that holds a file holds none of its files
                }
                continue;
            }
            if (entry.kind != EntryKind::Folder ||
                m_exclusions.ExcludeFolder(place.inside + entry.name)) {
                continue;
            }
            const Place inner = place.Into(entry.name);
            const std::string folder = path + '/';
            std::vector<FolderEntry> innerEntries;
            if (repository.Entry(path) == Repository::Tracked::Submodule) {
                // An uninitialised submodule is an empty folder: nothing to walk.
                if (Read(inner, innerEntries)) {
                    Nested(inner, innerEntries);
                }
                continue;
            }
            const bool tracked = repository.HasTrackedInside(folder);
            if (!tracked) {
                const std::optional<bool> out = LeftOut(repository, levels, folder, place);
                if (!out || *out) {
                    continue;
                }
            }
            if (!Read(inner, innerEntries)) {
                continue;
            }
            if (!tracked && HoldsGitEntry(innerEntries) && Nested(inner, innerEntries)) {
                continue;
            }
            levels.push_back({folder, tracked ? std::optional<bool>() : false});
            InRepository(repository, levels, inner, innerEntries);
            levels.pop_back();
        }
    }

    const Exclusions& m_exclusions;
    MessageSink& m_messages;
    FileList& m_list;
};

}  // namespace

FileList ListFiles(const std::vector<std::string>& names, const std::vector<std::string>& excludes,
                   MessageSink& messages) {
    FileList list;
    const bool walks = std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name != "-" && IsFolder(name);
    });
    if (!walks && excludes.empty()) {
        list.names = names;
        list.found.assign(names.size(), false);
        return list;
    }
    const GitLibrary library;
    const Exclusions exclusions(excludes);
    if (exclusions.Failed()) {
        messages.ShowError(std::string(texts::kOutOfMemory.Get()));
        list.trouble = true;
        return list;
    }
    Walker walker(exclusions, messages, list);
    for (const std::string& name : names) {
        if (name != "-" && IsFolder(name)) {
            walker.Walk(name);
            if (list.trouble) {
                break;
            }
        } else if (name == "-" || !exclusions.Exclude(AsPattern(name))) {
            list.names.push_back(name);
            list.found.push_back(false);
        }
    }
    return list;
}

}  // namespace morvantel::cli::tree
