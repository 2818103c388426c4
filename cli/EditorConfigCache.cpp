// What the EditorConfig library reads and compiles, kept for the rest of the run.
//
// For every file it is asked about, the library reads each .editorconfig from the root of the
// file system down to the file's folder again (trying every folder, most of which have none), and
// compiles the regular expression of a section's glob once for each property in that section:
// over a tree of small files that costs several times what checking the files themselves does.
// Neither the .editorconfig files nor the compiled expressions change within one run, so the
// linker routes the library's own calls of its INI reader and of PCRE2's compiler through the
// functions here (ld's --wrap, set where the library is linked), which ask the real ones once
// for each file and each expression and answer every later call from what they kept. The
// library still parses every file and matches every glob itself; only the repetition goes.
//
// The INI reader's whole answer is the calls it makes of its handler, in order, and what it
// returns (0, the line of the first error, or -1 when the file cannot be opened); both are kept
// for each path and given again exactly. The library also matches a section's glob against the
// file once for every property in the section; its matcher is a function of the two strings
// alone, so while one file is looked up each glob's answer is kept too (--wrap=ec_glob).
//
// What is kept belongs to one thread (an EditorConfigMemory on its stack), so that threads that
// look up settings side by side never wait for each other here; each reads the few .editorconfig
// files and compiles the few globs of a tree once for itself. A call on a thread without one goes
// straight to the real function.
#include "cli/EditorConfigCache.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#if MORVANTEL_EDITORCONFIG_WRAPPED
namespace {

using IniHandler = int (*)(void* user, const char* section, const char* name, const char* value);

// The INI reader's status for "out of memory", which the library reports as its own.
constexpr int kIniOutOfMemory = -2;
// PCRE2's length for a pattern that ends at its first zero byte.
constexpr std::size_t kZeroTerminated = ~std::size_t{0};

}  // namespace

extern "C" {
// The library's own INI reader and PCRE2's compiler, reached through the names that --wrap
// gives them. The PCRE2 types are passed through untouched, so they are declared opaque here.
int __real_ini_parse(const char* filename, IniHandler handler, void* user);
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

// One file as the INI reader saw it.
struct IniReading {
    struct Pair {
        std::string section;
        std::string name;
        std::string value;
    };
    std::vector<Pair> pairs;
    int status = 0;
};

// The handler that the INI reader is given when a file is first read: it keeps each pair.
struct Recorder {
    std::vector<IniReading::Pair>& pairs;
    bool outOfMemory = false;
};

int Record(void* user, const char* section, const char* name, const char* value) {
    auto& recorder = *static_cast<Recorder*>(user);
    try {
        recorder.pairs.push_back({section, name, value});
    } catch (const std::bad_alloc&) {
        recorder.outOfMemory = true;
    }
    return 1;
}

class IniReadings {
public:
    // The reading of filename: kept, or made now and kept. Nothing when memory ran out on the
    // way, and then nothing is kept.
    const IniReading* Of(const char* filename) {
        const auto found = m_readings.find(filename);
        if (found != m_readings.end()) {
            return &found->second;
        }
        IniReading reading;
        Recorder recorder{reading.pairs};
        reading.status = __real_ini_parse(filename, Record, &recorder);
        if (recorder.outOfMemory) {
            return nullptr;
        }
        return &m_readings.emplace(filename, std::move(reading)).first->second;
    }

private:
    std::map<std::string, IniReading, std::less<>> m_readings;
};

struct RealFree {
    void operator()(void* code) const { __real_pcre2_code_free_8(code); }
};

class CompiledPatterns {
public:
    // The expression compiled from pattern without options, or nothing when it is not kept (it
    // did not compile, or memory ran out); then the caller compiles it itself.
    void* Of(std::string_view pattern, int* errorCode, std::size_t* errorOffset) {
        const auto found = m_codes.find(pattern);
        if (found != m_codes.end()) {
            return found->second.get();
        }
        std::unique_ptr<void, RealFree> code(
            __real_pcre2_compile_8(reinterpret_cast<const unsigned char*>(pattern.data()),
                                   pattern.size(), 0, errorCode, errorOffset, nullptr));
        if (!code) {
            return nullptr;
        }
        void* const kept = code.get();
        m_kept.insert(kept);
        m_codes.emplace(pattern, std::move(code));
        return kept;
    }

    // Whether code is one of those kept, which live as long as this.
    bool Keeps(void* code) const { return m_kept.count(code) != 0; }

private:
    std::map<std::string, std::unique_ptr<void, RealFree>, std::less<>> m_codes;
    std::unordered_set<void*> m_kept;
};

}  // namespace

