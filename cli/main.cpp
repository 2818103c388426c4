// morvantel-cli: the converter for scripts and terminals.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Findings.h"
#include "cli/Jobs.h"
#include "cli/NameList.h"
#include "cli/Terminal.h"
#include "cli/UnifiedDiff.h"
#include "engine/ConvertStream.h"
#include "engine/Forms.h"
#include "engine/files/FileConversion.h"
#include "engine/files/FileSystem.h"
#include "engine/files/StandardStreams.h"
#include "engine/unicode/CharacterWidth.h"
#include "morvantel/Version.h"
#include "res/Texts.h"

#if MORVANTEL_HAVE_LIBGIT2
#include "cli/tree/Folder.h"
#include "cli/tree/Walk.h"
#endif
#if defined(_WIN32)
#include "engine/unicode/Utf16.h"
#else
#include <sys/stat.h>
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// --check and --diff answer as diff and cmp do: 0 when nothing would change, 1 when a file
// would, and this where their answer cannot be trusted (a file that could not be read, output
// that could not be written), which no answer of theirs can be mistaken for and which wins over
// any finding.
constexpr int kExitChanges = 1;
constexpr int kExitTrouble = 2;
constexpr std::string_view kProgram = "morvantel-cli";

using morvantel::cli::FileOutput;
using morvantel::cli::StandardText;
using morvantel::cli::WriteText;

std::string Prefixed(std::string_view text) {
    std::string line(kProgram);
    line += ": ";
    line += text;
    line += '\n';
    return line;
}

// What the command line says after a message that a file could not be opened; nothing where the
// system gave no reason.
std::string_view ReasonText(morvantel::OpenFailure reason) {
    using morvantel::OpenFailure;
    using namespace morvantel::texts;
    switch (reason) {
        case OpenFailure::None:
            break;
        case OpenFailure::Missing:
            return kMissingReason.Get();
        case OpenFailure::Folder:
            return kFolderReason.Get();
        case OpenFailure::AccessDenied:
            return kAccessDeniedReason.Get();
        case OpenFailure::NameTooLong:
            return kNameTooLongReason.Get();
        case OpenFailure::InUse:
            return kInUseReason.Get();
        case OpenFailure::Other:
            return kOtherOpenReason.Get();
    }
    return {};
}

// Writes text to standard error in a file's turn, or at once where no file's output is given.
void WriteError(FileOutput* output, const std::string& text) {
    // Nothing is left to tell the user with when standard error itself fails.
    if (output != nullptr) {
        output->Write(StandardText::Error, text);
    } else {
        WriteText(StandardText::Error, text);
    }
}

class StderrMessages final : public morvantel::MessageSink {
public:
    StderrMessages() = default;
    // The messages about one file of a run, written in the file's turn.
    explicit StderrMessages(FileOutput& output) : m_output(&output) {}

    void ShowError(const std::string& text) override { WriteError(m_output, Prefixed(text)); }

    // A script's user cannot look at the file in a box: the reason is said with the message.
    void ShowOpenError(const std::string& text, morvantel::OpenFailure reason) override {
        ShowError(text + std::string(ReasonText(reason)));
    }

private:
    FileOutput* m_output = nullptr;
};

morvantel::Endpoint MakeEndpoint(const std::string& operand, std::string_view standardName) {
    if (operand == morvantel::cli::kStandardStream) {
        return morvantel::Endpoint::StandardStream(std::string(standardName));
    }
    return morvantel::Endpoint::Path(operand);
}

// What a file of the request is called where the user reads of it: standard input by the name
// that --stdin-filename gave it, if any, every other file as named.
std::string ShownName(const morvantel::cli::Request& request, const std::string& file) {
    return file == morvantel::cli::kStandardStream && request.standardInputName
               ? *request.standardInputName
               : file;
}

// Standard input as the input of a check or a preview: its messages name it as --stdin-filename
// did, or as standard input.
// seen tells a file that a walk has just seen as a regular file, which need not be looked at again
// before it is opened.
morvantel::Endpoint InputEndpoint(const morvantel::cli::Request& request, const std::string& file,
                                  bool seen = false) {
    if (seen) {
        return morvantel::Endpoint::FoundFile(file);
    }
    return MakeEndpoint(file, request.standardInputName
                                  ? std::string_view(*request.standardInputName)
                                  : morvantel::texts::kStandardInput.Get());
}

// Whether the safeguards leave standard input alone as a makefile by the name it was given,
// which the engine cannot know: a stream has no name of its own.
bool NamedInputIsMakefile(const morvantel::cli::Request& request, const std::string& file,
                          const morvantel::ConversionOptions& options) {
    return file == morvantel::cli::kStandardStream && request.standardInputName &&
           request.safeguards == morvantel::Safeguards::On &&
           options.direction == morvantel::Direction::TabToSpace &&
           morvantel::IsMakefileName(*request.standardInputName);
}

// Tells why a file was left alone, which is no failure: the user asked for a whole set of files,
// and these are almost never meant to be converted. Only the makefile's note points to --force:
// converting the others byte by byte would damage them.
// The note is written in the turn of the file whose output is given, or at once.
void ShowNote(const std::string& name, morvantel::FileVerdict verdict,
              FileOutput* output = nullptr) {
    using morvantel::FileVerdict;
    using namespace morvantel::texts;
    std::string text = name;
    switch (verdict) {
        case FileVerdict::NotText:
            text += kNotTextSuffix.Get();
            break;
        case FileVerdict::Utf16:
            text += Format(kWideTextSuffix.Get(), {"UTF-16"});
            break;
        case FileVerdict::Utf32:
            text += Format(kWideTextSuffix.Get(), {"UTF-32"});
            break;
        case FileVerdict::Makefile:
            text += kMakefileSuffix.Get();
            break;
        case FileVerdict::Unchanged:
        case FileVerdict::Changed:
        case FileVerdict::Failed:
            assert(false && "only a file left alone gets a note");
            return;
    }
    WriteError(output, Prefixed(text));
}

// The notes for files left alone that a walk found, counted instead of told one by one, since a
// tree may hold many images, and told once after the last file. Wide text is still told for
// each file: it is rare, and it is text that the user may have expected to be converted.
class FoundNotes {
public:
    // Whether the note for verdict, for a file that a walk found, is counted rather than told.
    static bool Counted(morvantel::FileVerdict verdict) {
        return verdict == morvantel::FileVerdict::NotText ||
               verdict == morvantel::FileVerdict::Makefile;
    }

