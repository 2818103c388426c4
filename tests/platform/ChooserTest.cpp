// The real file chooser (Qt's offscreen, or the system's): which files each entry of the
// program's filter lists, that a typed name is used exactly as typed, and what the flags refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileDialog.h"
#include "platform/testing/Driver.h"
#include "res/Texts.h"
#include "tests/support/ScratchDir.h"

namespace morvantel::platform {
namespace {

namespace drive = testing;

class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive::EnsureToolkit();
        std::filesystem::create_directories(folder / "sub");
        for (const char* name : {"a.txt", "B.TXT", "c.Txt", "d.c", "e.CPP", "f.cpp", "g.Java",
                                 "noext", "h.md", "i.txt.bak"}) {
            std::ofstream(folder / name) << "x";
        }
        previous = std::filesystem::current_path();
        // The choosers open in the current folder.
        std::filesystem::current_path(folder);
    }

    void TearDown() override { std::filesystem::current_path(previous); }

    // A folder of this process's own: the suite runs in each language, and the runs may go on
    // side by side.
    testsupport::ScratchDir scratch{"morvantel-chooser"};
    std::filesystem::path folder = scratch.Root();
    std::filesystem::path previous;
};

TEST_F(ChooserTest, EachFilterEntryListsItsPatternsInEitherCase) {
    struct Row {
        int entry;
        std::vector<std::string> listed;
    };
    const Row rows[] = {
        {0, {"B.TXT", "a.txt", "c.Txt", "sub"}},
        {1, {"d.c", "e.CPP", "f.cpp", "sub"}},
        {2, {"g.Java", "sub"}},
        {3,
         {"B.TXT", "a.txt", "c.Txt", "d.c", "e.CPP", "f.cpp", "g.Java", "h.md", "i.txt.bak",
          "noext", "sub"}},
    };
    bool ran = false;
    drive::WhenChooserOpen([&] {
        ran = true;
        const std::vector<std::string> japanese = {
            "テキスト ファイル (*.TXT)", "C/C++ソース ファイル (*.C/*.CPP)",
            "Javaソース ファイル (*.JAVA)", "すべてのファイル (*.*)"};
        const std::vector<std::string> english = {"Text Files (*.TXT)",
                                                  "C/C++ Source Files (*.C/*.CPP)",
                                                  "Java Source Files (*.JAVA)", "All Files (*.*)"};
        EXPECT_EQ(drive::ChooserFilterLabels(),
                  texts::CurrentLanguage() == texts::Language::Japanese ? japanese : english);
        // The first entry is chosen when the chooser opens.
        ASSERT_TRUE(drive::WaitForChooserListing(rows[0].listed.size()));
        EXPECT_EQ(drive::ChooserListing(), rows[0].listed);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.entry);
            drive::PickChooserFilter(row.entry);
            EXPECT_EQ(drive::ChooserListing(), row.listed);
        }
    });
    CFileDialog chooser(true, nullptr, nullptr,
                        OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                        texts::kFileFilter.Get());
    EXPECT_EQ(chooser.DoModal(), IDCANCEL);
    EXPECT_TRUE(ran);
}

// The chooser's own words come from the toolkit (Qt's translation, which the layer loads for
// the program's language) or from the system (which speaks its display language, the one the
// program takes its own from): either way they must agree with the program's texts.
TEST_F(ChooserTest, TitleIsInTheProgramsLanguage) {
    struct Row {
        bool open;
        texts::Text title;
    };
    static constexpr Row rows[] = {
        {true, {"開く", "Open"}},
        {false, {"名前を付けて保存", "Save As"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.Get());
        std::string title;
        drive::WhenChooserOpen([&] { title = drive::ChooserTitle(); });
        CFileDialog chooser(row.open, nullptr, nullptr, OFN_HIDEREADONLY, texts::kFileFilter.Get());
        EXPECT_EQ(chooser.DoModal(), IDCANCEL);
        EXPECT_EQ(title, row.title.Get());
    }
}

#ifndef _WIN32
// Qt's chooser is drawn in the application's font. Japanese text in the desktop's default face
// would come out in whatever face holds the glyphs, often a fixed-width one, so the Japanese
// program names the face its dialog is designed for; English text reads best in the desktop's
// own face. (On Windows the system's chooser brings the system's font.)
TEST_F(ChooserTest, JapaneseChooserIsDrawnInTheDialogsFace) {
    if (texts::CurrentLanguage() != texts::Language::Japanese) {
        GTEST_SKIP() << "the English chooser keeps the desktop's font";
    }
    std::string family;
    drive::WhenChooserOpen([&] { family = drive::ChooserFontFamily(); });
    CFileDialog chooser(true, nullptr, nullptr, OFN_HIDEREADONLY, texts::kFileFilter.Get());
    chooser.DoModal();
    EXPECT_EQ(family, "IPAPGothic");
}
#endif

TEST_F(ChooserTest, SaveChooserUsesATypedNameExactlyAsTyped) {
    struct Row {
        std::string typed;
        int pickedEntry;
    };
    const Row rows[] = {{"result", 0}, {"result.txt", 1}, {"result.md", 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        drive::WhenChooserOpen([&] {
            drive::TypeIntoChooser(row.typed);
            drive::PickChooserFilter(row.pickedEntry);
            EXPECT_EQ(drive::ChooserTypedName(), row.typed);
            EXPECT_EQ(drive::AcceptChooser(), "");
        });
        CFileDialog chooser(false, nullptr, nullptr,
                            OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                            texts::kFileFilter.Get());
        ASSERT_EQ(chooser.DoModal(), IDOK);
        EXPECT_EQ(chooser.GetPathName(), (folder / row.typed).string());
    }
}

TEST_F(ChooserTest, RefusesWhatTheFlagsRuleOut) {
    struct Row {
        const char* name;
        bool open;
        std::string typed;
        std::string warningMentions;  // empty: the chooser accepts
    };
    // A folder in a typed name is written with the system's own separator.
    const auto inFolder = [](const char* folderName, const char* fileName) {
        return (std::filesystem::path(folderName) / fileName).string();
    };
    const Row rows[] = {
        {"open: missing file", true, "missing.txt", "missing.txt"},
        {"open: missing folder", true, inFolder("nowhere", "a.txt"), "a.txt"},
        {"open: existing file", true, "a.txt", ""},
        {"save: missing folder", false, inFolder("nowhere", "new.txt"), "nowhere"},
        {"save: existing file asks first", false, "a.txt", "a.txt"},
        {"save: new file", false, "new.txt", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool accepted = false;
        drive::WhenChooserOpen([&] {
            drive::TypeIntoChooser(row.typed);
            const std::string warning = drive::AcceptChooser();
            if (row.warningMentions.empty()) {
                EXPECT_EQ(warning, "");
            } else {
#ifdef _WIN32
                // The system's own words, which under wine do not always name the file.
                EXPECT_NE(warning, "");
#else
                EXPECT_NE(warning.find(row.warningMentions), std::string::npos) << warning;
#endif
                EXPECT_TRUE(drive::IsChooserOpen());
            }
            accepted = !drive::IsChooserOpen();
        });
        CFileDialog chooser(row.open, nullptr, nullptr,
                            row.open ? OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST
                                     : OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                            texts::kFileFilter.Get());
        EXPECT_EQ(chooser.DoModal(), row.warningMentions.empty() ? IDOK : IDCANCEL);
        EXPECT_EQ(accepted, row.warningMentions.empty());
    }
}

}  // namespace
}  // namespace morvantel::platform
