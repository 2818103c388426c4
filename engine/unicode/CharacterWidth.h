// How many columns the characters of a text take, for each way of counting columns.
//
// The widths come from the Unicode Character Database (CharacterWidthTable.h): East Asian Wide and
// Fullwidth characters take two columns; nonspacing and enclosing marks and format characters,
// but for the soft hyphen, take none; every other character takes one. Ambiguous characters take
// one column, or two when the text is counted for a Japanese terminal or editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Conversion.h"

namespace morvantel {

// The version of Unicode whose data gives the widths, such as "15.0.0".
std::string_view UnicodeVersion();

// The columns that one code point takes: 0, 1 or 2. model must be Utf8 or Utf8Cjk, and codePoint
// at most U+10FFFF.
int CharacterWidth(char32_t codePoint, ColumnModel model);

// CharacterWidth for one model, as fast as the conversion needs it: the code points of the Basic
// Multilingual Plane, which holds Japanese and nearly every character of other text, are looked up
// in one step in a table of their width classes, made from the same data when the program is
// built; the rest are found as CharacterWidth finds them.
class WidthLookup {
public:
    // model must be Utf8 or Utf8Cjk.
    explicit WidthLookup(ColumnModel model);

    // codePoint must be at most U+10FFFF.
    std::uint32_t Of(char32_t codePoint) const {
        if (codePoint < 0x10000) {
            const unsigned widthClass = (m_bmp[codePoint >> 2] >> ((codePoint & 3) * 2)) & 3;
            return m_widths[widthClass];
        }
        return static_cast<std::uint32_t>(CharacterWidth(codePoint, m_model));
    }

private:
    ColumnModel m_model;
    const std::uint8_t* m_bmp;              // two bits per code point, four to a byte
    std::array<std::uint32_t, 4> m_widths;  // the width of each class in this model
};

// What a UTF-8 decoder can tell from the first bytes of a sequence.
struct Utf8Sequence {
    enum class Status {
        Complete,    // the first length bytes are one valid character, codePoint
        Incomplete,  // every byte given so far is right, but the character needs more
        Invalid,     // the first byte does not begin a valid sequence with the bytes that follow
    };
    Status status = Status::Invalid;
    std::size_t length = 0;
    char32_t codePoint = 0;
};

// Decodes the character that begins bytes, which must not be empty. Only well-formed sequences
// are Complete: an overlong form, a surrogate, a value past U+10FFFF, a stray continuation byte
// and a lead byte followed by something other than its continuation bytes are all Invalid.
Utf8Sequence DecodeUtf8(std::string_view bytes);

// One character of a text: how many bytes it takes and how many columns.
struct MeasuredCharacter {
    std::size_t length = 1;
    int width = 1;
};

// Measures the character that begins text, which must not be empty. In the Bytes model, and for a
// byte that does not begin a complete valid sequence (one that text cuts off included), that is
// one byte of one column.
MeasuredCharacter MeasureCharacter(std::string_view text, ColumnModel model);

}  // namespace morvantel
