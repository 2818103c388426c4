// The conversion written as plainly as it can be: the statement of what every faster path must
// produce, which the tests and the benchmarks hold the programs' conversion (ConvertStream.h)
// against.
#pragma once

#include <string>
#include <string_view>

#include "engine/ByteStream.h"
#include "engine/Conversion.h"

namespace morvantel {

// The same conversion, one byte at a time, as plainly as a streaming conversion can be written.
// It gives exactly the same output and outcome as ConvertStream (ConvertStream.h), and tells the
// same through droppedAfterMark, and is kept to check it against. It converts at a single tab
// width: options.tabStops must be empty and options.fromWidth 0, and ConvertTextReference is the
// reference for the others.
StreamOutcome ConvertStreamReference(ByteSource& source, ByteSink& sink,
                                     const ConversionOptions& options,
                                     bool* droppedAfterMark = nullptr);

// The same conversion in the plainest possible form: the input is decoded whole, cut into lines,
// and each line, or the part of it that the scope names, goes through ExpandTabs, or
// CompressSpaces or CompressBlanks as the rule asks. It holds everything in memory and is
// meant for checking the streaming conversion, not for real files.
std::string ConvertTextReference(std::string_view fileBytes, const ConversionOptions& options);

}  // namespace morvantel
