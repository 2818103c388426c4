// Message boxes: the system's own, with the buttons, icon and modality that the request's MB_
// values ask for.
#include "common/Backend.h"
#include "platform/WinApp.h"
#include "win32/Win32Internal.h"

namespace morvantel::platform {

namespace {

// F1 inside a message box reaches the box as a help request, which it hands to this callback.
// The key's modifiers are still those of the key press being handled.
void CALLBACK OnLibraryBoxHelp(LPHELPINFO /*info*/) {
    const auto down = [](int key) { return (::GetKeyState(key) & 0x8000) != 0; };
    if (!down(VK_SHIFT) && !down(VK_CONTROL) && !down(VK_MENU)) {
        AfxSendHelpCommand();
    }
}

void CALLBACK IgnoreHelp(LPHELPINFO /*info*/) {}

}  // namespace

namespace backend {

int ShowMessageBox(CWnd* owner, const MessageBoxRequest& request, bool libraryBox) {
    const std::wstring text = win32::Wide(request.text);
    const std::wstring caption = win32::Wide(request.caption);
    MSGBOXPARAMSW box{};
    box.cbSize = sizeof(box);
    box.hwndOwner = win32::OwnerWindow(owner);
    box.lpszText = text.c_str();
    box.lpszCaption = caption.c_str();
    box.dwStyle = request.type;
    // A box without an owner blocks every window of the program, as one with an owner blocks
    // that owner.
    if (box.hwndOwner == nullptr) {
        box.dwStyle |= MB_TASKMODAL;
    }
    // Without a callback the box would pass F1 on to its owner as a help request; the program's
    // own boxes have no help topic, so there F1 does nothing.
    box.lpfnMsgBoxCallback = libraryBox ? &OnLibraryBoxHelp : &IgnoreHelp;
    const int result = ::MessageBoxIndirectW(&box);
    // 0 means the box could not be shown (no memory for it); the caller goes on as if the user
    // had declined: the box's only button, its No, or its Cancel.
    if (result == 0) {
        switch (request.type & MB_TYPEMASK) {
            case MB_OK:
                return IDOK;
            case MB_YESNO:
                return IDNO;
            default:
                return IDCANCEL;
        }
    }
    return result;
}

}  // namespace backend
}  // namespace morvantel::platform
