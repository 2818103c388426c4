// The .editorconfig files of a run: judged against the limits of the EditorConfig library before
// it may read them, read once, and given to the library from what was kept.
//
// Debian's library (0.12.6) has fixed limits, and it meets most of them without a word:
//   - its INI reader reads a line in a buffer of 5,000 bytes (MAX_LINE), so a longer line is cut
//     and its tail read as a line of its own: a comment's tail can become a property;
//   - it passes over a section name longer than 4,096 bytes (MAX_SECTION_NAME), and the
//     properties below it go to the section before, and over a property whose name is longer
//     than 1,024 bytes (MAX_PROPERTY_NAME) or whose value is longer than 4,096
//     (MAX_PROPERTY_VALUE);
//   - its glob matcher copies the glob (the .editorconfig's folder with ?[]\*-{}, escaped, then
//     the section) into a buffer of 8,194 bytes (2 * PATTERN_MAX) with strcpy, and inserts a
//     byte there for each brace that holds no comma: a longer one overflows the stack and the
//     whole program is aborted. Within that buffer, a bracket with a slash in it is copied into
//     the regular expression it builds (of the same size) unguarded;
//   - where the regular expression grows too long, PCRE2 refuses it (more than 250 nested
//     braces), or PCRE2's match limit stops a glob that backtracks, the matcher answers with an
//     error that the library takes for "no match": the section silently does not apply;
//   - its INI reader opens each file with fopen, which blocks on a FIFO, and takes one that
//     cannot be opened (an unreadable one, a loop of symbolic links, a path beyond PATH_MAX) for
//     one that is missing.
// So each .editorconfig is judged here first, with a scan that follows the reader's own way of
// cutting a line into a section or a property only as far as measuring those lengths needs, and
// any of the above fails the files below it with a message that names the file and the line.
// The regular expression's length and PCRE2's verdicts are not foretold: the matcher's error is
// caught where it is returned, below.
//
// For every file it is asked about, the library reads each .editorconfig from the root of the
// file system down to the file's folder again, and compiles the regular expression of a section's
// glob once for each property in that section. Neither changes within one run, so the linker
// routes the library's own calls of its INI reader, its glob matcher and PCRE2's compiler through
// the functions here (ld's --wrap, set where the library is linked). The INI reader's whole
// answer is the calls it makes of its handler, in order, and its status; they are kept once a run
// for each .editorconfig, in one block of bytes shared by every thread, and given again exactly.
// Compiled expressions are kept once a run too, and shared (PCRE2 lets threads match one compiled
// expression at once). A glob that the matcher gave up on is remembered for the run, so it costs
// its time once, and it fails every file it is asked about. While one file is looked up, each
// glob's answer is kept too, since the library asks it once for every property of its section.
#include "cli/EditorConfigCache.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/files/FileSystem.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace morvantel::cli {

// What the library's INI reader gave for one file: the pairs it handed its handler, in order, as
// offsets of zero-terminated strings in one block, and its status (0, or the first broken line).
struct EditorConfigFile::Reading {
    struct Pair {
        std::uint32_t section;
        std::uint32_t name;
        std::uint32_t value;
    };
    std::string bytes;
    std::vector<Pair> pairs;
    int status = 0;
    // The line of each section's first header, for the message about a glob given up on.
    std::map<std::string, int, std::less<>> sectionLines;

    const char* At(std::uint32_t offset) const { return bytes.data() + offset; }
};

EditorConfigFile::EditorConfigFile() = default;
EditorConfigFile::~EditorConfigFile() = default;

namespace {

// The library's limits, from its source (ini.c, ini.h, ec_glob.c), as described at the top.
constexpr std::size_t kLineBuffer = 5000;  // fgets keeps one byte for the terminating zero
constexpr std::size_t kMaxSectionName = 4096;
constexpr std::size_t kMaxPropertyName = 1024;
constexpr std::size_t kMaxPropertyValue = 4096;
constexpr std::size_t kGlobBuffer = 2 * 4097;
// The bytes the matcher writes into its regular expression for one byte of glob at most ("*"
// becomes "[^\/]*"), and a few for the "^", "$" and a bracket's own escapes.
constexpr std::size_t kMaxExpressionGrowth = 6;
constexpr std::size_t kExpressionExtra = 16;
// The characters the library escapes in a folder's path before it puts a section after it.
constexpr std::string_view kGlobSpecial = "?[]\\*-{},";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The reader's find_char_or_comment: the first c, or the first ';' or '#' after a blank.
std::size_t CharOrComment(std::string_view s, char c) {
    bool afterBlank = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != c && !(afterBlank && (s[i] == ';' || s[i] == '#')); ++i) {
        afterBlank = IsSpace(s[i]);
    }
    return i;
}

