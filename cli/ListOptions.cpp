// morvantel-cli-options: prints the options of morvantel-cli's table, one a line, for the build
// script that writes the shell completions and for the test that compares them with --help:
//   NAME[,SHORT] KIND [VALUE-NAME | CHOICE...]
// where KIND is none, value, choice or optional-choice, VALUE-NAME names a chosen value as the
// help does (N, FILE), and the choices are an option's fixed words.
#include <cstdio>
#include <string>

#include "cli/CommandLine.h"

namespace {

std::string_view KindName(morvantel::cli::OptionArgument argument) {
    using morvantel::cli::OptionArgument;
    switch (argument) {
        case OptionArgument::None:
            return "none";
        case OptionArgument::Value:
            return "value";
        case OptionArgument::Choice:
            return "choice";
        case OptionArgument::OptionalChoice:
            return "optional-choice";
    }
    return {};
}

}  // namespace

int main() {
    std::string text;
    for (const morvantel::cli::OptionDescription& option : morvantel::cli::DescribeOptions()) {
        text += option.name;
        if (!option.shortName.empty()) {
            text += ',';
            text += option.shortName;
        }
        text += ' ';
        text += KindName(option.argument);
        if (!option.valueName.empty()) {
            text += ' ';
            text += option.valueName;
        }
        for (std::string_view choice : option.choices) {
            text += ' ';
            text += choice;
        }
        text += '\n';
    }
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
