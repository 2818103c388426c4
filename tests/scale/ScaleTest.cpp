// Sizes far beyond any buffer, run through the real morvantel-cli: a file larger than 4 GiB,
// whose offsets, counts and columns do not fit 32 bits, and a single line of 1 GiB, which must
// convert in the same small memory as a short one. The output goes to a pipe and is checked as
// it streams past, so that the tests need neither the disk space nor the memory to hold it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/plain/LineRule.h"
#include "engine/plain/Reference.h"
#include "tests/support/ScratchDir.h"

namespace morvantel {
namespace {

namespace fs = std::filesystem;

bool AllZero(const char* data, std::size_t count) {
    static const std::vector<char> zeros(1 << 16, '\0');
    for (std::size_t done = 0; done < count; done += zeros.size()) {
        if (std::memcmp(data + done, zeros.data(), std::min(zeros.size(), count - done)) != 0) {
            return false;
        }
    }
    return true;
}

// The bytes a conversion must put out: a few known pieces at known offsets, zero bytes between
// them. Compares the output piece by piece as it arrives.
class ExpectedOutput {
public:
    void Add(std::uint64_t offset, std::string bytes) {
        ASSERT_TRUE(m_pieces.empty() ||
                    offset >= m_pieces.back().offset + m_pieces.back().bytes.size());
        m_pieces.push_back({offset, std::move(bytes)});
    }
    void SetSize(std::uint64_t size) { m_size = size; }

    // Checks the next bytes of the output; returns false at the first that differs.
    bool Check(const char* data, std::size_t count) {
        for (std::size_t i = 0; i < count;) {
            const std::uint64_t at = m_seen + i;
            while (m_next < m_pieces.size() &&
                   at >= m_pieces[m_next].offset + m_pieces[m_next].bytes.size()) {
                ++m_next;
            }
            if (m_next < m_pieces.size() && at >= m_pieces[m_next].offset) {
                const Piece& piece = m_pieces[m_next];
                const std::size_t inPiece = static_cast<std::size_t>(at - piece.offset);
                const std::size_t n = std::min(count - i, piece.bytes.size() - inPiece);
                if (std::memcmp(data + i, piece.bytes.data() + inPiece, n) != 0) {
                    ADD_FAILURE() << "output differs inside the piece at offset " << piece.offset;
                    return false;
                }
                i += n;
                continue;
            }
            const std::uint64_t gapEnd =
                m_next < m_pieces.size() ? m_pieces[m_next].offset : m_size;
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(count - i, gapEnd - at));
            if (n == 0 || !AllZero(data + i, n)) {
                ADD_FAILURE() << "output differs between pieces, near offset " << at;
                return false;
            }
            i += n;
        }
        m_seen += count;
        return true;
    }

