// The runner that works on a run's files side by side: what the files write must come out as if
// they had been worked on one after another, whatever the number of threads, the window and the
// budget, and a file that is not yet next must not keep more than its budget.
#include <gtest/gtest.h>

#include "cli/Jobs.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using morvantel::cli::FileOutput;
using morvantel::cli::JobLimits;
using morvantel::cli::JobSteps;
using morvantel::cli::RunInOrder;
using morvantel::cli::StandardText;

// What reached the streams, in one transcript: "O" or "E" before the bytes of each stream where
// the other's end. Writes may be gathered or split; the bytes and their order may not change.
struct Streams {
    std::string transcript;
    char last = '\0';
    std::size_t writes = 0;
    // The write from which standard output fails, counting from 0; none where this is never.
    std::size_t failFrom = static_cast<std::size_t>(-1);

    bool Write(StandardText stream, std::string_view bytes) {
        const bool output = stream == StandardText::Output;
        if (output && writes++ >= failFrom) {
            return false;
        }
        if (last != (output ? 'O' : 'E')) {
            last = output ? 'O' : 'E';
            transcript += last;
        }
        transcript += bytes;
        return true;
    }
};

// The pieces that file index writes: some to each stream, of sizes that go beyond small budgets.
std::vector<std::pair<StandardText, std::string>> PiecesOf(std::size_t index) {
    std::vector<std::pair<StandardText, std::string>> pieces;
    const std::size_t count = index % 5;
    for (std::size_t i = 0; i < count; ++i) {
        const StandardText stream =
            (index + i) % 3 == 0 ? StandardText::Error : StandardText::Output;
        pieces.emplace_back(stream, std::string(1 + (index * 7 + i * 13) % 40, char('a' + i)) +
                                        std::to_string(index) + ";");
    }
    return pieces;
}

TEST(OrderedJobs, OutputAndStepsComeInTheFilesOrder) {
    struct Row {
        unsigned jobs;
        std::size_t window;
        std::size_t budget;
        // Whether the list grows on another thread while the run goes on, as a walk gives it,
        // sometimes faster than the files are worked on and sometimes slower, instead of having
        // its count given.
        bool grows = false;
    };
    // One thread; more threads than the window allows; a window of files beyond the threads; a
    // budget so small that every file that writes waits for its turn; and some of them again
    // with a list that grows.
    const Row rows[] = {
        {1, 1, 1 << 20}, {8, 3, 1 << 20},       {4, 16, 1 << 20},      {8, 8, 16},
        {3, 64, 1},      {1, 1, 1 << 20, true}, {8, 3, 1 << 20, true}, {4, 16, 1 << 20, true},
        {3, 64, 1, true}};
    constexpr std::size_t kFiles = 300;
    Streams expected;
    for (std::size_t index = 0; index < kFiles; ++index) {
        expected.Write(StandardText::Error, "begin" + std::to_string(index) + ";");
        for (const auto& [stream, bytes] : PiecesOf(index)) {
            expected.Write(stream, bytes);
        }
        expected.Write(StandardText::Output, "end" + std::to_string(index) + ";");
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "jobs " << row.jobs << ", window " << row.window
                                        << ", budget " << row.budget << ", grows " << row.grows);
        Streams streams;
        std::mutex lock;
        std::vector<std::size_t> begun;
        std::vector<std::size_t> ended;
        std::atomic<std::size_t> ends{0};
        std::atomic<unsigned> atWork{0};
        std::atomic<unsigned> mostAtWork{0};
        std::vector<int> steps(kFiles, 0);  // for each file, the steps it has been through
        bool stepsInOrder = true;
        bool windowKept = true;
        JobSteps jobSteps;
        std::mutex listLock;
        std::condition_variable listGrew;
        std::size_t listed = 0;
        bool listEnded = false;
        bool beganKnown = true;  // no file began before the list held it
        jobSteps.begin = [&](std::size_t index, FileOutput& output) {
            if (row.grows) {
                const std::lock_guard<std::mutex> guard(listLock);
                beganKnown = beganKnown && index < listed;
            }
            {
                const std::lock_guard<std::mutex> guard(lock);
                begun.push_back(index);
                windowKept = windowKept && index < ends.load() + row.window;
                stepsInOrder = stepsInOrder && steps[index]++ == 0;
            }
            // A write may wait for the file's turn, so it holds no lock that an end takes.
            output.Write(StandardText::Error, "begin" + std::to_string(index) + ";");
        };
        jobSteps.work = [&](std::size_t index, FileOutput& output) {
            const unsigned now = ++atWork;
            unsigned most = mostAtWork.load();
            while (now > most && !mostAtWork.compare_exchange_weak(most, now)) {
            }
            {
                const std::lock_guard<std::mutex> guard(lock);
                stepsInOrder = stepsInOrder && steps[index]++ == 1;
            }
            // Files finish out of their order: some take longer than those after them.
            std::this_thread::sleep_for(std::chrono::microseconds((index * 37) % 5 * 200));
            for (const auto& [stream, bytes] : PiecesOf(index)) {
                EXPECT_TRUE(output.Write(stream, bytes));
            }
            --atWork;
        };
        jobSteps.end = [&](std::size_t index, FileOutput& output) {
            {
                const std::lock_guard<std::mutex> guard(lock);
                ended.push_back(index);
                stepsInOrder = stepsInOrder && steps[index]++ == 2;
            }
            output.Write(StandardText::Output, "end" + std::to_string(index) + ";");
            ++ends;
        };
        std::thread lister;
        if (row.grows) {
            jobSteps.known = [&](std::size_t index) {
                std::unique_lock<std::mutex> guard(listLock);
                listGrew.wait(guard, [&] { return listEnded || index < listed; });
                return listed;
            };
            lister = std::thread([&] {
                for (std::size_t count = 1; count <= kFiles; ++count) {
                    if (count % 50 < 10) {
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                    }
                    {
                        const std::lock_guard<std::mutex> guard(listLock);
                        listed = count;
                        listEnded = count == kFiles;
                    }
                    listGrew.notify_all();
                }
            });
        }
        JobLimits limits{row.jobs, row.window, row.budget};
        // One growing list starts its threads as it grows.
        limits.filesPerThread = row.grows && row.jobs == 8 ? 16 : 0;
        RunInOrder(
            row.grows ? morvantel::cli::kUnknownCount : kFiles, limits,
            [&](StandardText stream, std::string_view bytes) {
                return streams.Write(stream, bytes);
            },
            jobSteps);
        if (lister.joinable()) {
            lister.join();
        }

        EXPECT_EQ(streams.transcript, expected.transcript);
        std::vector<std::size_t> all(kFiles);
        for (std::size_t i = 0; i < kFiles; ++i) {
            all[i] = i;
        }
        EXPECT_EQ(begun, all);
        EXPECT_EQ(ended, all);
        EXPECT_TRUE(stepsInOrder);
        EXPECT_TRUE(beganKnown) << "a file began before the list held it";
        EXPECT_TRUE(windowKept) << "a file began before the file a window before it ended";
        EXPECT_LE(mostAtWork.load(), row.jobs);
    }
}

