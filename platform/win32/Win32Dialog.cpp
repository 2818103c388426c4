// Dialog windows from templates, and the window operations of CWnd, over the Windows dialog
// manager: the template is written out as the system's own extended dialog template, so that the
// system computes the dialog units from the font and runs real controls with their usual keys.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "common/Backend.h"
#include "platform/WinApp.h"
#include "win32/Win32Internal.h"

namespace morvantel::platform {

namespace {

std::vector<WindowHandle*> g_running;
int g_modalRunsStarted = 0;

// The predefined window classes of the dialog manager, by their ordinal numbers.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kEditClass = 0x0081;
constexpr std::uint16_t kStaticClass = 0x0082;

// Builds an extended dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items) in memory.
// The format is a sequence of 16-bit words, with each item starting on a 32-bit boundary;
// std::vector's storage is aligned for any scalar, so the start of the buffer is such a boundary.
class TemplateWriter {
public:
    void Word(std::uint16_t value) { m_words.push_back(value); }
    void DWord(std::uint32_t value) {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    void Short(int value) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
    void TwoBytes(std::uint8_t first, std::uint8_t second) {
        Word(static_cast<std::uint16_t>(first | (second << 8)));
    }
    void Text(std::string_view utf8) {
        for (const wchar_t unit : win32::Wide(utf8)) {
            Word(static_cast<std::uint16_t>(unit));
        }
        Word(0);
    }
    void AlignToDWord() {
        if (m_words.size() % 2 != 0) {
            Word(0);
        }
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    std::vector<std::uint16_t> m_words;
};

std::uint16_t ClassOrdinal(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button:
            return kButtonClass;
        case ControlClass::Edit:
            return kEditClass;
        case ControlClass::Static:
            return kStaticClass;
    }
    return 0;
}

TemplateWriter WriteTemplate(const DialogTemplate& source) {
    TemplateWriter out;
    out.Word(1);       // version of the extended format
    out.Word(0xFFFF);  // its signature
    out.DWord(0);      // help id: the layer gives the dialog's help context itself
    out.DWord(source.exStyle);
    // The window is created hidden whatever the template says; RunModal shows it once it is
    // centred and ready.
    out.DWord(source.style & ~WS_VISIBLE);
    out.Word(static_cast<std::uint16_t>(source.controls.size()));
    out.Short(source.x);
    out.Short(source.y);
    out.Short(source.cx);
    out.Short(source.cy);
    out.Word(0);  // no menu
    out.Word(0);  // the dialog manager's own window class
    out.Text(source.caption);
    if ((source.style & DS_SETFONT) != 0) {
        out.Word(static_cast<std::uint16_t>(source.font.pointSize));
        out.Word(static_cast<std::uint16_t>(source.font.weight));
        out.TwoBytes(source.font.italic ? 1 : 0, static_cast<std::uint8_t>(source.font.charSet));
        out.Text(source.font.face);
    }

    for (const ControlTemplate& control : source.controls) {
        out.AlignToDWord();
        out.DWord(0);  // help id
        out.DWord(0);  // extended style
        out.DWord(control.style | WS_CHILD | WS_VISIBLE);
        out.Short(control.x);
        out.Short(control.y);
        out.Short(control.cx);
        out.Short(control.cy);
        out.DWord(static_cast<std::uint32_t>(control.id));
        out.Word(0xFFFF);  // a predefined class by ordinal follows
        out.Word(ClassOrdinal(control.controlClass));
        out.Text(control.text.Get());
        out.Word(0);  // no creation data
    }
    return out;
}

WindowHandle* FromHwnd(::HWND window) {
    return reinterpret_cast<WindowHandle*>(::GetWindowLongPtrW(window, DWLP_USER));
}

void Dispatch(WindowHandle& window, int id) {
    AfxCallHandler(CommandOrigin::Control, [&window, id] { window.owner.OnCmdMsg(id); });
}

void OnCommand(WindowHandle& window, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != BN_CLICKED) {
        return;  // an edit field's notifications are no commands
    }
    // Ids travel as 16 bits; IDC_STATIC comes back as 0xFFFF.
    const int id = static_cast<std::int16_t>(LOWORD(wParam));
    if (lParam != 0) {
        const ControlTemplate* source = window.Source(id);
        if (source != nullptr && IsRadioButton(*source)) {
            // A click or an arrow key has moved the check within a group.
            window.UpdateRadioTabStops();
            return;
        }
        if (source == nullptr || !IsPushButton(*source)) {
            return;
        }
    }
    // A push button, or the dialog manager's IDOK and IDCANCEL for Enter and Esc.
    Dispatch(window, id);
}

INT_PTR OnPaintMessage(WindowHandle& window) {
    window.painting = true;
    window.painted = false;
    window.defaultRequested = false;
    AfxCallHandler(CommandOrigin::Control, [&window] { window.owner.OnPaint(); });
    window.painting = false;
    if (window.defaultRequested) {
        return FALSE;  // the dialog manager draws the window as usual
    }
    if (!window.painted) {
        // A handler that drew nothing must not be asked again and again for the same area.
        ::ValidateRect(window.Hwnd(), nullptr);
    }
    return TRUE;
}

INT_PTR CALLBACK DialogProc(::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        // The layer puts the focus itself once OnInitDialog has run.
        return FALSE;
    }
    WindowHandle* window = FromHwnd(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            OnCommand(*window, wParam, lParam);
            return TRUE;
        case WM_CLOSE:
            // The close box and the system menu's close command.
            Dispatch(*window, IDCANCEL);
            return TRUE;
        case WM_HELP:
            // F1 alone is taken from the loop before it reaches a window (see IsHelpKey). What
            // still arrives here is F1 with Shift or Ctrl in one of the controls, or the help
            // request of a chooser; neither asks for a topic.
            return TRUE;
        case WM_PAINT:
            return OnPaintMessage(*window);
        case WM_QUERYDRAGICON: {
            HICON icon = nullptr;
            AfxCallHandler(CommandOrigin::Control,
                           [window, &icon] { icon = window->owner.OnQueryDragIcon(); });
            // One of the messages whose answer is the dialog procedure's return value.
            return reinterpret_cast<INT_PTR>(icon != nullptr ? icon->big : nullptr);
        }
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
            return FALSE;
        default:
            return FALSE;
    }
}

// Centres the window over its owner when the owner is on screen, or else in the work area of
// the monitor it is on, and keeps it inside that work area.
void Centre(::HWND window, ::HWND owner) {
    RECT frame{};
    ::GetWindowRect(window, &frame);
    const bool overOwner = owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(overOwner ? owner : window, MONITOR_DEFAULTTOPRIMARY),
                      &monitor);
    const RECT work = monitor.rcWork;
    RECT around = work;
    if (overOwner) {
        ::GetWindowRect(owner, &around);
    }
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FocusNow(::HWND dialog, ::HWND control) {
    // The dialog manager's own way: it also moves the default button's look and selects the
    // text of an edit field, as the Tab key does.
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

}  // namespace

const ControlTemplate* WindowHandle::Source(int id) const {
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

::HWND WindowHandle::Control(int id) const {
    return Source(id) != nullptr ? ::GetDlgItem(Hwnd(), id) : nullptr;
}

void WindowHandle::UpdateRadioTabStops() const {
    const auto controls = dialogTemplate.controls;
    std::size_t start = 0;
    while (start < controls.size()) {
        std::size_t end = start + 1;
        while (end < controls.size() && (controls[end].style & WS_GROUP) == 0) {
            ++end;
        }
        std::vector<::HWND> radios;
        ::HWND stop = nullptr;
        for (std::size_t i = start; i < end; ++i) {
            if (!IsRadioButton(controls[i]) ||
                (controls[i].style & BS_TYPEMASK) != BS_AUTORADIOBUTTON) {
                continue;
            }
            ::HWND radio = ::GetDlgItem(Hwnd(), controls[i].id);
            if (radio == nullptr) {
                continue;
            }
            radios.push_back(radio);
            if (stop == nullptr && ::SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                stop = radio;
            }
        }
        if (stop == nullptr && !radios.empty()) {
            stop = radios.front();
        }
        for (::HWND radio : radios) {
            const LONG_PTR style = ::GetWindowLongPtrW(radio, GWL_STYLE);
            const LONG_PTR wanted =
                radio == stop ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP});
            if (wanted != style) {
                ::SetWindowLongPtrW(radio, GWL_STYLE, wanted);
            }
        }
        start = end;
    }
}