    // Counts the note for the verdict of a file that a walk found, where it is counted.
    void Count(morvantel::FileVerdict verdict) {
        m_notText += verdict == morvantel::FileVerdict::NotText ? 1 : 0;
        m_makefiles += verdict == morvantel::FileVerdict::Makefile ? 1 : 0;
    }

    void Show() const {
        using namespace morvantel::texts;
        if (m_notText > 0) {
            WriteText(StandardText::Error,
                      Prefixed(Format(kFoundNotTextCount.Get(), {std::to_string(m_notText)})));
        }
        if (m_makefiles > 0) {
            WriteText(StandardText::Error,
                      Prefixed(Format(kFoundMakefileCount.Get(), {std::to_string(m_makefiles)})));
        }
    }

private:
    std::size_t m_notText = 0;
    std::size_t m_makefiles = 0;
};

// Whether a walk found the file at index of the request's files, rather than the command line
// naming it.
bool Found(const morvantel::cli::Request& request, std::size_t index) {
    return index < request.found.size() && request.found[index];
}

// What the names of a request are, looked at once before anything is converted (a file that
// --in-place replaced is another file to the system): for each, whether an earlier name reaches
// the same file, and whether it may be a symbolic link itself. Names that reach no file are
// never repeats; standard input named again is one, since the first naming read it to its end
// and closed it, after which the descriptor it had may belong to any file that a run opens.
struct Names {
    std::vector<bool> repeated;
    std::vector<bool> mayBeLinks;
};

// What one name reaches, as LookAtNames needs to know it.
struct Reached {
    std::optional<morvantel::FileIdentity> regular;  // the identity of a regular file
    bool mayBeLink = true;
};

Reached LookAtName(const std::string& name) {
    Reached reached;
    std::optional<morvantel::FileStatus> found;
#if defined(_WIN32)
    found = morvantel::File::StatusOfPath(name);
#else
    // One question answers both for a name that is no link, as most are.
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        reached.mayBeLink = false;
        if (S_ISREG(info.st_mode)) {
            found = morvantel::FileStatus{};
            found->kind = morvantel::FileKind::Regular;
            found->identity.volume = static_cast<std::uint64_t>(info.st_dev);
            found->identity.index = static_cast<std::uint64_t>(info.st_ino);
        }
    } else {
        found = morvantel::File::StatusOfPath(name);
    }
#endif
    if (found && found->kind == morvantel::FileKind::Regular) {
        reached.regular = found->identity;
    }
    return reached;
}

// Which earlier name reached the same file, decided name after name in the list's order.
//
// A walk's files are decided here one after another on the thread that begins them, so the
// identities are kept in one table of open addressing: an insertion costs no allocation but when
// the table doubles, where a map of lists cost two.
class SameFiles {
public:
    // Whether name, which reaches what reached tells, reaches a file that an earlier name did.
    bool Repeated(const std::string& name, const Reached& reached) {
        if (name == morvantel::cli::kStandardStream) {
            const bool seen = m_standardInputSeen;
            m_standardInputSeen = true;
            return seen;
        }
        if (!reached.regular) {
            return false;
        }
        const morvantel::FileIdentity& identity = *reached.regular;
        if ((m_used + 1) * 2 > m_slots.size()) {
            Grow();
        }
        // By the file's index alone, since a volume that is not known matches any: every
        // identity of the same index lies on the way from its slot to the first free one. Each
        // is kept, repeated or not, since a later name may match it and none of the others.
        const std::uint64_t key = KeyOf(identity);
        bool repeated = false;
        std::size_t at = SlotOf(key);
        for (; m_slots[at].used; at = (at + 1) & (m_slots.size() - 1)) {
            repeated = repeated || (m_slots[at].key == key &&
                                    morvantel::SameFile(m_slots[at].identity, identity));
        }
        m_slots[at] = {true, key, identity};
        ++m_used;
        return repeated;
    }

private:
    struct Slot {
        bool used = false;
        std::uint64_t key = 0;
        morvantel::FileIdentity identity;
    };

    static std::uint64_t KeyOf(const morvantel::FileIdentity& identity) {
        return identity.index ^ (identity.indexHigh * 0x9E3779B97F4A7C15u);
    }

    // Fibonacci hashing: the upper bits of the product spread indices that follow each other,
    // as a folder's files' often do.
    std::size_t SlotOf(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - m_bits));
    }

    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        ++m_bits;
        m_slots.assign(std::size_t{1} << m_bits, Slot{});
        for (const Slot& slot : old) {
            if (slot.used) {
                std::size_t at = SlotOf(slot.key);
                while (m_slots[at].used) {
                    at = (at + 1) & (m_slots.size() - 1);
                }
                m_slots[at] = slot;
            }
        }
    }

    std::vector<Slot> m_slots;  // a power of two of them, at most half used
    unsigned m_bits = 5;        // of the slots' count once there are any
    std::size_t m_used = 0;
    bool m_standardInputSeen = false;
};

// What a name that a walk found, or a name given, reaches: a walk's identity is taken as it is,
// since the walk saw the entry itself, never through a link.
Reached ReachedBy(const std::string& name, const std::optional<morvantel::FileIdentity>& identity) {
    if (identity) {
        return {identity, false};
    }
    return name == morvantel::cli::kStandardStream ? Reached{} : LookAtName(name);
}

// The names are asked about on jobs threads, since a long list spends most of its time there
// before the first file is converted; which earlier name reached the same file is then decided
// in the list's order. A file that a walk found with its identity is not looked at again.
Names LookAtNames(const std::vector<std::string>& files, unsigned jobs = 1,
                  const std::vector<std::optional<morvantel::FileIdentity>>& identities = {}) {
    std::vector<Reached> reached(files.size());
    morvantel::cli::ForEachIndex(files.size(), jobs, [&](std::size_t i) {
        reached[i] = ReachedBy(files[i], i < identities.size() ? identities[i] : std::nullopt);
    });
    Names names{std::vector<bool>(files.size(), false), std::vector<bool>(files.size(), true)};
    SameFiles sameFiles;
    for (std::size_t i = 0; i < files.size(); ++i) {
        names.repeated[i] = sameFiles.Repeated(files[i], reached[i]);
        if (files[i] != morvantel::cli::kStandardStream) {
            names.mayBeLinks[i] = reached[i].mayBeLink;
        }
    }
    return names;
}

