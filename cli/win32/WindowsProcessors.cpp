// How many processors this process may run on, as Windows tells it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#include "cli/Jobs.h"
#include "engine/files/win32/WinApi.h"

namespace morvantel::cli {

unsigned UsableProcessors() {
    // The affinity mask is what start /affinity and a job object leave to the process. It covers
    // one processor group, which is where the system starts a process's threads.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uintptr_t>(process)));
    }
    return std::max(std::thread::hardware_concurrency(), 1U);
}

}  // namespace morvantel::cli
