// The kernel that expands TABs: whole groups of 64 bytes at a time, each converted in one pass
// (generic/Expand.h), in the form that the conversion was given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Conversion.h"
#include "engine/Forms.h"
#include "engine/kernels/Kernel.h"

namespace morvantel::kernels {

class ExpandKernel {
public:
    // The form must be one that the processor runs. With utf8, the text is UTF-8: the kernel,
    // which counts one byte as one column, then also stops at a group whose bytes from 0x80 on
    // come before a TAB in the same line (GroupColumns.h). A narrower scope converts only the TABs
    // among the leading blanks of each line, or only the others.
    ExpandKernel(std::uint32_t width, LineEnding lineEnding, Form form, bool utf8, Scope scope);

    // Converts group after group from at.in, as long as a group holds no 0x1A (nor, with utf8, a
    // byte from 0x80 on before a TAB in its line) and the output has not passed outLimit.
    // Everything before at.in must have been written, and the byte before at.in must not be a CR
    // that an LF at at.in completes; the position returned meets both conditions too, and in
    // UTF-8 text lies where the column is known.
    KernelPosition Run(KernelPosition at, const char* outLimit) const {
        return m_run(m_plan, at, outLimit);
    }

    // What each group may write from where it starts, beyond the bytes it adds to the output.
    std::size_t GroupOutputBound() const { return m_plan.groupOutputBound; }

private:
    // The form's entry point.
    KernelPosition (*m_run)(const ExpandPlan&, KernelPosition, const char*);
    ExpandPlan m_plan;
};

}  // namespace morvantel::kernels
