// Hands out what a source delivers, a block at a time, reading the next block in a thread of its
// own while the current one is converted where the source allows it.
//
// Reading a file that is in memory already still costs a copy of every byte, about as much as
// converting it. On a processor with more than one core the two can overlap, so that a whole file
// takes about as long as the slower of the two rather than both together.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/ByteStream.h"

namespace morvantel {

class BlockReader {
public:
    struct Block {
        char* data = nullptr;  // the bytes read, with room for `slack` more behind them
        ReadResult read;
    };

    // Blocks of up to blockSize bytes, each in a buffer of blockSize + slack bytes.
    BlockReader(ByteSource& source, std::size_t blockSize, std::size_t slack);
    ~BlockReader();

    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // The next block. The one handed out before may be overwritten from now on.
    Block Next();

private:
    void ReadAhead();

    ByteSource& m_source;
    const std::size_t m_blockSize;
    // With a reader thread, block n goes to buffer n % 2.
    std::unique_ptr<char[]> m_buffers[2];
    ReadResult m_results[2];
    std::atomic<std::uint32_t> m_filled{0};    // blocks that the reader has read
    std::atomic<std::uint32_t> m_returned{0};  // blocks that the caller has given back
    std::atomic<bool> m_stop{false};           // the caller wants no more
    std::uint32_t m_taken = 0;                 // blocks handed out to the caller
    std::thread m_reader;
};

}  // namespace morvantel
