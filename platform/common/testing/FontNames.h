// Reads a font's own English family name, for the test drivers of both backends. Fonts carry
// their family name in several languages, and the toolkits report the one of the user's locale
// ("IPA Pゴシック" under a Japanese locale, "IPAPGothic" under any other); the name that the font
// file gives for US English names the same family under every locale, so that a test can check
// which font the dialog is drawn with whatever language it runs in.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace morvantel::platform::testing {

// The family name (name 1) for Windows, Unicode, US English (platform 3, encoding 1, language
// 0x0409) out of a font's naming table ("name") as the font file holds it; empty when the table
// has no such record or is cut short.
inline std::u16string EnglishFamilyName(std::span<const unsigned char> table) {
    // Every number of the table is big-endian; one that would lie beyond the table reads as 0.
    const auto at = [&table](std::size_t offset) -> unsigned {
        return offset + 1 < table.size() ? (table[offset] << 8) | table[offset + 1] : 0;
    };
    const unsigned count = at(2);
    const unsigned strings = at(4);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t record = 6 + std::size_t{i} * 12;
        const bool windowsUnicode = at(record) == 3 && at(record + 2) == 1;
        if (!windowsUnicode || at(record + 4) != 0x0409 || at(record + 6) != 1) {
            continue;
        }
        const std::size_t start = std::size_t{strings} + at(record + 10);
        const std::size_t length = at(record + 8);
        std::u16string name;
        for (std::size_t unit = 0; unit + 1 < length; unit += 2) {
            name += static_cast<char16_t>(at(start + unit));
        }
        return name;
    }
    return {};
}

}  // namespace morvantel::platform::testing
