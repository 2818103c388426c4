// Icons from the program's Qt resources.
#include <QFile>
#include <map>
#include <memory>

#include "common/Backend.h"
#include "qt/QtInternal.h"

namespace morvantel::platform {

namespace {

// Icons are shared for the whole run, so one handle per number suffices. They are released only
// when the toolkit ends, since images must not outlive it.
std::map<int, std::unique_ptr<IconHandle>> g_loaded;

}  // namespace

namespace qt {

void ReleaseIcons() { g_loaded.clear(); }

}  // namespace qt

namespace backend {

HICON LoadIcon(int id) {
    if (auto found = g_loaded.find(id); found != g_loaded.end()) {
        return found->second.get();
    }
    QIcon icon;
    for (const char* size : {"32x32", "16x16"}) {
        const QString path = QStringLiteral(":/icons/%1/%2").arg(id).arg(QLatin1String(size));
        if (QFile::exists(path)) {
            icon.addFile(path);
        }
    }
    if (icon.isNull()) {
        return nullptr;
    }
    auto handle = std::make_unique<IconHandle>(IconHandle{icon});
    HICON result = handle.get();
    g_loaded.emplace(id, std::move(handle));
    return result;
}

}  // namespace backend
}  // namespace morvantel::platform
