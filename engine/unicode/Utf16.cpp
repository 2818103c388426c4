/*
 * Converts text between UTF-8 and UTF-16 in one pass from left to right, one code point at a time.
 * Towards UTF-16, ToUtf16 has DecodeAt read a character and advance the position, then writes one
 * unit or a surrogate pair. Towards UTF-8, FromUtf16 joins pairs and AppendUtf8 spells the result.
 * Both loops are templates, so char16_t and wchar_t share the same rules.
 */
#include "engine/unicode/Utf16.h"

#include <cstdint>

namespace morvantel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character that starts at text[at] and moves at past it. A byte that cannot start a
// character, or a sequence cut short or spelled longer than needed, yields U+FFFD and moves on by
// one byte, so that the next byte gets its own chance to start a character.
char32_t DecodeAt(std::string_view text, std::size_t& at) {
    // Where plain char is signed, a byte such as 0xE3 would be negative and pass the ASCII test
    // below, hence the cast.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    // The least value that needs this length. C0 80 decodes to 0, below 0x80, so the range check
    // after the loop refuses it.
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    // Must come before the loop, which reads text[at + i] unchecked. The subtraction cannot wrap,
    // because at is inside text.
    if (text.size() - at < length) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(next)) {
            ++at;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    // Four bytes can spell values up to 0x1FFFFF, so the upper limit needs its own test: F4 90 80
    // 80 gives 0x110000.
    if (value < smallest || value > 0x10FFFF) {
        ++at;
        return kReplacement;
    }
    at += length;
    // A surrogate comes through as the unit it spells (see the header), paired or not.
    return value;
}

template <typename Unit>
std::basic_string<Unit> ToUtf16(std::string_view utf8) {
    std::basic_string<Unit> result;
    // Enough for any input: no byte yields more than one unit, and four bytes yield at most two.
    result.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = DecodeAt(utf8, at);
        if (c < 0x10000) {
            result.push_back(static_cast<Unit>(c));
        } else {
            // U+1F600 less 0x10000 is 0xF600: its high bits 0x3D give D83D, its low ten bits 0x200
            // give DE00.
            result.push_back(static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10)));
            result.push_back(static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return result;
}

// c must be at most U+10FFFF. U+3042 becomes E3 81 82; a lone surrogate takes the three-byte
// branch too, D800 becoming ED A0 80.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

template <typename Unit>
std::string FromUtf16(std::basic_string_view<Unit> utf16) {
    std::string result;
    // A unit needs at most three bytes, and a pair takes four for its two units.
    result.reserve(utf16.size() * 3);
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        const auto unit = static_cast<std::uint16_t>(utf16[at]);
        char32_t c = unit;
        // If no low surrogate follows, c stays the lone unit and the next unit is read afresh in
        // its own turn.
        if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < utf16.size()) {
            const auto low = static_cast<std::uint16_t>(utf16[at + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
                ++at;
            }
        }
        AppendUtf8(result, c);
    }
    return result;
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) { return ToUtf16<char16_t>(utf8); }

std::string Utf8FromUtf16(std::u16string_view utf16) { return FromUtf16(utf16); }

#if defined(_WIN32)
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is a UTF-16 unit on Windows");

std::wstring WideFromUtf8(std::string_view utf8) { return ToUtf16<wchar_t>(utf8); }

std::string Utf8FromWide(std::wstring_view wide) { return FromUtf16(wide); }
#endif

}  // namespace morvantel
