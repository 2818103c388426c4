#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <span>

#include "common/Backend.h"
#include "common/testing/FontNames.h"
#include "platform/testing/Driver.h"
#include "qt/QtInternal.h"

// Leaks that are not the tests' own, for sanitizer builds: fontconfig keeps the patterns of Qt's
// font database until FcFini(), which Qt never calls, and libdbus keeps its connection buffers
// until dbus_shutdown(). Both are in use until the process exits.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace morvantel::platform::testing {

namespace {

WindowHandle* Window(const CDialog& dialog) { return dialog.GetSafeHwnd(); }

QTextBrowser* Viewer() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<QTextBrowser*>(widget)) {
            return viewer;
        }
    }
    return nullptr;
}

QFileDialog* Chooser() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* chooser = qobject_cast<QFileDialog*>(widget); chooser && chooser->isVisible()) {
            return chooser;
        }
    }
    return nullptr;
}

// The font file that a font resolves to, named by its English family name.
std::string ResolvedFamily(const QFont& font) {
    const QByteArray table = QRawFont::fromFont(font).fontTable("name");
    const std::u16string name =
        EnglishFamilyName(std::span(reinterpret_cast<const unsigned char*>(table.constData()),
                                    static_cast<std::size_t>(table.size())));
    return QString::fromStdU16String(name).toStdString();
}

QLineEdit* ChooserNameField(QFileDialog* chooser) {
    return chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Presses and releases a key in a widget, with the text the keyboard would type for it.
void SendKey(QWidget* target, Key key, unsigned modifiers) {
    int qtKey = Qt::Key_unknown;
    QString text;
    switch (key) {
        case Key::Enter:
            qtKey = Qt::Key_Return;
            text = QStringLiteral("\r");
            break;
        case Key::Escape:
            qtKey = Qt::Key_Escape;
            text = QString(QChar(0x1B));
            break;
        case Key::Tab:
            qtKey = (modifiers & kShift) != 0 ? Qt::Key_Backtab : Qt::Key_Tab;
            break;
        case Key::Down:
            qtKey = Qt::Key_Down;
            break;
        case Key::F1:
            qtKey = Qt::Key_F1;
            break;
    }
    Qt::KeyboardModifiers qtModifiers;
    if ((modifiers & kShift) != 0) qtModifiers |= Qt::ShiftModifier;
    if ((modifiers & kControl) != 0) qtModifiers |= Qt::ControlModifier;
    if ((modifiers & kAlt) != 0) qtModifiers |= Qt::AltModifier;

    QKeyEvent press(QEvent::KeyPress, qtKey, qtModifiers, text);
    QApplication::sendEvent(target, &press);
}

}  // namespace

void EnsureToolkit() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    // Tests run without a display unless a platform is asked for explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "morvantel-test";
    static char* argv[] = {name, nullptr};
    // As the program does, in the language of the environment the test runs in.
    texts::SetLanguage(backend::UserLanguage());
    // Lives until the process ends: tests create and destroy dialogs, never the toolkit.
    new QApplication(argc, argv);
    qt::PrepareApplication(texts::CurrentLanguage());
}

void WhenModal(std::function<void(CDialog&)> script) {
    // The script belongs to the very next modal run; should that dialog never start, the timer
    // must not hand the script to some later test's dialog. Such a later test asks for the same
    // run number, so only the script asked for last may run.
    static int latest = 0;
    const int asked = ++latest;
    const int run = qt::ModalRunsStarted() + 1;
    QTimer::singleShot(0, qApp, [script = std::move(script), run, asked] {
        const auto& running = qt::RunningDialogs();
        if (running.empty() || qt::ModalRunsStarted() != run || asked != latest) {
            return;
        }
        WindowHandle* window = running.back();
        // As on a desktop, the dialog that has just opened is the active window, so that the
        // keyboard reaches it.
        window->activateWindow();
        QCoreApplication::processEvents();
        script(window->owner);
        if (IsRunning(window->owner)) {
            window->owner.EndDialog(kLeftOpen);
        }
    });
}

void PressKey(CDialog& dialog, Key key, unsigned modifiers) {
    WindowHandle* window = Window(dialog);
    SendKey(window->focusWidget() != nullptr ? window->focusWidget() : window, key, modifiers);
}

void ClickButton(CDialog& dialog, int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(Window(dialog)->FindControl(id))) {
        button->click();
    }
}

void ClickCloseBox(CDialog& dialog) { Window(dialog)->close(); }

void ReplaceEditText(CDialog& dialog, int id, const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(Window(dialog)->FindControl(id))) {
        edit->selectAll();
        edit->insert(QString::fromStdString(text));
    }
}

bool IsRunning(const CDialog& dialog) {
    const auto& running = qt::RunningDialogs();
    const WindowHandle* window = Window(dialog);
    return window != nullptr && !window->ended &&
           std::find(running.begin(), running.end(), window) != running.end();
}

bool IsDefaultButton(const CDialog& dialog, int id) {
    auto* button = qobject_cast<QPushButton*>(Window(dialog)->FindControl(id));
    return button != nullptr && button->isDefault();
}

int FocusedControlId(const CDialog& dialog) { return Window(dialog)->FocusedControlId(); }

std::string SelectedText(const CDialog& dialog, int id) {
    auto* edit = qobject_cast<QLineEdit*>(Window(dialog)->FindControl(id));
    return edit != nullptr ? edit->selectedText().toStdString() : std::string();
}