namespace win32 {

bool IsHelpKey(const MSG& message) {
    const auto down = [](int key) { return (::GetKeyState(key) & 0x8000) != 0; };
    return message.message == WM_KEYDOWN && message.wParam == VK_F1 && !down(VK_SHIFT) &&
           !down(VK_CONTROL) && !down(VK_MENU);
}

bool IsLayerDialog(::HWND window) {
    return ::GetWindowLongPtrW(window, DWLP_DLGPROC) == reinterpret_cast<LONG_PTR>(&DialogProc) &&
           FromHwnd(window) != nullptr;
}

void ProcessMessage(MSG& message) {
    ::HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && IsLayerDialog(root)) {
        if (IsHelpKey(message)) {
            AfxSendHelpCommand();
            return;
        }
        if (::IsDialogMessageW(root, &message)) {
            return;
        }
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

::HWND OwnerWindow(CWnd* owner) {
    if (owner == nullptr) {
        if (CWinApp* app = AfxGetApp()) {
            owner = app->m_pMainWnd;
        }
    }
    HWND window = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    return window != nullptr ? window->Hwnd() : nullptr;
}

const std::vector<WindowHandle*>& RunningDialogs() { return g_running; }

int ModalRunsStarted() { return g_modalRunsStarted; }

std::string WindowText(::HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return Utf8(text);
}

}  // namespace win32

namespace backend {

HWND CreateDialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate) {
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.controlClass != ControlClass::Button &&
            control.controlClass != ControlClass::Static &&
            control.controlClass != ControlClass::Edit) {
            return nullptr;
        }
    }
    ::HWND parent = nullptr;
    if (CWnd* parentWnd = dialog.GetParent(); parentWnd != nullptr) {
        if (HWND parentWindow = parentWnd->GetSafeHwnd()) {
            parent = parentWindow->Hwnd();
        }
    }
    const TemplateWriter written = WriteTemplate(dialogTemplate);
    auto window = std::make_unique<WindowHandle>(dialog, dialogTemplate);
    ::HWND created =
        ::CreateDialogIndirectParamW(win32::ProgramInstance(), written.Get(), parent, &DialogProc,
                                     reinterpret_cast<LPARAM>(window.get()));
    if (created == nullptr) {
        return nullptr;
    }
    window->window.Reset(created);
    window->UpdateRadioTabStops();
    return window.release();
}

