// What the command line asks for, read from its arguments.
#pragma once

#include <string>
#include <vector>

#include "cli/EditorConfig.h"
#include "engine/Conversion.h"
#include "engine/files/FileConversion.h"

namespace morvantel::cli {

// Names the standard input as INPUT or the standard output as OUTPUT.
inline constexpr std::string_view kStandardStream = "-";

// When --diff colours its output: on a terminal unless NO_COLOR is set (Auto), always, or never.
enum class ColourChoice { Auto, Always, Never };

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
};

struct ParseResult {
    bool ok = false;
    Request request;
    std::string error;  // the message for a usage error, when ok is false
};

// Reads the arguments after the program's name. The tab width is accepted by the rules of the
// dialog's field, but read to its end, where the field looks at its first 31 bytes alone; a
// refusal names the option and then gives the field's message.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints.
std::string HelpText();

}  // namespace morvantel::cli