    std::uint64_t Seen() const { return m_seen; }
    std::uint64_t Size() const { return m_size; }

private:
    struct Piece {
        std::uint64_t offset;
        std::string bytes;
    };
    std::vector<Piece> m_pieces;
    std::uint64_t m_size = 0;
    std::uint64_t m_seen = 0;
    std::size_t m_next = 0;
};

struct ChildRun {
    int status = -1;
    long peakKiB = 0;  // the child's peak resident memory
    double seconds = 0;
};

// Runs morvantel-cli with the given arguments, standard input from inputFd, and hands every
// block of its standard output to consume, which returns false to stop reading. The child is
// waited for in every case, and its peak memory is taken from the kernel's account of it.
template <typename Consume>
ChildRun RunCli(const std::vector<std::string>& arguments, int inputFd, Consume consume) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    std::vector<char*> argv;
    std::string program = MORVANTEL_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(inputFd, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::vector<char> block(1 << 20);
    bool reading = true;
    while (reading) {
        const ssize_t got = ::read(out[0], block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        reading = consume(block.data(), static_cast<std::size_t>(got));
    }
    ::close(out[0]);  // a child still writing gets SIGPIPE and ends
    ChildRun run;
    struct rusage usage {};
    ::wait4(child, &run.status, 0, &usage);
    run.peakKiB = usage.ru_maxrss;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

class ScaleTest : public testing::Test {
protected:
    void SetUp() override {
        // The tests stop reading or writing a pipe early when something is wrong; that must
        // end in a failed check, not in a signal that ends the whole run.
        std::signal(SIGPIPE, SIG_IGN);
    }

    testsupport::ScratchDir m_scratch{"morvantel-scale"};
};

// The expected conversion of a piece that starts at the given column of its line and ends
// before the line does: the bytes before it only matter through the column's distance from the
// last tab stop, so letters in its place give the same result.
std::string ConvertAtColumn(const std::string& piece, std::uint64_t column,
                            const ConversionOptions& options) {
    const auto lead =
        static_cast<std::size_t>(column % static_cast<std::uint64_t>(options.tabWidth));
    return ConvertTextReference(std::string(lead, 'x') + piece, options).substr(lead);
}

// The column reached after a piece without line ends that starts at column.
std::uint64_t ColumnAfter(const std::string& piece, std::uint64_t column, int tabWidth) {
    const auto width = static_cast<std::uint64_t>(tabWidth);
    std::string line(static_cast<std::size_t>(column % width), 'x');
    line += piece;
    ExpandTabs(line, tabWidth);
    return column - column % width + line.size();
}

TEST_F(ScaleTest, FileLargerThan4GiBConvertsInBothDirections) {
    // One line of a little over 4 GiB, most of it a hole that reads as zero bytes. Blanks and
    // TABs sit at its start, around the 4 GiB mark and at its very end, where columns and
    // offsets no longer fit 32 bits; the widths 3 and 5 do not divide 2^32, so a column cut to
    // 32 bits would put the TABs' stops elsewhere.
    constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
    const std::string head = "a\tb";
    const std::string middle = "x \t y  \tz\t   w    \tv";
    const std::string tail = " \t  q\r\nlast\t \tline";
    const std::uint64_t middleAt = k4GiB - 7;
    const std::uint64_t size = k4GiB + (std::uint64_t{1} << 20) + 3;
    const std::uint64_t tailAt = size - tail.size();

    const std::string path = m_scratch.Path("big.txt");
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0) << std::strerror(errno);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
        ASSERT_EQ(::pwrite(fd, middle.data(), middle.size(), off_t(middleAt)),
                  ssize_t(middle.size()));
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), off_t(tailAt)), ssize_t(tail.size()));
        ::close(fd);
    }

    const struct {
        const char* option;
        int width;
        Direction direction;
    } cases[] = {
        {"--to-spaces", 3, Direction::TabToSpace},
        {"--to-tabs", 5, Direction::SpaceToTab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ConversionOptions options{c.direction, c.width, LineEnding::CrLf};
        // The command line's own rule of SPACEs to TABs, which it takes unless told otherwise.
        options.spaceToTabRule = SpaceToTabRule::EveryStop;
        // Input columns: the hole's zero bytes are one column each.
        const std::uint64_t middleColumn = ColumnAfter(head, 0, c.width) + (middleAt - head.size());
        const std::uint64_t tailColumn =
            ColumnAfter(middle, middleColumn, c.width) + (tailAt - middleAt - middle.size());

        ExpectedOutput expected;
        const std::string headOut = ConvertAtColumn(head, 0, options);
        const std::string middleOut = ConvertAtColumn(middle, middleColumn, options);
        const std::string tailOut = ConvertAtColumn(tail, tailColumn, options);
        std::uint64_t at = 0;
        expected.Add(at, headOut);
        at += headOut.size() + (middleAt - head.size());
        expected.Add(at, middleOut);
        at += middleOut.size() + (tailAt - middleAt - middle.size());
        expected.Add(at, tailOut);
        expected.SetSize(at + tailOut.size());

        const int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(input, 0);
        const ChildRun run = RunCli(
            {c.option, "-w", std::to_string(c.width), path, "-"}, input,
            [&](const char* data, std::size_t count) { return expected.Check(data, count); });
        ::close(input);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
        EXPECT_EQ(expected.Seen(), expected.Size());
        std::printf("%s -w %d of %llu bytes: %.1f s, peak memory %ld KiB\n", c.option, c.width,
                    static_cast<unsigned long long>(size), run.seconds, run.peakKiB);
    }
}

