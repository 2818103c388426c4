// Deterministic sample texts for measuring and checking the conversion.
//
// Six kinds of text stress different parts of the converter: source code (indentation by TABs
// or SPACEs, TABs inside lines, runs of SPACEs for alignment, double-byte characters), prose
// (single SPACEs between words, hardly any TAB), blank-heavy text (most lines empty or only
// blanks), very long lines (100 KB to 5 MB each, far longer than any buffer), and two Japanese
// texts in UTF-8 for the column models that count characters by their display width: C and
// Python source whose comments and messages are Japanese (about a tenth of its bytes), and
// Japanese prose with tables of TAB-separated or aligned cells (mostly characters of three
// bytes). The Japanese texts are valid UTF-8 to their last byte, however they are cut. Lines end
// with a lone LF, as Unix tools expect, so that their outputs can be compared byte for byte.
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
#include <vector>

namespace morvantel::bench {

enum class CorpusKind { Source, Prose, BlankHeavy, LongLines, JapaneseSource, JapaneseProse };

inline constexpr std::array<CorpusKind, 6> kCorpusKinds = {
    CorpusKind::Source,    CorpusKind::Prose,          CorpusKind::BlankHeavy,
    CorpusKind::LongLines, CorpusKind::JapaneseSource, CorpusKind::JapaneseProse};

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
        case CorpusKind::JapaneseSource:
            return "japanese-source";
        case CorpusKind::JapaneseProse:
            return "japanese-prose";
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

// The Japanese texts are written here as UTF-8 literals; a compiler that stored them in another
// encoding would make other corpora on other machines.
static_assert(sizeof("あ") == 4, "the corpora need string literals stored as UTF-8");

// Phrases of Japanese comments and messages: kanji, hiragana and katakana (three bytes and two
// columns each), full-width punctuation, and a few of what Japanese text also holds: ○ and ※,
// which are one column or two depending on the display, and half-width katakana (three bytes,
// one column).
constexpr std::array<std::string_view, 42> kJapanesePhrases = {
    "設定ファイルを読み込む",
    "入力が空なら何もしない",
    "タブ幅で桁を揃える",
    "行末の空白を取り除く",
    "文字コードを確認する",
    "バッファが足りなければ広げる",
    "エラーを呼び出し元に返す",
    "一時ファイルを削除する",
    "最初の行だけ別に扱う",
    "全角文字は二桁と数える",
    "ここで処理を終える",
    "検索結果を表示する",
    "キャッシュを無効にする",
    "次の要素へ進む",
    "ログを出力する",
    "接続がタイムアウトした",
    "データベースに保存する",
    "日付の形式を変換する",
    "見つからなかった",
    "再試行の回数",
    "画面を更新する",
    "値が範囲外です",
    "ファイルを開けません",
    "処理を開始します",
    "完了しました。",
    "パスワードが違います",
    "保存しますか？",
    "ユーザー名",
    "初期値",
    "件数",
    "合計金額（税込）",
    "未対応",
    "注意：必ず閉じること",
    "「設定」画面から変更する",
    "省略可（既定は八）",
    "※旧形式との互換のため",
    "○正常終了",
    "ｴﾗｰｺｰﾄﾞ",
    "ﾃﾞｰﾀ件数",
    "半角ｶﾅの氏名",
    "東京都、大阪府、北海道",
    "読み込み済み。",
};

// Clauses of Japanese prose, joined by 、 into sentences.
constexpr std::array<std::string_view, 24> kJapaneseClauses = {
    "朝から雨が降っていた",
    "駅前の本屋で古い地図を買った",
    "窓の外には桜が咲いている",
    "会議は午後三時に始まる予定だった",
    "彼女は静かに手紙を読み返した",
    "新しい仕組みはまだ誰も使っていない",
    "東京から大阪までは新幹線で二時間半かかる",
    "その日の夕方は町が妙に静かだった",
    "文字の幅は画面によって違って見える",
    "表の列を揃えるのは意外に難しい",
    "昔の道具は今でも大切に使われている",
    "説明書には何も書かれていなかった",
    "子どもたちは川沿いの道を走っていった",
    "データの一部は手作業で入力された",
    "次の章では具体的な例を挙げる",
    "山の上から見る景色はすばらしかった",
    "誰もその理由を知らなかった",
    "古いファイルの多くはタブで桁を揃えている",
    "結果は予想よりも少しよかった",
    "私たちはもう一度最初から考え直した",
    "「それでいい」と彼は言った",
    "（詳しくは付録を参照）",
    "※この数字は二〇二三年のもの",
    "UTF-8で保存された文書は2024年以降に増えた",
};

// Cells of the tables in Japanese prose, and the headings of their columns of words.
constexpr std::array<std::string_view, 28> kJapaneseCells = {
    "田中太郎", "鈴木花子", "佐藤",     "高橋一郎", "渡辺",    "伊藤さくら", "東京都",
    "大阪府",   "北海道",   "福岡県",   "京都市",   "りんご",  "みかん",     "ノートパソコン",
    "椅子",     "机",       "出荷済み", "未処理",   "確認中",  "完了",       "保留",
    "営業部",   "開発部",   "総務課",   "○",        "※要確認", "ﾔﾏﾀﾞ ﾀﾛｳ",   "株式会社山田製作所"};

constexpr std::array<std::string_view, 7> kJapaneseHeadings = {"氏名", "住所", "部署",  "商品名",
                                                               "状態", "備考", "担当者"};

constexpr std::array<std::string_view, 20> kPythonKeywords = {
    "def",  "return", "if",    "elif", "else", "for", "in",   "while", "import", "from",
    "None", "True",   "False", "and",  "or",   "not", "with", "as",    "self",   "yield"};

// The columns that the character beginning at text[at] takes on a Japanese display, and its
// length in bytes, for the characters of the lists above: ASCII, ○, ※ and half-width katakana
// take one column; kana, kanji and full-width forms take two. text must be valid UTF-8.
struct DisplayCharacter {
    std::size_t length;
    std::size_t width;
};

inline DisplayCharacter DisplayCharacterAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (byte(0) < 0x80) {
        return {1, 1};
    }
    if (byte(0) < 0xE0) {
        return {2, 1};
    }
    if (byte(0) >= 0xF0) {
        return {4, 2};
    }
    const char32_t codePoint =
        static_cast<char32_t>((byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu));
    const bool wide = (codePoint >= 0x2E80 && codePoint <= 0xA4CF) ||
                      (codePoint >= 0xF900 && codePoint <= 0xFAFF) ||
                      (codePoint >= 0xFF00 && codePoint <= 0xFF60) ||
                      (codePoint >= 0xFFE0 && codePoint <= 0xFFE6);
    return {3, wide ? 2u : 1u};
}

