#include "engine/TabStopField.h"

#include <cstdint>

namespace morvantel {
namespace {

// The value of digits, 1 to kMaxListedStop; nothing for anything else.
std::optional<std::uint32_t> ReadStop(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        if (value > kMaxListedStop) {
            return std::nullopt;  // checked at each digit, so that it cannot overflow
        }
    }
    return value == 0 ? std::nullopt : std::optional(value);
}

}  // namespace

std::optional<TabStopField> ParseTabStopField(std::string_view text) {
    TabStopField field;
    TabStopList& list = field.stops;
    bool anyEntry = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t separator = text.find_first_of(", \t", start);
        const std::size_t end = separator == std::string_view::npos ? text.size() : separator;
        std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) {
            continue;
        }
        if (list.beyond != TabStopList::Beyond::Nothing) {
            return std::nullopt;  // only the last entry may name stops beyond
        }
        anyEntry = true;
        TabStopList::Beyond beyond = TabStopList::Beyond::Nothing;
        if (entry.front() == '/' || entry.front() == '+') {
            beyond = entry.front() == '/' ? TabStopList::Beyond::Multiples
                                          : TabStopList::Beyond::Increments;
            entry.remove_prefix(1);
        }
        const std::optional<std::uint32_t> value = ReadStop(entry);
        if (!value) {
            return std::nullopt;
        }
        if (beyond != TabStopList::Beyond::Nothing) {
            list.beyond = beyond;
            list.step = *value;
        } else if (!list.stops.empty() && *value <= list.stops.back()) {
            return std::nullopt;
        } else {
            list.stops.push_back(*value);
        }
    }
    if (!anyEntry) {
        return std::nullopt;
    }
    if (list.stops.size() == 1 && list.beyond == TabStopList::Beyond::Nothing) {
        field.width = static_cast<int>(list.stops.front());
        list = {};
    }
    return field;
}

}  // namespace morvantel
