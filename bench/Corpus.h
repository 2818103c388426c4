// Deterministic sample texts for measuring and checking the conversion.
//
// Four kinds of text stress different parts of the converter: source code (indentation by TABs
// or SPACEs, TABs inside lines, runs of SPACEs for alignment, double-byte characters), prose
// (single SPACEs between words, hardly any TAB), blank-heavy text (most lines empty or only
// blanks) and very long lines (100 KB to 5 MB each, far longer than any buffer). Lines end with a
// lone LF, as Unix tools expect, so that their outputs can be compared byte for byte.
//
// The same kind, size and seed give the same bytes on every machine and compiler: the generator
// uses its own random number generator and no standard distribution, whose results the standard
// leaves open.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvantel::bench {

enum class CorpusKind { Source, Prose, BlankHeavy, LongLines };

inline constexpr std::array<CorpusKind, 4> kCorpusKinds = {
    CorpusKind::Source, CorpusKind::Prose, CorpusKind::BlankHeavy, CorpusKind::LongLines};

inline std::string_view CorpusName(CorpusKind kind) {
    switch (kind) {
        case CorpusKind::Source:
            return "source";
        case CorpusKind::Prose:
            return "prose";
        case CorpusKind::BlankHeavy:
            return "blank-heavy";
        case CorpusKind::LongLines:
            return "long-lines";
    }
    return "";
}

