// The forms of the fast conversion, one per set of vector instructions, and the choice among them.
//
// The program is built for the instructions that every processor of its architecture has. Its
// hottest loops, the kernels (engine/kernels/), have further forms for wider instructions, each
// compiled in a target region of its own and chosen once at run time, so that one program runs
// everywhere and fast where it can. This header is the one home of what those forms share: the
// guard that says whether a build has them, the features each form is compiled for, and the
// choice.
//
// MORVANTEL_ISA=avx512|avx2|sse2|portable in the environment forces a form, for tests and
// measurement. A form that the processor cannot run is refused at start-up (see
// FormRefusal), so that no measurement runs the wrong form unnoticed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The x86-64 forms need the compiler's target regions and its processor feature checks.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANTEL_X86_FORMS 1
#else
#define MORVANTEL_X86_FORMS 0
#endif

// The features of each wider form, which its whole file is compiled for (the target region needs a
// string literal) and which kFormTable names for the run-time check, so that both say the same.
#define MORVANTEL_FEATURES_AVX2 "avx2,bmi,bmi2,popcnt"
#define MORVANTEL_FEATURES_AVX512 "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"

// MORVANTEL_BEGIN_TARGET(features) ... MORVANTEL_END_TARGET: every function defined in between,
// lambdas and template instances included, is compiled for the given features, so that a form's
// file states them once.
#define MORVANTEL_PRAGMA(text) _Pragma(#text)
#define MORVANTEL_EXPANDED_PRAGMA(text) MORVANTEL_PRAGMA(text)
#if defined(__clang__)
#define MORVANTEL_BEGIN_TARGET(features) \
    MORVANTEL_EXPANDED_PRAGMA(           \
        clang attribute push(__attribute__((target(features))), apply_to = function))
#define MORVANTEL_END_TARGET _Pragma("clang attribute pop")
#else
#define MORVANTEL_BEGIN_TARGET(features) \
    _Pragma("GCC push_options") MORVANTEL_EXPANDED_PRAGMA(GCC target(features))
#define MORVANTEL_END_TARGET _Pragma("GCC pop_options")
#endif

