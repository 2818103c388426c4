#include "engine/Forms.h"

#include <array>
#include <cstdlib>
#include <iterator>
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

// The names of all forms, from the widest to the plainest, as the unknown-form message lists them.
std::string FormNames() {
    std::string names;
    for (auto entry = std::rbegin(kFormTable); entry != std::rend(kFormTable); ++entry) {
        if (!names.empty()) {
            names += texts::kFormNameSeparator.Get();
        }
        names += entry->name;
    }
    return names;
}

// The value of MORVANTEL_ISA; empty when it is unset.
std::string_view ForcedName() {
    // getenv needs a terminating null, which data() provides only because kVariable views a whole
    // string literal.
    const char* value = std::getenv(kVariable.data());
    return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

std::optional<bool> ProcessorHas(std::string_view feature) {
#if MORVANTEL_X86_FORMS
    // The compiler's check takes only a literal name, hence one line for each feature.
    __builtin_cpu_init();
#define MORVANTEL_CHECK(name)                     \
    if (feature == name) {                        \
        return __builtin_cpu_supports(name) != 0; \
    }
    MORVANTEL_CHECK("popcnt")
    MORVANTEL_CHECK("bmi")
    MORVANTEL_CHECK("bmi2")
    MORVANTEL_CHECK("avx2")
    MORVANTEL_CHECK("avx512f")
    MORVANTEL_CHECK("avx512bw")
    MORVANTEL_CHECK("avx512vl")
    MORVANTEL_CHECK("avx512vbmi")
    MORVANTEL_CHECK("avx512vbmi2")
#undef MORVANTEL_CHECK
#else
    (void)feature;
#endif
    return std::nullopt;
}

bool CanRun(Form form) {
    // Worked out once per form: the table's features, each of which the processor must have.
    static const std::array<bool, kForms.size()> runs = [] {
        std::array<bool, kForms.size()> result{};
        for (const FormEntry& entry : kFormTable) {
            bool all = entry.built;
            std::string_view rest = entry.features;
            while (all && !rest.empty()) {
                const std::size_t comma = rest.find(',');
                all = ProcessorHas(rest.substr(0, comma)).value_or(false);
                rest =
                    comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
            result[static_cast<std::size_t>(entry.form)] = all;
        }
        return result;
    }();
    return runs[static_cast<std::size_t>(form)];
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
    if (name.empty()) {
        return {};
    }
    const std::optional<Form> forced = FormNamed(name);
    if (!forced) {
        return texts::Format(texts::kUnknownForm.Get(), {kVariable, name, FormNames()});
    }
    if (CanRun(*forced)) {
        return {};
    }
    return texts::Format(texts::kFormCannotRun.Get(), {kVariable, name});
}

}  // namespace morvantel
