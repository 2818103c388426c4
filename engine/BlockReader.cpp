#include "engine/BlockReader.h"

#include <system_error>

#include "engine/Handoff.h"

namespace morvantel {

BlockReader::BlockReader(ByteSource& source, std::size_t blockSize, std::size_t slack)
    : m_source(source), m_blockSize(blockSize) {
    m_buffers[0] = std::make_unique_for_overwrite<char[]>(blockSize + slack);
    if (!source.MayReadAhead()) {
        return;
    }
    m_buffers[1] = std::make_unique_for_overwrite<char[]>(blockSize + slack);
    try {
        m_reader = std::thread(&BlockReader::ReadAhead, this);
    } catch (const std::system_error&) {
        // No thread to be had (a limit on processes, say): the blocks are read in turn instead.
        m_buffers[1].reset();
    }
}

BlockReader::~BlockReader() {
    if (m_reader.joinable()) {
        m_stop.store(true, std::memory_order_release);
        Advance(m_returned);  // wakes the reader if it waits for a buffer
        m_reader.join();
    }
}

BlockReader::Block BlockReader::Next() {
    if (!m_reader.joinable()) {
        return {m_buffers[0].get(), m_source.Read(m_buffers[0].get(), m_blockSize)};
    }
    if (m_taken != 0) {
        Advance(m_returned);
    }
    std::uint32_t filled = m_filled.load(std::memory_order_acquire);
    while (filled == m_taken) {
        filled = AwaitChange(m_filled, filled);
    }
    const std::uint32_t slot = m_taken++ % 2;
    return {m_buffers[slot].get(), m_results[slot]};
}

// Reads block after block, each into a buffer that the caller has given back, up to the end of
// the input or a failed read, or until the caller wants no more.
void BlockReader::ReadAhead() {
    for (std::uint32_t block = 0;; ++block) {
        std::uint32_t returned = m_returned.load(std::memory_order_acquire);
        for (;;) {
            if (m_stop.load(std::memory_order_acquire)) {
                return;
            }
            if (block - returned < 2) {
                break;
            }
            returned = AwaitChange(m_returned, returned);
        }
        const std::uint32_t slot = block % 2;
        m_results[slot] = m_source.Read(m_buffers[slot].get(), m_blockSize);
        const ReadResult read = m_results[slot];
        Advance(m_filled);
        if (read.failed || read.count == 0) {
            return;
        }
    }
}

}  // namespace morvantel
