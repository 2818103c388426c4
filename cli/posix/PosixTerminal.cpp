// Terminal.h on POSIX systems, where terminals, pipes and files all take UTF-8 bytes.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cli/Terminal.h"

namespace morvantel::cli {

bool WriteText(StandardText stream, std::string_view utf8) {
    const int fd = stream == StandardText::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (!utf8.empty()) {
        const ssize_t put = ::write(fd, utf8.data(), utf8.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        utf8.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

texts::Language UserLanguage() {
    return texts::LanguageFromEnvironment([](const char* name) { return std::getenv(name); });
}

}  // namespace morvantel::cli
