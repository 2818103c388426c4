/*
 * Picks the instruction set to run with: the one named in the environment if this processor can
 * run it, otherwise the widest it can run. Processor features and the final choice are kept in
 * function-local statics, so the choice stays fixed for the process even if the environment
 * changes later. ChosenInstructionSet passes over an unusable name silently; InstructionSetRefusal
 * reads the environment anew and puts the same failure into words.
 */
#include "engine/InstructionSet.h"

#include <cstdlib>
#include <optional>

#include "res/Texts.h"

namespace morvantel {
namespace {

// ForcedName hands data() to getenv, which needs the terminating null that this literal has.
constexpr std::string_view kVariable = "MORVANTEL_ISA";

// The match is exact and case-sensitive: "avx2" is found, "AVX2" gives nullopt.
std::optional<InstructionSet> SetNamed(std::string_view name) {
    for (const InstructionSet set : kInstructionSets) {
        if (NameOf(set) == name) {
            return set;
        }
    }
    return std::nullopt;
}

// The value of MORVANTEL_ISA; empty when it is unset.
std::string_view ForcedName() {
    const char* value = std::getenv(kVariable.data());
    return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string_view NameOf(InstructionSet set) {
    switch (set) {
        case InstructionSet::Portable:
            return "portable";
        case InstructionSet::Sse2:
            return "sse2";
        case InstructionSet::Avx2:
            return "avx2";
        case InstructionSet::Avx512:
            return "avx512";
    }
    return "portable";
}

bool CanRun(InstructionSet set) {
#if MORVANTEL_X86_FORMS
    // The features of each form are those of its target attribute in InstructionSet.h.
    static const bool avx2 = [] {
        // Feature queries are only valid after this call if they run before the program's
        // constructors have, as from a static initializer.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    static const bool avx512 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
               __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    switch (set) {
        case InstructionSet::Portable:
        case InstructionSet::Sse2:
            return true;  // every x86-64 processor has SSE2
        case InstructionSet::Avx2:
            return avx2;
        case InstructionSet::Avx512:
            return avx512;
    }
    return false;
#else
    return set == InstructionSet::Portable;
#endif
}

InstructionSet BestInstructionSet() {
    static const InstructionSet best = [] {
        InstructionSet widest = InstructionSet::Portable;
        // The last set that can run wins, so kInstructionSets must go from narrowest to widest.
        for (const InstructionSet set : kInstructionSets) {
            if (CanRun(set)) {
                widest = set;
            }
        }
        return widest;
    }();
    return best;
}

InstructionSet ChosenInstructionSet() {
    static const InstructionSet chosen = [] {
        const std::optional<InstructionSet> forced = SetNamed(ForcedName());
        return forced && CanRun(*forced) ? *forced : BestInstructionSet();
    }();
    return chosen;
}

// An empty result means no objection: the variable is unset, empty, or names a set that can run.
std::string InstructionSetRefusal() {
    const std::string_view name = ForcedName();
    if (name.empty()) {
        return {};
    }
    const std::optional<InstructionSet> forced = SetNamed(name);
    if (!forced) {
        return texts::Format(texts::kUnknownInstructionSet.Get(), {kVariable, name});
    }
    if (CanRun(*forced)) {
        return {};
    }
    return texts::Format(texts::kInstructionSetCannotRun.Get(), {kVariable, name});
}

}  // namespace morvantel
