// Asks the libgit2 that the build links (the system's on Linux, the one built from Debian's
// sources on Windows) the two questions a folder walk asks of a repository, so that a script can
// hold its answers against git's own:
//   libgit2_probe files REPO      the files git would show: tracked ones and untracked ones that
//                                 the ignore rules keep, one path inside REPO a line
//   libgit2_probe ignored REPO    for each path read from standard input, one a line: the path, a
//                                 TAB and "ignored" or "kept"
// Paths are UTF-8 bytes both ways, as libgit2 takes and gives them on every system; on Windows the
// repository's name is taken from the UTF-16 arguments of wmain. Exit status 0, or 2 with libgit2's
// message on standard error.
#include <git2.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

template <typename T, void (*Free)(T*)>
struct GitDeleter {
    void operator()(T* object) const { Free(object); }
};
using Repository = std::unique_ptr<git_repository, GitDeleter<git_repository, git_repository_free>>;
using StatusList =
    std::unique_ptr<git_status_list, GitDeleter<git_status_list, git_status_list_free>>;

int Trouble(const char* what) {
    const git_error* error = git_error_last();
    std::cerr << "libgit2_probe: " << what << ": "
              << (error != nullptr ? error->message : "no message") << '\n';
    return 2;
}

#if defined(_WIN32)
std::string Utf8(const wchar_t* wide) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();  // the terminating NUL that the conversion counted
    return utf8;
}
#endif

int ListFiles(git_repository* repository) {
    git_status_options options = GIT_STATUS_OPTIONS_INIT;
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                    GIT_STATUS_OPT_INCLUDE_UNMODIFIED;
    git_status_list* raw = nullptr;
    if (git_status_list_new(&raw, repository, &options) != 0) {
        return Trouble("listing the files");
    }
    const StatusList list(raw);
    const std::size_t count = git_status_list_entrycount(list.get());
    for (std::size_t i = 0; i < count; ++i) {
        const git_status_entry* entry = git_status_byindex(list.get(), i);
        // A tracked file has a delta from the index to the work tree (unmodified included); an
        // untracked one has only that delta too, so the work tree's side names every file.
        const git_diff_delta* delta =
            entry->index_to_workdir != nullptr ? entry->index_to_workdir : entry->head_to_index;
        std::cout << delta->new_file.path << '\n';
    }
    return 0;
}

int AnswerIgnored(git_repository* repository) {
    std::string path;
    while (std::getline(std::cin, path)) {
        int ignored = 0;
        if (git_ignore_path_is_ignored(&ignored, repository, path.c_str()) != 0) {
            return Trouble(path.c_str());
        }
        std::cout << path << '\t' << (ignored != 0 ? "ignored" : "kept") << '\n';
    }
    return 0;
}

int Run(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3 || (arguments[1] != "files" && arguments[1] != "ignored")) {
        std::cerr << "usage: libgit2_probe files|ignored REPO\n";
        return 2;
    }
    git_libgit2_init();
    git_repository* raw = nullptr;
    int status = 0;
    if (git_repository_open_ext(&raw, arguments[2].c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                nullptr) != 0) {
        status = Trouble(arguments[2].c_str());
    } else {
        const Repository repository(raw);
        status =
            arguments[1] == "files" ? ListFiles(repository.get()) : AnswerIgnored(repository.get());
    }
    std::cout.flush();
    git_libgit2_shutdown();
    return status;
}

}  // namespace

#if defined(_WIN32)
// Windows hands main() its arguments in the ANSI code page, which cannot hold every name; wmain
// gets them in UTF-16.
int wmain(int argc, wchar_t** argv) {
    // Names go out and come in as bytes; text mode would add a CR to every line end.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(Utf8(argv[i]));
    }
    return Run(arguments);
}
#else
int main(int argc, char** argv) { return Run({argv, argv + argc}); }
#endif