// The files of a run that a walk finds while the run goes on, with the walk's messages in their
// place among them, given from the walk's thread to the run's in the list's order. Each entry is
// taken once, in order, and let go then.
class WalkFeed {
public:
    struct Entry {
        std::string name;
        bool found = false;
        std::optional<morvantel::FileIdentity> identity;
        // A message of the walk's instead of a file, and for a folder that cannot be read, why.
        std::optional<std::string> message;
        std::optional<morvantel::OpenFailure> failure;
    };

    void Add(Entry entry) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_entries.push_back(std::move(entry));
            ++m_added;
        }
        m_grew.notify_all();
    }

#if MORVANTEL_HAVE_LIBGIT2
    // Adds the files a walk gives, moved out of names.
    void Add(std::vector<morvantel::cli::tree::NamedFile>& names) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            for (morvantel::cli::tree::NamedFile& named : names) {
                m_entries.push_back({std::move(named.name), named.found, named.identity, {}, {}});
            }
            m_added += names.size();
        }
        m_grew.notify_all();
    }
#endif

    // No entry comes after the last one added.
    void End() {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_ended = true;
        }
        m_grew.notify_all();
    }

    // Waits until the entry at index is known or the list has ended; gives how many entries are
    // known then (no more than index where the list ended before it).
    std::size_t Known(std::size_t index) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_grew.wait(lock, [&] { return m_ended || index < m_added; });
        return m_added;
    }

    // Takes the entry at index, which Known has told, and is the first not yet taken. Called one
    // at a time, in order: the entries are moved out of the walk's reach all those known at
    // once, so that the lock, which the walk takes for every few files it adds, is taken once
    // for many files here. The two lists trade places and keep their room, so that in a long
    // walk neither the walk nor this allocates or frees anything for an entry: a free here, of
    // memory that the walk's thread allocated, waits for that thread's allocator.
    Entry Take([[maybe_unused]] std::size_t index) {
        if (m_takenAt == m_taken.size()) {
            m_taken.clear();
            m_takenAt = 0;
            const std::lock_guard<std::mutex> lock(m_lock);
            m_taken.swap(m_entries);
        }
        assert(index == m_first && m_takenAt < m_taken.size());
        ++m_first;
        return std::move(m_taken[m_takenAt++]);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_grew;
    std::vector<Entry> m_entries;  // added and not yet moved to m_taken; under m_lock
    std::size_t m_added = 0;       // how many entries were added; under m_lock
    bool m_ended = false;          // under m_lock
    // Those that Take moved out of m_entries, the first of them not yet taken, and the index of
    // that entry in the list: only ever used by Take.
    std::vector<Entry> m_taken;
    std::size_t m_takenAt = 0;
    std::size_t m_first = 0;
};

// The walk's messages, put in the feed in their place among the files.
class FeedMessages final : public morvantel::MessageSink {
public:
    explicit FeedMessages(WalkFeed& feed) : m_feed(feed) {}
    void ShowError(const std::string& text) override { m_feed.Add({{}, false, {}, text, {}}); }
    void ShowOpenError(const std::string& text, morvantel::OpenFailure reason) override {
        m_feed.Add({{}, false, {}, text, reason});
    }

private:
    WalkFeed& m_feed;
};

// The options of each file: the command line's, or with --editorconfig those that the
// repository's settings give where the command line did not give them itself.
class OptionsByFile {
public:
    OptionsByFile(const morvantel::cli::Request& request, [[maybe_unused]] const Names& names,
                  morvantel::MessageSink& messages)
        : m_request(request), m_messages(messages) {
#if MORVANTEL_HAVE_EDITORCONFIG
        if (request.editorConfig) {
            std::vector<std::string> paths;
            std::vector<bool> mayBeLinks;
            for (std::size_t i = 0; i < request.files.size(); ++i) {
                if (request.files[i] != morvantel::cli::kStandardStream) {
                    paths.push_back(request.files[i]);
                    mayBeLinks.push_back(names.mayBeLinks[i]);
                } else if (request.standardInputName) {
                    paths.push_back(*request.standardInputName);
                    mayBeLinks.push_back(true);
                }
            }
            m_lookups.emplace(std::move(paths), std::move(mayBeLinks));
        }
#endif
    }

    // The options for file, asked for each file of the request in its order. Nothing where the
    // file is left alone: silently when its settings name no direction, with a note when they
    // give a value the conversion does not take, and with a message (and failed set) when they
    // cannot be read, both in the turn of the file whose output is given. Nothing is told for a
    // name that reaches a file an earlier name reached.
    std::optional<morvantel::ConversionOptions> For([[maybe_unused]] const std::string& file,
                                                    [[maybe_unused]] bool repeated, bool& failed,
                                                    [[maybe_unused]] FileOutput* output = nullptr) {
        failed = false;
#if MORVANTEL_HAVE_EDITORCONFIG
        if (m_request.editorConfig) {
            return FromEditorConfig(file, repeated, failed, output);
        }
#endif
        return m_request.options;
    }

private:
#if MORVANTEL_HAVE_EDITORCONFIG
    std::optional<morvantel::ConversionOptions> FromEditorConfig(const std::string& given,
                                                                 bool repeated, bool& failed,
                                                                 FileOutput* output) {
        using morvantel::cli::EditorConfigProblem;
        using namespace morvantel::texts;
        // Standard input has no place in a tree of folders unless --stdin-filename gives it one,
        // so no settings apply to it without.
        if (given == morvantel::cli::kStandardStream && !m_request.standardInputName) {
            return morvantel::cli::OptionsFromProperties({}, m_request.options, m_request.given)
                .options;
        }
        const std::string file = ShownName(m_request, given);
        const morvantel::cli::EditorConfigReader::Result settings = m_lookups->Next();
        if (repeated) {
            return std::nullopt;
        }
        if (!settings.ok) {
            const std::string line = std::to_string(settings.errorLine);
            const std::string& config = settings.errorFile;
            std::string text;
            switch (settings.problem) {
                case EditorConfigProblem::None:
                    text = Format(kEditorConfigUnusableName.Get(), {file});
                    break;
                case EditorConfigProblem::Unreadable:
                    text = Format(kEditorConfigUnreadable.Get(), {file, config});
                    break;
                case EditorConfigProblem::TooLarge:
                    text = Format(kEditorConfigTooLarge.Get(), {file, config});
                    break;
                case EditorConfigProblem::TooManyProperties:
                    text = Format(kEditorConfigTooManyProperties.Get(), {file, config});
                    break;
                case EditorConfigProblem::Broken:
                    text = Format(kEditorConfigBrokenLine.Get(), {file, config, line});
                    break;
                case EditorConfigProblem::OverLimit:
                    text = Format(kEditorConfigLineTooLong.Get(), {file, config, line});
                    break;
                case EditorConfigProblem::Unmatchable:
                    text = Format(kEditorConfigSectionTooComplex.Get(), {file, config, line});
                    break;
            }
            if (output != nullptr) {
                StderrMessages(*output).ShowError(text);
            } else {
                m_messages.ShowError(text);
            }
            failed = true;
            return std::nullopt;
        }
        morvantel::cli::EditorConfigOptions options = morvantel::cli::OptionsFromProperties(
            settings.properties, m_request.options, m_request.given);
        if (!options.refusedName.empty()) {
            // A note, as for a makefile: the file is left alone, which is no failure.
            const auto source = settings.sources.find(options.refusedName);
            const auto copied = settings.copiedFrom.find(options.refusedName);
            WriteError(
                output,
                Prefixed(Format(
                    kEditorConfigRefusedValue.Get(),
                    {file, source != settings.sources.end() ? source->second : ".editorconfig",
                     copied != settings.copiedFrom.end() ? copied->second : options.refusedName,
                     options.refusedValue})));
        }
        return std::move(options.options);
    }

