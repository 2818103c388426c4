#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/WinApp.h"

namespace morvantel::platform {
namespace {

TEST(DeriveAppNames, ExtensionIsSearchedInTheFileNameOnly) {
    struct Row {
        const char* modulePath;
        const char* displayName;
        const char* helpFilePath;
    };
    const Row rows[] = {
        {"/opt/x/Morvantel", "Morvantel", "/opt/x/Morvantel.HLP"},
        {"/opt/x/Morvantel.EXE", "Morvantel", "/opt/x/Morvantel.HLP"},
        {"/opt/x/Tabs.old.exe", "Tabs.old", "/opt/x/Tabs.old.HLP"},
        {"/home/a.b/Morvantel", "Morvantel", "/home/a.b/Morvantel.HLP"},
        {"/home/a.b/Tabs.old.exe", "Tabs.old", "/home/a.b/Tabs.old.HLP"},
        {"/opt/x/Tabs.", "Tabs", "/opt/x/Tabs.HLP"},
        {"/opt/x/.morvantel", ".morvantel", "/opt/x/.morvantel.HLP"},
        {"Morvantel", "Morvantel", "Morvantel.HLP"},
        {"/opt/ソフト.d/変換器.bin", "変換器", "/opt/ソフト.d/変換器.HLP"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.modulePath);
        const AppNames names = DeriveAppNames(row.modulePath);
        EXPECT_EQ(names.displayName, row.displayName);
        EXPECT_EQ(names.helpFilePath, row.helpFilePath);
    }
}

// A package's layout: the program in usr/bin, its data in usr/share/morvantel. Each row puts the
// help file in some of the two places and says which one the program must open.
TEST(LocateHelpFile, BesideTheProgramFirstThenThePackagesDataFolder) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "morvantel-locate-help-test";
    const fs::path bin = root / "usr" / "bin";
    const fs::path data = root / "usr" / "share" / "morvantel";
    const std::string beside = (bin / "Morvantel.HLP").string();
    const std::string packaged = (data / "Morvantel.HLP").string();
    struct Row {
        bool besideExists;
        bool packagedExists;
        const char* dataFromProgram;
        std::string expected;
    };
    const Row rows[] = {
        {true, true, "../share/morvantel", beside},
        {true, false, "../share/morvantel", beside},
        {false, true, "../share/morvantel", packaged},
        // The viewer names the place looked at first.
        {false, false, "../share/morvantel", beside},
        // A program that keeps its help beside itself looks nowhere else.
        {false, true, "", beside},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.besideExists << row.packagedExists << " '"
                                        << row.dataFromProgram << "'");
        fs::remove_all(root);
        fs::create_directories(bin);
        fs::create_directories(data);
        if (row.besideExists) {
            std::ofstream(beside) << "<html></html>";
        }
        if (row.packagedExists) {
            std::ofstream(packaged) << "<html></html>";
        }
        EXPECT_EQ(LocateHelpFile(beside, row.dataFromProgram), row.expected);
    }
    // A folder of that name is no help file.
    fs::remove_all(root);
    fs::create_directories(bin / "Morvantel.HLP");
    fs::create_directories(data);
    std::ofstream(packaged) << "<html></html>";
    EXPECT_EQ(LocateHelpFile(beside, "../share/morvantel"), packaged);
    fs::remove_all(root);
}

}  // namespace
}  // namespace morvantel::platform
