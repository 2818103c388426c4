#include "cli/CommandLine.h"

#include <optional>
#include <string_view>

#include "engine/IntegerField.h"
#include "res/Texts.h"

namespace morvantel::cli {
namespace {

ParseResult Fail(std::string message) {
    ParseResult result;
    result.error = std::move(message);
    return result;
}

std::optional<std::string> ReadTabWidth(std::string_view text, int& tabWidth) {
    const std::optional<int> value = ParseIntegerField(text);
    if (!value) {
        return std::string(texts::kPromptInteger);
    }
    if (*value < kMinTabWidth || *value > kMaxTabWidth) {
        return FormatRangePrompt(kMinTabWidth, kMaxTabWidth);
    }
    tabWidth = *value;
    return std::nullopt;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    Request request;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool inPlace = false;
    bool check = false;
    bool force = false;
    bool lineEndingGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded || arg == kStandardStream || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        std::optional<std::string> widthText;
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            request.action = Request::Action::ShowHelp;
        } else if (arg == "--version") {
            request.action = Request::Action::ShowVersion;
        } else if (arg == "--in-place") {
            inPlace = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--to-spaces") {
            request.options.direction = Direction::TabToSpace;
        } else if (arg == "--to-tabs") {
            request.options.direction = Direction::SpaceToTab;
        } else if (arg == "--eol=crlf") {
            request.options.lineEnding = LineEnding::CrLf;
            lineEndingGiven = true;
        } else if (arg == "--eol=lf") {
            request.options.lineEnding = LineEnding::Lf;
            lineEndingGiven = true;
        } else if (arg == "--eol=keep") {
            request.options.lineEnding = LineEnding::Keep;
            lineEndingGiven = true;
        } else if (arg == "--scope=all") {
            request.options.scope = Scope::All;
        } else if (arg == "--scope=indent") {
            request.options.scope = Scope::Indent;
        } else if (arg == "--scope=alignment") {
            request.options.scope = Scope::Alignment;
        } else if (arg == "--columns=bytes") {
            request.options.columns = ColumnModel::Bytes;
        } else if (arg == "--columns=utf-8") {
            request.options.columns = ColumnModel::Utf8;
        } else if (arg == "--columns=utf-8-cjk") {
            request.options.columns = ColumnModel::Utf8Cjk;
        } else if (arg.starts_with("--columns")) {
            return Fail("--columns には bytes、utf-8、utf-8-cjk のどれかを指定してください: " +
                        arg);
        } else if (arg.starts_with("--scope")) {
            return Fail("--scope には all、indent、alignment のどれかを指定してください: " + arg);
        } else if (arg.starts_with("--eol")) {
            return Fail("--eol には crlf、lf、keep のどれかを指定してください: " + arg);
        } else if (arg.starts_with("--tab-width=")) {
            widthText = arg.substr(std::string_view("--tab-width=").size());
        } else if (arg == "-w" || arg == "--tab-width") {
            if (i + 1 == arguments.size()) {
                return Fail(arg + " にはタブ幅を指定してください。");
            }
            widthText = arguments[++i];
        } else if (arg.starts_with("-w")) {
            widthText = arg.substr(2);
        } else {
            return Fail("不明なオプションです: " + arg);
        }
        if (widthText) {
            if (auto error = ReadTabWidth(*widthText, request.options.tabWidth)) {
                return Fail(std::move(*error));
            }
        }
    }

    if (inPlace && check) {
        return Fail("--in-place と --check は同時に指定できません。");
    }
    if (force && !inPlace && !check) {
        return Fail("--force は --in-place か --check と一緒に指定してください。");
    }
    if (request.action == Request::Action::Convert && (inPlace || check)) {
        request.action = inPlace ? Request::Action::InPlace : Request::Action::Check;
        if (operands.empty()) {
            return Fail(inPlace ? "変換するファイルを指定してください。"
                                : "調べるファイルを指定してください。");
        }
        if (inPlace) {
            for (const std::string& operand : operands) {
                if (operand == kStandardStream) {
                    return Fail("--in-place では標準入力 (-) を指定できません。");
                }
            }
        }
        if (!lineEndingGiven) {
            request.options.lineEnding = LineEnding::Keep;
        }
        request.safeguards = force ? Safeguards::Off : Safeguards::On;
        request.files = std::move(operands);
    } else if (request.action == Request::Action::Convert) {
        if (operands.size() < 2) {
            return Fail("入力ファイルと出力ファイルを指定してください。");
        }
        if (operands.size() > 2) {
            return Fail("余分な引数があります: " + operands[2]);
        }
        request.input = operands[0];
        request.output = operands[1];
    }
    ParseResult result;
    result.ok = true;
    result.request = std::move(request);
    return result;
}

