#include <gtest/gtest.h>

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

}  // namespace
}  // namespace morvantel::platform
