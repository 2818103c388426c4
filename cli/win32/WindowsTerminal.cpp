// Terminal.h on Windows. A console shows UTF-16 whatever its code page, while bytes written to it
// would be read in that code page (932 on a Japanese system) and UTF-8 would come out garbled; a
// pipe or file gets UTF-8, which is what the program's texts are and what tools reading them
// expect, the same bytes as the POSIX program writes.
#include <algorithm>

#include "cli/Terminal.h"
#include "engine/files/win32/WinApi.h"
#include "engine/unicode/Utf16.h"

namespace morvantel::cli {
namespace {

// Consoles of older Windows versions refuse a single write of much more than 64 KiB, so longer
// texts go in pieces; the program's texts are far shorter.
constexpr std::size_t kConsoleChunk = 8192;

bool WriteToConsole(HANDLE console, std::wstring_view text) {
    while (!text.empty()) {
        DWORD put = 0;
        if (!::WriteConsoleW(console, text.data(),
                             static_cast<DWORD>(std::min(text.size(), kConsoleChunk)), &put,
                             nullptr) ||
            put == 0) {
            return false;
        }
        text.remove_prefix(put);
    }
    return true;
}

bool WriteBytes(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
            put == 0) {
            return false;
        }
        bytes.remove_prefix(put);
    }
    return true;
}

}  // namespace

bool WriteText(StandardText stream, std::string_view utf8) {
    const HANDLE handle =
        ::GetStdHandle(stream == StandardText::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Only a console has a console mode.
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        return WriteToConsole(handle, WideFromUtf8(utf8));
    }
    return WriteBytes(handle, utf8);
}

bool OutputShowsColour() {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return false;
    }
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

texts::Language UserLanguage() {
    return texts::LanguageFromWindowsLanguageId(::GetUserDefaultUILanguage());
}

}  // namespace morvantel::cli
