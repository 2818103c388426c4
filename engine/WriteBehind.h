// Writes a sink's blocks in a thread of its own, one block behind the conversion, where the sink
// allows it.
//
// Writing a file costs a copy of every byte into the system's cache, and on a file system that
// allocates as it goes, more than the conversion itself. On a processor with more than one core,
// writing one block can overlap with converting the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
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
    std::unique_ptr<char[]> m_buffer;
    // Only with a writer thread, guarded by m_mutex: the block waiting to be written, if any,
    // whether a write has failed, and whether no more blocks come.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_waiting = 0;
    bool m_failed = false;
    bool m_done = false;
    std::thread m_writer;
};

}  // namespace morvantel
