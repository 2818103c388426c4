// Text in the tab-width field that no one would type on purpose but that a paste, an input method
// or a broken clipboard can put there: huge texts, control characters, bytes that are not UTF-8,
// a lone surrogate, direction marks. Each must end in the same two messages as any other
// refused text, with the field focused and all of its text selected, and leave the dialog
// working; none may crash, hang or be taken as a number it is not.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/testing/Driver.h"
#include "platform/testing/FakeUser.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "ui/MorvantelApp.h"
#include "ui/MorvantelDlg.h"

#ifndef _WIN32
#include <QApplication>
#include <QLineEdit>
#include <QString>
#endif

namespace morvantel {
namespace {

using namespace platform;
using platform::testing::FakeUser;
namespace drive = platform::testing;

// The range prompt written out in both languages, so that a lost or swapped wording fails.
constexpr texts::Text kRangePrompt{"1 から 80 までの整数を入力してください。",
                                   "Enter an integer from 1 to 80."};

#ifndef _WIN32
// The running dialog's edit field as the toolkit holds it. The layer's test API speaks UTF-8,
// in which a lone UTF-16 surrogate cannot be written; only the toolkit's own string can hold
// one, so that row puts it there directly. (On Windows the layer carries a lone surrogate in
// UTF-8 as the three bytes of its code point, as it does for file names, so there the rows of
// encoded surrogates put real ones into the field.)
QLineEdit* TabWidthEdit() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            if (auto* edit = window->findChild<QLineEdit*>()) {
                return edit;
            }
        }
    }
    return nullptr;
}
#endif

class HostileFieldTest : public ::testing::Test {
protected:
    void SetUp() override { drive::EnsureToolkit(); }

    void Run(const std::function<void(CMorvantelDlg&)>& script) {
        app.m_pMainWnd = &dialog;
        drive::WhenModal([&](CDialog& running) {
            ASSERT_EQ(&running, &dialog);
            script(dialog);
        });
        dialog.DoModal();
    }

    // Presses "変換" with the field as it is and checks the outcome: either the value was
    // taken and the open chooser asked for (and cancelled), or exactly the given message came
    // and the field holds the focus with all of its text selected.
    void ConvertAndExpect(CMorvantelDlg& dlg, std::optional<int> value,
                          const std::string& message) {
        user.Forget();
        drive::ClickButton(dlg, IDOK);
        ASSERT_TRUE(drive::IsRunning(dlg));
        if (value) {
            EXPECT_TRUE(user.messageBoxes.empty());
            EXPECT_EQ(dlg.m_nTabWidth, *value);
            EXPECT_EQ(user.chooserRequests.size(), 1u);
            return;
        }
        ASSERT_EQ(user.messageBoxes.size(), 1u);
        EXPECT_EQ(user.messageBoxes[0].text, message);
        EXPECT_EQ(user.messageBoxes[0].type, MB_ICONEXCLAMATION);
        EXPECT_TRUE(user.chooserRequests.empty());
        EXPECT_EQ(drive::FocusedControlId(dlg), res::IDC_TAB_WIDTH);
        EXPECT_EQ(drive::SelectedText(dlg, res::IDC_TAB_WIDTH),
                  dlg.GetDlgItemText(res::IDC_TAB_WIDTH));
    }

    CMorvantelApp app;
    FakeUser user;
    CMorvantelDlg dialog;
};

TEST_F(HostileFieldTest, StrangeTextsGetTheUsualMessagesAndTheDialogGoesOn) {
    // Taken once the toolkit has started, in the language it started in.
    const std::string kInteger(texts::kPromptInteger.Get());
    const std::string kRange(kRangePrompt.Get());
    const std::string blanks29(29, ' ');
    const struct {
        const char* what;
        std::string text;
        std::optional<int> value;
        std::string message;
    } rows[] = {
        // Only the first 31 bytes are read, however long the text is.
        {"100000 digits", std::string(100000, '9'), std::nullopt, kRange},
        {"100000 blanks", std::string(100000, ' '), std::nullopt, kInteger},
        {"a digit, then 100000 blanks", "7" + std::string(100000, ' '), 7, ""},
        {"a digit, then 100000 letters", "7" + std::string(100000, 'x'), std::nullopt, kInteger},
    // Control characters are not blanks, except the white space a C library skips before
    // a number.
#ifdef _WIN32
        // A window's text ends at its first NUL, so the field holds only the digit before it.
        {"NUL after the digit", std::string("4\0", 2), 4, ""},
#else
        {"NUL after the digit", std::string("4\0", 2), std::nullopt, kInteger},
#endif
        {"BEL before the digit", "\a4", std::nullopt, kInteger},
        {"DEL after the digit", "4\x7f", std::nullopt, kInteger},
        {"an escape sequence", "\x1b[31m4", std::nullopt, kInteger},
        {"a form feed before the number", "\f6", 6, ""},
        {"a carriage return after the number", "6\r", std::nullopt, kInteger},
        // Bytes that are not UTF-8 reach the field as replacement characters.
        {"a stray byte 0xFF", "4\xff", std::nullopt, kInteger},
        {"a cut-off sequence", "\xc3", std::nullopt, kInteger},
        {"an encoded surrogate",
         "\xed\xa0\x80"
         "4",
         std::nullopt, kInteger},
        {"an overlong encoding of '4'", "\xc0\xb4", std::nullopt, kInteger},
        {"an encoded low surrogate after the digit", "4\xed\xb0\x80", std::nullopt, kInteger},
        // The 31-byte limit falls inside a character.
        {"a cut through a character", "4" + blanks29 + "é", std::nullopt, kInteger},
        // Marks that change the direction of display are not blanks.
        {"a right-to-left mark first",
         "\u200f"
         "4",
         std::nullopt, kInteger},
        {"a right-to-left override",
         "\u202e"
         "80",
         std::nullopt, kInteger},
        {"a left-to-right mark last", "4\u200e", std::nullopt, kInteger},
        {"Arabic-Indic digits", "\u0664\u0665", std::nullopt, kInteger},
        {"an ideographic space",
         "\u3000"
         "4",
         std::nullopt, kInteger},
    };
    Run([&](CMorvantelDlg& dlg) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            drive::ReplaceEditText(dlg, res::IDC_TAB_WIDTH, row.text);
            ConvertAndExpect(dlg, row.value, row.message);
        }

#ifndef _WIN32
        // A lone high surrogate, which no UTF-8 text can carry into the field.
        QLineEdit* edit = TabWidthEdit();
        ASSERT_NE(edit, nullptr);
        for (const QString& text : {QString(QChar(0xD800)) + "4", "4" + QString(QChar(0xDC00))}) {
            SCOPED_TRACE("lone surrogate");
            edit->setText(text);
            ASSERT_EQ(edit->text(), text);
            ConvertAndExpect(dlg, std::nullopt, kInteger);
        }
#endif

        // After all of that an ordinary width is still taken.
        drive::ReplaceEditText(dlg, res::IDC_TAB_WIDTH, "8");
        ConvertAndExpect(dlg, 8, "");
    });
}

}  // namespace
}  // namespace morvantel
