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
// folder up to the one that says root = true on every call, unless an EditorConfigMemory on the
// calling thread keeps them; whether each folder's file can be read at all is remembered here,
// since the library passes over one that it cannot open. Read may be called from several threads
// at once.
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

    EditorConfigReader();

    Result Read(const std::string& path);

private:
    // The nearest .editorconfig from folder up to the root that exists but cannot be read, or
    // nothing.
    std::optional<std::string> UnreadableAbove(const std::filesystem::path& folder);

    std::filesystem::path m_workingFolder;  // empty where the system would not tell it
    std::mutex m_unreadableLock;
    std::map<std::filesystem::path::string_type, std::optional<std::string>> m_unreadable;
};

// The properties of a list of files, given in the list's order, looked up ahead on threads of
// their own, each with an EditorConfigMemory. Even so a look-up costs about what checking a small
// file does (the library still matches every section's glob for every property), and look-ups
// of different files are independent, so they run side by side while the files are
// converted one by one. At most a bounded number of results wait to be taken, so memory does not
// grow with the list. With one file, or where no thread can be started, each look-up runs when
// it is asked for.
class EditorConfigLookups {
public:
    explicit EditorConfigLookups(std::vector<std::string> paths);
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
    std::vector<Slot> m_slots;  // one for each path, ring-indexed by its position in the list
    std::mutex m_lock;
    std::condition_variable m_resultCame;  // for Next
    std::condition_variable m_roomFreed;   // for the threads: a result was taken, or stop
    std::size_t m_nextToStart = 0;         // the first path that no thread has taken
    std::size_t m_nextToGive = 0;          // the first path whose result Next has not given
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    // What the look-ups keep when Next makes them itself, on the thread that made this.
    std::unique_ptr<EditorConfigMemory> m_ownMemory;
};

}  // namespace morvantel::cli
