#include "cli/tree/Repository.h"

#include <git2.h>

#include <algorithm>
#include <utility>

#include "cli/tree/Folder.h"

namespace morvantel::cli::tree {

namespace {

std::string LastError() {
    const git_error* error = git_error_last();
    return error != nullptr && error->message != nullptr ? std::string(error->message)
                                                         : std::string("unknown error");
}

std::string WithoutFinalSlash(const char* path) {
    std::string text = path != nullptr ? path : "";
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// The work tree that safe.directory has to name for the repository of path, which libgit2 has
// refused for its owner. libgit2 tells the path in its message only for the first of the folders
// it checked, which may be the git folder, so the repository is opened once more without the
// check, only to read where its work tree is; nothing else is read from it.
std::string WorkTreeOfRefused(const std::string& path, unsigned int flags) {
    std::string workTree;
    if (git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 0) != 0) {
        return workTree;
    }
    git_repository* repository = nullptr;
    if (git_repository_open_ext(&repository, path.c_str(), flags, nullptr) == 0) {
        const char* folder = git_repository_workdir(repository);
        workTree = WithoutFinalSlash(folder != nullptr ? folder : git_repository_path(repository));
        git_repository_free(repository);
    }
    // Turned back on before anything else opens a repository; it cannot fail once it has been
    // turned off.
    git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 1);
    return workTree;
}

}  // namespace

GitLibrary::GitLibrary() {
    // It fails only where the system refuses memory or a lock, and then every later call
    // reports its own failure.
    static_cast<void>(git_libgit2_init());
}

GitLibrary::~GitLibrary() { git_libgit2_shutdown(); }

Repository::OpenResult Repository::Open(const std::string& path, Search search) {
    OpenResult result;
    // The search stops at a file system's border, as git's does; the environment (GIT_DIR and
    // the others) is not asked, so that the folder named decides alone.
    const unsigned int flags = search == Search::HereOnly ? GIT_REPOSITORY_OPEN_NO_SEARCH : 0;
    git_repository* repository = nullptr;
    const int opened = git_repository_open_ext(&repository, path.c_str(), flags, nullptr);
    const git_error* error = git_error_last();
    const int errorClass = opened != 0 && error != nullptr ? error->klass : GIT_ERROR_NONE;
    if (opened == GIT_ENOTFOUND &&
        (errorClass == GIT_ERROR_REPOSITORY || errorClass == GIT_ERROR_OS)) {
        result.opening = Opening::NotARepository;
        return result;
    }
    // libgit2 1.5 reports a repository that it refuses for its owner as "not found", with the
    // error of a configuration look-up, where no safe.directory is set at all (1.6 mends it);
    // taking that for no repository would walk another user's tree without its rules.
    if (opened == GIT_EOWNER || (opened == GIT_ENOTFOUND && errorClass == GIT_ERROR_CONFIG)) {
        result.opening = Opening::NotOwned;
        result.detail = WorkTreeOfRefused(path, flags);
        if (result.detail.empty()) {
            result.detail = ResolvedFolder(path);
        }
        return result;
    }
    if (opened != 0) {
        result.detail = LastError();
        return result;
    }
    std::string workTree;
    if (git_repository_is_bare(repository) == 0) {
        workTree = WithoutFinalSlash(git_repository_workdir(repository));
    }
    git_index* index = nullptr;
    if (git_repository_index(&index, repository) != 0) {
        result.detail = LastError();
        git_repository_free(repository);
        return result;
    }
    result.opening = Opening::Opened;
    result.repository.reset(new Repository(repository, index, std::move(workTree)));
    return result;
}

Repository::Repository(git_repository* repository, git_index* index, std::string workTree)
    : m_repository(repository), m_index(index), m_workTree(std::move(workTree)) {
    if ((git_index_caps(m_index) & GIT_INDEX_CAPABILITY_IGNORE_CASE) != 0) {
        return;
    }
    // The index keeps its entries in the byte order of their paths, a path's merge stages side
    // by side; the table is checked for that order rather than trusted, and sorted where it
    // differs.
    const std::size_t count = git_index_entrycount(m_index);
    m_paths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const git_index_entry* entry = git_index_get_byindex(m_index, i);
        if (entry != nullptr && entry->path != nullptr) {
            m_paths.push_back({entry->path, entry->mode == GIT_FILEMODE_COMMIT});
        }
    }
    const auto byPath = [](const Path& a, const Path& b) { return a.path < b.path; };
    if (!std::is_sorted(m_paths.begin(), m_paths.end(), byPath)) {
        std::stable_sort(m_paths.begin(), m_paths.end(), byPath);
    }
    m_shareable = true;
}

Repository::~Repository() {
    git_index_free(m_index);
    git_repository_free(m_repository);
}

Repository::Tracked Repository::Entry(const std::string& path) const {
    if (m_shareable) {
        const auto found = std::lower_bound(
            m_paths.begin(), m_paths.end(), std::string_view(path),
            [](const Path& entry, std::string_view key) { return entry.path < key; });
        if (found == m_paths.end() || found->path != path) {
            return Tracked::No;
        }
        return found->submodule ? Tracked::Submodule : Tracked::File;
    }
    std::size_t position = 0;
    if (git_index_find(&position, m_index, path.c_str()) != 0) {
        return Tracked::No;
    }
    const git_index_entry* entry = git_index_get_byindex(m_index, position);
    return entry != nullptr && entry->mode == GIT_FILEMODE_COMMIT ? Tracked::Submodule
                                                                  : Tracked::File;
}

bool Repository::HasTrackedInside(const std::string& folder) const {
    if (m_shareable) {
        const auto found = std::lower_bound(
            m_paths.begin(), m_paths.end(), std::string_view(folder),
            [](const Path& entry, std::string_view key) { return entry.path < key; });
        return found != m_paths.end() && found->path.starts_with(folder);
    }
    std::size_t position = 0;
    return git_index_find_prefix(&position, m_index, folder.c_str()) == 0;
}

std::optional<bool> Repository::Ignored(const std::string& path, std::string& failure) const {
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, m_repository, path.c_str()) != 0) {
        failure = LastError();
        return std::nullopt;
    }
    return ignored != 0;
}

}  // namespace morvantel::cli::tree