    std::optional<morvantel::cli::EditorConfigLookups> m_lookups;
#endif

    const morvantel::cli::Request& m_request;
    morvantel::MessageSink& m_messages;
};

// Where --check or --diff could not write to standard output: tells so, and gives the status.
// The run stops at the first failed write, since every later one would fail as well, and a list
// or a diff with a gap would be taken for the whole.
int OutputFailed(morvantel::MessageSink& messages) {
    std::string text(morvantel::texts::kStandardOutput.Get());
    text += morvantel::texts::kCannotWriteSuffix.Get();
    messages.ShowError(text);
    return kExitTrouble;
}

// How many files a run works on at once, and how much output it keeps while they wait for their
// turn. maxWindow bounds the files that may be begun and not yet ended at once, for a conversion
// that keeps something for each until then.
morvantel::cli::JobLimits JobLimitsFor(const morvantel::cli::Request& request,
                                       std::size_t maxWindow, bool listGrows) {
    // Threads enough for any machine the program runs on. Each file at work holds a descriptor
    // or two (three in --in-place), and a few hundred of them stay far below the usual limit of
    // 1024 per process, which a run must never meet: a file that could not be opened for it
    // would fail where a run with fewer jobs converts it.
    constexpr unsigned kMaxJobs = 256;
    // Files begun after the one whose turn it is: a file that takes long (a large one) holds the
    // threads up only once this many have begun behind it. A tree of many small files and a few
    // large ones needs dozens per thread: with four, eight threads were slower than four.
    constexpr std::size_t kLeastWindow = 64;
    constexpr unsigned kWindowPerJob = 64;
    constexpr std::size_t kMostWindow = 1024;
    // What all the files that wait for their turn keep of their output together, at most: each
    // keeps its share of this, and at least enough for the diff of a sizeable change.
    constexpr std::size_t kKeptOutput = std::size_t{64} << 20;
    constexpr std::size_t kLeastBudget = kKeptOutput / kMostWindow;

    // A thread is worth starting for a few dozen files at least: with fewer, starting it costs
    // more than it saves (a check of 66 small files took 4.0 ms on every processor, 2.9 ms on
    // one). A number the user gave is taken as given.
    constexpr std::size_t kFilesPerThread = 32;

    // A list that a walk gives while the run goes on has no count yet: the threads are started
    // as it grows, one for each of those files.
    const std::size_t worthwhile =
        listGrows ? std::numeric_limits<std::size_t>::max()
                  : std::max<std::size_t>(request.files.size() / kFilesPerThread, 1);
    const unsigned asked = request.jobs != 0 ? request.jobs
                                             : static_cast<unsigned>(std::min<std::size_t>(
                                                   morvantel::cli::UsableProcessors(), worthwhile));
    morvantel::cli::JobLimits limits;
    const unsigned jobs = std::min(asked, kMaxJobs);
    limits.window =
        std::min({std::max<std::size_t>(std::size_t{kWindowPerJob} * jobs, kLeastWindow),
                  kMostWindow, maxWindow});
    limits.jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, limits.window));
    limits.budget = std::max(kKeptOutput / limits.window, kLeastBudget);
    limits.filesPerThread = listGrows && request.jobs == 0 ? kFilesPerThread : 0;
    return limits;
}

// For a conversion that keeps nothing for a file between its work and its end.
struct NothingKept {};

