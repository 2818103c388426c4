// Prints the engine's width of every code point for the comparison with other sources of display
// widths (compare_widths.py): one line "FIRST LAST UTF8 CJK" in hexadecimal and decimal for each
// stretch of code points whose widths in the two UTF-8 models are the same. Surrogates are left
// out: they cannot be encoded in valid UTF-8 and never reach the width function.
#include <cstdio>

#include "engine/unicode/CharacterWidth.h"

int main() {
    using morvantel::CharacterWidth;
    using morvantel::ColumnModel;
    constexpr char32_t kLast = 0x10FFFF;
    const auto surrogate = [](char32_t c) { return c >= 0xD800 && c <= 0xDFFF; };
    std::printf("version %.*s\n", static_cast<int>(morvantel::UnicodeVersion().size()),
                morvantel::UnicodeVersion().data());
    char32_t first = 0;
    while (first <= kLast) {
        if (surrogate(first)) {
            ++first;
            continue;
        }
        const int narrow = CharacterWidth(first, ColumnModel::Utf8);
        const int wide = CharacterWidth(first, ColumnModel::Utf8Cjk);
        char32_t last = first;
        while (last < kLast && !surrogate(last + 1) &&
               CharacterWidth(last + 1, ColumnModel::Utf8) == narrow &&
               CharacterWidth(last + 1, ColumnModel::Utf8Cjk) == wide) {
            ++last;
        }
        std::printf("%lX %lX %d %d\n", static_cast<unsigned long>(first),
                    static_cast<unsigned long>(last), narrow, wide);
        first = last + 1;
    }
    return 0;
}
