// What the toolkit-independent half of the layer needs from a backend. Each backend (Qt today)
// implements these functions; nothing else in the layer touches the toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Afx.h"
#include "platform/DialogTemplate.h"
#include "platform/Interaction.h"

namespace morvantel::platform {
class CDialog;
class CWnd;
}  // namespace morvantel::platform

namespace morvantel::platform::backend {

// Starts the toolkit for the whole program; false when no window system can be reached.
bool StartToolkit(int& argc, char** argv);
// Closes what the layer still holds open (the help viewer) and ends the toolkit.
void StopToolkit();
// The full path of the running executable.
std::string ModulePath();
// The toolkit's own message loop, for an application that asks for one.
int RunMessageLoop();

// Creates the dialog's window from its template, hidden; null when it cannot be created.
HWND CreateDialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate);
// Centres the window, shows it and runs its modal loop until EndModal; returns the code.
int RunModal(HWND window);
void EndModal(HWND window, int result);
void DestroyDialogWindow(HWND window);
// Puts the focus on the first control with a tab stop.
void FocusFirstTabStop(HWND window);

// A real message box owned by the window (or by none); libraryBox marks the class library's
// own boxes, in which F1 asks for help.
int ShowMessageBox(CWnd* owner, const MessageBoxRequest& request, bool libraryBox);
// A real chooser owned by the window (or by none); the full path chosen, or nothing.
std::optional<std::string> ChooseFile(CWnd* owner, const FileDialogRequest& request);
// Opens the help viewer at a context; false when it cannot be started.
bool OpenHelpViewer(const std::string& helpFilePath, std::uint32_t context,
                    std::string_view appName);
// The icon resource, or null when the program carries none.
HICON LoadIcon(int id);

}  // namespace morvantel::platform::backend