// Gives each file with its options to convert, which tells what became of it, writing through
// the file's output; shows the notes for files left alone and gives the exit status. --in-place
// gives 1 when a file failed; --check and --diff 1 when a file would change and 2 when one
// failed or standard output could not be written (which stops the run), the greater winning. Files
// are converted side by side, as the request's jobs say, and then each, in the order of the files,
// is given with what its conversion kept to end, whose messages go straight to standard error. No
// more than maxWindow files are between their conversion and their end at once. convert is also
// told whether a walk saw the file as a regular file, so that it need not look at it again.
//
// With a feed, the files are those that a walk gives while the run goes on, instead of the
// request's: each is looked at in its turn (a walk's identity taken as it is), and the walk's
// messages are told in their place among the files' output. A feed takes no .editorconfig
// settings, which are looked up for the whole list at once.
template <typename Kept, typename Convert, typename End>
int ForEachFile(const morvantel::cli::Request& request, morvantel::MessageSink& messages,
                std::size_t maxWindow, Convert convert, End end, WalkFeed* feed = nullptr) {
    using morvantel::FileVerdict;
    assert(feed == nullptr || !request.editorConfig);
    const bool inPlace = request.action == morvantel::cli::Request::Action::InPlace;
    const int changedStatus = inPlace ? 0 : kExitChanges;
    const int failedStatus = inPlace ? kExitFailure : kExitTrouble;
    const morvantel::cli::JobLimits limits = JobLimitsFor(request, maxWindow, feed != nullptr);
    const Names names =
        feed != nullptr ? Names{} : LookAtNames(request.files, limits.jobs, request.identities);
    OptionsByFile optionsByFile(request, names, messages);
    SameFiles sameFiles;  // for a feed, in the begin of each file

    struct Job {
        std::string file;
        bool found = false;     // a walk found it
        bool seen = false;      // a walk saw it as a regular file
        bool repeated = false;  // an earlier name reached the same file
        bool message = false;   // a message of the walk's stands in the file's place
        std::optional<morvantel::ConversionOptions> options;
        bool failed = false;
        bool converted = false;
        FileVerdict verdict = FileVerdict::Unchanged;
        Kept kept;
    };
    // The runner begins a file only once the file a window before it has ended.
    std::vector<Job> jobs(limits.window);
    // Each file is converted once, however many names (symbolic links, hard links, other
    // spellings) reach it: in --in-place a second conversion of a file already replaced could
    // meet its own output, and in --check and --diff a file is counted and patched once, under
    // the first name that reached it.
    morvantel::cli::JobSteps steps;
    steps.begin = [&](std::size_t index, FileOutput& output) {
        Job& job = jobs[index % jobs.size()];
        job = Job{};
        if (feed != nullptr) {
            WalkFeed::Entry entry = feed->Take(index);
            if (entry.message) {
                job.message = true;
                StderrMessages walkMessages(output);
                if (entry.failure) {
                    walkMessages.ShowOpenError(*entry.message, *entry.failure);
                } else {
                    walkMessages.ShowError(*entry.message);
                }
                return;
            }
            job.file = std::move(entry.name);
            job.found = entry.found;
            job.seen = entry.found && entry.identity.has_value();
            job.repeated = sameFiles.Repeated(job.file, ReachedBy(job.file, entry.identity));
        } else {
            job.file = request.files[index];
            job.found = Found(request, index);
            job.seen = job.found && index < request.identities.size() &&
                       request.identities[index].has_value();
            job.repeated = names.repeated[index];
        }
        job.options = optionsByFile.For(job.file, job.repeated, job.failed, &output);
    };
    steps.work = [&](std::size_t index, FileOutput& output) {
        Job& job = jobs[index % jobs.size()];
        // The name is let go here, side by side with other files' work, rather than where the
        // slot is next begun, one file after another; nothing after the work needs it.
        const std::string file = std::move(job.file);
        if (job.repeated || job.message) {
            return;
        }
        job.converted = true;
        job.verdict = job.options ? convert(file, job.seen, *job.options, output, job.kept)
                                  : (job.failed ? FileVerdict::Failed : FileVerdict::Unchanged);
        switch (job.verdict) {
            case FileVerdict::NotText:
            case FileVerdict::Utf16:
            case FileVerdict::Utf32:
            case FileVerdict::Makefile:
                if (!(job.found && FoundNotes::Counted(job.verdict))) {
                    ShowNote(ShownName(request, file), job.verdict, &output);
                }
                break;
            case FileVerdict::Unchanged:
            case FileVerdict::Changed:
            case FileVerdict::Failed:
                break;
        }
    };
    int status = 0;
    // Counted at each file's end, which comes in the order of the files on one thread at a time.
    FoundNotes foundNotes;
    steps.end = [&](std::size_t index, FileOutput& output) {
        Job& job = jobs[index % jobs.size()];
        if (!job.converted) {
            return;
        }
        if (job.found) {
            foundNotes.Count(job.verdict);
        }
        switch (job.verdict) {
            case FileVerdict::Changed:
                status = std::max(status, changedStatus);
                break;
            case FileVerdict::Failed:
                status = std::max(status, failedStatus);
                break;
            case FileVerdict::Unchanged:
            case FileVerdict::NotText:
            case FileVerdict::Utf16:
            case FileVerdict::Utf32:
            case FileVerdict::Makefile:
                break;
        }
        end(job.verdict, job.kept, output);
    };
    std::atomic<bool> outputFailed = false;
    const morvantel::cli::StreamWriter writer = [&](StandardText stream, std::string_view bytes) {
        const bool written = WriteText(stream, bytes);
        if (!written && stream == StandardText::Output) {
            outputFailed = true;
        }
        return written;
    };
    if (feed != nullptr) {
        steps.known = [&](std::size_t index) { return feed->Known(index); };
    }
    morvantel::cli::RunInOrder(
        feed != nullptr ? morvantel::cli::kUnknownCount : request.files.size(), limits, writer,
        steps);
    foundNotes.Show();
    return outputFailed ? OutputFailed(messages) : status;
}

int ConvertInPlace(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    using morvantel::InPlaceConversions;
    // The batches are put in place in the order of the files, at their ends, and their failures
    // told there through messages.
    InPlaceConversions conversions(request.options, request.safeguards, messages);
    const int status = ForEachFile<InPlaceConversions::Prepared>(
        request, messages, InPlaceConversions::kMaxWaiting,
        [&](const std::string& file, bool, const auto& options, FileOutput& output,
            InPlaceConversions::Prepared& prepared) {
            StderrMessages fileMessages(output);
            return InPlaceConversions::Prepare(file, options, request.safeguards, fileMessages,
                                               prepared);
        },
        [&](morvantel::FileVerdict verdict, InPlaceConversions::Prepared& prepared, FileOutput&) {
            if (verdict == morvantel::FileVerdict::Changed) {
                conversions.Add(std::move(prepared));
            }
        });
    return conversions.Finish() ? status : kExitFailure;
}

// What --check --output-format says of a line that would change.
std::string_view FindingMessage(const morvantel::ConversionOptions& options, bool lineEnd) {
    using namespace morvantel::texts;
    if (lineEnd) {
        return kFindingLineEnd.Get();
    }
    return options.direction == morvantel::Direction::TabToSpace ? kFindingToSpaces.Get()
                                                                 : kFindingToTabs.Get();
}

// Checks one file for the formats that name each line that would change: the file is read
// once, as a stream, and each line's record is written as soon as it is found.
morvantel::FileVerdict CheckLines(const morvantel::cli::Request& request, const std::string& file,
                                  bool seen, const morvantel::ConversionOptions& options,
                                  morvantel::MessageSink& messages, FileOutput& output) {
    const std::string name = ShownName(request, file);
    morvantel::cli::LineChanges changes([&](const morvantel::cli::Finding& finding, bool lineEnd) {
        // A failed write stops the run, which then says so.
        return output.Write(StandardText::Output,
                            morvantel::cli::FindingRecord(request.outputFormat, name, finding,
                                                          FindingMessage(options, lineEnd)));
    });
    return morvantel::PreviewConversion(InputEndpoint(request, file, seen), options,
                                        request.safeguards, messages, changes);
}