// The display column after line, with TAB stops every four columns, as the editor that laid out
// the Japanese texts showed them.
inline std::size_t DisplayColumns(std::string_view line) {
    std::size_t column = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == '\t') {
            column += 4 - column % 4;
            ++at;
            continue;
        }
        const DisplayCharacter character = DisplayCharacterAt(line, at);
        column += character.width;
        at += character.length;
    }
    return column;
}

// Blanks from column to target, a multiple of four: TABs or SPACEs, whichever the writer used.
inline void AppendAlignment(bool byTabs, std::size_t column, std::size_t target,
                            std::string& text) {
    if (!byTabs) {
        AppendSpaces(text, target - column);
        return;
    }
    while (column < target) {
        text.push_back('\t');
        column += 4 - column % 4;
    }
}

// The first of the columns first, first + 8, first + 16 and so on that leaves a gap of at least
// two columns after column: where a writer puts the next thing that is aligned with the lines
// around it.
inline std::size_t AlignedColumn(std::size_t column, std::size_t first) {
    std::size_t target = first;
    while (target < column + 2) {
        target += 8;
    }
    return target;
}

// A number with a comma between each group of three digits, as tables and prices write it.
inline void AppendGroupedNumber(std::size_t number, std::string& text) {
    const std::string digits = std::to_string(number);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text.push_back(',');
        }
        text.push_back(digits[i]);
    }
}