Geometry ControlGeometry(const CDialog& dialog, int id) {
    const QWidget* widget = Window(dialog)->FindControl(id);
    if (widget == nullptr) {
        return {};
    }
    const QRect rect = widget->geometry();
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

Geometry ClientGeometry(const CDialog& dialog) {
    const QWidget* window = Window(dialog);
    return {0, 0, window->width(), window->height()};
}

std::pair<int, int> DialogBaseUnits(const CDialog& dialog) {
    const QFontMetrics metrics(Window(dialog)->font());
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

std::string DialogFontFamily(const CDialog& dialog) {
    return ResolvedFamily(Window(dialog)->font());
}

bool TextFitsItsControl(const CDialog& dialog, int id) {
    QWidget* widget = Window(dialog)->FindControl(id);
    QString text;
    int room = 0;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
        room = label->contentsRect().width();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // The part of the button that the style leaves for the text, beside a radio button's
        // circle or inside a push button's frame. (The size hint would ask for a few pixels
        // more, around the focus frame, which the text itself never takes.)
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents = qobject_cast<QRadioButton*>(button) != nullptr
                                                ? QStyle::SE_RadioButtonContents
                                                : QStyle::SE_PushButtonContents;
        room = button->style()->subElementRect(contents, &option, button).width();
        text = button->text();
    } else {
        return false;
    }
    return QFontMetrics(widget->font()).horizontalAdvance(text) <= room;
}

void WhenChooserOpen(std::function<void()> script) {
    QTimer::singleShot(0, qApp, [script = std::move(script)] {
        if (Chooser() == nullptr) {
            return;
        }
        script();
        if (QFileDialog* chooser = Chooser()) {
            chooser->reject();
        }
    });
}

std::string ChooserTitle() {
    const QFileDialog* chooser = Chooser();
    return chooser != nullptr ? chooser->windowTitle().toStdString() : std::string();
}

std::string ChooserFontFamily() {
    const QFileDialog* chooser = Chooser();
    return chooser != nullptr ? ResolvedFamily(chooser->font()) : std::string();
}

std::vector<std::string> ChooserFilterLabels() {
    std::vector<std::string> labels;
    if (QFileDialog* chooser = Chooser()) {
        for (const QString& label : chooser->nameFilters()) {
            labels.push_back(label.toStdString());
        }
    }
    return labels;
}

void PickChooserFilter(int index) {
    QFileDialog* chooser = Chooser();
    auto* combo = chooser != nullptr
                      ? chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))
                      : nullptr;
    if (combo != nullptr) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        // The listing is filtered again on a zero-time timer.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

bool WaitForChooserListing(std::size_t count) {
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (ChooserListing().size() >= count) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

std::vector<std::string> ChooserListing() {
    std::vector<std::string> names;
    QFileDialog* chooser = Chooser();
    auto* model = chooser != nullptr ? chooser->findChild<QFileSystemModel*>() : nullptr;
    if (model == nullptr) {
        return names;
    }
    const QModelIndex folder = model->index(chooser->directory().absolutePath());
    for (int row = 0; row < model->rowCount(folder); ++row) {
        names.push_back(model->fileName(model->index(row, 0, folder)).toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ChooserTypedName() {
    QFileDialog* chooser = Chooser();
    QLineEdit* field = chooser != nullptr ? ChooserNameField(chooser) : nullptr;
    return field != nullptr ? field->text().toStdString() : std::string();
}

void TypeIntoChooser(const std::string& text) {
    QFileDialog* chooser = Chooser();
    if (QLineEdit* field = chooser != nullptr ? ChooserNameField(chooser) : nullptr) {
        field->setText(QString::fromStdString(text));
    }
}

std::string AcceptChooser() {
    QFileDialog* chooser = Chooser();
    if (chooser == nullptr) {
        return {};
    }
    auto reply = std::make_shared<std::string>();
    // The chooser's own boxes run a loop of their own, in which this timer fires.
    QTimer::singleShot(0, qApp, [reply] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible()) {
                *reply = box->text().toStdString();
                box->reject();
            }
        }
    });
    QMetaObject::invokeMethod(chooser, "accept");
    QCoreApplication::processEvents();
    return *reply;
}

bool IsChooserOpen() { return Chooser() != nullptr; }

namespace {

QMessageBox* OpenMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

}  // namespace

void WhenMessageBoxOpen(std::function<void()> script) {
    QTimer::singleShot(0, qApp, [script = std::move(script)] {
        if (OpenMessageBox() == nullptr) {
            return;
        }
        script();
        if (QMessageBox* box = OpenMessageBox()) {
            box->reject();
        }
    });
}

void PressKeyInMessageBox(Key key, unsigned modifiers) {
    if (QMessageBox* box = OpenMessageBox()) {
        SendKey(box->focusWidget() != nullptr ? box->focusWidget() : box, key, modifiers);
    }
}

std::string MessageBoxText() {
    const QMessageBox* box = OpenMessageBox();
    return box != nullptr ? box->text().toStdString() : std::string();
}

std::vector<std::string> MessageBoxButtons() {
    std::vector<std::string> texts;
    if (const QMessageBox* box = OpenMessageBox()) {
        for (const QAbstractButton* button : box->buttons()) {
            texts.push_back(button->text().toStdString());
        }
    }
    return texts;
}

bool IsHelpViewerOpen() {
    const QTextBrowser* viewer = Viewer();
    return viewer != nullptr && viewer->isVisible();
}

std::string HelpViewerText() {
    const QTextBrowser* viewer = Viewer();
    return viewer != nullptr ? viewer->toPlainText().toStdString() : std::string();
}

std::string HelpViewerTitle() {
    const QTextBrowser* viewer = Viewer();
    return viewer != nullptr ? viewer->windowTitle().toStdString() : std::string();
}

std::string HelpViewerAnchor() {
    const QTextBrowser* viewer = Viewer();
    return viewer != nullptr ? viewer->source().fragment().toStdString() : std::string();
}

}  // namespace morvantel::platform::testing