// Tells on standard output what would change, as it is found, so that a long check shows its
// findings while it goes on: the name of each file that would change, one per line (or ended
// by a NUL), or a record for each line that would.
int Check(const morvantel::cli::Request& request, morvantel::MessageSink& messages,
          WalkFeed* feed) {
    return ForEachFile<NothingKept>(
        request, messages, std::numeric_limits<std::size_t>::max(),
        [&](const std::string& file, bool seen, const auto& options, FileOutput& output,
            NothingKept&) {
            if (NamedInputIsMakefile(request, file, options)) {
                return morvantel::FileVerdict::Makefile;
            }
            StderrMessages fileMessages(output);
            if (request.outputFormat != morvantel::cli::OutputFormat::Names) {
                return CheckLines(request, file, seen, options, fileMessages, output);
            }
            const morvantel::FileVerdict verdict = morvantel::CheckConversion(
                InputEndpoint(request, file, seen), options, request.safeguards, fileMessages);
            if (verdict == morvantel::FileVerdict::Changed) {
                // A failed write stops the run, which then says so.
                output.Write(
                    StandardText::Output,
                    morvantel::cli::NameRecord(ShownName(request, file), request.nullTerminated));
            }
            return verdict;
        },
        [](morvantel::FileVerdict, NothingKept&, FileOutput&) {}, feed);
}

// Whether --diff colours what it writes.
morvantel::cli::Colour DiffColour(morvantel::cli::ColourChoice choice) {
    using morvantel::cli::Colour;
    using morvantel::cli::ColourChoice;
    switch (choice) {
        case ColourChoice::Always:
            return Colour::On;
        case ColourChoice::Never:
            return Colour::Off;
        case ColourChoice::Auto:
            break;
    }
    // Whoever sets NO_COLOR, to anything but nothing, wants no colour from any program.
    const char* noColour = std::getenv("NO_COLOR");
    const bool refused = noColour != nullptr && *noColour != '\0';
    return !refused && morvantel::cli::OutputShowsColour() ? Colour::On : Colour::Off;
}

// One file's diff, written through its output.
class DiffOutputSink final : public morvantel::ByteSink {
public:
    explicit DiffOutputSink(FileOutput& output) : m_output(output) {}
    bool Write(std::string_view bytes) override {
        return m_output.Write(StandardText::Output, bytes);
    }

private:
    FileOutput& m_output;
};

// A file's preview turned into its diff as it is read.
class DiffSink final : public morvantel::PreviewSink {
public:
    DiffSink(std::string_view name, morvantel::cli::Colour colour, morvantel::ByteSink& out)
        : m_writer(name, colour, out) {}
    bool Original(std::string_view bytes) override { return Written(m_writer.Before(bytes)); }
    bool Converted(std::string_view bytes) override { return Written(m_writer.After(bytes)); }
    bool Finish(bool& differs) override {
        const bool written = Written(m_writer.Finish());
        differs = m_writer.Changed();
        return written;
    }

    // Whether the diff could not be written whole, which is why the preview stopped.
    bool WriteFailed() const { return m_writeFailed; }
    // The file could not be read to its end: the diff ends with the last hunk found whole.
    void Abandon() { m_writer.Abandon(); }

private:
    bool Written(bool written) {
        m_writeFailed = m_writeFailed || !written;
        return written;
    }

    morvantel::cli::UnifiedDiffWriter m_writer;
    bool m_writeFailed = false;
};

// Writes, for each file that would change, the diff from its bytes to the converted ones on
// standard output, as it is found. Each file is read once, and the diff is written while it is.
int Diff(const morvantel::cli::Request& request, morvantel::MessageSink& messages, WalkFeed* feed) {
    const morvantel::cli::Colour colour = DiffColour(request.colour);
    return ForEachFile<NothingKept>(
        request, messages, std::numeric_limits<std::size_t>::max(),
        [&](const std::string& file, bool seen, const auto& options, FileOutput& output,
            NothingKept&) {
            if (NamedInputIsMakefile(request, file, options)) {
                return morvantel::FileVerdict::Makefile;
            }
            DiffOutputSink out(output);
            DiffSink sink(ShownName(request, file), colour, out);
            StderrMessages fileMessages(output);
            const morvantel::FileVerdict verdict =
                morvantel::PreviewConversion(InputEndpoint(request, file, seen), options,
                                             request.safeguards, fileMessages, sink);
            if (verdict == morvantel::FileVerdict::Failed && !sink.WriteFailed()) {
                sink.Abandon();
            }
            return verdict;
        },
        [](morvantel::FileVerdict, NothingKept&, FileOutput&) {}, feed);
}

// A file whose first bytes were read ahead, given back whole: those bytes first, then the rest,
// for a conversion that had to look at its start before deciding what to do.
class PrefixedInput final : public morvantel::ByteSource {
public:
    PrefixedInput(std::string_view prefix, morvantel::File& rest)
        : m_prefix(prefix), m_rest(rest) {}

    morvantel::ReadResult Read(char* buffer, std::size_t capacity) override {
        if (m_prefix.empty()) {
            return m_rest.Read(buffer, capacity);
        }
        const std::size_t count = std::min(capacity, m_prefix.size());
        std::copy_n(m_prefix.data(), count, buffer);
        m_prefix.remove_prefix(count);
        return {count, false};
    }

private:
    std::string_view m_prefix;
    morvantel::File& m_rest;
};

// A file as the end that a conversion writes to.
class FileSink final : public morvantel::ByteSink {
public:
    explicit FileSink(morvantel::File& file) : m_file(file) {}
    bool Write(std::string_view bytes) override { return m_file.Write(bytes); }

private:
    morvantel::File& m_file;
};

