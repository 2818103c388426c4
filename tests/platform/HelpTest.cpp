// The real help viewer, opened through the application's help command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/WinApp.h"
#include "platform/testing/Driver.h"
#include "res/Texts.h"
#include "tests/support/ScratchDir.h"

namespace morvantel::platform {
namespace {

namespace drive = testing;

// The viewer's words in each language: its title for a program named Morvantel, and what it says
// of a help file that is missing.
constexpr texts::Text kViewerTitle{"Morvantel ヘルプ", "Morvantel Help"};
constexpr texts::Text kMissing{"が見つからないか、読み込めません", "is missing or cannot be read"};

#ifdef _WIN32
// On Windows the help is HTML Help's compiled file beside the program: the help file's name with
// ".chm" in place of its extension, one page with an anchor per topic.
TEST(HelpViewer, OpensTheCompiledHelpAtTheContextsAnchorOrSaysTheFileIsMissing) {
    drive::EnsureToolkit();
    CWinApp app;
    app.m_pszAppName = "Morvantel";
    const std::filesystem::path built(MORVANTEL_BUILT_CHM);
    ASSERT_TRUE(std::filesystem::exists(built)) << built;

    // Only the compiled file counts: the name given to the layer ends in .HLP and need not exist.
    app.m_pszHelpFilePath = (built.parent_path() / "Morvantel.HLP").string();
    app.WinHelp(0x3F112);
    EXPECT_TRUE(drive::IsHelpViewerOpen());
    EXPECT_EQ(drive::HelpViewerAnchor(), "ctx-3f112");
    EXPECT_EQ(drive::HelpViewerText(), "");

    const testsupport::ScratchDir scratch("morvantel-help-test");
    const std::filesystem::path& folder = scratch.Root();
    // An HTML file by the old name is no compiled help.
    std::ofstream(folder / "Gone.HLP") << "<html></html>";
    app.m_pszHelpFilePath = (folder / "Gone.HLP").string();
    app.WinHelp(0x20066);
    // The missing file is named in a box of its own, not as a viewer that failed to start.
    const std::string shown = drive::HelpViewerText();
    EXPECT_NE(shown.find((folder / "Gone.chm").string()), std::string::npos) << shown;
    EXPECT_NE(shown.find(kMissing.Get()), std::string::npos) << shown;
    EXPECT_EQ(shown.find(texts::kHelpFailed.Get()), std::string::npos) << shown;
    EXPECT_EQ(drive::HelpViewerTitle(), kViewerTitle.Get());
}
#else
TEST(HelpViewer, OpensTheFileAtTheContextsAnchorOrSaysTheFileIsMissing) {
    drive::EnsureToolkit();
    CWinApp app;
    app.m_pszAppName = "Morvantel";
    const testsupport::ScratchDir scratch("morvantel-help-test");
    const std::filesystem::path& folder = scratch.Root();
    const auto helpFile = folder / "Morvantel.HLP";
    std::ofstream(helpFile) << "<html><head><meta charset=\"utf-8\"></head><body>"
                               "<h1 id=\"ctx-20066\">メイン ダイアログ</h1>"
                               "<h1 id=\"ctx-3f112\">範囲</h1></body></html>";

    app.m_pszHelpFilePath = helpFile.string();
    app.WinHelp(0x3F112);
    EXPECT_TRUE(drive::IsHelpViewerOpen());
    EXPECT_EQ(drive::HelpViewerAnchor(), "ctx-3f112");
    EXPECT_NE(drive::HelpViewerText().find("メイン ダイアログ"), std::string::npos);

    app.m_pszHelpFilePath = (folder / "Gone.HLP").string();
    app.WinHelp(0x20066);
    EXPECT_TRUE(drive::IsHelpViewerOpen());
    EXPECT_NE(drive::HelpViewerText().find((folder / "Gone.HLP").string()), std::string::npos);
    EXPECT_NE(drive::HelpViewerText().find(kMissing.Get()), std::string::npos);
    EXPECT_EQ(drive::HelpViewerTitle(), kViewerTitle.Get());
}
#endif

TEST(LoadIcon, ProgramWithoutTheIconResourceGetsANullIcon) {
    drive::EnsureToolkit();
    CWinApp app;
    EXPECT_EQ(app.LoadIcon(128), nullptr);
}

}  // namespace
}  // namespace morvantel::platform
