// The program given folders: which files each mode names or changes, the count of files left
// alone that closes a walk, a repository that belongs to another user, a folder that cannot be
// read, and --exclude on the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tree/GitFixture.h"

namespace {

namespace fs = std::filesystem;
using morvantel::testsupport::GitScratch;
using morvantel::testsupport::Lines;
using morvantel::testsupport::Quoted;
using morvantel::testsupport::ReadFile;
using morvantel::testsupport::Shell;
using Names = std::vector<std::string>;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

enum class Language { Japanese, English };

// Runs the program in folder, in a language, through prefix (a command that drops root's
// rights, or nothing).
Outcome RunProgram(const GitScratch& scratch, const std::string& folder, const Names& arguments,
                   Language language = Language::English, const std::string& prefix = "") {
    std::string command = "cd " + Quoted(scratch.Path(folder)) + " && LANGUAGE= LC_ALL=" +
                          (language == Language::Japanese ? "ja_JP.UTF-8 " : "C ") + prefix +
                          Quoted(MORVANTEL_CLI);
    for (const std::string& argument : arguments) {
        command += ' ' + Quoted(argument);
    }
    const std::string out = scratch.Path("stdout");
    const std::string err = scratch.Path("stderr");
    command += " </dev/null >" + Quoted(out) + " 2>" + Quoted(err);
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

std::string Joined(const Names& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + '\n';
    }
    return text;
}

// A work tree with rules, a submodule, a binary file, makefiles and links; every text file
// holds a TAB that --to-spaces turns into spaces.
void MakeRepository(const GitScratch& scratch) {
    scratch.Git("", "init -q mod-origin");
    scratch.Put("mod-origin/Makefile", "all:\n\techo\n");
    scratch.Git("mod-origin",
                "add -A && git -c user.name=t -c user.email=t@example.com "
                "commit -qm m");
    scratch.Git("", "init -q repo");
    scratch.Git("repo", "submodule add -q ../mod-origin mod");
    scratch.Put("repo/.gitignore", "*.log\n");
    for (const char* name : {"a.c", "ignored.log", "src/b c.c", ".github/ci.yml", "clean.txt"}) {
        scratch.Put(std::string("repo/") + name,
                    std::string(name) == "clean.txt" ? "x\n" : "\tx\n");
    }
    scratch.Put("repo/image.png", std::string("\x89PNG\0\t", 6));
    scratch.Put("repo/src/rules.mk", "all:\n\techo\n");
    fs::create_symlink("a.c", scratch.Root() / "repo/link.c");
    fs::create_directory_symlink("src", scratch.Root() / "repo/link-src");
}

TEST(WalkCommandLine, EachModeWorksOnWhatTheWalkFinds) {
    GitScratch scratch("morvantel-walk-cli");
    MakeRepository(scratch);
    // .gitmodules, which git wrote, is indented with TABs too.
    const Names changing = {".github/ci.yml", ".gitmodules", "a.c", "src/b c.c"};
    const std::string notes =
        "morvantel-cli: Files found in folders that have a 0x00 byte in their first 8000 bytes "
        "and are not text, so they are not converted: 1\n"
        "morvantel-cli: Makefiles found in folders, whose recipe lines must begin with a TAB, so "
        "their TABs are not turned into spaces: 2. Use --force to convert them.\n";

    const Outcome check = RunProgram(scratch, "repo", {"--check", "."});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, Joined(changing));
    EXPECT_EQ(check.err, notes);

    // The same counts in Japanese.
    EXPECT_EQ(RunProgram(scratch, "repo", {"--check", "."}, Language::Japanese).err,
              "morvantel-cli: フォルダーで見つけたファイルのうち、先頭 8000 バイトに 0x00 があり、"
              "テキストではないので変換しないもの: 1 個\n"
              "morvantel-cli: フォルダーで見つけた makefile のうち、レシピの行は TAB で始まる必要"
              "があるので TAB をスペースにしないもの: 2 個。変換するには --force を指定して"
              "ください。\n");

    // Files named beside a walk keep their own notes.
    const Outcome named =
        RunProgram(scratch, "repo", {"--check", "src", "image.png", "mod/Makefile"});
    EXPECT_EQ(named.out, "src/b c.c\n");
    EXPECT_EQ(named.err,
              "morvantel-cli: image.png has a 0x00 byte in its first 8000 bytes and is not text, "
              "so it is not converted.\n"
              "morvantel-cli: mod/Makefile is a makefile, whose recipe lines must begin with a "
              "TAB, so its TABs are not turned into spaces. Use --force to convert it.\n"
              "morvantel-cli: Makefiles found in folders, whose recipe lines must begin with a "
              "TAB, so their TABs are not turned into spaces: 1. Use --force to convert them.\n");

