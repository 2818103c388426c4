// The language every text is shown in, chosen once as a program starts, the way gettext programs
// choose it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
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

// The language that a POSIX locale name such as "ja_JP.UTF-8" or an entry of LANGUAGE such as
// "ja" names by its language code, the part before any "_", "." or "@": Japanese for "ja",
// English for "en", and nothing for a language the catalogue does not have.
inline constexpr std::optional<Language> LanguageOfName(std::string_view name) {
    const std::string_view code = name.substr(0, name.find_first_of("_.@"));
    if (code == "ja") {
        return Language::Japanese;
    }
    if (code == "en") {
        return Language::English;
    }
    return std::nullopt;
}

// The language of a POSIX environment, from its variables as `lookup` gives them (null for one
// that is not set), as gettext chooses it. The messages locale is the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty. Where it is "C" or "POSIX" (or nothing is set),
// whose output must not depend on anything else, the program speaks English and LANGUAGE is
// ignored. Otherwise a LANGUAGE that is set and not empty is a list of languages separated by
// ":", tried in order: the first that the catalogue has decides, an entry "C" or "POSIX" stops
// the search with English, and a list of none that it has gives English, the wording a program
// shows untranslated. Without LANGUAGE the messages locale decides: Japanese for "ja", English
// for anything else.
template <typename Lookup>
Language LanguageFromEnvironment(Lookup lookup) {
    std::string_view locale = "C";
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(variable);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == "C" || locale == "POSIX") {
        return Language::English;
    }
    const char* languages = lookup("LANGUAGE");
    if (languages == nullptr || *languages == '\0') {
        return LanguageOfName(locale).value_or(Language::English);
    }
    for (std::string_view list = languages; !list.empty();) {
        const std::string_view entry = list.substr(0, list.find(':'));
        list.remove_prefix(std::min(list.size(), entry.size() + 1));
        if (entry == "C" || entry == "POSIX") {
            break;
        }
        if (const std::optional<Language> language = LanguageOfName(entry)) {
            return *language;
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
