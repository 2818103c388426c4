#include "platform/WinApp.h"

#include <cassert>
#include <new>

#include "common/Backend.h"
#include "platform/MessageBox.h"
#include "platform/Wnd.h"

namespace morvantel::platform {

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(const char* appName) {
    assert(g_app == nullptr && "only one application object may exist");
    g_app = this;
    if (appName != nullptr) {
        m_pszAppName = appName;
    }
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

bool CWinApp::InitApplication() { return true; }

bool CWinApp::InitInstance() { return true; }

int CWinApp::Run() { return backend::RunMessageLoop(); }

// The program keeps no settings, so there is nothing to save on the way out.
int CWinApp::ExitInstance() { return 0; }

bool CWinApp::Enable3dControlsStatic() { return true; }

HICON CWinApp::LoadIcon(int id) const { return backend::LoadIcon(id); }

void CWinApp::WinHelp(std::uint32_t data, unsigned command) {
    // The viewer only knows how to show a topic by its context number.
    if (command != HELP_CONTEXT) {
        return;
    }
    bool started = false;
    if (InteractionHook* hook = GetInteractionHook()) {
        started = hook->OpenHelp(m_pszHelpFilePath, data);
    } else {
        started = backend::OpenHelpViewer(m_pszHelpFilePath, data, m_pszAppName);
    }
    if (!started) {
        AfxMessageBox(kIdsHelpLaunchFailed);
    }
}

void CWinApp::OnHelp() {
    if (m_dwPromptContext != 0) {
        // A help command from inside the help failure message would only fail again.
        if (m_dwPromptContext != kHelpBasePrompt + kIdsHelpLaunchFailed) {
            WinHelp(m_dwPromptContext);
        }
        return;
    }
    // The main dialog is the only window that gives a context; its controls give none.
    if (m_pMainWnd == nullptr) {
        return;
    }
    const std::uint32_t context = m_pMainWnd->GetHelpContext();
    if (context != 0) {
        WinHelp(context);
    }
}

void CWinApp::ProcessWndProcException(std::exception_ptr exception, CommandOrigin origin) {
    const unsigned fallback =
        origin == CommandOrigin::NoControl ? kIdsCommandFailure : kIdsInternalFailure;
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc&) {
        AfxMessageBox(kIdsOutOfMemory, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    } catch (const CUserException&) {
        // The handler has told the user already.
    } catch (const CException& e) {
        AfxMessageBox(e.what(), MB_ICONSTOP, fallback);
    } catch (...) {
        AfxMessageBox(fallback, MB_ICONSTOP);
    }
}

void AfxSendHelpCommand() {
    AfxCallHandler(CommandOrigin::NoControl, [] {
        CWinApp* app = AfxGetApp();
        if (app == nullptr) {
            return;
        }
        if (app->m_pMainWnd != nullptr) {
            app->m_pMainWnd->OnCmdMsg(ID_HELP);
        } else {
            app->OnCmdMsg(ID_HELP);
        }
    });
}

int AfxWinMain(int& argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    // Chosen before the toolkit starts, since the toolkit's own texts follow it, and before any
    // window, so that the program never says a word in another language.
    texts::SetLanguage(backend::UserLanguage());
    if (!backend::StartToolkit(argc, argv)) {
        return 1;
    }
    // The system shows no boxes of its own for a failed file open or a drive without a medium
    // here, so there is no error mode to set: such failures reach the program as failed
    // operations. The command line is not used: the program always starts the same way.
    const AppNames names = DeriveAppNames(backend::ModulePath(), texts::CurrentLanguage());
    if (app->m_pszAppName.empty()) {
        app->m_pszAppName = names.displayName;
    }
    app->m_pszHelpFilePath =
        LocateHelpFile(names.helpFilePath, MORVANTEL_PACKAGE_DATA_FROM_PROGRAM);

    int status = 0;
    if (app->InitApplication() && app->InitInstance()) {
        status = app->Run();
    }
    const int exitStatus = app->ExitInstance();
    backend::StopToolkit();
    return status != 0 ? status : exitStatus;
}

}  // namespace morvantel::platform
