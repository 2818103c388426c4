// The toolkit's lifetime, the program's path and its message loop.
#include "common/Backend.h"
#include "engine/unicode/Utf16.h"
#include "win32/Win32Internal.h"

namespace morvantel::platform {

namespace win32 {

std::wstring Wide(std::string_view utf8) { return WideFromUtf8(utf8); }

std::string Utf8(std::wstring_view wide) { return Utf8FromWide(wide); }

HINSTANCE ProgramInstance() { return ::GetModuleHandleW(nullptr); }

}  // namespace win32

namespace backend {

texts::Language UserLanguage() {
    // The display language, not the locale of formats: a user may read English menus and still
    // write dates the Japanese way, and the program's texts belong with the menus.
    return texts::LanguageFromWindowsLanguageId(::GetUserDefaultUILanguage());
}

bool StartToolkit(int& /*argc*/, char** /*argv*/) {
    // A file that cannot be opened or a drive without a medium is reported by the program as a
    // failed open, never by a box of the system's that would stop the conversion halfway.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The visual style of the common controls, which the manifest asks for, is ready once they
    // are initialised. The dialog's own controls are the system's basic ones, so a failure here
    // (an older library without the standard classes) leaves nothing unusable.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);
    return true;
}

void StopToolkit() {
    win32::CloseHelpViewer();
    win32::ReleaseIcons();
}

std::string ModulePath() {
    // The path's length is not known in advance; the buffer grows until the whole path fits,
    // which GetModuleFileNameW tells by leaving room for its closing zero.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return win32::Utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

int RunMessageLoop() {
    MSG message{};
    BOOL got = 0;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) {
            return 1;
        }
        win32::ProcessMessage(message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace backend
}  // namespace morvantel::platform
