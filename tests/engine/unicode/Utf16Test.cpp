#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/unicode/Utf16.h"

namespace morvantel {
namespace {

// Shows a UTF-16 string as its units, for the traces.
std::string Units(std::u16string_view text) {
    std::string shown;
    for (const char16_t unit : text) {
        shown += std::to_string(static_cast<unsigned>(unit)) + ' ';
    }
    return shown;
}

TEST(Utf16, ConvertsBothWaysAtEveryLengthBoundary) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"A\x7F", u"A\x7F"},
        {"\xC2\x80", u"\x80"},
        {"\xDF\xBF", u"\x7FF"},
        {"\xE0\xA0\x80", u"\x800"},
        {"\xEF\xBF\xBF", u"\xFFFF"},
        {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"C:\\入力 ファイル\\ﾃｷｽﾄ.txt", u"C:\\入力 ファイル\\ﾃｷｽﾄ.txt"},
        {"\xF0\x9D\x84\x9E", u"\xD834\xDD1E"},  // a character outside the first 65536
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Units(c.utf16));
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8);
#if defined(_WIN32)
        EXPECT_EQ(WideFromUtf8(c.utf8), std::wstring(c.utf16.begin(), c.utf16.end()));
        EXPECT_EQ(Utf8FromWide(std::wstring(c.utf16.begin(), c.utf16.end())), c.utf8);
#endif
    }
}

TEST(Utf16, EveryUnitSurvivesTheTripThroughUtf8) {
    // A Windows file name may hold any 16-bit unit, a surrogate without its partner included; each
    // must come back as it was, alone and between other characters.
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
        const auto unit = static_cast<char16_t>(value);
        for (const std::u16string& name :
             {std::u16string(1, unit), u"a" + std::u16string(1, unit) + u"\xD800"}) {
            const std::u16string back = Utf16FromUtf8(Utf8FromUtf16(name));
            if (back != name) {
                ADD_FAILURE() << "unit " << value << " comes back as " << Units(back);
                return;
            }
        }
    }
    // A high surrogate after a low one is no pair.
    EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(u"\xDC00\xD800")), u"\xDC00\xD800");
}

TEST(Utf16, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x80", u"\xFFFD"},                      // a continuation byte alone
        {"\xFF\xFE", u"\xFFFD\xFFFD"},            // bytes that start nothing
        {"\xC0\xAF", u"\xFFFD\xFFFD"},            // "/" spelled too long
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},  // the same in three bytes
        {"a\xE3\x81"
         "b",
         u"a\xFFFD\xFFFD"
         u"b"},                                             // a character cut short
        {"\xE3\x81", u"\xFFFD\xFFFD"},                      // cut short by the end
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // past U+10FFFF
        {"\x82\xA0.txt", u"\xFFFD\xFFFD.txt"},              // a name in code page 932
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Units(c.utf16));
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
    }
}

}  // namespace
}  // namespace morvantel
