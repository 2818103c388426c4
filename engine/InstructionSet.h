// Which vector instructions the fast conversion may use on this processor.
//
// The conversion is built for the instructions that every processor of its architecture has. Its
// hottest loops have a second form for processors with the 512-bit byte instructions (compress,
// expand and masked byte operations), chosen once at run time, so that one program runs
// everywhere and fast where it can.
#pragma once

#include "engine/ByteStream.h"
#include "engine/TextConversion.h"

namespace morvantel {

enum class InstructionSet {
    Baseline,  // what every processor of the architecture has (SSE2 on x86-64), or plain C++
    Avx512,    // AVX-512 F, BW, VL, VBMI and VBMI2, with BMI1, BMI2 and POPCNT
};

// The best set this processor offers, found once.
InstructionSet BestInstructionSet();

// ConvertStream with the set given rather than the best one, so that tests and benchmarks can run
// every form of the conversion on one machine. A set the processor lacks is not used.
StreamOutcome ConvertStreamUsing(InstructionSet set, ByteSource& source, ByteSink& sink,
                                 const ConversionOptions& options);

}  // namespace morvantel
