#include "cli/CommandLine.h"

#include <optional>
#include <string_view>

#include "engine/IntegerField.h"
#include "res/Texts.h"

namespace morvantel::cli {
namespace {

ParseResult Fail(std::string message) {
    ParseResult result;
    result.error = std::move(message);
    return result;
}

ParseResult Succeed(Request request) {
    ParseResult result;
    result.ok = true;
    result.request = std::move(request);
    return result;
}

// Reads the tab width that follows option (the option as the user spelt it, without a value) by
// the dialog field's rules, but all of it. A refusal gives the field's message behind the option's
// name, so that the user knows which value was wrong.
std::optional<std::string> ReadTabWidth(std::string_view option, std::string_view text,
                                        int& tabWidth) {
    const std::optional<int> value = ParseWholeInteger(text);
    if (!value) {
        return texts::Format(texts::kTabWidthInvalid.Get(), {option, texts::kPromptInteger.Get()});
    }
    if (*value < kMinTabWidth || *value > kMaxTabWidth) {
        return texts::Format(texts::kTabWidthInvalid.Get(),
                             {option, FormatRangePrompt(kMinTabWidth, kMaxTabWidth)});
    }
    tabWidth = *value;
    return std::nullopt;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    Request request;
    // A command line changes blanks alone unless told otherwise; only --eol=crlf or --eol=lf asks
    // for the dialog's text mode, and INPUT OUTPUT then stops at a 0x1A as the dialog does.
    request.options.lineEnding = LineEnding::Keep;
    request.options.endOfFileMark = EndOfFileMark::Ordinary;
    // The dialog's rule leaves TAB, SPACE, TAB where a second run writes TAB, TAB; a command line
    // that fixes files and then checks them needs a result that the same options leave alone, so
    // it compresses by every stop a run reaches unless --dialog-rule asks for the dialog's bytes.
    request.options.spaceToTabRule = SpaceToTabRule::EveryStop;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool inPlace = false;
    bool check = false;
    bool diff = false;
    std::optional<ColourChoice> colour;
    bool force = false;
    bool editorConfig = false;
    GivenOptions& given = request.given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded || arg == kStandardStream || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        std::optional<std::string> widthText;
        std::string_view widthOption = arg;
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            request.action = Request::Action::ShowHelp;
        } else if (arg == "--version") {
            request.action = Request::Action::ShowVersion;
        } else if (arg == "--in-place") {
            inPlace = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--diff") {
            diff = true;
        } else if (arg == "--color" || arg == "--color=always") {
            colour = ColourChoice::Always;
        } else if (arg == "--color=auto") {
            colour = ColourChoice::Auto;
        } else if (arg == "--color=never") {
            colour = ColourChoice::Never;
        } else if (arg.starts_with("--color")) {
            return Fail(texts::Format(texts::kColorChoices.Get(), {arg}));
        } else if (MORVANTEL_HAVE_EDITORCONFIG && arg == "--editorconfig") {
            editorConfig = true;
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--to-spaces") {
            request.options.direction = Direction::TabToSpace;
            given.direction = true;
        } else if (arg == "--to-tabs") {
            request.options.direction = Direction::SpaceToTab;
            given.direction = true;
        } else if (arg == "--dialog-rule") {
            request.options.spaceToTabRule = SpaceToTabRule::Dialog;
        } else if (arg == "--eol=crlf") {
            request.options.lineEnding = LineEnding::CrLf;
            request.options.endOfFileMark = EndOfFileMark::EndsInput;
            given.lineEnding = true;
        } else if (arg == "--eol=lf") {
            request.options.lineEnding = LineEnding::Lf;
            request.options.endOfFileMark = EndOfFileMark::EndsInput;
            given.lineEnding = true;
        } else if (arg == "--eol=keep") {
            request.options.lineEnding = LineEnding::Keep;
            request.options.endOfFileMark = EndOfFileMark::Ordinary;
            given.lineEnding = true;
        } else if (arg == "--scope=all") {
            request.options.scope = Scope::All;
            given.scope = true;
        } else if (arg == "--scope=indent") {
            request.options.scope = Scope::Indent;
            given.scope = true;
        } else if (arg == "--scope=alignment") {
            request.options.scope = Scope::Alignment;
            given.scope = true;
        } else if (arg == "--columns=bytes") {
            request.options.columns = ColumnModel::Bytes;
            given.columns = true;
        } else if (arg == "--columns=utf-8") {
            request.options.columns = ColumnModel::Utf8;
            given.columns = true;
        } else if (arg == "--columns=utf-8-cjk") {
            request.options.columns = ColumnModel::Utf8Cjk;
            given.columns = true;
        } else if (arg.starts_with("--columns")) {
            return Fail(texts::Format(texts::kColumnsChoices.Get(), {arg}));
        } else if (arg.starts_with("--scope")) {
            return Fail(texts::Format(texts::kScopeChoices.Get(), {arg}));
        } else if (arg.starts_with("--eol")) {
            return Fail(texts::Format(texts::kEolChoices.Get(), {arg}));
        } else if (arg == "-j" || arg == "--jobs" || arg.starts_with("--jobs=") ||
                   arg.starts_with("-j")) {
            const bool separate = arg == "-j" || arg == "--jobs";
            const std::string_view option = arg.starts_with("--") ? "--jobs" : "-j";
            if (separate && i + 1 == arguments.size()) {
                return Fail(texts::Format(texts::kJobsInvalid.Get(), {option}));
            }
            const std::string text =
                separate ? arguments[++i]
                         : arg.substr(option.size() + (arg.starts_with("--") ? 1 : 0));
            const std::optional<int> jobs = ParseWholeInteger(text);
            if (!jobs || *jobs < 0) {
                return Fail(texts::Format(texts::kJobsInvalid.Get(), {option}));
            }
            request.jobs = static_cast<unsigned>(*jobs);
        } else if (arg.starts_with("--tab-width=")) {
            widthOption = "--tab-width";
            widthText = arg.substr(widthOption.size() + 1);
        } else if (arg == "-w" || arg == "--tab-width") {
            if (i + 1 == arguments.size()) {
                return Fail(texts::Format(texts::kTabWidthMissing.Get(), {arg}));
            }
            widthText = arguments[++i];
        } else if (arg.starts_with("-w")) {
            widthOption = "-w";
            widthText = arg.substr(widthOption.size());
        } else {
            return Fail(texts::Format(texts::kUnknownOption.Get(), {arg}));
        }
        if (widthText) {
            if (auto error = ReadTabWidth(widthOption, *widthText, request.options.tabWidth)) {
                return Fail(std::move(*error));
            }
            given.tabWidth = true;
        }
    }

