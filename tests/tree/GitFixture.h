// Trees for the walk's tests, made with the real git and the shell, in a scratch folder whose
// home folder is its own, so that neither the user's git settings nor the machine's take part.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace morvantel::testsupport {

inline std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) {
        quoted += c == '\'' ? "'\\''" : std::string(1, c);
    }
    return quoted + "'";
}

// Runs command through the shell and gives its standard output; a failure fails the test.
inline std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start: " << command;
        return output;
    }
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return output;
}

// The lines of text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A scratch folder that is also HOME (and the place of git's global settings) while it lives.
class GitScratch {
public:
    explicit GitScratch(std::string_view prefix) : m_scratch(prefix) {
        if (const char* home = std::getenv("HOME")) {
            m_home = home;
            m_hadHome = true;
        }
        std::filesystem::create_directories(m_scratch.Root() / "home");
        ::setenv("HOME", m_scratch.Path("home").c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ~GitScratch() {
        if (m_hadHome) {
            ::setenv("HOME", m_home.c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }
    GitScratch(const GitScratch&) = delete;
    GitScratch& operator=(const GitScratch&) = delete;

    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    const std::filesystem::path& Root() const { return m_scratch.Root(); }

    // Writes a file, and the folders it is in.
    std::string Put(const std::string& name, std::string_view bytes) const {
        std::filesystem::create_directories(FsPath(Path(name)).parent_path());
        return m_scratch.Write(name, bytes);
    }

    // Runs git with arguments (already quoted where needed) in the folder named.
    std::string Git(const std::string& folder, const std::string& arguments) const {
        return Shell("cd " + Quoted(Path(folder)) +
                     " && git -c user.name=t -c user.email=t@example.com -c init.defaultBranch=main"
                     " -c protocol.file.allow=always " +
                     arguments);
    }

private:
    ScratchDir m_scratch;
    std::string m_home;
    bool m_hadHome = false;
};

}  // namespace morvantel::testsupport
