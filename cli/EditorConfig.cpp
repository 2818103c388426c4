#include "cli/EditorConfig.h"

#include <editorconfig/editorconfig.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/FileSystem.h"
#include "engine/TabWidth.h"

namespace morvantel::cli {
namespace {

// A property's value, or nothing where it is not set or set to "unset".
std::optional<std::string> ValueOf(const EditorConfigProperties& properties,
                                   const std::string& name) {
    const auto found = properties.find(name);
    if (found == properties.end() || found->second == "unset") {
        return std::nullopt;
    }
    return found->second;
}

// A tab width as a property writes it: digits alone, within the widths the program takes.
std::optional<int> WidthOf(const std::optional<std::string>& value) {
    if (!value || value->empty()) {
        return std::nullopt;
    }
    int width = 0;
    const char* end = value->data() + value->size();
    const auto [stop, error] = std::from_chars(value->data(), end, width);
    if (error != std::errc() || stop != end || width < kMinTabWidth || width > kMaxTabWidth) {
        return std::nullopt;
    }
    return width;
}

// The path that the standard library needs for a UTF-8 path, and back: a plain std::string would
// be read in the ANSI code page on Windows.
std::filesystem::path FsPathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8Of(std::u8string_view utf8) { return std::string(utf8.begin(), utf8.end()); }

struct HandleDeleter {
    void operator()(void* handle) const { editorconfig_handle_destroy(handle); }
};

}  // namespace

std::optional<ConversionOptions> OptionsFromProperties(const EditorConfigProperties& properties,
                                                       const ConversionOptions& commandLine,
                                                       const GivenOptions& given) {
    ConversionOptions options = commandLine;
    if (!given.direction) {
        const std::optional<std::string> style = ValueOf(properties, "indent_style");
        if (style == "tab") {
            options.direction = Direction::SpaceToTab;
        } else if (style == "space") {
            options.direction = Direction::TabToSpace;
        } else {
            return std::nullopt;
        }
    }
    if (!given.tabWidth) {
        const std::optional<std::string> indentSize = ValueOf(properties, "indent_size");
        std::optional<int> width = WidthOf(ValueOf(properties, "tab_width"));
        if (!width && indentSize != "tab") {
            width = WidthOf(indentSize);
        }
        if (width) {
            options.tabWidth = *width;
        }
    }
    if (!given.lineEnding) {
        const std::optional<std::string> ending = ValueOf(properties, "end_of_line");
        options.lineEnding = ending == "lf"     ? LineEnding::Lf
                             : ending == "crlf" ? LineEnding::CrLf
                                                : LineEnding::Keep;
    }
    if (!given.columns) {
        if (const std::optional<std::string> charset = ValueOf(properties, "charset")) {
            options.columns = *charset == "utf-8" || *charset == "utf-8-bom" ? ColumnModel::Utf8
                                                                             : ColumnModel::Bytes;
        }
    }
    if (!given.scope) {
        // indent_style speaks of the indentation alone.
        options.scope = Scope::Indent;
    }
    return options;
}

EditorConfigReader::Result EditorConfigReader::Read(const std::string& path) {
    Result result;
    std::error_code error;
    // The library matches its sections against the whole path, which must be absolute; it is
    // spelt with forward slashes, which the library reads on every system.
    // "." and ".." are resolved first: the library would take each for a folder of its own and
    // read the same .editorconfig files once more for it.
    const std::filesystem::path full =
        std::filesystem::absolute(FsPathOf(path), error).lexically_normal();
    if (error) {
        result.errorFile = ".editorconfig";
        return result;
    }
    for (std::filesystem::path folder = full.parent_path();; folder = folder.parent_path()) {
        if (std::optional<std::string> unreadable = UnreadableIn(Utf8Of(folder.u8string()))) {
            result.errorFile = std::move(*unreadable);
            return result;
        }
        if (folder == folder.parent_path()) {
            break;
        }
    }

    const std::unique_ptr<void, HandleDeleter> handle(editorconfig_handle_init());
    const int status = editorconfig_parse(Utf8Of(full.generic_u8string()).c_str(), handle.get());
    if (status != 0) {
        const char* file = editorconfig_handle_get_err_file(handle.get());
        result.errorFile = file != nullptr ? file : ".editorconfig";
        result.errorLine = status > 0 ? status : 0;
        return result;
    }
    const int count = editorconfig_handle_get_name_value_count(handle.get());
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle.get(), i, &name, &value);
        result.properties[name] = value;
    }
    result.ok = true;
    return result;
}

std::optional<std::string> EditorConfigReader::UnreadableIn(const std::string& folder) {
    const auto known = m_unreadable.find(folder);
    if (known != m_unreadable.end()) {
        return known->second;
    }
    std::optional<std::string> unreadable;
    std::string file = folder;
    if (!file.empty() && file.back() != '/' && file.back() != '\\') {
        file += '/';
    }
    file += ".editorconfig";
    if (const std::optional<FileStatus> status = File::StatusOfPath(file)) {
        if (status->kind != FileKind::Regular || !File::OpenForReading(file).IsOpen()) {
            unreadable = file;
        }
    }
    m_unreadable.emplace(folder, unreadable);
    return unreadable;
}

}  // namespace morvantel::cli
