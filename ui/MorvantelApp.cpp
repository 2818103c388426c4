#include "ui/MorvantelApp.h"

#include <array>

#include "engine/Forms.h"
#include "platform/MessageBox.h"
#include "ui/MorvantelDlg.h"

namespace morvantel {

bool CMorvantelApp::OnCmdMsg(int id) {
    static constexpr std::array<CommandMapEntry<CMorvantelApp>, 1> kCommands{{
        {platform::ID_HELP, &CMorvantelApp::OnHelp},
    }};
    return DispatchCommand(this, kCommands, id) || CWinApp::OnCmdMsg(id);
}

bool CMorvantelApp::InitInstance() {
    // Checked before anything else, so that no measurement quietly runs another form.
    if (const std::string refusal = FormRefusal(); !refusal.empty()) {
        platform::AfxMessageBox(refusal, platform::MB_ICONERROR);
        m_exitStatus = 2;
        return false;
    }
    // Nothing to switch on where the toolkit draws three-dimensional controls itself.
    Enable3dControlsStatic();

    CMorvantelDlg dialog;
    m_pMainWnd = &dialog;
    // The dialog ends only through "終了" (Exit), Esc or the close box; how it ended changes
    // nothing.
    dialog.DoModal();
    // The dialog's window is gone by now, but the object goes with this scope, so the reference
    // must not outlive it.
    m_pMainWnd = nullptr;
    return false;
}

int CMorvantelApp::ExitInstance() {
    const int status = CWinApp::ExitInstance();
    return status != 0 ? status : m_exitStatus;
}

}  // namespace morvantel
