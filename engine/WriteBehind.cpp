#include "engine/WriteBehind.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace morvantel {

WriteBehind::WriteBehind(ByteSink& sink, std::size_t blockSize)
    : m_sink(sink), m_blockSize(blockSize) {
    if (!sink.MayWriteBehind()) {
        return;
    }
    m_buffer = std::make_unique_for_overwrite<char[]>(blockSize);
    try {
        m_writer = std::thread(&WriteBehind::WriteAll, this);
    } catch (const std::system_error&) {
        // No thread to be had (a limit on processes, say): the blocks are written in turn.
        m_buffer.reset();
    }
}

WriteBehind::~WriteBehind() { Finish(); }

bool WriteBehind::Write(std::string_view bytes) {
    if (!m_writer.joinable()) {
        m_failed = m_failed || !m_sink.Write(bytes);
        return !m_failed;
    }
    while (!bytes.empty()) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting == 0; });
        if (m_failed) {
            return false;
        }
        const std::size_t size = std::min(bytes.size(), m_blockSize);
        std::memcpy(m_buffer.get(), bytes.data(), size);
        m_waiting = size;
        bytes.remove_prefix(size);
        lock.unlock();
        m_changed.notify_all();
    }
    return true;
}

bool WriteBehind::Finish() {
    if (m_writer.joinable()) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_waiting == 0; });
            m_done = true;
        }
        m_changed.notify_all();
        m_writer.join();
    }
    return !m_failed;
}

// Writes each block handed over, until no more come.
void WriteBehind::WriteAll() {
    for (;;) {
        std::size_t size = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_waiting != 0 || m_done; });
            if (m_waiting == 0) {
                return;
            }
            size = m_waiting;
        }
        // After a failure the rest is dropped: the output is incomplete whatever follows.
        const bool written = !m_failed && m_sink.Write({m_buffer.get(), size});
        {
            const std::lock_guard lock(m_mutex);
            m_failed = m_failed || !written;
            m_waiting = 0;
        }
        m_changed.notify_all();
    }
}

}  // namespace morvantel