// The reader's find_last_char_or_comment: the last c before a comment, or npos.
std::size_t LastCharOrComment(std::string_view s, char c) {
    bool afterBlank = false;
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < s.size() && !(afterBlank && (s[i] == ';' || s[i] == '#')); ++i) {
        if (s[i] == c) {
            last = i;
        }
        afterBlank = IsSpace(s[i]);
    }
    return last;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether the glob that the library builds for section, under a .editorconfig whose folder it
// spells folder, fits the matcher's buffers.
bool GlobFits(std::string_view folder, std::string_view section) {
    std::size_t length = folder.size();
    for (const char c : folder) {
        length += kGlobSpecial.find(c) != std::string_view::npos ? 1 : 0;
    }
    length += section.find('/') == std::string_view::npos ? 3 : section.front() != '/' ? 1 : 0;
    length += section.size();
    const std::size_t braces =
        static_cast<std::size_t>(std::count(section.begin(), section.end(), '{'));
    if (length + braces + 1 > kGlobBuffer) {
        return false;
    }
    // A bracket with a slash in it is copied into the expression without a check of room.
    for (std::size_t open = section.find('['); open != std::string_view::npos;
         open = section.find('[', open + 1)) {
        const std::string_view inside = section.substr(open, section.find(']', open) - open);
        if (inside.find('/') != std::string_view::npos) {
            return kMaxExpressionGrowth * length + kExpressionExtra <= kGlobBuffer;
        }
    }
    return true;
}

// What the scan of a file's bytes found.
struct Scan {
    EditorConfigProblem problem = EditorConfigProblem::None;
    int line = 0;
    bool root = false;
    std::size_t properties = 0;
    std::map<std::string, int, std::less<>> sectionLines;
};

// Measures each line of bytes as the library's reader would cut it; folder is the
// .editorconfig's folder as the library spells it.
Scan ScanBytes(std::string_view bytes, std::string_view folder) {
    Scan scan;
    bool inSection = false;
    int lineNumber = 0;
    while (!bytes.empty()) {
        ++lineNumber;
        const std::size_t end = bytes.find('\n');
        const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        std::string_view line = bytes.substr(0, length);
        bytes.remove_prefix(length);
        const auto overLimit = [&] {
            scan.problem = EditorConfigProblem::OverLimit;
            scan.line = lineNumber;
            return scan;
        };
        if (length > kLineBuffer - 1) {
            return overLimit();
        }
        // The reader's strings end at a zero byte.
        line = line.substr(0, line.find('\0'));
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF")) {
            line.remove_prefix(3);
        }
        line = Trimmed(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = LastCharOrComment(line.substr(1), ']');
            if (close == std::string_view::npos) {
                continue;  // the reader reports the line as broken
            }
            const std::string_view section = line.substr(1, close);
            if (section.size() > kMaxSectionName || !GlobFits(folder, section)) {
                return overLimit();
            }
            scan.sectionLines.emplace(section, lineNumber);
            inSection = true;
            continue;
        }
        std::size_t split = CharOrComment(line, '=');
        if (split == line.size() || line[split] != '=') {
            split = CharOrComment(line, ':');
        }
        if (split == line.size() || (line[split] != '=' && line[split] != ':')) {
            continue;  // the reader reports the line as broken
        }
        const std::string_view name = Trimmed(line.substr(0, split));
        std::string_view value = Trimmed(line.substr(split + 1));
        value = Trimmed(value.substr(0, CharOrComment(value, '\0')));
        if (name.size() > kMaxPropertyName || value.size() > kMaxPropertyValue) {
            return overLimit();
        }
        ++scan.properties;
        if (!inSection && EqualsIgnoringCase(name, "root") && EqualsIgnoringCase(value, "true")) {
            scan.root = true;
        }
    }
    return scan;
}

