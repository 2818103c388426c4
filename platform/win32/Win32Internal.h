// Shared by the Win32 backend's files and its test driver; never seen by the application.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "win32/Win32Api.h"

namespace morvantel::platform {

namespace win32 {

// Owns a window that the backend created, destroying it on every path.
class UniqueWindow {
public:
    UniqueWindow() = default;
    explicit UniqueWindow(::HWND window) : m_window(window) {}
    UniqueWindow(UniqueWindow&& other) noexcept
        : m_window(std::exchange(other.m_window, nullptr)) {}
    UniqueWindow& operator=(UniqueWindow&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_window, nullptr));
        }
        return *this;
    }
    UniqueWindow(const UniqueWindow&) = delete;
    UniqueWindow& operator=(const UniqueWindow&) = delete;
    ~UniqueWindow() { Reset(); }

    ::HWND Get() const { return m_window; }
    // Destroys the window held, if any, and takes the one given. A failed DestroyWindow leaves
    // nothing to do: the window belongs to this thread, so it can only fail for one that is gone.
    void Reset(::HWND window = nullptr) {
        if (m_window != nullptr) {
            ::DestroyWindow(m_window);
        }
        m_window = window;
    }

private:
    ::HWND m_window = nullptr;
};

// Owns a loaded library, freeing it on every path.
class UniqueModule {
public:
    UniqueModule() = default;
    explicit UniqueModule(HMODULE module) : m_module(module) {}
    UniqueModule(UniqueModule&& other) noexcept
        : m_module(std::exchange(other.m_module, nullptr)) {}
    UniqueModule& operator=(UniqueModule&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_module, nullptr));
        }
        return *this;
    }
    UniqueModule(const UniqueModule&) = delete;
    UniqueModule& operator=(const UniqueModule&) = delete;
    ~UniqueModule() { Reset(); }

    HMODULE Get() const { return m_module; }
    explicit operator bool() const { return m_module != nullptr; }
    void Reset(HMODULE module = nullptr) {
        if (m_module != nullptr) {
            ::FreeLibrary(m_module);
        }
        m_module = module;
    }

private:
    HMODULE m_module = nullptr;
};

// UTF-8 inside the program, UTF-16 for the W functions; both directions go through the engine's
// one conversion, so that a file name the system hands out comes back to it unchanged.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The text of a window or control, UTF-8.
std::string WindowText(::HWND window);

// The module that holds the program's resources: the executable.
HINSTANCE ProgramInstance();

}  // namespace win32

// The dialog window behind a CDialog, built from its template.
struct WindowHandle {
    WindowHandle(CDialog& dialog, const DialogTemplate& source)
        : owner(dialog), dialogTemplate(source) {}

    ::HWND Hwnd() const { return window.Get(); }
    // The control of the template with the id, or null; its window, or null.
    const ControlTemplate* Source(int id) const;
    ::HWND Control(int id) const;

    // Gives the Tab key's stop in each group of automatic radio buttons to its checked button,
    // or to its first one while none is checked. The template gives its radio buttons no tab
    // stop, which would leave them out of reach of the keyboard altogether.
    void UpdateRadioTabStops() const;

    CDialog& owner;
    const DialogTemplate& dialogTemplate;
    win32::UniqueWindow window;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    // While the window handles a paint request: whether the handler painted (BeginPaint) and
    // whether it asked for the dialog's own drawing (DefaultProcessing).
    bool painting = false;
    bool painted = false;
    bool defaultRequested = false;
    // The control to focus once the window is shown: a hidden window cannot take the focus.
    ::HWND pendingFocus = nullptr;
    bool running = false;  // inside its modal loop
    bool ended = false;    // EndDialog was called; the loop is about to return
    int result = 0;
};

// A loaded icon: the same resource at the sizes of the big icon (SM_CXICON: the task switcher,
// DrawIcon) and the small one (SM_CXSMICON: the title bar), so that neither is scaled from the
// other. Both are shared handles that the system frees with the program. ("small" is a macro of
// the Windows headers, hence "little".)
struct IconHandle {
    ::HICON big = nullptr;
    ::HICON little = nullptr;
};

struct PaintHandle {
    PAINTSTRUCT paint{};
    ::HDC dc = nullptr;
};

namespace win32 {

// The window that owns a window's message boxes and choosers: the window itself, or the main
// window when none is named; null while the program has no window.
::HWND OwnerWindow(CWnd* owner);

// True for a key press of F1 without Shift, Ctrl or Alt: the key that asks for help.
bool IsHelpKey(const MSG& message);

// Whether a top-level window is a dialog of the layer (and not, say, a message box).
bool IsLayerDialog(::HWND window);

// One message of a dialog's modal loop: F1 in a dialog of the layer asks for help, the dialog
// manager gets the keys of its dialogs (Tab, arrows, Enter, Esc), and everything else is
// translated and dispatched.
void ProcessMessage(MSG& message);

// The dialogs whose modal loop is running, innermost last; an ended dialog stays in the list
// until its loop has returned.
const std::vector<WindowHandle*>& RunningDialogs();
// How many modal loops have been started so far.
int ModalRunsStarted();

// Closes every help window and unloads the help viewer's library, if it was loaded.
void CloseHelpViewer();
// The topic that the help viewer was last asked to show ("file.chm::/page.html#anchor"), or the
// compiled help file that was found missing; empty before the first request.
const std::wstring& LastHelpTopic();
// Forgets the loaded icons; their handles are invalid afterwards.
void ReleaseIcons();

}  // namespace win32
}  // namespace morvantel::platform
