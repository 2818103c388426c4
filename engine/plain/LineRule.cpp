#include "engine/plain/LineRule.h"

#include <cassert>

namespace morvantel {
namespace {

constexpr char kTab = '\t';
constexpr char kSpace = ' ';

bool IsBlank(char byte) { return byte == kTab || byte == kSpace; }

// The column at which a TAB that starts at column ends: the next tab stop.
std::size_t NextTabStop(std::size_t column, std::size_t tabWidth) {
    return column + tabWidth - column % tabWidth;
}

}  // namespace

void ExpandTabs(std::string& line, int tabWidth, ColumnModel columns) {
    assert(tabWidth >= 1);
    const auto width = static_cast<std::size_t>(tabWidth);
    const std::string_view text = line;
    std::string result;
    result.reserve(line.size());
    std::size_t column = 0;
    std::size_t read = 0;
    while (read < text.size()) {
        if (text[read] == kTab) {
            const std::size_t stop = NextTabStop(column, width);
            result.append(stop - column, kSpace);
            column = stop;
            ++read;
        } else {
            const MeasuredCharacter character = MeasureCharacter(text.substr(read), columns);
            result.append(text.substr(read, character.length));
            column += static_cast<std::size_t>(character.width);
            read += character.length;
        }
    }
    line.swap(result);
}

void CompressSpaces(std::string& line, int tabWidth, ColumnModel columns) {
    assert(tabWidth >= 1);
    const auto width = static_cast<std::size_t>(tabWidth);
    const std::string_view text = line;
    std::string result;
    result.reserve(line.size());
    std::size_t column = 0;
    std::size_t read = 0;
    while (read < line.size()) {
        if (line[read] == kSpace) {
            // Measure the run that this SPACE begins; it stops at the first tab stop it reaches,
            // so it never looks more than one tab width ahead.
            std::size_t end = column + 1;
            std::size_t ahead = read + 1;
            while (end % width != 0 && ahead < line.size() && IsBlank(line[ahead])) {
                end = line[ahead] == kSpace ? end + 1 : NextTabStop(end, width);
                ++ahead;
            }
            if (end % width == 0) {
                result.push_back(kTab);
                column = end;
                read = ahead;
                if (read == line.size()) {
                    break;
                }
                // The character behind a replaced run is copied below without being examined as
                // the start of a run. Converters of this kind have always done so, and files made
                // with it rely on the exact bytes; every byte still keeps its column.
            }
        }
        if (line[read] == kTab) {
            column = NextTabStop(column, width);
            result.push_back(kTab);
            ++read;
        } else {
            // A character of several bytes is copied whole: none of its bytes is a blank, and
            // it moves the column by its width once.
            const MeasuredCharacter character = MeasureCharacter(text.substr(read), columns);
            result.append(text.substr(read, character.length));
            column += static_cast<std::size_t>(character.width);
            read += character.length;
        }
    }
    line.swap(result);
}

void CompressBlanks(std::string& line, int tabWidth, ColumnModel columns) {
    assert(tabWidth >= 1);
    const auto width = static_cast<std::size_t>(tabWidth);
    const std::string_view text = line;
    std::string result;
    result.reserve(line.size());
    std::size_t column = 0;
    std::size_t read = 0;
    while (read < text.size()) {
        if (IsBlank(text[read])) {
            const std::size_t start = read;
            std::size_t stops = 0;
            for (; read < text.size() && IsBlank(text[read]); ++read) {
                column = text[read] == kSpace ? column + 1 : NextTabStop(column, width);
                stops += column % width == 0 ? 1 : 0;
            }
            const bool lonePastStart = read - start == 1 && text[start] == kSpace && start != 0;
            if (stops == 0 || lonePastStart) {
                result.append(text.substr(start, read - start));
            } else {
                result.append(stops, kTab);
                result.append(column % width, kSpace);
            }
        } else {
            const MeasuredCharacter character = MeasureCharacter(text.substr(read), columns);
            result.append(text.substr(read, character.length));
            column += static_cast<std::size_t>(character.width);
            read += character.length;
        }
    }
    line.swap(result);
}

}  // namespace morvantel
