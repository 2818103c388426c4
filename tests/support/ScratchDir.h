// A scratch directory of byte-exact files for one test, shared by the tests that work on real
// files. Paths are UTF-8 strings on every system, as the program's own are.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace morvantel::testsupport {

// The path that the standard library needs for a UTF-8 path, and back. A plain std::string would
// be read in the ANSI code page on Windows, where a Japanese name then does not survive.
inline std::filesystem::path FsPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream(FsPath(path), std::ios::binary) << bytes;
}

// A fresh directory named after the running test and this process, removed with the object,
// so that tests running side by side never share a file.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix)
        : m_root(std::filesystem::temp_directory_path() /
                 (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;  // a leftover in the temporary folder is no test failure
        std::filesystem::remove_all(m_root, ignored);
    }

    const std::filesystem::path& Root() const { return m_root; }
    std::string Path(const std::string& name) const { return Utf8Path(m_root / FsPath(name)); }

    // Writes a file in the directory and returns its path.
    std::string Write(const std::string& name, std::string_view bytes) const {
        WriteFile(Path(name), bytes);
        return Path(name);
    }

private:
    std::filesystem::path m_root;
};

}  // namespace morvantel::testsupport
