// The help viewer: the system's HTML Help, opened at a context's topic of the compiled help file
// beside the program.
#include <cstdio>

#include "common/Backend.h"
#include "res/Texts.h"
#include "win32/Win32Internal.h"

namespace morvantel::platform {

namespace {

using HtmlHelpFunction = ::HWND(WINAPI*)(::HWND, LPCWSTR, UINT, DWORD_PTR);

// The viewer's library, loaded on first use and kept until the toolkit ends, since the help
// windows run inside it.
win32::UniqueModule g_library;
HtmlHelpFunction g_htmlHelp = nullptr;
std::wstring g_lastTopic;

// The name of the compiled help file's one page, and the anchor of each topic in it: "ctx-" and
// the context number in lower-case hexadecimal.
constexpr std::wstring_view kPage = L"Morvantel.html";

std::wstring TopicAnchor(std::uint32_t context) {
    wchar_t digits[16] = {};
    std::swprintf(digits, std::size(digits), L"%x", static_cast<unsigned>(context));
    return std::wstring(L"ctx-") + digits;
}

// The compiled help file: the help file path with its extension replaced by ".chm". Only the
// file name part is searched for the extension, as in the path itself. The result is a full path
// with backslashes only, since HTML Help reads it as the start of a URL.
std::wstring CompiledHelpPath(const std::string& helpFilePath) {
    std::wstring path = win32::Wide(helpFilePath);
    const std::size_t nameStart = path.find_last_of(L"\\/:");
    const std::size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && (nameStart == std::wstring::npos || dot > nameStart + 1)) {
        path.resize(dot);
    }
    path += L".chm";
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;  // a path the system cannot read; the file check below reports it missing
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    return full;
}

// Loads the viewer from the system folder only: a library of that name in the current folder or
// beside the program must never be run in its place.
bool LoadViewer() {
    if (g_htmlHelp != nullptr) {
        return true;
    }
    HMODULE library = ::LoadLibraryExW(L"hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
        // A system without the search flags: the full path in the system folder says the same.
        wchar_t folder[MAX_PATH] = {};
        const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            const std::wstring fullPath = std::wstring(folder, length) + L"\\hhctrl.ocx";
            library = ::LoadLibraryExW(fullPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    if (library == nullptr) {
        return false;
    }
    win32::UniqueModule owned(library);
    // GetProcAddress gives every function one generic type; void (*)() is the type that converts
    // to the real one without a complaint about mismatched parameters.
    auto function = reinterpret_cast<HtmlHelpFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(owned.Get(), "HtmlHelpW")));
    if (function == nullptr) {
        return false;
    }
    g_library = std::move(owned);
    g_htmlHelp = function;
    return true;
}

void ShowHelpFileMissing(const std::wstring& chmPath, std::string_view appName) {
    std::string text(texts::kHelpFileMissing.Get());
    const std::size_t placeholder = text.find("%1");
    if (placeholder != std::string::npos) {
        text.replace(placeholder, 2, win32::Utf8(chmPath));
    }
    MessageBoxRequest request{
        text, std::string(appName) + std::string(texts::kHelpViewerTitleSuffix.Get()),
        MB_ICONEXCLAMATION};
    backend::ShowMessageBox(nullptr, request, false);
}

}  // namespace

namespace win32 {

void CloseHelpViewer() {
    if (g_htmlHelp != nullptr) {
        g_htmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
        g_htmlHelp = nullptr;
    }
    g_library.Reset();
}

const std::wstring& LastHelpTopic() { return g_lastTopic; }

}  // namespace win32

namespace backend {

bool OpenHelpViewer(const std::string& helpFilePath, std::uint32_t context,
                    std::string_view appName) {
    const std::wstring chmPath = CompiledHelpPath(helpFilePath);
    g_lastTopic = chmPath;
    const DWORD attributes = ::GetFileAttributesW(chmPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // The viewer would only say that it cannot open the file, without naming it.
        ShowHelpFileMissing(chmPath, appName);
        return true;
    }
    if (!LoadViewer()) {
        return false;
    }
    g_lastTopic = chmPath + L"::/" + std::wstring(kPage) + L"#" + TopicAnchor(context);
    // No caller window: the help stays usable, and stays open, while the dialog and its message
    // boxes come and go.
    return g_htmlHelp(nullptr, g_lastTopic.c_str(), HH_DISPLAY_TOPIC, 0) != nullptr;
}

}  // namespace backend
}  // namespace morvantel::platform
