// StandardStreams.h on Windows. A process can be started without a standard handle, or with the
// number of a handle that its parent did not let it inherit: that number then names nothing here
// until the program's own next CreateFileW may be given it, and what is written to the stream
// would go into that file. The C run time takes its descriptors 0 to 2 from the handles at start
// and keeps them apart, so they are mended on their own.
#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "engine/files/StandardStreams.h"
#include "engine/files/win32/WinApi.h"

namespace morvantel {
namespace {

// Whether a handle is one that this process holds open. The console handles of older Windows
// versions are no kernel handles; the file type answers for them as well.
bool IsOpenHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD flags = 0;
    if (::GetHandleInformation(handle, &flags) != 0) {
        return true;
    }
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

}  // namespace

bool OpenMissingStandardStreams() {
    const struct {
        DWORD which;
        int descriptor;
        DWORD access;   // the opposite of the stream's own direction
        int crtAccess;  // the same for the C run time
    } streams[] = {
        {STD_INPUT_HANDLE, 0, GENERIC_WRITE, _O_WRONLY},
        {STD_OUTPUT_HANDLE, 1, GENERIC_READ, _O_RDONLY},
        {STD_ERROR_HANDLE, 2, GENERIC_READ, _O_RDONLY},
    };
    bool complete = true;
    for (const auto& stream : streams) {
        if (!IsOpenHandle(::GetStdHandle(stream.which))) {
            // Owned by the process from here on, as a standard handle is; inheritable, so that a
            // child started with the standard handles gets this one as any other.
            SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
            const HANDLE null =
                ::CreateFileW(L"NUL", stream.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (null == INVALID_HANDLE_VALUE || !::SetStdHandle(stream.which, null)) {
                complete = false;
            }
        }
        // The run time answers -1 for a descriptor that is not open and -2 for one that it found
        // without a handle at start.
        if (::_get_osfhandle(stream.descriptor) < 0) {
            const int null = ::_wopen(L"NUL", stream.crtAccess | _O_BINARY);
            if (null < 0) {
                complete = false;
                continue;
            }
            if (null != stream.descriptor) {
                if (::_dup2(null, stream.descriptor) != 0) {
                    complete = false;
                }
                ::_close(null);
            }
        }
    }
    return complete;
}

}  // namespace morvantel
