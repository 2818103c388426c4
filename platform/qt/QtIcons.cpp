// Icons from the program's Qt resources.
#include <QFile>
#include <map>
#include <memory>

#include "common/Backend.h"
#include "qt/QtInternal.h"

namespace morvantel::platform::backend {

HICON LoadIcon(int id) {
    // Icons are shared for the whole run and never released, so one handle per number suffices.
    static std::map<int, std::unique_ptr<IconHandle>> loaded;
    if (auto found = loaded.find(id); found != loaded.end()) {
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
    loaded.emplace(id, std::move(handle));
    return result;
}

}  // namespace morvantel::platform::backend
