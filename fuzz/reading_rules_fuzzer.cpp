// The reading rules of the program's text files: CR LF and a lone LF end a line, a CR not
// followed by LF is an ordinary byte, 0x1A ends the input, zero bytes are text. Each input byte
// is mapped onto a small alphabet in which those bytes are common, so that they meet in every
// order. The conversion is checked through the stream against a decoding written here, and
// through real files against the reference.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/ConvertStream.h"
#include "engine/files/FileConversion.h"
#include "engine/plain/LineRule.h"
#include "engine/plain/Reference.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/StringStreams.h"

namespace {

using namespace morvantel;
using morvantel::fuzz::Require;
using morvantel::testsupport::ChunkedSource;
using morvantel::testsupport::CycledReads;
using morvantel::testsupport::StringSink;

// Line by line, without the engine's own decoding: cut at the first 0x1A where it ends the input,
// take a CR before an LF into the line end, convert each line, and end each line as asked
// or as it was read.
std::string ConvertByModel(std::string text, const ConversionOptions& options) {
    const bool keep = options.lineEnding == LineEnding::Keep;
    if (options.endOfFileMark == EndOfFileMark::EndsInput) {
        text = text.substr(0, text.find('\x1A'));
    }
    std::string result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        std::string line = text.substr(start, lf - start);
        const bool readAsCrLf = lf != std::string::npos && line.ends_with('\r');
        if (readAsCrLf) {
            line.pop_back();
        }
        if (options.direction == Direction::TabToSpace) {
            ExpandTabs(line, options.tabWidth);
        } else if (options.spaceToTabRule == SpaceToTabRule::EveryStop) {
            CompressBlanks(line, options.tabWidth);
        } else {
            CompressSpaces(line, options.tabWidth);
        }
        result += line;
        if (lf == std::string::npos) break;
        result += options.lineEnding == LineEnding::CrLf || (keep && readAsCrLf) ? "\r\n" : "\n";
        start = lf + 1;
    }
    return result;
}

class NoMessages final : public MessageSink {
public:
    void ShowError(const std::string& text) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        std::abort();
    }
};

std::string ReadAll(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    Require(fd >= 0, "the file can be read back");
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

void WriteAll(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Require(
        fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        "the input file can be written");
    ::close(fd);
}

// One directory for the whole run, in memory where the system offers it, so that the files cost
// little; removed when the fuzzer exits.
class ScratchDirectory {
public:
    ScratchDirectory() {
        m_path = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        m_path += "/morvantel-fuzz-XXXXXX";
        Require(::mkdtemp(m_path.data()) != nullptr, "a scratch directory can be made");
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        // Leaving the files behind would only cost space; there is nobody left to tell.
        ::unlink(File("in").c_str());
        ::unlink(File("out").c_str());
        ::rmdir(m_path.c_str());
    }

    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kAlphabet[16] = {'\r', '\n', '\x1A', '\0', '\t', ' ',    ' ',    'a',
                                           '\r', '\n', '\t',   ' ',  ' ',  '\x82', '\xA0', '\xFF'};
    FuzzedDataProvider data(bytes, size);
    ConversionOptions options;
    options.direction = data.ConsumeBool() ? Direction::SpaceToTab : Direction::TabToSpace;
    options.tabWidth = data.ConsumeIntegralInRange(1, 8);
    options.lineEnding = morvantel::fuzz::TakeLineEnding(data);
    options.endOfFileMark = morvantel::fuzz::TakeEndOfFileMark(data);
    options.spaceToTabRule =
        data.ConsumeBool() ? SpaceToTabRule::EveryStop : SpaceToTabRule::Dialog;
    const auto cuts = morvantel::fuzz::TakeCuts(data, 8);
    std::string text;
    for (const std::uint8_t byte : data.ConsumeRemainingBytes<std::uint8_t>()) {
        text.push_back(kAlphabet[byte % sizeof kAlphabet]);
    }

    const std::string expected = ConvertByModel(text, options);
    Require(ConvertTextReference(text, options) == expected, "the reference reads as the model");
    ChunkedSource source(text, CycledReads(cuts));
    StringSink sink;
    Require(ConvertStream(source, sink, options) == StreamOutcome::Done, "the stream is done");
    Require(sink.text == expected, "the stream reads as the model");

    // The same bytes through real files, as the programs convert them.
    static const ScratchDirectory directory;
    const std::string input = directory.File("in");
    const std::string output = directory.File("out");
    WriteAll(input, text);
    NoMessages messages;
    Require(ConvertFile(input, output, options, messages), "the file conversion succeeds");
    Require(ReadAll(output) == expected, "the output file holds the model's bytes");
    Require(ReadAll(input) == text, "the input file is left as it was");
    return 0;
}
