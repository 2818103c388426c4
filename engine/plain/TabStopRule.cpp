#include "engine/plain/TabStopRule.h"

#include <algorithm>
#include <cassert>

namespace morvantel {
namespace {

constexpr char kTab = '\t';
constexpr char kSpace = ' ';

bool IsBlank(char byte) { return byte == kTab || byte == kSpace; }

// Where a TAB that starts at column takes the text: the next stop, or one column on past the last.
std::uint64_t TabEnd(const TabStopList& stops, std::uint64_t column) {
    return NextStop(stops, column).value_or(column + 1);
}

}  // namespace

std::optional<std::uint64_t> NextStop(const TabStopList& stops, std::uint64_t column) {
    assert(!stops.Empty());
    const auto listed = std::upper_bound(stops.stops.begin(), stops.stops.end(), column);
    if (listed != stops.stops.end()) {
        return *listed;
    }
    const std::uint64_t step = stops.step;
    const std::uint64_t last = stops.stops.empty() ? 0 : stops.stops.back();
    switch (stops.beyond) {
        case TabStopList::Beyond::Nothing:
            return std::nullopt;
        case TabStopList::Beyond::Multiples:
            return column + step - column % step;
        case TabStopList::Beyond::Increments:
            return column + step - (column - last) % step;
    }
    return std::nullopt;
}

std::optional<int> UniformWidth(const TabStopList& stops) {
    const std::uint32_t step = stops.step;
    if (stops.beyond == TabStopList::Beyond::Nothing || step > kMaxTabWidth) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < stops.stops.size(); ++i) {
        if (stops.stops[i] != (i + 1) * step) {
            return std::nullopt;
        }
    }
    return static_cast<int>(step);
}

std::uint64_t ColumnAfterBlanks(std::string_view blanks, const TabStopList& stops) {
    std::uint64_t column = 0;
    for (const char byte : blanks) {
        assert(IsBlank(byte));
        column = byte == kSpace ? column + 1 : TabEnd(stops, column);
    }
    return column;
}

void ExpandTabsAtStops(std::string& line, const TabStopList& stops, ColumnModel columns) {
    const std::string_view text = line;
    std::string result;
    result.reserve(line.size());
    std::uint64_t column = 0;
    std::size_t read = 0;
    while (read < text.size()) {
        if (text[read] == kTab) {
            const std::uint64_t end = TabEnd(stops, column);
            result.append(static_cast<std::size_t>(end - column), kSpace);
            column = end;
            ++read;
        } else {
            const MeasuredCharacter character = MeasureCharacter(text.substr(read), columns);
            result.append(text.substr(read, character.length));
            column += static_cast<std::uint64_t>(character.width);
            read += character.length;
        }
    }
    line.swap(result);
}

void CompressBlanksAtStops(std::string& line, const TabStopList& stops, ColumnModel columns) {
    const std::string_view text = line;
    std::string result;
    result.reserve(line.size());
    std::uint64_t column = 0;
    std::size_t read = 0;
    while (read < text.size()) {
        if (!IsBlank(text[read])) {
            const MeasuredCharacter character = MeasureCharacter(text.substr(read), columns);
            result.append(text.substr(read, character.length));
            column += static_cast<std::uint64_t>(character.width);
            read += character.length;
            continue;
        }
        // The blanks of the run that begin before the last stop (all of them where stops go on
        // for ever) are converted; those from the first one that begins past it are copied.
        const std::size_t start = read;
        std::uint64_t stopsReached = 0;
        std::uint64_t lastReached = 0;
        for (; read < text.size() && IsBlank(text[read]); ++read) {
            const std::optional<std::uint64_t> next = NextStop(stops, column);
            if (!next) {
                break;
            }
            column = text[read] == kSpace ? column + 1 : *next;
            if (column == *next) {
                ++stopsReached;
                lastReached = column;
            }
        }
        std::size_t copiedFrom = read;
        const std::size_t converted = read - start;
        const bool runGoesOn = read < text.size() && IsBlank(text[read]);
        const bool loneSpace = converted == 1 && text[start] == kSpace;
        if (stopsReached == 0 || (loneSpace && (start != 0 || runGoesOn))) {
            copiedFrom = start;
        } else {
            result.append(static_cast<std::size_t>(stopsReached), kTab);
            result.append(static_cast<std::size_t>(column - lastReached), kSpace);
        }
        // Past the last stop the line's blanks stay as they are; each still moves the column.
        for (; read < text.size() && IsBlank(text[read]); ++read) {
            ++column;
        }
        result.append(text.substr(copiedFrom, read - copiedFrom));
    }
    line.swap(result);
}

Reindented ReindentedBlanks(std::uint64_t column, int fromWidth, int tabWidth,
                            Direction direction) {
    assert(fromWidth >= kMinFromWidth && fromWidth <= kMaxFromWidth);
    assert(tabWidth >= kMinTabWidth && tabWidth <= kMaxTabWidth);
    const auto from = static_cast<std::uint64_t>(fromWidth);
    const auto to = static_cast<std::uint64_t>(tabWidth);
    const std::uint64_t written = column / from * to + column % from;
    if (direction == Direction::TabToSpace) {
        return {0, written};
    }
    return {written / to, written % to};
}

void ReindentLine(std::string& line, int fromWidth, int tabWidth, Direction direction) {
    const auto from = static_cast<std::uint64_t>(fromWidth);
    std::uint64_t column = 0;
    std::size_t read = 0;
    for (; read < line.size() && IsBlank(line[read]); ++read) {
        column = line[read] == kSpace ? column + 1 : column + from - column % from;
    }
    const Reindented blanks = ReindentedBlanks(column, fromWidth, tabWidth, direction);
    line = std::string(static_cast<std::size_t>(blanks.tabs), kTab) +
           std::string(static_cast<std::size_t>(blanks.spaces), kSpace) + line.substr(read);
}

}  // namespace morvantel
