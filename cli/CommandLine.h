// What the command line asks for, read from its arguments.
#pragma once

#include <string>
#include <vector>

#include "engine/TextConversion.h"

namespace morvantel::cli {

// Names the standard input as INPUT or the standard output as OUTPUT.
inline constexpr std::string_view kStandardStream = "-";

struct Request {
    enum class Action { Convert, ShowHelp, ShowVersion };

    Action action = Action::Convert;
    ConversionOptions options;
    std::string input;
    std::string output;
};

struct ParseResult {
    bool ok = false;
    Request request;
    std::string error;  // the message for a usage error, when ok is false
};

// Reads the arguments after the program's name. The tab width is accepted by exactly the rules
// of the dialog's field, with the same two messages.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints.
std::string HelpText();

}  // namespace morvantel::cli