#endif

namespace morvantel::cli {

struct EditorConfigMemory::Kept {
#if MORVANTEL_EDITORCONFIG_WRAPPED
    IniReadings readings;
    CompiledPatterns patterns;
    // The answers of the glob matcher for one path: 0 for a match, 1 for none.
    std::string matchedPath;
    std::map<std::string, int, std::less<>> matches;
#endif
};

namespace {
thread_local EditorConfigMemory::Kept* t_kept = nullptr;
}  // namespace

EditorConfigMemory::EditorConfigMemory() : m_kept(std::make_unique<Kept>()), m_outer(t_kept) {
    t_kept = m_kept.get();
}

EditorConfigMemory::~EditorConfigMemory() { t_kept = m_outer; }

}  // namespace morvantel::cli

#if MORVANTEL_EDITORCONFIG_WRAPPED
using morvantel::cli::t_kept;

extern "C" int __wrap_ini_parse(const char* filename, IniHandler handler, void* user) {
    const IniReading* reading = nullptr;
    try {
        reading = t_kept != nullptr ? t_kept->readings.Of(filename) : nullptr;
    } catch (const std::bad_alloc&) {
    }
    if (!reading) {
        return __real_ini_parse(filename, handler, user);
    }
    // The library's handler fails only when memory runs out; the reader would name the line,
    // which is not kept, so the failure is told as what it is.
    int status = reading->status;
    for (const IniReading::Pair& pair : reading->pairs) {
        if (handler(user, pair.section.c_str(), pair.name.c_str(), pair.value.c_str()) == 0 &&
            status == 0) {
            status = kIniOutOfMemory;
        }
    }
    return status;
}

extern "C" void* __wrap_pcre2_compile_8(const unsigned char* pattern, std::size_t length,
                                        std::uint32_t options, int* errorCode,
                                        std::size_t* errorOffset, void* compileContext) {
    // The library compiles every expression without options or a context of its own.
    if (t_kept != nullptr && options == 0 && compileContext == nullptr) {
        try {
            const char* text = reinterpret_cast<const char*>(pattern);
            const std::string_view key(text,
                                       length == kZeroTerminated ? std::strlen(text) : length);
            if (void* code = t_kept->patterns.Of(key, errorCode, errorOffset)) {
                return code;
            }
        } catch (const std::bad_alloc&) {
        }
    }
    return __real_pcre2_compile_8(pattern, length, options, errorCode, errorOffset, compileContext);
}

extern "C" void __wrap_pcre2_code_free_8(void* code) {
    if (code != nullptr && (t_kept == nullptr || !t_kept->patterns.Keeps(code))) {
        __real_pcre2_code_free_8(code);
    }
}
extern "C" int __wrap_ec_glob(const char* pattern, const char* string) {
    if (t_kept == nullptr) {
        return __real_ec_glob(pattern, string);
    }
    try {
        if (t_kept->matchedPath != string) {
            t_kept->matchedPath = string;
            t_kept->matches.clear();
        }
        const auto found = t_kept->matches.find(std::string_view(pattern));
        if (found != t_kept->matches.end()) {
            return found->second;
        }
        const int answer = __real_ec_glob(pattern, string);
        // An error (a pattern that does not compile, memory running out) is asked again.
        if (answer == 0 || answer == 1) {
            t_kept->matches.emplace(pattern, answer);
        }
        return answer;
    } catch (const std::bad_alloc&) {
        t_kept->matchedPath.clear();
        t_kept->matches.clear();
        return __real_ec_glob(pattern, string);
    }
}
#endif