int RunModal(HWND window) {
    ++g_modalRunsStarted;
    ::HWND hwnd = window->Hwnd();
    ::HWND owner = ::GetWindow(hwnd, GW_OWNER);
    Centre(hwnd, owner);
    const bool disableOwner = owner != nullptr && ::IsWindowEnabled(owner);
    if (disableOwner) {
        ::EnableWindow(owner, FALSE);
    }
    window->running = true;
    window->ended = false;
    g_running.push_back(window);

    ::ShowWindow(hwnd, SW_SHOW);
    ::SetForegroundWindow(hwnd);
    if (window->pendingFocus != nullptr) {
        FocusNow(hwnd, std::exchange(window->pendingFocus, nullptr));
    }

    MSG message{};
    while (!window->ended) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // The program is asked to end: the dialog ends as if cancelled, and the request is
            // passed on to the loop outside this one.
            if (got == 0) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
            }
            window->result = IDCANCEL;
            break;
        }
        win32::ProcessMessage(message);
    }

    g_running.erase(std::find(g_running.begin(), g_running.end(), window));
    window->running = false;
    // The owner is enabled before this window disappears, so that the system hands the
    // activation back to it rather than to some other program's window.
    if (disableOwner) {
        ::EnableWindow(owner, TRUE);
    }
    ::ShowWindow(hwnd, SW_HIDE);
    return window->result;
}

void EndModal(HWND window, int result) {
    window->ended = true;
    window->result = result;
    // The loop may be waiting for a message; this one wakes it to see that it has ended.
    ::PostMessageW(window->Hwnd(), WM_NULL, 0, 0);
}

