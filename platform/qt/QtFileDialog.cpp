// The open-file and save-file choosers over Qt's own file dialog, never a desktop's native one,
// so that they behave the same on every desktop.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "common/Backend.h"
#include "qt/QtInternal.h"

namespace morvantel::platform {

namespace {

// Qt's dialog reads and writes its history, view mode and last folder through QSettings. Each
// chooser is pointed at an empty settings folder of its own that disappears with the program,
// so that it starts fresh and nothing of it is kept on disk.
void UseFreshChooserSettings() {
    static QTemporaryDir root;
    static int count = 0;
    const QString folder = root.path() + QStringLiteral("/chooser-%1").arg(++count);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

class Chooser final : public QFileDialog {
public:
    Chooser(QWidget* parent, const FileDialogRequest& request)
        : QFileDialog(parent, QString(), QDir::currentPath()), m_request(request) {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        setFileMode((request.open && (request.flags & OFN_FILEMUSTEXIST) != 0)
                        ? QFileDialog::ExistingFile
                        : QFileDialog::AnyFile);
        setOption(QFileDialog::DontConfirmOverwrite, (request.flags & OFN_OVERWRITEPROMPT) == 0);
        if (!request.defaultExtension.empty()) {
            setDefaultSuffix(qt::ToQString(request.defaultExtension));
        }
        if (!request.fileName.empty()) {
            selectFile(qt::ToQString(request.fileName));
        }
        setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        InstallFilters();
    }

    void accept() override {
        // Qt lets a save chooser accept a name in a folder that does not exist; the flag asks
        // for the same refusal that the open chooser gives.
        if ((m_request.flags & OFN_PATHMUSTEXIST) != 0 && fileMode() == QFileDialog::AnyFile) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo chosen(files.first());
                if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
                    QMessageBox::warning(
                        this, windowTitle(),
                        QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                        "correct directory name was given.")
                            .arg(chosen.absolutePath()));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    // Qt reads a filter's patterns out of the parentheses of its label, which would turn
    // "(*.C/*.CPP)" into one pattern and match letter case exactly. The labels are shown as
    // they are, and the model is given the real patterns whenever an entry is chosen.
    void InstallFilters() {
        if (m_request.filters.empty()) {
            return;
        }
        QStringList labels;
        for (const FilterEntry& entry : m_request.filters) {
            labels << qt::ToQString(entry.label);
        }
        setNameFilters(labels);

        auto* combo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        m_model = findChild<QFileSystemModel*>();
        if (combo == nullptr || m_model == nullptr) {
            return;
        }
        // Qt's own handler would also rewrite the extension of a typed name in the save
        // chooser; the name is to be used exactly as typed.
        QObject::disconnect(combo, SIGNAL(activated(int)), this, SLOT(_q_useNameFilter(int)));
        QObject::connect(combo, &QComboBox::activated, this,
                         [this](int index) { UseFilter(index); });
        UseFilter(0);
    }

    void UseFilter(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_request.filters.size()) {
            return;
        }
        QStringList globs;
        for (const std::string& pattern :
             m_request.filters[static_cast<std::size_t>(index)].patterns) {
            globs << qt::ToQString(CaseInsensitiveGlob(pattern));
        }
        m_model->setNameFilters(globs);
    }

    const FileDialogRequest& m_request;
    QFileSystemModel* m_model = nullptr;
};

}  // namespace

namespace backend {

std::optional<std::string> ChooseFile(CWnd* owner, const FileDialogRequest& request) {
    UseFreshChooserSettings();
    Chooser chooser(qt::OwnerWidget(owner), request);
    if (chooser.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = chooser.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    // The engine opens files by the bytes of their names, as the file system spells them.
    return QFile::encodeName(files.first()).toStdString();
}

}  // namespace backend
}  // namespace morvantel::platform
