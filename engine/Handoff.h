// Waiting for another thread to move a counter on, for the threads that read ahead of and write
// behind the conversion.
//
// A block changes hands every few dozen microseconds. The standard library's atomic wait watches
// the counter briefly before it sleeps, and its notification makes no system call while no thread
// sleeps. Watching for longer was measured slower: on a processor whose cores share their units
// with another thread, or in a virtual machine that takes the pause instruction as a hint to
// yield, the watching thread slows the one it waits for.
#pragma once

#include <atomic>
#include <cstdint>

namespace morvantel {

// Returns the counter's value once it differs from seen.
inline std::uint32_t AwaitChange(const std::atomic<std::uint32_t>& counter, std::uint32_t seen) {
    for (;;) {
        counter.wait(seen, std::memory_order_acquire);
        const std::uint32_t now = counter.load(std::memory_order_acquire);
        if (now != seen) {
            return now;
        }
    }
}

// Moves the counter on by one and wakes a thread that sleeps on it, if any.
inline void Advance(std::atomic<std::uint32_t>& counter) {
    counter.fetch_add(1, std::memory_order_acq_rel);
    counter.notify_one();
}

}  // namespace morvantel
