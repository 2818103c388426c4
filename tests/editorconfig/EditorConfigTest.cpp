// The EditorConfig library as the build links it (the system's on Linux, the one built from
// Debian's sources on Windows), asked through its C API as morvantel-cli asks it: an absolute
// path in; out, the properties of every section that matches it, or the line and the file of the
// first error. Both builds must give the same answers for the same tree.
#include <editorconfig/editorconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace morvantel {
namespace {

namespace fs = std::filesystem;
using Properties = std::map<std::string, std::string>;
using testsupport::FsPath;
using testsupport::ScratchDir;

struct Lookup {
    int status = 0;         // 0, the line of the first error, or a negative EDITORCONFIG_PARSE_*
    std::string errorFile;  // the file of that error
    Properties properties;
};

Lookup LookUp(const std::string& path) {
    Lookup result;
    const editorconfig_handle handle = editorconfig_handle_init();
    result.status = editorconfig_parse(path.c_str(), handle);
    if (result.status > 0) {
        const char* file = editorconfig_handle_get_err_file(handle);
        result.errorFile = file != nullptr ? file : "(none)";
    }
    const int count = editorconfig_handle_get_name_value_count(handle);
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle, i, &name, &value);
        result.properties[name] = value;
    }
    editorconfig_handle_destroy(handle);
    return result;
}

// The bytes that the library's fopen hands to the system for this path: the path itself on
// POSIX; on Windows its form in the ANSI code page, as for any char path there, or nothing when
// the code page cannot write it.
std::optional<std::string> LibraryPath(const fs::path& path) {
#if defined(_WIN32)
    const std::wstring& wide = path.native();
    const int length = static_cast<int>(wide.size());
    // The code page UTF-8 writes every name and takes neither the flag nor the question.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr,
                                           utf8 ? nullptr : &lossy);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, bytes.data(), size, nullptr, nullptr);
    if (size == 0 || lossy) {
        return std::nullopt;
    }
    return bytes;
#else
    return path.string();
#endif
}

// The path as the library reports it: on Windows it has turned each byte 0x5C into a slash.
std::string Slashed(std::string path) {
#if defined(_WIN32)
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

class EditorConfigTest : public testing::Test {
protected:
    EditorConfigTest() {
        // Above the project, shut out by its root = true.
        m_dir.Write(".editorconfig", "[*]\nend_of_line = crlf\nindent_size = 7\n");
        fs::create_directories(Project() / "lib");
        fs::create_directories(Project() / "broken");
        // As Notepad saves it: with a byte order mark.
        m_dir.Write("project/.editorconfig",
                    "\xEF\xBB\xBF# The project's own settings.\n"
                    "root = true\n"
                    "\n"
                    "[*]\n"
                    "indent_style = space\n"
                    "indent_size = 4\n"
                    "\n"
                    "[*.c]\n"
                    "Indent_Style = TAB\n"
                    "tab_width = 8\n"
                    "\n"
                    "[{Makefile,*.mk}]\n"
                    "indent_style = tab\n"
                    "\n"
                    "[docs/**]\n"
                    "indent_size = 2\n");
        // With Windows line ends, read the same on Linux.
        m_dir.Write("project/lib/.editorconfig", "[*.c]\r\nindent_size = 3\r\n");
        m_dir.Write("project/broken/.editorconfig",
                    "[*]\n"
                    "indent_style = tab\n"
                    "a line without an equals sign\n"
                    "[unclosed\n");
    }

    fs::path Project() const { return m_dir.Root() / "project"; }

    ScratchDir m_dir{"editorconfig"};
};

const Properties kSpaces4{{"indent_style", "space"}, {"indent_size", "4"}, {"tab_width", "4"}};
const Properties kTabs4{{"indent_style", "tab"}, {"indent_size", "4"}, {"tab_width", "4"}};

struct Case {
    const char* file;  // below the project
    Properties expected;
};

const Case kCases[] = {
    // [*.c] overrides [*]; names and the values of known properties are lower-cased.
    {"main.c", {{"indent_style", "tab"}, {"indent_size", "4"}, {"tab_width", "8"}}},
    {"Makefile", kTabs4},
    // A section without a slash matches the name in any folder below.
    {"build/rules.mk", kTabs4},
    // Braces choose among whole names.
    {"Makefile.in", kSpaces4},
    {"notes.txt", kSpaces4},
    // ** crosses folders; a section with a slash is anchored at its .editorconfig's folder.
    {"docs/guide/deep/page.md",
     {{"indent_style", "space"}, {"indent_size", "2"}, {"tab_width", "2"}}},
    {"src/docs/page.md", kSpaces4},
    // The nested file overrides the top one for the files below it, and only those it names.
    {"lib/io.c", {{"indent_style", "tab"}, {"indent_size", "3"}, {"tab_width", "8"}}},
    {"lib/io.h", kSpaces4},
};

TEST_F(EditorConfigTest, GivesEachFileTheSectionsThatMatchIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const Lookup found = LookUp(*LibraryPath(Project() / FsPath(c.file)));
        EXPECT_EQ(found.status, 0) << found.errorFile;
        EXPECT_EQ(found.properties, c.expected);
    }
}

