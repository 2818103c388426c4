// Icons from the program's own resources.
#include <map>
#include <memory>

#include "common/Backend.h"
#include "win32/Win32Internal.h"

namespace morvantel::platform {

namespace {

// One handle per icon number for the whole run: the icons are shared, so loading one twice gives
// the same system handles anyway.
std::map<int, std::unique_ptr<IconHandle>> g_loaded;

// A shared icon of the resource at one of the system's standard icon sizes, or null when the
// program carries no such resource. Shared icons belong to the system, which frees them with the
// program; they are never destroyed here.
::HICON LoadShared(int id, int widthMetric, int heightMetric) {
    return static_cast<::HICON>(::LoadImageW(win32::ProgramInstance(), MAKEINTRESOURCEW(id),
                                             IMAGE_ICON, ::GetSystemMetrics(widthMetric),
                                             ::GetSystemMetrics(heightMetric), LR_SHARED));
}

}  // namespace

namespace win32 {

void ReleaseIcons() { g_loaded.clear(); }

}  // namespace win32

namespace backend {

HICON LoadIcon(int id) {
    if (auto found = g_loaded.find(id); found != g_loaded.end()) {
        return found->second.get();
    }
    auto icon = std::make_unique<IconHandle>();
    icon->big = LoadShared(id, SM_CXICON, SM_CYICON);
    icon->little = LoadShared(id, SM_CXSMICON, SM_CYSMICON);
    if (icon->big == nullptr || icon->little == nullptr) {
        return nullptr;
    }
    HICON result = icon.get();
    g_loaded.emplace(id, std::move(icon));
    return result;
}

}  // namespace backend
}  // namespace morvantel::platform
