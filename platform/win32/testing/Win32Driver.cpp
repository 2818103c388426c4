// Drives the Win32 backend's real dialogs from tests. Keys for a dialog of the layer are fed
// through the same step as its modal loop (the help key, then the dialog manager, then translation
// and dispatch), with the keyboard state set for the modifiers, so that they meet exactly the code
// a real key press meets; buttons are clicked with BM_CLICK and the close box with its system
// command. The system's own message boxes run loops of their own, so keys for them go through
// the system's input as a keyboard's would.
//
// The system's file chooser is driven through its controls, by the ids that the system gives
// them: the file-type list, the file name field and the list view of its shell view.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "common/Backend.h"
#include "common/testing/FontNames.h"
#include "platform/testing/Driver.h"
#include "res/Texts.h"
#include "win32/Win32Internal.h"

namespace morvantel::platform::testing {

namespace {

struct PendingScript {
    std::function<void(CDialog&)> script;
    int run;
    int asked;  // which request for a script this was, counted from 1
};

std::map<UINT_PTR, PendingScript> g_pending;
// The number of the last request for a script.
int g_latestAsked = 0;

// The text and caption of the last box in which the help viewer said that the help file is
// missing.
std::string g_helpBoxText;
std::string g_helpBoxTitle;
HHOOK g_boxHook = nullptr;

WindowHandle* Window(const CDialog& dialog) { return dialog.GetSafeHwnd(); }

// Runs everything that is waiting in the queue through step, the handling of one message by the
// loop that is running: the dialog's modal loop unless said otherwise.
template <class Step>
void Pump(Step step) {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        step(message);
    }
}

void Pump() {
    Pump([](MSG& message) { win32::ProcessMessage(message); });
}

void CALLBACK RunScript(::HWND /*window*/, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
    ::KillTimer(nullptr, timer);
    auto pending = g_pending.extract(timer);
    if (pending.empty()) {
        return;
    }
    const auto& running = win32::RunningDialogs();
    // The script belongs to the very next modal run; should that dialog never have started, it
    // must not be handed to some later test's dialog. Such a later test asks for the same run
    // number, so only the script asked for last may run.
    if (running.empty() || win32::ModalRunsStarted() != pending.mapped().run ||
        pending.mapped().asked != g_latestAsked) {
        return;
    }
    WindowHandle* window = running.back();
    Pump();
    pending.mapped().script(window->owner);
    if (IsRunning(window->owner)) {
        window->owner.EndDialog(kLeftOpen);
    }
}

// The text of a message box: its one static control that holds text (the other shows the icon).
std::string MessageBoxText(::HWND box) {
    for (::HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, static_cast<int>(std::size(className)));
        if (::CompareStringOrdinal(className, -1, L"Static", -1, TRUE) == CSTR_EQUAL) {
            if (std::string text = win32::WindowText(child); !text.empty()) {
                return text;
            }
        }
    }
    return {};
}

// The script for the next message box, and the box that is open while it runs.
std::function<void()> g_boxScript;
::HWND g_openBox = nullptr;
// The same for the next chooser.
std::function<void()> g_chooserScript;
::HWND g_openChooser = nullptr;

// The ids of the choosers' own controls: the file-type list, the file name field (a combo box
// with an edit field in the Explorer form, an edit field in older ones) and the list of files.
constexpr int kChooserTypeList = 0x470;
constexpr int kChooserNameCombo = 0x47C;
constexpr int kChooserNameEdit = 0x480;

// Closes a box or chooser without agreeing: with its No where it asks a question, or else as Esc.
void Decline(::HWND window) {
    const int answer = ::GetDlgItem(window, IDNO) != nullptr ? IDNO : IDCANCEL;
    ::PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(answer), 0);
}

void CALLBACK RunBoxScript(::HWND /*window*/, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
    ::KillTimer(nullptr, timer);
    ::HWND box = g_openBox;
    auto script = std::exchange(g_boxScript, nullptr);
    if (script) {
        script();
    }
    if (box != nullptr && ::IsWindow(box)) {
        Decline(box);
    }
}

void CALLBACK RunChooserScript(::HWND /*window*/, UINT /*message*/, UINT_PTR timer,
                               DWORD /*time*/) {
    ::KillTimer(nullptr, timer);
    ::HWND chooser = g_openChooser;
    auto script = std::exchange(g_chooserScript, nullptr);
    if (script) {
        script();
    }
    if (chooser != nullptr && ::IsWindow(chooser)) {
        Decline(chooser);
    }
}

