// A modal dialog built from a template, with the exchange of values between its controls and
// the fields of a derived class.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/DialogTemplate.h"
#include "platform/Wnd.h"

namespace morvantel::platform {

class CDialog;

// The state of one exchange between a dialog's controls and its fields. In the direction from
// the controls, the first failure ends the exchange: every later exchange or validation call
// then does nothing, so the steps of a DoDataExchange need no checks of their own.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // Names the control that the following exchange or validation concerns; an edit control is
    // the one that receives the focus and the selection when the exchange fails.
    void PrepareCtrl(int id);
    void PrepareEditCtrl(int id);

    // Ends the exchange after its message has been shown: the focus moves to the last edit
    // control prepared, with all of its text selected.
    void Fail();
    bool Failed() const { return m_failed; }

    const bool m_bSaveAndValidate;
    CDialog* const m_pDlgWnd;

private:
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
    bool m_failed = false;
};

// An integer and an edit control. To the control: the value in decimal, written only when the
// text differs. From the control: the field's text must hold one integer (the tab width syntax);
// otherwise the library's integer prompt is shown and the exchange fails.
void DDX_Text(CDataExchange* dx, int id, int& value);

// From the controls only: a value outside min..max shows the library's range prompt and fails
// the exchange.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);

// A radio group and its index. The group is the control id, which must start a group, and the
// controls after it up to the next one that starts a group; only its radio buttons are numbered,
// from 0 in template order. From the controls, the last checked button wins and -1 means none.
void DDX_Radio(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window, centres it, runs it until EndDialog and destroys it. Returns the
    // code given to EndDialog, or -1 at once, having shown nothing, when the window cannot be
    // created. An EndDialog during OnInitDialog, before the loop has started, makes the loop
    // never start: the window is destroyed and DoModal returns that code at once.
    virtual int DoModal();
    void EndDialog(int result);

    // Exchanges between the controls and the fields; false when the exchange failed.
    bool UpdateData(bool saveAndValidate = true);

    // Called once the controls exist: loads the fields into the controls. Returning true puts
    // the focus on the first control with a tab stop.
    virtual bool OnInitDialog();
    // The default button: takes the fields from the controls and ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL: the cancel button, Esc and the close box.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);

    // IDOK and IDCANCEL are the dialog's own; everything else goes on to the application.
    bool OnCmdMsg(int id) override;
    // The dialog's help context: its template number above kHelpBaseResource.
    std::uint32_t GetHelpContext() const override;

    const DialogTemplate& GetTemplate() const { return m_template; }
    CWnd* GetParent() const { return m_pParentWnd; }

private:
    const DialogTemplate& m_template;
    CWnd* m_pParentWnd;
    bool m_inModalLoop = false;
    std::optional<int> m_endedBeforeLoop;
};

}  // namespace morvantel::platform
