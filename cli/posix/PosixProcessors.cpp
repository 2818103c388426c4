// How many processors this process may run on, as POSIX systems tell it.
#include <sched.h>

#include <algorithm>
#include <thread>

#include "cli/Jobs.h"

namespace morvantel::cli {

unsigned UsableProcessors() {
#if defined(__linux__)
    // The affinity mask is what taskset and a container's cpuset leave to the process; a machine's
    // count alone would start threads that take turns on fewer processors.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
#endif
    return std::max(std::thread::hardware_concurrency(), 1U);
}

}  // namespace morvantel::cli
