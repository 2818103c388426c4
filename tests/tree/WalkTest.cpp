// The list of files that the command line's names stand for: what a walk finds in a git work tree
// and outside one, in which order and under which names, and what --exclude leaves out. git
// itself is the oracle where it can be one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/tree/Walk.h"
#include "res/Language.h"
#include "tests/tree/GitFixture.h"

namespace {

namespace fs = std::filesystem;
using morvantel::cli::tree::FileList;
using morvantel::cli::tree::ListFiles;
using morvantel::testsupport::GitScratch;
using morvantel::testsupport::Lines;
using morvantel::testsupport::Quoted;
using morvantel::testsupport::Shell;
using Names = std::vector<std::string>;

// Makes folder the working folder while it lives.
struct WorkingFolder {
    explicit WorkingFolder(const fs::path& folder) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    fs::path before = fs::current_path();
};

// Collects what the walk tells.
class Messages final : public morvantel::MessageSink {
public:
    void ShowError(const std::string& text) override { told.push_back(text); }
    void ShowOpenError(const std::string& text, morvantel::OpenFailure reason) override {
        told.push_back(text);
        reasons.push_back(reason);
    }
    std::vector<std::string> told;
    std::vector<morvantel::OpenFailure> reasons;
};

FileList List(const Names& names, const Names& excludes = {}) {
    Messages messages;
    FileList list = ListFiles(names, excludes, messages);
    EXPECT_EQ(list.names.size(), list.found.size());
    EXPECT_TRUE(messages.told.empty()) << messages.told.front();
    return list;
}

// A repository with a piece of every rule that decides what git shows, in the folder "repo" of
// the scratch folder: ignore rules at two levels with a negation and an anchored pattern,
// .git/info/exclude and core.excludesFile, tracked files that the rules would exclude, untracked
// files, a deleted file, a submodule and a repository cloned inside with rules of their own,
// links to a file and to a folder, a hidden folder, a pipe, binary data, a makefile and a name
// with spaces.
void MakeRepository(const GitScratch& scratch) {
    scratch.Git("", "init -q repo");
    scratch.Put("repo/.gitignore", "*.log\n!keep.log\n/anchored.txt\nbuild/\n*.d\n!x.d\n");
    scratch.Put("repo/.git/info/exclude", "secret.txt\n");
    scratch.Put("home/global-ignore", "*.bak\n");
    scratch.Put("home/.gitconfig",
                "[core]\n\texcludesFile = " + scratch.Path("home/global-ignore") + "\n");
    for (const char* name :
         {"a.log", "keep.log", "anchored.txt", "sub/anchored.txt", "sub/b.log", "sub/keep.log",
          "secret.txt", "notes.bak", "build/out.o", "build/new.c", "tracked.log", "build/tracked.c",
          "foo.d/tracked.c", "foo.d/x.d", "x.d"}) {
        scratch.Put(std::string("repo/") + name, "\tx\n");
    }
    scratch.Put("repo/src/.gitignore", "*.tmp\n");
    for (const char* name :
         {"src/x.tmp", "src/main.c", "src/a.c", "src/a/b.c", "src/B.c", "src/new file.c",
          ".hidden/tool.sh", "name with spaces.txt", "gone.c"}) {
        scratch.Put(std::string("repo/") + name, "\tx\n");
    }
    scratch.Put("repo/image.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\t", 12));
    scratch.Put("repo/Makefile", "all:\n\techo hi\n");
    fs::create_symlink("src/main.c", scratch.Root() / "repo/link-file");
    fs::create_directory_symlink("src", scratch.Root() / "repo/link-dir");
    ASSERT_EQ(::mkfifo(scratch.Path("repo/pipe").c_str(), 0644), 0);

