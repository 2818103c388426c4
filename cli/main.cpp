// morvantel-cli: the converter for scripts and terminals.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "engine/FileConversion.h"
#include "morvantel/Version.h"
#include "res/Texts.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kProgram = "morvantel-cli";

class StderrMessages final : public morvantel::MessageSink {
public:
    void ShowError(const std::string& text) override {
        std::cerr << kProgram << ": " << text << '\n';
    }
};

morvantel::Endpoint MakeEndpoint(const std::string& operand, int standardFd,
                                 std::string_view standardName) {
    if (operand == morvantel::cli::kStandardStream) {
        return morvantel::Endpoint::Descriptor(standardFd, std::string(standardName));
    }
    return morvantel::Endpoint::Path(operand);
}

}  // namespace

int main(int argc, char** argv) {
    using morvantel::cli::Request;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const morvantel::cli::ParseResult parsed = morvantel::cli::ParseCommandLine(arguments);
    if (!parsed.ok) {
        std::cerr << kProgram << ": " << parsed.error << '\n'
                  << "詳しくは '" << kProgram << " --help' を実行してください。\n";
        return kExitUsage;
    }
    const Request& request = parsed.request;
    switch (request.action) {
        case Request::Action::ShowHelp:
            std::cout << morvantel::cli::HelpText();
            return std::cout.flush() ? 0 : kExitFailure;
        case Request::Action::ShowVersion:
            std::cout << kProgram << ' ' << morvantel::version::kVersion << '\n';
            return std::cout.flush() ? 0 : kExitFailure;
        case Request::Action::Convert:
            break;
    }

    StderrMessages messages;
    const bool converted = morvantel::Convert(
        MakeEndpoint(request.input, STDIN_FILENO, morvantel::texts::kStandardInput),
        MakeEndpoint(request.output, STDOUT_FILENO, morvantel::texts::kStandardOutput),
        request.options, messages);
    return converted ? 0 : kExitFailure;
}
