// A helper of the Windows packages' test: prints every visible top-level window of the session
// with the texts of its visible controls, so that a script can read what the installer's pages
// show. One line per window, "window<TAB>class<TAB>title", and one per control with text,
// "<TAB>class<TAB>text", all in UTF-8; a text may run over several lines.
//
// The texts are asked of each control with WM_GETTEXT. GetWindowText would not do: for a window
// of another process it gives only the caption kept by the system, which an edit control, the
// installer's licence among them, leaves empty.
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

std::string ClassName(::HWND window) {
    wchar_t name[64] = {};
    const int length = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return Utf8(std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0)));
}

// A window that does not answer within a few seconds gives no text rather than holding up the
// script.
std::string Text(::HWND window) {
    constexpr UINT kTimeoutMs = 5000;
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs,
                               &length) ||
        length == 0) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(),
                               reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, kTimeoutMs,
                               &copied)) {
        return {};
    }
    text.resize(copied < length ? copied : length);
    return Utf8(text);
}

BOOL CALLBACK AddControl(::HWND control, LPARAM lParam) {
    if (::IsWindowVisible(control)) {
        if (std::string text = Text(control); !text.empty()) {
            *reinterpret_cast<std::string*>(lParam) +=
                "\t" + ClassName(control) + "\t" + text + "\n";
        }
    }
    return TRUE;
}

BOOL CALLBACK AddWindow(::HWND window, LPARAM lParam) {
    if (::IsWindowVisible(window)) {
        *reinterpret_cast<std::string*>(lParam) +=
            "window\t" + ClassName(window) + "\t" + Text(window) + "\n";
        ::EnumChildWindows(window, &AddControl, lParam);
    }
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
