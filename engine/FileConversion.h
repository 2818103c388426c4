// Converts one file into another and tells the user, through a MessageSink, why it could not.
#pragma once

#include <string>
#include <utility>

#include "engine/MessageSink.h"
#include "engine/TextConversion.h"

namespace morvantel {

// One end of a conversion: a file named by its path, or the process's standard stream (standard
// input as the input, standard output as the output), with the name that messages use for it.
class Endpoint {
public:
    static Endpoint Path(std::string path);
    // The conversion closes the stream when it is done and reports a failed close of standard
    // output as a write failure.
    static Endpoint StandardStream(std::string displayName);

    const std::string& Name() const { return m_name; }
    bool IsPath() const { return m_isPath; }

private:
    Endpoint(std::string name, bool isPath) : m_name(std::move(name)), m_isPath(isPath) {}

    std::string m_name;
    bool m_isPath;
};

// Converts input into output. In this order it refuses equal path names, fails on an input that
// cannot be opened (or is a directory), refuses an output that is the input file under another
// name (a link, "./" or "../" in the path; on Windows also another case of the name, its 8.3
// short form or the other slash), and fails on an output that cannot be opened; each with one
// message, before anything is written. Once both are open, a failed read, write or close is
// reported too. Returns true only when the whole input has been converted and every byte of the
// output has been written.
//
// An output that is a regular file, existing or new, is replaced whole (see Replacement in
// FileSystem.h): after any failure it holds its old contents, and a new one does not exist. An
// output that cannot be replaced (a device, a pipe, standard output, a file with more than one
// hard link, one in a folder where no temporary file can be made) is written in place, and after
// a failure holds what was written up to it.
bool Convert(const Endpoint& input, const Endpoint& output, const ConversionOptions& options,
             MessageSink& messages);

inline bool ConvertFile(const std::string& inputPath, const std::string& outputPath,
                        const ConversionOptions& options, MessageSink& messages) {
    return Convert(Endpoint::Path(inputPath), Endpoint::Path(outputPath), options, messages);
}

}  // namespace morvantel
