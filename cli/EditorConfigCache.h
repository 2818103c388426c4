// The .editorconfig files of one run, judged before the EditorConfig library may read them and
// kept for every look-up of the run, on whichever thread it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace morvantel::cli {

// Why a .editorconfig cannot govern its files. Each of these fails every file below it.
enum class EditorConfigProblem {
    None,
    Unreadable,         // it cannot be opened or read, or it is no file (a FIFO, a device)
    TooLarge,           // more bytes than kMaxEditorConfigBytes
    TooManyProperties,  // more properties than kMaxEditorConfigProperties
    Broken,             // a line the library's reader takes for no section and no property
    OverLimit,          // a line the library would misread or could not match (too long)
    Unmatchable,        // a section whose glob the library's matcher gave up on
};

// What one .editorconfig may hold. Real ones hold a few kilobytes and a few dozen properties;
// these bounds leave room for a thousand times that while keeping what a hostile one can cost
// small: the library adds each property of a file's matching sections with a search through
// those it has, which is quadratic in their number.
inline constexpr std::uint64_t kMaxEditorConfigBytes = 1024 * 1024;
inline constexpr std::size_t kMaxEditorConfigProperties = 10'000;

// One .editorconfig as this run found it.
struct EditorConfigFile {
    std::string path;         // as messages name it: UTF-8, spelt as the system spells paths
    std::string libraryPath;  // as the library names it when it reads it
    bool exists = false;      // false also for a folder of that name, which the library passes over
    EditorConfigProblem problem = EditorConfigProblem::None;
    int line = 0;       // where the problem is, for Broken, OverLimit and Unmatchable
    bool root = false;  // it says root = true before its first section
    struct Reading;
    std::unique_ptr<const Reading> reading;  // what the library's reader gave, when it exists

    EditorConfigFile();
    ~EditorConfigFile();
};

// Every .editorconfig that the run has looked at, each read once and kept as compactly as its
// bytes allow, shared by all threads (Judge may be called from several at once).
class EditorConfigFiles {
public:
    // To be made before the threads that share it start.
    EditorConfigFiles();

    // The .editorconfig at path, whose spelling for the library is libraryPath: judged now, or
    // as it was judged before in this run. A FIFO or device of that name is never opened.
    std::shared_ptr<const EditorConfigFile> Judge(const std::filesystem::path& path,
                                                  const std::string& libraryPath);

private:
    std::shared_mutex m_lock;
    std::map<std::string, std::shared_ptr<const EditorConfigFile>> m_files;
};

// While one lives on a thread, that thread's look-ups keep an index of the compiled expressions
// they took from the shared ones, so that they ask the shared map for each only once. It must
// be destroyed on the thread that made it, after that thread's last look-up.
class EditorConfigThreadIndex {
public:
    EditorConfigThreadIndex();
    ~EditorConfigThreadIndex();
    EditorConfigThreadIndex(const EditorConfigThreadIndex&) = delete;
    EditorConfigThreadIndex& operator=(const EditorConfigThreadIndex&) = delete;

    struct TakenCodes;

private:
    std::unique_ptr<TakenCodes> m_taken;
    TakenCodes* m_outer;  // the index that was the thread's before this one
};

// One call of the library on this thread, for the .editorconfig files in chain (those from the
// file's folder up to the nearest one that says root = true, all of them judged sound): while it
// lives, the library reads these from what was kept and takes every other .editorconfig it asks
// for as missing, as it takes one it cannot open. It tells which file gave each property and
// which glob the matcher gave up on. In a build that links the library as a shared one, whose
// calls cannot be routed here, the library reads the files itself and nothing is told.
class EditorConfigLookup {
public:
    // chain must outlive this.
    explicit EditorConfigLookup(const std::vector<std::shared_ptr<const EditorConfigFile>>& chain);
    ~EditorConfigLookup();
    EditorConfigLookup(const EditorConfigLookup&) = delete;
    EditorConfigLookup& operator=(const EditorConfigLookup&) = delete;

    // The file whose section's glob the matcher gave up on, and that section's line.
    struct Unmatched {
        const EditorConfigFile* file = nullptr;
        int line = 0;
    };
    const std::optional<Unmatched>& GaveUp() const { return m_gaveUp; }

    // The .editorconfig that gave a property (by its name in lowercase) its last value, or null.
    const EditorConfigFile* SourceOf(const std::string& name) const;

    struct State;

private:
    std::optional<Unmatched> m_gaveUp;
    std::map<std::string, const EditorConfigFile*> m_sources;
    std::unique_ptr<State> m_state;
    State* m_outer;

    friend struct LookupAccess;
};

}  // namespace morvantel::cli