// A real message box or chooser in a test would wait for a user forever. Once its controls exist,
// each is handed to the script that a test has set for it, from inside its own loop; without a
// script it is read and closed at once, so that the boxes that reach the system (the help
// viewer's word about a missing file) can be checked.
LRESULT CALLBACK CatchSystemDialogs(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG) {
        ::HWND window = call->hwnd;
        wchar_t className[16] = {};
        ::GetClassNameW(window, className, static_cast<int>(std::size(className)));
        if (std::wstring_view(className) == L"#32770" && !win32::IsLayerDialog(window)) {
            const bool chooser = ::GetDlgItem(window, kChooserTypeList) != nullptr;
            if (!chooser &&
                win32::WindowText(window).ends_with(texts::kHelpViewerTitleSuffix.Get())) {
                g_helpBoxText = MessageBoxText(window);
                g_helpBoxTitle = win32::WindowText(window);
            }
            (chooser ? g_openChooser : g_openBox) = window;
            if (chooser && g_chooserScript) {
                ::SetTimer(nullptr, 0, 0, &RunChooserScript);
            } else if (!chooser && g_boxScript) {
                ::SetTimer(nullptr, 0, 0, &RunBoxScript);
            } else {
                Decline(window);
            }
        }
    }
    return ::CallNextHookEx(g_boxHook, code, wParam, lParam);
}

// Holds the keyboard state for a synthetic key press: the modifiers count as held until the
// press is over, for every GetKeyState inside.
class HeldModifiers {
public:
    explicit HeldModifiers(unsigned modifiers) {
        ::GetKeyboardState(m_saved);
        BYTE state[256];
        std::copy(std::begin(m_saved), std::end(m_saved), std::begin(state));
        const auto hold = [&state](int key, bool held) {
            state[key] = held ? static_cast<BYTE>(state[key] | 0x80) : static_cast<BYTE>(0);
        };
        hold(VK_SHIFT, (modifiers & kShift) != 0);
        hold(VK_LSHIFT, (modifiers & kShift) != 0);
        hold(VK_CONTROL, (modifiers & kControl) != 0);
        hold(VK_LCONTROL, (modifiers & kControl) != 0);
        hold(VK_MENU, (modifiers & kAlt) != 0);
        hold(VK_LMENU, (modifiers & kAlt) != 0);
        ::SetKeyboardState(state);
    }
    ~HeldModifiers() { ::SetKeyboardState(m_saved); }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;

private:
    BYTE m_saved[256] = {};
};

// Owns a device context of a window.
class WindowDC {
public:
    explicit WindowDC(::HWND window) : m_window(window), m_dc(::GetDC(window)) {}
    ~WindowDC() {
        if (m_dc != nullptr) {
            ::ReleaseDC(m_window, m_dc);
        }
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ::HDC Get() const { return m_dc; }

private:
    ::HWND m_window;
    ::HDC m_dc;
};

// The English family name of the font selected into the device context (see FontNames.h); empty
// when the font has none.
std::string EnglishFamilyName(::HDC dc) {
    // Table tags are read by GetFontData as four bytes in file order.
    constexpr DWORD kNameTable = 'n' | ('a' << 8) | ('m' << 16) | (static_cast<DWORD>('e') << 24);
    const DWORD size = ::GetFontData(dc, kNameTable, 0, nullptr, 0);
    if (size == GDI_ERROR || size < 6) {
        return {};
    }
    std::vector<unsigned char> table(size);
    if (::GetFontData(dc, kNameTable, 0, table.data(), size) != size) {
        return {};
    }
    const std::u16string name = testing::EnglishFamilyName(table);
    return win32::Utf8(std::wstring(name.begin(), name.end()));
}

UINT VirtualKey(Key key) {
    switch (key) {
        case Key::Enter:
            return VK_RETURN;
        case Key::Escape:
            return VK_ESCAPE;
        case Key::Tab:
            return VK_TAB;
        case Key::Down:
            return VK_DOWN;
        case Key::F1:
            return VK_F1;
    }
    return 0;
}

// A key press and release as the system queues them for the window, with the modifiers held; each
// message goes through step, the loop's handling of one message.
template <class Step>
void Press(::HWND target, Key key, unsigned modifiers, Step step) {
    const UINT virtualKey = VirtualKey(key);
    const HeldModifiers held(modifiers);
    // With Alt held, the system sends a key as a system key, which dialogs leave to the menu.
    const bool alt = (modifiers & kAlt) != 0;
    const UINT scanCode = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    const LPARAM down = 1 | static_cast<LPARAM>(scanCode << 16) | (alt ? (LPARAM{1} << 29) : 0);
    const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);