    const Outcome diff = RunProgram(scratch, "repo", {"--diff", "."});
    EXPECT_EQ(diff.status, 1);
    Names patched;
    for (const std::string& line : Lines(diff.out)) {
        if (line.starts_with("+++ b/")) {
            // A name with a space ends with a TAB, as git's diffs end it.
            patched.push_back(line.substr(6, line.find_last_not_of('\t') - 5));
        }
    }
    EXPECT_EQ(patched, changing);
    EXPECT_EQ(diff.err, notes);

    const Outcome inPlace = RunProgram(scratch, "repo", {"--in-place", "."});
    EXPECT_EQ(inPlace.status, 0);
    EXPECT_EQ(inPlace.out, "");
    EXPECT_EQ(inPlace.err, notes);
    EXPECT_EQ(ReadFile(scratch.Path("repo/src/b c.c")), "    x\n");
    // What the walk does not find is not touched: an ignored file, and a makefile's recipes.
    EXPECT_EQ(ReadFile(scratch.Path("repo/ignored.log")), "\tx\n");
    EXPECT_EQ(ReadFile(scratch.Path("repo/mod/Makefile")), "all:\n\techo\n");
    EXPECT_TRUE(fs::is_symlink(scratch.Root() / "repo/link.c"));
    const Outcome again = RunProgram(scratch, "repo", {"--check", "."});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");

    // --force converts what the walk found, makefiles and binary data too, and counts nothing.
    const Outcome forced = RunProgram(scratch, "repo", {"--check", "--force", "."});
    EXPECT_EQ(forced.out, "image.png\nmod/Makefile\nsrc/rules.mk\n");
    EXPECT_EQ(forced.err, "");
}

TEST(WalkCommandLine, ExcludeTakesPatternsInTheFileModesOnly) {
    GitScratch scratch("morvantel-walk-cli");
    MakeRepository(scratch);
    const Outcome check = RunProgram(
        scratch, "repo", {"--check", "--exclude=*.yml", "--exclude", "src/", ".", "a.c"});
    EXPECT_EQ(check.out, ".gitmodules\na.c\n");
    // a.c was found by the walk before it was named, so it is checked once.
    const struct {
        Names arguments;
        std::string err;
    } refusals[] = {
        {{"--exclude=*.c", "in.c", "out.c"},
         "morvantel-cli: --exclude works only with --in-place, --check or --diff.\n"},
        {{"--check", "a.c", "--exclude"}, "morvantel-cli: --exclude needs a pattern.\n"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(testing::PrintToString(refusal.arguments));
        const Outcome outcome = RunProgram(scratch, "repo", refusal.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, refusal.err + "Run 'morvantel-cli --help' for more information.\n");
    }
}

// A folder in a --files0-from list is walked like one on the command line, and --exclude leaves
// out the list's files as it does named ones.
TEST(WalkCommandLine, AFolderInAListIsWalked) {
    GitScratch scratch("morvantel-walk-cli");
    MakeRepository(scratch);
    scratch.Put("list", std::string("src\0a.c\0.github\0", 16));
    const Outcome check =
        RunProgram(scratch, "repo", {"--check", "--exclude=*.yml", "--files0-from=../list"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "src/b c.c\na.c\n");
}

TEST(WalkCommandLine, AnotherUsersRepositoryConvertsNothingAndExitsWithTwo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a repository to another user";
    }
    GitScratch scratch("morvantel-walk-cli");
    scratch.Git("", "init -q repo");
    scratch.Put("repo/a.c", "\tx\n");
    scratch.Put("named.c", "\tx\n");
    Shell("chown -R nobody " + Quoted(scratch.Path("repo")));
    const std::string workTree = fs::canonical(scratch.Root()).string() + "/repo";
    for (const std::string mode : {"--in-place", "--check", "--diff"}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = RunProgram(scratch, "", {mode, "named.c", "repo"});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err,
                  "morvantel-cli: repo is in a git repository that belongs to another user (git's "
                  "\"dubious ownership\"), whose ignore rules cannot be trusted, so nothing is "
                  "converted. If you trust it, add it to git's safe.directory: git config "
                  "--global --add safe.directory " +
                      workTree + "\n");
        EXPECT_EQ(ReadFile(scratch.Path("named.c")), "\tx\n");
        EXPECT_EQ(ReadFile(scratch.Path("repo/a.c")), "\tx\n");
    }
}

