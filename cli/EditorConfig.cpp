#include "cli/EditorConfig.h"

#include <editorconfig/editorconfig.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>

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
std::optional<int> WidthOf(const std::string& value) {
    int width = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, width);
    if (value.empty() || error != std::errc() || stop != end || width < kMinTabWidth ||
        width > kMaxTabWidth) {
        return std::nullopt;
    }
    return width;
}

EditorConfigOptions Refused(std::string name, std::string value) {
    return {std::nullopt, std::move(name), std::move(value)};
}

// The path that the standard library needs for a UTF-8 path, and back: a plain std::string would
// be read in the ANSI code page on Windows.
std::filesystem::path FsPathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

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

std::string Utf8Of(std::u8string_view utf8) { return std::string(utf8.begin(), utf8.end()); }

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

// The properties that the conversion's options come from.
constexpr std::array<std::string_view, 5> kUsedProperties = {"indent_style", "indent_size",
                                                             "tab_width", "end_of_line", "charset"};

struct HandleDeleter {
    void operator()(void* handle) const { editorconfig_handle_destroy(handle); }
};

}  // namespace

EditorConfigOptions OptionsFromProperties(const EditorConfigProperties& properties,
                                          const ConversionOptions& commandLine,
                                          const GivenOptions& given) {
    ConversionOptions options = commandLine;
    if (!given.direction) {
        const std::optional<std::string> style = ValueOf(properties, "indent_style");
        if (style == "tab") {
            options.direction = Direction::SpaceToTab;
        } else if (style == "space") {
            options.direction = Direction::TabToSpace;
        } else if (style) {
            return Refused("indent_style", *style);
        } else {
            return {};
        }
    }
    if (!given.tabWidth) {
        // The library has already copied a numeric indent_size into a missing tab_width, and
        // tab_width into an indent_size of "tab"; a tab_width it names is the one to use, and a
        // width the program cannot take is refused, not replaced with another.
        const std::optional<std::string> indentSize = ValueOf(properties, "indent_size");
        if (const std::optional<std::string> tabWidth = ValueOf(properties, "tab_width")) {
            const std::optional<int> width = WidthOf(*tabWidth);
            if (!width) {
                return Refused("tab_width", *tabWidth);
            }
            options.tabWidth = *width;
        } else if (indentSize && indentSize != "tab") {
            const std::optional<int> width = WidthOf(*indentSize);
            if (!width) {
                return Refused("indent_size", *indentSize);
            }
            options.tabWidth = *width;
        }
    }
    if (!given.lineEnding) {
        const std::optional<std::string> ending = ValueOf(properties, "end_of_line");
        if (ending && ending != "lf" && ending != "crlf" && ending != "cr") {
            return Refused("end_of_line", *ending);
        }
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
    return {options, {}, {}};
}

EditorConfigReader::EditorConfigReader() {
    // Used once before the look-up threads start: see EditorConfigFiles.
    { const std::unique_lock<std::shared_mutex> lock(m_chainsLock); }
    std::error_code error;
    m_workingFolder = std::filesystem::current_path(error);
    if (error) {
        m_workingFolder.clear();
    }
}

EditorConfigReader::Result EditorConfigReader::Read(const std::string& path, bool mayBeLink) {
    Result result;
    std::error_code error;
    // The library matches its sections against the whole path, which must be absolute. "." and
    // ".." are resolved first: the library would take each for a folder of its own and read the
    // same .editorconfig files once more for it.
    const std::filesystem::path given = FsPathOf(path);
    // The program never changes its working folder, so a path relative to it (with no drive of
    // its own either) is completed without asking the system each time.
    std::filesystem::path full = (!m_workingFolder.empty() && given.is_relative() &&
                                          !given.has_root_name() && !given.has_root_directory()
                                      ? m_workingFolder / given
                                      : std::filesystem::absolute(given, error))
                                     .lexically_normal();
    if (error) {
        return result;
    }
    // The file converted is the one that a symbolic link (of the file or of a folder above it)
    // finally names, so its settings are that file's, whatever name reached it. A path that
    // names nothing keeps its own spelling: it fails when it is opened.
    // A file that is no link is where its folder really is, and the folders of a tree are few.
    const std::filesystem::file_type own = mayBeLink
                                               ? std::filesystem::symlink_status(full, error).type()
                                               : std::filesystem::file_type::regular;
    if (!error && own != std::filesystem::file_type::symlink && full.has_filename() &&
        full.filename() != "." && full.filename() != "..") {
        if (std::optional<std::filesystem::path> folder = ResolvedFolder(full.parent_path())) {
            full = *folder / full.filename();
        }
    } else if (std::filesystem::path resolved = std::filesystem::canonical(full, error); !error) {
        full = std::move(resolved);
    }
    full.make_preferred();
    const std::optional<std::string> libraryPath = LibraryPathOf(full);
    if (!libraryPath) {
        return result;
    }

    std::string libraryFolder = *libraryPath;
    std::replace(libraryFolder.begin(), libraryFolder.end(), '\\', '/');
    libraryFolder.resize(libraryFolder.rfind('/'));
    const std::shared_ptr<const Chain> chain = ChainOf(full.parent_path(), libraryFolder);
    // The library reads them from the top down and tells the first broken one; so does this.
    for (auto file = chain->rbegin(); file != chain->rend(); ++file) {
        if ((*file)->problem != EditorConfigProblem::None) {
            result.errorFile = (*file)->path;
            result.problem = (*file)->problem;
            result.errorLine = (*file)->line;
            return result;
        }
    }

    const EditorConfigLookup lookup(*chain);
    const std::unique_ptr<void, HandleDeleter> handle(editorconfig_handle_init());
    const int status = editorconfig_parse(libraryPath->c_str(), handle.get());
    if (status != 0) {
        const char* file = editorconfig_handle_get_err_file(handle.get());
        result.errorFile = file != nullptr ? PathFromLibrary(file) : ".editorconfig";
        result.problem = status > 0 ? EditorConfigProblem::Broken : EditorConfigProblem::Unreadable;
        result.errorLine = status > 0 ? status : 0;
        return result;
    }
    if (const std::optional<EditorConfigLookup::Unmatched>& gaveUp = lookup.GaveUp()) {
        result.errorFile = gaveUp->file->path;
        result.problem = EditorConfigProblem::Unmatchable;
        result.errorLine = gaveUp->line;
        return result;
    }
    const int count = editorconfig_handle_get_name_value_count(handle.get());
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle.get(), i, &name, &value);
        // Only what OptionsFromProperties reads is kept: a result may wait to be taken while
        // hundreds of others do, and a hostile file may give each thousands of properties.
        if (std::find(kUsedProperties.begin(), kUsedProperties.end(), std::string_view(name)) ==
            kUsedProperties.end()) {
            continue;
        }
        result.properties[name] = value;
        if (const EditorConfigFile* source = lookup.SourceOf(name)) {
            result.sources[name] = source->path;
        }
    }
    // The values that the library copied from one property into another came from where the
    // first one did.
    for (const auto& [to, from] :
         {std::pair{"tab_width", "indent_size"}, {"indent_size", "tab_width"}}) {
        if (result.properties.count(to) != 0 && result.sources.count(to) == 0 &&
            result.sources.count(from) != 0) {
            result.sources[to] = result.sources[from];
            result.copiedFrom[to] = from;
        }
    }
    // Where the library could not tell (a build that cannot watch it read), the nearest file
    // that exists is the likeliest.
    for (const auto& [name, value] : result.properties) {
        if (result.sources.count(name) == 0) {
            for (const auto& file : *chain) {
                if (file->exists) {
                    result.sources[name] = file->path;
                    break;
                }
            }
        }
    }
    result.ok = true;
    return result;
}

