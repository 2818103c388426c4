/*
 * Plays whole runs of the application object with a scripted user in place of a real one. A test
 * first hands WhenModal a callback, then calls InitInstance, which runs the callback while the
 * main dialog is open. The callback presses keys and ends with Escape, so that InitInstance
 * returns. What the user would have met, message boxes and help requests, collects in the shared
 * FakeUser and is checked afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/testing/Driver.h"
#include "platform/testing/FakeUser.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "ui/MorvantelApp.h"

namespace morvantel {
namespace {

using namespace platform;
using platform::testing::FakeUser;
namespace drive = platform::testing;

class MorvantelAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive::EnsureToolkit();
        app.m_pszAppName = "Morvantel";
        app.m_pszHelpFilePath = "/opt/morvantel/Morvantel.HLP";
    }

    // Also checks the help file of each request, with EXPECT because a fatal ASSERT cannot be used
    // in a function that returns a value.
    std::vector<std::uint32_t> HelpContexts() const {
        std::vector<std::uint32_t> contexts;
        for (const auto& request : user.helpRequests) {
            EXPECT_EQ(request.helpFilePath, "/opt/morvantel/Morvantel.HLP");
            contexts.push_back(request.context);
        }
        return contexts;
    }

    // GoogleTest builds a new fixture for each test, so no test sees another's application state
    // or records.
    CMorvantelApp app;
    FakeUser user;
};

TEST_F(MorvantelAppTest, InitInstanceRunsTheDialogAsMainWindowAndEndsTheProgram) {
    bool sawMainWindow = false;
    drive::WhenModal([&](CDialog& dialog) {
        // Compared while the dialog is open, because the pointer must be null again once
        // InitInstance has returned.
        sawMainWindow = app.m_pMainWnd == &dialog;
        EXPECT_EQ(dialog.GetTemplate().id, res::IDD_MAIN_DIALOG);
        drive::PressKey(dialog, drive::Key::Escape);
    });
    // False tells the framework to end the program instead of entering a message loop.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(sawMainWindow);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(user.messageBoxes.empty());
}

TEST_F(MorvantelAppTest, FormThatCannotRunIsRefusedBeforeTheDialogOpens) {
    // A name that is no form stands for every refusal: whether a real form runs depends on the
    // processor.
#if defined(_WIN32)
    ::_putenv_s("MORVANTEL_ISA", "avx3");
#else
    ::setenv("MORVANTEL_ISA", "avx3", 1);
#endif
    bool dialogOpened = false;
    // Escape closes a dialog that opens against expectation, so the test fails on the flag below.
    drive::WhenModal([&](CDialog& dialog) {
        dialogOpened = true;
        drive::PressKey(dialog, drive::Key::Escape);
    });
    // Both results are taken while the variable is set but checked after it is cleared, so a
    // failing ASSERT cannot leave it behind for later tests.
    const bool goesOn = app.InitInstance();
    const int status = app.ExitInstance();
#if defined(_WIN32)
    ::_putenv_s("MORVANTEL_ISA", "");
#else
    ::unsetenv("MORVANTEL_ISA");
#endif
    EXPECT_FALSE(goesOn);
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(status, 2);
    ASSERT_EQ(user.messageBoxes.size(), 1u);
    constexpr texts::Text kRefusal{
        "環境変数 MORVANTEL_ISA には avx512、avx2、sse2、portable のどれかを指定してください: "
        "avx3",
        "The environment variable MORVANTEL_ISA must be one of avx512, avx2, sse2, portable: "
        "avx3"};
    EXPECT_EQ(user.messageBoxes[0].text, kRefusal.Get());
    // The mask leaves only the icon bits, so the buttons are not checked here.
    EXPECT_EQ(user.messageBoxes[0].type & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(MorvantelAppTest, F1WithoutModifiersOpensTheDialogsTopic) {
    struct Row {
        const char* name;
        unsigned modifiers;
        std::vector<std::uint32_t> contexts;
    };
    const Row rows[] = {
        {"F1", drive::kNoModifier, {0x20066}},
        {"Shift+F1", drive::kShift, {}},
        {"Ctrl+F1", drive::kControl, {}},
        {"Alt+F1", drive::kAlt, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one user; without this the Shift+F1 row would still find the request of
        // the F1 row.
        user.Forget();
        drive::WhenModal([&](CDialog& dialog) {
            // The focus is on a control, which gives no context of its own.
            dialog.GotoDlgCtrl(res::IDC_TAB_WIDTH);
            drive::PressKey(dialog, drive::Key::F1, row.modifiers);
            drive::PressKey(dialog, drive::Key::Escape);
        });
        app.InitInstance();
        EXPECT_EQ(HelpContexts(), row.contexts);
        EXPECT_TRUE(user.messageBoxes.empty());
    }
}

TEST_F(MorvantelAppTest, F1InsideALibraryMessageAsksForThatMessagesTopic) {
    drive::WhenModal([&](CDialog& dialog) {
        // Set inside the callback because it refers to the dialog, which the test can reach only
        // here.
        user.whileMessageBoxOpen = [&](const MessageBoxRequest&) {
            drive::PressKey(dialog, drive::Key::F1);
        };
        // The width 81 makes the OK click bring up the one message box, and the dialog stays open
        // after it.
        drive::ReplaceEditText(dialog, res::IDC_TAB_WIDTH, "81");
        drive::ClickButton(dialog, IDOK);
        // Once the box is closed the dialog's own topic is back.
        drive::PressKey(dialog, drive::Key::F1);
        drive::PressKey(dialog, drive::Key::Escape);
    });
    app.InitInstance();
    ASSERT_EQ(user.messageBoxes.size(), 1u);
    EXPECT_EQ(HelpContexts(), (std::vector<std::uint32_t>{0x3F112, 0x20066}));
}

TEST_F(MorvantelAppTest, ViewerThatCannotStartIsReportedOnceAndF1InThatReportDoesNothing) {
    user.helpViewerStarts = false;
    drive::WhenModal([&](CDialog& dialog) {
        user.whileMessageBoxOpen = [&](const MessageBoxRequest&) {
            drive::PressKey(dialog, drive::Key::F1);
        };
        drive::PressKey(dialog, drive::Key::F1);
        drive::PressKey(dialog, drive::Key::Escape);
    });
    app.InitInstance();
    // F1 is pressed twice, in the dialog and in the report, yet only the first press may make a
    // request.
    EXPECT_EQ(HelpContexts(), std::vector<std::uint32_t>{0x20066});
    ASSERT_EQ(user.messageBoxes.size(), 1u);
    EXPECT_EQ(user.messageBoxes[0].text, texts::kHelpFailed.Get());
    EXPECT_EQ(user.messageBoxes[0].caption, "Morvantel");
    // Compared without a mask: MB_OK is 0, so this also demands a lone OK button.
    EXPECT_EQ(user.messageBoxes[0].type, MB_ICONEXCLAMATION);
}

}  // namespace
}  // namespace morvantel
