// The language every text is shown in, chosen once as a program starts, the way gettext programs
// choose it.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvantel::texts {

// The languages of the catalogue (res/Texts.h). Japanese comes first: it is the program's own
// wording, and what every text is shown in until a program chooses otherwise.
enum class Language { Japanese, English };

namespace detail {
inline Language g_language = Language::Japanese;
}  // namespace detail

inline Language CurrentLanguage() { return detail::g_language; }

// Set once at start-up, before the first text is shown; every text after that follows it.
inline void SetLanguage(Language language) { detail::g_language = language; }

// The language named by a POSIX locale or LANGUAGE value such as "ja_JP.UTF-8" or "ja:en":
// Japanese for one that begins with "ja", English for anything else ("C", "POSIX", "en_US", "").
inline constexpr Language LanguageFromLocaleName(std::string_view name) {
    return name.starts_with("ja") ? Language::Japanese : Language::English;
}

// The language of a POSIX environment, from its variables as `lookup` gives them (null for one
// that is not set): the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not
// empty decides, and of LANGUAGE's list only its first entry. Nothing set means English.
template <typename Lookup>
Language LanguageFromEnvironment(Lookup lookup) {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(variable);
        if (value != nullptr && *value != '\0') {
            const std::string_view name(value);
            return LanguageFromLocaleName(name.substr(0, name.find(':')));
        }
    }
    return Language::English;
}

// The language of a Windows language id (a LANGID, as GetUserDefaultUILanguage returns it):
// Japanese for every Japanese sublanguage, English for any other language.
inline constexpr Language LanguageFromWindowsLanguageId(std::uint16_t languageId) {
    constexpr std::uint16_t kPrimaryJapanese = 0x11;
    return (languageId & 0x3FF) == kPrimaryJapanese ? Language::Japanese : Language::English;
}

}  // namespace morvantel::texts
