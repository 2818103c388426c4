// Everything the toolkit-independent half of the layer needs from a backend, and nothing more.
// Each backend (Qt, Win32) defines exactly these functions and the three handle structures that
// platform/Afx.h declares (WindowHandle, IconHandle, PaintHandle); the rest of the layer, CWnd and
// CPaintDC included, is written once in common/ on top of them. A backend never calls into the
// application except through the layer's public classes (CDialog::OnCmdMsg, OnPaint, the
// application object), always inside AfxCallHandler, so that an exception never reaches the
// toolkit's own code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Afx.h"
#include "platform/DialogTemplate.h"
#include "platform/Interaction.h"
#include "res/Language.h"

namespace morvantel::platform {
class CDialog;
class CWnd;
}  // namespace morvantel::platform

namespace morvantel::platform::backend {

// --- The program's lifetime ----------------------------------------------------------------

// The language the user reads, as the system states it: on Linux the POSIX environment's
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), on Windows the user's display language. The layer asks
// once, before StartToolkit, and sets it as the language of every text; the backend needs to
// know nothing more about it than CurrentLanguage() tells.
texts::Language UserLanguage();
// Starts the toolkit for the whole program, with the toolkit's own texts (the buttons of its
// message boxes and choosers) in the current language; false when no window system can be
// reached, in which case the program ends without showing anything.
bool StartToolkit(int& argc, char** argv);
// Closes what the backend still holds open (the help viewer, loaded icons) and ends the toolkit.
// Handles that the backend gave out are invalid afterwards.
void StopToolkit();
// The full path of the running executable, UTF-8.
std::string ModulePath();
// The toolkit's own message loop, for an application that asks for one; returns the exit code
// the loop was ended with.
int RunMessageLoop();

// --- Modal dialogs ---------------------------------------------------------------------------
//
// The layer drives a dialog through these steps, each once and in this order:
//   CreateDialogWindow  -> the window exists, hidden, with every control of the template
//   (OnInitDialog runs, FocusFirstTabStop perhaps)
//   RunModal            -> only if EndDialog did not come first; the layer keeps that rule
//   EndModal            -> only while RunModal runs for this window; the last result wins
//   DestroyDialogWindow -> always, after RunModal has returned (or instead of it)

// Creates the dialog's window from its template, hidden: the frame, the font, the controls in
// template order with their ids, texts, styles and dialog-unit geometry. Null, having shown
// nothing, when the window cannot be created. The window keeps a reference to dialog and sends
// it commands (OnCmdMsg with IDOK, IDCANCEL), paint requests (OnPaint) and the help key.
HWND CreateDialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate);
// Centres the window over its visible owner, or else in the screen's work area, shows it and
// runs its modal loop until EndModal; returns the code given to EndModal. The owner, if any, is
// disabled meanwhile. Esc, the close box and the system menu's close command send IDCANCEL to
// the dialog; Enter sends the default button's command; F1 without Shift, Ctrl or Alt calls
// AfxSendHelpCommand.
int RunModal(HWND window);
// Makes the running loop of the window return result once the current handler is done.
void EndModal(HWND window, int result);
void DestroyDialogWindow(HWND window);
// Puts the focus on the first control with a tab stop, in template order.
void FocusFirstTabStop(HWND window);

// --- Controls of a dialog window, by id ------------------------------------------------------
//
// An id that names no control of the window is ignored (getters answer empty or false).

// The text of an edit field, button or label, UTF-8.
std::string GetControlText(HWND window, int id);
void SetControlText(HWND window, int id, std::string_view text);
bool IsButtonChecked(HWND window, int id);
// Checks or unchecks a radio button without touching the other buttons of its group, so that a
// group can also be shown with no button checked.
void SetButtonChecked(HWND window, int id, bool checked);
void FocusControl(HWND window, int id);
// Selects the whole text of an edit field.
void SelectAllText(HWND window, int id);

// --- The window itself -----------------------------------------------------------------------

bool IsMinimized(HWND window);
// The size of the client area in pixels.
struct ClientSize {
    int width = 0;
    int height = 0;
};
ClientSize GetClientSize(HWND window);
// Sets the window's big (title bar, task switcher) or small icon; returns the one it replaces,
// or null. Null removes it.
HICON SetWindowIcon(HWND window, HICON icon, bool bigIcon);
HICON GetWindowIcon(HWND window, bool bigIcon);
// The window's default processing of the message that is being handled; inside OnPaint, the
// normal drawing of the window and its background.
void DefaultProcessing(HWND window);

// --- Painting, only while the window handles a paint request ---------------------------------

// Starts painting the window; null when the window is not handling a paint request.
HDC BeginPaint(HWND window);
void EndPaint(HWND window, HDC paint);
// Fills the client area with the window's background colour, as a minimised window's icon
// background is erased.
void EraseIconBackground(HWND window, HDC paint);
void DrawIcon(HDC paint, int x, int y, HICON icon);
// SM_CXICON and SM_CYICON: the size at which DrawIcon draws; 0 for metrics the layer never asks.
int SystemMetric(int index);

// --- The system's own windows ----------------------------------------------------------------

// A real message box owned by the window, or by the main window when none is named (or by none
// while there is no main window); returns the id of the button that closed it. libraryBox marks
// the class library's own boxes, in which F1 without Shift, Ctrl or Alt calls AfxSendHelpCommand;
// in the program's own boxes F1 does nothing.
int ShowMessageBox(CWnd* owner, const MessageBoxRequest& request, bool libraryBox);
// A real chooser owned like a message box; the full path chosen, or nothing for Cancel and for
// any failure of the chooser.
std::optional<std::string> ChooseFile(CWnd* owner, const FileDialogRequest& request);
// Opens the help viewer at a context number of the help file; false when it cannot be started.
// A help file that is missing is shown as such by the viewer, never silently.
bool OpenHelpViewer(const std::string& helpFilePath, std::uint32_t context,
                    std::string_view appName);
// The icon resource, shared and valid until StopToolkit; null when the program carries none.
HICON LoadIcon(int id);

}  // namespace morvantel::platform::backend
