// The two ends that a conversion reads from and writes to. The file conversion uses descriptors;
// tests put their own in place to make reads or writes fail at a chosen point.
#pragma once

#include <cstddef>
#include <string_view>

namespace morvantel {

struct ReadResult {
    std::size_t count = 0;  // bytes stored; 0 with failed == false means the input has ended
    bool failed = false;    // the read failed before the end of the input
};

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Stores up to capacity bytes into buffer. A short count does not mean the end of the input;
    // only a count of 0 does.
    virtual ReadResult Read(char* buffer, std::size_t capacity) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;

    // Writes all of bytes, or reports false when that could not be done (a full disk, an I/O
    // error). Once it has failed, the output is incomplete whatever later calls report.
    virtual bool Write(std::string_view bytes) = 0;
};

}  // namespace morvantel