std::optional<std::filesystem::path> EditorConfigReader::ResolvedFolder(
    const std::filesystem::path& folder) {
    {
        const std::shared_lock<std::shared_mutex> lock(m_chainsLock);
        const auto known = m_folders.find(folder.native());
        if (known != m_folders.end()) {
            return known->second;
        }
    }
    std::error_code error;
    std::optional<std::filesystem::path> resolved = std::filesystem::canonical(folder, error);
    if (error) {
        resolved.reset();
    }
    const std::unique_lock<std::shared_mutex> lock(m_chainsLock);
    return m_folders.emplace(folder.native(), std::move(resolved)).first->second;
}

std::shared_ptr<const EditorConfigReader::Chain> EditorConfigReader::ChainOf(
    const std::filesystem::path& folder, const std::string& libraryFolder) {
    {
        const std::shared_lock<std::shared_mutex> lock(m_chainsLock);
        const auto known = m_chains.find(libraryFolder);
        if (known != m_chains.end()) {
            return known->second;
        }
    }
    // The .editorconfig files that the library reads and that count, as it names them: one in
    // each folder from the file's own up to the first that says root = true, whose settings
    // clear whatever the ones above it gave.
    auto chain = std::make_shared<Chain>();
    std::string above = libraryFolder;
    std::filesystem::path fsFolder = folder;
    for (;;) {
        chain->push_back(m_files.Judge(fsFolder / ".editorconfig", above + "/.editorconfig"));
        const std::size_t slash = above.rfind('/');
        // One whose root = true was seen before its problem is a root all the same; of one that
        // could not be read, nothing is known, so the folders above it are looked at too.
        if (chain->back()->root || slash == std::string::npos) {
            break;
        }
        above.resize(slash);
        fsFolder = fsFolder.parent_path();
    }
    const std::unique_lock<std::shared_mutex> lock(m_chainsLock);
    return m_chains.emplace(libraryFolder, std::move(chain)).first->second;
}

