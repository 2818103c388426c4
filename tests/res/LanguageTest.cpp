// The choice of the language from what the system says, and the check that keeps every entry of
// the catalogue translated.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "res/Language.h"
#include "res/Texts.h"

namespace {

using morvantel::texts::Language;

TEST(LanguageTest, LocaleVariablesChooseAsGettextDoes) {
    const struct {
        std::map<std::string, std::string> environment;
        Language expected;
    } cases[] = {
        {{}, Language::English},
        {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {{{"LANG", "ja"}}, Language::Japanese},
        {{{"LANG", "C"}}, Language::English},
        {{{"LANG", "POSIX"}}, Language::English},
        {{{"LANG", "en_US.UTF-8"}}, Language::English},
        {{{"LANG", "de_DE.UTF-8"}}, Language::English},
        // Each variable outranks the ones after it; one that is empty counts as not set.
        {{{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "C"}}, Language::Japanese},
        {{{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::English},
        {{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        // LANGUAGE is a list tried in order, of which the first language the catalogue has
        // decides; it is ignored where the messages locale is C or POSIX, set or by default.
        {{{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
        {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", ""}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {{{"LANGUAGE", "en_GB:ja"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "fr:ja"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
        {{{"LANGUAGE", "fr:de_AT:ja_JP"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, Language::Japanese},
        {{{"LANGUAGE", "fr"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "C:ja"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", ":ja:"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
        {{{"LANGUAGE", "ja"}, {"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "ja"}, {"LC_ALL", "POSIX"}}, Language::English},
        {{{"LANGUAGE", "ja_JP:en"}, {"LANG", "C"}}, Language::English},
        {{{"LANGUAGE", "ja"}, {"LC_MESSAGES", "C"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "ja"}}, Language::English},
        // C.UTF-8 is no "C": glibc's gettext takes LANGUAGE there.
        {{{"LANGUAGE", "ja"}, {"LC_ALL", "C.UTF-8"}}, Language::Japanese},
        // Only the language code "ja" is Japanese.
        {{{"LANG", "jv_ID.UTF-8"}}, Language::English},
        {{{"LANG", "JA_JP.UTF-8"}}, Language::English},
        {{{"LANG", "jam_JM.UTF-8"}}, Language::English},
        {{{"LANG", "ja_JP@modifier"}}, Language::Japanese},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.environment) {
            shown += name + "=" + value + " ";
        }
        SCOPED_TRACE(shown);
        const auto lookup = [&c](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(morvantel::texts::LanguageFromEnvironment(lookup), c.expected);
    }
}

TEST(LanguageTest, WindowsLanguageIdsChooseByTheirPrimaryLanguage) {
    const struct {
        std::uint16_t languageId;
        Language expected;
    } cases[] = {
        {0x0411, Language::Japanese},  // Japanese (Japan)
        {0x0011, Language::Japanese},  // Japanese, no sublanguage
        {0x0409, Language::English},   // English (United States)
        {0x0809, Language::English},   // English (United Kingdom)
        {0x0407, Language::English},   // German: no translation, so English
        {0x0804, Language::English},   // Chinese (Simplified)
        {0x0412, Language::English},   // Korean
        {0x0000, Language::English},   // neutral
        {0x0C11, Language::Japanese},  // another sublanguage of Japanese
        {0x0111, Language::English},   // the primary language is ten bits wide: 0x111, not 0x11
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.languageId);
        EXPECT_EQ(morvantel::texts::LanguageFromWindowsLanguageId(c.languageId), c.expected);
    }
}

// Every entry of the catalogue goes through this check as it is compiled; here it is shown to
// refuse what it must.
TEST(LanguageTest, TranslationsNeedBothWordingsAndTheSamePlaceholders) {
    using morvantel::texts::AreTranslations;
    EXPECT_TRUE(AreTranslations("変換", "Convert"));
    EXPECT_TRUE(AreTranslations("", ""));
    EXPECT_TRUE(AreTranslations("%1 から %2 まで", "from %1 to %2"));
    EXPECT_TRUE(AreTranslations("%2 の %1", "%1 of %2"));
    EXPECT_TRUE(AreTranslations("100%", "100 %"));
    EXPECT_FALSE(AreTranslations("変換", ""));
    EXPECT_FALSE(AreTranslations("", "Convert"));
    EXPECT_FALSE(AreTranslations("%1 から %2 まで", "up to %2"));
    EXPECT_FALSE(AreTranslations("%1 がオープンできません.", "%2 cannot be opened."));
    EXPECT_FALSE(AreTranslations("%1 と %1", "%1"));
}

TEST(LanguageTest, TextsFollowTheChosenLanguage) {
    using morvantel::texts::kConvertButton;
    EXPECT_EQ(kConvertButton.In(Language::Japanese), "変換");
    EXPECT_EQ(kConvertButton.In(Language::English), "Convert");
    for (const Language language : {Language::English, Language::Japanese}) {
        morvantel::texts::SetLanguage(language);
        EXPECT_EQ(kConvertButton.Get(), kConvertButton.In(language));
    }
}

TEST(LanguageTest, FormatFillsEachPlaceholderWhereverTheLanguagePutsIt) {
    using morvantel::texts::Format;
    EXPECT_EQ(Format("%1 から %2 まで", {"1", "80"}), "1 から 80 まで");
    EXPECT_EQ(Format("%2, then %1", {"a", "b"}), "b, then a");
    // Arguments are put in as they are, never read again for placeholders.
    EXPECT_EQ(Format("%1 and %2", {"%2", "x"}), "%2 and x");
    // A placeholder without an argument, and a % that starts none, stay as they stand.
    EXPECT_EQ(Format("%1 %3 100% %", {"a"}), "a %3 100% %");
}

}  // namespace