// Reads a whole .editorconfig of at most kMaxEditorConfigBytes into bytes; the problem, where it
// cannot. A FIFO put in its place since its status was asked is opened without waiting for a
// writer and then refused unread.
std::optional<EditorConfigProblem> ReadWhole(const std::string& path, std::string& bytes) {
    char buffer[64 * 1024];
#if defined(_WIN32)
    File opened = File::OpenForReading(path);
    const std::optional<FileStatus> status =
        opened.IsOpen() ? opened.Status() : std::optional<FileStatus>();
    if (!status || status->kind != FileKind::Regular) {
        return EditorConfigProblem::Unreadable;
    }
    const auto readSome = [&] {
        const ReadResult got = opened.Read(buffer, sizeof buffer);
        return got.failed ? -1 : static_cast<long long>(got.count);
    };
#else
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) {
                ::close(fd);  // only read from: nothing to lose in closing
            }
        }
    } opened{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat status {};
    if (opened.fd < 0 || ::fstat(opened.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return EditorConfigProblem::Unreadable;
    }
    const auto readSome = [&] {
        for (;;) {
            const ssize_t got = ::read(opened.fd, buffer, sizeof buffer);
            if (got >= 0 || errno != EINTR) {
                return static_cast<long long>(got);
            }
        }
    };
#endif
    for (;;) {
        const long long got = readSome();
        if (got < 0) {
            return EditorConfigProblem::Unreadable;
        }
        if (got == 0) {
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > kMaxEditorConfigBytes) {
            return EditorConfigProblem::TooLarge;
        }
    }
}

}  // namespace
}  // namespace morvantel::cli

#if MORVANTEL_EDITORCONFIG_WRAPPED
namespace {

using IniHandler = int (*)(void* user, const char* section, const char* name, const char* value);

// The INI reader's status for "out of memory", which the library reports as its own.
constexpr int kIniOutOfMemory = -2;
// The INI reader's status for a file that cannot be opened, which the library takes for none.
constexpr int kIniNoFile = -1;
// The matcher's answers; anything else is an error.
constexpr int kGlobMatch = 0;
constexpr int kGlobNoMatch = 1;
// PCRE2's length for a pattern that ends at its first zero byte.
constexpr std::size_t kZeroTerminated = ~std::size_t{0};

}  // namespace

extern "C" {
// The library's own INI reader and PCRE2's compiler, reached through the names that --wrap
// gives them. The PCRE2 types are passed through untouched, so they are declared opaque here.
int __real_ini_parse(const char* filename, IniHandler handler, void* user);
#if !defined(_WIN32)
// The reader's own loop over an open file, which the library's archive holds beside ini_parse.
int ini_parse_file(FILE* file, IniHandler handler, void* user);
#endif
void* __real_pcre2_compile_8(const unsigned char* pattern, std::size_t length,
                             std::uint32_t options, int* errorCode, std::size_t* errorOffset,
                             void* compileContext);
void __real_pcre2_code_free_8(void* code);
int __real_ec_glob(const char* pattern, const char* string);

int __wrap_ini_parse(const char* filename, IniHandler handler, void* user);
int __wrap_ec_glob(const char* pattern, const char* string);
void* __wrap_pcre2_compile_8(const unsigned char* pattern, std::size_t length,
                             std::uint32_t options, int* errorCode, std::size_t* errorOffset,
                             void* compileContext);
void __wrap_pcre2_code_free_8(void* code);
}

namespace {

using morvantel::cli::EditorConfigFile;

// The handler that the INI reader is given when a file is first read: it keeps each pair, and
// each section's name once.
struct Recorder {
    EditorConfigFile::Reading& reading;
    std::string lastSection;
    std::uint32_t lastSectionAt = 0;
    bool failed = false;

    std::uint32_t Keep(const char* text) {
        const auto at = static_cast<std::uint32_t>(reading.bytes.size());
        reading.bytes.append(text, std::strlen(text) + 1);
        return at;
    }
};

int Record(void* user, const char* section, const char* name, const char* value) {
    auto& recorder = *static_cast<Recorder*>(user);
    try {
        // The scan has bounded the pairs and the bytes, so the offsets fit.
        if (recorder.reading.pairs.empty() || recorder.lastSection != section) {
            recorder.lastSection = section;
            recorder.lastSectionAt = recorder.Keep(section);
        }
        const std::uint32_t nameAt = recorder.Keep(name);
        recorder.reading.pairs.push_back({recorder.lastSectionAt, nameAt, recorder.Keep(value)});
    } catch (const std::bad_alloc&) {
        recorder.failed = true;
    }
    return 1;
}

struct RealFree {
    void operator()(void* code) const { __real_pcre2_code_free_8(code); }
};

// What every thread shares for the run: compiled expressions, and the globs given up on.
struct Shared {
    // Taken to write only when an expression is compiled or a glob given up on for the first
    // time; the look-ups otherwise only read, side by side.
    std::shared_mutex lock;
    std::atomic<bool> anyGaveUp{false};
    std::map<std::string, std::unique_ptr<void, RealFree>, std::less<>> codes;
    std::unordered_set<void*> kept;
    std::set<std::string, std::less<>> gaveUp;
};

Shared& TheShared() {
    static Shared shared;
    return shared;
}

}  // namespace
#endif

