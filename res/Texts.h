// Every text that Morvantel shows to its users, in one place, so that the dialog and the command
// line say exactly the same thing. The texts are UTF-8; the half-width katakana of the class
// library's standard messages are kept as they are, since users know them in that form.
#pragma once

#include <string_view>

namespace morvantel::texts {

// The program's own caption for its message boxes.
inline constexpr std::string_view kCaption = "Morvantel";

// Refusals and failures of a file conversion. The path is shown first, exactly as given, and the
// suffix follows directly; each suffix starts with one space.
inline constexpr std::string_view kSameFile = "入出力ファイルが同一です.";
inline constexpr std::string_view kCannotOpenSuffix = " がオープンできません.";
inline constexpr std::string_view kCannotWriteSuffix = " を書き込めません.";
inline constexpr std::string_view kCannotReadSuffix = " を読み込めません.";

// Converting files where they lie: what is refused, and the notes for what is left alone on
// purpose. The path comes first, as above.
inline constexpr std::string_view kHardLinkedSuffix =
    " にはほかの名前 (ハード リンク) があるので、変換しません。置き換えるとリンクが切れます。";
inline constexpr std::string_view kNotRegularFileSuffix =
    " は通常のファイルではないので、変換しません。";
inline constexpr std::string_view kNotTextSuffix =
    " は先頭 8000 バイトに 0x00 があり、テキストではないので変換しません。"
    "変換するには --force を指定してください。";
inline constexpr std::string_view kMakefileSuffix =
    " は makefile です。レシピの行は TAB で始まる必要があるので、TAB をスペースにしません。"
    "変換するには --force を指定してください。";

// How messages name the standard streams when the command line converts from or to them.
inline constexpr std::string_view kStandardInput = "標準入力";
inline constexpr std::string_view kStandardOutput = "標準出力";

// Shown by the dialog when a conversion has finished.
inline constexpr std::string_view kConversionDone = "変換が終了しました.";

// The class library's standard texts that the program can show, by their string numbers.
inline constexpr std::string_view kPromptInteger = "整数を入力してください。";  // 0xF110
inline constexpr std::string_view kPromptIntegerRange =
    "%1 から %2 までの整数を入力してください。";                                   // 0xF112
inline constexpr std::string_view kHelpFailed = "ﾍﾙﾌﾟの起動に失敗しました。";      // 0xF107
inline constexpr std::string_view kInternalError = "ｱﾌﾟﾘｹｰｼｮﾝの内部ｴﾗｰです。";     // 0xF108
inline constexpr std::string_view kCommandFailed = "ｺﾏﾝﾄﾞの実行に失敗しました。";  // 0xF109
inline constexpr std::string_view kOutOfMemory = "ﾒﾓﾘが不足しています。";          // 0xF023

// The dialog's controls.
inline constexpr std::string_view kConvertButton = "変換";
inline constexpr std::string_view kExitButton = "終了";
inline constexpr std::string_view kTabWidthLabel = "TAB幅";
inline constexpr std::string_view kTabToSpaceRadio = "TAB → スペース";
inline constexpr std::string_view kSpaceToTabRadio = "スペース → TAB";

// The file choosers' filter list: label and pattern pairs cut at "|", ended by "||".
inline constexpr std::string_view kFileFilter =
    "テキスト ファイル (*.TXT)|*.TXT|C/C++ソース ファイル (*.C/*.CPP)|*.C;*.CPP|"
    "Javaソース ファイル (*.JAVA)|*.JAVA|すべてのファイル (*.*)|*.*||";

// The help viewer's window title after the application's display name, and what it shows in
// place of a help file that is missing or cannot be read ("%1" stands for the file's path).
inline constexpr std::string_view kHelpViewerTitleSuffix = " ヘルプ";
inline constexpr std::string_view kHelpFileMissing =
    "ヘルプ ファイル %1 が見つからないか、読み込めません。";

}  // namespace morvantel::texts
