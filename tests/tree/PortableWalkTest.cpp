// The walk on every system the program is built for, Windows under wine included, where no git
// program runs: the repository is made through libgit2 itself, its index written with the files
// it tracks, and the names include ones that only UTF-16 spells on Windows.
#include <git2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/tree/Walk.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using morvantel::cli::tree::FileList;
using morvantel::cli::tree::ListFiles;
using morvantel::testsupport::FsPath;
using morvantel::testsupport::ScratchDir;
using Names = std::vector<std::string>;

class Messages final : public morvantel::MessageSink {
public:
    void ShowError(const std::string& text) override { told.push_back(text); }
    std::vector<std::string> told;
};

struct WorkingFolder {
    explicit WorkingFolder(const fs::path& folder) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    fs::path before = fs::current_path();
};

void Put(const ScratchDir& scratch, const std::string& name, std::string_view bytes) {
    fs::create_directories(FsPath(scratch.Path(name)).parent_path());
    scratch.Write(name, bytes);
}

// Lets the scratch folder be removed when the test ends: git's objects are read-only files, which
// Windows refuses to delete.
struct WritableAtEnd {
    explicit WritableAtEnd(const ScratchDir& scratch) : root(scratch.Root()) {}
    ~WritableAtEnd() {
        std::error_code ignored;  // what stays behind is no failure of the test
        for (fs::recursive_directory_iterator it(root, ignored), end; it != end;
             it.increment(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
    }
    WritableAtEnd(const WritableAtEnd&) = delete;
    WritableAtEnd& operator=(const WritableAtEnd&) = delete;
    fs::path root;
};

// Makes a repository at folder whose index tracks the files named, as `git add -f` would.
void MakeRepository(const ScratchDir& scratch, const std::string& folder, const Names& tracked) {
    ASSERT_GE(git_libgit2_init(), 1);
    git_repository* repository = nullptr;
    ASSERT_EQ(git_repository_init(&repository, scratch.Path(folder).c_str(), 0), 0);
    git_index* index = nullptr;
    ASSERT_EQ(git_repository_index(&index, repository), 0);
    for (const std::string& name : tracked) {
        EXPECT_EQ(git_index_add_bypath(index, name.c_str()), 0) << name;
    }
    EXPECT_EQ(git_index_write(index), 0);
    git_index_free(index);
    git_repository_free(repository);
    git_libgit2_shutdown();
}

TEST(PortableWalk, AWorkTreeAndAPlainFolder) {
    ScratchDir scratch("morvantel-portable-walk");
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.txt";  // 日本.txt
    for (const std::string& name :
         {std::string("repo/.gitignore"), std::string("repo/a.c"), std::string("repo/B.c"),
          std::string("repo/a/x.c"), std::string("repo/build/out.o"),
          std::string("repo/build/kept.c"), std::string("repo/junk.o"),
          std::string("repo/.github/ci.yml"), "repo/" + japanese,
          std::string("repo/sub/.gitignore"), std::string("repo/sub/s.tmp"),
          std::string("repo/sub/s.c"), std::string("plain/z.o"), std::string("plain/.svn/entries"),
          std::string("plain/in/y.c")}) {
        Put(scratch, name, "\tx\n");
    }
    scratch.Write("repo/.gitignore", "*.o\nbuild/\n");
    scratch.Write("repo/sub/.gitignore", "*.tmp\n");
    const WritableAtEnd writable(scratch);
    MakeRepository(scratch, "repo", {"a.c", "build/kept.c"});

    const WorkingFolder here(scratch.Root());
    Messages messages;
    const FileList list = ListFiles({"repo", "plain/"}, {"**/y.c"}, messages);
    EXPECT_TRUE(messages.told.empty());
    EXPECT_FALSE(list.trouble);
    EXPECT_EQ(list.names, (Names{"repo/.github/ci.yml", "repo/.gitignore", "repo/B.c", "repo/a/x.c",
                                 "repo/a.c", "repo/build/kept.c", "repo/sub/.gitignore",
                                 "repo/sub/s.c", "repo/" + japanese, "plain/z.o"}));
    // A folder inside the work tree, and an excluded one, which gives its tracked file alone.
    EXPECT_EQ(ListFiles({"repo/sub", "repo/build/"}, {}, messages).names,
              (Names{"repo/sub/.gitignore", "repo/sub/s.c", "repo/build/kept.c"}));
    EXPECT_TRUE(messages.told.empty());
}

TEST(PortableWalk, LinksMetInAWalkAreNotFollowed) {
    ScratchDir scratch("morvantel-portable-walk");
    Put(scratch, "tree/a.c", "\tx\n");
    Put(scratch, "tree/sub/b.c", "\tx\n");
    std::error_code error;
    fs::create_symlink("a.c", scratch.Root() / "tree/link-file", error);
    if (!error) {
        fs::create_directory_symlink("sub", scratch.Root() / "tree/link-sub", error);
    }
    if (error) {
        // Windows lets only an administrator or a developer's account make symbolic links.
        GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    }
    const WorkingFolder here(scratch.Root());
    Messages messages;
    EXPECT_EQ(ListFiles({"tree"}, {}, messages).names, (Names{"tree/a.c", "tree/sub/b.c"}));
    // Named, a link to a folder leads where it points.
    EXPECT_EQ(ListFiles({"tree/link-sub"}, {}, messages).names, Names{"tree/link-sub/b.c"});
    EXPECT_TRUE(messages.told.empty());
}

}  // namespace
