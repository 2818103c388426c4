// morvantel-cli: the converter for scripts and terminals.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Jobs.h"
#include "cli/Terminal.h"
#include "cli/UnifiedDiff.h"
#include "engine/Forms.h"
#include "engine/files/FileConversion.h"
#include "engine/files/FileSystem.h"
#include "engine/files/StandardStreams.h"
#include "engine/unicode/CharacterWidth.h"
#include "morvantel/Version.h"
#include "res/Texts.h"

#if defined(_WIN32)
#include "engine/unicode/Utf16.h"
#else
#include <sys/stat.h>
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// --check and --diff could not write what they found, so their answer is lost: the status that
// diff and cmp give for trouble, which no answer of theirs can be mistaken for.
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

class StderrMessages final : public morvantel::MessageSink {
public:
    StderrMessages() = default;
    // The messages about one file of a run, written in the file's turn.
    explicit StderrMessages(FileOutput& output) : m_output(&output) {}

    void ShowError(const std::string& text) override {
        // Nothing is left to tell the user with when standard error itself fails.
        if (m_output != nullptr) {
            m_output->Write(StandardText::Error, Prefixed(text));
        } else {
            WriteText(StandardText::Error, Prefixed(text));
        }
    }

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

// Tells why a file was left alone, which is no failure: the user asked for a whole set of files,
// and these are almost never meant to be converted. Only the makefile's note points to --force:
// converting the others byte by byte would damage them.
void ShowNote(const std::string& name, morvantel::FileVerdict verdict, FileOutput& output) {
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
    output.Write(StandardText::Error, Prefixed(text));
}

// What the names of a request are, looked at once before anything is converted (a file that
// --in-place replaced is another file to the system): for each, whether an earlier name reaches
// the same file, and whether it may be a symbolic link itself. Standard input and names that
// reach no file are never repeats.
struct Names {
    std::vector<bool> repeated;
    std::vector<bool> mayBeLinks;
};

Names LookAtNames(const std::vector<std::string>& files) {
    Names names{std::vector<bool>(files.size(), false), std::vector<bool>(files.size(), true)};
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<morvantel::FileIdentity>> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i] == morvantel::cli::kStandardStream) {
            continue;
        }
        std::optional<morvantel::FileStatus> found;
#if defined(_WIN32)
        found = morvantel::File::StatusOfPath(files[i]);
#else
        // One question answers both for a name that is no link, as most are.
        struct stat info {};
        if (::lstat(files[i].c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
            names.mayBeLinks[i] = false;
            if (S_ISREG(info.st_mode)) {
                found = morvantel::FileStatus{};
                found->kind = morvantel::FileKind::Regular;
                found->identity.volume = static_cast<std::uint64_t>(info.st_dev);
                found->identity.index = static_cast<std::uint64_t>(info.st_ino);
            }
        } else {
            found = morvantel::File::StatusOfPath(files[i]);
        }
#endif
        if (!found || found->kind != morvantel::FileKind::Regular) {
            continue;
        }
        std::vector<morvantel::FileIdentity>& alike =
            seen[{found->identity.index, found->identity.indexHigh}];
        names.repeated[i] = std::any_of(alike.begin(), alike.end(), [&](const auto& other) {
            return morvantel::SameFile(other, found->identity);
        });
        alike.push_back(found->identity);
    }
    return names;
}

// The options of each file: the command line's, or with --editorconfig those that the
// repository's settings give where the command line did not give them itself.
class OptionsByFile {
public:
    OptionsByFile(const morvantel::cli::Request& request, [[maybe_unused]] const Names& names)
        : m_request(request) {
#if MORVANTEL_HAVE_EDITORCONFIG
        if (request.editorConfig) {
            std::vector<std::string> paths;
            std::vector<bool> mayBeLinks;
            for (std::size_t i = 0; i < request.files.size(); ++i) {
                if (request.files[i] != morvantel::cli::kStandardStream) {
                    paths.push_back(request.files[i]);
                    mayBeLinks.push_back(names.mayBeLinks[i]);
                }
            }
            m_lookups.emplace(std::move(paths), std::move(mayBeLinks));
        }
#endif
    }

