// The toolkit's lifetime and the program-wide settings of its look and language.
#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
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

void PrepareApplication(texts::Language language) {
    // The dialog's template names its font in every language, since its layout is measured in
    // that font's units.
    QFont::insertSubstitution(QString::fromUtf8(kTemplateFace), QString::fromUtf8(kSubstituteFace));

    switch (language) {
        case texts::Language::Japanese: {
            // Message boxes and choosers speak Japanese too; left to the generic default font,
            // their text would fall back to whatever face happens to hold the glyphs, often a
            // fixed-width one. The face is named without asking first whether it is installed:
            // under a Japanese locale the font database knows it by its Japanese name only, and
            // a face that is missing leaves Qt with its default, as if none had been named.
            QFont font = QApplication::font();
            font.setFamily(QString::fromUtf8(kSubstituteFace));
            QApplication::setFont(font);
            // Qt's own buttons and choosers read the same way as the program's texts, whatever
            // the rest of the user's locale says.
            QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
            auto* translator = new QTranslator(QCoreApplication::instance());
            if (translator->load(QStringLiteral("qtbase_ja"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                QCoreApplication::installTranslator(translator);
            }
            break;
        }
        case texts::Language::English:
            // Qt's own texts are English already; the locale is set as well, so that the
            // chooser's dates and sizes are written the English way under any other locale.
            // The desktop's own font suits English text best, so the font is left alone.
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
            break;
    }
}

}  // namespace qt

namespace backend {

texts::Language UserLanguage() {
    return texts::LanguageFromEnvironment([](const char* name) { return std::getenv(name); });
}

bool StartToolkit(int& argc, char** argv) {
    // Without a window system QApplication ends the process itself, having said why.
    g_application = std::make_unique<QApplication>(argc, argv);
    qt::PrepareApplication(texts::CurrentLanguage());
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
