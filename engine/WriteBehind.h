// Writes a sink's blocks in a thread of its own, one block behind the conversion, where the sink
// allows it.
//
// Writing a file costs a copy of every byte into the system's cache, and on a file system that
// allocates as it goes, more than the conversion itself. On a processor with more than one core,
// writing one block can overlap with converting the next.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/ByteStream.h"

namespace morvantel {

class WriteBehind final : public ByteSink {
public:
    // Blocks of up to blockSize bytes are written behind; larger ones in pieces.
    WriteBehind(ByteSink& sink, std::size_t blockSize);
    ~WriteBehind() override;

    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Hands bytes over to be written. A false result may stand for a block handed over earlier.
    bool Write(std::string_view bytes) override;

    // Waits until everything handed over is written; false when any of it failed.
    bool Finish();

private:
    void WriteAll();

    ByteSink& m_sink;
    const std::size_t m_blockSize;
    // With a writer thread, the block being written, and how many bytes it holds.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_size = 0;
    std::atomic<std::uint32_t> m_handed{0};   // blocks handed over, and wake-ups at the end
    std::atomic<std::uint32_t> m_written{0};  // blocks written
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_done{false};  // no more blocks come
    std::uint32_t m_blocks = 0;       // blocks handed over
    std::thread m_writer;
};

}  // namespace morvantel
