// What the command line asks for, read from its arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/EditorConfig.h"
#include "engine/Conversion.h"
#include "engine/files/FileConversion.h"

namespace morvantel::cli {

// Names the standard input as INPUT or the standard output as OUTPUT.
inline constexpr std::string_view kStandardStream = "-";

// When --diff colours its output: on a terminal unless NO_COLOR is set (Auto), always, or never.
enum class ColourChoice { Auto, Always, Never };

// How --check tells what would change: the name of each file that would (Names), or one record
// for each line that would, in the form that compilers (Gcc), GitHub Actions' workflow commands
// (Github) or JSON lines (Json) give.
enum class OutputFormat { Names, Gcc, Github, Json };

struct Request {
    enum class Action {
        Convert,  // input into output
        InPlace,  // each of files into itself
        Check,    // tell which of files would change
        Diff,     // show how each of files would change
        ShowHelp,
        ShowVersion,
    };

    Action action = Action::Convert;
    // Line ends are kept in every mode unless --eol asks otherwise, so that a file changes in its
    // blanks alone. A 0x1A is ordinary text but where --eol=crlf or --eol=lf asks INPUT OUTPUT for
    // the dialog's text mode, which stops reading at it; InPlace, Check and Diff always take a
    // file to its last byte.
    ConversionOptions options;
    std::string input;                         // Convert
    std::string output;                        // Convert
    std::vector<std::string> files;            // InPlace, Check and Diff
    ColourChoice colour = ColourChoice::Auto;  // Diff
    // InPlace, Check and Diff: how many files are converted or checked at once; 0 for as many as
    // the process has processors. The output and the exit status are the same for any number.
    unsigned jobs = 0;
    // InPlace, Check and Diff: each file's options come from the .editorconfig files that apply
    // to it, where the command line did not give them itself.
    bool editorConfig = false;
    GivenOptions given;
    Safeguards safeguards = Safeguards::On;
    // InPlace, Check and Diff: the files are the names in this list, each ended by a NUL, read
    // from it (standard input for "-") before anything is converted; files is then empty.
    std::optional<std::string> filesFrom;
    // The name that standard input stands for: in messages and diff headers, and for its
    // .editorconfig settings and the safeguards' makefile and not-text rules.
    std::optional<std::string> standardInputName;
    OutputFormat outputFormat = OutputFormat::Names;  // Check
    bool nullTerminated = false;                      // Check: each name ends in a NUL
    // InPlace, Check and Diff: git pathspecs of the files to leave out (--exclude), and, once the
    // folders among files have been walked, whether a walk found each file rather than the
    // command line naming it.
    std::vector<std::string> excludes;
    std::vector<bool> found;
    // For each file a walk found, its identity where the walk could tell it.
    std::vector<std::optional<FileIdentity>> identities;
};

struct ParseResult {
    bool ok = false;
    Request request;
    std::string error;  // the message for a usage error, when ok is false
};

// How an option takes its value, as the parser reads it and the completions offer it.
enum class OptionArgument {
    None,            // --force; "--force=x" is no spelling of it
    Value,           // a value the user chooses: --tab-width=N or --tab-width N, -w N or -wN
    Choice,          // one of fixed words, in the same word: --eol=keep
    OptionalChoice,  // as Choice, or the option alone for one of its words: --color
};

// One option as the command line's table holds it, for the programs that describe or complete
// the command line: its spellings, how it takes a value, the value's name in the help (N) or
// its fixed words.
struct OptionDescription {
    std::string_view name;       // the long spelling, "--tab-width"
    std::string_view shortName;  // "-w", or empty
    OptionArgument argument = OptionArgument::None;
    std::string_view valueName;  // Value only
    std::vector<std::string_view> choices;
};

// Every option that this build's command line takes, in the order of its table.
std::vector<OptionDescription> DescribeOptions();

// Reads the arguments after the program's name. The tab width is accepted by the rules of the
// dialog's field, but read to its end, where the field looks at its first 31 bytes alone; a
// refusal names the option and then gives the field's message.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The usage error, if any, in the files of an InPlace, Check or Diff request, whether they came
// as operands or from the list of --files0-from: standard input in place, standard input among
// names read from it, or a name for standard input where none of the files is "-".
std::optional<std::string> RefuseFiles(const Request& request,
                                       const std::vector<std::string>& files);

// The text that --help prints.
std::string HelpText();

}  // namespace morvantel::cli
