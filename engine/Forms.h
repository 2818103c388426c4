// The forms of the fast conversion, one per set of vector instructions, and the choice among them.
//
// The program is built for the instructions that every processor of its architecture has. Its
// hottest loops have further forms for wider instructions, compiled with a target attribute each
// and chosen once at run time, so that one program runs everywhere and fast where it can. This
// header is the one home of what those forms share: the guard that says whether a build has them,
// the target attributes, and the processor features each form needs.
//
// MORVANTEL_ISA=avx512|avx2|sse2|portable in the environment forces a form, for tests and
// measurement. A form that the processor cannot run is refused at start-up (see
// FormRefusal), so that no measurement runs the wrong form unnoticed.
#pragma once

#include <string>
#include <string_view>

// The x86-64 forms need the compiler's target attributes and its processor feature checks.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANTEL_X86_FORMS 1
// One list per form, used by every function of that form, so that each form's features are
// written once. The run-time check in Forms.cpp tests the same features.
#define MORVANTEL_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define MORVANTEL_TARGET_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
#else
#define MORVANTEL_X86_FORMS 0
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
// message (in Japanese, as all of the program's messages) that a program shows before it ends
// with exit status 2. The programs call it first thing, so that a forced form is never quietly
// replaced by another.
std::string FormRefusal();

}  // namespace morvantel
