// The application object: the one object that stands for the running program. It knows the
// program's display name and help file, owns the main window reference, routes the help command
// and reports exceptions that escape a message handler.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Afx.h"
#include "platform/CmdTarget.h"
#include "res/Language.h"

namespace morvantel::platform {

class CWnd;

// The names that follow from the running executable's path.
struct AppNames {
    std::string displayName;   // the caption of the library's own message boxes
    std::string helpFilePath;  // the file the help command opens
};

// Derives the display name and the help file path from an executable's full path, for the
// language the program speaks. Only the file name part is searched for an extension (a dot in a
// folder name is not one, and neither is a leading dot); the display name is the file name
// without it, in every language. The help file is the path without the extension and with
// ".HLP" in its place: the Japanese help keeps the program's own name ("Morvantel.HLP"), and the
// help of another language carries its code before the extension ("Morvantel.en.HLP"), so that
// each language's help lies beside the program under a name of its own.
AppNames DeriveAppNames(std::string_view modulePath, texts::Language language);

// The help file that the help command opens, given the one beside the program. An installed
// package keeps its data apart from its programs, in a folder that lies at a fixed place relative
// to the program's folder (packageDataFromProgram, such as "../share/morvantel"; empty where the
// programs keep their help beside them). The file beside the program is taken when it exists, so
// a build tree or an unpacked copy finds its own help; otherwise the file of the same name in the
// package's data folder when that exists; otherwise the one beside the program, which the help
// viewer then names as missing.
std::string LocateHelpFile(const std::string& besideProgram,
                           std::string_view packageDataFromProgram);

// An exception whose text is meant for the user; it is reported with that text.
class CException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a handler whose failure has already been reported to the user.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "already reported"; }
};

class CWinApp : public CCmdTarget {
public:
    // Registers the object as the program's application. Exactly one exists at a time, normally
    // with static storage duration. A null name lets the start-up derive the display name from
    // the executable's path.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitApplication();
    // Returns true to enter the application's own message loop, false to end the program.
    virtual bool InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    // Opens the help file at a context. Shows the library's help failure message when the viewer
    // cannot be started.
    virtual void WinHelp(std::uint32_t data, unsigned command = HELP_CONTEXT);

    // Reports an exception that left a message handler, then lets the program go on.
    virtual void ProcessWndProcException(std::exception_ptr exception, CommandOrigin origin);

    // The help command: the open library message box's context if there is one (none while the
    // help failure message itself is open), otherwise the main window's.
    void OnHelp();

    // Asks for three-dimensional controls. The toolkit draws its controls that way itself, so
    // there is nothing to do and the call reports success.
    bool Enable3dControlsStatic();

    // The icon resource with the given number, shared and never released; null when the program
    // carries no such icon.
    HICON LoadIcon(int id) const;

    std::string m_pszAppName;
    std::string m_pszHelpFilePath;
    CWnd* m_pMainWnd = nullptr;
    // Set while one of the library's message boxes is open: its string number above
    // kHelpBasePrompt.
    std::uint32_t m_dwPromptContext = 0;
};

// The registered application object, or null.
CWinApp* AfxGetApp();

// Runs a handler on behalf of the toolkit. An exception that leaves it is reported through the
// application object instead of reaching the toolkit, and the program goes on.
template <class Handler>
void AfxCallHandler(CommandOrigin origin, Handler&& handler) {
    try {
        handler();
    } catch (...) {
        if (CWinApp* app = AfxGetApp()) {
            app->ProcessWndProcException(std::current_exception(), origin);
        }
    }
}

// What the help key does wherever it is pressed: sends the help command ID_HELP to the main
// window, which passes it on to the application, or straight to the application while there is
// no main window. A failure inside is reported as one of a command that came from no control.
void AfxSendHelpCommand();

// The program's entry: chooses the language of every text from the user's system, starts the
// toolkit, derives the names from the executable's path, runs the registered application's
// initialisation and, if asked for, its message loop, then its exit processing. Returns the
// process's exit status.
int AfxWinMain(int& argc, char** argv);

}  // namespace morvantel::platform
