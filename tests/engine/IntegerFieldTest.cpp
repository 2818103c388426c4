#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/IntegerField.h"

namespace morvantel {
namespace {

TEST(ParseIntegerField, AcceptsAndRefusesTexts) {
    const struct {
        std::string text;
        std::optional<int> value;
    } cases[] = {
        {"4", 4},
        {" 12 ", 12},
        {"\t12\t", 12},
        {"+8", 8},
        {"007", 7},
        {"0", 0},
        {"00", 0},
        {"-3", -3},
        {"81", 81},
        {"99999999999", 2147483647},  // clamped to the 32-bit range
        {"-99999999999", -2147483647 - 1},
        {"\n5", 5},  // strtol's own white space is skipped after the blanks
        {"5" + std::string(40, ' ') + "x", 5},  // only the first 31 bytes count
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"4a", std::nullopt},
        {"4 5", std::nullopt},
        {"4.0", std::nullopt},
        {"0x10", std::nullopt},
        {"+0", std::nullopt},
        {"-0", std::nullopt},
        {"- 5", std::nullopt},
        {"\xEF\xBC\x94", std::nullopt},              // a full-width 4
        {std::string(30, ' ') + "7", 7},             // the 31st byte is still read
        {std::string(31, ' ') + "7", std::nullopt},  // the 32nd is not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE('"' + c.text + '"');
        EXPECT_EQ(ParseIntegerField(c.text), c.value);
    }
}

// The command line's reading: the field's rules, with nothing past the 31st byte ignored.
TEST(ParseWholeInteger, ReadsTheFieldsRulesToTheEnd) {
    const struct {
        std::string text;
        std::optional<int> value;
    } cases[] = {
        {"4", 4},
        {" 12\t", 12},
        {"4a", std::nullopt},
        {"+0", std::nullopt},
        {"4" + std::string(30, ' ') + "junk", std::nullopt},
        {"5" + std::string(40, ' ') + "x", std::nullopt},
        {"5" + std::string(40, ' '), 5},
        {std::string(31, ' ') + "7", 7},
        {std::string(60, '0') + "12", 12},
        {std::string(60, '9'), 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE('"' + c.text + '"');
        EXPECT_EQ(ParseWholeInteger(c.text), c.value);
    }
}

TEST(FormatRangePrompt, FillsBothBounds) {
    EXPECT_EQ(FormatRangePrompt(1, 80), "1 から 80 までの整数を入力してください。");
    EXPECT_EQ(FormatRangePrompt(-5, 7), "-5 から 7 までの整数を入力してください。");
}

}  // namespace
}  // namespace morvantel