TEST(OrderedJobs, AFileThatIsNotNextKeepsNoMoreThanItsBudget) {
    // The first file takes its time; the second writes far more than its budget meanwhile, and
    // must wait at the write that reaches the budget until the first is done.
    constexpr std::size_t kBudget = 1000;
    constexpr std::size_t kPiece = 100;
    constexpr std::size_t kPieces = 100;
    std::atomic<bool> firstDone = false;
    std::atomic<std::size_t> writtenEarly{0};
    Streams streams;
    JobSteps steps;
    steps.begin = [](std::size_t, FileOutput&) {};
    steps.work = [&](std::size_t index, FileOutput& output) {
        if (index == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            firstDone = true;
            return;
        }
        for (std::size_t i = 0; i < kPieces; ++i) {
            ASSERT_TRUE(output.Write(StandardText::Output, std::string(kPiece, 'x')));
            if (!firstDone) {
                ++writtenEarly;
            }
        }
    };
    steps.end = [](std::size_t, FileOutput&) {};
    RunInOrder(
        2, JobLimits{2, 2, kBudget},
        [&](StandardText stream, std::string_view bytes) { return streams.Write(stream, bytes); },
        steps);
    EXPECT_EQ(streams.transcript, "O" + std::string(kPiece * kPieces, 'x'));
    // The write that reaches the budget is the last to return before the first file is done.
    EXPECT_LE(writtenEarly.load(), kBudget / kPiece - 1);
}

TEST(OrderedJobs, AFailedWriteToStandardOutputStopsTheRun) {
    // Each file writes a message and then a line of output; the output fails from the given
    // write on. Nothing is written after the failed write, no later file ends, and the files that
    // were at work see their writes fail.
    for (const unsigned jobs : {1U, 6U}) {
        for (const std::size_t failFrom : {std::size_t{0}, std::size_t{17}}) {
            SCOPED_TRACE(testing::Message() << "jobs " << jobs << ", failing from " << failFrom);
            Streams streams;
            streams.failFrom = failFrom;
            std::mutex lock;
            std::vector<std::size_t> ended;
            JobSteps steps;
            steps.begin = [](std::size_t, FileOutput&) {};
            steps.work = [&](std::size_t index, FileOutput& output) {
                output.Write(StandardText::Error, "e" + std::to_string(index) + ";");
                output.Write(StandardText::Output, "o" + std::to_string(index) + ";");
            };
            steps.end = [&](std::size_t index, FileOutput&) {
                const std::lock_guard<std::mutex> guard(lock);
                ended.push_back(index);
            };
            RunInOrder(
                100, JobLimits{jobs, 12, 1 << 20},
                [&](StandardText stream, std::string_view bytes) {
                    return streams.Write(stream, bytes);
                },
                steps);
            std::string expected;
            for (std::size_t index = 0; index < failFrom; ++index) {
                expected += "Ee" + std::to_string(index) + ";Oo" + std::to_string(index) + ";";
            }
            // The failing file's message came before its failed write.
            expected += "Ee" + std::to_string(failFrom) + ";";
            EXPECT_EQ(streams.transcript, expected);
            EXPECT_EQ(ended.size(), failFrom);
        }
    }
}

TEST(OrderedJobs, AFailedWriteToStandardErrorStopsNothing) {
    std::string output;
    JobSteps steps;
    steps.begin = [](std::size_t, FileOutput&) {};
    steps.work = [](std::size_t index, FileOutput& out) {
        EXPECT_TRUE(out.Write(StandardText::Error, "lost"));
        EXPECT_TRUE(out.Write(StandardText::Output, std::to_string(index)));
    };
    steps.end = [](std::size_t, FileOutput&) {};
    RunInOrder(
        10, JobLimits{4, 8, 2},
        [&](StandardText stream, std::string_view bytes) {
            if (stream == StandardText::Error) {
                return false;
            }
            output += bytes;
            return true;
        },
        steps);
    EXPECT_EQ(output, "0123456789");
}

#if defined(__linux__)
TEST(OrderedJobs, UsableProcessorsAreThoseOfTheAffinityMask) {
    // As taskset -c N would start the program: on one processor of those it has.
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(morvantel::cli::UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(morvantel::cli::UsableProcessors(), 1U);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(all), &all), 0);
}
#endif

}  // namespace