inline std::optional<CorpusKind> CorpusKindNamed(std::string_view name) {
    for (const CorpusKind kind : kCorpusKinds) {
        if (CorpusName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

namespace corpus_detail {

// SplitMix64: tiny, fast and fully specified, so the texts never change between builds.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // A number from 0 to bound - 1.
    std::size_t Below(std::size_t bound) {
        return static_cast<std::size_t>((Next() >> 32) * bound >> 32);
    }

    std::size_t Between(std::size_t low, std::size_t high) { return low + Below(high - low + 1); }

    bool Percent(std::size_t chance) { return Below(100) < chance; }

private:
    std::uint64_t m_state;
};

constexpr std::array<std::string_view, 24> kKeywords = {
    "int",  "return", "if",     "else",  "for",     "while",  "const",    "static",
    "void", "char",   "struct", "case",  "break",   "switch", "unsigned", "sizeof",
    "auto", "bool",   "true",   "false", "nullptr", "class",  "public",   "namespace"};

constexpr std::array<std::string_view, 12> kOperators = {"=", "==", "+",  "-",  "*",  "<",
                                                         ">", "&&", "||", "->", "+=", "!="};

constexpr std::array<std::string_view, 40> kWords = {
    "the",     "of",      "and",    "a",       "to",      "in",     "is",      "you",
    "that",    "it",      "he",     "was",     "for",     "on",     "are",     "as",
    "with",    "his",     "they",   "at",      "be",      "this",   "have",    "from",
    "or",      "one",     "had",    "by",      "word",    "but",    "not",     "what",
    "convert", "columns", "window", "between", "through", "letter", "morning", "quietly"};

// Japanese text in the two encodings such files come in: UTF-8 (three bytes per character) and
// code page 932 (two bytes per character; 0x81 0x40 is the ideographic space).
constexpr std::array<std::string_view, 4> kDoubleByte = {
    "\xE5\xA4\x89\xE6\x8F\x9B\xE3\x81\x99\xE3\x82\x8B",  // 変換する in UTF-8
    "\xE3\x82\xBF\xE3\x83\x96\xE5\xB9\x85",              // タブ幅 in UTF-8
    "\x95\xCF\x8A\xB7\x82\xB7\x82\xE9",                  // 変換する in code page 932
    "\x83\x5E\x83\x75\x81\x40\x95\x9D",                  // タブ　幅 in code page 932
};

template <std::size_t N>
std::string_view Pick(Random& random, const std::array<std::string_view, N>& items) {
    return items[random.Below(N)];
}

inline void AppendIdentifier(Random& random, std::string& text) {
    const std::size_t length = random.Between(1, 12);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(
            static_cast<char>(i > 0 && random.Percent(15) ? '_' : 'a' + random.Below(26)));
    }
}

inline void AppendSpaces(std::string& text, std::size_t count) { text.append(count, ' '); }

// Leading blanks for one line of program text, in the given style (see AppendSourceLine).
inline void AppendIndentation(Random& random, std::size_t style, std::string& text) {
    const std::size_t depth = random.Below(6);
    switch (style) {
        case 0:
            text.append(depth, '\t');
            break;
        case 1:
            AppendSpaces(text, 4 * depth);
            break;
        case 2:
            AppendSpaces(text, 2 * depth);
            break;
        default:
            text.append(depth, '\t');
            AppendSpaces(text, random.Below(4));
            break;
    }
}

// One to ten tokens of a statement: keywords, operators and identifiers.
template <std::size_t N>
void AppendTokens(Random& random, const std::array<std::string_view, N>& keywords,
                  std::string& text) {
    const std::size_t tokens = random.Between(1, 10);
    for (std::size_t i = 0; i < tokens; ++i) {
        if (i > 0) {
            // Mostly one SPACE; sometimes a run that aligns the next token.
            AppendSpaces(text, random.Percent(85) ? 1 : random.Between(2, 9));
        }
        switch (random.Below(4)) {
            case 0:
                text += Pick(random, keywords);
                break;
            case 1:
                text += Pick(random, kOperators);
                break;
            default:
                AppendIdentifier(random, text);
                break;
        }
    }
}

// One line of program text. style picks the indentation of a whole stretch of lines, as real
// files are consistent over long stretches: TABs, four SPACEs, two SPACEs, or TABs followed by
// SPACEs that align a continued line.
inline void AppendSourceLine(Random& random, std::size_t style, std::string& text) {
    if (random.Percent(12)) {
        text.push_back('\n');
        return;
    }
    AppendIndentation(random, style, text);
    AppendTokens(random, kKeywords, text);
    text += random.Percent(70) ? ";" : " {";
    if (random.Percent(25)) {
        // A trailing comment, aligned by a TAB or by SPACEs.
        if (random.Percent(50)) {
            text.append(random.Between(1, 2), '\t');
        } else {
            AppendSpaces(text, random.Between(1, 9));
        }
        text += "// ";
        AppendIdentifier(random, text);
        text.push_back(' ');
        if (random.Percent(40)) {
            text += Pick(random, kDoubleByte);
        } else {
            AppendIdentifier(random, text);
        }
    }
    text.push_back('\n');
}

// One paragraph of prose: words with single SPACEs, wrapped near column 72, a TAB before about a
// third of the paragraphs, and an empty line after each.
inline void AppendParagraph(Random& random, std::string& text) {
    std::size_t column = 0;
    if (random.Percent(30)) {
        text.push_back('\t');
        column = 8;
    }
    const std::size_t words = random.Between(20, 120);
    bool sentenceStart = true;
    for (std::size_t i = 0; i < words; ++i) {
        std::string_view word = Pick(random, kWords);
        if (column > 0 && column + 1 + word.size() > 72) {
            text.push_back('\n');
            column = 0;
        } else if (column > 0 && text.back() != '\t') {
            text.push_back(' ');
            ++column;
        }
        if (sentenceStart) {
            text.push_back(static_cast<char>(word[0] - 'a' + 'A'));
            word.remove_prefix(1);
            ++column;
        }
        text += word;
        column += word.size();
        sentenceStart = random.Percent(10);
        if (sentenceStart) {
            text.push_back(random.Percent(80) ? '.' : ',');
            ++column;
        }
    }
    text += ".\n\n";
}

// A line of a text that is mostly blanks: empty, or only TABs and SPACEs, or a few short words
// behind deep indentation.
inline void AppendBlankHeavyLine(Random& random, std::string& text) {
    const std::size_t what = random.Below(10);
    if (what < 3) {
        text.push_back('\n');
        return;
    }
    const std::size_t blanks = random.Between(1, 12);
    for (std::size_t i = 0; i < blanks; ++i) {
        if (random.Percent(40)) {
            text.push_back('\t');
        } else {
            AppendSpaces(text, random.Between(1, 8));
        }
    }
    if (what >= 7) {
        AppendIdentifier(random, text);
        if (random.Percent(50)) {
            AppendSpaces(text, random.Between(1, 6));
            AppendIdentifier(random, text);
        }
    }
    text.push_back('\n');
}

// One very long line: fields of a table or a generated file, separated by TABs, single SPACEs or
// runs of SPACEs.
inline void AppendLongLine(Random& random, std::size_t length, std::string& text) {
    const std::size_t end = text.size() + length;
    while (text.size() < end) {
        AppendIdentifier(random, text);
        const std::size_t separator = random.Below(10);
        if (separator < 3) {
            text.push_back('\t');
        } else if (separator < 8) {
            text.push_back(' ');
        } else {
            AppendSpaces(text, random.Between(2, 9));
        }
    }
    text.push_back('\n');
}

}  // namespace corpus_detail

// Returns size bytes of the given kind; the last line may be cut short.
inline std::string GenerateCorpus(CorpusKind kind, std::size_t size, std::uint64_t seed = 1) {
    using namespace corpus_detail;
    Random random(seed * 4 + static_cast<std::uint64_t>(kind));
    std::string text;
    text.reserve(size + 6 * 1024 * 1024);
    std::size_t style = 0;
    std::size_t line = 0;
    while (text.size() < size) {
        switch (kind) {
            case CorpusKind::Source:
                if (line++ % 400 == 0) {
                    style = random.Below(4);
                }
                AppendSourceLine(random, style, text);
                break;
            case CorpusKind::Prose:
                AppendParagraph(random, text);
                break;
            case CorpusKind::BlankHeavy:
                AppendBlankHeavyLine(random, text);
                break;
            case CorpusKind::LongLines:
                AppendLongLine(random, random.Between(100'000, 5'000'000), text);
                break;
        }
    }
    text.resize(size);
    return text;
}

}  // namespace morvantel::bench
