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

#include <string>
#include <string_view>

// The x86-64 forms need the compiler's target regions and its processor feature checks.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANTEL_X86_FORMS 1
// The features of each form, which its whole file is compiled for. The run-time check in
// Forms.cpp tests the same features.
#define MORVANTEL_FEATURES_AVX2 "avx2,bmi,bmi2,popcnt"
#define MORVANTEL_FEATURES_AVX512 "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"
#else
#define MORVANTEL_X86_FORMS 0
#endif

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

// From the plainest to the widest.
enum class Form {
    Portable,  // plain C++, eight bytes at a time in 64-bit words: any processor
    Sse2,      // 16-byte vectors, which every x86-64 processor has
    Avx2,      // 32-byte vectors and byte shuffles: AVX2 with BMI1, BMI2 and POPCNT
    Avx512,    // 64-byte vectors, byte compress and expand: AVX-512 F, BW, VL, VBMI, VBMI2
};

inline constexpr Form kForms[] = {Form::Portable, Form::Sse2, Form::Avx2, Form::Avx512};

// The name used in MORVANTEL_ISA and in reports: "portable", "sse2", "avx2", "avx512".
std::string_view NameOf(Form form);

// Whether this build has the form and this processor can run it.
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