void DestroyDialogWindow(HWND window) {
    // Whatever the window still sends while it is being destroyed finds no dialog behind it.
    ::SetWindowLongPtrW(window->Hwnd(), DWLP_USER, 0);
    window->window.Reset();
    delete window;
}

void FocusFirstTabStop(HWND window) {
    for (const ControlTemplate& control : window->dialogTemplate.controls) {
        if ((control.style & WS_TABSTOP) != 0) {
            FocusControl(window, control.id);
            return;
        }
    }
}

std::string GetControlText(HWND window, int id) {
    ::HWND control = window->Control(id);
    return control != nullptr ? win32::WindowText(control) : std::string();
}

void SetControlText(HWND window, int id, std::string_view text) {
    if (::HWND control = window->Control(id)) {
        ::SetWindowTextW(control, win32::Wide(text).c_str());
    }
}

bool IsButtonChecked(HWND window, int id) {
    const ControlTemplate* source = window->Source(id);
    if (source == nullptr || source->controlClass != ControlClass::Button) {
        return false;
    }
    return ::SendMessageW(window->Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetButtonChecked(HWND window, int id, bool checked) {
    const ControlTemplate* source = window->Source(id);
    if (source == nullptr || source->controlClass != ControlClass::Button) {
        return;
    }
    // BM_SETCHECK changes this button alone, even in a group of automatic radio buttons, so that
    // a group can be shown with no button checked.
    ::SendMessageW(window->Control(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    window->UpdateRadioTabStops();
}

void FocusControl(HWND window, int id) {
    ::HWND control = window->Control(id);
    if (control == nullptr) {
        return;
    }
    if (::IsWindowVisible(window->Hwnd())) {
        FocusNow(window->Hwnd(), control);
    } else {
        window->pendingFocus = control;
    }
}

void SelectAllText(HWND window, int id) {
    const ControlTemplate* source = window->Source(id);
    if (source != nullptr && source->controlClass == ControlClass::Edit) {
        ::SendMessageW(window->Control(id), EM_SETSEL, 0, -1);
    }
}

bool IsMinimized(HWND window) { return ::IsIconic(window->Hwnd()) != FALSE; }

ClientSize GetClientSize(HWND window) {
    RECT client{};
    ::GetClientRect(window->Hwnd(), &client);
    return {client.right - client.left, client.bottom - client.top};
}

HICON SetWindowIcon(HWND window, HICON icon, bool bigIcon) {
    HICON& slot = bigIcon ? window->bigIcon : window->smallIcon;
    HICON previous = std::exchange(slot, icon);
    ::HICON shown = nullptr;
    if (icon != nullptr) {
        shown = bigIcon ? icon->big : icon->little;
    }
    ::SendMessageW(window->Hwnd(), WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                   reinterpret_cast<LPARAM>(shown));
    return previous;
}

HICON GetWindowIcon(HWND window, bool bigIcon) {
    return bigIcon ? window->bigIcon : window->smallIcon;
}

void DefaultProcessing(HWND window) {
    // A dialog procedure asks for the dialog manager's own processing by returning FALSE; the
    // paint request's handler does so when this was asked for. No other message reaches the
    // application with a default of its own.
    window->defaultRequested = true;
}

HDC BeginPaint(HWND window) {
    // BeginPaint outside a paint request would validate the window without drawing it.
    if (!window->painting) {
        return nullptr;
    }
    auto paint = std::make_unique<PaintHandle>();
    paint->dc = ::BeginPaint(window->Hwnd(), &paint->paint);
    if (paint->dc == nullptr) {
        return nullptr;
    }
    window->painted = true;
    return paint.release();
}

void EndPaint(HWND window, HDC paint) {
    ::EndPaint(window->Hwnd(), &paint->paint);
    delete paint;
}

void EraseIconBackground(HWND window, HDC paint) {
    RECT client{};
    ::GetClientRect(window->Hwnd(), &client);
    ::FillRect(paint->dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
}

void DrawIcon(HDC paint, int x, int y, HICON icon) { ::DrawIcon(paint->dc, x, y, icon->big); }

int SystemMetric(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return ::GetSystemMetrics(index);
        default:
            return 0;
    }
}

}  // namespace backend
}  // namespace morvantel::platform