namespace morvantel {

// From the plainest to the widest, in the order of kFormTable.
enum class Form {
    Portable,  // plain C++, eight bytes at a time in 64-bit words: any processor
    Sse2,      // 16-byte vectors, which every x86-64 processor has
    Avx2,      // 32-byte vectors and byte shuffles: AVX2 with BMI1, BMI2 and POPCNT
    Avx512,    // 64-byte vectors, byte compress and expand: AVX-512 F, BW, VL, VBMI, VBMI2
};

// The classification that the converter's steps (ByteScan.h) use between the kernels' groups. The
// steps handle the few groups the kernels hand back, so one plain form of them serves every form.
enum class StepScan {
    Portable,  // 64-bit words, no vector instructions
    Sse2,      // 16-byte vectors
};

namespace kernels {

struct KernelPosition;
struct ExpandPlan;
struct CompressPlan;
struct ReindentPlan;

// The entry points of one form into the kernels (generic/Expand.h, generic/Compress.h,
// generic/Reindent.h).
struct FormEntryPoints {
    KernelPosition (*expand)(const ExpandPlan& plan, KernelPosition at, const char* outLimit);
    KernelPosition (*compress)(const CompressPlan& plan, KernelPosition at, const char* outLimit);
    KernelPosition (*reindent)(const ReindentPlan& plan, KernelPosition at, const char* inLimit,
                               const char* outLimit);
};

// Each form's entry points, defined in its file under engine/kernels/forms/.
#define MORVANTEL_FORM_ENTRY_POINTS                                                             \
    KernelPosition Expand(const ExpandPlan& plan, KernelPosition at, const char* outLimit);     \
    KernelPosition Compress(const CompressPlan& plan, KernelPosition at, const char* outLimit); \
    KernelPosition Reindent(const ReindentPlan& plan, KernelPosition at, const char* inLimit,   \
                            const char* outLimit);
namespace portable {
MORVANTEL_FORM_ENTRY_POINTS
}
namespace sse2 {
MORVANTEL_FORM_ENTRY_POINTS
}
namespace avx2 {
MORVANTEL_FORM_ENTRY_POINTS
}
namespace avx512 {
MORVANTEL_FORM_ENTRY_POINTS
}
#undef MORVANTEL_FORM_ENTRY_POINTS

}  // namespace kernels

// Everything the program knows of one form.
struct FormEntry {
    Form form;
    std::string_view name;  // in MORVANTEL_ISA and in reports
    // The processor features it needs beyond those of the build's architecture, separated by
    // commas as in a target region; empty when every processor that runs the build has them.
    std::string_view features;
    bool built;  // whether this build has the form's code at all
    StepScan steps;
    kernels::FormEntryPoints entryPoints;  // null where the build lacks the form
};

// The one list of forms. Its order is their priority: the last one that the processor runs is
// chosen (BestForm). The x86 forms are listed in every build, so that their names stay known and a
// build without them refuses them as forms this processor cannot run rather than as no forms.
//
// The steps are SSE2 for every x86 form on purpose: the steps see only the groups the kernels
// hand back (a 0x1A, columns they cannot count, the end of a block), too few to pay for wider
// vectors, and SSE2 runs wherever those forms do.
inline constexpr FormEntry kFormTable[] = {
    {Form::Portable,
     "portable",
     "",
     true,
     StepScan::Portable,
     {kernels::portable::Expand, kernels::portable::Compress, kernels::portable::Reindent}},
#if MORVANTEL_X86_FORMS
    {Form::Sse2,
     "sse2",
     "",
     true,
     StepScan::Sse2,
     {kernels::sse2::Expand, kernels::sse2::Compress, kernels::sse2::Reindent}},
    {Form::Avx2,
     "avx2",
     MORVANTEL_FEATURES_AVX2,
     true,
     StepScan::Sse2,
     {kernels::avx2::Expand, kernels::avx2::Compress, kernels::avx2::Reindent}},
    {Form::Avx512,
     "avx512",
     MORVANTEL_FEATURES_AVX512,
     true,
     StepScan::Sse2,
     {kernels::avx512::Expand, kernels::avx512::Compress, kernels::avx512::Reindent}},
#else
    {Form::Sse2, "sse2", "", false, StepScan::Portable, {nullptr, nullptr, nullptr}},
    {Form::Avx2,
     "avx2",
     MORVANTEL_FEATURES_AVX2,
     false,
     StepScan::Portable,
     {nullptr, nullptr, nullptr}},
    {Form::Avx512,
     "avx512",
     MORVANTEL_FEATURES_AVX512,
     false,
     StepScan::Portable,
     {nullptr, nullptr, nullptr}},
#endif
};

// The table's entry for a form, found by the enumerator's place in it.
constexpr const FormEntry& EntryOf(Form form) { return kFormTable[static_cast<std::size_t>(form)]; }

constexpr bool TableFollowsEnumeration() {
    for (std::size_t i = 0; i < std::size(kFormTable); ++i) {
        if (kFormTable[i].form != static_cast<Form>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(TableFollowsEnumeration(), "kFormTable lists the forms in the order of Form");

// Every form, from the plainest to the widest.
inline constexpr std::array<Form, std::size(kFormTable)> kForms = [] {
    std::array<Form, std::size(kFormTable)> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        forms[i] = kFormTable[i].form;
    }
    return forms;
}();

// The name used in MORVANTEL_ISA and in reports: "portable", "sse2", "avx2", "avx512".
constexpr std::string_view NameOf(Form form) { return EntryOf(form).name; }

// Which classification the converter's steps use in the given form.
constexpr StepScan StepsOf(Form form) { return EntryOf(form).steps; }

// Whether this processor has the named feature, one of those that kFormTable names; empty for a
// name the check does not know, which no form may name.
std::optional<bool> ProcessorHas(std::string_view feature);

// Whether this build has the form and this processor has all of its features.
bool CanRun(Form form);

// The widest form that CanRun, found once.
Form BestForm();

// The form that ConvertStream uses: the one MORVANTEL_ISA names if this processor can run it,
// otherwise the best one. Read once, at the first call.
Form ChosenForm();

// Empty when MORVANTEL_ISA is unset or names a form that this processor runs; otherwise the
// message, in the user's language, that a program shows before it ends with exit status 2. The
// programs call it first thing, so that a forced form is never quietly replaced by another.
std::string FormRefusal();

}  // namespace morvantel
