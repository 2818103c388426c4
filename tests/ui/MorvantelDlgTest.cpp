/*
 * Drives the main dialog the way a user would and checks what is shown, asked for and written to
 * disk. The fixture owns the application object, a recorder of message boxes and file choosers,
 * and one dialog; Run starts the dialog and plays a script inside its modal loop. Scripts act
 * through the drive helpers, then compare controls, focus, recorded requests and output files with
 * expected values. Where a script loops over rows, it clears the recorder with Forget first and
 * queues chooser answers before the click that uses them, since the click runs the whole command.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "platform/testing/Driver.h"
#include "platform/testing/FakeUser.h"
#include "res/MainDialog.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "tests/support/ScratchDir.h"
#include "ui/MorvantelApp.h"
#include "ui/MorvantelDlg.h"

namespace morvantel {
namespace {

using namespace platform;
using platform::testing::FakeUser;
namespace drive = platform::testing;

// Spelled out apart from the dialog's own constants of the same names, so a flag changed there
// shows up as a mismatch here.
constexpr unsigned kOpenFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
constexpr unsigned kSaveFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;

// What the dialog says, written out here in both languages rather than taken from the catalogue,
// so that a wording that is lost, swapped with another or given in the wrong language fails.
// Each test runs in both languages and expects the wording of the one it runs in.
constexpr texts::Text kRangePrompt{"1 から 80 までの整数を入力してください。",
                                   "Enter an integer from 1 to 80."};
// This wording and the two below end in an ASCII full stop in Japanese too, while the range prompt
// ends in an ideographic one; the comparison is exact, so the difference matters.
constexpr texts::Text kDone{"変換が終了しました.", "Conversion finished."};
constexpr texts::Text kSameFile{"入出力ファイルが同一です.",
                                "The input and output files are the same."};
// Starts with a space because it is appended directly to the path of the file.
constexpr texts::Text kCannotOpen{" がオープンできません.", " cannot be opened."};

// Binary mode keeps CR LF visible on Windows, where text mode would fold it into LF. A file that
// cannot be opened reads as an empty string, so a missing output fails against any expected text
// that is not empty.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement and is
// complete before the dialog opens it. Binary mode keeps "\n" a single byte on Windows.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A running application object with a display name that differs from the program's own
// caption, so that the two kinds of message box can be told apart.
class MorvantelDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive::EnsureToolkit();
        // Refused widths are expected under this caption, while the boxes for a finished or failed
        // conversion are expected under "Morvantel".
        app.m_pszAppName = "Tabs.old";
        app.m_pszHelpFilePath = "/opt/tabs/Tabs.old.HLP";
    }

    // Runs the dialog as the application's main window, with script acting inside it.
    int Run(const std::function<void(CMorvantelDlg&)>& script) {
        app.m_pMainWnd = &dialog;
        // Registered before DoModal, which does not return until the dialog is over. The ASSERT
        // leaves only this lambda, so on a mismatch the script is skipped and DoModal still
        // returns.
        drive::WhenModal([&](CDialog& running) {
            ASSERT_EQ(&running, &dialog);
            script(dialog);
        });
        return dialog.DoModal();
    }

    // Declared before the dialog because members are built in declaration order and the dialog's
    // constructor asks AfxGetApp for the application to load its icon.
    CMorvantelApp app;
    FakeUser user;
    CMorvantelDlg dialog;
    // A folder of this process's own: the suite runs in each language, and the runs may go on
    // side by side.
    testsupport::ScratchDir scratch{"morvantel-ui"};
    // Initialised from scratch, so it has to stay declared after it.
    std::filesystem::path folder = scratch.Root();
};

TEST_F(MorvantelDlgTest, StartsWithWidthFourTabToSpaceAndFocusOnConvert) {
    // Read before Run, so these are the values given at construction. The script then checks that
    // opening the dialog carried them into the controls: 4 into the field, and direction 0 to the
    // first radio button.
    EXPECT_EQ(dialog.m_nTabWidth, 4);
    EXPECT_EQ(dialog.m_nDirection, 0);
    Run([&](CMorvantelDlg& dlg) {
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_TAB_WIDTH), "4");
        EXPECT_TRUE(dlg.IsDlgButtonChecked(res::IDC_TAB_TO_SPACE));
        EXPECT_FALSE(dlg.IsDlgButtonChecked(res::IDC_SPACE_TO_TAB));
        EXPECT_EQ(drive::FocusedControlId(dlg), IDOK);
        EXPECT_TRUE(drive::IsDefaultButton(dlg, IDOK));
        EXPECT_FALSE(drive::IsDefaultButton(dlg, IDCANCEL));
    });
    EXPECT_TRUE(user.messageBoxes.empty());
}

TEST_F(MorvantelDlgTest, TabFollowsTheTemplateOrderAndStopsOnceInTheRadioGroup) {
    // Presses Tab four times from the current focus and records where each press lands. There are
    // four stops, so the last press must come back to the start; an extra stop, such as a second
    // one in the radio group, would shift the list.
    const auto tabAround = [](CMorvantelDlg& dlg, unsigned modifiers) {
        std::vector<int> visited;
        for (int i = 0; i < 4; ++i) {
            drive::PressKey(dlg, drive::Key::Tab, modifiers);
            visited.push_back(drive::FocusedControlId(dlg));
        }
        return visited;
    };
    Run([&](CMorvantelDlg& dlg) {
        EXPECT_EQ(tabAround(dlg, drive::kNoModifier),
                  (std::vector<int>{IDCANCEL, res::IDC_TAB_TO_SPACE, res::IDC_TAB_WIDTH, IDOK}));
        // Within the group the arrow keys move the focus and the check together.
        dlg.GotoDlgCtrl(res::IDC_TAB_TO_SPACE);
        drive::PressKey(dlg, drive::Key::Down);
        EXPECT_EQ(drive::FocusedControlId(dlg), res::IDC_SPACE_TO_TAB);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(res::IDC_SPACE_TO_TAB));
        EXPECT_FALSE(dlg.IsDlgButtonChecked(res::IDC_TAB_TO_SPACE));
        // The walk starts wherever the focus is, so it is put back on the convert button first.
        dlg.GotoDlgCtrl(IDOK);
        // Going backwards, the group is entered at its checked button, which is now the second
        // one, and not at the button nearest in the order or the first.
        EXPECT_EQ(tabAround(dlg, drive::kShift),
                  (std::vector<int>{res::IDC_TAB_WIDTH, res::IDC_SPACE_TO_TAB, IDCANCEL, IDOK}));
        // With no button checked the group is still one stop, at its first button.
        dlg.CheckDlgButton(res::IDC_SPACE_TO_TAB, false);
        dlg.GotoDlgCtrl(IDOK);
        EXPECT_EQ(tabAround(dlg, drive::kNoModifier),
                  (std::vector<int>{IDCANCEL, res::IDC_TAB_TO_SPACE, res::IDC_TAB_WIDTH, IDOK}));
    });
}

TEST_F(MorvantelDlgTest, ControlsSpeakTheProgramsLanguageAndShowTheirWholeText) {
    struct Row {
        int id;
        texts::Text text;
    };
    static constexpr Row rows[] = {
        {IDOK, {"変換", "Convert"}},
        {IDCANCEL, {"終了", "Exit"}},
        {IDC_STATIC, {"TAB幅", "Width"}},
        {res::IDC_TAB_TO_SPACE, {"TAB → スペース", "TAB → Spaces"}},
        {res::IDC_SPACE_TO_TAB, {"スペース → TAB", "Spaces → TAB"}},
    };
    Run([&](CMorvantelDlg& dlg) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text.Get());
            EXPECT_EQ(dlg.GetDlgItemText(row.id), row.text.Get());
            // The controls keep the template's size in every language, so each wording must be
            // short enough for it.
            EXPECT_TRUE(drive::TextFitsItsControl(dlg, row.id));
        }
    });
}

TEST_F(MorvantelDlgTest, ControlsArePlacedInDialogUnitsOfTheFont) {
    Run([&](CMorvantelDlg& dlg) {
        // The template's face is replaced by the installed one designed to the same metrics.
        EXPECT_EQ(drive::DialogFontFamily(dlg), "IPAPGothic");
#if defined(_WIN32)
        // Windows maps the dialog units itself, so its own base units are the reference.
        const auto [baseX, baseY] = drive::DialogBaseUnits(dlg);
        // A base unit of zero would turn each expected size below into 0, so the test stops here
        // instead of comparing against that.
        ASSERT_GT(baseX, 0);
        ASSERT_GT(baseY, 0);
#else
        // The backend computes the base units itself, so they are worked out here by hand from
        // the font, which would catch a wrong formula. The template asks for 9 points, which
        // the offscreen platform's 96 dots per inch make 12 pixels. IPAPGothic (ipagp.ttf) has
        // 2048 units to the em. Across: the advance widths of A-Z and a-z add up to 62998 units,
        // 62998 * 12 / 2048 = 369.1 pixels (368 with each glyph rounded to whole pixels), so
        // the average width is 369 / 26 = 14 in whole pixels and the base unit half of that,
        // rounded: (14 + 1) / 2 = 7. Down: the ascender of 1802 units and the descender of 246
        // make 10.56 and 1.44 pixels, rounded outwards to 11 + 2 = 13, the font's height.
        constexpr int baseX = 7;
        constexpr int baseY = 13;
        EXPECT_EQ(drive::DialogBaseUnits(dlg), std::make_pair(baseX, baseY));
        // 193 x 65 dialog units: 193 * 7 / 4 = 337.75 and 65 * 13 / 8 = 105.6 pixels.
        const drive::Geometry size = drive::ClientGeometry(dlg);
        EXPECT_EQ(size.width, 338);
        EXPECT_EQ(size.height, 106);
#endif
        // Rounded to the nearest pixel, halves away from zero, as the platform's MulDiv does.
        const auto px = [](int units, int base, int divisor) {
            // Adding half the divisor before the truncating division rounds values of zero or
            // more: px(193, 7, 4) is (1351 + 2) / 4 = 338, and px(65, 13, 8) is (845 + 4) / 8 =
            // 106. Across, a dialog unit is a quarter of the base unit; down, it is an eighth.
            return (units * base + divisor / 2) / divisor;
        };
        const drive::Geometry client = drive::ClientGeometry(dlg);
        EXPECT_EQ(client.width, px(193, baseX, 4));
        EXPECT_EQ(client.height, px(65, baseY, 8));
        // Expected places come from the same template the dialog is built from, so this checks the
        // conversion to pixels, not the layout itself.
        for (const ControlTemplate& control : res::kMainDialogControls) {
            // By convention this id is shared by labels, so it does not single out one control to
            // look up.
            if (control.id == IDC_STATIC) {
                continue;
            }
            SCOPED_TRACE(control.id);
            const drive::Geometry placed = drive::ControlGeometry(dlg, control.id);
            EXPECT_EQ(placed.x, px(control.x, baseX, 4));
            EXPECT_EQ(placed.y, px(control.y, baseY, 8));
            EXPECT_EQ(placed.width, px(control.cx, baseX, 4));
            EXPECT_EQ(placed.height, px(control.cy, baseY, 8));
        }
    });
}

TEST_F(MorvantelDlgTest, TabWidthFieldAcceptsOneIntegerFromOneToEighty) {
    const std::string kInteger(texts::kPromptInteger.Get());
    const std::string kRange(kRangePrompt.Get());
    struct Row {
        std::string text;
        std::optional<int> value;  // accepted with this value, or refused with message
        std::string message;
    };
    // Text that is no integer gets one prompt, an integer outside 1 to 80 the other. A signed zero
    // counts as no integer, while "0" and "00" are integers out of range, and so is a number too
    // large for an int. The row with 40 blanks is accepted because only the first 31 bytes are
    // read: the 5 and 30 blanks, never the x.
    const Row rows[] = {
        {"4", 4, ""},
        {" 12 ", 12, ""},
        {"+8", 8, ""},
        {"007", 7, ""},
        {"1", 1, ""},
        {"80", 80, ""},
        {"\t9\t", 9, ""},
        {"5" + std::string(40, ' ') + "x", 5, ""},
        {"", std::nullopt, kInteger},
        {"abc", std::nullopt, kInteger},
        {"4a", std::nullopt, kInteger},
        {"4 5", std::nullopt, kInteger},
        {"4.0", std::nullopt, kInteger},
        {"0x10", std::nullopt, kInteger},
        {"+0", std::nullopt, kInteger},
        {"-0", std::nullopt, kInteger},
        {"- 5", std::nullopt, kInteger},
        {"４", std::nullopt, kInteger},
        {"0", std::nullopt, kRange},
        {"00", std::nullopt, kRange},
        {"-3", std::nullopt, kRange},
        {"81", std::nullopt, kRange},
        {"99999999999", std::nullopt, kRange},
    };
    Run([&](CMorvantelDlg& dlg) {
        for (const Row& row : rows) {
            SCOPED_TRACE("field text \"" + row.text + "\"");
            // Without this the boxes and requests of earlier rows would still be counted, and the
            // sizes checked below would be wrong.
            user.Forget();
            drive::ReplaceEditText(dlg, res::IDC_TAB_WIDTH, row.text);
            drive::ClickButton(dlg, IDOK);

            if (row.value) {
                EXPECT_TRUE(user.messageBoxes.empty());
                EXPECT_EQ(dlg.m_nTabWidth, *row.value);
                // The command went on to the open chooser, which was cancelled.
                EXPECT_EQ(user.chooserRequests.size(), 1u);
                continue;
            }
            // Has to be an ASSERT, since the next lines index the first box. It leaves the script,
            // so the remaining rows are not run after a failure.
            ASSERT_EQ(user.messageBoxes.size(), 1u);
            EXPECT_EQ(user.messageBoxes[0].text, row.message);
            EXPECT_EQ(user.messageBoxes[0].caption, "Tabs.old");
            EXPECT_EQ(user.messageBoxes[0].type, MB_ICONEXCLAMATION);
            EXPECT_TRUE(user.chooserRequests.empty());
            EXPECT_EQ(drive::FocusedControlId(dlg), res::IDC_TAB_WIDTH);
            // The refused text stays in the field, selected as a whole, so that the next typing
            // replaces it.
            EXPECT_EQ(drive::SelectedText(dlg, res::IDC_TAB_WIDTH), row.text);
        }
        EXPECT_TRUE(drive::IsRunning(dlg));
    });
}

// The exchange reads the width, checks its range and only then reads the radio buttons. With 81
// the range check ends it: the width member already holds 81, but the direction is still 0
// although the second button is checked.
TEST_F(MorvantelDlgTest, FailedWidthLeavesTheDirectionUnread) {
    Run([&](CMorvantelDlg& dlg) {
        dlg.CheckDlgButton(res::IDC_TAB_TO_SPACE, false);
        dlg.CheckDlgButton(res::IDC_SPACE_TO_TAB, true);
        drive::ReplaceEditText(dlg, res::IDC_TAB_WIDTH, "81");
        drive::ClickButton(dlg, IDOK);
    });
    EXPECT_EQ(dialog.m_nTabWidth, 81);
    EXPECT_EQ(dialog.m_nDirection, 0);
}

TEST_F(MorvantelDlgTest, ChoosersAskForAnExistingInputThenConfirmReplacingTheOutput) {
    // No answer is queued, so the open chooser counts as cancelled and the save chooser is not
    // reached: one request.
    Run([&](CMorvantelDlg& dlg) { drive::ClickButton(dlg, IDOK); });
    ASSERT_EQ(user.chooserRequests.size(), 1u);
    // Refers into the recorder's list, so it is used only before the Forget below empties that
    // list.
    const FileDialogRequest& open = user.chooserRequests[0];
    EXPECT_TRUE(open.open);
    EXPECT_EQ(open.flags, kOpenFlags);
    // Pins the number as well as the names: 0x4 + 0x800 + 0x1000. The comparison above would still
    // pass if the layer defined one of the constants with a wrong value.
    EXPECT_EQ(open.flags, 0x1804u);
    EXPECT_TRUE(open.defaultExtension.empty());
    EXPECT_TRUE(open.fileName.empty());
    const std::vector<FilterEntry> japanese = {
        {"テキスト ファイル (*.TXT)", {"*.TXT"}},
        {"C/C++ソース ファイル (*.C/*.CPP)", {"*.C", "*.CPP"}},
        {"Javaソース ファイル (*.JAVA)", {"*.JAVA"}},
        {"すべてのファイル (*.*)", {"*.*"}},
    };
    const std::vector<FilterEntry> english = {
        {"Text Files (*.TXT)", {"*.TXT"}},
        {"C/C++ Source Files (*.C/*.CPP)", {"*.C", "*.CPP"}},
        {"Java Source Files (*.JAVA)", {"*.JAVA"}},
        {"All Files (*.*)", {"*.*"}},
    };
    const std::vector<FilterEntry>& expected =
        texts::CurrentLanguage() == texts::Language::Japanese ? japanese : english;
    EXPECT_EQ(open.filters, expected);

    user.Forget();
    const auto input = folder / "in.txt";
    WriteBytes(input, "x\n");
    // One answer for two choosers: the open chooser gets the path, the save chooser is then
    // cancelled, and both requests are recorded.
    user.chooserAnswers = {input.string()};
    Run([&](CMorvantelDlg& dlg) { drive::ClickButton(dlg, IDOK); });
    ASSERT_EQ(user.chooserRequests.size(), 2u);
    const FileDialogRequest& save = user.chooserRequests[1];
    EXPECT_FALSE(save.open);
    EXPECT_EQ(save.flags, kSaveFlags);
    EXPECT_EQ(save.flags, 0x806u);
    EXPECT_TRUE(save.defaultExtension.empty());
    EXPECT_TRUE(save.fileName.empty());
    EXPECT_EQ(save.filters, expected);
}

TEST_F(MorvantelDlgTest, CancelInEitherChooserEndsTheCommandSilently) {
    const auto input = folder / "in.txt";
    const auto output = folder / "out.txt";
    WriteBytes(input, "a\tb\n");
    struct Row {
        const char* name;
        // Used up in the order the choosers appear, open before save; an empty optional stands for
        // Cancel.
        std::deque<std::optional<std::string>> answers;
        std::size_t choosersShown;
    };
    const Row rows[] = {
        {"open chooser cancelled", {std::nullopt}, 1},
        {"save chooser cancelled", {input.string(), std::nullopt}, 2},
    };
    Run([&](CMorvantelDlg& dlg) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            user.Forget();
            user.chooserAnswers = row.answers;
            drive::ClickButton(dlg, IDOK);
            EXPECT_EQ(user.chooserRequests.size(), row.choosersShown);
            EXPECT_TRUE(user.messageBoxes.empty());
            EXPECT_FALSE(std::filesystem::exists(output));
            EXPECT_TRUE(drive::IsRunning(dlg));
        }
    });
}

TEST_F(MorvantelDlgTest, DirectionZeroExpandsTabsAndAnyOtherCompressesSpaces) {
    const auto input = folder / "in.txt";
    // At width 4 the tab after a runs from column 1 to 4, so it expands to three spaces. The four
    // spaces after b cover columns 5 to 8: the first three reach the stop at 8 and become a tab,
    // and the fourth stays a space. The lone LF comes out as CR LF in both directions.
    WriteBytes(input, "a\tb    c\n");
    struct Row {
        const char* name;
        bool tabToSpaceChecked;
        bool spaceToTabChecked;
        int direction;
        std::string output;
    };
    const Row rows[] = {
        {"TAB to spaces", true, false, 0, "a   b    c\r\n"},
        {"spaces to TAB", false, true, 1, "a\tb\t c\r\n"},
        {"no radio button checked", false, false, -1, "a\tb\t c\r\n"},
    };
    Run([&](CMorvantelDlg& dlg) {
        int n = 0;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            user.Forget();
            // A new file for each row, so the output of an earlier row cannot pass for this one's.
            const auto output = folder / ("out" + std::to_string(++n) + ".txt");
            user.chooserAnswers = {input.string(), output.string()};
            // Both buttons are set in each row, so nothing carries over from the row before, and
            // the last row really has none checked, which is read as -1.
            dlg.CheckDlgButton(res::IDC_TAB_TO_SPACE, row.tabToSpaceChecked);
            dlg.CheckDlgButton(res::IDC_SPACE_TO_TAB, row.spaceToTabChecked);
            drive::ClickButton(dlg, IDOK);

            EXPECT_EQ(dlg.m_nDirection, row.direction);
            EXPECT_EQ(ReadBytes(output), row.output);
            ASSERT_EQ(user.messageBoxes.size(), 1u);
            EXPECT_EQ(user.messageBoxes[0].text, kDone.Get());
            EXPECT_EQ(user.messageBoxes[0].caption, "Morvantel");
            EXPECT_EQ(user.messageBoxes[0].type, MB_ICONINFORMATION);
            EXPECT_TRUE(drive::IsRunning(dlg));
            // The controls stay as the user left them.
            EXPECT_EQ(dlg.IsDlgButtonChecked(res::IDC_TAB_TO_SPACE), row.tabToSpaceChecked);
            EXPECT_EQ(dlg.IsDlgButtonChecked(res::IDC_SPACE_TO_TAB), row.spaceToTabChecked);
        }
    });
}

TEST_F(MorvantelDlgTest, FailedConversionShowsOnlyItsOwnError) {
    const auto input = folder / "in.txt";
    const auto missing = folder / "missing.txt";
    const auto output = folder / "out.txt";
    WriteBytes(input, "keep\r\n");
    struct Row {
        const char* name;
        std::string inputPath;
        std::string outputPath;
        std::string message;
    };
    // The first row gives one path as both input and output; the second names an input that was
    // never created, which the fake chooser hands on all the same.
    const Row rows[] = {
        {"same file", input.string(), input.string(), std::string(kSameFile.Get())},
        {"input gone", missing.string(), output.string(),
         missing.string() + std::string(kCannotOpen.Get())},
    };
    Run([&](CMorvantelDlg& dlg) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            user.Forget();
            user.chooserAnswers = {row.inputPath, row.outputPath};
            drive::ClickButton(dlg, IDOK);
            // Exactly one box: the error must not be followed by the message that the conversion
            // finished.
            ASSERT_EQ(user.messageBoxes.size(), 1u);
            EXPECT_EQ(user.messageBoxes[0].text, row.message);
            EXPECT_EQ(user.messageBoxes[0].caption, "Morvantel");
            EXPECT_EQ(user.messageBoxes[0].type, MB_ICONERROR);
            EXPECT_TRUE(drive::IsRunning(dlg));
        }
    });
    // Refusing the same file has to happen before the output is opened for writing, which would
    // otherwise empty the input. Likewise an input that cannot be opened must leave no output file
    // behind.
    EXPECT_EQ(ReadBytes(input), "keep\r\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(MorvantelDlgTest, SeveralConversionsInARowEachStartFresh) {
    const auto input = folder / "in.txt";
    WriteBytes(input, "\tx\n");
    Run([&](CMorvantelDlg& dlg) {
        for (int round = 1; round <= 3; ++round) {
            // The round number is also the tab width, so the leading tab becomes one, two and then
            // three spaces; a width or result left from the round before would have the wrong
            // length.
            SCOPED_TRACE(round);
            user.Forget();
            const auto output = folder / ("out" + std::to_string(round));
            user.chooserAnswers = {input.string(), output.string()};
            drive::ReplaceEditText(dlg, res::IDC_TAB_WIDTH, std::to_string(round));
            drive::ClickButton(dlg, IDOK);
            ASSERT_EQ(user.chooserRequests.size(), 2u);
            // The choosers must open with no name filled in, even after a round in which paths
            // were chosen.
            EXPECT_TRUE(user.chooserRequests[0].fileName.empty());
            EXPECT_TRUE(user.chooserRequests[1].fileName.empty());
            EXPECT_EQ(ReadBytes(output),
                      std::string(static_cast<std::size_t>(round), ' ') + "x\r\n");
            EXPECT_EQ(user.messageBoxes.size(), 1u);
        }
    });
}

TEST_F(MorvantelDlgTest, KeysAndButtonsThatEndOrConvert) {
    struct Row {
        const char* name;
        std::function<void(CMorvantelDlg&)> act;
        std::optional<int> endCode;  // nothing: the dialog stays open and converts
    };
    const Row rows[] = {
        {"終了 button", [](CMorvantelDlg& dlg) { drive::ClickButton(dlg, IDCANCEL); }, IDCANCEL},
        {"Esc", [](CMorvantelDlg& dlg) { drive::PressKey(dlg, drive::Key::Escape); }, IDCANCEL},
        {"close box", [](CMorvantelDlg& dlg) { drive::ClickCloseBox(dlg); }, IDCANCEL},
        {"Enter on 終了",
         [](CMorvantelDlg& dlg) {
             // A focused push button takes over as the default one, so Enter presses Exit here
             // instead of Convert.
             dlg.GotoDlgCtrl(IDCANCEL);
             drive::PressKey(dlg, drive::Key::Enter);
         },
         IDCANCEL},
        {"変換 button", [](CMorvantelDlg& dlg) { drive::ClickButton(dlg, IDOK); }, std::nullopt},
        {"Enter on 変換", [](CMorvantelDlg& dlg) { drive::PressKey(dlg, drive::Key::Enter); },
         std::nullopt},
        {"Enter in the tab width field",
         [](CMorvantelDlg& dlg) {
             // An edit field does not take Enter for itself, so the key goes to the default
             // button, Convert.
             dlg.GotoDlgCtrl(res::IDC_TAB_WIDTH);
             drive::PressKey(dlg, drive::Key::Enter);
         },
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        user.Forget();
        // Each row gets its own dialog, because some of the rows end it.
        CMorvantelDlg fresh;
        app.m_pMainWnd = &fresh;
        bool stillRunning = false;
        drive::WhenModal([&](CDialog&) {
            row.act(fresh);
            // Asked inside the script, while the modal loop is still on; after DoModal the answer
            // would no longer tell the rows apart.
            stillRunning = drive::IsRunning(fresh);
        });
        const int code = fresh.DoModal();
        if (row.endCode) {
            EXPECT_FALSE(stillRunning);
            EXPECT_EQ(code, *row.endCode);
            EXPECT_TRUE(user.chooserRequests.empty());
        } else {
            EXPECT_TRUE(stillRunning);
            // The code DoModal gives when the script finishes without ending the dialog, distinct
            // from a close by the user.
            EXPECT_EQ(code, drive::kLeftOpen);
            EXPECT_EQ(user.chooserRequests.size(), 1u);
        }
    }
}

}  // namespace
}  // namespace morvantel
