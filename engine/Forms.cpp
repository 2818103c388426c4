/*
 * Picks the vector form by matching a name from the environment against the known forms and
 * testing the processor's features. ChosenForm falls back to the widest runnable form when the
 * name is unusable, while FormRefusal turns the same condition into a message, so only a caller of
 * the latter notices. Feature checks and choices sit in function-local statics, but FormRefusal
 * reads the environment at each call.
 */
#include "engine/Forms.h"

#include <cstdlib>
#include <optional>

#include "res/Texts.h"

namespace morvantel {
namespace {

constexpr std::string_view kVariable = "MORVANTEL_ISA";

// The match is exact and case-sensitive: "AVX2" or an empty name gives nullopt.
std::optional<Form> FormNamed(std::string_view name) {
    for (const Form form : kForms) {
        if (NameOf(form) == name) {
            return form;
        }
    }
    return std::nullopt;
}

// The value of MORVANTEL_ISA; empty when it is unset.
std::string_view ForcedName() {
    // getenv needs a terminating null, which data() provides only because kVariable views a whole
    // string literal.
    const char* value = std::getenv(kVariable.data());
    return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string_view NameOf(Form form) {
    switch (form) {
        case Form::Portable:
            return "portable";
        case Form::Sse2:
            return "sse2";
        case Form::Avx2:
            return "avx2";
        case Form::Avx512:
            return "avx512";
    }
    return "portable";
}

bool CanRun(Form form) {
#if MORVANTEL_X86_FORMS
    // The features of each form are those its file is compiled for (Forms.h).
    static const bool avx2 = [] {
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
    switch (form) {
        case Form::Portable:
        case Form::Sse2:
            return true;  // every x86-64 processor has SSE2
        case Form::Avx2:
            return avx2;
        case Form::Avx512:
            return avx512;
    }
    return false;
#else
    // Here "sse2" is still a known name, so FormRefusal reports it as one that cannot run, not as
    // unknown.
    return form == Form::Portable;
#endif
}

Form BestForm() {
    static const Form best = [] {
        Form widest = Form::Portable;
        for (const Form form : kForms) {
            if (CanRun(form)) {
                // The last runnable form wins without a comparison, so kForms must stay ordered
                // from plainest to widest. With AVX2 but no AVX-512, widest goes Portable, Sse2,
                // Avx2 and stays there.
                widest = form;
            }
        }
        return widest;
    }();
    return best;
}

Form ChosenForm() {
    static const Form chosen = [] {
        const std::optional<Form> forced = FormNamed(ForcedName());
        return forced && CanRun(*forced) ? *forced : BestForm();
    }();
    return chosen;
}

std::string FormRefusal() {
    const std::string_view name = ForcedName();
    // A variable set to nothing counts as unset.
    if (name.empty()) {
        return {};
    }
    const std::optional<Form> forced = FormNamed(name);
    if (!forced) {
        return texts::Format(texts::kUnknownForm.Get(), {kVariable, name});
    }
    if (CanRun(*forced)) {
        return {};
    }
    return texts::Format(texts::kFormCannotRun.Get(), {kVariable, name});
}

}  // namespace morvantel
