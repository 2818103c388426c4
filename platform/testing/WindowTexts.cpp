// A helper of the Windows program's end-to-end test: prints every visible top-level window of the
// session with the texts of its controls, so that a script can read what the program's message
// boxes and choosers say. One line per window, "window<TAB>class<TAB>title", and one per visible
// control with text, "<TAB>class<TAB>text", all in UTF-8.
#include <string>

#include "win32/Win32Internal.h"

namespace {

namespace win32 = morvantel::platform::win32;

std::string ClassName(::HWND window) {
    wchar_t name[64] = {};
    const int length = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return win32::Utf8(std::wstring_view(name, static_cast<std::size_t>(length > 0 ? length : 0)));
}

// The text a control shows: a list-only combo box shows its chosen entry, which is no window text.
std::string ShownText(::HWND control, const std::string& className) {
    if (className == "ComboBox") {
        const LRESULT chosen = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
        const LRESULT length = ::SendMessageW(control, CB_GETLBTEXTLEN, chosen, 0);
        if (chosen != CB_ERR && length != CB_ERR) {
            std::wstring entry(static_cast<std::size_t>(length) + 1, L'\0');
            ::SendMessageW(control, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(entry.data()));
            entry.resize(static_cast<std::size_t>(length));
            return win32::Utf8(entry);
        }
    }
    return win32::WindowText(control);
}

BOOL CALLBACK AddControl(::HWND control, LPARAM lParam) {
    if (!::IsWindowVisible(control)) {
        return TRUE;
    }
    auto& out = *reinterpret_cast<std::string*>(lParam);
    const std::string className = ClassName(control);
    if (std::string text = ShownText(control, className); !text.empty()) {
        out += "\t" + className + "\t" + text + "\n";
    }
    return TRUE;
}

BOOL CALLBACK AddWindow(::HWND window, LPARAM lParam) {
    if (!::IsWindowVisible(window)) {
        return TRUE;
    }
    auto& out = *reinterpret_cast<std::string*>(lParam);
    out += "window\t" + ClassName(window) + "\t" + win32::WindowText(window) + "\n";
    ::EnumChildWindows(window, &AddControl, lParam);
    return TRUE;
}

}  // namespace

int main() {
    std::string out;
    ::EnumWindows(&AddWindow, reinterpret_cast<LPARAM>(&out));
    // The bytes go out as they are: the console's code page must not touch the UTF-8.
    DWORD written = 0;
    const BOOL ok = ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), out.data(),
                                static_cast<DWORD>(out.size()), &written, nullptr);
    return ok && written == out.size() ? 0 : 1;
}
