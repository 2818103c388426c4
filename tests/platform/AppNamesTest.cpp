#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/WinApp.h"
#include "tests/support/ScratchDir.h"

namespace morvantel::platform {
namespace {

TEST(DeriveAppNames, ExtensionIsSearchedInTheFileNameOnlyAndEachLanguageHasItsOwnHelp) {
    using texts::Language;
    struct Row {
        const char* modulePath;
        const char* displayName;
        const char* japaneseHelp;
        const char* englishHelp;
    };
    const Row rows[] = {
        {"/opt/x/Morvantel", "Morvantel", "/opt/x/Morvantel.HLP", "/opt/x/Morvantel.en.HLP"},
        {"/opt/x/Morvantel.EXE", "Morvantel", "/opt/x/Morvantel.HLP", "/opt/x/Morvantel.en.HLP"},
        {"/opt/x/Tabs.old.exe", "Tabs.old", "/opt/x/Tabs.old.HLP", "/opt/x/Tabs.old.en.HLP"},
        {"/home/a.b/Morvantel", "Morvantel", "/home/a.b/Morvantel.HLP",
         "/home/a.b/Morvantel.en.HLP"},
        {"/home/a.b/Tabs.old.exe", "Tabs.old", "/home/a.b/Tabs.old.HLP",
         "/home/a.b/Tabs.old.en.HLP"},
        {"/opt/x/Tabs.", "Tabs", "/opt/x/Tabs.HLP", "/opt/x/Tabs.en.HLP"},
        {"/opt/x/.morvantel", ".morvantel", "/opt/x/.morvantel.HLP", "/opt/x/.morvantel.en.HLP"},
        {"Morvantel", "Morvantel", "Morvantel.HLP", "Morvantel.en.HLP"},
        {"/opt/ソフト.d/変換器.bin", "変換器", "/opt/ソフト.d/変換器.HLP",
         "/opt/ソフト.d/変換器.en.HLP"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.modulePath);
        const AppNames japanese = DeriveAppNames(row.modulePath, Language::Japanese);
        const AppNames english = DeriveAppNames(row.modulePath, Language::English);
        // The name is the program's own in every language.
        EXPECT_EQ(japanese.displayName, row.displayName);
        EXPECT_EQ(english.displayName, row.displayName);
        EXPECT_EQ(japanese.helpFilePath, row.japaneseHelp);
        EXPECT_EQ(english.helpFilePath, row.englishHelp);
    }
}

// A package's layout: the program in usr/bin, its data in usr/share/morvantel. Each row puts the
// help files in some of the two places and says which one the program must open. The help of
// each language is looked for under its own name alone: the Japanese file is no stand-in for a
// missing English one, nor the other way round.
TEST(LocateHelpFile, BesideTheProgramFirstThenThePackagesDataFolder) {
    namespace fs = std::filesystem;
    const testsupport::ScratchDir scratch("morvantel-locate-help-test");
    const fs::path root = scratch.Root();
    const fs::path bin = root / "usr" / "bin";
    const fs::path data = root / "usr" / "share" / "morvantel";
    const auto beside = [&bin](const char* name) { return (bin / name).string(); };
    const auto packaged = [&data](const char* name) { return (data / name).string(); };
    const char* const ja = "Morvantel.HLP";
    const char* const en = "Morvantel.en.HLP";
    struct Row {
        std::vector<std::string> files;
        const char* asked;
        const char* dataFromProgram;
        std::string expected;
    };
    const Row rows[] = {
        {{beside(ja), packaged(ja)}, ja, "../share/morvantel", beside(ja)},
        {{beside(ja)}, ja, "../share/morvantel", beside(ja)},
        {{packaged(ja)}, ja, "../share/morvantel", packaged(ja)},
        // The viewer names the place looked at first.
        {{}, ja, "../share/morvantel", beside(ja)},
        // A program that keeps its help beside itself looks nowhere else.
        {{packaged(ja)}, ja, "", beside(ja)},
        // Each language finds its own file wherever it lies.
        {{beside(ja), packaged(en)}, en, "../share/morvantel", packaged(en)},
        {{beside(en), packaged(ja)}, ja, "../share/morvantel", packaged(ja)},
        {{beside(ja), packaged(ja)}, en, "../share/morvantel", beside(en)},
        {{beside(en), packaged(en)}, ja, "../share/morvantel", beside(ja)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.asked << " among " << ::testing::PrintToString(row.files) << " '"
                     << row.dataFromProgram << "'");
        fs::remove_all(root);
        fs::create_directories(bin);
        fs::create_directories(data);
        for (const std::string& file : row.files) {
            std::ofstream(file) << "<html></html>";
        }
        EXPECT_EQ(LocateHelpFile(beside(row.asked), row.dataFromProgram), row.expected);
    }
    // A folder of that name is no help file.
    fs::remove_all(root);
    fs::create_directories(bin / ja);
    fs::create_directories(data);
    std::ofstream(packaged(ja)) << "<html></html>";
    EXPECT_EQ(LocateHelpFile(beside(ja), "../share/morvantel"), packaged(ja));
}

}  // namespace
}  // namespace morvantel::platform