TEST(WalkCommandLine, AFolderThatCannotBeReadFailsTheRunButNotTheWalk) {
    GitScratch scratch("morvantel-walk-cli");
    scratch.Put("tree/a/x.c", "\tx\n");
    scratch.Put("tree/b/y.c", "\tx\n");
    fs::permissions(scratch.Root() / "tree/a", fs::perms::none);
    // Root reads every folder; the program runs as a user without that power.
    const std::string prefix =
        ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    const Outcome check = RunProgram(scratch, "", {"--check", "tree"}, Language::English, prefix);
    fs::permissions(scratch.Root() / "tree/a", fs::perms::owner_all);
    // Trouble for a check, as a file that cannot be read is.
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.out, "tree/b/y.c\n");
    EXPECT_EQ(check.err, "morvantel-cli: tree/a cannot be opened. Permission denied.\n");
}

}  // namespace

// A file is checked and named once, under the first name that reaches it, whether a walk found
// the names (a hard link beside it, told apart by what the walk saw of each entry) or the
// command line gave one of them, on one thread and on many.
TEST(WalkCommandLine, AFileReachedTwiceIsNamedOnce) {
    GitScratch scratch("morvantel-walk-cli");
    for (int folder = 0; folder < 40; ++folder) {
        scratch.Put("tree/f" + std::to_string(folder) + "/a.c", "\tx\n");
    }
    fs::create_hard_link(scratch.Root() / "tree/f3/a.c", scratch.Root() / "tree/f7/b.c");
    fs::create_hard_link(scratch.Root() / "tree/f5/a.c", scratch.Root() / "named.c");
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        const Outcome check =
            RunProgram(scratch, "", {"--check", "-j", jobs, "named.c", "tree", "tree/f9/a.c"});
        EXPECT_EQ(check.status, 1);
        Names expected;
        for (int folder = 0; folder < 40; ++folder) {
            if (folder != 5) {
                expected.push_back("tree/f" + std::to_string(folder) + "/a.c");
            }
        }
        std::sort(expected.begin(), expected.end());  // f10 before f2, as the walk has them
        expected.insert(expected.begin(), "named.c");
        EXPECT_EQ(check.out, Joined(expected));
        EXPECT_EQ(check.err, "");
    }
}

// --check and --diff begin with the files of a walk while it goes on, and --in-place only once
// it has ended: in every mode a repository named later whose rules cannot be used stops the run
// before any file is worked on, and one met inside a walk stops it there. What each mode writes
// and its status are the same on one thread and on many, with the walk's messages in their place.
TEST(WalkCommandLine, TroubleInAWalkStopsTheRunTheSameOnEveryNumberOfJobs) {
    GitScratch scratch("morvantel-walk-cli");
    for (int folder = 0; folder < 30; ++folder) {
        scratch.Put("tree/f" + std::to_string(folder) + "/a.c", "\tx\n");
    }
    scratch.Put("broken/a.c", "\tx\n");
    scratch.Put("broken/.git", "this names no git folder\n");
    scratch.Put("named.c", "\tx\n");
    for (const std::string mode : {"--in-place", "--check", "--diff"}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = RunProgram(scratch, "", {mode, "named.c", "tree", "broken"});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(
            outcome.err.rfind("morvantel-cli: The git repository of broken cannot be read", 0), 0u)
            << outcome.err;
        EXPECT_EQ(ReadFile(scratch.Path("named.c")), "\tx\n");
        EXPECT_EQ(ReadFile(scratch.Path("tree/f3/a.c")), "\tx\n");
    }

    // Met inside the walk, after files that come before it in the walk's order.
    fs::rename(scratch.Root() / "broken", scratch.Root() / "tree/f2/broken");
    for (const std::string mode : {"--check", "--diff"}) {
        SCOPED_TRACE(mode);
        const Outcome one = RunProgram(scratch, "", {mode, "-j", "1", "tree", "named.c"});
        EXPECT_EQ(one.status, 2);
        EXPECT_NE(one.out.find("tree/f19/a.c"), std::string::npos);
        EXPECT_EQ(one.out.find("tree/f3/a.c"), std::string::npos);
        EXPECT_EQ(one.out.find("named.c\n"), std::string::npos);
        for (int round = 0; round < 3; ++round) {
            const Outcome many = RunProgram(scratch, "", {mode, "-j", "8", "tree", "named.c"});
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
        }
    }
}
