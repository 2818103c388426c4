// The help viewer: a window of its own that shows the HTML help file at a context's topic.
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "common/Backend.h"
#include "qt/QtInternal.h"
#include "res/Texts.h"

namespace morvantel::platform {

namespace {

QPointer<QTextBrowser> g_viewer;

// Each topic carries the anchor "ctx-" and its context number in lower-case hexadecimal.
QString AnchorFor(std::uint32_t context) {
    return QStringLiteral("ctx-") + QString::number(context, 16);
}

}  // namespace

namespace qt {

void CloseHelpViewer() { delete g_viewer.data(); }

}  // namespace qt

namespace backend {

bool OpenHelpViewer(const std::string& helpFilePath, std::uint32_t context,
                    std::string_view appName) {
    // Without a running toolkit there is no window to show the help in.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    if (g_viewer.isNull()) {
        // No owner: the viewer stays usable while the dialog and its message boxes are open.
        g_viewer = new QTextBrowser();
        g_viewer->setWindowTitle(qt::ToQString(appName) +
                                 qt::ToQString(texts::kHelpViewerTitleSuffix.Get()));
        g_viewer->setOpenExternalLinks(true);
        g_viewer->resize(640, 480);
    }

    const QString path = QString::fromStdString(helpFilePath);
    const QFileInfo file(path);
    if (file.isFile() && file.isReadable()) {
        QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
        url.setFragment(AnchorFor(context));
        // The file's name does not say HTML, so the type is given explicitly.
        g_viewer->setSource(url, QTextDocument::HtmlResource);
    } else {
        g_viewer->setPlainText(qt::ToQString(texts::kHelpFileMissing.Get()).arg(path));
    }
    g_viewer->show();
    g_viewer->raise();
    g_viewer->activateWindow();
    return true;
}

}  // namespace backend
}  // namespace morvantel::platform
