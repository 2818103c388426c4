// The layer's real message boxes, with no FakeUser in between: F1 inside one of the class
// library's own boxes asks for that box's help topic; with a modifier, or inside a box of the
// program's own, it asks for nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/WinApp.h"
#include "platform/testing/Driver.h"
#include "res/Texts.h"

namespace morvantel::platform {
namespace {

namespace drive = testing;

constexpr ControlTemplate kControls[] = {
    {ControlClass::Button, IDOK, {"OK", "OK"}, 5, 5, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
constexpr DialogTemplate kOwnerDialog{
    210,      0,       0,
    60,       30,      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,        "Owner", {"ＭＳ Ｐゴシック", 9, 0, false, 1},
    kControls};

// Records the help contexts asked for instead of opening the viewer.
class HelpRecordingApp : public CWinApp {
public:
    void WinHelp(std::uint32_t data, unsigned /*command*/) override { contexts.push_back(data); }
    bool OnCmdMsg(int id) override {
        if (id == ID_HELP) {
            OnHelp();
            return true;
        }
        return false;
    }

    std::vector<std::uint32_t> contexts;
};

TEST(RealMessageBox, F1InALibraryBoxAsksForItsTopicAndNothingElseDoes) {
    drive::EnsureToolkit();
    HelpRecordingApp app;
    app.m_pszAppName = "Tabs.old";
    struct Row {
        const char* name;
        bool libraryBox;
        unsigned modifiers;
        std::vector<std::uint32_t> contexts;
    };
    const Row rows[] = {
        {"library box, F1", true, drive::kNoModifier, {kHelpBasePrompt + kIdsParseIntRange}},
        {"library box, Shift+F1", true, drive::kShift, {}},
        {"library box, Ctrl+F1", true, drive::kControl, {}},
        {"the program's own box, F1", false, drive::kNoModifier, {}},
    };
    CDialog dialog(kOwnerDialog);
    app.m_pMainWnd = &dialog;
    bool ran = false;
    drive::WhenModal([&](CDialog& running) {
        ran = true;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            app.contexts.clear();
            std::string shown;
            drive::WhenMessageBoxOpen([&] {
                shown = drive::MessageBoxText();
                drive::PressKeyInMessageBox(drive::Key::F1, row.modifiers);
            });
            if (row.libraryBox) {
                AfxMessageBox(kIdsParseIntRange);
            } else {
                running.MessageBox("変換が終了しました.", "Morvantel", MB_ICONINFORMATION);
            }
            EXPECT_EQ(shown, row.libraryBox ? std::string(texts::kPromptIntegerRange.Get())
                                            : std::string("変換が終了しました."));
            EXPECT_EQ(app.contexts, row.contexts);
            EXPECT_EQ(app.m_dwPromptContext, 0u);
        }
    });
    dialog.DoModal();
    EXPECT_TRUE(ran);
}

// The buttons are the toolkit's or the system's own, and speak the program's language with it.
TEST(RealMessageBox, ButtonsAreInTheProgramsLanguage) {
    drive::EnsureToolkit();
    constexpr texts::Text kCancel{"キャンセル", "Cancel"};
    std::vector<std::string> buttons;
    drive::WhenMessageBoxOpen([&] { buttons = drive::MessageBoxButtons(); });
    AfxMessageBox("text", MB_OKCANCEL);
    std::vector<std::string> expected = {"OK", std::string(kCancel.Get())};
    std::sort(buttons.begin(), buttons.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(buttons, expected);
}

}  // namespace
}  // namespace morvantel::platform
