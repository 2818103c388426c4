// The open-file and save-file choosers: the system's own, in their Explorer form.
#include "common/Backend.h"
#include "win32/Win32Internal.h"

namespace morvantel::platform {

namespace {

// The longest path the wide functions of the system accept, in UTF-16 units with the closing
// zero. The program is marked as aware of long paths and the engine opens them, so the chooser
// gets room for any path the file system can hold; a smaller buffer would turn a deep but valid
// choice into a failed chooser.
constexpr std::size_t kPathCapacity = 32768;

// The filter list as the chooser reads it: label, zero, patterns joined by ";", zero, and so on,
// with one more zero at the end.
std::wstring FilterList(const std::vector<FilterEntry>& filters) {
    std::wstring list;
    for (const FilterEntry& entry : filters) {
        list += win32::Wide(entry.label);
        list += L'\0';
        for (std::size_t i = 0; i < entry.patterns.size(); ++i) {
            if (i != 0) {
                list += L';';
            }
            list += win32::Wide(entry.patterns[i]);
        }
        list += L'\0';
    }
    list += L'\0';
    return list;
}

}  // namespace

namespace backend {

std::optional<std::string> ChooseFile(CWnd* owner, const FileDialogRequest& request) {
    const std::wstring filters = FilterList(request.filters);
    const std::wstring defaultExtension = win32::Wide(request.defaultExtension);
    std::wstring path(kPathCapacity, L'\0');
    const std::wstring initialName = win32::Wide(request.fileName);
    if (initialName.size() < kPathCapacity) {
        path.replace(0, initialName.size(), initialName);
    }

    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof(chooser);
    chooser.hwndOwner = win32::OwnerWindow(owner);
    chooser.lpstrFilter = request.filters.empty() ? nullptr : filters.c_str();
    chooser.nFilterIndex = 1;  // the first entry is chosen when the chooser opens
    chooser.lpstrFile = path.data();
    chooser.nMaxFile = static_cast<DWORD>(path.size());
    chooser.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    // The OFN_ values of the request are the system's own; the overwrite question, the missing
    // file and folder warnings all come from the chooser itself.
    chooser.Flags = request.flags | OFN_EXPLORER;

    const BOOL chosen = request.open ? ::GetOpenFileNameW(&chooser) : ::GetSaveFileNameW(&chooser);
    // Cancel and every failure of the chooser (CommDlgExtendedError tells which) end the same
    // way: nothing was chosen.
    if (!chosen) {
        return std::nullopt;
    }
    path.resize(path.find(L'\0'));
    if (path.empty()) {
        return std::nullopt;
    }
    return win32::Utf8(path);
}

}  // namespace backend
}  // namespace morvantel::platform
