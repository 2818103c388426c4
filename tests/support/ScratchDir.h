// A scratch directory of byte-exact files for one test, shared by the tests that work on real
// files.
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

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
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
    std::string Path(const std::string& name) const { return (m_root / name).string(); }

    // Writes a file in the directory and returns its path.
    std::string Write(const std::string& name, std::string_view bytes) const {
        WriteFile(Path(name), bytes);
        return Path(name);
    }

private:
    std::filesystem::path m_root;
};

}  // namespace morvantel::testsupport