    // The options for file, asked for each file of the request in its order. Nothing where the
    // file is left alone: silently when its settings name no direction, with a note when they
    // give a value the conversion does not take, and with a message (and failed set) when they
    // cannot be read, both written to the file's output. Nothing is told for a name that reaches
    // a file an earlier name reached.
    std::optional<morvantel::ConversionOptions> For([[maybe_unused]] const std::string& file,
                                                    [[maybe_unused]] bool repeated, bool& failed,
                                                    [[maybe_unused]] FileOutput& output) {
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
    std::optional<morvantel::ConversionOptions> FromEditorConfig(const std::string& file,
                                                                 bool repeated, bool& failed,
                                                                 FileOutput& output) {
        using morvantel::cli::EditorConfigProblem;
        using namespace morvantel::texts;
        // Standard input has no place in a tree of folders, so no settings apply to it.
        if (file == morvantel::cli::kStandardStream) {
            return morvantel::cli::OptionsFromProperties({}, m_request.options, m_request.given)
                .options;
        }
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
            StderrMessages(output).ShowError(text);
            failed = true;
            return std::nullopt;
        }
        morvantel::cli::EditorConfigOptions options = morvantel::cli::OptionsFromProperties(
            settings.properties, m_request.options, m_request.given);
        if (!options.refusedName.empty()) {
            // A note, as for a makefile: the file is left alone, which is no failure.
            const auto source = settings.sources.find(options.refusedName);
            const auto copied = settings.copiedFrom.find(options.refusedName);
            output.Write(
                StandardText::Error,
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
                                       std::size_t maxWindow) {
    // Threads enough for any machine the program runs on. Each file at work holds a descriptor
    // or two (three in --in-place), and a few hundred of them stay far below the usual limit of
    // 1024 per process, which a run must never meet: a file that could not be opened for it
    // would fail where a run with fewer jobs converts it.
    constexpr unsigned kMaxJobs = 256;
    // What all the files that wait for their turn keep of their output together, at most; each
    // keeps at least enough for the diff of a large change, so that few of them wait at all.
    constexpr std::size_t kKeptOutput = std::size_t{64} << 20;
    constexpr std::size_t kLeastBudget = std::size_t{64} << 10;
    // Files ahead of the one whose turn it is: enough that a large file holds up no thread for
    // long, few enough that what they keep stays small.
    constexpr std::size_t kLeastWindow = 64;
    constexpr unsigned kWindowPerJob = 4;

    const unsigned asked = request.jobs != 0 ? request.jobs : morvantel::cli::UsableProcessors();
    morvantel::cli::JobLimits limits;
    const unsigned jobs = std::min(asked, kMaxJobs);
    limits.window =
        std::min(std::max<std::size_t>(std::size_t{kWindowPerJob} * jobs, kLeastWindow), maxWindow);
    limits.jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, limits.window));
    limits.budget = std::max(kKeptOutput / limits.window, kLeastBudget);
    return limits;
}

// For a conversion that keeps nothing for a file between its work and its end.
struct NothingKept {};

// Gives each file with its options to convert, which tells what became of it, writing through
// the file's output; shows the notes for files left alone and gives the exit status: 1 when a
// file failed, or, where a change is what the user looks for, when one would change; 2 when
// standard output could not be written, which stops the run. Files are converted side by side,
// as the request's jobs say, and then each, in the order of the files, is given with what its
// conversion kept to end, whose messages go straight to standard error. No more than maxWindow
// files are between their conversion and their end at once.
template <typename Kept, typename Convert, typename End>
int ForEachFile(const morvantel::cli::Request& request, morvantel::MessageSink& messages,
                std::size_t maxWindow, Convert convert, End end) {
    using morvantel::FileVerdict;
    const bool changeFails = request.action != morvantel::cli::Request::Action::InPlace;
    const Names names = LookAtNames(request.files);
    OptionsByFile optionsByFile(request, names);
    const morvantel::cli::JobLimits limits = JobLimitsFor(request, maxWindow);

    struct Job {
        std::optional<morvantel::ConversionOptions> options;
        bool failed = false;
        bool converted = false;
        FileVerdict verdict = FileVerdict::Unchanged;
        Kept kept;
    };
    // The runner begins a file only once the file a window before it has ended.
    std::vector<Job> jobs(limits.window);
    const auto convertFile = [&](std::size_t index, FileOutput& output) {
        Job& job = jobs[index % jobs.size()];
        const std::string& file = request.files[index];
        job.converted = true;
        job.verdict = job.options ? convert(file, *job.options, output, job.kept)
                                  : (job.failed ? FileVerdict::Failed : FileVerdict::Unchanged);
        switch (job.verdict) {
            case FileVerdict::NotText:
            case FileVerdict::Utf16:
            case FileVerdict::Utf32:
            case FileVerdict::Makefile:
                ShowNote(file, job.verdict, output);
                break;
            case FileVerdict::Unchanged:
            case FileVerdict::Changed:
            case FileVerdict::Failed:
                break;
        }
    };
    // Each file is converted once, however many names (symbolic links, hard links, other
    // spellings) reach it: in --in-place a second conversion of a file already replaced could
    // meet its own output, and in --check and --diff a file is counted and patched once, under
    // the first name that reached it.
    morvantel::cli::JobSteps steps;
    steps.begin = [&](std::size_t index, FileOutput& output) {
        Job& job = jobs[index % jobs.size()];
        job = Job{};
        job.options =
            optionsByFile.For(request.files[index], names.repeated[index], job.failed, output);
        // Standard input, named twice, is read by the first name to its end and found empty by
        // the second: it is read here, where the files come one at a time in their order.
        if (!names.repeated[index] && request.files[index] == morvantel::cli::kStandardStream) {
            convertFile(index, output);
        }
    };
    steps.work = [&](std::size_t index, FileOutput& output) {
        if (!names.repeated[index] && !jobs[index % jobs.size()].converted) {
            convertFile(index, output);
        }
    };
    int status = 0;
    steps.end = [&](std::size_t index, FileOutput& output) {
        Job& job = jobs[index % jobs.size()];
        if (!job.converted) {
            return;
        }
        switch (job.verdict) {
            case FileVerdict::Changed:
                status = changeFails ? kExitFailure : status;
                break;
            case FileVerdict::Failed:
                status = kExitFailure;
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
    morvantel::cli::RunInOrder(request.files.size(), limits, writer, steps);
    return outputFailed ? OutputFailed(messages) : status;
}

int ConvertInPlace(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    using morvantel::InPlaceConversions;
    // The batches are put in place in the order of the files, at their ends, and their failures
    // told there through messages.
    InPlaceConversions conversions(request.options, request.safeguards, messages);
    const int status = ForEachFile<InPlaceConversions::Prepared>(
        request, messages, InPlaceConversions::kMaxWaiting,
        [&](const std::string& file, const auto& options, FileOutput& output,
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

// Names each file that would change on standard output, one per line, as it is found, so that a
// long check shows its findings while it goes on.
int Check(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    return ForEachFile<NothingKept>(
        request, messages, std::numeric_limits<std::size_t>::max(),
        [&](const std::string& file, const auto& options, FileOutput& output, NothingKept&) {
            StderrMessages fileMessages(output);
            const morvantel::FileVerdict verdict = morvantel::CheckConversion(
                MakeEndpoint(file, morvantel::texts::kStandardInput.Get()), options,
                request.safeguards, fileMessages);
            if (verdict == morvantel::FileVerdict::Changed) {
                // A failed write stops the run, which then says so.
                output.Write(StandardText::Output, file + '\n');
            }
            return verdict;
        },
        [](morvantel::FileVerdict, NothingKept&, FileOutput&) {});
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
int Diff(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    const morvantel::cli::Colour colour = DiffColour(request.colour);
    return ForEachFile<NothingKept>(
        request, messages, std::numeric_limits<std::size_t>::max(),
        [&](const std::string& file, const auto& options, FileOutput& output, NothingKept&) {
            DiffOutputSink out(output);
            DiffSink sink(file, colour, out);
            StderrMessages fileMessages(output);
            const morvantel::FileVerdict verdict = morvantel::PreviewConversion(
                MakeEndpoint(file, morvantel::texts::kStandardInput.Get()), options,
                request.safeguards, fileMessages, sink);
            if (verdict == morvantel::FileVerdict::Failed && !sink.WriteFailed()) {
                sink.Abandon();
            }
            return verdict;
        },
        [](morvantel::FileVerdict, NothingKept&, FileOutput&) {});
}

// Everything after the program's name, as UTF-8 on every system.
int RunCommandLine(const std::vector<std::string>& arguments) {
    using morvantel::cli::Request;
    // First of all, before anything can open a file in place of a closed standard stream.
    const bool standardStreams = morvantel::OpenMissingStandardStreams();
    // A run stopped by SIGTERM, SIGINT or SIGHUP leaves no temporary file behind.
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
        // Nothing is left to tell the user with when standard error itself fails.
        std::string text = Prefixed(parsed.error);
        text += morvantel::texts::Format(morvantel::texts::kSeeHelp.Get(), {kProgram});
        text += '\n';
        WriteText(StandardText::Error, text);
        return kExitUsage;
    }
    const Request& request = parsed.request;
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
        case Request::Action::InPlace: {
            StderrMessages messages;
            return ConvertInPlace(request, messages);
        }
        case Request::Action::Check: {
            StderrMessages messages;
            return Check(request, messages);
        }
        case Request::Action::Diff: {
            StderrMessages messages;
            return Diff(request, messages);
        }
        case Request::Action::Convert:
            break;
    }

    StderrMessages messages;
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
