// StandardStreams.h on POSIX systems, as gnulib's stdopen does it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/files/StandardStreams.h"

namespace morvantel {

bool OpenMissingStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is the one that is missing, since the ones below it are
        // open by now; the check after the call only guards that.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened < 0) {
            return false;
        }
        if (opened != fd) {
            const bool moved = ::dup2(opened, fd) == fd;
            ::close(opened);
            if (!moved) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace morvantel
