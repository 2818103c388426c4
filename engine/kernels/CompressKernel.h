// The kernel that compresses SPACEs into TABs: whole groups of 64 bytes at a time, with bit masks
// instead of a step per byte or per run (generic/Compress.h), in the form that the conversion was
// given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Conversion.h"
#include "engine/Forms.h"
#include "engine/kernels/Kernel.h"

namespace morvantel::kernels {

class CompressKernel {
public:
    // The width must lie between 2 and 32, so that an open run is shorter than half a group, and
    // the form must be one that the processor runs. With utf8, the text is UTF-8: the kernel,
    // which counts one byte as one column, then also stops at the first group with a byte from
    // 0x80 on, from which RunThroughCharacters goes on. A narrower scope converts only the
    // leading blanks of each line, or only the others. The rule is the dialog's or that of a TAB
    // for every stop (Conversion.h).
    CompressKernel(std::uint32_t width, LineEnding lineEnding, Form form, bool utf8, Scope scope,
                   SpaceToTabRule rule);

    // Whether the kernel takes the given width.
    static bool Takes(std::uint32_t width) { return width >= 2 && width <= 32; }

    // Compresses group after group from at.in, as long as a group holds no 0x1A (nor, with utf8,
    // a byte from 0x80 on) and the output has not passed outLimit. The bytes from at.in begin at
    // at.column, outside any run and not between the CR and the LF of a line end;
    // at.behindReplacedRun tells whether the first follows a replaced run. A run or a CR at the
    // end that later bytes decide is handed back: the conversion goes on at the position
    // returned, which meets the same conditions.
    KernelPosition Run(KernelPosition at, const char* outLimit) const {
        return m_run(m_plan, at, outLimit);
    }

    // Whether the text is UTF-8, so that RunThroughCharacters may take over where Run stops.
    bool CountsCharacters() const { return m_plan.columns == ColumnLoop::Ascii; }

    // Run in UTF-8 text through groups with bytes from 0x80 on: it stops at a group that holds a
    // 0x1A or a byte from 0x80 on before a SPACE in the same line (GroupColumns.h), and the
    // position returned lies where the column is known.
    KernelPosition RunThroughCharacters(KernelPosition at, const char* outLimit) const {
        return m_run(m_characterPlan, at, outLimit);
    }

    // What each group may write from where it starts.
    static constexpr std::size_t GroupOutputBound() { return kCompressGroupOutput; }

private:
    // The form's entry point.
    KernelPosition (*m_run)(const CompressPlan&, KernelPosition, const char*);
    CompressPlan m_plan;
    CompressPlan m_characterPlan;  // m_plan with ColumnLoop::Characters
};

}  // namespace morvantel::kernels