std::string HelpText() {
    return R"(使い方: morvantel-cli [オプション] INPUT OUTPUT
        morvantel-cli --in-place [オプション] FILE...
        morvantel-cli --check [オプション] FILE...

テキスト ファイルの TAB とスペースを相互に変換します。

  --to-spaces         TAB を次のタブ位置までのスペースに変換する (既定)
  --to-tabs           タブ位置に達するスペースの並びを TAB に変換する
  -w, --tab-width=N   タブ幅 (1 から 80、既定 4)
  --eol=crlf          行末を CR LF で書く (INPUT OUTPUT の既定)
  --eol=lf            行末を LF だけで書く
  --eol=keep          行末を読んだとおりに書く (CR LF は CR LF、LF は LF)。
                      0x1A もふつうの文字として扱い、入力の最後まで変換する
                      (--in-place と --check の既定)
  --scope=all         行のすべての空白を変換する (既定)
  --scope=indent      行頭の空白 (最初のほかの文字より前の TAB とスペース)
                      だけを変換する
  --scope=alignment   行頭の空白はそのまま残し、その後ろだけを変換する。
                      桁は行頭から数える
  --columns=bytes     1 バイトを 1 桁と数える (既定)。Shift_JIS (CP932) など
                      UTF-8 でないファイルに使う
  --columns=utf-8     UTF-8 として読み、文字の表示幅で数える。漢字、かな、
                      全角記号は 2 桁、結合文字は 0 桁、半角カナと幅が
                      あいまいな文字 (○ ※ ギリシャ文字など) は 1 桁。
                      UTF-8 のファイルに使う
  --columns=utf-8-cjk
                      utf-8 と同じだが、幅があいまいな文字を 2 桁と数える。
                      日本語の端末やエディターで見るファイルに使う。
                      UTF-8 として正しくないバイトは、どちらも 1 バイト
                      1 桁と数えてそのまま写す
  --in-place          FILE をそれぞれ変換して置き換える。内容が変わる
                      ファイルだけを書き、ほかは更新日時も変えない
  --check             何も変えず、変換で内容が変わる FILE の名前を
                      1 行に 1 つ表示する。- は標準入力を調べる
  --force             --in-place と --check で、テキストでないファイル
                      (先頭 8000 バイトに 0x00 がある) と、--to-spaces
                      では makefile (Makefile、makefile、GNUmakefile、
                      *.mk、*.mak) も変換する。既定ではそのまま残して
                      知らせる
  -h, --help          この説明を表示して終了する
      --version       バージョンを表示して終了する

INPUT と OUTPUT に - を指定すると標準入力と標準出力を使います。
入力の行末は CR LF と LF のどちらも読み、0x1A で入力が終わります
(--eol=keep を除く)。出力ファイルは一時ファイルに書いてから置き換えるので、
失敗しても元の内容が残ります。--in-place は、ハード リンクが複数あるファイルと
通常のファイルでないもの (FIFO、デバイス、フォルダー) を変換しません。
シンボリック リンクはリンク先を変換します。

例:
  morvantel-cli --to-spaces --eol=keep in.c out.c
      TAB だけをスペースにし、行末と 0x1A はそのまま残す
  morvantel-cli --to-spaces --scope=alignment in.c out.c
      行頭の TAB (インデント) は残し、途中の桁そろえの TAB をスペースにする
  morvantel-cli --to-tabs --scope=indent in.c out.c
      行頭のスペースのインデントを TAB にし、途中の桁そろえは変えない
  git ls-files -z '*.c' | xargs -0 morvantel-cli --in-place --to-tabs -w 8
      リポジトリの C ソースすべてで、スペースを幅 8 の TAB にする
  morvantel-cli --to-spaces --columns=utf-8 main.c main-spaces.c
      日本語のコメントがある UTF-8 のソースで、TAB の後ろの桁をそろえる
  morvantel-cli --check --to-spaces --scope=indent src/*.py
      行頭に TAB が残っているファイルの名前を表示する (あれば終了コード 1)

終了コード:
  0  成功。--in-place では変わらなかったファイルとそのまま残したファイルも含む。
     --check では変わるファイルがない
  1  INPUT OUTPUT の変換の失敗。--in-place では失敗したファイルか、
     変換を断ったファイル (ハード リンクが複数ある、通常のファイルでない)
     がある。--check では変わるファイルか読めないファイルがある
  2  引数の誤り
)";
}

}  // namespace morvantel::cli
