// The two ends of a stream held in memory, for the tests and the fuzz targets: a source that hands
// out given bytes in reads of chosen sizes, so that buffer boundaries fall where a test wants
// them, and a sink that collects the output into a string. Either end can fail on request. This
// header needs nothing but the engine, so that the fuzz targets, built without GoogleTest, can
// include it as well.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ByteStream.h"

namespace morvantel::testsupport {

// Chooses the size of the next read. It is given how many bytes the read could take (at least
// one: whatever the caller's buffer holds and the text has left) and returns how many it takes,
// from one to that many. It is never asked for the read that ends the input, so a generator that
// it draws from is not advanced by that read.
using ReadSizes = std::function<std::size_t(std::size_t available)>;

// Every read as large as the caller allows.
inline ReadSizes WholeReads() {
    return [](std::size_t available) { return available; };
}

// The given sizes in turn, starting over after the last one; no sizes at all give whole reads.
// A size of 0 counts as 1, because a read of no bytes would end the input.
inline ReadSizes CycledReads(std::vector<std::size_t> sizes) {
    if (sizes.empty()) {
        return WholeReads();
    }
    return [sizes = std::move(sizes), next = std::size_t{0}](std::size_t available) mutable {
        return std::min(available, std::max<std::size_t>(1, sizes[next++ % sizes.size()]));
    };
}

// Sizes drawn evenly from 1 to maxPiece from the caller's generator, which must outlive the
// source. Sharing the generator with the test lets one seed settle both a text and its cuts.
inline ReadSizes RandomReads(std::mt19937& random, std::size_t maxPiece = SIZE_MAX) {
    return [&random, maxPiece](std::size_t available) {
        if (available <= 1) {
            return available;
        }
        return std::uniform_int_distribution<std::size_t>(1, std::min(available, maxPiece))(random);
    };
}

// Random sizes from a generator of its own, mostly tiny ones (up to 8 or up to 100 bytes, each a
// third of the time), so that read boundaries fall between CR and LF, inside runs and right
// behind replaced runs; the remaining third may take anything up to all that is available.
inline ReadSizes MostlyTinyReads(std::uint32_t seed) {
    return [random = std::mt19937(seed)](std::size_t available) mutable {
        const std::size_t upTo = std::array<std::size_t, 3>{8, 100, available}[random() % 3];
        return std::min(available, 1 + random() % std::max<std::size_t>(upTo, 1));
    };
}

// Hands out a copy of its text in reads whose sizes readSizes chooses. Once failAfter bytes have
// been handed out, every further read fails instead of giving more bytes or ending the input, as a
// disk with a bad sector does; a failAfter beyond the text's size never fails.
class ChunkedSource final : public ByteSource {
public:
    explicit ChunkedSource(std::string_view text, ReadSizes readSizes = WholeReads(),
                           std::size_t failAfter = SIZE_MAX)
        : m_text(text), m_readSizes(std::move(readSizes)), m_failAfter(failAfter) {}

    ReadResult Read(char* buffer, std::size_t capacity) override {
        if (m_offset >= m_failAfter) {
            return {0, true};
        }
        std::size_t count = std::min({capacity, m_text.size() - m_offset, m_failAfter - m_offset});
        if (count > 0) {
            count = m_readSizes(count);
        }
        std::memcpy(buffer, m_text.data() + m_offset, count);
        m_offset += count;
        return {count, false};
    }

private:
    std::string m_text;
    ReadSizes m_readSizes;
    std::size_t m_failAfter;
    std::size_t m_offset = 0;
};

// Keeps what it is given in text, and refuses a write that would take it beyond capacity bytes,
// as a disk that fills up in the middle of a write does.
class StringSink final : public ByteSink {
public:
    explicit StringSink(std::size_t capacity = SIZE_MAX) : m_capacity(capacity) {}

    bool Write(std::string_view bytes) override {
        if (bytes.size() > m_capacity - text.size()) {
            return false;
        }
        text += bytes;
        return true;
    }

    std::string text;

private:
    std::size_t m_capacity;
};

}  // namespace morvantel::testsupport
