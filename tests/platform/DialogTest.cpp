/*
 * Runs modal dialogs under a scripted driver to pin down how the layer exchanges radio data,
 * reports failures, starts and ends dialogs, and decorates message boxes. Tests that go through
 * Run queue a script, enter DoModal and check from inside the script or after it returns.
 * TestDialog's hooks inject behaviour into initialisation and OK, and TestApp makes the help
 * command fail. The fixture's FakeUser records message boxes, so table tests call Forget before
 * each row to count that row's boxes alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/WinApp.h"
#include "platform/testing/Driver.h"
#include "platform/testing/FakeUser.h"
#include "res/Texts.h"

namespace morvantel::platform {
namespace {

using testing::FakeUser;
namespace drive = testing;

// R1 starts a group that holds an edit control and two plain radio buttons, which do not
// uncheck each other; a label starts the next group, and R4 one after it.
constexpr int kR1 = 10, kEdit = 11, kR2 = 12, kR3 = 13, kLabel = 14, kR4 = 15;
// Order matters: the radio exchange runs from R1 up to the next WS_GROUP, which is the label. The
// edit control lies inside the group but takes no number, so R1, R2 and R3 count as 0, 1 and 2.
constexpr ControlTemplate kGroupControls[] = {
    {ControlClass::Button, IDOK, {"OK", "OK"}, 100, 5, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button,
     IDCANCEL,
     {"Cancel", "Cancel"},
     100,
     22,
     40,
     14,
     BS_PUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button, kR1, {"R1", "R1"}, 5, 5, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {ControlClass::Edit, kEdit, {"", ""}, 5, 17, 40, 12, WS_BORDER | WS_TABSTOP},
    {ControlClass::Button, kR2, {"R2", "R2"}, 5, 30, 40, 10, BS_RADIOBUTTON},
    {ControlClass::Button, kR3, {"R3", "R3"}, 5, 42, 40, 10, BS_RADIOBUTTON},
    {ControlClass::Static, kLabel, {"L", "L"}, 50, 5, 20, 10, SS_LEFT | WS_GROUP},
    {ControlClass::Button, kR4, {"R4", "R4"}, 50, 17, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
};
constexpr DialogTemplate kGroupDialog{200,
                                      0,
                                      0,
                                      150,
                                      60,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                      0,
                                      "Test",
                                      {"ＭＳ Ｐゴシック", 9, 0, false, 1},
                                      kGroupControls};

class TestDialog : public CDialog {
public:
    explicit TestDialog(const DialogTemplate& dialogTemplate = kGroupDialog)
        : CDialog(dialogTemplate) {}

    bool OnInitDialog() override {
        // Set before the hook runs, so it records that initialisation was reached even if the hook
        // ends the dialog.
        initialised = true;
        if (onInit) {
            onInit();
        }
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Radio(dx, kR1, direction); }
    // CDialog::OnOK is not called, so pressing OK leaves the dialog open and a script can press it
    // once per table row.
    void OnOK() override {
        if (onOK) {
            onOK();
        }
    }

    int direction = 0;
    bool initialised = false;
    std::function<void()> onOK;
    std::function<void()> onInit;
};

class TestApp : public CWinApp {
public:
    // F1 arrives here through OnCmdMsg and OnHelp, giving a failure that starts from a command
    // rather than a control's handler.
    void WinHelp(std::uint32_t, unsigned) override { throw std::runtime_error("viewer broke"); }
    bool OnCmdMsg(int id) override {
        if (id == ID_HELP) {
            OnHelp();
            return true;
        }
        return false;
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive::EnsureToolkit();
        app.m_pszAppName = "Tabs.old";
    }

    // The script is queued first because DoModal does not return until the dialog has ended. A
    // script may finish without calling EndDialog, as the radio one does; Run then counts on the
    // driver to close the dialog.
    int Run(TestDialog& dialog, const std::function<void(TestDialog&)>& script) {
        app.m_pMainWnd = &dialog;
        drive::WhenModal([&](CDialog&) { script(dialog); });
        return dialog.DoModal();
    }

    TestApp app;
    FakeUser user;
};

TEST_F(DialogTest, RadioGroupRunsToTheNextGroupStartAndNumbersOnlyRadioButtons) {
    struct Row {
        const char* name;
        bool r1, r2, r3;
        int direction;
    };
    const Row rows[] = {
        {"first", true, false, false, 0},
        {"second, after the edit control", false, true, false, 1},
        {"third", false, false, true, 2},
        {"two checked: the last wins", false, true, true, 2},
        {"none checked", false, false, false, -1},
    };
    TestDialog dialog;
    Run(dialog, [&](TestDialog& dlg) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            dlg.CheckDlgButton(kR1, row.r1);
            dlg.CheckDlgButton(kR2, row.r2);
            dlg.CheckDlgButton(kR3, row.r3);
            // R4 is checked for every row but belongs to another group, so it must not affect the
            // number: with R1 to R3 clear, direction is still -1.
            dlg.CheckDlgButton(kR4, true);
            EXPECT_TRUE(dlg.UpdateData(true));
            EXPECT_EQ(dlg.direction, row.direction);
        }
        for (const Row& row : rows) {
            // The double-checked row cannot round-trip: it saves as 2, and loading 2 checks R3
            // alone. The row that saves as -1 is left out as well.
            if (row.direction < 0 || (row.r2 && row.r3)) {
                continue;
            }
            SCOPED_TRACE(std::string("load ") + row.name);
            dlg.direction = row.direction;
            EXPECT_TRUE(dlg.UpdateData(false));
            EXPECT_EQ(dlg.IsDlgButtonChecked(kR1), row.r1);
            EXPECT_EQ(dlg.IsDlgButtonChecked(kR2), row.r2);
            EXPECT_EQ(dlg.IsDlgButtonChecked(kR3), row.r3);
            // Still checked from the first loop, since loading must leave the next group alone.
            EXPECT_TRUE(dlg.IsDlgButtonChecked(kR4));
        }
    });
}

TEST_F(DialogTest, ExceptionLeavingAHandlerIsReportedAndTheDialogGoesOn) {
    struct Row {
        const char* name;
        std::function<void()> failure;
        std::string text;  // empty: nothing is shown
        unsigned type;
    };
    // The OK handler throws each of these in turn. The runtime_error's own "x" must not reach the
    // user, while a CException's text is shown as given.
    const Row rows[] = {
        {"memory", [] { throw std::bad_alloc(); }, std::string(texts::kOutOfMemory.Get()),
         MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
        {"no text of its own", [] { throw std::runtime_error("x"); },
         std::string(texts::kInternalError.Get()), MB_ICONSTOP},
        {"own text", [] { throw CException("ファイルが壊れています。"); },
         "ファイルが壊れています。", MB_ICONSTOP},
        {"already reported", [] { throw CUserException(); }, "", 0},
    };
    TestDialog dialog;
    Run(dialog, [&](TestDialog& dlg) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            user.Forget();
            dlg.onOK = row.failure;
            drive::ClickButton(dlg, IDOK);
            if (row.text.empty()) {
                EXPECT_TRUE(user.messageBoxes.empty());
            } else {
                // Guards the indexing below; a failed ASSERT returns from this lambda, not from
                // the test, so Run still finishes.
                ASSERT_EQ(user.messageBoxes.size(), 1u);
                EXPECT_EQ(user.messageBoxes[0].text, row.text);
                EXPECT_EQ(user.messageBoxes[0].caption, "Tabs.old");
                EXPECT_EQ(user.messageBoxes[0].type, row.type);
            }
            EXPECT_TRUE(drive::IsRunning(dlg));
        }
    });
}

TEST_F(DialogTest, FailureInACommandFromNoControlIsReportedAsACommandFailure) {
    TestDialog dialog;
    Run(dialog, [&](TestDialog& dlg) {
        drive::PressKey(dlg, drive::Key::F1);
        EXPECT_TRUE(drive::IsRunning(dlg));
    });
    ASSERT_EQ(user.messageBoxes.size(), 1u);
    // The same exception type thrown by the OK handler gives kInternalError; here no control is
    // behind the command, so the text differs.
    EXPECT_EQ(user.messageBoxes[0].text, texts::kCommandFailed.Get());
    EXPECT_EQ(user.messageBoxes[0].type, MB_ICONSTOP);
}

TEST_F(DialogTest, ScriptForADialogThatNeverStartedIsNotRunInTheNextOne) {
    // As when a program refuses to start before its dialog opens: the script asked for then
    // must not take the next dialog, which another script was asked for.
    bool staleRan = false;
    // The two scripts end the dialog with different results, so the return value also shows which
    // one ran.
    drive::WhenModal([&](CDialog& dialog) {
        staleRan = true;
        dialog.EndDialog(IDABORT);
    });
    TestDialog dialog;
    bool ran = false;
    EXPECT_EQ(Run(dialog,
                  [&](TestDialog& dlg) {
                      ran = true;
                      dlg.EndDialog(IDRETRY);
                  }),
              IDRETRY);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(staleRan);
}

TEST_F(DialogTest, DialogThatCannotBeCreatedReturnsMinusOneAndShowsNothing) {
    static constexpr ControlTemplate kBroken[] = {
        {static_cast<ControlClass>(99), 1, {"?", "?"}, 0, 0, 10, 10, 0},
    };
    static constexpr DialogTemplate kBrokenDialog{300, 0, 0, 50, 50, 0, 0, "Broken", {}, kBroken};
    TestDialog dialog(kBrokenDialog);
    // Called directly, since no script could start. The flag staying false shows that creation
    // fails before OnInitDialog is reached.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.initialised);
    EXPECT_TRUE(user.messageBoxes.empty());
}

TEST_F(DialogTest, EndDialogDuringInitialisationReturnsAtOnceWithoutShowingTheDialog) {
    TestDialog dialog;
    // Set before Run because OnInitDialog runs inside DoModal. Ending here must skip the modal
    // loop, so the queued script gets no turn.
    dialog.onInit = [&] {
        dialog.EndDialog(IDRETRY);
        // As in a running loop, the last end gives the result.
        dialog.EndDialog(IDABORT);
    };
    bool shown = false;
    const int result = Run(dialog, [&](TestDialog&) { shown = true; });
    EXPECT_EQ(result, IDABORT);
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST_F(DialogTest, LibraryMessageBoxesAddTheExclamationIconOnlyWhenNoneIsNamed) {
    struct Row {
        unsigned type;
        unsigned shown;
    };
    // MB_OK is zero, so its row ends up as the icon flag alone; in the last row the button flag
    // must survive beside the added icon.
    const Row rows[] = {
        {MB_OK, MB_ICONEXCLAMATION},
        {MB_ICONINFORMATION, MB_ICONINFORMATION},
        {MB_ICONSTOP, MB_ICONSTOP},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        user.Forget();
        AfxMessageBox("text", row.type);
        ASSERT_EQ(user.messageBoxes.size(), 1u);
        EXPECT_EQ(user.messageBoxes[0].type, row.shown);
        EXPECT_EQ(user.messageBoxes[0].caption, "Tabs.old");
    }
}

}  // namespace
}  // namespace morvantel::platform