namespace {

// Enough threads to keep the look-ups ahead of the conversions on a machine of many processors;
// with more, the run still waits for the conversions, which go one by one.
constexpr unsigned kMaxLookupThreads = 8;
// Results waiting to be taken, for all threads together: enough that no thread waits for a slow
// conversion of one file, few enough that a long list costs no memory.
constexpr std::size_t kLookupsAhead = 256;

}  // namespace

EditorConfigLookups::EditorConfigLookups(std::vector<std::string> paths,
                                         std::vector<bool> mayBeLinks)
    : m_paths(std::move(paths)), m_mayBeLinks(std::move(mayBeLinks)) {
    assert(m_mayBeLinks.size() == m_paths.size());
    if (m_paths.size() < 2) {
        m_ownIndex = std::make_unique<EditorConfigThreadIndex>();
        return;
    }
    const unsigned processors = std::max(std::thread::hardware_concurrency(), 2U);
    const auto count = static_cast<unsigned>(
        std::min<std::size_t>({processors, kMaxLookupThreads, m_paths.size()}));
    m_slots.resize(std::min(m_paths.size(), kLookupsAhead));
    for (unsigned i = 0; i < count; ++i) {
        try {
            m_threads.emplace_back(&EditorConfigLookups::Work, this);
        } catch (const std::system_error&) {
            // The threads that did start do the work; with none, Next does it itself.
            break;
        }
    }
    if (m_threads.empty()) {
        m_ownIndex = std::make_unique<EditorConfigThreadIndex>();
    }
}

EditorConfigLookups::~EditorConfigLookups() {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_roomFreed.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void EditorConfigLookups::Work() {
    const EditorConfigThreadIndex threadIndex;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_roomFreed.wait(lock, [this] {
            return m_stopping || m_nextToStart == m_paths.size() ||
                   m_nextToStart < m_nextToGive + m_slots.size();
        });
        if (m_stopping || m_nextToStart == m_paths.size()) {
            return;
        }
        const std::size_t index = m_nextToStart++;
        lock.unlock();
        EditorConfigReader::Result result;
        std::exception_ptr failure;
        try {
            result = m_reader.Read(m_paths[index], m_mayBeLinks[index]);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        Slot& slot = m_slots[index % m_slots.size()];
        slot.result = std::move(result);
        slot.failure = failure;
        slot.ready = true;
        // Next waits for one result only, the one it is to give.
        if (index == m_nextToGive) {
            m_resultCame.notify_one();
        }
    }
}

EditorConfigReader::Result EditorConfigLookups::Next() {
    assert(m_nextToGive < m_paths.size());
    if (m_threads.empty()) {
        const std::size_t index = m_nextToGive++;
        return m_reader.Read(m_paths[index], m_mayBeLinks[index]);
    }
    std::unique_lock<std::mutex> lock(m_lock);
    Slot& slot = m_slots[m_nextToGive % m_slots.size()];
    m_resultCame.wait(lock, [&slot] { return slot.ready; });
    EditorConfigReader::Result result = std::move(slot.result);
    const std::exception_ptr failure = std::move(slot.failure);
    slot = Slot{};
    ++m_nextToGive;
    // The threads that found no room sleep until half of it is free again, rather than wake for
    // every result taken: a wake-up costs more than a look-up.
    const bool halfFree = m_nextToGive + m_slots.size() - m_nextToStart == m_slots.size() / 2;
    lock.unlock();
    if (halfFree) {
        m_roomFreed.notify_all();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

}  // namespace morvantel::cli
