// The program's entry point: the application object has been constructed during static
// initialisation; from here the layer runs it. The program is linked with -municode, so the
// system enters through the wide entry point and every argument arrives as the user typed it.
#include <string>
#include <vector>

#include "engine/files/StandardStreams.h"
#include "platform/WinApp.h"
#include "win32/Win32Internal.h"

namespace {

// Owns the argument array that CommandLineToArgvW allocates.
class ArgumentList {
public:
    ArgumentList() : m_arguments(::CommandLineToArgvW(::GetCommandLineW(), &m_count)) {}
    ~ArgumentList() {
        if (m_arguments != nullptr) {
            ::LocalFree(m_arguments);
        }
    }
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;

    int Count() const { return m_arguments != nullptr ? m_count : 0; }
    const wchar_t* operator[](int index) const { return m_arguments[index]; }

private:
    int m_count = 0;
    LPWSTR* m_arguments;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    namespace win32 = morvantel::platform::win32;
    // Before anything opens a file, so that no file the dialog writes is given the number of a
    // standard handle that the process was started without. Where the null device cannot be
    // opened the dialog still starts: its own messages are boxes, never the streams.
    morvantel::OpenMissingStandardStreams();
    // The layer reads the program's arguments as UTF-8, as everywhere else; the program itself
    // uses none of them.
    std::vector<std::string> arguments;
    {
        const ArgumentList wide;
        for (int i = 0; i < wide.Count(); ++i) {
            arguments.push_back(win32::Utf8(wide[i]));
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    return morvantel::platform::AfxWinMain(argc, argv.data());
}
