// Dialog windows from templates, and the window operations of CWnd, over Qt Widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

#include "common/Backend.h"
#include "platform/WinApp.h"
#include "qt/QtInternal.h"

namespace morvantel::platform {

namespace {

// Windows inside RunModal in the order they started, so the last entry is the innermost dialog. A
// dialog opened from another dialog's handler is added after it and removed before it.
std::vector<WindowHandle*> g_running;
// Only ever goes up, so comparing two readings shows that a dialog ran in between even if it has
// already closed.
int g_modalRunsStarted = 0;

// Rounds like the platform's MulDiv, which converts dialog units to pixels.
int MulDiv(int value, int numerator, int denominator) {
    // The product is widened to 64 bits so that it cannot overflow before the division. Halves
    // round away from zero: 50 * 7 / 4 is 87.5 and gives (350 + 2) / 4 = 88, and -50 gives -88.
    // The denominator must be positive.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

QFont TemplateFont(const FontTemplate& font) {
    QFont qfont(qt::ToQString(font.face));
    qfont.setPointSize(font.pointSize);
    // A weight of 0 keeps the weight QFont starts with; other values are held to the 1 to 1000
    // that Qt accepts.
    if (font.weight != 0) {
        qfont.setWeight(QFont::Weight(std::clamp(font.weight, 1, 1000)));
    }
    qfont.setItalic(font.italic);
    return qfont;
}

void SetButtonCheckedInGroup(QAbstractButton* button, bool checked) {
    // An exclusive group refuses to uncheck its checked button, but the data exchange must be
    // able to show a group with no button checked.
    QButtonGroup* group = button->group();
    if (!checked && group != nullptr && group->exclusive() && button->isChecked()) {
        // Exclusivity is lifted only for this one change. The toggle it causes also moves the
        // group's tab stop back to its first button.
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
        return;
    }
    button->setChecked(checked);
}

}  // namespace

// The order of the steps matters. The font is set before anything is measured, because every size
// derives from it; the controls are created in template order; the radio groups then settle their
// focus policies; and the focus chain comes last because it reads those policies.
WindowHandle::WindowHandle(CDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      owner(dialog) {
    setWindowTitle(qt::ToQString(dialogTemplate.caption));
    if ((dialogTemplate.style & DS_SETFONT) != 0) {
        setFont(TemplateFont(dialogTemplate.font));
    }

    // Dialog units follow the dialog's font: a quarter of its average character width across,
    // an eighth of its height down, so a layout keeps its proportions with any font.
    const QFontMetrics metrics(font());
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounds the average width of the 52 letters to the nearest pixel without fractions. An
    // alphabet 390 pixels wide averages 7.5: 390 / 26 = 15, and (15 + 1) / 2 = 8.
    const int baseX = (alphabetWidth / 26 + 1) / 2;
    const int baseY = metrics.height();
    const auto toPixelsX = [baseX](int x) { return MulDiv(x, baseX, 4); };
    const auto toPixelsY = [baseY](int y) { return MulDiv(y, baseY, 8); };
    // Qt's size leaves out the title bar and frame, so cx and cy describe the client area in which
    // the controls are placed.
    setFixedSize(toPixelsX(dialogTemplate.cx), toPixelsY(dialogTemplate.cy));

    // The owner's window is blocked while this one runs, and nothing else: a dialog without an
    // owner leaves the program's other windows, such as the help viewer, usable.
    setWindowModality(Qt::WindowModal);

    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // Any kind of control with WS_GROUP ends the current radio group, and a new one is made
        // only when an automatic radio button needs it. With radios A (WS_GROUP) and B, a push
        // button C (WS_GROUP) and radio D, A and B exclude each other while D stands in a group of
        // its own.
        if ((control.style & WS_GROUP) != 0) {
            radioGroup = nullptr;
        }
        const QString text = qt::ToQString(control.text.Get());
        QWidget* widget = nullptr;
        switch (control.controlClass) {
            case ControlClass::Button:
                if (IsRadioButton(control)) {
                    auto* radio = new QRadioButton(text, this);
                    if ((control.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
                        if (radioGroup == nullptr) {
                            radioGroup = new QButtonGroup(this);
                        }
                        radioGroup->addButton(radio);
                    } else {
                        // Qt makes radio buttons with the same parent exclude each other by
                        // default. Without this, checking one would uncheck other ungrouped radio
                        // buttons in the dialog.
                        radio->setAutoExclusive(false);
                    }
                    widget = radio;
                } else {
                    auto* button = new QPushButton(text, this);
                    // A push button that has the focus takes over the default role, so Enter
                    // presses it; otherwise Enter goes to the button marked as default below.
                    button->setAutoDefault(true);
                    button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
                    button->setFocusPolicy((control.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                                             : Qt::ClickFocus);
                    const int id = control.id;
                    // A click becomes a command with the control's id. The wrapper keeps a
                    // handler's exception from travelling through Qt's event code, and an id that
                    // nobody handles has no effect.
                    QObject::connect(button, &QPushButton::clicked, this, [this, id] {
                        AfxCallHandler(CommandOrigin::Control, [this, id] { owner.OnCmdMsg(id); });
                    });
                    widget = button;
                }
                break;
            case ControlClass::Static: {
                auto* label = new QLabel(text, this);
                // By default a label guesses whether its text is markup; plain text shows
                // characters such as "<" as they are.
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(
                    Qt::AlignLeft |
                    ((control.style & SS_CENTERIMAGE) != 0 ? Qt::AlignVCenter : Qt::AlignTop));
                label->setFocusPolicy(Qt::NoFocus);
                widget = label;
                break;
            }
            case ControlClass::Edit: {
                auto* edit = new QLineEdit(text, this);
                edit->setFrame((control.style & WS_BORDER) != 0);
                edit->setFocusPolicy((control.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                                       : Qt::ClickFocus);
                widget = edit;
                break;
            }
        }
        widget->setGeometry(toPixelsX(control.x), toPixelsY(control.y), toPixelsX(control.cx),
                            toPixelsY(control.cy));
        // The entry points into the template's own control array, so the template must outlive the
        // window.
        controls.push_back({&control, widget});
    }

    // A radio group is one stop of the Tab key, at its checked button (or its first while none
    // is checked); the arrow keys move and check within the group. The template gives its radio
    // buttons no tab stop, which would leave them out of reach of the keyboard altogether.
    for (QButtonGroup* group : findChildren<QButtonGroup*>()) {
        // Works from the group's current state, so it may run more than once per change: checking
        // one button also unchecks another, and each toggle calls it.
        const auto updateTabStop = [group] {
            const QList<QAbstractButton*> buttons = group->buttons();
            QAbstractButton* stop = group->checkedButton();
            if (stop == nullptr && !buttons.isEmpty()) {
                stop = buttons.first();
            }
            for (QAbstractButton* button : buttons) {
                button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
            }
        };
        QObject::connect(group, &QButtonGroup::buttonToggled, this, updateTabStop);
        // No toggle has happened yet, so the first stop has to be set by hand.
        updateTabStop();
    }

    // The focus chain is the template's order; Tab stops at the controls that take Tab focus.
    QWidget* previous = nullptr;
    for (const Control& control : controls) {
        // Labels are left out, but radio buttons that take focus only by click stay in the chain.
        // When a group's tab stop moves to another button, that button already has its right
        // place.
        if (control.widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, control.widget);
        }
        previous = control.widget;
    }
}

// Returns the first match in template order, so of several controls sharing an id, such as
// IDC_STATIC, only the first can be reached. Null when no control has the id.
QWidget* WindowHandle::FindControl(int id) const {
    for (const Control& control : controls) {
        if (control.source->id == id) {
            return control.widget;
        }
    }
    return nullptr;
}

int WindowHandle::FocusedControlId() const {
    const QWidget* focused = focusWidget();
    for (const Control& control : controls) {
        if (control.widget == focused) {
            return control.source->id;
        }
    }
    return 0;
}

// Keys arrive here when the focused control has not used them, so F1 works from any control that
// ignores it. The base class handles the rest: Enter clicks the default button and Esc calls
// reject.
void WindowHandle::keyPressEvent(QKeyEvent* event) {
    if (qt::IsHelpKey(*event)) {
        AfxSendHelpCommand();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WindowHandle::paintEvent(QPaintEvent* event) {
    // BeginPaint hands out a painter only while this is set. AfxCallHandler catches what OnPaint
    // throws, so the pointer is still cleared afterwards.
    currentPaint = event;
    AfxCallHandler(CommandOrigin::Control, [this] { owner.OnPaint(); });
    currentPaint = nullptr;
}

// Qt calls this for Esc and for the close box. The base version is deliberately not called: the
// window stays open unless the IDCANCEL command leads to EndModal, so a derived dialog can refuse
// to close.
void WindowHandle::reject() {
    AfxCallHandler(CommandOrigin::Control, [this] { owner.OnCmdMsg(IDCANCEL); });
}

namespace qt {

bool IsHelpKey(const QKeyEvent& event) {
    // Only Shift, Ctrl and Alt rule the key out; other modifier flags, such as the keypad's, are
    // ignored.
    return event.key() == Qt::Key_F1 &&
           (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

QWidget* OwnerWidget(CWnd* owner) {
    // The main window stands in only for a null owner. An owner given without a window of its own
    // yields null, as does a missing application or main window.
    if (owner == nullptr) {
        if (CWinApp* app = AfxGetApp()) {
            owner = app->m_pMainWnd;
        }
    }
    return owner != nullptr ? owner->GetSafeHwnd() : nullptr;
}

// This is the live list, which changes whenever a modal run starts or ends, so iterators into it
// must not be kept across one.
const std::vector<WindowHandle*>& RunningDialogs() { return g_running; }

int ModalRunsStarted() { return g_modalRunsStarted; }

}  // namespace qt

namespace backend {

HWND CreateDialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate) {
    // Creating a widget without a QApplication aborts the process, so this is reported as null
    // instead.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // The constructor has a case for just these three classes; any other value would leave it
        // with a null widget to place.
        if (control.controlClass != ControlClass::Button &&
            control.controlClass != ControlClass::Static &&
            control.controlClass != ControlClass::Edit) {
            return nullptr;
        }
    }
    QWidget* parent = nullptr;
    // Unlike OwnerWidget, this does not fall back to the main window: a dialog without a parent is
    // created without an owner.
    if (CWnd* parentWnd = dialog.GetParent()) {
        parent = parentWnd->GetSafeHwnd();
    }
    return new WindowHandle(dialog, dialogTemplate, parent);
}

// Blocks in a nested event loop until EndModal and returns the code given there. The window is
// used again after exec returns, so a handler must end it through EndModal and must not delete it.
int RunModal(HWND window) {
    ++g_modalRunsStarted;
    window->running = true;
    window->ended = false;
    g_running.push_back(window);
    const int result = window->exec();
    g_running.erase(std::find(g_running.begin(), g_running.end(), window));
    window->running = false;
    return result;
}

void EndModal(HWND window, int result) {
    // Set before done, so that code which runs while the window closes already sees it as ended.
    // The code passed to done is what exec returns in RunModal.
    window->ended = true;
    window->done(result);
}

void DestroyDialogWindow(HWND window) { delete window; }

void FocusFirstTabStop(HWND window) {
    for (const WindowHandle::Control& control : window->controls) {
        // Goes by the template's style, not the widget's focus policy, so a radio button that
        // became a tab stop only in the constructor is passed over. With no match the focus stays
        // where it is.
        if ((control.source->style & WS_TABSTOP) != 0) {
            control.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// The text comes back as UTF-8, with a button's "&" mnemonic mark still in it. An unknown id gives
// an empty string, because casting a null widget yields null.
std::string GetControlText(HWND window, int id) {
    QWidget* widget = window->FindControl(id);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        text = edit->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    }
    return text.toStdString();
}

void SetControlText(HWND window, int id, std::string_view text) {
    QWidget* widget = window->FindControl(id);
    const QString qtext = qt::ToQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Setting an edit control's text drops its selection and undo history.
        edit->setText(qtext);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(qtext);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(qtext);
    }
}

bool IsButtonChecked(HWND window, int id) {
    auto* button = qobject_cast<QAbstractButton*>(window->FindControl(id));
    return button != nullptr && button->isChecked();
}

void SetButtonChecked(HWND window, int id, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(window->FindControl(id))) {
        SetButtonCheckedInGroup(button, checked);
    }
}

void FocusControl(HWND window, int id) {
    if (QWidget* widget = window->FindControl(id)) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

void SelectAllText(HWND window, int id) {
    if (auto* edit = qobject_cast<QLineEdit*>(window->FindControl(id))) {
        edit->selectAll();
    }
}

bool IsMinimized(HWND window) { return window->isMinimized(); }

ClientSize GetClientSize(HWND window) { return {window->width(), window->height()}; }

// Returns the icon that held the slot before, or null. A null icon empties just that slot, and the
// window's icon is rebuilt from whatever the other one still holds.
HICON SetWindowIcon(HWND window, HICON icon, bool bigIcon) {
    HICON& slot = bigIcon ? window->bigIcon : window->smallIcon;
    HICON previous = slot;
    slot = icon;
    // Qt keeps one icon per window and picks the size it needs, so the two are merged.
    QIcon merged;
    for (HICON part : {window->bigIcon, window->smallIcon}) {
        if (part == nullptr) {
            continue;
        }
        for (const QSize& size : part->icon.availableSizes()) {
            merged.addPixmap(part->icon.pixmap(size));
        }
    }
    window->setWindowIcon(merged);
    return previous;
}

HICON GetWindowIcon(HWND window, bool bigIcon) {
    return bigIcon ? window->bigIcon : window->smallIcon;
}

void DefaultProcessing(HWND /*window*/) {
    // Qt draws a dialog's background and controls by itself; nothing is left to do here.
}

HDC BeginPaint(HWND window) {
    // A painter may only be opened on a window while it handles a paint request.
    return window->currentPaint != nullptr ? new PaintHandle(window) : nullptr;
}

// Deleting the handle destroys its painter, which must happen before the paint event returns. A
// null handle from BeginPaint does no harm here.
void EndPaint(HWND /*window*/, HDC paint) { delete paint; }

void EraseIconBackground(HWND window, HDC paint) {
    paint->painter.fillRect(window->rect(), window->palette().window());
}

void DrawIcon(HDC paint, int x, int y, HICON icon) {
    const int size = SystemMetric(SM_CXICON);
    // The pixmap may be smaller than asked for when the icon has no larger image; x and y still
    // give its top left corner.
    paint->painter.drawPixmap(x, y, icon->icon.pixmap(size, size));
}

int SystemMetric(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            // Qt's large icon is square, so one metric answers for both width and height.
            return QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
        default:
            return 0;
    }
}

}  // namespace backend
}  // namespace morvantel::platform
