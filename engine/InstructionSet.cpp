#include "engine/InstructionSet.h"

namespace morvantel {

InstructionSet BestInstructionSet() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const InstructionSet best = [] {
        __builtin_cpu_init();
        const bool avx512 =
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
            __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
            __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
        return avx512 ? InstructionSet::Avx512 : InstructionSet::Baseline;
    }();
    return best;
#else
    return InstructionSet::Baseline;
#endif
}

}  // namespace morvantel
