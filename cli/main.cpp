// morvantel-cli: the converter for scripts and terminals.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Terminal.h"
#include "cli/UnifiedDiff.h"
#include "engine/Forms.h"
#include "engine/files/FileConversion.h"
#include "engine/unicode/CharacterWidth.h"
#include "morvantel/Version.h"
#include "res/Texts.h"

#if defined(_WIN32)
#include "engine/unicode/Utf16.h"
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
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

class StderrMessages final : public morvantel::MessageSink {
public:
    void ShowError(const std::string& text) override {
        // Nothing is left to tell the user with when standard error itself fails.
        WriteText(StandardText::Error, Prefixed(text));
    }
};

morvantel::Endpoint MakeEndpoint(const std::string& operand, std::string_view standardName) {
    if (operand == morvantel::cli::kStandardStream) {
        return morvantel::Endpoint::StandardStream(std::string(standardName));
    }
    return morvantel::Endpoint::Path(operand);
}

// Tells why a file was left alone, which is no failure: the user asked for a whole set of files,
// and these are almost never meant to be converted.
void ShowNote(const std::string& name, morvantel::FileVerdict verdict) {
    std::string text = name;
    text += verdict == morvantel::FileVerdict::NotText ? morvantel::texts::kNotTextSuffix.Get()
                                                       : morvantel::texts::kMakefileSuffix.Get();
    WriteText(StandardText::Error, Prefixed(text));
}

// The options of each file: the command line's, or with --editorconfig those that the
// repository's settings give where the command line did not give them itself.
class OptionsByFile {
public:
    OptionsByFile(const morvantel::cli::Request& request, morvantel::MessageSink& messages)
        : m_request(request), m_messages(messages) {
#if MORVANTEL_HAVE_EDITORCONFIG
        if (request.editorConfig) {
            std::vector<std::string> paths;
            for (const std::string& file : request.files) {
                if (file != morvantel::cli::kStandardStream) {
                    paths.push_back(file);
                }
            }
            m_lookups.emplace(std::move(paths));
        }
#endif
    }

    // The options for file, asked for each file of the request in its order. Nothing where the
    // file is left alone, silently when its settings name no direction and with a message (and
    // failed set) when they cannot be read.
    std::optional<morvantel::ConversionOptions> For([[maybe_unused]] const std::string& file,
                                                    bool& failed) {
        failed = false;
#if MORVANTEL_HAVE_EDITORCONFIG
        if (m_request.editorConfig) {
            return FromEditorConfig(file, failed);
        }
#endif
        return m_request.options;
    }

private:
#if MORVANTEL_HAVE_EDITORCONFIG
    std::optional<morvantel::ConversionOptions> FromEditorConfig(const std::string& file,
                                                                 bool& failed) {
        // Standard input has no place in a tree of folders, so no settings apply to it.
        if (file == morvantel::cli::kStandardStream) {
            return morvantel::cli::OptionsFromProperties({}, m_request.options, m_request.given);
        }
        const morvantel::cli::EditorConfigReader::Result settings = m_lookups->Next();
        if (!settings.ok) {
            using namespace morvantel::texts;
            m_messages.ShowError(
                settings.errorLine > 0
                    ? Format(kEditorConfigBrokenLine.Get(),
                             {file, settings.errorFile, std::to_string(settings.errorLine)})
                : !settings.errorFile.empty()
                    ? Format(kEditorConfigUnreadable.Get(), {file, settings.errorFile})
                    : Format(kEditorConfigUnusableName.Get(), {file}));
            failed = true;
            return std::nullopt;
        }
        return morvantel::cli::OptionsFromProperties(settings.properties, m_request.options,
                                                     m_request.given);
    }

    std::optional<morvantel::cli::EditorConfigLookups> m_lookups;
#endif

    const morvantel::cli::Request& m_request;
    morvantel::MessageSink& m_messages;
};

// Gives each file with its options to convert, which tells what became of it; shows the notes
// for files left alone and gives the exit status: 1 when a file failed, or, where a change is
// what the user looks for, when one would change.
template <typename Convert>
int ForEachFile(const morvantel::cli::Request& request, morvantel::MessageSink& messages,
                Convert convert) {
    const bool changeFails = request.action != morvantel::cli::Request::Action::InPlace;
    int status = 0;
    OptionsByFile optionsByFile(request, messages);
    for (const std::string& file : request.files) {
        bool failed = false;
        const std::optional<morvantel::ConversionOptions> options = optionsByFile.For(file, failed);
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
            case morvantel::FileVerdict::Makefile:
                ShowNote(file, verdict);
                break;
            case morvantel::FileVerdict::Failed:
                status = kExitFailure;
                break;
        }
    }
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

// Names each file that would change on standard output, one per line, as it is found, so that a
// long check shows its findings while it goes on.
int Check(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    return ForEachFile(request, messages, [&](const std::string& file, const auto& options) {
        const morvantel::FileVerdict verdict =
            morvantel::CheckConversion(MakeEndpoint(file, morvantel::texts::kStandardInput.Get()),
                                       options, request.safeguards, messages);
        if (verdict == morvantel::FileVerdict::Changed) {
            WriteText(StandardText::Output, file + '\n');
        }
        return verdict;
    });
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

// Writes, for each file that would change, the diff from its bytes to the converted ones on
// standard output, as it is found. The files are read whole, one at a time.
int Diff(const morvantel::cli::Request& request, morvantel::MessageSink& messages) {
    const morvantel::cli::Colour colour = DiffColour(request.colour);
    morvantel::Preview preview;
    return ForEachFile(request, messages, [&](const std::string& file, const auto& options) {
        const morvantel::FileVerdict verdict =
            morvantel::PreviewConversion(MakeEndpoint(file, morvantel::texts::kStandardInput.Get()),
                                         options, request.safeguards, messages, preview);
        // A diff cut short would be applied as if it were whole, so a failed write is a failure.
        if (verdict == morvantel::FileVerdict::Changed &&
            !WriteText(
                StandardText::Output,
                morvantel::cli::UnifiedDiff(file, preview.original, preview.converted, colour))) {
            return morvantel::FileVerdict::Failed;
        }
        return verdict;
    });
}

// Everything after the program's name, as UTF-8 on every system.
int RunCommandLine(const std::vector<std::string>& arguments) {
    using morvantel::cli::Request;
    // A run stopped by SIGTERM, SIGINT or SIGHUP leaves no temporary file behind.
    morvantel::SignalsRemoveTemporaryFiles();
    morvantel::texts::SetLanguage(morvantel::cli::UserLanguage());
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
    const bool converted =
        morvantel::Convert(MakeEndpoint(request.input, morvantel::texts::kStandardInput.Get()),
                           MakeEndpoint(request.output, morvantel::texts::kStandardOutput.Get()),
                           request.options, messages);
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
