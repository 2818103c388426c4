// The real help viewer, opened through the application's help command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/WinApp.h"
#include "platform/testing/Driver.h"
#include "res/Texts.h"

namespace morvantel::platform {
namespace {

namespace drive = testing;

#ifdef _WIN32
// On Windows the help is HTML Help's compiled file beside the program: the help file's name with
// ".chm" in place of its extension, one page with an anchor per topic.
TEST(HelpViewer, OpensTheCompiledHelpAtTheContextsAnchorOrSaysTheFileIsMissing) {
    drive::EnsureToolkit();
    CWinApp app;
    const std::filesystem::path built(MORVANTEL_BUILT_CHM);
    ASSERT_TRUE(std::filesystem::exists(built)) << built;

    // Only the compiled file counts: the name given to the layer ends in .HLP and need not exist.
    app.m_pszHelpFilePath = (built.parent_path() / "Morvantel.HLP").string();
    app.WinHelp(0x3F112);
    EXPECT_TRUE(drive::IsHelpViewerOpen());
    EXPECT_EQ(drive::HelpViewerAnchor(), "ctx-3f112");
    EXPECT_EQ(drive::HelpViewerText(), "");

    const auto folder = std::filesystem::temp_directory_path() / "morvantel-help-test";
    std::filesystem::create_directories(folder);
    // An HTML file by the old name is no compiled help.
    std::ofstream(folder / "Gone.HLP") << "<html></html>";
    app.m_pszHelpFilePath = (folder / "Gone.HLP").string();
    app.WinHelp(0x20066);
    // The missing file is named in a box of its own, not as a viewer that failed to start.
    const std::string shown = drive::HelpViewerText();
    EXPECT_NE(shown.find((folder / "Gone.chm").string()), std::string::npos) << shown;
    EXPECT_NE(shown.find("見つからない"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(texts::kHelpFailed.Get()), std::string::npos) << shown;

    std::filesystem::remove_all(folder);
}
#else
TEST(HelpViewer, OpensTheFileAtTheContextsAnchorOrSaysTheFileIsMissing) {
    drive::EnsureToolkit();
    CWinApp app;
    const auto folder = std::filesystem::temp_directory_path() / "morvantel-help-test";
    std::filesystem::create_directories(folder);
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
    EXPECT_NE(drive::HelpViewerText().find("見つからない"), std::string::npos);

    std::filesystem::remove_all(folder);
}
#endif

TEST(LoadIcon, ProgramWithoutTheIconResourceGetsANullIcon) {
    drive::EnsureToolkit();
    CWinApp app;
    EXPECT_EQ(app.LoadIcon(128), nullptr);
}

}  // namespace
}  // namespace morvantel::platform
