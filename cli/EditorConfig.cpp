#include "cli/EditorConfig.h"

#include <editorconfig/editorconfig.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/Conversion.h"
#include "engine/files/FileSystem.h"

#if defined(_WIN32)
#include "engine/files/win32/WinApi.h"
#endif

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

#if defined(_WIN32)
// The library opens files with the C run time's narrow calls, which take the ANSI code page: the
// path goes to it in that code page. Nothing when the code page cannot spell the path, or when a
// character of it ends in the byte 0x5C, which the library would take for a folder's end.
std::optional<std::string> LibraryPathOf(const std::filesystem::path& full) {
    const std::wstring& wide = full.native();
    BOOL lossy = FALSE;
    const int size =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    if (size <= 0 || lossy ||
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), narrow.data(), size, nullptr,
                              &lossy) != size ||
        lossy ||
        std::count(narrow.begin(), narrow.end(), '\\') !=
            std::count(wide.begin(), wide.end(), L'\\')) {
        return std::nullopt;
    }
    return narrow;
}

// A path that the library gives back, in the ANSI code page and with forward slashes, as UTF-8
// spelt as the system spells paths.
std::string PathFromLibrary(const char* ansi) {
    const int size = ::MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 1)), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return Utf8Of(std::filesystem::path(wide).make_preferred().u8string());
}
#else
// The library takes and gives paths as the system's bytes.
std::optional<std::string> LibraryPathOf(const std::filesystem::path& full) {
    return full.native();
}

std::string PathFromLibrary(const char* path) { return path; }
#endif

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
    // The library matches its sections against the whole path, which must be absolute. "." and
    // ".." are resolved first: the library would take each for a folder of its own and read the
    // same .editorconfig files once more for it.
    std::filesystem::path full =
        std::filesystem::absolute(FsPathOf(path), error).lexically_normal();
    if (error) {
        return result;
    }
    full.make_preferred();
    for (std::filesystem::path folder = full.parent_path();; folder = folder.parent_path()) {
        if (std::optional<std::string> unreadable = UnreadableIn(folder)) {
            result.errorFile = std::move(*unreadable);
            return result;
        }
        if (folder == folder.parent_path()) {
            break;
        }
    }
    const std::optional<std::string> libraryPath = LibraryPathOf(full);
    if (!libraryPath) {
        return result;
    }

    const std::unique_ptr<void, HandleDeleter> handle(editorconfig_handle_init());
    const int status = editorconfig_parse(libraryPath->c_str(), handle.get());
    if (status != 0) {
        const char* file = editorconfig_handle_get_err_file(handle.get());
        result.errorFile = file != nullptr ? PathFromLibrary(file) : ".editorconfig";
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

std::optional<std::string> EditorConfigReader::UnreadableIn(const std::filesystem::path& folder) {
    const auto known = m_unreadable.find(folder);
    if (known != m_unreadable.end()) {
        return known->second;
    }
    std::optional<std::string> unreadable;
    const std::string file = Utf8Of((folder / ".editorconfig").u8string());
    if (const std::optional<FileStatus> status = File::StatusOfPath(file)) {
        if (status->kind != FileKind::Regular || !File::OpenForReading(file).IsOpen()) {
            unreadable = file;
        }
    }
    m_unreadable.emplace(folder, unreadable);
    return unreadable;
}

}  // namespace morvantel::cli
