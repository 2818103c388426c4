// The conversion that the programs run: fast, in fixed buffers, exactly like the reference.
#pragma once

#include "engine/ByteStream.h"
#include "engine/Conversion.h"
#include "engine/Forms.h"

namespace morvantel {

// Converts everything that source delivers into sink, in fixed buffers. This is the conversion
// that the programs use; it scans for the few bytes that matter many at a time and copies the
// rest in bulk, with the form of its vector loops that ChosenForm names. It does so for
// line ends written as CR LF, LF or as they were read, in every scope and every column model.
//
// Where a 0x1A ends the input and droppedAfterMark is given, it tells whether any byte followed
// that 0x1A, so that a caller can say what was left out; a lone 0x1A as the last byte, as editors
// on those systems write it, drops nothing. To know, the source is read once more (one byte) where
// the 0x1A is the last byte of a read; a failure of that read counts as bytes dropped, since the
// input did not end there cleanly. Left as it is otherwise.
StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, const ConversionOptions& options,
                            bool* droppedAfterMark = nullptr);

// ConvertStream with the given form rather than the chosen one, so that tests and benchmarks can
// run every form on one machine. The processor must be able to run it (CanRun).
StreamOutcome ConvertStreamUsing(Form form, ByteSource& source, ByteSink& sink,
                                 const ConversionOptions& options,
                                 bool* droppedAfterMark = nullptr);

}  // namespace morvantel
