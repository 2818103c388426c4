// The toolkit's lifetime and the program-wide settings of its look and language.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "common/Backend.h"
#include "qt/QtInternal.h"

namespace morvantel::platform {

namespace {

std::unique_ptr<QApplication> g_application;

// The font that the dialog templates name, and the installed face designed to its metrics.
constexpr const char* kTemplateFace = "ＭＳ Ｐゴシック";
constexpr const char* kSubstituteFace = "IPAPGothic";

}  // namespace

namespace qt {

void PrepareApplication() {
    QFont::insertSubstitution(QString::fromUtf8(kTemplateFace), QString::fromUtf8(kSubstituteFace));
    // Message boxes and choosers speak Japanese too; left to the generic default font, their
    // text would fall back to whatever face happens to hold the glyphs, often a fixed-width one.
    if (QFontDatabase::hasFamily(QString::fromUtf8(kSubstituteFace))) {
        QFont font = QApplication::font();
        font.setFamily(QString::fromUtf8(kSubstituteFace));
        QApplication::setFont(font);
    }

    // Every text of the program is Japanese, whatever the user's locale, and Qt's own buttons
    // and choosers should read the same way.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
}

}  // namespace qt

namespace backend {

bool StartToolkit(int& argc, char** argv) {
    // Without a window system QApplication ends the process itself, having said why.
    g_application = std::make_unique<QApplication>(argc, argv);
    qt::PrepareApplication();
    return true;
}

void StopToolkit() {
    qt::CloseHelpViewer();
    qt::ReleaseIcons();
    g_application.reset();
}

std::string ModulePath() { return QCoreApplication::applicationFilePath().toStdString(); }

int RunMessageLoop() { return QApplication::exec(); }

}  // namespace backend
}  // namespace morvantel::platform
