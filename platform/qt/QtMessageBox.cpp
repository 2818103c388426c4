// Message boxes over QMessageBox.
#include <QKeyEvent>
#include <QMessageBox>

#include "common/Backend.h"
#include "platform/WinApp.h"
#include "qt/QtInternal.h"

namespace morvantel::platform {

namespace {

// A library message box: F1 inside it asks for the help topic of its message.
class LibraryMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // Key presses that the focused button leaves unhandled travel up to the box, so F1 works
    // whichever button has the focus. It is consumed here and the box stays open; other keys go on
    // to QMessageBox, which handles Esc and its shortcuts.
    void keyPressEvent(QKeyEvent* event) override {
        if (qt::IsHelpKey(*event)) {
            AfxSendHelpCommand();
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

// The mask drops the button and modality bits, so MB_YESNO | MB_ICONQUESTION still gives Question.
// A type without a listed icon shows none.
QMessageBox::Icon IconFor(unsigned type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The escape button must be one of the set's own buttons, since it is looked up in the box by its
// value.
struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape;
};

ButtonSet ButtonsFor(unsigned type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
        case MB_YESNOCANCEL:
            return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel};
        case MB_YESNO:
            return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
        case MB_RETRYCANCEL:
            return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel};
        // Any button type not listed above falls back to a lone OK, which Esc then presses too.
        default:
            return {QMessageBox::Ok, QMessageBox::Ok};
    }
}

// Must cover each button that ButtonsFor can offer, because a button missing here would be
// reported as IDOK.
int ResultFor(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Retry:
            return IDRETRY;
        default:
            return IDOK;
    }
}

}  // namespace

namespace backend {

int ShowMessageBox(CWnd* owner, const MessageBoxRequest& request, bool libraryBox) {
    QWidget* parent = qt::OwnerWidget(owner);
    const ButtonSet buttons = ButtonsFor(request.type);
    std::unique_ptr<QMessageBox> box;
    if (libraryBox) {
        box = std::make_unique<LibraryMessageBox>(
            IconFor(request.type), qt::ToQString(request.caption), qt::ToQString(request.text),
            buttons.buttons, parent);
    } else {
        box = std::make_unique<QMessageBox>(IconFor(request.type), qt::ToQString(request.caption),
                                            qt::ToQString(request.text), buttons.buttons, parent);
    }
    // Esc and the close box now count as a press of this button: a Yes/No box closed that way
    // returns IDNO.
    box->setEscapeButton(buttons.escape);
    // Left to detect the format itself, Qt could take a message containing tags for rich text and
    // hide them.
    box->setTextFormat(Qt::PlainText);
    // A box blocks its owner only, like the dialog itself; a system-modal one blocks every
    // window of the program.
    box->setWindowModality((request.type & MB_SYSTEMMODAL) != 0 || parent == nullptr
                               ? Qt::ApplicationModal
                               : Qt::WindowModal);
    return ResultFor(box->exec());
}

}  // namespace backend
}  // namespace morvantel::platform
