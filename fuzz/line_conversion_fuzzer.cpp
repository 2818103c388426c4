// Properties of the line conversion that hold for every line and every tab width. The first byte
// of the input picks the width; the rest is the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/plain/LineRule.h"
#include "fuzz/FuzzSupport.h"

namespace {

using morvantel::fuzz::Require;

bool IsBlank(char byte) { return byte == '\t' || byte == ' '; }

std::string WithoutBlanks(const std::string& text) {
    std::string rest;
    for (char byte : text) {
        if (!IsBlank(byte)) rest.push_back(byte);
    }
    return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int width = 1 + data[0] % 80;
    const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string expanded = line;
    morvantel::ExpandTabs(expanded, width);
    std::string compressed = line;
    morvantel::CompressSpaces(compressed, width);

    // Expanding puts every byte other than a TAB at its own column, counted here without the
    // engine, and fills everything between with SPACEs; so it leaves no TAB behind.
    std::size_t column = 0;
    for (char byte : line) {
        if (byte == '\t') {
            column += static_cast<std::size_t>(width) - column % static_cast<std::size_t>(width);
            continue;
        }
        Require(column < expanded.size() && expanded[column] == byte,
                "ExpandTabs keeps every other byte at its column");
        ++column;
    }
    Require(expanded.size() == column, "ExpandTabs gives exactly the columns of the line");
    Require(expanded.find('\t') == std::string::npos, "ExpandTabs leaves no TAB");
    Require(WithoutBlanks(expanded) == WithoutBlanks(line) && expanded.size() >= line.size(),
            "ExpandTabs only widens blanks");

    Require(compressed.size() <= line.size(), "CompressSpaces never lengthens a line");
    Require(WithoutBlanks(compressed) == WithoutBlanks(line),
            "CompressSpaces copies every other byte in order");
    std::string reexpanded = compressed;
    morvantel::ExpandTabs(reexpanded, width);
    Require(reexpanded == expanded, "expanding a compressed line equals expanding the line");
    if (line.find(' ') == std::string::npos) {
        Require(compressed == line, "a run starts only at a SPACE");
    }

    std::string everyStop = line;
    morvantel::CompressBlanks(everyStop, width);
    Require(everyStop.size() <= line.size(), "CompressBlanks never lengthens a line");
    Require(WithoutBlanks(everyStop) == WithoutBlanks(line),
            "CompressBlanks copies every other byte in order");
    std::string everyStopExpanded = everyStop;
    morvantel::ExpandTabs(everyStopExpanded, width);
    Require(everyStopExpanded == expanded, "expanding by either rule gives the same line");
    std::string again = everyStop;
    morvantel::CompressBlanks(again, width);
    Require(again == everyStop, "CompressBlanks leaves its own result as it is");
    return 0;
}
