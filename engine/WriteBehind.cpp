#include "engine/WriteBehind.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "engine/Handoff.h"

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
        if (!m_sink.Write(bytes)) {
            m_failed.store(true, std::memory_order_relaxed);
        }
        return !m_failed.load(std::memory_order_relaxed);
    }
    while (!bytes.empty()) {
        // The buffer is free once the block before has been written.
        std::uint32_t written = m_written.load(std::memory_order_acquire);
        while (written != m_blocks) {
            written = AwaitChange(m_written, written);
        }
        if (m_failed.load(std::memory_order_acquire)) {
            return false;
        }
        m_size = std::min(bytes.size(), m_blockSize);
        std::memcpy(m_buffer.get(), bytes.data(), m_size);
        bytes.remove_prefix(m_size);
        ++m_blocks;
        Advance(m_handed);
    }
    return true;
}

bool WriteBehind::Finish() {
    if (m_writer.joinable()) {
        std::uint32_t written = m_written.load(std::memory_order_acquire);
        while (written != m_blocks) {
            written = AwaitChange(m_written, written);
        }
        m_done.store(true, std::memory_order_release);
        Advance(m_handed);  // wakes the writer, which finds no block but the end
        m_writer.join();
    }
    return !m_failed.load(std::memory_order_acquire);
}

// Writes each block handed over, until no more come.
void WriteBehind::WriteAll() {
    for (std::uint32_t block = 0;; ++block) {
        std::uint32_t handed = m_handed.load(std::memory_order_acquire);
        while (handed == block) {
            handed = AwaitChange(m_handed, handed);
        }
        if (m_done.load(std::memory_order_acquire)) {
            return;
        }
        // After a failure the rest is dropped: the output is incomplete whatever follows.
        if (!m_failed.load(std::memory_order_relaxed) && !m_sink.Write({m_buffer.get(), m_size})) {
            m_failed.store(true, std::memory_order_release);
        }
        Advance(m_written);
    }
}

}  // namespace morvantel
