// The tab-width parser against a model built on the C library's own number reading, which is what
// the field's rules are stated in: skip blanks, read as strtol does in base 10 (clamped to 32
// bits), refuse a zero read from anything but "0", then allow only blanks.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/IntegerField.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The field's reading of its first limit bytes.
std::optional<int> Model(const std::string& field, std::size_t limit) {
    // strtoll needs a terminated copy; a zero byte inside the field is text that is not a blank,
    // so it stays in the view that is checked after the number.
    const std::string text = field.substr(0, limit);
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
    const char* start = text.c_str() + first;
    char* end = nullptr;
    long long value = std::strtoll(start, &end, 10);
    value = std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value));
    if (value == 0 && (first >= text.size() || text[first] != '0')) return std::nullopt;
    std::size_t rest = static_cast<std::size_t>(end - text.c_str());
    while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\t')) ++rest;
    if (rest != text.size()) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string field(reinterpret_cast<const char*>(data), size);
    const std::optional<int> parsed = morvantel::ParseIntegerField(field);
    morvantel::fuzz::Require(parsed == Model(field, 31), "the parser agrees with strtoll");
    morvantel::fuzz::Require(morvantel::ParseWholeInteger(field) == Model(field, field.size()),
                             "the command line's reading agrees with strtoll on the whole text");
    if (size > 31) {
        morvantel::fuzz::Require(parsed == morvantel::ParseIntegerField(field.substr(0, 31)),
                                 "only the first 31 bytes count");
    }
    return 0;
}
