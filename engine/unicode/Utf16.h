// Conversions between the program's UTF-8 text and the UTF-16 of the Windows API, in one place.
//
// Inside the program every path and message is a UTF-8 std::string; on Windows they turn into
// UTF-16 only at the call that hands them to the system, and text from the system (arguments,
// names) turns into UTF-8 as soon as it arrives.
//
// Windows file names are sequences of 16-bit units that need not be valid UTF-16: a name may hold
// a surrogate without its partner. So that such a file can still be named, a lone surrogate is
// carried in UTF-8 as the three bytes its code point would take (the form known as WTF-8) and
// comes back as the same unit. Everything else is strict: a byte sequence that is not UTF-8
// (a stray continuation byte, an overlong or cut-off sequence, a value past U+10FFFF) becomes one
// U+FFFD per byte that cannot start a character, so the result is always a well-formed string.
#pragma once

#include <string>
#include <string_view>

namespace morvantel {

std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

#if defined(_WIN32)
// The same conversions for the W functions, whose wchar_t is a UTF-16 unit on Windows.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
#endif

}  // namespace morvantel