    MSG press{};
    press.hwnd = target;
    press.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    press.wParam = virtualKey;
    press.lParam = down;
    step(press);
    Pump(step);
    // The key press may have ended the dialog or moved the focus; the release goes where the
    // focus is now, as the system would send it.
    MSG release = press;
    release.message = alt ? WM_SYSKEYUP : WM_KEYUP;
    release.lParam = up;
    if (::HWND now = ::GetFocus(); now != nullptr) {
        release.hwnd = now;
    }
    step(release);
    Pump(step);
}

}  // namespace

void EnsureToolkit() {
    static bool started = false;
    if (started) {
        return;
    }
    static int argc = 1;
    static char name[] = "morvantel-test";
    static char* argv[] = {name, nullptr};
    // As the program does, in the display language of the system the test runs on.
    texts::SetLanguage(backend::UserLanguage());
    started = backend::StartToolkit(argc, argv);
    // Like the toolkit, the hook stays for the whole test program; the system removes it when the
    // thread ends.
    g_boxHook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &CatchSystemDialogs, nullptr,
                                    ::GetCurrentThreadId());
}

void WhenModal(std::function<void(CDialog&)> script) {
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 0, &RunScript);
    if (timer != 0) {
        g_pending[timer] = {std::move(script), win32::ModalRunsStarted() + 1, ++g_latestAsked};
    }
}

void PressKey(CDialog& dialog, Key key, unsigned modifiers) {
    WindowHandle* window = Window(dialog);
    ::HWND focus = ::GetFocus();
    ::HWND target = focus != nullptr && ::IsChild(window->Hwnd(), focus) ? focus : window->Hwnd();
    Press(target, key, modifiers, [](MSG& message) { win32::ProcessMessage(message); });
}

void ClickButton(CDialog& dialog, int id) {
    if (::HWND button = Window(dialog)->Control(id)) {
        ::SendMessageW(button, BM_CLICK, 0, 0);
        Pump();
    }
}

void ClickCloseBox(CDialog& dialog) {
    ::SendMessageW(Window(dialog)->Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
}

void ReplaceEditText(CDialog& dialog, int id, const std::string& text) {
    if (::HWND edit = Window(dialog)->Control(id)) {
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        const std::wstring wide = win32::Wide(text);
        ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    }
}

bool IsRunning(const CDialog& dialog) {
    const auto& running = win32::RunningDialogs();
    const WindowHandle* window = Window(dialog);
    return window != nullptr && !window->ended &&
           std::find(running.begin(), running.end(), window) != running.end();
}

bool IsDefaultButton(const CDialog& dialog, int id) {
    const LRESULT answer = ::SendMessageW(Window(dialog)->Hwnd(), DM_GETDEFID, 0, 0);
    return HIWORD(answer) == DC_HASDEFID && static_cast<std::int16_t>(LOWORD(answer)) == id;
}

int FocusedControlId(const CDialog& dialog) {
    ::HWND dialogWindow = Window(dialog)->Hwnd();
    ::HWND focus = ::GetFocus();
    while (focus != nullptr && ::GetParent(focus) != dialogWindow) {
        focus = ::GetParent(focus);
    }
    return focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
}

std::string SelectedText(const CDialog& dialog, int id) {
    ::HWND edit = Window(dialog)->Control(id);
    if (edit == nullptr) {
        return {};
    }
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    const std::wstring text = win32::Wide(win32::WindowText(edit));
    if (start >= end || end > text.size()) {
        return {};
    }
    return win32::Utf8(std::wstring_view(text).substr(start, end - start));
}

Geometry ControlGeometry(const CDialog& dialog, int id) {
    ::HWND control = Window(dialog)->Control(id);
    if (control == nullptr) {
        return {};
    }
    RECT rect{};
    ::GetWindowRect(control, &rect);
    // From screen coordinates (no window) to the dialog's client area.
    ::MapWindowPoints(nullptr, Window(dialog)->Hwnd(), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

Geometry ClientGeometry(const CDialog& dialog) {
    RECT rect{};
    ::GetClientRect(Window(dialog)->Hwnd(), &rect);
    return {0, 0, rect.right, rect.bottom};
}

std::pair<int, int> DialogBaseUnits(const CDialog& dialog) {
    // Four horizontal and eight vertical dialog units are one base unit each way.
    RECT rect{0, 0, 4, 8};
    ::MapDialogRect(Window(dialog)->Hwnd(), &rect);
    return {rect.right, rect.bottom};
}

namespace {

// The family of the font that a window's text is drawn with.
std::string FontFamily(::HWND window) {
    auto* font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    if (font == nullptr) {
        return {};
    }
    // The family of the physical font that the window's font maps to when drawing. The face name
    // of the font itself (GetObjectW, or GetTextFaceW) stays the one asked for, even where the
    // system substitutes another face for it, and the system's other names for the family are
    // those of the user's language; the font file's own English name is the one that names the
    // same family everywhere.
    const WindowDC dc(window);
    const HGDIOBJ previous = ::SelectObject(dc.Get(), font);
    const std::string family = EnglishFamilyName(dc.Get());
    ::SelectObject(dc.Get(), previous);
    return family;
}

}  // namespace

bool TextFitsItsControl(const CDialog& dialog, int id) {
    ::HWND control = Window(dialog)->Control(id);
    if (control == nullptr) {
        return false;
    }
    const WindowDC dc(control);
    auto* font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = ::SelectObject(dc.Get(), font);
    // The text's width on one line as the control draws it, a mnemonic's "&" left out.
    const std::wstring text = win32::Wide(win32::WindowText(control));
    RECT extent{};
    ::DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent,
                DT_CALCRECT | DT_SINGLELINE);
    // A radio button draws its circle, as wide as a menu's check mark, and a gap of about half a
    // digit's width before its text; a push button its frame on each side.
    SIZE digit{};
    ::GetTextExtentPoint32W(dc.Get(), L"0", 1, &digit);
    ::SelectObject(dc.Get(), previous);
    RECT client{};
    ::GetClientRect(control, &client);
    long room = client.right;
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, static_cast<int>(std::size(className)));
    if (::CompareStringOrdinal(className, -1, L"Button", -1, TRUE) == CSTR_EQUAL) {
        const LONG type = ::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            room -= ::GetSystemMetrics(SM_CXMENUCHECK) + (digit.cx + 1) / 2;
        } else {
            room -= 2 * (::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXBORDER));
        }
    }
    return extent.right - extent.left <= room;
}