namespace morvantel::cli {

// What a thread has already taken from the shared expressions: the library compiles and frees
// two for every glob it matches, and asking the shared map each time would have the threads
// queue for its lock. Only views of the shared keys and pointers are kept here, never copies.
struct EditorConfigThreadIndex::TakenCodes {
    std::unordered_map<std::string_view, void*> codes;
    std::unordered_set<void*> kept;
};

namespace {
// A plain pointer: a thread_local object with a destructor of its own is run down at thread exit
// in an order that MinGW's emulated thread storage does not keep.
thread_local EditorConfigThreadIndex::TakenCodes* t_taken = nullptr;
}  // namespace

EditorConfigThreadIndex::EditorConfigThreadIndex()
    : m_taken(std::make_unique<TakenCodes>()), m_outer(t_taken) {
    t_taken = m_taken.get();
}

EditorConfigThreadIndex::~EditorConfigThreadIndex() { t_taken = m_outer; }

// What the library's calls on this thread need while one EditorConfigLookup lives.
struct EditorConfigLookup::State {
    EditorConfigLookup* owner = nullptr;
    const std::vector<std::shared_ptr<const EditorConfigFile>>* chain = nullptr;
    const EditorConfigFile* replaying = nullptr;
    const char* section = nullptr;
    int lastAnswer = -1;
    // The matcher's answers for the one path looked up. The library builds a section's glob
    // from the folder of the .editorconfig being read and the section, so the section's name as
    // kept in that file's reading stands for the glob, and no glob is copied.
    std::unordered_map<const char*, int> answers;
};

namespace {
thread_local EditorConfigLookup::State* t_state = nullptr;
}  // namespace

struct LookupAccess {
    static void GaveUp(EditorConfigLookup& lookup, const EditorConfigFile* file, int line) {
        if (!lookup.m_gaveUp) {
            lookup.m_gaveUp = EditorConfigLookup::Unmatched{file, line};
        }
    }
    static std::map<std::string, const EditorConfigFile*>& Sources(EditorConfigLookup& lookup) {
        return lookup.m_sources;
    }
};

EditorConfigFiles::EditorConfigFiles() {
    // MinGW's threads library sets a lock up on its first use, and two threads that first use
    // one at the same moment both set it up and corrupt it; so each shared lock is used once
    // here, before the threads that share it start.
    { const std::unique_lock<std::shared_mutex> lock(m_lock); }
#if MORVANTEL_EDITORCONFIG_WRAPPED
    { const std::unique_lock<std::shared_mutex> lock(TheShared().lock); }
#endif
}

std::shared_ptr<const EditorConfigFile> EditorConfigFiles::Judge(const std::filesystem::path& path,
                                                                 const std::string& libraryPath) {
    {
        const std::shared_lock<std::shared_mutex> lock(m_lock);
        const auto known = m_files.find(libraryPath);
        if (known != m_files.end()) {
            return known->second;
        }
    }
    // One thread judges at a time: a file is read once however many threads want it, and the
    // few files of a tree cost little next to the look-ups, which run side by side.
    const std::unique_lock<std::shared_mutex> lock(m_lock);
    const auto known = m_files.find(libraryPath);
    if (known != m_files.end()) {
        return known->second;
    }
    auto file = std::make_shared<EditorConfigFile>();
    file->path = std::string(reinterpret_cast<const char*>(path.u8string().c_str()));
    file->libraryPath = libraryPath;
    m_files.emplace(libraryPath, file);

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found ||
        status.type() == std::filesystem::file_type::directory) {
        // None, or a folder of that name, whose reading gives the library nothing; so is a
        // symbolic link to nothing, which the library cannot open either.
        return file;
    }
    file->exists = true;
    if (error || status.type() != std::filesystem::file_type::regular) {
        file->problem = EditorConfigProblem::Unreadable;
        return file;
    }
    std::string bytes;
    if (const std::optional<EditorConfigProblem> problem = ReadWhole(file->path, bytes)) {
        file->problem = *problem;
        return file;
    }
    const std::string_view folder = std::string_view(libraryPath).substr(0, libraryPath.rfind('/'));
    Scan scan = ScanBytes(bytes, folder);
    file->root = scan.root;
    if (scan.problem == EditorConfigProblem::None && scan.properties > kMaxEditorConfigProperties) {
        scan.problem = EditorConfigProblem::TooManyProperties;
    }
    file->problem = scan.problem;
    file->line = scan.line;

