// morvantel-cli: the converter for scripts and terminals.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Terminal.h"
#include "cli/UnifiedDiff.h"
#include "engine/Forms.h"
#include "engine/files/FileConversion.h"
#include "engine/files/FileSystem.h"
#include "engine/files/StandardStreams.h"
#include "engine/unicode/CharacterWidth.h"
#include "morvantel/Version.h"
#include "res/Texts.h"

#if MORVANTEL_HAVE_LIBGIT2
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
// --check and --diff could not write what they found, so their answer is lost: the status that
// diff and cmp give for trouble, which no answer of theirs can be mistaken for.
constexpr int kExitTrouble = 2;
constexpr std::string_view kProgram = "morvantel-cli";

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
    void ShowError(const std::string& text) override {
        // Nothing is left to tell the user with when standard error itself fails.
        WriteText(StandardText::Error, Prefixed(text));
    }

    // A script's user cannot look at the file in a box: the reason is said with the message.
    void ShowOpenError(const std::string& text, morvantel::OpenFailure reason) override {
        ShowError(text + std::string(ReasonText(reason)));
    }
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
void ShowNote(const std::string& name, morvantel::FileVerdict verdict) {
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
    WriteText(StandardText::Error, Prefixed(text));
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
                }
            }
            m_lookups.emplace(std::move(paths), std::move(mayBeLinks));
        }
#endif
    }

    // The options for file, asked for each file of the request in its order. Nothing where the
    // file is left alone: silently when its settings name no direction, with a note when they
    // give a value the conversion does not take, and with a message (and failed set) when they
    // cannot be read. Nothing is told for a name that reaches a file an earlier name reached.
    std::optional<morvantel::ConversionOptions> For([[maybe_unused]] const std::string& file,
                                                    [[maybe_unused]] bool repeated, bool& failed) {
        failed = false;
#if MORVANTEL_HAVE_EDITORCONFIG
        if (m_request.editorConfig) {
            return FromEditorConfig(file, repeated, failed);
        }
#endif
        return m_request.options;
    }

private:
#if MORVANTEL_HAVE_EDITORCONFIG
    std::optional<morvantel::ConversionOptions> FromEditorConfig(const std::string& file,
                                                                 bool repeated, bool& failed) {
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
            m_messages.ShowError(text);
            failed = true;
            return std::nullopt;
        }
        morvantel::cli::EditorConfigOptions options = morvantel::cli::OptionsFromProperties(
            settings.properties, m_request.options, m_request.given);
        if (!options.refusedName.empty()) {
            // A note, as for a makefile: the file is left alone, which is no failure.
            const auto source = settings.sources.find(options.refusedName);
            const auto copied = settings.copiedFrom.find(options.refusedName);
            WriteText(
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
    morvantel::MessageSink& m_messages;
};

// Gives each file with its options to convert, which tells what became of it; shows the notes
// for files left alone and gives the exit status: 1 when a file failed, or, where a change is
// what the user looks for, when one would change. Stops before the next file once halted is set.
template <typename Convert>
int ForEachFile(const morvantel::cli::Request& request, morvantel::MessageSink& messages,
                Convert convert, const bool* halted = nullptr) {
    const bool changeFails = request.action != morvantel::cli::Request::Action::InPlace;
    int status = 0;
    const Names names = LookAtNames(request.files);
    OptionsByFile optionsByFile(request, names, messages);
    FoundNotes foundNotes;
    // Each file is converted once, however many names (symbolic links, hard links, other
    // spellings) reach it: in --in-place a second conversion of a file already replaced could
    // meet its own output, and in --check and --diff a file is counted and patched once, under
    // the first name that reached it.
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        if (halted != nullptr && *halted) {
            break;
        }
        const std::string& file = request.files[i];
        bool failed = false;
        const std::optional<morvantel::ConversionOptions> options =
            optionsByFile.For(file, names.repeated[i], failed);
        if (names.repeated[i]) {
            continue;
        }
        const morvantel::FileVerdict verdict =
            options ? convert(file, *options)
                    : (failed ? morvantel::FileVerdict::Failed : morvantel::FileVerdict::Unchanged);
        switch (verdict) {
            case morvantel::FileVerdict::Unchanged:
                break;
            case morvantel::FileVerdict::Changed:
                status = changeFails ? kExitFailure : status;
                break;
            case morvantel::FileVerdict::NotText:
            case morvantel::FileVerdict::Utf16:
            case morvantel::FileVerdict::Utf32:
            case morvantel::FileVerdict::Makefile:
                if (Found(request, i)) {
                    foundNotes.Count(verdict);
                }
                if (!(Found(request, i) && FoundNotes::Counted(verdict))) {
                    ShowNote(file, verdict);
                }
                break;
            case morvantel::FileVerdict::Failed:
                status = kExitFailure;
                break;
        }
    }
    foundNotes.Show();
    return status;
}

