// The one way into <windows.h> for the engine's Windows file layer and the command line's
// console output; no header of the program includes it.
//
// It is included with the W functions as the default spelling and without the parts of the API
// and the min and max macros that would clash with the standard library. It also holds the owner
// type for the handles that these files open.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>

#include <utility>

namespace morvantel::win32 {

// Owns one kernel handle, closing it on every path. Both "no handle" values that Windows functions
// return, null and INVALID_HANDLE_VALUE, count as empty.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle)
        : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    HANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    // Closes now, ignoring the result: a caller that needs it takes the handle with Release and
    // closes it itself.
    void Reset() {
        if (m_handle != nullptr) {
            ::CloseHandle(std::exchange(m_handle, nullptr));
        }
    }
    HANDLE Release() { return std::exchange(m_handle, nullptr); }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace morvantel::win32
