// A helper of the Windows tests: prints every visible top-level window of the session with the
// texts of its controls, so that a script can read what the program's message boxes and choosers,
// and the installer's pages, say. One line per window, "window<TAB>class<TAB>title", and one per
// visible control with text, "<TAB>class<TAB>text", all in UTF-8; a text may run over several
// lines.
#include <string>

#include "win32/Win32Internal.h"

namespace {

namespace win32 = morvantel::platform::win32;

std::string ClassName(::HWND window) {
    wchar_t name[64] = {};
    const int length = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return win32::Utf8(std::wstring_view(name, static_cast<std::size_t>(length > 0 ? length : 0)));
}

// The text of a control, asked of the control itself. GetWindowText would not do: for a window of
// another process it gives only the caption that the system keeps, which an edit control (the
// installer's licence among them) leaves empty. A control that does not answer within a few
// seconds gives no text rather than holding up the script.
std::string SentText(::HWND control) {
    constexpr UINT kTimeoutMs = 5000;
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs,
                               &length) ||
        length == 0) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(control, WM_GETTEXT, text.size(),
                               reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, kTimeoutMs,
                               &copied)) {
        return {};
    }
    text.resize(copied < length ? copied : length);
    return win32::Utf8(text);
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
    return SentText(control);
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