    // --help and --version answer whatever else the command line asks for.
    if (request.action == Request::Action::ShowHelp ||
        request.action == Request::Action::ShowVersion) {
        return Succeed(std::move(request));
    }
    if (inPlace && check) {
        return Fail(std::string(texts::kInPlaceWithCheck.Get()));
    }
    if (diff && (inPlace || check)) {
        return Fail(std::string(texts::kDiffWithOthers.Get()));
    }
    if (force && !inPlace && !check && !diff) {
        return Fail(std::string(texts::kForceAlone.Get()));
    }
    // A check takes --color and does nothing with it, so that one list of options can serve a
    // hook that checks and one that shows the diff.
    if (colour && !diff && !check) {
        return Fail(std::string(texts::kColorAlone.Get()));
    }
    if (editorConfig && !inPlace && !check && !diff) {
        return Fail(std::string(texts::kEditorConfigAlone.Get()));
    }
    request.editorConfig = editorConfig;
    if (request.action == Request::Action::Convert && (inPlace || check || diff)) {
        request.action = inPlace ? Request::Action::InPlace
                         : check ? Request::Action::Check
                                 : Request::Action::Diff;
        request.colour = colour.value_or(ColourChoice::Auto);
        if (operands.empty()) {
            return Fail(std::string(inPlace ? texts::kNoFilesToConvert.Get()
                                            : texts::kNoFilesToCheck.Get()));
        }
        if (inPlace) {
            for (const std::string& operand : operands) {
                if (operand == kStandardStream) {
                    return Fail(std::string(texts::kInPlaceStandardInput.Get()));
                }
            }
        }
        // A file converted into itself, or compared with what it would become, is taken to its
        // last byte: a 0x1A there is data that must not be lost, and --eol or end_of_line only
        // say how its line ends are written.
        request.options.endOfFileMark = EndOfFileMark::Ordinary;
        request.safeguards = force ? Safeguards::Off : Safeguards::On;
        request.files = std::move(operands);
    } else if (request.action == Request::Action::Convert) {
        if (operands.size() < 2) {
            return Fail(std::string(texts::kNoInputOutput.Get()));
        }
        if (operands.size() > 2) {
            return Fail(texts::Format(texts::kExtraArgument.Get(), {operands[2]}));
        }
        request.input = operands[0];
        request.output = operands[1];
    }
    return Succeed(std::move(request));
}

std::string HelpText() { return std::string(texts::kCommandLineHelp.Get()); }

}  // namespace morvantel::cli
