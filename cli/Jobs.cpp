// How the files of a run share the threads and the standard streams.
//
// Files begin in their order, each on the first thread that is free, while fewer than a window of
// them have begun and not ended. The "head" is the first file not yet ended. One thread at a time
// owns the streams: the head's own thread once the head is "live", else the thread that ended
// the file before it, which writes out what the head kept and then hands the streams over. A file
// that is not live keeps its output in its slot; when that reaches the budget its thread sleeps
// until the file is live. The thread that ends the head goes on to end every file after it that
// is done already, so that a done file never waits for a thread of its own.
//
// Nothing deadlocks: files begin in order, so the head has always begun or is next to begin;
// the head never waits for the budget once live, and only waits for the thread that hands it the
// streams, which waits for nothing but its writes.
#include "cli/Jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace morvantel::cli {

class OrderedJobs {
public:
    OrderedJobs(std::size_t count, const JobLimits& limits, const StreamWriter& writer,
                const JobSteps& steps)
        : m_count(count),
          m_limits(limits),
          m_writer(writer),
          m_steps(steps),
          m_slots(std::max<std::size_t>(limits.window, 1)) {}

    void Run() {
        m_mostThreads = std::min<std::size_t>({m_limits.jobs, m_count, m_slots.size()});
        if (m_count != kUnknownCount || m_limits.filesPerThread == 0) {
            StartThreads(m_mostThreads);
        }
        Work();
        // No thread is started once the calling one has seen the list end or the run stop.
        std::vector<std::thread> others;
        {
            const std::lock_guard<std::mutex> beginning(m_beginLock);
            others = std::move(m_others);
        }
        for (std::thread& thread : others) {
            thread.join();
        }
    }

    bool Write(std::size_t index, bool mayWait, StandardText stream, std::string_view bytes) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_stopped) {
            return false;
        }
        Slot& slot = SlotOf(index);
        if (slot.live) {
            lock.unlock();
            return Emit(stream, bytes);
        }
        if (!slot.pieces.empty() && slot.pieces.back().stream == stream) {
            slot.pieces.back().size += bytes.size();
        } else {
            slot.pieces.push_back({stream, bytes.size()});
        }
        slot.bytes.append(bytes);
        if (mayWait && slot.bytes.size() >= m_limits.budget) {
            // Whoever makes the file live writes out all that it kept first, these bytes too.
            m_turnCame.wait(lock, [&] { return slot.live || m_stopped; });
        }
        return !m_stopped;
    }

