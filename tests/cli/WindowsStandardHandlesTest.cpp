// The real program started on Windows with standard handles that lead nowhere: missing, or the
// number of a handle that the parent did not let it inherit. Such a number names nothing in the
// program until one of its own files is given it, and a message written to the stream would then
// go into that file. Windows passes such numbers on as they are; wine gives the program no handle
// for them instead, so there the test shows only that a missing handle harms no file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/win32/WinApi.h"
#include "engine/unicode/Utf16.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
namespace testsupport = morvantel::testsupport;
using morvantel::WideFromUtf8;
using morvantel::win32::UniqueHandle;

std::wstring ProgramPath() {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return (fs::path(self).parent_path() / MORVANTEL_CLI).wstring();
}

// The program's own paths hold no blanks or quotes here, so plain quotes do.
std::wstring CommandLine(const std::vector<std::string>& arguments) {
    std::wstring line = L"\"" + ProgramPath() + L"\"";
    for (const std::string& argument : arguments) {
        line += L" \"" + WideFromUtf8(argument) + L"\"";
    }
    return line;
}

UniqueHandle Open(const std::string& path, DWORD access, DWORD creation, BOOL inheritable) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, inheritable};
    return UniqueHandle(::CreateFileW(WideFromUtf8(path).c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      &attributes, creation, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Starts the program with the three standard handles as given, inheriting only those that are
// inheritable, and returns its exit status.
int RunProgram(const std::vector<std::string>& arguments, HANDLE in, HANDLE out, HANDLE err) {
    std::wstring commandLine = CommandLine(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &started)) {
        ADD_FAILURE() << "CreateProcessW failed with " << ::GetLastError();
        return -1;
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    DWORD status = 0;
    if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.Get(), &status)) {
        ADD_FAILURE() << "waiting for the program failed with " << ::GetLastError();
        return -1;
    }
    return static_cast<int>(status);
}

TEST(WindowsStandardHandles, AHandleThatLeadsNowhereNeverLeadsIntoAFile) {
    const testsupport::ScratchDir scratch("morvantel-handles");
    const std::string kept = "keep\tme\r\n";
    const std::string file = scratch.Write("f.txt", kept);
    const std::string out = scratch.Path("stdout");
    // Numbers that are no handle of the program: none, and the small numbers that its own first
    // files are given, which are not inherited from here.
    std::vector<HANDLE> nowhere{nullptr, INVALID_HANDLE_VALUE};
    for (std::uintptr_t number = 4; number <= 256; number += 4) {
        nowhere.push_back(reinterpret_cast<HANDLE>(number));
    }
    for (const HANDLE err : nowhere) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(err));
        const UniqueHandle input = Open(file, GENERIC_READ, OPEN_EXISTING, TRUE);
        const UniqueHandle output = Open(out, GENERIC_WRITE, CREATE_ALWAYS, TRUE);
        ASSERT_TRUE(input && output);
        // A handle of this test that the program inherits is one of its own; one that it does not
        // inherit leads nowhere there, as the parent of the program meant none.
        DWORD flags = 0;
        if (::GetHandleInformation(err, &flags) && (flags & HANDLE_FLAG_INHERIT) != 0) {
            continue;
        }
        // The output is the input under its own name: refused, with a message to standard error.
        EXPECT_EQ(RunProgram({"-", file}, input.Get(), output.Get(), err), 1);
        EXPECT_EQ(testsupport::ReadFile(file), kept);
    }
}

}  // namespace
