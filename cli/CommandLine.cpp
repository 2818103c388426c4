#include "cli/CommandLine.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "engine/IntegerField.h"
#include "engine/TabStopField.h"
#include "res/Texts.h"

namespace morvantel::cli {
namespace {

// The result keeps ok at its default of false, so the request in it holds only defaults and is not
// meant to be used.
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

// Reads the list of tab stops that follows option (-t or --tabs, as the user spelt it), as GNU
// expand spells it. A lone number is a tab width as -w takes it, by the same bounds; a list takes
// the place of the width. A refusal names the option.
std::optional<std::string> ReadTabStops(std::string_view option, std::string_view text,
                                        ConversionOptions& options) {
    const std::optional<TabStopField> field = ParseTabStopField(text);
    if (!field) {
        return texts::Format(texts::kTabWidthInvalid.Get(), {option, texts::kTabStopsRule.Get()});
    }
    if (field->width) {
        if (*field->width < kMinTabWidth || *field->width > kMaxTabWidth) {
            return texts::Format(texts::kTabWidthInvalid.Get(),
                                 {option, FormatRangePrompt(kMinTabWidth, kMaxTabWidth)});
        }
        options.tabWidth = *field->width;
    }
    options.tabStops = field->stops;
    return std::nullopt;
}

// The modes of a command line as bits, so that an option's row lists the modes that take it.
using Modes = unsigned;
constexpr Modes kConvertMode = 1u << 0;  // INPUT OUTPUT
constexpr Modes kInPlaceMode = 1u << 1;
constexpr Modes kCheckMode = 1u << 2;
constexpr Modes kDiffMode = 1u << 3;
constexpr Modes kFileModes = kInPlaceMode | kCheckMode | kDiffMode;
constexpr Modes kEveryMode = kConvertMode | kFileModes;

// What the parser gathers while it reads the arguments: the request, and the modes asked for,
// which are settled only once every argument has been read.
struct ParseState {
    Request request;
    bool inPlace = false;
    bool check = false;
    bool diff = false;
};

// What an option of no value, or one of an option's fixed words, does.
using Set = void (*)(ParseState& state);

// What an option of a chosen value does with it: spelt is the option as the user wrote it
// without its value (-w for -w8). A refusal is the message for the usage error.
using Apply = std::optional<std::string> (*)(ParseState& state, std::string_view spelt,
                                             std::string_view value);

// One of an option's fixed words and what it does.
struct Choice {
    std::string_view word;
    Set set;
};

// One option of the command line. The parser, the checks of which modes take an option and the
// list that the completions are made from all read this row, so that adding an option is adding
// its row and what it does. Rows are made by Flag, Valued and Words below and refined by the
// members that return a changed copy, so that each row says only what sets it apart.
struct OptionRow {
    std::string_view name;       // the long spelling
    std::string_view shortName;  // a one-letter spelling, or empty
    OptionArgument argument = OptionArgument::None;
    std::string_view valueName;       // Value: the value's name in the help
    std::span<const Choice> choices;  // Choice and OptionalChoice
    std::string_view bareChoice;      // OptionalChoice: the word that the option alone means
    // Value: the message for a missing value; Choice and OptionalChoice: the one for a word that
    // is none of the choices. "%1" is the argument as the user wrote it.
    const texts::Text* valueMessage = nullptr;
    Set set = nullptr;      // None
    Apply apply = nullptr;  // Value
    Modes modes = kEveryMode;
    // The message when the option comes in a mode that does not take it.
    const texts::Text* refusal = nullptr;
    // Whether this build takes the option at all.
    bool available = true;

