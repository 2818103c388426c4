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
    // which counts one byte as one column, then also stops at the first group with a byte from
    // 0x80 on, from which RunThroughCharacters goes on. A narrower scope converts only the TABs
    // among the leading blanks of each line, or only the others.
    ExpandKernel(std::uint32_t width, LineEnding lineEnding, Form form, bool utf8, Scope scope);

    // Converts group after group from at.in, as long as a group holds no 0x1A (nor, with utf8, a
    // byte from 0x80 on) and the output has not passed outLimit. Everything before at.in must
    // have been written, and the byte before at.in must not be a CR that an LF at at.in
    // completes; the position returned meets both conditions too.
    KernelPosition Run(KernelPosition at, const char* outLimit) const {
        return m_run(m_plan, at, outLimit);
    }

    // Whether the text is UTF-8, so that RunThroughCharacters may take over where Run stops.
    bool CountsCharacters() const { return m_plan.columns == ColumnLoop::Ascii; }

    // Run in UTF-8 text through groups with bytes from 0x80 on: it stops at a group that holds a
    // 0x1A or a byte from 0x80 on before a TAB in the same line (GroupColumns.h), and the
    // position returned lies where the column is known.
    KernelPosition RunThroughCharacters(KernelPosition at, const char* outLimit) const {
        return m_run(m_characterPlan, at, outLimit);
    }

    // What each group may write from where it starts, beyond the bytes it adds to the output.
    std::size_t GroupOutputBound() const { return m_plan.groupOutputBound; }

private:
    // The form's entry point.
    KernelPosition (*m_run)(const ExpandPlan&, KernelPosition, const char*);
    ExpandPlan m_plan;
    ExpandPlan m_characterPlan;  // m_plan with ColumnLoop::Characters
};

}  // namespace morvantel::kernels
