/*
 * Acts on and inspects a running dialog through its Qt widgets, so that a test can play the user.
 * EnsureToolkit has to come first, because the other calls need the application object. A test
 * then queues a script with WhenModal before it starts the modal run, and the script presses keys,
 * clicks and types from inside that run's event loop. Controls are looked up by id in the dialog's
 * window, while the help viewer is searched for among the application's top-level widgets.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>

#include "platform/testing/Driver.h"
#include "qt/QtInternal.h"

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

}  // namespace

void EnsureToolkit() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    // Tests run without a display unless a platform is asked for explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QApplication keeps a reference to argc and uses argv for its whole life, so these have to
    // outlive this call.
    static int argc = 1;
    static char name[] = "morvantel-test";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: tests create and destroy dialogs, never the toolkit.
    new QApplication(argc, argv);
    qt::PrepareApplication();
}

void WhenModal(std::function<void(CDialog&)> script) {
    // A zero timer fires only once an event loop runs, so the script waits for the modal run that
    // the caller starts next.
    QTimer::singleShot(0, qApp, [script = std::move(script)] {
        const auto& running = qt::RunningDialogs();
        if (running.empty()) {
            return;
        }
        WindowHandle* window = running.back();
        script(window->owner);
        // A script that leaves its dialog open would keep the modal run waiting, so the dialog is
        // ended here with a result that tells the two cases apart.
        if (IsRunning(window->owner)) {
            window->owner.EndDialog(kLeftOpen);
        }
    });
}

void PressKey(CDialog& dialog, Key key, unsigned modifiers) {
    WindowHandle* window = Window(dialog);
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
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
            // Qt reports Shift+Tab as a key of its own, with the Shift modifier still set.
            qtKey = (modifiers & kShift) != 0 ? Qt::Key_Backtab : Qt::Key_Tab;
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
    // Delivery is synchronous: the press has been handled when this returns, and no release
    // follows.
    QApplication::sendEvent(target, &press);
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
        // Inserting replaces the selection and validates the result; an empty text just deletes
        // what was selected.
        edit->insert(QString::fromStdString(text));
    }
}

bool IsRunning(const CDialog& dialog) {
    const auto& running = qt::RunningDialogs();
    const WindowHandle* window = Window(dialog);
    // An ended dialog can stay listed until its loop returns, so the flag is checked as well.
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
    // Dividing by 26 gives twice the average width of the 52 letters, and the halving rounds up:
    // 390 pixels give 15, then 8.
    return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

bool IsHelpViewerOpen() {
    const QTextBrowser* viewer = Viewer();
    // A closed viewer may still exist as a hidden widget, so finding one is not enough.
    return viewer != nullptr && viewer->isVisible();
}

std::string HelpViewerText() {
    const QTextBrowser* viewer = Viewer();
    return viewer != nullptr ? viewer->toPlainText().toStdString() : std::string();
}

std::string HelpViewerAnchor() {
    const QTextBrowser* viewer = Viewer();
    // The fragment is the part of the address after the number sign, and is empty if there is
    // none.
    return viewer != nullptr ? viewer->source().fragment().toStdString() : std::string();
}

}  // namespace morvantel::platform::testing
