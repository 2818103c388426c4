#include "engine/IntegerField.h"

#include <cstdint>
#include <limits>

#include "res/Texts.h"

namespace morvantel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The white space that a C library's number reading skips in the "C" locale.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads all of text by the rules that ParseIntegerField states.
std::optional<int> ParseInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    const std::size_t first = pos;

    // Read the number the way strtol does in base 10: white space, a sign, digits. The value is
    // clamped to the 32-bit range, as the field's integer is 32 bits wide on every platform.
    std::size_t cursor = pos;
    while (cursor < text.size() && IsCSpace(text[cursor])) {
        ++cursor;
    }
    bool negative = false;
    if (cursor < text.size() && (text[cursor] == '+' || text[cursor] == '-')) {
        negative = text[cursor] == '-';
        ++cursor;
    }
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    const std::size_t digitsStart = cursor;
    while (cursor < text.size() && IsDigit(text[cursor])) {
        if (magnitude < kLimit) {
            magnitude = magnitude * 10 + (text[cursor] - '0');
        }
        ++cursor;
    }
    std::int64_t value = 0;
    std::size_t end = first;  // with no digits, nothing was read
    if (cursor > digitsStart) {
        value = negative ? -magnitude : magnitude;
        if (value > std::numeric_limits<int>::max()) value = std::numeric_limits<int>::max();
        if (value < std::numeric_limits<int>::min()) value = std::numeric_limits<int>::min();
        end = cursor;
    }

    // A zero read from anything but a leading "0" is no number at all: an empty field, "+0",
    // "-0" or text without digits.
    if (value == 0 && (first >= text.size() || text[first] != '0')) {
        return std::nullopt;
    }
    while (end < text.size() && IsBlank(text[end])) {
        ++end;
    }
    if (end != text.size()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<int> ParseIntegerField(std::string_view text) {
    return ParseInteger(text.substr(0, kIntegerFieldLimit));
}

std::optional<int> ParseWholeInteger(std::string_view text) { return ParseInteger(text); }

std::string FormatRangePrompt(int lowest, int highest) {
    return texts::Format(texts::kPromptIntegerRange.Get(),
                         {std::to_string(lowest), std::to_string(highest)});
}

}  // namespace morvantel