// Writes in, named name in messages, to standard output: converted with options, or unchanged
// where there are none. With options, the safeguards' not-text rules look at its start first and
// may leave it unchanged too, with their note.
int ToStandardOutput(morvantel::File& in, const std::string& name,
                     const morvantel::ConversionOptions* options, morvantel::Safeguards safeguards,
                     morvantel::MessageSink& messages) {
    using morvantel::FileVerdict;
    morvantel::File out = morvantel::File::StandardOutput();
    std::string prefix(morvantel::kTextSniffSize, '\0');
    std::size_t filled = 0;
    while (filled < prefix.size()) {
        const morvantel::ReadResult result =
            in.Read(prefix.data() + filled, prefix.size() - filled);
        if (result.failed) {
            messages.ShowError(name + std::string(morvantel::texts::kCannotReadSuffix.Get()));
            return kExitFailure;
        }
        if (result.count == 0) {
            break;
        }
        filled += result.count;
    }
    prefix.resize(filled);
    FileVerdict verdict = FileVerdict::Unchanged;
    if (options != nullptr) {
        verdict = morvantel::SafeguardVerdict(prefix, safeguards);
        if (verdict != FileVerdict::Changed) {
            ShowNote(name, verdict);
        }
    }
    PrefixedInput source(prefix, in);
    FileSink sink(out);
    bool readFailed = false;
    bool writeFailed = false;
    bool droppedAfterMark = false;
    if (verdict == FileVerdict::Changed) {
        const morvantel::StreamOutcome outcome =
            morvantel::ConvertStream(source, sink, *options, &droppedAfterMark);
        readFailed = outcome == morvantel::StreamOutcome::ReadFailed;
        writeFailed = outcome == morvantel::StreamOutcome::WriteFailed;
    } else {
        char buffer[1 << 16];
        for (;;) {
            const morvantel::ReadResult result = source.Read(buffer, sizeof buffer);
            readFailed = result.failed;
            if (result.count == 0) {
                break;
            }
            if (!sink.Write({buffer, result.count})) {
                writeFailed = true;
                break;
            }
        }
    }
    writeFailed = !out.Close() || writeFailed;
    if (readFailed) {
        messages.ShowError(name + std::string(morvantel::texts::kCannotReadSuffix.Get()));
    } else if (writeFailed) {
        messages.ShowError(std::string(morvantel::texts::kStandardOutput.Get()) +
                           std::string(morvantel::texts::kCannotWriteSuffix.Get()));
    } else if (droppedAfterMark) {
        WriteText(StandardText::Error,
                  Prefixed(name + std::string(morvantel::texts::kDroppedAfterMarkSuffix.Get())));
    }
    return readFailed || writeFailed ? kExitFailure : 0;
}

// INPUT OUTPUT with --editorconfig or --stdin-filename: INPUT takes the options that its
// settings give (standard input those of its name), as a file of --in-place would. Where they
// leave it alone, standard output receives it unchanged, so that a pipe or an editor keeps its
// text; a file OUTPUT is not written, which is a failure, since the caller asked for it.
// Standard input with a name meets the safeguards too, as a file of that name would, and goes
// to standard output alone (the parser sees to that); any other INPUT is converted whatever it
// holds, as INPUT OUTPUT always does.
int ConvertBySettings(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    morvantel::cli::Request single = request;
    single.files = {request.input};
    const Names names = LookAtNames(single.files);
    OptionsByFile optionsByFile(single, names, messages);
    bool failed = false;
    const std::optional<morvantel::ConversionOptions> options =
        optionsByFile.For(request.input, false, failed);
    if (failed) {
        return kExitFailure;
    }
    if (request.standardInputName) {
        morvantel::File in = morvantel::File::StandardInput();
        const bool makefile = options && NamedInputIsMakefile(request, request.input, *options);
        if (makefile) {
            ShowNote(*request.standardInputName, morvantel::FileVerdict::Makefile);
        }
        return ToStandardOutput(in, *request.standardInputName,
                                options && !makefile ? &*options : nullptr, request.safeguards,
                                messages);
    }
    const morvantel::Endpoint input =
        MakeEndpoint(request.input, morvantel::texts::kStandardInput.Get());
    const morvantel::Endpoint output =
        MakeEndpoint(request.output, morvantel::texts::kStandardOutput.Get());
    if (options) {
        bool droppedAfterMark = false;
        const bool converted =
            morvantel::Convert(input, output, *options, messages, &droppedAfterMark);
        if (converted && droppedAfterMark) {
            WriteText(StandardText::Error,
                      Prefixed(input.Name() +
                               std::string(morvantel::texts::kDroppedAfterMarkSuffix.Get())));
        }
        return converted ? 0 : kExitFailure;
    }
    if (output.IsPath()) {
        messages.ShowError(morvantel::texts::Format(morvantel::texts::kLeftAloneNotWritten.Get(),
                                                    {input.Name(), output.Name()}));
        return kExitFailure;
    }
    morvantel::File in = input.IsPath() ? morvantel::File::OpenForReading(input.Name())
                                        : morvantel::File::StandardInput();
    const std::optional<morvantel::FileStatus> status = in.IsOpen() ? in.Status() : std::nullopt;
    if (!status || status->kind == morvantel::FileKind::Directory) {
        messages.ShowOpenError(
            input.Name() + std::string(morvantel::texts::kCannotOpenSuffix.Get()),
            status ? morvantel::OpenFailure::Folder : in.WhyNotOpen());
        return kExitFailure;
    }
    return ToStandardOutput(in, input.Name(), nullptr, request.safeguards, messages);
}

// The usage error's message and the status it ends the program with.
int UsageError(const std::string& error) {
    // Nothing is left to tell the user with when standard error itself fails.
    std::string text = Prefixed(error);
    text += morvantel::texts::Format(morvantel::texts::kSeeHelp.Get(), {kProgram});
    text += '\n';
    WriteText(StandardText::Error, text);
    return kExitUsage;
}

