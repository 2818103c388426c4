// The files of one run worked on side by side, with what each writes put out in the order of the
// files, so that a run's output and its outcome are the same, byte for byte, however many files
// it works on at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "cli/Terminal.h"

namespace morvantel::cli {

// How many processors this process may run on, which is how many files a run works on at once
// unless told otherwise: those of its affinity mask (which taskset, cgroups' cpusets and job
// objects narrow), or the system's count where the system will not say. At least 1.
unsigned UsableProcessors();

// Writes bytes whole to one of the standard streams, as WriteText does; false when they could
// not be written.
using StreamWriter = std::function<bool(StandardText stream, std::string_view bytes)>;

class OrderedJobs;

// What one file's work writes to standard output and standard error. Until the file's turn comes
// (every earlier file is done and its output written), it is kept in memory, up to a budget;
// from then on it goes straight to the streams. A file whose kept output reaches the budget
// waits for its turn, so that memory is bounded by files at work, not by their output.
class FileOutput {
public:
    // Writes bytes in their turn. False where they never will be: a write to standard output
    // has failed, this file's or an earlier one's, and the run writes nothing more. A failed
    // write to standard error stops nothing, since the program has nowhere else to say so.
    bool Write(StandardText stream, std::string_view bytes);

private:
    friend class OrderedJobs;
    FileOutput(OrderedJobs& jobs, std::size_t index, bool mayWait)
        : m_jobs(jobs), m_index(index), m_mayWait(mayWait) {}

    OrderedJobs& m_jobs;
    std::size_t m_index;
    bool m_mayWait;  // false in begin, which must never wait for a turn
};

struct JobLimits {
    // The number of files worked on at once; 1 does all the work on the calling thread.
    unsigned jobs = 1;
    // The number of files begun and not yet ended at any time: those at work and those done and
    // waiting for their turn. A caller that keeps something for each file until it ends (an open
    // file, a temporary file) bounds it here. No more threads than this are started, since they
    // would find no file to begin.
    std::size_t window = 1;
    // The bytes of output that a file keeps while it waits for its turn, standard output and
    // standard error together.
    std::size_t budget = 1 << 20;
    // For a list that grows while the run goes on: a thread is started for each this many files
    // known, up to jobs, since a short list gains less from a thread than starting it costs;
    // 0 starts them all at once.
    std::size_t filesPerThread = 0;
};

// The steps of each file's work, by the file's position in the run (0 to count - 1).
struct JobSteps {
    // In the order of the files, one at a time, before the file's work: what must be decided in
    // order, such as whether an earlier name reached the same file, or read from a source that
    // gives one answer after another. A thread begins a few files before it works on the first,
    // so what begin writes is kept whatever the budget (waiting there for the file's turn could
    // wait for the thread itself): it writes a message or two at most.
    std::function<void(std::size_t index, FileOutput& output)> begin;
    // On any of the run's threads, side by side with other files' work.
    std::function<void(std::size_t index, FileOutput& output)> work;
    // In the order of the files, one at a time, once the file's work is done and all that it and
    // every earlier file wrote has been written: what must happen in order, such as counting the
    // file towards the run's outcome. What it writes goes straight to the streams.
    std::function<void(std::size_t index, FileOutput& output)> end;
    // For a run whose list of files grows while it goes on (count kUnknownCount): called in the
    // order of the files, one at a time, before the begin of the file at index, it waits until
    // that file is known and gives how many files are known then, or gives index where the list
    // has ended before it. Empty where the count is given.
    std::function<std::size_t(std::size_t index)> known;
};

// The count of a run whose steps' known tells the files as they come.
inline constexpr std::size_t kUnknownCount = static_cast<std::size_t>(-1);

// Runs the steps for count files on up to limits.jobs threads, the calling thread among them,
// and writes what the files write through writer, file after file. For each file, begin happens
// before work, and work before end; the begin of a file happens after the end of the file
// limits.window places before it, so a caller may keep each file's state in a ring of window
// entries. Once a write to standard output fails, no file begins and no file's end is called;
// the files at work finish (their writes return false) and the run returns. Where no further
// thread can be started, the threads that did start do the work.
void RunInOrder(std::size_t count, const JobLimits& limits, const StreamWriter& writer,
                const JobSteps& steps);

// Calls visit for each index from 0 to count - 1, on up to jobs threads, the calling thread
// among them, a stretch of indices at a time, and returns once every call has returned: for work
// on each file that needs no order, such as asking the system what each name reaches. Where no
// further thread can be started, the threads that did start do the work.
void ForEachIndex(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& visit);

}  // namespace morvantel::cli
