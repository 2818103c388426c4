// What the fuzz targets share: a way to report a broken property, and the two ends of a stream
// whose behaviour the fuzzer chooses.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ByteStream.h"
#include "engine/TextConversion.h"

namespace morvantel::fuzz {

// A broken property is a finding: say which, and abort so that libFuzzer keeps the input.
inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// Hands out a text in reads of the sizes it is given, in turn, so that the fuzzer decides where
// every buffer boundary falls: between CR and LF, inside a run of blanks, before a 0x1A. A size
// of 0 would end the input, so every read takes at least one byte. It can also fail for good
// once a given number of bytes has been handed out.
class CutSource final : public ByteSource {
public:
    CutSource(std::string_view text, std::vector<std::size_t> cuts,
              std::size_t failAfter = std::string_view::npos)
        : m_text(text), m_cuts(std::move(cuts)), m_failAfter(failAfter) {}

    ReadResult Read(char* buffer, std::size_t capacity) override {
        if (m_offset >= m_failAfter) {
            return {0, true};
        }
        std::size_t count = std::min({capacity, m_text.size() - m_offset, m_failAfter - m_offset});
        if (!m_cuts.empty()) {
            count = std::min(count, std::max<std::size_t>(1, m_cuts[m_next++ % m_cuts.size()]));
        }
        std::memcpy(buffer, m_text.data() + m_offset, count);
        m_offset += count;
        return {count, false};
    }

    std::size_t Delivered() const { return m_offset; }

private:
    std::string_view m_text;
    std::vector<std::size_t> m_cuts;
    std::size_t m_failAfter;
    std::size_t m_offset = 0;
    std::size_t m_next = 0;
};

// Keeps what it is given, and refuses a write that would take it beyond its capacity, as a disk
// that fills up does.
class StringSink final : public ByteSink {
public:
    explicit StringSink(std::size_t capacity = std::string::npos) : m_capacity(capacity) {}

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

// Up to count read sizes from 1 to 4096, taken from the front of the fuzzer's input.
inline std::vector<std::size_t> TakeCuts(FuzzedDataProvider& data, std::size_t count) {
    std::vector<std::size_t> cuts(data.ConsumeIntegralInRange<std::size_t>(0, count));
    for (std::size_t& cut : cuts) {
        cut = data.ConsumeIntegralInRange<std::size_t>(1, 4096);
    }
    return cuts;
}

// One of the line ends a conversion can write, taken from the front of the fuzzer's input.
inline LineEnding TakeLineEnding(FuzzedDataProvider& data) {
    return data.PickValueInArray({LineEnding::CrLf, LineEnding::Lf, LineEnding::Keep});
}

}  // namespace morvantel::fuzz
