#include "engine/BlockReader.h"

#include <system_error>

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
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_reader.join();
    }
}

BlockReader::Block BlockReader::Next() {
    if (!m_reader.joinable()) {
        return {m_buffers[0].get(), m_source.Read(m_buffers[0].get(), m_blockSize)};
    }
    std::unique_lock lock(m_mutex);
    if (m_handedOut) {
        m_slots[1 - m_next] = Slot::Free;
        m_changed.notify_all();
    }
    m_changed.wait(lock, [this] { return m_slots[m_next] == Slot::Filled; });
    const Block block{m_buffers[m_next].get(), m_results[m_next]};
    m_handedOut = true;
    m_next = 1 - m_next;
    return block;
}

// Fills the two buffers in turn, each as soon as the caller has given it back, up to the end of
// the input or a failed read, or until the caller no longer wants more.
void BlockReader::ReadAhead() {
    for (int slot = 0;; slot = 1 - slot) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || m_slots[slot] == Slot::Free; });
            if (m_stop) {
                return;
            }
        }
        const ReadResult read = m_source.Read(m_buffers[slot].get(), m_blockSize);
        {
            const std::lock_guard lock(m_mutex);
            m_results[slot] = read;
            m_slots[slot] = Slot::Filled;
        }
        m_changed.notify_all();
        if (read.failed || read.count == 0) {
            return;
        }
    }
}

}  // namespace morvantel
