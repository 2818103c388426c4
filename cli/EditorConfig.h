// A repository's own settings for each file, read from its .editorconfig files through the
// EditorConfig project's library, and turned into the options of a conversion.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/EditorConfigCache.h"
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

// What a file's settings make of it: the options to convert it with, or nothing where it is left
// alone. A value that the options do not take (a tab width outside 1 to 80, an indent_size of
// 0, an indent_style or end_of_line of another name) leaves the file alone too, and then
// refusedName and refusedValue tell which property and value did it, for a note.
struct EditorConfigOptions {
    std::optional<ConversionOptions> options;
    std::string refusedName;  // empty unless a value was refused
    std::string refusedValue;
};

// The options for a file whose properties are these, given the command line's options and which
// of them it gave itself: indent_style chooses the direction; tab_width, else a numeric
// indent_size, the tab width; end_of_line lf or crlf the line ends (cr or nothing keeps them);
// charset utf-8 or utf-8-bom counts display widths and any other charset bytes; and the scope is
// the indentation. A value "unset" counts as not set. Left alone where neither the properties nor
// the command line name a direction, or where a value that would be used is refused.
EditorConfigOptions OptionsFromProperties(const EditorConfigProperties& properties,
                                          const ConversionOptions& commandLine,
                                          const GivenOptions& given);

// Looks up the properties of files, as the settings of the file that a path finally names (a
// symbolic link's target, fully resolved), since that is the file converted. Only the
// .editorconfig files from that file's folder up to the nearest one that says root = true are
// judged, each once a run (EditorConfigFiles); one that cannot govern its files fails them. Read
// may be called from several threads at once.
class EditorConfigReader {
public:
    struct Result {
        bool ok = false;
        EditorConfigProperties properties;  // when ok: those that the options come from
        // For each property, the .editorconfig that gave its value, where that is known.
        std::map<std::string, std::string> sources;
        // The properties that the library set from another one (tab_width from indent_size),
        // with the name of that one, which is what the .editorconfig wrote.
        std::map<std::string, std::string> copiedFrom;
        // When not ok: the .editorconfig at fault and why, with its line where there is one;
        // an empty errorFile where the file's path itself could not be given to the library.
        std::string errorFile;
        EditorConfigProblem problem = EditorConfigProblem::None;
        int errorLine = 0;
    };

    EditorConfigReader();

    // mayBeLink is false where the caller knows that path itself names no symbolic link, which
    // spares asking the system again (its folders may still hold links, which are resolved).
    Result Read(const std::string& path, bool mayBeLink = true);

private:
    // The .editorconfig files that count for the files of one folder, nearest first.
    using Chain = std::vector<std::shared_ptr<const EditorConfigFile>>;
    // The chain of folder, whose spelling for the library is libraryFolder, made once a run.
    std::shared_ptr<const Chain> ChainOf(const std::filesystem::path& folder,
                                         const std::string& libraryFolder);

    std::filesystem::path m_workingFolder;  // empty where the system would not tell it
    EditorConfigFiles m_files;
    // folder with every symbolic link in it resolved, once a run; nothing where it cannot be.
    std::optional<std::filesystem::path> ResolvedFolder(const std::filesystem::path& folder);

    std::shared_mutex m_chainsLock;  // for both maps below
    std::map<std::string, std::shared_ptr<const Chain>> m_chains;
    std::map<std::filesystem::path::string_type, std::optional<std::filesystem::path>> m_folders;
};

// The properties of a list of files, given in the list's order, looked up ahead on threads of
// their own, which share what they read. Even so a look-up costs about what checking a small
// file does (the library still matches every section's glob against every file), and look-ups
// of different files are independent, so they run side by side while the files are
// converted. At most a bounded number of results wait to be taken, so memory does not grow with
// the list. With one file, or where no thread can be started, each look-up runs when it is asked
// for, on the thread that asks. Next may be called from any thread, one call at a time.
class EditorConfigLookups {
public:
    // mayBeLinks: for each path, whether it may name a symbolic link itself (see Read).
    EditorConfigLookups(std::vector<std::string> paths, std::vector<bool> mayBeLinks);
    ~EditorConfigLookups();
    EditorConfigLookups(const EditorConfigLookups&) = delete;
    EditorConfigLookups& operator=(const EditorConfigLookups&) = delete;

    // The properties of the next path of the list; called once for each path, in order. An
    // exception that a look-up threw (out of memory) is thrown here.
    EditorConfigReader::Result Next();

private:
    void Work();

    struct Slot {
        bool ready = false;
        EditorConfigReader::Result result;
        std::exception_ptr failure;
    };

    EditorConfigReader m_reader;
    const std::vector<std::string> m_paths;
    const std::vector<bool> m_mayBeLinks;
    std::vector<Slot> m_slots;  // one for each path, ring-indexed by its position in the list
    std::mutex m_lock;
    std::condition_variable m_resultCame;  // for Next
    std::condition_variable m_roomFreed;   // for the threads: a result was taken, or stop
    std::size_t m_nextToStart = 0;         // the first path that no thread has taken
    std::size_t m_nextToGive = 0;          // the first path whose result Next has not given
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    // The index of the look-ups that Next makes itself, on the thread that made this.
    std::unique_ptr<EditorConfigThreadIndex> m_ownIndex;
};

}  // namespace morvantel::cli
