#include <filesystem>
#include <string>
#include <string_view>

#include "platform/WinApp.h"

namespace morvantel::platform {

namespace {

// The characters that end a folder name. A backslash and a drive's colon separate only where
// the file system reads them so; elsewhere they are ordinary characters of a file name.
#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/:";
#else
constexpr std::string_view kSeparators = "/";
#endif

// What a help file's name carries before its extension to say its language. The Japanese help
// is the program's original one and keeps the name it has always had.
std::string_view HelpLanguageTag(texts::Language language) {
    switch (language) {
        case texts::Language::Japanese:
            return "";
        case texts::Language::English:
            return ".en";
    }
    return "";
}

}  // namespace

AppNames DeriveAppNames(std::string_view modulePath, texts::Language language) {
    const std::size_t lastSeparator = modulePath.find_last_of(kSeparators);
    const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
    const std::string_view fileName = modulePath.substr(nameStart);

    // The extension is searched in the file name alone: a dot in a folder name would otherwise
    // cut the path in the middle. A leading dot marks a hidden file, not an extension.
    std::size_t dot = fileName.rfind('.');
    if (dot == 0) {
        dot = std::string_view::npos;
    }
    const std::string_view stem = fileName.substr(0, dot);
    const std::string_view pathWithoutExtension = modulePath.substr(0, nameStart + stem.size());

    AppNames names;
    names.displayName = std::string(stem);
    names.helpFilePath =
        std::string(pathWithoutExtension) + std::string(HelpLanguageTag(language)) + ".HLP";
    return names;
}

std::string LocateHelpFile(const std::string& besideProgram,
                           std::string_view packageDataFromProgram) {
    if (packageDataFromProgram.empty()) {
        return besideProgram;
    }
    namespace fs = std::filesystem;
    // Paths are UTF-8 inside the program on every system.
    const auto fromUtf8 = [](std::string_view text) {
        return fs::path(std::u8string(text.begin(), text.end()));
    };
    // A failed look (a folder that may not be searched) counts as a missing file.
    std::error_code ignored;
    const fs::path beside = fromUtf8(besideProgram);
    if (fs::is_regular_file(beside, ignored)) {
        return besideProgram;
    }
    // The path is made plain, so that the viewer and its messages show the folder without "..".
    const fs::path packaged =
        (beside.parent_path() / fromUtf8(packageDataFromProgram) / beside.filename())
            .lexically_normal();
    if (fs::is_regular_file(packaged, ignored)) {
        const std::u8string text = packaged.u8string();
        return std::string(text.begin(), text.end());
    }
    return besideProgram;
}

}  // namespace morvantel::platform
