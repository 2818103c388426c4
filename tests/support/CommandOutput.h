// Running a peer program as a test oracle: GNU expand and unexpand define the conversions that the
// oracle tests compare the engine with.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace morvantel::testsupport {

// What the command prints on its standard output, run through the shell, or nothing when it cannot
// be run or fails.
inline std::optional<std::string> CommandOutput(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    return ::pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

}  // namespace morvantel::testsupport