    // The submodule's own rules leave out *.gen; the outer *.log does not reach inside it.
    scratch.Git("", "init -q mod-origin");
    scratch.Put("mod-origin/.gitignore", "*.gen\n");
    scratch.Put("mod-origin/code.c", "\tx\n");
    scratch.Git("mod-origin",
                "add -A && git -c user.name=t -c user.email=t@example.com "
                "commit -qm m");
    scratch.Git("repo", "submodule add -q ../mod-origin mod");
    for (const char* name : {"mod/x.gen", "mod/m.log", "mod/extra.txt"}) {
        scratch.Put(std::string("repo/") + name, "\tx\n");
    }

    scratch.Git("repo",
                "add .gitignore .hidden Makefile image.png link-file 'name with spaces.txt' "
                "src/.gitignore src/main.c src/a.c gone.c && git add -f tracked.log "
                "build/tracked.c foo.d/tracked.c && git -c user.name=t -c user.email=t@example.com "
                "commit -qm r");
    fs::remove(scratch.Root() / "repo/gone.c");

    // A repository cloned inside, untracked: walked by its own rules.
    scratch.Git("repo", "init -q vendor/lib");
    scratch.Put("repo/vendor/lib/.gitignore", "*.o\n");
    scratch.Put("repo/vendor/lib/lib.c", "\tx\n");
    scratch.Put("repo/vendor/lib/lib.o", "\tx\n");
}

// What git shows in the work tree at folder: tracked files and untracked ones that the rules do
// not exclude, but only those that are regular files on disk, since git also names deleted files,
// links, submodules and repositories inside.
std::set<std::string> GitShows(const GitScratch& scratch, const std::string& folder) {
    std::set<std::string> files;
    for (const std::string& name : Lines(Shell("cd " + Quoted(scratch.Path(folder)) +
                                               " && git ls-files -co --exclude-standard"))) {
        const fs::path path = scratch.Root() / folder / name;
        if (fs::symlink_status(path).type() == fs::file_type::regular) {
            files.insert(name);
        }
    }
    return files;
}

TEST(Walk, InAWorkTreeFindsWhatGitShowsInByteOrderDepthFirst) {
    GitScratch scratch("morvantel-walk");
    MakeRepository(scratch);
    const WorkingFolder here(scratch.Root() / "repo");

    const FileList list = List({"."});
    // Each folder's entries in byte order: "B.c" before "a", the folder "a" before "a.c". The
    // folder foo.d is excluded and entered for its tracked file alone: git does not look for
    // untracked files in it, so "!x.d" cannot take foo.d/x.d back in, though libgit2's rules
    // alone would.
    const Names expected = {
        ".gitignore",
        ".gitmodules",
        ".hidden/tool.sh",
        "Makefile",
        "build/tracked.c",
        "foo.d/tracked.c",
        "image.png",
        "keep.log",
        "mod/.gitignore",
        "mod/code.c",
        "mod/extra.txt",
        "mod/m.log",
        "name with spaces.txt",
        "src/.gitignore",
        "src/B.c",
        "src/a/b.c",
        "src/a.c",
        "src/main.c",
        "src/new file.c",
        "sub/anchored.txt",
        "sub/keep.log",
        "tracked.log",
        "vendor/lib/.gitignore",
        "vendor/lib/lib.c",
        "x.d",
    };
    EXPECT_EQ(list.names, expected);
    EXPECT_EQ(list.found, std::vector<bool>(expected.size(), true));
    EXPECT_FALSE(list.failed);
    EXPECT_FALSE(list.trouble);

    // The same files as git shows in each of the three repositories.
    std::set<std::string> shown = GitShows(scratch, "repo");
    for (const std::string inner : {"mod", "vendor/lib"}) {
        for (const std::string& name : GitShows(scratch, "repo/" + inner)) {
            shown.insert(inner + "/" + name);
        }
    }
    EXPECT_EQ(std::set<std::string>(list.names.begin(), list.names.end()), shown);
}

