// The inner loop of expanding TABs: whole groups of 64 bytes at a time, each converted in one
// pass.
//
// A group is copied to the output in pieces cut at its rows of TABs and at the line ends that
// must be written differently from how they are read; each piece is a fixed 64-byte copy, and
// each row a fixed copy of SPACEs, so a group costs a few stores per row, and a group without
// either costs one. Where LFs get a CR, the forms with a byte shuffle add the CRs to the whole
// group first, and then only the rows of TABs cut it. The column of a row follows from the last
// TAB or LF before it in the same group, found in the bit masks, so no column is counted from
// byte to byte either.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/Conversion.h"
#include "engine/Forms.h"

namespace morvantel {

class ExpandKernel {
public:
    // The form must be one that the processor runs. With utf8, the text is UTF-8: the kernel, which
    // counts one byte as one column, then also stops at a group whose bytes from 0x80 on come
    // before a TAB in the same line (GroupColumns.h). A narrower scope converts only the TABs
    // among the leading blanks of each line, or only the others.
    ExpandKernel(std::uint32_t width, LineEnding lineEnding, Form form, bool utf8 = false,
                 Scope scope = Scope::All);

    // Where the conversion stands: the next byte to read, the next byte to write, and the column
    // of that input byte modulo the tab width. Run also tells how far it read: the group that it
    // stopped at begins at `reached`, and the kernel started again before it would only stop there
    // once more.
    struct Position {
        const char* in;
        char* out;
        std::uint32_t column;
        const char* reached = nullptr;
    };

    // Converts group after group from at.in, as long as a group holds no 0x1A (nor, with utf8, a
    // byte from 0x80 on before a TAB in its line) and the output has not passed outLimit. Where the
    // scope is narrowed, leading tells whether every byte of the line before at.in is a blank.
    // Everything before at.in must have been written, and the byte before at.in must not be a CR
    // that an LF at at.in completes; the position returned meets both conditions too, and in UTF-8
    // text lies where the column is known.
    // Each group may write GroupOutputBound() bytes from where it starts, beyond the bytes it
    // adds to the output.
    Position Run(Position at, bool leading, const char* outLimit) const;

    std::size_t GroupOutputBound() const { return m_groupOutputBound; }

    // What the conversion of a group needs to know of the options, worked out once.
    struct Tables {
        std::uint32_t width;
        std::uint32_t groupColumns;  // a group's length modulo the tab width
        // All ones where the scope is what follows the leading blanks, which turns the mask of
        // the leading blanks into that of the blanks converted; zero otherwise.
        std::uint64_t scopeFlip;
        // For a distance d from a position of column 0 (up to 63 plus a column), d modulo the
        // tab width, and the width of a TAB at that distance.
        std::array<std::uint8_t, 144> columnAt;
        std::array<std::uint8_t, 144> tabWidthAt;
    };

private:
    Form m_form;
    LineEnding m_lineEnding;
    bool m_utf8;
    bool m_scoped;
    std::size_t m_groupOutputBound;
    Tables m_tables;
};

}  // namespace morvantel
