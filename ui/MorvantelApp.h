// The application object: runs the main dialog as the program's only window, and passes the
// help key on to the layer's help handler.
#pragma once

#include "platform/WinApp.h"

namespace morvantel {

class CMorvantelApp : public platform::CWinApp {
public:
    // A null name lets the layer take the display name from the executable's file name.
    CMorvantelApp() : CWinApp(nullptr) {}
    ~CMorvantelApp() override = default;

    bool OnCmdMsg(int id) override;

    // Runs the main dialog until the user ends it, then returns false so that the program ends
    // instead of entering a message loop of its own. A form of the vector loops forced through
    // MORVANTEL_ISA that this processor cannot run is refused instead, with an error message and
    // no dialog.
    bool InitInstance() override;

    // 2 after a refused form, as the command line's status for a wrong request; 0 otherwise.
    int ExitInstance() override;

private:
    int m_exitStatus = 0;
};

}  // namespace morvantel
