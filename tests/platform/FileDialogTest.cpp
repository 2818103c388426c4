/*
 * Checks the two steps that turn a Windows filter string into file patterns: splitting it at the
 * bars into labels with pattern lists, and rewriting one pattern as a case-insensitive glob.
 */
#include <gtest/gtest.h>

#include "platform/FileDialog.h"
#include "res/Texts.h"

namespace morvantel::platform {
namespace {

TEST(ParseFilterString, ProgramFilterGivesFourEntriesWithTheSamePatternsInEachLanguage) {
    struct Row {
        texts::Language language;
        std::vector<FilterEntry> entries;
    };
    const Row rows[] = {
        {texts::Language::Japanese,
         {
             {"テキスト ファイル (*.TXT)", {"*.TXT"}},
             {"C/C++ソース ファイル (*.C/*.CPP)", {"*.C", "*.CPP"}},
             {"Javaソース ファイル (*.JAVA)", {"*.JAVA"}},
             {"すべてのファイル (*.*)", {"*.*"}},
         }},
        {texts::Language::English,
         {
             {"Text Files (*.TXT)", {"*.TXT"}},
             {"C/C++ Source Files (*.C/*.CPP)", {"*.C", "*.CPP"}},
             {"Java Source Files (*.JAVA)", {"*.JAVA"}},
             {"All Files (*.*)", {"*.*"}},
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.language));
        // In picks the wording directly, so the result does not depend on the current language.
        EXPECT_EQ(ParseFilterString(texts::kFileFilter.In(row.language)), row.entries);
    }
}

TEST(ParseFilterString, ListEndsAtTheFirstEmptyLabel) {
    struct Row {
        const char* filter;
        std::vector<FilterEntry> entries;
    };
    // Fields alternate between label and patterns. A missing final bar is accepted, but B is
    // dropped when it follows an empty label or has no pattern field. The empty item between two
    // semicolons yields no pattern.
    const Row rows[] = {
        {"", {}},
        {"||", {}},
        {"A|*.a", {{"A", {"*.a"}}}},
        {"A|*.a||B|*.b||", {{"A", {"*.a"}}}},
        {"A|*.a|B", {{"A", {"*.a"}}}},
        {"A|*.a;;*.b|", {{"A", {"*.a", "*.b"}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        EXPECT_EQ(ParseFilterString(row.filter), row.entries);
    }
}

TEST(CaseInsensitiveGlob, LettersMatchEitherCaseAndStarDotStarEverything) {
    struct Row {
        const char* pattern;
        const char* glob;
    };
    // Letters become two-character sets, while ?, digits and テ pass through. The pattern *.*
    // becomes * because a glob's dot would otherwise reject names without one.
    const Row rows[] = {
        {"*.TXT", "*.[tT][xX][tT]"}, {"*.C", "*.[cC]"}, {"*.*", "*"}, {"*", "*"},
        {"a?.1", "[aA]?.1"},         {"*.テ", "*.テ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(CaseInsensitiveGlob(row.pattern), row.glob);
    }
}

}  // namespace
}  // namespace morvantel::platform
