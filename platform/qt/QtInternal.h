// Shared by the Qt backend's files and its test driver; never seen by the application.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPainter>
#include <QString>
#include <string_view>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "res/Language.h"

namespace morvantel::platform {

// The Qt window behind a CDialog, built from its template.
struct WindowHandle final : QDialog {
    WindowHandle(CDialog& owner, const DialogTemplate& dialogTemplate, QWidget* parent);

    struct Control {
        const ControlTemplate* source;
        QWidget* widget;
    };

    // The control with the id, or null.
    QWidget* FindControl(int id) const;
    // The id of the control with the keyboard focus inside this window; 0 when none has it.
    int FocusedControlId() const;

    CDialog& owner;
    std::vector<Control> controls;
    QPaintEvent* currentPaint = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    bool running = false;  // inside its modal loop
    bool ended = false;    // EndDialog was called; the loop is about to return

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    // Esc and the close box arrive here; both are the cancel command.
    void reject() override;
};

struct IconHandle {
    QIcon icon;
};

struct PaintHandle {
    explicit PaintHandle(QWidget* widget) : painter(widget) {}
    QPainter painter;
};

namespace qt {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The widget that owns a window's message boxes and choosers: the window itself, or the main
// window when none is named; null while the program has no window.
QWidget* OwnerWidget(CWnd* owner);

// True for F1 without Shift, Ctrl or Alt: the key that asks for help.
bool IsHelpKey(const QKeyEvent& event);

// The dialogs whose modal loop is running, innermost last; an ended dialog stays in the list
// until its loop has returned.
const std::vector<WindowHandle*>& RunningDialogs();
// How many modal loops have been started so far.
int ModalRunsStarted();

// Closes and destroys the help viewer, if it was opened.
void CloseHelpViewer();

// Releases the loaded icons; their handles are invalid afterwards.
void ReleaseIcons();

// Applies the program's look and the language of Qt's own texts to a freshly started
// QApplication.
void PrepareApplication(texts::Language language);

}  // namespace qt
}  // namespace morvantel::platform
