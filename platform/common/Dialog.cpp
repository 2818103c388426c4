/*
 * Runs modal dialogs and moves values between their controls and the program's variables. DoModal
 * creates the hidden window, lets OnInitDialog fill it, runs the loop and destroys the window,
 * while EndDialog ends a running loop or records a result that keeps the loop from starting.
 * UpdateData makes one CDataExchange for a pass through DoDataExchange; the exchange functions
 * share it, and after a failure the later ones do nothing.
 */
#include "platform/Dialog.h"

#include <cassert>
#include <new>
#include <string>

#include "common/Backend.h"
#include "engine/IntegerField.h"
#include "platform/MessageBox.h"
#include "platform/WinApp.h"

namespace morvantel::platform {

// Clears the edit flag, so that a failure at this control leaves the focus where it is.
void CDataExchange::PrepareCtrl(int id) {
    m_idLastControl = id;
    m_bEditLastControl = false;
}

void CDataExchange::PrepareEditCtrl(int id) {
    m_idLastControl = id;
    m_bEditLastControl = true;
}

// Called after the message box has closed, so that the focus set here is not lost to the box.
// Without a window the exchange still counts as failed.
void CDataExchange::Fail() {
    m_failed = true;
    if (m_bEditLastControl && m_pDlgWnd->GetSafeHwnd() != nullptr) {
        // The user is put straight back into the field that was refused, ready to retype it.
        m_pDlgWnd->GotoDlgCtrl(m_idLastControl);
        m_pDlgWnd->SelectAllDlgItemText(m_idLastControl);
    }
}

// Saving leaves value unchanged when the text is no integer.
void DDX_Text(CDataExchange* dx, int id, int& value) {
    if (dx->Failed()) {
        return;
    }
    dx->PrepareEditCtrl(id);
    CDialog* dialog = dx->m_pDlgWnd;
    if (dx->m_bSaveAndValidate) {
        const std::optional<int> parsed = ParseIntegerField(dialog->GetDlgItemText(id));
        if (!parsed) {
            AfxMessageBox(kIdsParseInt);
            dx->Fail();
            return;
        }
        value = *parsed;
    } else {
        // Rewriting an unchanged text would move the caret and flicker for nothing.
        const std::string text = std::to_string(value);
        if (dialog->GetDlgItemText(id) != text) {
            dialog->SetDlgItemText(id, text);
        }
    }
}

// Must follow the DDX_Text of the same field, because Fail goes back to the control prepared last.
// Both bounds are allowed: with 1 and 10, 10 passes and 11 is refused.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    if (dx->Failed() || !dx->m_bSaveAndValidate) {
        return;
    }
    if (value < minValue || value > maxValue) {
        AfxMessageBox(FormatRangePrompt(minValue, maxValue), MB_ICONEXCLAMATION, kIdsParseIntRange);
        dx->Fail();
    }
}

// Maps a group to the position of its checked button, counting radio buttons only: in radio,
// label, radio, the last one is 1. The value -1 means that none is checked, in both directions.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    if (dx->Failed()) {
        return;
    }
    dx->PrepareCtrl(id);
    CDialog* dialog = dx->m_pDlgWnd;
    const auto controls = dialog->GetTemplate().controls;

    std::size_t first = 0;
    while (first < controls.size() && controls[first].id != id) {
        ++first;
    }
    assert(first < controls.size() && "DDX_Radio needs a control of the template");
    assert((controls[first].style & WS_GROUP) != 0 && "DDX_Radio needs the first of a group");
    // With asserts compiled out, an unknown id leaves value and the buttons unchanged.
    if (first == controls.size()) {
        return;
    }

    if (dx->m_bSaveAndValidate) {
        value = -1;
    }
    int number = 0;
    for (std::size_t i = first; i < controls.size(); ++i) {
        // The first control carries WS_GROUP itself, so only a later one ends the group.
        if (i != first && (controls[i].style & WS_GROUP) != 0) {
            break;
        }
        if (!IsRadioButton(controls[i])) {
            continue;
        }
        if (dx->m_bSaveAndValidate) {
            if (dialog->IsDlgButtonChecked(controls[i].id)) {
                value = number;
            }
        } else {
            // Each button is set separately, since checking one does not uncheck the others.
            dialog->CheckDlgButton(controls[i].id, number == value);
        }
        ++number;
    }
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    if (m_hWnd != nullptr) {
        backend::DestroyDialogWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

int CDialog::DoModal() {
    assert(m_hWnd == nullptr && "a dialog runs once at a time");
    // Drops the result of an earlier run, which would otherwise end this one before its loop.
    m_endedBeforeLoop.reset();
    m_hWnd = backend::CreateDialogWindow(*this, m_template);
    if (m_hWnd == nullptr) {
        return -1;
    }
    bool focusFirst = true;
    AfxCallHandler(CommandOrigin::Control, [&] { focusFirst = OnInitDialog(); });
    if (focusFirst && !m_endedBeforeLoop) {
        backend::FocusFirstTabStop(m_hWnd);
    }
    // A dialog that ended while it was being prepared is never shown.
    int result = 0;
    if (m_endedBeforeLoop) {
        result = *m_endedBeforeLoop;
    } else {
        // Tells EndDialog that EndModal may be used; it is valid only while RunModal runs.
        m_inModalLoop = true;
        result = backend::RunModal(m_hWnd);
        m_inModalLoop = false;
    }

    backend::DestroyDialogWindow(m_hWnd);
    m_hWnd = nullptr;
    // The application no longer has a main window once this one is gone.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
    return result;
}

void CDialog::EndDialog(int result) {
    if (m_hWnd == nullptr) {
        return;
    }
    // As in a running loop, the last end asked for gives the result.
    if (m_inModalLoop) {
        backend::EndModal(m_hWnd, result);
    } else {
        // If OnInitDialog ends the dialog with IDOK and then IDCANCEL, DoModal returns 2.
        m_endedBeforeLoop = result;
    }
}

// An exception is reported here and counts as a failed exchange, so OnOK keeps the dialog open.
// Values saved before the failure stay saved.
bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const std::bad_alloc&) {
        AfxMessageBox(kIdsOutOfMemory, MB_ICONEXCLAMATION);
        dx.Fail();
    } catch (...) {
        AfxMessageBox(kIdsInternalFailure, MB_ICONEXCLAMATION);
        dx.Fail();
    }
    return !dx.Failed();
}

// True lets DoModal focus the first tab stop; an override that places the focus itself returns
// false.
bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (!UpdateData(true)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange* /*dx*/) {}

bool CDialog::OnCmdMsg(int id) {
    switch (id) {
        case IDOK:
            OnOK();
            return true;
        case IDCANCEL:
            OnCancel();
            return true;
        default:
            break;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id);
}

// Template 102, for example, gives 0x20000 + 0x66 = 0x20066.
std::uint32_t CDialog::GetHelpContext() const {
    return kHelpBaseResource + static_cast<std::uint32_t>(m_template.id);
}

}  // namespace morvantel::platform