TEST_F(EditorConfigTest, NamesTheLineAndFileOfTheFirstError) {
    const Lookup found = LookUp(*LibraryPath(Project() / "broken" / "file.c"));
    EXPECT_EQ(found.status, 3);
    // On Windows the library turns every backslash of the path into a slash.
    EXPECT_EQ(found.errorFile, Slashed(*LibraryPath(Project() / "broken" / ".editorconfig")));
    // A broken file gives no properties at all, not even those before the error.
    EXPECT_EQ(found.properties, Properties{});
}

TEST_F(EditorConfigTest, TakesOnlyAbsolutePaths) {
    EXPECT_EQ(LookUp("project/main.c").status, EDITORCONFIG_PARSE_NOT_FULL_PATH);
    EXPECT_EQ(LookUp("main.c").status, EDITORCONFIG_PARSE_NOT_FULL_PATH);
#if defined(_WIN32)
    // On Windows a path that starts with a slash has no drive, and the library refuses it. (One
    // that starts with a backslash it takes, and reads the current drive.)
    const std::string withDrive = Slashed(*LibraryPath(Project() / "main.c"));
    ASSERT_EQ(withDrive.substr(1, 2), ":/");
    EXPECT_EQ(LookUp(withDrive.substr(2)).status, EDITORCONFIG_PARSE_NOT_FULL_PATH);
#endif
}

#if defined(_WIN32)
// A drive-letter path, with backslashes, slashes or both.
TEST_F(EditorConfigTest, TakesBackslashesAndSlashesAlike) {
    for (const char* file : {"main.c", "lib/io.c"}) {
        SCOPED_TRACE(file);
        const std::string native = *LibraryPath(Project() / FsPath(file));
        ASSERT_EQ(native[1], ':');
        std::string slashes = native;
        std::replace(slashes.begin(), slashes.end(), '\\', '/');
        std::string mixed = native;
        mixed[mixed.rfind('\\')] = '/';
        const Properties expected = LookUp(native).properties;
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(LookUp(slashes).properties, expected);
        EXPECT_EQ(LookUp(mixed).properties, expected);
    }
}
#endif

// Folder names beyond ASCII. POSIX passes the bytes through. Windows opens the files by the ANSI
// code page, so a name that it cannot write cannot be looked up, and UTF-8 bytes name another
// file; and since the library turns each byte 0x5C into a slash before it splits the path, a
// name whose ANSI form has 0x5C as the second byte of a character (表 and ソ in code page 932)
// loses its folder's .editorconfig.
TEST_F(EditorConfigTest, ReadsFoldersWithNamesBeyondAscii) {
    for (const char* name : {"設定", "表示"}) {
        SCOPED_TRACE(name);
        const fs::path dir = Project() / FsPath(name);
        fs::create_directories(dir);
        m_dir.Write("project/" + std::string(name) + "/.editorconfig", "[*.c]\nindent_size = 5\n");
        const std::optional<std::string> path = LibraryPath(dir / "x.c");
        if (!path) {
            std::cout << "the ANSI code page cannot write " << name << "\n";
            continue;
        }
        const Properties own{{"indent_style", "tab"}, {"indent_size", "5"}, {"tab_width", "8"}};
        const Properties projects{
            {"indent_style", "tab"}, {"indent_size", "4"}, {"tab_width", "8"}};
        const bool mangled = LibraryPath(FsPath(name))->find('\\') != std::string::npos;
        const Lookup found = LookUp(*path);
        EXPECT_EQ(found.status, 0);
        EXPECT_EQ(found.properties, mangled ? projects : own);
#if defined(_WIN32)
        if (::GetACP() != CP_UTF8) {
            EXPECT_EQ(LookUp(testsupport::Utf8Path(dir / "x.c")).properties, projects);
        }
#endif
    }
}

}  // namespace
}  // namespace morvantel