// One line of C or Python with Japanese comments and messages, laid out by an editor that shows
// Japanese characters two columns wide: indented as in AppendSourceLine, with trailing comments
// aligned on a common column counted on the display, by TABs or by SPACEs. The bytes before such
// a comment are more than the columns, so the column of each blank depends on how the text is
// counted.
inline void AppendJapaneseSourceLine(Random& random, bool python, std::size_t style,
                                     std::string& text) {
    if (random.Percent(10)) {
        text.push_back('\n');
        return;
    }
    const std::size_t lineStart = text.size();
    AppendIndentation(random, style, text);
    // Most lines are plain code, so that about a tenth of all bytes are Japanese: a file whose
    // text is mostly ASCII, with Japanese where people read it.
    const std::size_t shape = random.Below(50);
    if (shape < 1) {
        // A comment on a line of its own.
        const bool block = !python && random.Percent(40);
        text += python ? "# " : block ? "/* " : "// ";
        text += Pick(random, kJapanesePhrases);
        if (block) {
            text += " */";
        }
        text.push_back('\n');
        return;
    }
    if (shape < 3) {
        // A message for the user.
        const std::string_view message = Pick(random, kJapanesePhrases);
        switch (random.Below(3)) {
            case 0:
                text += python ? "print(\"" : "puts(\"";
                text += message;
                text += "\")";
                break;
            case 1:
                text += python ? "raise ValueError(f\"" : "fprintf(stderr, \"";
                text += message;
                text += python ? ": {" : ": %s\\n\", ";
                AppendIdentifier(random, text);
                text += python ? "}\")" : ")";
                break;
            default:
                AppendIdentifier(random, text);
                text += " = \"";
                text += message;
                text.push_back('"');
                break;
        }
        if (!python) {
            text.push_back(';');
        }
    } else if (shape < 5) {
        // A row of a table of names, whose columns are aligned on the display.
        const std::string_view name = Pick(random, kJapaneseCells);
        text += python ? "\"" : "{\"";
        text += name;
        text += python ? "\":" : "\",";
        const std::size_t column = DisplayColumns(std::string_view(text).substr(lineStart));
        AppendAlignment(random.Percent(50), column, AlignedColumn(column, 24), text);
        AppendGroupedNumber(random.Between(1, 99'999), text);
        text += python ? "," : "},";
    } else {
        if (python) {
            AppendTokens(random, kPythonKeywords, text);
            if (random.Percent(30)) {
                text.push_back(':');
            }
        } else {
            AppendTokens(random, kKeywords, text);
            text += random.Percent(70) ? ";" : " {";
        }
    }
    // Lines that already hold Japanese get a comment more often, so that many comments are
    // aligned behind Japanese text.
    if (random.Percent(shape < 5 ? 40 : 8)) {
        // A trailing comment, on a column shared with the comments of the lines around it.
        const std::size_t column = DisplayColumns(std::string_view(text).substr(lineStart));
        AppendAlignment(random.Percent(50), column, AlignedColumn(column, 32), text);
        text += python ? "# " : "// ";
        text += Pick(random, kJapanesePhrases);
    }
    text.push_back('\n');
}

// One paragraph of Japanese prose, wrapped at 72 display columns without regard to words, as
// Japanese is written without SPACEs between them. It begins with an ideographic space, a TAB or
// nothing, and about half the paragraphs are followed by an empty line.
inline void AppendJapaneseParagraph(Random& random, std::string& text) {
    std::string paragraph;
    const std::size_t opening = random.Below(4);
    if (opening < 2) {
        paragraph += "　";
    } else if (opening == 2) {
        paragraph.push_back('\t');
    }
    const std::size_t sentences = random.Between(2, 8);
    for (std::size_t i = 0; i < sentences; ++i) {
        const std::size_t clauses = random.Between(1, 3);
        for (std::size_t j = 0; j < clauses; ++j) {
            if (j > 0) {
                paragraph += "、";
            }
            paragraph += Pick(random, kJapaneseClauses);
        }
        paragraph += random.Percent(90) ? "。" : "！";
    }
    std::size_t column = 0;
    for (std::size_t at = 0; at < paragraph.size();) {
        const DisplayCharacter character =
            paragraph[at] == '\t' ? DisplayCharacter{1, 4} : DisplayCharacterAt(paragraph, at);
        // Punctuation stays at the end of its line, however far that reaches.
        const std::string_view piece(paragraph.data() + at, character.length);
        const bool punctuation = piece == "、" || piece == "。" || piece == "」" || piece == "）";
        if (column + character.width > 72 && !punctuation) {
            text.push_back('\n');
            column = 0;
        }
        text += piece;
        column += character.width;
        at += character.length;
    }
    text += random.Percent(50) ? "\n\n" : "\n";
}

// A table of two to six columns of Japanese names, places, quantities, prices and dates, followed
// by an empty line. Half of the tables separate their cells by one TAB, as a spreadsheet writes
// them; the others align their columns on the display, by TABs or by SPACEs.
inline void AppendJapaneseTable(Random& random, std::string& text) {
    const std::size_t columns = random.Between(2, 6);
    const std::size_t rows = random.Between(3, 24);
    std::array<std::size_t, 6> kinds{};
    std::vector<std::vector<std::string>> cells(rows + 1, std::vector<std::string>(columns));
    for (std::size_t c = 0; c < columns; ++c) {
        // The first column names what the row is about.
        kinds[c] = c == 0 ? 0 : random.Below(5);
        constexpr std::array<std::string_view, 5> kHeadingOfKind = {"", "", "数量", "単価", "日付"};
        cells[0][c] = kinds[c] < 2 ? Pick(random, kJapaneseHeadings) : kHeadingOfKind[kinds[c]];
        for (std::size_t r = 1; r <= rows; ++r) {
            std::string& cell = cells[r][c];
            switch (kinds[c]) {
                case 2:
                    AppendGroupedNumber(random.Between(0, 9'999), cell);
                    break;
                case 3:
                    cell = "￥";
                    AppendGroupedNumber(random.Between(100, 999'999), cell);
                    break;
                case 4:
                    // One statement for each number: the operands of + are evaluated in no fixed
                    // order, which would let compilers draw the numbers in different orders.
                    cell = std::to_string(random.Between(2000, 2030)) + "年";
                    cell += std::to_string(random.Between(1, 12)) + "月";
                    cell += std::to_string(random.Between(1, 28)) + "日";
                    break;
                default:
                    cell = Pick(random, kJapaneseCells);
                    break;
            }
        }
    }
    const std::size_t layout = random.Below(10);
    std::array<std::size_t, 6> widths{};
    for (std::size_t c = 0; c < columns; ++c) {
        for (const std::vector<std::string>& row : cells) {
            widths[c] = std::max(widths[c], DisplayColumns(row[c]));
        }
    }
    for (const std::vector<std::string>& row : cells) {
        // The display column after what is written of the row, and where its last cell began.
        std::size_t column = 0;
        std::size_t cellStart = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            if (c > 0) {
                // Each column begins on a TAB stop at least two columns after the widest cell of
                // the one before it.
                const std::size_t next = (cellStart + widths[c - 1] + 2 + 3) / 4 * 4;
                if (layout < 5) {
                    text.push_back('\t');
                } else {
                    AppendAlignment(layout < 7, column, next, text);
                }
                column = next;
                cellStart = next;
            }
            text += row[c];
            column += DisplayColumns(row[c]);
        }
        text.push_back('\n');
    }
    text.push_back('\n');
}

// Replaces a character that the cut at the end of the text leaves incomplete by as many line
// ends, so that the text stays valid UTF-8 and keeps its size.
inline void MendCutCharacter(std::string& text) {
    std::size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return;
    }
    --lead;
    const auto first = static_cast<unsigned char>(text[lead]);
    const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (text.size() - lead < length) {
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(lead), text.end(), '\n');
    }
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
            case CorpusKind::JapaneseSource:
                if (line++ % 400 == 0) {
                    style = random.Below(8);
                }
                // Half the stretches are Python, indented the same ways.
                AppendJapaneseSourceLine(random, style >= 4, style % 4, text);
                break;
            case CorpusKind::JapaneseProse:
                if (random.Percent(60)) {
                    AppendJapaneseParagraph(random, text);
                } else {
                    AppendJapaneseTable(random, text);
                }
                break;
        }
    }
    text.resize(size);
    if (kind == CorpusKind::JapaneseSource || kind == CorpusKind::JapaneseProse) {
        MendCutCharacter(text);
    }
    return text;
}

}  // namespace morvantel::bench
