// What the fuzz targets share: a way to report a broken property, and the fuzzer's choices of
// read sizes and line end.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/Conversion.h"

namespace morvantel::fuzz {

// A broken property is a finding: say which, and abort so that libFuzzer keeps the input.
inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// Up to count read sizes from 1 to 4096, taken from the front of the fuzzer's input, for
// testsupport::CycledReads: so the fuzzer decides where every buffer boundary falls, between
// CR and LF, inside a run of blanks, before a 0x1A. No sizes at all read the input whole.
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

// Whether a 0x1A ends the input, taken from the front of the fuzzer's input: apart from the line
// ends, so that every pair of the two is tried.
inline EndOfFileMark TakeEndOfFileMark(FuzzedDataProvider& data) {
    return data.ConsumeBool() ? EndOfFileMark::Ordinary : EndOfFileMark::EndsInput;
}

}  // namespace morvantel::fuzz