private:
    // Starts threads until there are count, the calling one among them; called before the run or
    // while m_beginLock is held.
    void StartThreads(std::size_t count) {
        while (m_others.size() + 1 < count && !m_cannotStart) {
            try {
                m_others.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // The threads that did start do the work, the calling one among them.
                m_cannotStart = true;
            }
        }
    }

    struct Piece {
        StandardText stream;
        std::size_t size;
    };

    // One file between its begin and its end.
    struct Slot {
        bool begun = false;
        bool done = false;  // its work is done
        bool live = false;  // its turn has come, and what it writes goes straight to the streams
        std::string bytes;  // what it kept, the pieces one after another
        std::vector<Piece> pieces;

        // Made ready for the file a window later, keeping the room of what it kept where that
        // is small, so that a run of many files that each write a line allocates nothing for
        // it once the ring has gone round.
        void Reset() {
            begun = false;
            done = false;
            live = false;
            constexpr std::size_t kKeptRoom = 4096;
            if (bytes.capacity() > kKeptRoom) {
                bytes = std::string();
            }
            bytes.clear();
            pieces.clear();
        }
    };

    Slot& SlotOf(std::size_t index) { return m_slots[index % m_slots.size()]; }

    // One thread's share: the next few files to begin, while there are any and the window has
    // room. Taking several at a time spares the locks and the wake-ups that each file would cost
    // where files are small and many; near the end of the list each thread takes one, so that the
    // threads finish together.
    void Work() {
        constexpr std::size_t kMostAtOnce = 16;
        for (;;) {
            std::size_t first = 0;
            std::size_t last = 0;
            {
                // Held through begin, so that files begin one at a time, in order.
                const std::lock_guard<std::mutex> beginning(m_beginLock);
                {
                    std::unique_lock<std::mutex> lock(m_lock);
                    m_roomCame.wait(lock, [this] {
                        return m_stopped || m_next == m_count || m_next < m_head + m_slots.size();
                    });
                    if (m_stopped || m_next == m_count) {
                        return;
                    }
                }
                // A list that grows is waited for with no lock of the runner's held, since it
                // grows on a thread of its own; m_next changes only while m_beginLock is held.
                std::size_t known = m_count;
                if (m_count == kUnknownCount) {
                    known = m_steps.known(m_next);
                    if (m_limits.filesPerThread != 0) {
                        StartThreads(std::min(m_mostThreads, known / m_limits.filesPerThread + 1));
                    }
                    if (known <= m_next) {
                        {
                            const std::lock_guard<std::mutex> lock(m_lock);
                            m_count = m_next;
                        }
                        // Those that wait for room, or for the end, see that the list has ended.
                        m_roomCame.notify_all();
                        return;
                    }
                }
                {
                    std::unique_lock<std::mutex> lock(m_lock);
                    const std::size_t room = m_head + m_slots.size() - m_next;
                    const std::size_t share = (known - m_next) / (std::size_t{4} * m_limits.jobs);
                    first = m_next;
                    last = first + std::clamp<std::size_t>(
                                       share, 1, std::min({kMostAtOnce, room, known - first}));
                    m_next = last;
                    for (std::size_t index = first; index < last; ++index) {
                        Slot& slot = SlotOf(index);
                        slot.Reset();
                        slot.begun = true;
                        // Where the file before it has ended already, nobody will hand it the
                        // streams: they are free, and its own.
                        slot.live = index == m_head;
                    }
                }
                for (std::size_t index = first; index < last; ++index) {
                    FileOutput output(*this, index, false);
                    m_steps.begin(index, output);
                }
            }
            for (std::size_t index = first; index < last; ++index) {
                FileOutput output(*this, index, true);
                if (!m_stopped) {
                    m_steps.work(index, output);
                }
                Done(index);
            }
        }
    }

    void Done(std::size_t index) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            Slot& slot = SlotOf(index);
            slot.done = true;
            if (!slot.live || m_stopped) {
                // The thread that makes it live ends it.
                return;
            }
        }
        EndFrom(index);
    }

    // Ends the live file at index, whose work is done, and each done file after it, handing the
    // streams to the first that is still at work.
    void EndFrom(std::size_t index) {
        for (;;) {
            if (!m_stopped) {
                FileOutput output(*this, index, true);
                m_steps.end(index, output);
            }
            std::unique_lock<std::mutex> lock(m_lock);
            // The slot is free for the file a window later, which has not begun.
            SlotOf(index).Reset();
            m_head = index + 1;
            m_roomCame.notify_all();
            if (m_stopped || m_head == m_count) {
                return;
            }
            Slot& next = SlotOf(m_head);
            if (!next.begun) {
                return;
            }
            // It may keep more while its kept output is written; all of it goes before it is live.
            // The kept output trades places with the owner's emptied buffers rather than being
            // moved out and freed here: it was allocated on the file's thread, and a free of it
            // on this one would wait for that thread's allocator, one file after another.
            while (!next.pieces.empty()) {
                m_writing.clear();
                m_writingPieces.clear();
                m_writing.swap(next.bytes);
                m_writingPieces.swap(next.pieces);
                lock.unlock();
                std::size_t offset = 0;
                for (const Piece& piece : m_writingPieces) {
                    if (!Emit(piece.stream,
                              std::string_view(m_writing).substr(offset, piece.size))) {
                        return;
                    }
                    offset += piece.size;
                }
                lock.lock();
            }
            next.live = true;
            if (!next.done) {
                m_turnCame.notify_all();
                return;
            }
            index = m_head;
        }
    }

    // Writes to the streams, which the calling thread owns. A failed write to standard output
    // stops the run: every later write would fail as well, and output with a gap in it would be
    // taken for the whole.
    bool Emit(StandardText stream, std::string_view bytes) {
        if (m_stopped) {
            return false;
        }
        if (m_writer(stream, bytes) || stream == StandardText::Error) {
            return true;
        }
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_stopped = true;
        }
        m_roomCame.notify_all();
        m_turnCame.notify_all();
        return false;
    }

    std::size_t m_count;  // kUnknownCount until a growing list has ended; under m_lock
    const JobLimits m_limits;
    const StreamWriter& m_writer;
    const JobSteps& m_steps;

    std::mutex m_beginLock;  // for what follows, and held through begin
    std::size_t m_mostThreads = 1;
    std::vector<std::thread> m_others;  // the threads started besides the calling one
    bool m_cannotStart = false;
    // What the owner of the streams writes out of a file's slot; used by that thread alone.
    std::string m_writing;
    std::vector<Piece> m_writingPieces;
    std::mutex m_lock;                   // for everything below
    std::condition_variable m_roomCame;  // the head moved on, or the run stopped
    std::condition_variable m_turnCame;  // a file became live, or the run stopped
    std::vector<Slot> m_slots;           // ring-indexed by the files' positions
    std::size_t m_next = 0;              // the first file not yet begun
    std::size_t m_head = 0;              // the first file not yet ended
    // Also read without the lock, to skip work that nobody will see; it only ever becomes true.
    std::atomic<bool> m_stopped = false;
};

bool FileOutput::Write(StandardText stream, std::string_view bytes) {
    return m_jobs.Write(m_index, m_mayWait, stream, bytes);
}

void RunInOrder(std::size_t count, const JobLimits& limits, const StreamWriter& writer,
                const JobSteps& steps) {
    if (count == 0) {
        return;
    }
    OrderedJobs jobs(count, limits, writer, steps);
    jobs.Run();
}

void ForEachIndex(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& visit) {
    // Stretches long enough that taking one costs nothing beside the work, short enough that the
    // threads finish together.
    constexpr std::size_t kStretch = 64;
    std::atomic<std::size_t> next{0};
    const auto share = [&] {
        for (;;) {
            const std::size_t first = next.fetch_add(kStretch);
            if (first >= count) {
                return;
            }
            for (std::size_t index = first; index < std::min(count, first + kStretch); ++index) {
                visit(index);
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(jobs, (count + kStretch - 1) / kStretch);
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            others.emplace_back(share);
        } catch (const std::system_error&) {
            break;
        }
    }
    share();
    for (std::thread& thread : others) {
        thread.join();
    }
}

}  // namespace morvantel::cli
