#include "engine/unicode/CharacterWidth.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>

#include "engine/unicode/CharacterWidthTable.h"

namespace morvantel {
namespace {

using widthtable::WidthClass;

WidthClass ClassOf(char32_t codePoint) {
    // The last stretch that begins at or before the code point is the one that holds it. The
    // first stretch begins at U+0000, so there always is one.
    const std::uint32_t key = (static_cast<std::uint32_t>(codePoint) << 2) | 3U;
    const auto* next =
        std::upper_bound(std::begin(widthtable::kStretches), std::end(widthtable::kStretches), key);
    return static_cast<WidthClass>(*(next - 1) & 3U);
}

int WidthOf(WidthClass widthClass, ColumnModel model) {
    switch (widthClass) {
        case WidthClass::Zero:
            return 0;
        case WidthClass::Wide:
            return 2;
        case WidthClass::Ambiguous:
            return model == ColumnModel::Utf8Cjk ? 2 : 1;
        case WidthClass::Narrow:
            break;
    }
    return 1;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

constexpr std::uint32_t kBmpSize = 0x10000;

// The width class of every code point below U+10000, two bits each, from the stretches.
constexpr std::array<std::uint8_t, kBmpSize / 4> MakeBmpClasses() {
    std::array<std::uint8_t, kBmpSize / 4> classes{};
    const std::size_t count = std::size(widthtable::kStretches);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t first = widthtable::kStretches[i] >> 2;
        const std::uint32_t widthClass = widthtable::kStretches[i] & 3U;
        const std::uint32_t end =
            i + 1 < count ? std::min(widthtable::kStretches[i + 1] >> 2, kBmpSize) : kBmpSize;
        for (std::uint32_t codePoint = first; codePoint < end; ++codePoint) {
            classes[codePoint >> 2] = static_cast<std::uint8_t>(
                classes[codePoint >> 2] | (widthClass << ((codePoint & 3) * 2)));
        }
    }
    return classes;
}

constexpr auto kBmpClasses = MakeBmpClasses();

}  // namespace

std::string_view UnicodeVersion() { return widthtable::kUnicodeVersion; }

int CharacterWidth(char32_t codePoint, ColumnModel model) {
    assert(model != ColumnModel::Bytes && codePoint <= 0x10FFFF);
    return WidthOf(ClassOf(codePoint), model);
}

WidthLookup::WidthLookup(ColumnModel model) : m_model(model), m_bmp(kBmpClasses.data()) {
    assert(model != ColumnModel::Bytes);
    for (const WidthClass widthClass :
         {WidthClass::Narrow, WidthClass::Zero, WidthClass::Wide, WidthClass::Ambiguous}) {
        m_widths[static_cast<std::size_t>(widthClass)] =
            static_cast<std::uint32_t>(WidthOf(widthClass, model));
    }
}

Utf8Sequence DecodeUtf8(std::string_view bytes) {
    assert(!bytes.empty());
    const auto lead = static_cast<unsigned char>(bytes[0]);
    Utf8Sequence result;
    if (lead < 0x80) {
        result.status = Utf8Sequence::Status::Complete;
        result.length = 1;
        result.codePoint = lead;
        return result;
    }
    // The lead byte gives the length and the value bits it carries. The second byte's range is
    // narrower after some leads: that is what excludes overlong forms (E0, F0), surrogates (ED)
    // and values past U+10FFFF (F4). C0, C1 and F5 to FF can only begin overlong or too large
    // values, and 80 to BF only continue a character.
    std::size_t length = 0;
    char32_t value = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0FU;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07U;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return result;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) {
            result.status = Utf8Sequence::Status::Incomplete;
            return result;
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i == 1 ? byte < secondLow || byte > secondHigh : !IsContinuation(byte)) {
            return result;
        }
        value = (value << 6) | (byte & 0x3FU);
    }
    result.status = Utf8Sequence::Status::Complete;
    result.length = length;
    result.codePoint = value;
    return result;
}

MeasuredCharacter MeasureCharacter(std::string_view text, ColumnModel model) {
    assert(!text.empty());
    if (model == ColumnModel::Bytes) {
        return {};
    }
    const Utf8Sequence sequence = DecodeUtf8(text);
    if (sequence.status != Utf8Sequence::Status::Complete) {
        return {};
    }
    return {sequence.length, CharacterWidth(sequence.codePoint, model)};
}

}  // namespace morvantel
