// The class library's own message boxes: captioned with the application's display name, owned
// by the main window, and given a help context while they are open.
#pragma once

#include <string>
#include <string_view>

#include "platform/Afx.h"

namespace morvantel::platform {

// Shows text; the exclamation icon is added when type names no icon. While the box is open, F1
// asks for the help context kHelpBasePrompt + helpId (nothing when helpId is 0).
int AfxMessageBox(std::string_view text, unsigned type = MB_OK, unsigned helpId = 0);

// Shows one of the library's standard texts; its string number is also its help id.
int AfxMessageBox(unsigned stringId, unsigned type = MB_OK);

// One of the library's standard texts by string number; empty for a number it does not have.
std::string_view AfxLoadString(unsigned stringId);

}  // namespace morvantel::platform
