// A repository's own settings for each file, read from its .editorconfig files through the
// EditorConfig project's library, and turned into the options of a conversion.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/Conversion.h"

namespace morvantel::cli {

// Which options the command line gave itself; those win over a repository's settings.
struct GivenOptions {
    bool direction = false;
    bool tabWidth = false;
    bool lineEnding = false;
    bool scope = false;
    bool columns = false;
};

// A file's EditorConfig properties by name, names and values in lowercase as the library gives
// them.
using EditorConfigProperties = std::map<std::string, std::string>;

// The options for a file whose properties are these, given the command line's options and which
// of them it gave itself: indent_style chooses the direction; tab_width, else a numeric
// indent_size, the tab width; end_of_line lf or crlf the line ends (cr or nothing keeps them);
// charset utf-8 or utf-8-bom counts display widths and any other charset bytes; and the scope is
// the indentation. A value that is "unset" or that the property does not take (a tab width
// outside 1 to 80, for one) counts as not set. Nothing when the file is to be left alone: neither
// the properties nor the command line name a direction.
std::optional<ConversionOptions> OptionsFromProperties(const EditorConfigProperties& properties,
                                                       const ConversionOptions& commandLine,
                                                       const GivenOptions& given);

// Looks up the properties of files. The library reads the .editorconfig files from a file's
// folder up to the one that says root = true on every call; whether each folder's file can be
// read at all is remembered here, since the library passes over one that it cannot open.
class EditorConfigReader {
public:
    struct Result {
        bool ok = false;
        EditorConfigProperties properties;  // when ok
        // When not ok: the .editorconfig that could not be read, with its line where the library
        // tells it; neither where the file's path itself could not be given to the library.
        std::string errorFile;
        int errorLine = 0;
    };

    Result Read(const std::string& path);

private:
    // The .editorconfig of a folder that exists but cannot be read, or nothing.
    std::optional<std::string> UnreadableIn(const std::filesystem::path& folder);

    std::map<std::filesystem::path, std::optional<std::string>> m_unreadable;
};

}  // namespace morvantel::cli