std::string DialogFontFamily(const CDialog& dialog) { return FontFamily(Window(dialog)->Hwnd()); }

::HWND OpenChooser() {
    ::HWND chooser = g_openChooser;
    return chooser != nullptr && ::IsWindow(chooser) && ::IsWindowVisible(chooser) ? chooser
                                                                                   : nullptr;
}

// The list of files: the list view inside the chooser's shell view.
::HWND ChooserFileList(::HWND chooser) {
    ::HWND view = ::FindWindowExW(chooser, nullptr, L"SHELLDLL_DefView", nullptr);
    return view != nullptr ? ::FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
}

::HWND ChooserNameField(::HWND chooser) {
    ::HWND field = ::GetDlgItem(chooser, kChooserNameCombo);
    return field != nullptr ? field : ::GetDlgItem(chooser, kChooserNameEdit);
}

void PumpChooser() {
    Pump([](MSG& message) {
        ::HWND chooser = OpenChooser();
        if (chooser == nullptr || !::IsDialogMessageW(chooser, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    });
}

void WhenChooserOpen(std::function<void()> script) { g_chooserScript = std::move(script); }

std::string ChooserTitle() {
    ::HWND chooser = OpenChooser();
    return chooser != nullptr ? win32::WindowText(chooser) : std::string();
}

std::string ChooserFontFamily() {
    ::HWND chooser = OpenChooser();
    return chooser != nullptr ? FontFamily(chooser) : std::string();
}

std::vector<std::string> ChooserFilterLabels() {
    std::vector<std::string> labels;
    ::HWND chooser = OpenChooser();
    ::HWND list = chooser != nullptr ? ::GetDlgItem(chooser, kChooserTypeList) : nullptr;
    if (list == nullptr) {
        return labels;
    }
    const LRESULT count = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = ::SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring label(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        ::SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(label.data()));
        label.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
        labels.push_back(win32::Utf8(label));
    }
    return labels;
}

void PickChooserFilter(int index) {
    ::HWND chooser = OpenChooser();
    ::HWND list = chooser != nullptr ? ::GetDlgItem(chooser, kChooserTypeList) : nullptr;
    if (list == nullptr) {
        return;
    }
    // As a pick with the mouse: the list changes, then tells its dialog that the choice changed
    // and that it was made.
    ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    for (const int notification : {CBN_SELCHANGE, CBN_SELENDOK}) {
        ::SendMessageW(chooser, WM_COMMAND, MAKEWPARAM(kChooserTypeList, notification),
                       reinterpret_cast<LPARAM>(list));
    }
    PumpChooser();
}

bool WaitForChooserListing(std::size_t count) {
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (::GetTickCount64() < deadline) {
        if (ChooserListing().size() >= count) {
            return true;
        }
        PumpChooser();
        ::Sleep(10);
    }
    return false;
}

std::vector<std::string> ChooserListing() {
    std::vector<std::string> names;
    ::HWND chooser = OpenChooser();
    ::HWND list = chooser != nullptr ? ChooserFileList(chooser) : nullptr;
    if (list == nullptr) {
        return names;
    }
    const LRESULT count = ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t name[MAX_PATH] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = name;
        item.cchTextMax = MAX_PATH;
        ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(&item));
        names.push_back(win32::Utf8(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ChooserTypedName() {
    ::HWND chooser = OpenChooser();
    ::HWND field = chooser != nullptr ? ChooserNameField(chooser) : nullptr;
    return field != nullptr ? win32::WindowText(field) : std::string();
}

void TypeIntoChooser(const std::string& text) {
    ::HWND chooser = OpenChooser();
    if (::HWND field = chooser != nullptr ? ChooserNameField(chooser) : nullptr) {
        ::SetWindowTextW(field, win32::Wide(text).c_str());
    }
}

std::string AcceptChooser() {
    ::HWND chooser = OpenChooser();
    if (chooser == nullptr) {
        return {};
    }
    // A warning or question of the chooser's runs a loop of its own, in which it is read and
    // closed without agreeing.
    std::string reply;
    g_boxScript = [&reply] { reply = MessageBoxText(); };
    ::SendMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(chooser, IDOK)));
    g_boxScript = nullptr;
    PumpChooser();
    return reply;
}

bool IsChooserOpen() { return OpenChooser() != nullptr; }

void WhenMessageBoxOpen(std::function<void()> script) { g_boxScript = std::move(script); }

void PressKeyInMessageBox(Key key, unsigned modifiers) {
    ::HWND box = g_openBox;
    if (box == nullptr || !::IsWindow(box)) {
        return;
    }
    // The system's box is driven through the system's own input, as a keyboard would: its loop
    // and the window procedures turn the key into what they make of a real one (F1 into a help
    // request, for one).
    std::vector<INPUT> inputs;
    const auto add = [&inputs](UINT virtualKey, bool release) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(virtualKey);
        input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    std::vector<UINT> held;
    if ((modifiers & kShift) != 0) held.push_back(VK_SHIFT);
    if ((modifiers & kControl) != 0) held.push_back(VK_CONTROL);
    if ((modifiers & kAlt) != 0) held.push_back(VK_MENU);
    for (UINT modifier : held) {
        add(modifier, false);
    }
    add(VirtualKey(key), false);
    add(VirtualKey(key), true);
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
        add(*modifier, true);
    }
    ::SetForegroundWindow(box);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump([box](MSG& message) {
        if (!::IsWindow(box) || !::IsDialogMessageW(box, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    });
}

std::string MessageBoxText() {
    ::HWND box = g_openBox;
    return box != nullptr && ::IsWindow(box) ? MessageBoxText(box) : std::string();
}

std::vector<std::string> MessageBoxButtons() {
    std::vector<std::string> texts;
    ::HWND box = g_openBox;
    if (box == nullptr || !::IsWindow(box)) {
        return texts;
    }
    for (::HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, static_cast<int>(std::size(className)));
        if (::IsWindowVisible(child) &&
            ::CompareStringOrdinal(className, -1, L"Button", -1, TRUE) == CSTR_EQUAL) {
            texts.push_back(win32::WindowText(child));
        }
    }
    return texts;
}

bool IsHelpViewerOpen() {
    // HTML Help's window, or the word that the help file is missing.
    DWORD process = 0;
    ::HWND viewer = ::FindWindowW(L"HH Parent", nullptr);
    if (viewer != nullptr) {
        ::GetWindowThreadProcessId(viewer, &process);
    }
    return (viewer != nullptr && process == ::GetCurrentProcessId()) || !g_helpBoxText.empty();
}

std::string HelpViewerText() { return g_helpBoxText; }

std::string HelpViewerTitle() {
    if (!g_helpBoxTitle.empty()) {
        return g_helpBoxTitle;
    }
    ::HWND viewer = ::FindWindowW(L"HH Parent", nullptr);
    return viewer != nullptr ? win32::WindowText(viewer) : std::string();
}

std::string HelpViewerAnchor() {
    const std::wstring& topic = win32::LastHelpTopic();
    const std::size_t hash = topic.rfind(L'#');
    return hash != std::wstring::npos ? win32::Utf8(std::wstring_view(topic).substr(hash + 1))
                                      : std::string();
}

}  // namespace morvantel::platform::testing