TEST_F(ScaleTest, LineOf1GiBConvertsInFlatMemory) {
    // A converter that gathered a whole line before converting it would need at least a
    // gigabyte here. Streaming with state needs its buffers and nothing more; the bound leaves
    // room for the program and its libraries, and stays far below the line.
    [[maybe_unused]] constexpr long kPeakLimitKiB = 16 * 1024;  // unchecked under sanitizers
    constexpr std::uint64_t kLineBytes = std::uint64_t{1} << 30;
    // Eight columns at width 4, and a unit that neither starts nor ends inside a run, so that
    // the converted line is the converted unit over and over.
    const std::string unit = "ab\tc  \t";
    const std::uint64_t units = (kLineBytes + unit.size() - 1) / unit.size();

    for (const Direction direction : {Direction::TabToSpace, Direction::SpaceToTab}) {
        const bool toSpaces = direction == Direction::TabToSpace;
        SCOPED_TRACE(toSpaces ? "to spaces" : "to tabs");
        // The command line's own rule of SPACEs to TABs, which it takes unless told otherwise.
        ConversionOptions options{direction, 4, LineEnding::CrLf};
        options.spaceToTabRule = SpaceToTabRule::EveryStop;
        const std::string unitOut = ConvertTextReference(unit, options);
        ASSERT_EQ(ConvertTextReference(unit + unit, options), unitOut + unitOut);

        int in[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        // The writer feeds the line while this thread reads what comes out, so that neither
        // pipe ever holds more than its own small buffer.
        std::thread writer([&] {
            std::string block;
            while (block.size() < (1u << 16)) block += unit;
            const std::uint64_t unitsPerBlock = block.size() / unit.size();
            for (std::uint64_t left = units; left > 0;) {
                const std::uint64_t now = std::min(left, unitsPerBlock);
                std::string_view bytes(block.data(), static_cast<std::size_t>(now) * unit.size());
                while (!bytes.empty()) {
                    const ssize_t put = ::write(in[1], bytes.data(), bytes.size());
                    if (put < 0 && errno == EINTR) continue;
                    if (put <= 0) {
                        left = 0;  // the child has gone; the reader reports it
                        break;
                    }
                    bytes.remove_prefix(static_cast<std::size_t>(put));
                }
                left -= std::min(left, now);
            }
            ::close(in[1]);
        });

        // The expected output is the converted unit over and over; a stretch of it, long enough
        // for any block, is compared at the right phase.
        std::string pattern;
        while (pattern.size() < (1u << 20) + unitOut.size()) pattern += unitOut;
        std::uint64_t seen = 0;
        bool same = true;
        const ChildRun run = RunCli(
            {toSpaces ? "--to-spaces" : "--to-tabs", "-w", "4", "-", "-"}, in[0],
            [&](const char* data, std::size_t count) {
                for (std::size_t done = 0; done < count && same;) {
                    const std::size_t phase = static_cast<std::size_t>(seen % unitOut.size());
                    const std::size_t n = std::min(count - done, pattern.size() - phase);
                    same = std::memcmp(data + done, pattern.data() + phase, n) == 0;
                    done += n;
                    seen += n;
                }
                return same;
            });
        ::close(in[0]);
        writer.join();
        EXPECT_TRUE(same) << "output differs in the block before byte " << seen;
        EXPECT_EQ(seen, units * unitOut.size());
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers' shadow memory would count against the program.
        EXPECT_LT(run.peakKiB, kPeakLimitKiB);
#endif
        std::printf("%s, one line of %llu bytes: %.1f s, peak memory %ld KiB\n",
                    toSpaces ? "--to-spaces" : "--to-tabs",
                    static_cast<unsigned long long>(units * unit.size()), run.seconds, run.peakKiB);
    }
}

}  // namespace
}  // namespace morvantel