int ConvertInPlace(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    morvantel::InPlaceConversions conversions(request.options, request.safeguards, messages);
    const int status =
        ForEachFile(request, messages, [&](const std::string& file, const auto& options) {
            return conversions.Convert(file, options);
        });
    return conversions.Finish() ? status : kExitFailure;
}

// Where --check or --diff could not write to standard output: tells so, and gives the status.
// The run stops at the first failed write, since every later one would fail as well, and a list
// or a diff with a gap would be taken for the whole.
int OutputFailed(morvantel::MessageSink& messages) {
    std::string text(morvantel::texts::kStandardOutput.Get());
    text += morvantel::texts::kCannotWriteSuffix.Get();
    messages.ShowError(text);
    return kExitTrouble;
}

// Names each file that would change on standard output, one per line, as it is found, so that a
// long check shows its findings while it goes on.
int Check(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    bool outputFailed = false;
    const int status = ForEachFile(
        request, messages,
        [&](const std::string& file, const auto& options) {
            const morvantel::FileVerdict verdict = morvantel::CheckConversion(
                MakeEndpoint(file, morvantel::texts::kStandardInput.Get()), options,
                request.safeguards, messages);
            if (verdict == morvantel::FileVerdict::Changed &&
                !WriteText(StandardText::Output, file + '\n')) {
                outputFailed = true;
            }
            return verdict;
        },
        &outputFailed);
    return outputFailed ? OutputFailed(messages) : status;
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

// Standard output, for the diff's bytes.
class StandardOutputSink final : public morvantel::ByteSink {
public:
    bool Write(std::string_view bytes) override { return WriteText(StandardText::Output, bytes); }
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
    StandardOutputSink out;
    bool outputFailed = false;
    const int status = ForEachFile(
        request, messages,
        [&](const std::string& file, const auto& options) {
            DiffSink sink(file, colour, out);
            const morvantel::FileVerdict verdict = morvantel::PreviewConversion(
                MakeEndpoint(file, morvantel::texts::kStandardInput.Get()), options,
                request.safeguards, messages, sink);
            outputFailed = sink.WriteFailed();
            if (verdict == morvantel::FileVerdict::Failed && !outputFailed) {
                sink.Abandon();
            }
            return verdict;
        },
        &outputFailed);
    return outputFailed ? OutputFailed(messages) : status;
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
    Request request = parsed.request;
    // A folder that could not be read in a walk fails the run as a file would.
    bool walkFailed = false;
#if MORVANTEL_HAVE_LIBGIT2
    // The folders are walked before any file is converted, so that a repository whose rules
    // cannot be used stops the run before it has touched anything.
    if (request.action == Request::Action::InPlace || request.action == Request::Action::Check ||
        request.action == Request::Action::Diff) {
        StderrMessages messages;
        morvantel::cli::tree::FileList list =
            morvantel::cli::tree::ListFiles(request.files, request.excludes, messages);
        if (list.trouble) {
            return kExitTrouble;
        }
        request.files = std::move(list.names);
        request.found = std::move(list.found);
        walkFailed = list.failed;
    }
#endif
    const auto afterWalk = [&](int status) {
        return walkFailed ? std::max(status, kExitFailure) : status;
    };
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
            return afterWalk(ConvertInPlace(request, messages));
        }
        case Request::Action::Check: {
            StderrMessages messages;
            return afterWalk(Check(request, messages));
        }
        case Request::Action::Diff: {
            StderrMessages messages;
            return afterWalk(Diff(request, messages));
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
