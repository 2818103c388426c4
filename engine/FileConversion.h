// Converts one file into another and tells the user, through a MessageSink, why it could not.
#pragma once

#include <string>

#include "engine/MessageSink.h"
#include "engine/TextConversion.h"

namespace morvantel {

// One end of a conversion: a file named by its path, or a descriptor that is already open, such
// as standard input or output, with the name that messages use for it.
class Endpoint {
public:
    static Endpoint Path(std::string path);
    // The conversion closes the descriptor when it is done and reports a failed close of an
    // output as a write failure.
    static Endpoint Descriptor(int fd, std::string displayName);

    const std::string& Name() const { return m_name; }
    bool IsPath() const { return m_fd < 0; }
    int Fd() const { return m_fd; }

private:
    Endpoint(std::string name, int fd) : m_name(std::move(name)), m_fd(fd) {}

    std::string m_name;
    int m_fd;
};

// Converts input into output. In this order it refuses equal path names, fails on an input that
// cannot be opened (or is a directory), refuses an output that is the input file under another
// name (a link, "./" or "../" in the path), and fails on an output that cannot be opened; each
// with one message, before the output is created or emptied. Once both are open, a failed read,
// write or close is reported too. Returns true only when the whole input has been converted and
// every byte of the output has been written.
bool Convert(const Endpoint& input, const Endpoint& output, const ConversionOptions& options,
             MessageSink& messages);

inline bool ConvertFile(const std::string& inputPath, const std::string& outputPath,
                        const ConversionOptions& options, MessageSink& messages) {
    return Convert(Endpoint::Path(inputPath), Endpoint::Path(outputPath), options, messages);
}

}  // namespace morvantel