    constexpr OptionRow Short(std::string_view letter) const {
        OptionRow row = *this;
        row.shortName = letter;
        return row;
    }
    // The option alone means word, as if written --name=word.
    constexpr OptionRow Bare(std::string_view word) const {
        OptionRow row = *this;
        row.argument = OptionArgument::OptionalChoice;
        row.bareChoice = word;
        return row;
    }
    // Only the modes given take the option; in another, message refuses it.
    constexpr OptionRow Only(Modes taking, const texts::Text& message) const {
        OptionRow row = *this;
        row.modes = taking;
        row.refusal = &message;
        return row;
    }
    constexpr OptionRow Available(bool built) const {
        OptionRow row = *this;
        row.available = built;
        return row;
    }
};

// An option of no value.
constexpr OptionRow Flag(std::string_view name, Set set) {
    OptionRow row;
    row.name = name;
    row.set = set;
    return row;
}

// An option of a value the user chooses, named valueName in the help; missing is the message
// when the command line ends before the value.
constexpr OptionRow Valued(std::string_view name, std::string_view valueName,
                           const texts::Text& missing, Apply apply) {
    OptionRow row;
    row.name = name;
    row.argument = OptionArgument::Value;
    row.valueName = valueName;
    row.valueMessage = &missing;
    row.apply = apply;
    return row;
}

// An option of fixed words; refused is the message for any other, which lists them.
constexpr OptionRow Words(std::string_view name, std::span<const Choice> choices,
                          const texts::Text& refused) {
    OptionRow row;
    row.name = name;
    row.argument = OptionArgument::Choice;
    row.choices = choices;
    row.valueMessage = &refused;
    return row;
}

constexpr Choice kEolWords[] = {
    {"crlf",
     [](ParseState& state) {
         state.request.options.lineEnding = LineEnding::CrLf;
         state.request.options.endOfFileMark = EndOfFileMark::EndsInput;
         state.request.given.lineEnding = true;
     }},
    {"lf",
     [](ParseState& state) {
         state.request.options.lineEnding = LineEnding::Lf;
         state.request.options.endOfFileMark = EndOfFileMark::EndsInput;
         state.request.given.lineEnding = true;
     }},
    {"keep",
     [](ParseState& state) {
         state.request.options.lineEnding = LineEnding::Keep;
         state.request.options.endOfFileMark = EndOfFileMark::Ordinary;
         state.request.given.lineEnding = true;
     }},
};

constexpr Choice kScopeWords[] = {
    {"all",
     [](ParseState& state) {
         state.request.options.scope = Scope::All;
         state.request.given.scope = true;
     }},
    {"indent",
     [](ParseState& state) {
         state.request.options.scope = Scope::Indent;
         state.request.given.scope = true;
     }},
    {"alignment",
     [](ParseState& state) {
         state.request.options.scope = Scope::Alignment;
         state.request.given.scope = true;
     }},
};

constexpr Choice kColumnsWords[] = {
    {"bytes",
     [](ParseState& state) {
         state.request.options.columns = ColumnModel::Bytes;
         state.request.given.columns = true;
     }},
    {"utf-8",
     [](ParseState& state) {
         state.request.options.columns = ColumnModel::Utf8;
         state.request.given.columns = true;
     }},
    {"utf-8-cjk",
     [](ParseState& state) {
         state.request.options.columns = ColumnModel::Utf8Cjk;
         state.request.given.columns = true;
     }},
};

constexpr Choice kColorWords[] = {
    {"auto", [](ParseState& state) { state.request.colour = ColourChoice::Auto; }},
    {"always", [](ParseState& state) { state.request.colour = ColourChoice::Always; }},
    {"never", [](ParseState& state) { state.request.colour = ColourChoice::Never; }},
};

constexpr Choice kOutputFormatWords[] = {
    {"names", [](ParseState& state) { state.request.outputFormat = OutputFormat::Names; }},
    {"gcc", [](ParseState& state) { state.request.outputFormat = OutputFormat::Gcc; }},
    {"github", [](ParseState& state) { state.request.outputFormat = OutputFormat::Github; }},
    {"json", [](ParseState& state) { state.request.outputFormat = OutputFormat::Json; }},
};

// A file name that follows option, which must not be empty: no file has that name.
std::optional<std::string> ReadFileName(std::string_view option, std::string_view value,
                                        std::optional<std::string>& name) {
    if (value.empty()) {
        return texts::Format(texts::kFileNameMissing.Get(), {option});
    }
    name = std::string(value);
    return std::nullopt;
}

// The options. Where several come in a mode that does not take them, the first row's refusal
// is the one told.
constexpr OptionRow kOptions[] = {
    Flag("--help", [](ParseState& state) { state.request.action = Request::Action::ShowHelp; })
        .Short("-h"),
    Flag("--version",
         [](ParseState& state) { state.request.action = Request::Action::ShowVersion; }),
    Flag("--in-place", [](ParseState& state) { state.inPlace = true; }),
    Flag("--check", [](ParseState& state) { state.check = true; }),
    Flag("--diff", [](ParseState& state) { state.diff = true; }),
    Flag("--to-spaces",
         [](ParseState& state) {
             state.request.options.direction = Direction::TabToSpace;
             state.request.given.direction = true;
         }),
    Flag("--to-tabs",
         [](ParseState& state) {
             state.request.options.direction = Direction::SpaceToTab;
             state.request.given.direction = true;
         }),
    Flag("--dialog-rule",
         [](ParseState& state) { state.request.options.spaceToTabRule = SpaceToTabRule::Dialog; }),
    Valued("--tab-width", "N", texts::kTabWidthMissing,
           [](ParseState& state, std::string_view spelt,
              std::string_view value) -> std::optional<std::string> {
               if (auto error = ReadTabWidth(spelt, value, state.request.options.tabWidth)) {
                   return error;
               }
               state.request.options.tabStops = {};  // the last of -w and -t counts
               state.request.given.tabWidth = true;
               return std::nullopt;
           })
        .Short("-w"),
    Valued("--tabs", "LIST", texts::kTabStopsMissing,
           [](ParseState& state, std::string_view spelt,
              std::string_view value) -> std::optional<std::string> {
               if (auto error = ReadTabStops(spelt, value, state.request.options)) {
                   return error;
               }
               state.request.given.tabWidth = true;
               return std::nullopt;
           })
        .Short("-t"),
    Valued("--from-width", "A", texts::kFromWidthMissing,
           [](ParseState& state, std::string_view spelt, std::string_view value) {
               return ReadTabWidth(spelt, value, state.request.options.fromWidth);
           }),
    Words("--eol", kEolWords, texts::kEolChoices),
    Words("--scope", kScopeWords, texts::kScopeChoices),
    Words("--columns", kColumnsWords, texts::kColumnsChoices),
    Flag("--force", [](ParseState& state) { state.request.safeguards = Safeguards::Off; })
        .Only(kFileModes, texts::kForceAlone),
    // A check takes --color and does nothing with it, so that one list of options can serve a
    // hook that checks and one that shows the diff.
    Words("--color", kColorWords, texts::kColorChoices)
        .Bare("always")
        .Only(kCheckMode | kDiffMode, texts::kColorAlone),
    Flag("--editorconfig", [](ParseState& state) { state.request.editorConfig = true; })
        .Available(MORVANTEL_HAVE_EDITORCONFIG),
    Valued("--files0-from", "FILE", texts::kFileNameMissing,
           [](ParseState& state, std::string_view spelt,
              std::string_view value) -> std::optional<std::string> {
               return ReadFileName(spelt, value, state.request.filesFrom);
           })
        .Only(kFileModes, texts::kFilesFromAlone),
    Valued("--stdin-filename", "NAME", texts::kFileNameMissing,
           [](ParseState& state, std::string_view spelt,
              std::string_view value) -> std::optional<std::string> {
               return ReadFileName(spelt, value, state.request.standardInputName);
           })
        .Only(kConvertMode | kCheckMode | kDiffMode, texts::kStdinFilenameAlone),
    Words("--output-format", kOutputFormatWords, texts::kOutputFormatChoices)
        .Only(kCheckMode, texts::kOutputFormatAlone),
    Flag("--null", [](ParseState& state) { state.request.nullTerminated = true; })
        .Short("-z")
        .Only(kCheckMode, texts::kNullAlone),
    // Matched by libgit2's pathspecs, as folders are walked through it.
    Valued("--exclude", "PATTERN", texts::kExcludeMissing,
           [](ParseState& state, std::string_view,
              std::string_view pattern) -> std::optional<std::string> {
               state.request.excludes.emplace_back(pattern);
               return std::nullopt;
           })
        .Only(kFileModes, texts::kExcludeAlone)
        .Available(MORVANTEL_HAVE_LIBGIT2),
    Valued("--jobs", "N", texts::kJobsInvalid,
           [](ParseState& state, std::string_view spelt,
              std::string_view value) -> std::optional<std::string> {
               const std::optional<int> jobs = ParseWholeInteger(value);
               if (!jobs || *jobs < 0) {
                   return texts::Format(texts::kJobsInvalid.Get(), {spelt});
               }
               state.request.jobs = static_cast<unsigned>(*jobs);
               return std::nullopt;
           })
        .Short("-j")
        .Only(kFileModes, texts::kJobsAlone),
};

// An argument read as an option: its row, the option as the user wrote it without its value,
// and the value that came in the same word, if any.
struct OptionMatch {
    const OptionRow* row = nullptr;
    std::string_view spelt;
    std::optional<std::string_view> value;
    // A word that starts with the name of an option of fixed words but is none of its spellings
    // (--eolcrlf): told the choices, as a misspelt value would be.
    bool misspelt = false;
};

// Finds the option that arg spells. Whole spellings are looked for first, so that no option's
// name is taken for the start of another's.
OptionMatch FindOption(std::string_view arg) {
    for (const OptionRow& row : kOptions) {
        if (row.available &&
            (arg == row.name || (!row.shortName.empty() && arg == row.shortName))) {
            return {&row, arg, std::nullopt};
        }
    }
    for (const OptionRow& row : kOptions) {
        if (!row.available || row.argument == OptionArgument::None) {
            continue;
        }
        if (arg.starts_with(row.name) && arg.size() > row.name.size() &&
            arg[row.name.size()] == '=') {
            return {&row, row.name, arg.substr(row.name.size() + 1)};
        }
        // A one-letter option takes its value in the same word as well: -w8.
        if (row.argument == OptionArgument::Value && !row.shortName.empty() &&
            arg.starts_with(row.shortName)) {
            return {&row, row.shortName, arg.substr(row.shortName.size())};
        }
    }
    for (const OptionRow& row : kOptions) {
        if (row.available && !row.choices.empty() && arg.starts_with(row.name)) {
            return {&row, arg, std::nullopt, true};
        }
    }
    return {};
}

// The word among row's choices, or nothing.
const Choice* FindChoice(const OptionRow& row, std::string_view word) {
    for (const Choice& choice : row.choices) {
        if (choice.word == word) {
            return &choice;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<OptionDescription> DescribeOptions() {
    std::vector<OptionDescription> options;
    for (const OptionRow& row : kOptions) {
        if (!row.available) {
            continue;
        }
        OptionDescription option{row.name, row.shortName, row.argument, row.valueName, {}};
        for (const Choice& choice : row.choices) {
            option.choices.push_back(choice.word);
        }
        options.push_back(std::move(option));
    }
    return options;
}

std::optional<std::string> RefuseFiles(const Request& request,
                                       const std::vector<std::string>& files) {
    const bool standardInput =
        std::find(files.begin(), files.end(), kStandardStream) != files.end();
    if (standardInput && request.action == Request::Action::InPlace) {
        return std::string(texts::kInPlaceStandardInput.Get());
    }
    if (standardInput && request.filesFrom == kStandardStream) {
        return std::string(texts::kStandardInputInList.Get());
    }
    if (!standardInput && request.standardInputName) {
        return std::string(texts::kStdinFilenameUnused.Get());
    }
    return std::nullopt;
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    ParseState state;
    Request& request = state.request;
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
    // Which rows the command line used, for the checks of the modes that take them.
    bool used[std::size(kOptions)] = {};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded || arg == kStandardStream || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionMatch match = FindOption(arg);
        if (match.row == nullptr) {
            return Fail(texts::Format(texts::kUnknownOption.Get(), {arg}));
        }
        const OptionRow& row = *match.row;
        used[static_cast<std::size_t>(&row - kOptions)] = true;
        std::optional<std::string> error;
        switch (row.argument) {
            case OptionArgument::None:
                row.set(state);
                break;
            case OptionArgument::Value:
                if (match.value) {
                    error = row.apply(state, match.spelt, *match.value);
                } else if (i + 1 == arguments.size()) {
                    error = texts::Format(row.valueMessage->Get(), {arg});
                } else {
                    error = row.apply(state, match.spelt, arguments[++i]);
                }
                break;
            case OptionArgument::Choice:
            case OptionArgument::OptionalChoice: {
                const bool bare = !match.value && !match.misspelt &&
                                  row.argument == OptionArgument::OptionalChoice;
                const Choice* choice = match.value
                                           ? FindChoice(row, *match.value)
                                           : (bare ? FindChoice(row, row.bareChoice) : nullptr);
                if (choice == nullptr) {
                    error = texts::Format(row.valueMessage->Get(), {arg});
                } else {
                    choice->set(state);
                }
                break;
            }
        }
        if (error) {
            return Fail(std::move(*error));
        }
    }

    // --help and --version answer whatever else the command line asks for.
    if (request.action == Request::Action::ShowHelp ||
        request.action == Request::Action::ShowVersion) {
        return Succeed(std::move(request));
    }
    ConversionOptions& options = request.options;
    if (!options.tabStops.Empty() && options.spaceToTabRule == SpaceToTabRule::Dialog) {
        return Fail(std::string(texts::kTabStopsWithDialogRule.Get()));
    }
    if (options.fromWidth != 0) {
        // Re-indentation changes the leading blanks alone, at one width, by its own rule.
        if (request.given.scope) {
            return Fail(std::string(texts::kFromWidthWithScope.Get()));
        }
        if (options.spaceToTabRule == SpaceToTabRule::Dialog) {
            return Fail(std::string(texts::kFromWidthWithDialogRule.Get()));
        }
        if (!options.tabStops.Empty()) {
            return Fail(std::string(texts::kFromWidthWithList.Get()));
        }
        options.scope = Scope::Indent;
        request.given.scope = true;
    }
    const bool inPlace = state.inPlace;
    const bool check = state.check;
    const bool diff = state.diff;
    if (inPlace && check) {
        return Fail(std::string(texts::kInPlaceWithCheck.Get()));
    }
    if (diff && (inPlace || check)) {
        return Fail(std::string(texts::kDiffWithOthers.Get()));
    }
    const Modes mode = inPlace ? kInPlaceMode
                       : check ? kCheckMode
                       : diff  ? kDiffMode
                               : kConvertMode;
    for (std::size_t row = 0; row < std::size(kOptions); ++row) {
        if (used[row] && (kOptions[row].modes & mode) == 0) {
            return Fail(std::string(kOptions[row].refusal->Get()));
        }
    }
    if (request.nullTerminated && request.outputFormat != OutputFormat::Names) {
        return Fail(std::string(texts::kNullAlone.Get()));
    }
    if (mode != kConvertMode) {
        request.action = inPlace ? Request::Action::InPlace
                         : check ? Request::Action::Check
                                 : Request::Action::Diff;
        // A file converted into itself, or compared with what it would become, is taken to its
        // last byte: a 0x1A there is data that must not be lost, and --eol or end_of_line only
        // say how its line ends are written.
        request.options.endOfFileMark = EndOfFileMark::Ordinary;
        // The list's names are read once the program runs; an empty list is no mistake (a
        // search that found nothing), but names beside it are, as GNU du and wc have it.
        if (request.filesFrom) {
            if (!operands.empty()) {
                return Fail(texts::Format(texts::kFilesFromWithNames.Get(), {operands[0]}));
            }
            return Succeed(std::move(request));
        }
        if (operands.empty()) {
            return Fail(std::string(inPlace ? texts::kNoFilesToConvert.Get()
                                            : texts::kNoFilesToCheck.Get()));
        }
        if (std::optional<std::string> error = RefuseFiles(request, operands)) {
            return Fail(std::move(*error));
        }
        request.files = std::move(operands);
    } else {
        if (operands.size() < 2) {
            return Fail(std::string(texts::kNoInputOutput.Get()));
        }
        if (operands.size() > 2) {
            return Fail(texts::Format(texts::kExtraArgument.Get(), {operands[2]}));
        }
        // Standard input with a name is read as a file of that name would be, which only a
        // conversion to standard output can pass on unchanged where it is left alone.
        if (request.standardInputName &&
            (operands[0] != kStandardStream || operands[1] != kStandardStream)) {
            return Fail(std::string(texts::kStdinFilenameUnused.Get()));
        }
        request.input = operands[0];
        request.output = operands[1];
    }
    return Succeed(std::move(request));
}

std::string HelpText() { return std::string(texts::kCommandLineHelp.Get()); }

}  // namespace morvantel::cli