    auto reading = std::make_unique<EditorConfigFile::Reading>();
    reading->sectionLines = std::move(scan.sectionLines);
#if MORVANTEL_EDITORCONFIG_WRAPPED
    if (file->problem == EditorConfigProblem::None) {
        reading->bytes.reserve(bytes.size());
        Recorder recorder{*reading, {}, 0, false};
#if defined(_WIN32)
        // No memory stream here: the reader reads the file once more, which may have changed
        // since; the kept pairs are bounded all the same below.
        reading->status = __real_ini_parse(libraryPath.c_str(), Record, &recorder);
#else
        // The reader reads the very bytes that were judged.
        FILE* const stream = ::fmemopen(bytes.data(), bytes.size(), "r");
        reading->status = stream != nullptr ? ini_parse_file(stream, Record, &recorder) : -1;
        if (stream != nullptr) {
            std::fclose(stream);
        }
#endif
        if (recorder.failed || reading->status < 0) {
            file->problem = EditorConfigProblem::Unreadable;
        } else if (reading->pairs.size() > kMaxEditorConfigProperties) {
            file->problem = EditorConfigProblem::TooManyProperties;
        } else if (reading->status > 0) {
            file->problem = EditorConfigProblem::Broken;
            file->line = reading->status;
        }
        reading->bytes.shrink_to_fit();
        reading->pairs.shrink_to_fit();
    }
#endif
    file->reading = std::move(reading);
    return file;
}

EditorConfigLookup::EditorConfigLookup(
    const std::vector<std::shared_ptr<const EditorConfigFile>>& chain)
    : m_state(std::make_unique<State>()), m_outer(t_state) {
    m_state->owner = this;
    m_state->chain = &chain;
    t_state = m_state.get();
}

EditorConfigLookup::~EditorConfigLookup() { t_state = m_outer; }

const EditorConfigFile* EditorConfigLookup::SourceOf(const std::string& name) const {
    const auto found = m_sources.find(name);
    return found != m_sources.end() ? found->second : nullptr;
}

}  // namespace morvantel::cli

#if MORVANTEL_EDITORCONFIG_WRAPPED
using morvantel::cli::LookupAccess;
using morvantel::cli::t_state;
using morvantel::cli::t_taken;
using TakenCodes = morvantel::cli::EditorConfigThreadIndex::TakenCodes;

extern "C" int __wrap_ini_parse(const char* filename, IniHandler handler, void* user) {
    if (t_state == nullptr) {
        return __real_ini_parse(filename, handler, user);
    }
    // Those outside the chain lie above the nearest root = true, which clears whatever they
    // would give, or do not exist: the library takes them as missing and never opens them.
    const auto& chain = *t_state->chain;
    const auto found = std::find_if(chain.begin(), chain.end(), [&](const auto& file) {
        return file->libraryPath == filename;
    });
    if (found == chain.end() || !(*found)->exists || !(*found)->reading) {
        return kIniNoFile;
    }
    const EditorConfigFile& file = **found;
    const EditorConfigFile::Reading& reading = *file.reading;
    auto& sources = LookupAccess::Sources(*t_state->owner);
    // The library's handler fails only when memory runs out; the reader would name the line,
    // which is not kept, so the failure is told as what it is.
    int status = reading.status;
    t_state->replaying = &file;
    for (const EditorConfigFile::Reading::Pair& pair : reading.pairs) {
        const char* section = reading.At(pair.section);
        const char* name = reading.At(pair.name);
        const char* value = reading.At(pair.value);
        t_state->section = section;
        t_state->lastAnswer = -1;
        if (handler(user, section, name, value) == 0 && status == 0) {
            status = kIniOutOfMemory;
        }
        try {
            std::string lower(name);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            });
            if (*section == '\0' && lower == "root" &&
                morvantel::cli::EqualsIgnoringCase(value, "true")) {
                sources.clear();
            } else if (t_state->lastAnswer == kGlobMatch &&
                       (lower == "indent_style" || lower == "indent_size" || lower == "tab_width" ||
                        lower == "end_of_line")) {
                // Only the sources of the values that a note may name are kept.
                sources[lower] = &file;
            }
        } catch (const std::bad_alloc&) {
            // Only the note about a value goes without its source.
        }
    }
    t_state->replaying = nullptr;
    return status;
}

