/*
 * Shows message boxes through the backend, or through an interaction hook that answers instead of
 * the user. AfxMessageBox supplies a default icon, the application's name and a help context for
 * the time the box is open, while CWnd::MessageBox passes its caption and type on as given. Both
 * end in ShowBox.
 */
#include "platform/MessageBox.h"

#include "common/Backend.h"
#include "platform/Interaction.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"
#include "res/Texts.h"

namespace morvantel::platform {

namespace {

// Not owned: whoever sets a hook keeps it alive until it is replaced or set to null.
InteractionHook* g_hook = nullptr;

int ShowBox(CWnd* owner, MessageBoxRequest request, bool libraryBox) {
    if (g_hook != nullptr) {
        return g_hook->MessageBox(request);
    }
    return backend::ShowMessageBox(owner, request, libraryBox);
}

}  // namespace

void SetInteractionHook(InteractionHook* hook) { g_hook = hook; }

InteractionHook* GetInteractionHook() { return g_hook; }

// A number not listed here gives an empty text.
std::string_view AfxLoadString(unsigned stringId) {
    switch (stringId) {
        case kIdsOutOfMemory:
            return texts::kOutOfMemory.Get();
        case kIdsHelpLaunchFailed:
            return texts::kHelpFailed.Get();
        case kIdsInternalFailure:
            return texts::kInternalError.Get();
        case kIdsCommandFailure:
            return texts::kCommandFailed.Get();
        case kIdsParseInt:
            return texts::kPromptInteger.Get();
        case kIdsParseIntRange:
            return texts::kPromptIntegerRange.Get();
        default:
            return {};
    }
}

int AfxMessageBox(std::string_view text, unsigned type, unsigned helpId) {
    // MB_YESNO alone, 0x4, becomes 0x34; a type that names an icon keeps it.
    if ((type & MB_ICONMASK) == 0) {
        type |= MB_ICONEXCLAMATION;
    }
    CWinApp* app = AfxGetApp();
    MessageBoxRequest request{std::string(text), app != nullptr ? app->m_pszAppName : "", type};
    if (app == nullptr) {
        return ShowBox(nullptr, std::move(request), true);
    }

    // While the box is open, a help command asks for the box's own topic. Boxes can nest (the
    // help failure shown from inside another box), so the outer context comes back afterwards.
    const std::uint32_t outerContext = app->m_dwPromptContext;
    // For kIdsParseInt this gives 0x30000 + 0xF110 = 0x3F110. Without a helpId the outer context
    // stays in force.
    if (helpId != 0) {
        app->m_dwPromptContext = kHelpBasePrompt + helpId;
    }
    const int result = ShowBox(app->m_pMainWnd, std::move(request), true);
    app->m_dwPromptContext = outerContext;
    return result;
}

// The string number also serves as the help number, so each standard text has its own topic.
int AfxMessageBox(unsigned stringId, unsigned type) {
    return AfxMessageBox(AfxLoadString(stringId), type, stringId);
}

int CWnd::MessageBox(std::string_view text, std::string_view caption, unsigned type) {
    return ShowBox(this, MessageBoxRequest{std::string(text), std::string(caption), type}, false);
}

}  // namespace morvantel::platform