TEST(Walk, NamesFollowTheFolderAsGiven) {
    GitScratch scratch("morvantel-walk");
    MakeRepository(scratch);
    const WorkingFolder here(scratch.Root() / "repo");
    const std::string absolute = scratch.Path("repo/src");
    const struct {
        std::string folder;
        Names names;
    } cases[] = {
        {"src",
         {"src/.gitignore", "src/B.c", "src/a/b.c", "src/a.c", "src/main.c", "src/new file.c"}},
        {"src/",
         {"src/.gitignore", "src/B.c", "src/a/b.c", "src/a.c", "src/main.c", "src/new file.c"}},
        {"./src/a", {"./src/a/b.c"}},
        {"src//a", {"src//a/b.c"}},
        {absolute,
         {absolute + "/.gitignore", absolute + "/B.c", absolute + "/a/b.c", absolute + "/a.c",
          absolute + "/main.c", absolute + "/new file.c"}},
        // Inside a submodule, that repository's rules.
        {"mod", {"mod/.gitignore", "mod/code.c", "mod/extra.txt", "mod/m.log"}},
        // An excluded folder, named: as in git, its tracked files alone.
        {"build", {"build/tracked.c"}},
        // A link to a folder, named, leads where it points.
        {"link-dir/a", {"link-dir/a/b.c"}},
        // Nothing of git's own folder.
        {".git", {}},
        {".git/info", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(List({c.folder}).names, c.names);
    }
}

TEST(Walk, NamedFilesStandAsGivenAmongTheWalks) {
    GitScratch scratch("morvantel-walk");
    MakeRepository(scratch);
    const WorkingFolder here(scratch.Root() / "repo");
    // A file named is taken even where the rules leave it out, a missing one and standard input
    // are left for the conversion to report or read, and repeats are the conversion's to drop.
    const FileList list = List({"a.log", "src/a", "-", "missing.c", "link-file", "src/a/b.c"});
    EXPECT_EQ(list.names,
              (Names{"a.log", "src/a/b.c", "-", "missing.c", "link-file", "src/a/b.c"}));
    EXPECT_EQ(list.found, (std::vector<bool>{false, true, false, false, false, false}));
}

TEST(Walk, OutsideARepositoryEveryFileButVersionControlFolders) {
    GitScratch scratch("morvantel-walk");
    for (const char* name : {"tree/a.c", "tree/.hidden/h.c", "tree/.hg/store", "tree/.svn/entries",
                             "tree/_darcs/format", "tree/CVS/Root", "tree/deep/.git/config",
                             "tree/deep/er/x.log", "tree/z.o"}) {
        scratch.Put(name, "\tx\n");
    }
    fs::create_symlink("a.c", scratch.Root() / "tree/link-file");
    fs::create_directory_symlink("deep", scratch.Root() / "tree/link-dir");
    // A repository inside is walked by its own rules; outside it, none apply.
    scratch.Git("tree", "init -q repo");
    scratch.Put("tree/repo/.gitignore", "*.o\n");
    scratch.Put("tree/repo/r.o", "\tx\n");
    scratch.Put("tree/repo/r.c", "\tx\n");
    const WorkingFolder here(scratch.Root());
    // "deep/.git" is a folder that holds no repository: the folder around it is an ordinary one.
    EXPECT_EQ(List({"tree"}).names, (Names{"tree/.hidden/h.c", "tree/a.c", "tree/deep/er/x.log",
                                           "tree/repo/.gitignore", "tree/repo/r.c", "tree/z.o"}));
}

TEST(Walk, ExcludeMatchesThePathInsideTheFolderOrTheNameAsGiven) {
    GitScratch scratch("morvantel-walk");
    for (const char* name :
         {"tree/a.c", "tree/b.h", "tree/sub/c.c", "tree/sub/deep/d.c", "tree/vendor/v.c"}) {
        scratch.Put(name, "\tx\n");
    }
    const WorkingFolder here(scratch.Root());
    const struct {
        Names excludes;
        Names names;
        Names expected;
    } cases[] = {
        {{"*.c"}, {"tree"}, {"tree/b.h"}},
        // A pattern without wildcards is a path from the top of the folder, or a folder there.
        {{"c.c", "sub/c.c"},
         {"tree"},
         {"tree/a.c", "tree/b.h", "tree/sub/deep/d.c", "tree/vendor/v.c"}},
        {{"sub/"}, {"tree"}, {"tree/a.c", "tree/b.h", "tree/vendor/v.c"}},
        {{"sub/*/d.c", "vendor"}, {"tree"}, {"tree/a.c", "tree/b.h", "tree/sub/c.c"}},
        {{"**/d.c"}, {"tree"}, {"tree/a.c", "tree/b.h", "tree/sub/c.c", "tree/vendor/v.c"}},
        {{"[ab].*"}, {"tree/sub"}, {"tree/sub/c.c", "tree/sub/deep/d.c"}},
        // The path inside the folder walked, not the name the list gives.
        {{"tree/*"},
         {"tree"},
         {"tree/a.c", "tree/b.h", "tree/sub/c.c", "tree/sub/deep/d.c", "tree/vendor/v.c"}},
        // A named file: its name as given; standard input stays.
        {{"tree/*.h", "-"}, {"tree/a.c", "tree/b.h", "-"}, {"tree/a.c", "-"}},
        {{"?.c"}, {"tree/a.c", "a.c"}, {"tree/a.c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.excludes));
        EXPECT_EQ(List(c.names, c.excludes).names, c.expected);
    }
}

// A folder that a pattern without wildcards leaves out whole is not entered: what lies inside,
// a repository that cannot be read here, is never met. A negation among the patterns could take
// a file back, so then every folder is entered.
TEST(Walk, AFolderLeftOutWholeIsNotEntered) {
    GitScratch scratch("morvantel-walk");
    scratch.Put("tree/a.c", "\tx\n");
    scratch.Put("tree/vendor/keep.c", "\tx\n");
    scratch.Put("tree/vendor/lib/.git", "this names no git folder\n");
    scratch.Put("tree/vendor/lib/b.c", "\tx\n");
    const WorkingFolder here(scratch.Root());
    const struct {
        Names excludes;
        Names names;
    } cases[] = {
        {{"vendor"}, {"tree/a.c"}},
        {{"vendor/"}, {"tree/a.c"}},
        {{"*.h", "vendor/lib"}, {"tree/a.c", "tree/vendor/keep.c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.excludes));
        EXPECT_EQ(List({"tree"}, c.excludes).names, c.names);
    }
    Messages messages;
    EXPECT_TRUE(ListFiles({"tree"}, {"!vendor/keep.c", "vendor"}, messages).trouble);
    // Where the folder holds no repository, the negation takes its file back.
    fs::remove_all(scratch.Root() / "tree/vendor/lib");
    EXPECT_EQ(List({"tree"}, {"!vendor/keep.c", "vendor"}).names,
              (Names{"tree/a.c", "tree/vendor/keep.c"}));
}

// A random tree under random rules, with some files tracked, against git's own answer: the same
// files, and in the walk's order.
TEST(Walk, GeneratedTreesListWhatGitShows) {
    GitScratch scratch("morvantel-walk");
    std::mt19937 random(20270104);
    const std::vector<std::string> folders = {"", "d0/", "d1/", "d0/d2/", "d0/d2/d3/", ".e/"};
    const std::vector<std::string> files = {"a.c",  "b.txt", "c.log", "keep.log",
                                            "D.md", "e.tmp", "f g.c", ".h"};
    // Negations only beside what they negate in the same file: libgit2 drops one that takes back
    // a parent folder's rule, where git honours it.
    const std::vector<std::string> rootRules = {
        "*.log\n!keep.log\n", "*.tmp\n",    "/a.c\n", "d1/\n", "**/d2/b.txt\n",
        "d0/*.md\n",          "[bc].txt\n", "d3\n",   ".e/\n", "*.md\n!/D.md\n"};
    const std::vector<std::string> innerRules = {"*.c\n", "b.txt\n", "/D.md\n", "d3/\n", "*\n"};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string repo = "gen" + std::to_string(round);
        scratch.Git("", "init -q " + repo);
        std::string root;
        for (const std::string& rule : rootRules) {
            if (random() % 3 == 0) {
                root += rule;
            }
        }
        scratch.Put(repo + "/.gitignore", root);
        std::vector<std::string> made;
        for (const std::string& folder : folders) {
            if (!folder.empty() && random() % 3 == 0) {
                scratch.Put(repo + "/" + folder + ".gitignore",
                            innerRules[random() % innerRules.size()]);
            }
            for (const std::string& file : files) {
                if (random() % 2 == 0) {
                    scratch.Put(repo + "/" + folder + file, "\tx\n");
                    made.push_back(folder + file);
                }
            }
        }
        // Some files tracked, excluded or not.
        std::string add;
        for (const std::string& file : made) {
            if (random() % 4 == 0) {
                add += " " + Quoted(file);
            }
        }
        if (!add.empty()) {
            scratch.Git(repo, "add -f" + add);
        }
        const WorkingFolder here(scratch.Root() / repo);
        const FileList list = List({"."});
        const std::set<std::string> shown = GitShows(scratch, repo);
        EXPECT_EQ(std::set<std::string>(list.names.begin(), list.names.end()), shown) << "rules:\n"
                                                                                      << root;
        // Depth first in byte order is the order of names whose "/" sorts before every byte.
        EXPECT_TRUE(
            std::is_sorted(list.names.begin(), list.names.end(), [](std::string a, std::string b) {
                std::replace(a.begin(), a.end(), '/', '\0');
                std::replace(b.begin(), b.end(), '/', '\0');
                return a < b;
            }));
    }
}

TEST(Walk, AFolderThatCannotBeReadIsToldAndTheWalkGoesOn) {
    if (::geteuid() == 0) {
        // A folder without permissions is still readable to root, and the walk runs in this
        // process; the command line's test drops root's rights for the same case.
        GTEST_SKIP() << "root reads every folder";
    }
    GitScratch scratch("morvantel-walk");
    scratch.Put("tree/a/x.c", "\tx\n");
    scratch.Put("tree/b/y.c", "\tx\n");
    fs::permissions(scratch.Root() / "tree/a", fs::perms::none);
    const WorkingFolder here(scratch.Root());
    Messages messages;
    const FileList list = ListFiles({"tree"}, {}, messages);
    fs::permissions(scratch.Root() / "tree/a", fs::perms::owner_all);
    EXPECT_EQ(list.names, Names{"tree/b/y.c"});
    EXPECT_TRUE(list.failed);
    EXPECT_FALSE(list.trouble);
    ASSERT_EQ(messages.reasons.size(), 1u);
    EXPECT_EQ(messages.reasons[0], morvantel::OpenFailure::AccessDenied);
}

// A repository whose index or pointer to its git folder libgit2 cannot read gives no rules to
// walk by: nothing is listed, and the run is to stop.
TEST(Walk, ARepositoryThatCannotBeReadIsTrouble) {
    GitScratch scratch("morvantel-walk");
    scratch.Git("", "init -q broken-index");
    scratch.Put("broken-index/a.c", "\tx\n");
    scratch.Put("broken-index/.git/index", "DIRC but not an index");
    scratch.Put("broken-link/a.c", "\tx\n");
    scratch.Put("broken-link/.git", "this names no git folder\n");
    scratch.Put("tree/inner/.git", "this names no git folder\n");
    scratch.Put("tree/inner/b.c", "\tx\n");
    const WorkingFolder here(scratch.Root());
    morvantel::texts::SetLanguage(morvantel::texts::Language::English);
    const struct {
        std::string folder;
        std::string shown;  // the folder whose repository the message names
    } cases[] = {
        {"broken-index", "broken-index"},
        {"broken-link", "broken-link"},
        // Met in a walk outside any repository.
        {"tree", "tree/inner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Messages messages;
        const FileList list = ListFiles({c.folder}, {}, messages);
        EXPECT_TRUE(list.trouble);
        EXPECT_TRUE(list.names.empty());
        ASSERT_EQ(messages.told.size(), 1u);
        const std::string start =
            "The git repository of " + c.shown + " cannot be read, so nothing is converted: ";
        EXPECT_EQ(messages.told[0].substr(0, start.size()), start);
    }
}

// A repository that cannot be read stops the walk while another thread is still reading its
// folders ahead, and then gives the folders it found to further threads: every thread must be
// waited for, or the process ends. The walk's folder is large, so that the thread reading it is
// still at work when libgit2 has refused the repository, and has more to give.
TEST(Walk, AWalkStoppedAtItsRepositoryWaitsForTheThreadsReadingAhead) {
    GitScratch scratch("morvantel-walk");
    for (int i = 0; i < 20; ++i) {
        scratch.Put("tree/d" + std::to_string(i) + "/a.c", "\tx\n");
    }
    for (int i = 0; i < 10000; ++i) {
        std::ofstream(scratch.Root() / "tree" / ("f" + std::to_string(i)));
    }
    scratch.Put("tree/.git", "this names no git folder\n");
    const WorkingFolder here(scratch.Root());
    for (int round = 0; round < 10; ++round) {
        Messages messages;
        const FileList list = ListFiles({"tree"}, {}, messages, 8);
        ASSERT_TRUE(list.trouble) << "round " << round;
    }
}

TEST(Walk, AnotherUsersRepositoryIsTroubleUntilItIsASafeDirectory) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a repository to another user";
    }
    GitScratch scratch("morvantel-walk");
    scratch.Git("", "init -q repo");
    scratch.Put("repo/src/a.c", "\tx\n");
    Shell("chown -R nobody " + Quoted(scratch.Path("repo")));
    const std::string workTree = fs::canonical(scratch.Root()).string() + "/repo";
    const WorkingFolder here(scratch.Root());
    // libgit2 refuses the repository in two ways: with safe.directory set for other folders,
    // and with no safe.directory at all.
    for (const std::string settings : {"[safe]\n\tdirectory = /elsewhere\n", ""}) {
        scratch.Put("home/.gitconfig", settings);
        for (const std::string folder : {"repo", "repo/src"}) {
            SCOPED_TRACE(settings + folder);
            Messages messages;
            const FileList list = ListFiles({"a.c", folder}, {}, messages);
            EXPECT_TRUE(list.trouble);
            ASSERT_EQ(messages.told.size(), 1u);
            // The message names the setting and the work tree it must name.
            EXPECT_NE(messages.told[0].find("safe.directory " + workTree), std::string::npos)
                << messages.told[0];
        }
    }
    scratch.Git("", "config --global --add safe.directory " + Quoted(workTree));
    EXPECT_EQ(List({"repo"}).names, Names{"repo/src/a.c"});
}

}  // namespace

// Folders are read on several threads at once and the findings put back in the walk's order: the
// list, the messages and the outcome are the same whatever the number of threads, for a tree
// wide and deep enough that threads overtake one another, with names whose walk order differs
// from the order of their paths ("a/" before "a-b/" before "a.c/", where git's paths have
// "a-b/x" first and "a/x" last), a repository inside with rules of its own, untracked files, and
// a broken repository late in the walk that stops it there.
TEST(Walk, TheSameListOnOneThreadAndOnMany) {
    GitScratch scratch("morvantel-walk");
    scratch.Git("", "init -q repo");
    scratch.Put("repo/.gitignore", "*.log\nskip/\n");
    std::string tracked;
    for (int group = 0; group < 12; ++group) {
        for (const char* inner : {"a", "a-b", "a.c", "a/deep/er", "skip", "z"}) {
            const std::string folder = "g" + std::to_string(group) + "/" + inner + "/";
            for (const char* file : {"x.c", "y.log", "a"}) {
                scratch.Put("repo/" + folder + file, "\tx\n");
            }
            if (group % 3 == 0) {
                tracked += " " + folder + "x.c";
            }
        }
    }
    scratch.Git("repo", "add -f" + tracked);
    scratch.Git("repo", "init -q g5/a/inner");
    scratch.Put("repo/g5/a/inner/.gitignore", "*.c\n");
    scratch.Put("repo/g5/a/inner/kept.log", "\tx\n");
    scratch.Put("repo/g5/a/inner/left.c", "\tx\n");
    const WorkingFolder here(scratch.Root());
    morvantel::texts::SetLanguage(morvantel::texts::Language::English);

    const auto listed = [](unsigned threads) {
        Messages messages;
        FileList list = ListFiles({"repo", "repo/g3", "repo/g0/a/x.c"}, {}, messages, threads);
        return std::make_pair(std::move(list), messages.told);
    };
    const auto [one, oneTold] = listed(1);
    ASSERT_FALSE(one.trouble);
    EXPECT_TRUE(oneTold.empty());
    EXPECT_EQ(std::count(one.names.begin(), one.names.end(), "repo/g5/a/inner/kept.log"), 1);
    EXPECT_EQ(std::count(one.names.begin(), one.names.end(), "repo/g5/a/inner/left.c"), 0);
    const auto at = [&](const std::string& name) {
        return std::find(one.names.begin(), one.names.end(), name) - one.names.begin();
    };
    EXPECT_LT(at("repo/g1/a/x.c"), at("repo/g1/a-b/x.c"));
    EXPECT_LT(at("repo/g1/a-b/x.c"), at("repo/g1/a.c/x.c"));
    EXPECT_LT(at("repo/g1/a.c/x.c"), static_cast<std::ptrdiff_t>(one.names.size()));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const auto [many, manyTold] = listed(8);
        EXPECT_EQ(many.names, one.names);
        EXPECT_EQ(many.found, one.found);
        EXPECT_EQ(many.failed, one.failed);
        EXPECT_EQ(many.trouble, one.trouble);
        EXPECT_EQ(manyTold, oneTold);
    }

    // A broken repository met late: what came before it is listed, the rest is not walked, and
    // the message is told once, on every number of threads.
    scratch.Put("repo/g10/a/.git", "this names no git folder\n");
    const auto [stopped, stoppedTold] = listed(1);
    EXPECT_TRUE(stopped.trouble);
    EXPECT_FALSE(stopped.names.empty());
    EXPECT_EQ(std::count_if(stopped.names.begin(), stopped.names.end(),
                            [](const std::string& name) { return name.starts_with("repo/g11/"); }),
              0);
    ASSERT_EQ(stoppedTold.size(), 1u);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const auto [many, manyTold] = listed(8);
        EXPECT_EQ(many.names, stopped.names);
        EXPECT_TRUE(many.trouble);
        EXPECT_EQ(manyTold, stoppedTold);
    }
}

// Where the repository ignores case in names, libgit2 itself decides which names the index
// tracks: a file tracked as "a.c" and found as "A.c" is tracked, and so not left out by a rule.
TEST(Walk, AnIndexThatIgnoresCaseIsAskedThroughLibgit2) {
    GitScratch scratch("morvantel-walk");
    scratch.Git("", "init -q repo");
    scratch.Put("repo/.gitignore", "*.c\n");
    scratch.Put("repo/a.c", "\tx\n");
    scratch.Git("repo", "add -f a.c && git config core.ignoreCase true");
    fs::rename(scratch.Root() / "repo/a.c", scratch.Root() / "repo/A.c");
    const WorkingFolder here(scratch.Root());
    EXPECT_EQ(List({"repo"}).names, (Names{"repo/.gitignore", "repo/A.c"}));
}