extern "C" void* __wrap_pcre2_compile_8(const unsigned char* pattern, std::size_t length,
                                        std::uint32_t options, int* errorCode,
                                        std::size_t* errorOffset, void* compileContext) {
    // The library compiles every expression without options or a context of its own.
    if (t_state != nullptr && options == 0 && compileContext == nullptr) {
        try {
            const char* text = reinterpret_cast<const char*>(pattern);
            const std::string_view key(text,
                                       length == kZeroTerminated ? std::strlen(text) : length);
            TakenCodes* const taken = t_taken;
            if (taken != nullptr) {
                if (const auto found = taken->codes.find(key); found != taken->codes.end()) {
                    return found->second;
                }
            }
            Shared& shared = TheShared();
            const auto take = [taken](const auto& entry) {
                if (taken != nullptr) {
                    taken->codes.emplace(std::string_view(entry.first), entry.second.get());
                    taken->kept.insert(entry.second.get());
                }
                return entry.second.get();
            };
            {
                const std::shared_lock<std::shared_mutex> lock(shared.lock);
                const auto found = shared.codes.find(key);
                if (found != shared.codes.end()) {
                    return take(*found);
                }
            }
            std::unique_ptr<void, RealFree> code(
                __real_pcre2_compile_8(pattern, key.size(), 0, errorCode, errorOffset, nullptr));
            if (code) {
                const std::unique_lock<std::shared_mutex> lock(shared.lock);
                // Another thread may have compiled it meanwhile; its copy stays.
                const auto [kept, added] = shared.codes.emplace(key, std::move(code));
                if (added) {
                    shared.kept.insert(kept->second.get());
                }
                return take(*kept);
            }
            return nullptr;
        } catch (const std::bad_alloc&) {
        }
    }
    return __real_pcre2_compile_8(pattern, length, options, errorCode, errorOffset, compileContext);
}

extern "C" void __wrap_pcre2_code_free_8(void* code) {
    if (code == nullptr) {
        return;
    }
    if (t_taken != nullptr && t_taken->kept.count(code) != 0) {
        return;
    }
    Shared& shared = TheShared();
    {
        const std::shared_lock<std::shared_mutex> lock(shared.lock);
        if (shared.kept.count(code) != 0) {
            return;
        }
    }
    __real_pcre2_code_free_8(code);
}

extern "C" int __wrap_ec_glob(const char* pattern, const char* string) {
    // The library matches globs only while it reads a file, which here is a reading replayed.
    if (t_state == nullptr || t_state->replaying == nullptr) {
        return __real_ec_glob(pattern, string);
    }
    int answer = -1;
    try {
        const auto known = t_state->answers.find(t_state->section);
        if (known != t_state->answers.end()) {
            answer = known->second;
        } else {
            Shared& shared = TheShared();
            bool gaveUp = false;
            if (shared.anyGaveUp.load(std::memory_order_acquire)) {
                const std::shared_lock<std::shared_mutex> lock(shared.lock);
                gaveUp = shared.gaveUp.count(std::string_view(pattern)) != 0;
            }
            if (!gaveUp) {
                answer = __real_ec_glob(pattern, string);
            }
            if (answer != kGlobMatch && answer != kGlobNoMatch) {
                const std::unique_lock<std::shared_mutex> lock(shared.lock);
                shared.gaveUp.emplace(pattern);
                shared.anyGaveUp.store(true, std::memory_order_release);
            }
            t_state->answers.emplace(t_state->section, answer);
        }
    } catch (const std::bad_alloc&) {
        answer = __real_ec_glob(pattern, string);
    }
    if (answer != kGlobMatch && answer != kGlobNoMatch) {
        const auto& lines = t_state->replaying->reading->sectionLines;
        const auto line = lines.find(std::string_view(t_state->section));
        LookupAccess::GaveUp(*t_state->owner, t_state->replaying,
                             line != lines.end() ? line->second : 0);
    }
    t_state->lastAnswer = answer;
    return answer;
}
#endif
