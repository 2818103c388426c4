// The handles, identifiers and flags that the application layer shares with the windowing layer.
// The numbers are those of the Windows dialog services, so that resource data and calls read the
// same on every backend. Nothing here depends on a toolkit: the handle types are pointers to
// structures that only the backend defines.
#pragma once

#include <cstdint>

namespace morvantel::platform {

struct WindowHandle;
struct IconHandle;
struct PaintHandle;

using HWND = WindowHandle*;
using HICON = IconHandle*;
using HCURSOR = IconHandle*;
using HDC = PaintHandle*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Results of a modal dialog or message box, and the ids of the standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDC_STATIC = -1;

// The help command that F1 sends to the main window.
inline constexpr int ID_HELP = 0xE146;

// Help contexts: a dialog's is its template number above kHelpBaseResource, a library message
// box's is its string number above kHelpBasePrompt.
inline constexpr std::uint32_t kHelpBaseResource = 0x20000;
inline constexpr std::uint32_t kHelpBasePrompt = 0x30000;
inline constexpr unsigned HELP_CONTEXT = 1;

// Message box types.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_ICONERROR = MB_ICONHAND;
inline constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;

// File chooser flags.
inline constexpr unsigned OFN_READONLY = 0x1;
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
inline constexpr unsigned OFN_HIDEREADONLY = 0x4;
inline constexpr unsigned OFN_PATHMUSTEXIST = 0x800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

// Window messages that the dialog layer sends or answers.
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_ICONERASEBKGND = 0x0027;
inline constexpr unsigned WM_QUERYDRAGICON = 0x0037;
inline constexpr unsigned WM_SETICON = 0x0080;
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

// System metrics.
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

// The class library's standard texts that can reach the user, by string number.
inline constexpr unsigned kIdsOutOfMemory = 0xF023;
inline constexpr unsigned kIdsHelpLaunchFailed = 0xF107;
inline constexpr unsigned kIdsInternalFailure = 0xF108;
inline constexpr unsigned kIdsCommandFailure = 0xF109;
inline constexpr unsigned kIdsParseInt = 0xF110;
inline constexpr unsigned kIdsParseIntRange = 0xF112;

// Where a handler was called from, which decides how an exception leaving it is reported.
enum class CommandOrigin {
    Control,    // a control sent it, or it was not a command at all
    NoControl,  // a command that came from no control, such as the help key
};

}  // namespace morvantel::platform
