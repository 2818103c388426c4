// Hands out what a source delivers, a block at a time, reading the next block in a thread of its
// own while the current one is converted where the source allows it.
//
// Reading a file that is in memory already still costs a copy of every byte, about as much as
// converting it. On a processor with more than one core the two can overlap, so that a whole file
// takes about as long as the slower of the two rather than both together.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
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
    enum class Slot { Free, Filled };

    void ReadAhead();

    ByteSource& m_source;
    const std::size_t m_blockSize;
    std::unique_ptr<char[]> m_buffers[2];
    // Only with a reader thread: what each buffer holds, guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Slot m_slots[2] = {Slot::Free, Slot::Free};
    ReadResult m_results[2];
    bool m_stop = false;
    int m_next = 0;            // the buffer that Next hands out next
    bool m_handedOut = false;  // the other buffer is with the caller
    std::thread m_reader;
};

}  // namespace morvantel