// Runs --in-place, --check or --diff, on the names of --files0-from where it was given. A list
// that cannot be read fails the run before any file is looked at; an empty name in it fails the
// run once the others are done.
int RunOnFiles(morvantel::cli::Request& request) {
    using morvantel::cli::Request;
    StderrMessages messages;
    const int failedStatus =
        request.action == Request::Action::InPlace ? kExitFailure : kExitTrouble;
    int listStatus = 0;
    if (request.filesFrom) {
        morvantel::cli::NameList list = morvantel::cli::ReadNameList(*request.filesFrom, messages);
        if (!list.ok) {
            return failedStatus;
        }
        if (std::optional<std::string> error = morvantel::cli::RefuseFiles(request, list.names)) {
            return UsageError(*error);
        }
        request.files = std::move(list.names);
        listStatus = list.emptyNames > 0 ? failedStatus : 0;
    }
    // A folder that could not be read in a walk fails the run as a file that cannot be read.
    int walkStatus = 0;
#if MORVANTEL_HAVE_LIBGIT2
    // --check and --diff begin with the files a walk has found while it goes on; what they write
    // is the same, in the same order, as when the walk ends first. Their settings from
    // .editorconfig are looked up for the whole list at once, so that they wait for it.
    if (request.action != Request::Action::InPlace && !request.editorConfig &&
        std::any_of(request.files.begin(), request.files.end(), [](const std::string& name) {
            return name != morvantel::cli::kStandardStream && morvantel::cli::tree::IsFolder(name);
        })) {
        WalkFeed feed;
        morvantel::cli::tree::FileList walked;
        std::thread walker;
        try {
            walker = std::thread([&] {
                FeedMessages walkMessages(feed);
                walked = morvantel::cli::tree::ListFiles(
                    request.files, request.excludes, walkMessages, request.jobs,
                    [&](std::vector<morvantel::cli::tree::NamedFile>& names) { feed.Add(names); },
                    [&] { feed.End(); });
                // Where the walk did not tell the end itself, its return does.
                feed.End();
            });
        } catch (const std::system_error&) {
            // No thread for the walk: it ends before the first file begins, as below.
        }
        if (walker.joinable()) {
            const int status = request.action == Request::Action::Check
                                   ? Check(request, messages, &feed)
                                   : Diff(request, messages, &feed);
            walker.join();
            walkStatus = walked.trouble ? kExitTrouble : walked.failed ? failedStatus : 0;
            return std::max({status, listStatus, walkStatus});
        }
    }
    // The folders are walked before any file is converted, so that a repository whose rules
    // cannot be used stops the run before it has touched anything.
    morvantel::cli::tree::FileList walked =
        morvantel::cli::tree::ListFiles(request.files, request.excludes, messages, request.jobs);
    if (walked.trouble) {
        return kExitTrouble;
    }
    request.files = std::move(walked.names);
    request.found = std::move(walked.found);
    request.identities = std::move(walked.identities);
    walkStatus = walked.failed ? failedStatus : 0;
#endif
    int status = 0;
    switch (request.action) {
        case Request::Action::InPlace:
            status = ConvertInPlace(request, messages);
            break;
        case Request::Action::Check:
            status = Check(request, messages, nullptr);
            break;
        case Request::Action::Diff:
            status = Diff(request, messages, nullptr);
            break;
        case Request::Action::Convert:
        case Request::Action::ShowHelp:
        case Request::Action::ShowVersion:
            assert(false && "only the modes of files run on files");
            break;
    }
    return std::max({status, listStatus, walkStatus});
}

// Everything after the program's name, as UTF-8 on every system.
int RunCommandLine(const std::vector<std::string>& arguments) {
    using morvantel::cli::Request;
    // First of all, before anything can open a file in place of a closed standard stream.
    const bool standardStreams = morvantel::OpenMissingStandardStreams();
    // A run stopped by SIGTERM, SIGINT, SIGHUP or SIGPIPE leaves no temporary file behind.
    morvantel::SignalsRemoveTemporaryFiles();
    morvantel::texts::SetLanguage(morvantel::cli::UserLanguage());
    if (!standardStreams) {
        // Any file opened now could take a stream's place and receive the program's messages.
        WriteText(StandardText::Error, Prefixed(morvantel::texts::kNoNullDevice.Get()));
        return kExitUsage;
    }
    // A form forced through the environment that cannot run here ends the program before it
    // does anything, so that no measurement quietly runs another form.
    if (const std::string refusal = morvantel::FormRefusal(); !refusal.empty()) {
        WriteText(StandardText::Error, Prefixed(refusal));
        return kExitUsage;
    }
    const morvantel::cli::ParseResult parsed = morvantel::cli::ParseCommandLine(arguments);
    if (!parsed.ok) {
        return UsageError(parsed.error);
    }
    Request request = parsed.request;
    switch (request.action) {
        case Request::Action::ShowHelp:
            return WriteText(StandardText::Output, morvantel::cli::HelpText()) ? 0 : kExitFailure;
        case Request::Action::ShowVersion: {
            std::string line(kProgram);
            line += ' ';
            line += morvantel::version::kVersion;
            line += '\n';
            line += morvantel::texts::Format(morvantel::texts::kWidthDataVersion.Get(),
                                             {morvantel::UnicodeVersion()});
            line += '\n';
            line += morvantel::version::kLegalCopyright;
            line += '\n';
            line += morvantel::texts::kLicence.Get();
            line += '\n';
            return WriteText(StandardText::Output, line) ? 0 : kExitFailure;
        }
        case Request::Action::InPlace:
        case Request::Action::Check:
        case Request::Action::Diff:
            return RunOnFiles(request);
        case Request::Action::Convert:
            break;
    }

    StderrMessages messages;
    if (request.editorConfig || request.standardInputName) {
        return ConvertBySettings(request, messages);
    }
    const morvantel::Endpoint input =
        MakeEndpoint(request.input, morvantel::texts::kStandardInput.Get());
    bool droppedAfterMark = false;
    const bool converted = morvantel::Convert(
        input, MakeEndpoint(request.output, morvantel::texts::kStandardOutput.Get()),
        request.options, messages, &droppedAfterMark);
    // What the text mode left out is told, but it is what was asked for, so no failure.
    if (converted && droppedAfterMark) {
        std::string text = input.Name();
        text += morvantel::texts::kDroppedAfterMarkSuffix.Get();
        WriteText(StandardText::Error, Prefixed(text));
    }
    return converted ? 0 : kExitFailure;
}

}  // namespace

#if defined(_WIN32)
// MinGW's start-up code can expand "*" and "?" in the arguments as a Unix shell would, where
// the toolchain was built to; a Windows program takes its arguments exactly as given.
extern "C" {
int _dowildcard = 0;
}

// The wide entry point receives the arguments as the system holds them, in UTF-16, whatever the
// ANSI code page could spell.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(morvantel::Utf8FromWide(argv[i]));
    }
    return RunCommandLine(arguments);
}
#else
int main(int argc, char** argv) { return RunCommandLine({argv + 1, argv + argc}); }
#endif
