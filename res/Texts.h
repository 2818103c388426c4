// Every text that Morvantel's own code shows to its users, in one place and in each language, so
// that the dialog and the command line say exactly the same thing and no text exists in one
// language only. What the toolkit or the system draws by itself, such as the buttons of a message
// box and the titles of the file choosers, comes in the toolkit's or the system's own
// translation. The product's names and copyright (res/CMakeLists.txt, which res/Version.h and the
// version resources take them from), the help files, the desktop entry, the installer and the
// manual pages keep their texts in files of their own, but for the synopsis, options, notes, exit
// statuses and examples of morvantel-cli's page, which are made from its --help below. The texts
// are UTF-8. The Japanese ones are the program's original wording; the half-width katakana of the
// class library's standard messages are kept as they are, since users know them in that form.
//
// A text is one constant of type Text with a column per language; Get() gives it in the language
// the program chose at start-up (res/Language.h). Each entry is checked as it is compiled: both
// wordings given, or neither, and the same placeholders (%1 to %9) in both, so that a missing
// translation or a lost placeholder fails the build, not a user. A new language is a new
// column: an enumerator in Language and the rules there that recognise it, a wording in Text's
// constructor with its check and a member to hold it, a case in Text::In, and its wording in
// every entry.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "res/Language.h"

namespace morvantel::texts {

// How many times each placeholder %1 to %9 appears in a wording.
inline constexpr std::array<int, 10> PlaceholderCounts(std::string_view wording) {
    std::array<int, 10> counts{};
    for (std::size_t i = 0; i + 1 < wording.size(); ++i) {
        if (wording[i] == '%' && wording[i + 1] >= '1' && wording[i + 1] <= '9') {
            ++counts[static_cast<std::size_t>(wording[i + 1] - '0')];
        }
    }
    return counts;
}

// Whether two wordings can stand for one text: both given or both empty, with the same
// placeholders the same number of times, in whatever order the language puts them.
inline constexpr bool AreTranslations(std::string_view a, std::string_view b) {
    return a.empty() == b.empty() && PlaceholderCounts(a) == PlaceholderCounts(b);
}

class Text {
public:
    // Compiled only for a pair of wordings that AreTranslations accepts: anything else throws
    // inside a constant evaluation, which the compiler reports as an error at the entry.
    consteval Text(std::string_view japanese, std::string_view english)
        : m_japanese(japanese), m_english(english) {
        if (!AreTranslations(japanese, english)) {
            throw "a text needs both wordings, with the same placeholders";
        }
    }

    constexpr std::string_view In(Language language) const {
        switch (language) {
            case Language::Japanese:
                return m_japanese;
            case Language::English:
                return m_english;
        }
        return m_japanese;
    }

    std::string_view Get() const { return In(CurrentLanguage()); }

private:
    std::string_view m_japanese;
    std::string_view m_english;
};

// The wording with each %1 to %9 replaced by the matching argument (%1 by the first). A
// placeholder without an argument is left as it stands.
inline std::string Format(std::string_view wording, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(wording.size());
    for (std::size_t i = 0; i < wording.size(); ++i) {
        const char next = i + 1 < wording.size() ? wording[i + 1] : '\0';
        const auto index = static_cast<std::size_t>(next - '1');
        if (wording[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
            out += *(args.begin() + index);
            ++i;
        } else {
            out += wording[i];
        }
    }
    return out;
}

// The program's own caption for its message boxes: a name, the same in every language.
inline constexpr std::string_view kCaption = "Morvantel";

// Refusals and failures of a file conversion. The path is shown first, exactly as given, and the
// suffix follows directly; each suffix starts with one space.
inline constexpr Text kSameFile{"入出力ファイルが同一です.",
                                "The input and output files are the same."};
inline constexpr Text kCannotOpenSuffix{" がオープンできません.", " cannot be opened."};
inline constexpr Text kCannotWriteSuffix{" を書き込めません.", " cannot be written."};
inline constexpr Text kCannotReadSuffix{" を読み込めません.", " cannot be read."};

// Why a file could not be opened, which the command line adds after "cannot be opened" and, where
// opening for writing failed, after "cannot be written". Each starts with one space.
inline constexpr Text kMissingReason{" そのようなファイルやフォルダーはありません。",
                                     " There is no such file or folder."};
inline constexpr Text kFolderReason{" フォルダーです。", " It is a folder."};
inline constexpr Text kAccessDeniedReason{" アクセスが拒否されました。", " Permission denied."};
inline constexpr Text kNameTooLongReason{" 名前が長すぎます。", " The name is too long."};
inline constexpr Text kInUseReason{" ほかのプログラムが使用中です。",
                                   " Another program is using it."};
inline constexpr Text kOtherOpenReason{" システムがエラーを返しました。",
                                       " The system reported an error."};

// A standard stream that the program was started without, and the null device that it opens in
// its place cannot be opened: the program ends before it opens any file.
inline constexpr Text kNoNullDevice{
    "標準入力、標準出力、標準エラー出力のどれかが閉じられていて、代わりのヌル デバイスも"
    "開けないので、何もせずに終了します。",
    "A standard stream is closed and the null device cannot be opened in its place, so "
    "nothing is done."};

// Converting files where they lie: what is refused, and the notes for what is left alone on
// purpose. The path comes first, as above.
inline constexpr Text kHardLinkedSuffix{
    " にはほかの名前 (ハード リンク) があるので、変換しません。置き換えるとリンクが切れます。",
    " has other names (hard links), so it is not converted: replacing it would break the links."};
inline constexpr Text kNotRegularFileSuffix{" は通常のファイルではないので、変換しません。",
                                            " is not a regular file, so it is not converted."};
inline constexpr Text kNotTextSuffix{
    " は先頭 8000 バイトに 0x00 があり、テキストではないので変換しません。",
    " has a 0x00 byte in its first 8000 bytes and is not text, so it is not converted."};
// Files in UTF-16 or UTF-32, told by their byte order mark; "%1" names the encoding.
inline constexpr Text kWideTextSuffix{
    " は %1 のバイト順マーク (BOM) で始まります。TAB とスペースが 1 バイトではないので、"
    "変換しません。",
    " begins with a %1 byte order mark: its TABs and spaces are not single bytes, so it is not "
    "converted."};
// A file that --diff cannot show, because the lines of one of its hunks do not fit in memory.
// The path comes first, as above.
inline constexpr Text kPreviewOutOfMemorySuffix{
    " の差分を作るにはメモリが足りません。",
    " cannot be diffed: there is not enough memory for its changed lines."};
inline constexpr Text kMakefileSuffix{
    " は makefile です。レシピの行は TAB で始まる必要があるので、TAB をスペースにしません。"
    "変換するには --force を指定してください。",
    " is a makefile, whose recipe lines must begin with a TAB, so its TABs are not turned into "
    "spaces. Use --force to convert it."};

// Replacing a file: why a file kept its old contents although its conversion was complete. The
// path comes first, as above.
inline constexpr Text kAccessNotCarriedSuffix{
    " のアクセス制御リスト (ACL) を新しい内容に引き継げないので、置き換えません。",
    " keeps its old contents: its access control list cannot be carried over to the new ones."};
inline constexpr Text kAttributesNotCarriedSuffix{
    " の拡張属性を新しい内容に引き継げないので、置き換えません。",
    " keeps its old contents: its extended attributes cannot be carried over to the new ones."};
inline constexpr Text kChangedMeanwhileSuffix{
    " は変換中にほかのプログラムに変更されたので、置き換えずにそのまま残します。",
    " was changed by another program while it was being converted, so it is left as it now is."};
inline constexpr Text kNoRoomSuffix{
    " の新しい内容を書き込む空きがディスクにないので、元の内容のまま残します。",
    " keeps its old contents: the disk has no room for the new ones."};
// A file converted where it lies whose folder takes no temporary file, so that it cannot be
// replaced whole.
inline constexpr Text kNoTemporaryFileSuffix{
    " を書き込めません. 置き換えるための一時ファイルをそのフォルダーに作れません。",
    " cannot be written. No temporary file can be made in its folder to replace it with."};
// A file that --in-place leaves alone because it only ever replaces a file whole.
inline constexpr Text kOwnerNotCarriedSuffix{
    " を書き込めません. 所有者かグループを新しいファイルに引き継げないので、置き換えません。",
    " cannot be written. Its owner or group cannot be given to a new file by this user, so it is "
    "not replaced."};

// Walking folders. "%1" is the folder named on the command line, or a repository's folder met in
// the walk; in kRepositoryNotOwned "%2" is the work tree that safe.directory must name, in
// kRepositoryUnreadable libgit2's own message (in English). The counts close a run whose walks
// found files left alone, which are not named one by one: a tree may hold many images.
inline constexpr Text kRepositoryNotOwned{
    "%1 はほかのユーザーが所有する git リポジトリの中にあります (git の言う dubious ownership)。"
    "その無視の規則を信用できないので、何も変換しません。信用できるリポジトリなら、git の "
    "safe.directory に加えてください: git config --global --add safe.directory %2",
    "%1 is in a git repository that belongs to another user (git's \"dubious ownership\"), whose "
    "ignore rules cannot be trusted, so nothing is converted. If you trust it, add it to git's "
    "safe.directory: git config --global --add safe.directory %2"};
inline constexpr Text kRepositoryUnreadable{
    "%1 の git リポジトリを読めないので、何も変換しません: %2",
    "The git repository of %1 cannot be read, so nothing is converted: %2"};
inline constexpr Text kFoundNotTextCount{
    "フォルダーで見つけたファイルのうち、先頭 8000 バイトに 0x00 があり、テキストではないので"
    "変換しないもの: %1 個",
    "Files found in folders that have a 0x00 byte in their first 8000 bytes and are not text, "
    "so they are not converted: %1"};
inline constexpr Text kFoundMakefileCount{
    "フォルダーで見つけた makefile のうち、レシピの行は TAB で始まる必要があるので TAB を"
    "スペースにしないもの: %1 個。変換するには --force を指定してください。",
    "Makefiles found in folders, whose recipe lines must begin with a TAB, so their TABs are not "
    "turned into spaces: %1. Use --force to convert them."};

// How messages name the standard streams when the command line converts from or to them.
inline constexpr Text kStandardInput{"標準入力", "standard input"};
inline constexpr Text kStandardOutput{"標準出力", "standard output"};

// The note after INPUT OUTPUT with --eol=crlf or --eol=lf, whose text mode stops reading at a
// 0x1A, when bytes followed it. The input's name comes first, as above.
inline constexpr Text kDroppedAfterMarkSuffix{
    " は 0x1A で終わるものとして読んだので、その後ろのバイトは出力していません。"
    "最後まで変換するには --eol=keep を指定してください。",
    " was read as text that ends at its 0x1A, so the bytes after it were not written. "
    "Use --eol=keep to convert it to its last byte."};

// Shown by the dialog when a conversion has finished.
inline constexpr Text kConversionDone{"変換が終了しました.", "Conversion finished."};

// The class library's standard texts that the program can show, by their string numbers.
inline constexpr Text kPromptInteger{"整数を入力してください。", "Enter an integer."};  // 0xF110
inline constexpr Text kPromptIntegerRange{"%1 から %2 までの整数を入力してください。",
                                          "Enter an integer from %1 to %2."};              // 0xF112
inline constexpr Text kHelpFailed{"ﾍﾙﾌﾟの起動に失敗しました。", "Failed to start Help."};  // 0xF107
inline constexpr Text kInternalError{"ｱﾌﾟﾘｹｰｼｮﾝの内部ｴﾗｰです。",
                                     "Internal application error."};                     // 0xF108
inline constexpr Text kCommandFailed{"ｺﾏﾝﾄﾞの実行に失敗しました。", "Command failed."};  // 0xF109
inline constexpr Text kOutOfMemory{"ﾒﾓﾘが不足しています。", "Out of memory."};           // 0xF023

// The dialog's controls. The English wordings must fit the same dialog units as the Japanese.
inline constexpr Text kConvertButton{"変換", "Convert"};
inline constexpr Text kExitButton{"終了", "Exit"};
inline constexpr Text kTabWidthLabel{"TAB幅", "Width"};
inline constexpr Text kTabToSpaceRadio{"TAB → スペース", "TAB → Spaces"};
inline constexpr Text kSpaceToTabRadio{"スペース → TAB", "Spaces → TAB"};

// The file choosers' filter list: label and pattern pairs cut at "|", ended by "||". The
// patterns are the same in every language.
inline constexpr Text kFileFilter{
    "テキスト ファイル (*.TXT)|*.TXT|C/C++ソース ファイル (*.C/*.CPP)|*.C;*.CPP|"
    "Javaソース ファイル (*.JAVA)|*.JAVA|すべてのファイル (*.*)|*.*||",
    "Text Files (*.TXT)|*.TXT|C/C++ Source Files (*.C/*.CPP)|*.C;*.CPP|"
    "Java Source Files (*.JAVA)|*.JAVA|All Files (*.*)|*.*||"};

// The help viewer's window title after the application's display name, and what it shows in
// place of a help file that is missing or cannot be read ("%1" stands for the file's path).
inline constexpr Text kHelpViewerTitleSuffix{" ヘルプ", " Help"};
inline constexpr Text kHelpFileMissing{"ヘルプ ファイル %1 が見つからないか、読み込めません。",
                                       "The help file %1 is missing or cannot be read."};

// A processor form forced through the environment ("%1" the variable, "%2" its value) that does
// not exist or cannot run on this processor. "%3" lists the forms' names, each after the first
// following kFormNameSeparator.
inline constexpr Text kUnknownForm{"環境変数 %1 には %3 のどれかを指定してください: %2",
                                   "The environment variable %1 must be one of %3: %2"};
inline constexpr Text kFormNameSeparator{"、", ", "};
inline constexpr Text kFormCannotRun{
    "環境変数 %1 で指定された命令セット %2 は、このプロセッサーでは実行できません。",
    "The instruction set %2 named by the environment variable %1 cannot run on this "
    "processor."};

// The command line's usage errors. "%1" is the word of the command line concerned.
inline constexpr Text kColumnsChoices{
    "--columns には bytes、utf-8、utf-8-cjk のどれかを指定してください: %1",
    "--columns must be one of bytes, utf-8, utf-8-cjk: %1"};
inline constexpr Text kScopeChoices{
    "--scope には all、indent、alignment のどれかを指定してください: %1",
    "--scope must be one of all, indent, alignment: %1"};
inline constexpr Text kEolChoices{"--eol には crlf、lf、keep のどれかを指定してください: %1",
                                  "--eol must be one of crlf, lf, keep: %1"};
// A tab width that the command line refuses: "%1" the option as the user spelt it (-w or
// --tab-width), "%2" the dialog's message for its field.
inline constexpr Text kTabWidthInvalid{"%1 の値が正しくありません。%2",
                                       "The value of %1 is not valid. %2"};
inline constexpr Text kTabWidthMissing{"%1 にはタブ幅を指定してください。",
                                       "%1 needs a tab width."};
inline constexpr Text kUnknownOption{"不明なオプションです: %1", "Unknown option: %1"};
inline constexpr Text kInPlaceWithCheck{"--in-place と --check は同時に指定できません。",
                                        "--in-place and --check cannot be used together."};
inline constexpr Text kForceAlone{
    "--force は --in-place、--check、--diff のどれかと一緒に指定してください。",
    "--force works only with --in-place, --check or --diff."};
inline constexpr Text kDiffWithOthers{"--diff は --in-place や --check と同時に指定できません。",
                                      "--diff cannot be used with --in-place or --check."};
inline constexpr Text kColorChoices{
    "--color には auto、always、never のどれかを指定してください: %1",
    "--color must be one of auto, always, never: %1"};
inline constexpr Text kExcludeMissing{"%1 にはパターンを指定してください。", "%1 needs a pattern."};
inline constexpr Text kExcludeAlone{
    "--exclude は --in-place、--check、--diff のどれかと一緒に指定してください。",
    "--exclude works only with --in-place, --check or --diff."};
inline constexpr Text kColorAlone{"--color は --diff と一緒に指定してください。",
                                  "--color works only with --diff."};
inline constexpr Text kNoFilesToConvert{"変換するファイルを指定してください。",
                                        "Name the files to convert."};
inline constexpr Text kNoFilesToCheck{"調べるファイルを指定してください。",
                                      "Name the files to check."};
inline constexpr Text kInPlaceStandardInput{"--in-place では標準入力 (-) を指定できません。",
                                            "--in-place cannot convert standard input (-)."};
inline constexpr Text kNoInputOutput{"入力ファイルと出力ファイルを指定してください。",
                                     "Name an input file and an output file."};
inline constexpr Text kExtraArgument{"余分な引数があります: %1", "Extra argument: %1"};
// Lists of files, named standard input and machine-readable findings: the command line's usage
// errors and messages for --files0-from, --stdin-filename, --output-format and -z. "%1" is the
// word of the command line concerned.
inline constexpr Text kFileNameMissing{"%1 にはファイル名を指定してください。",
                                       "%1 needs a file name."};
inline constexpr Text kFilesFromAlone{
    "--files0-from は --in-place、--check、--diff のどれかと一緒に指定してください。",
    "--files0-from works only with --in-place, --check or --diff."};
inline constexpr Text kFilesFromWithNames{
    "--files0-from を指定したときは、FILE を指定できません: %1",
    "FILE names cannot be given with --files0-from: %1"};
inline constexpr Text kStandardInputInList{
    "--files0-from=- の名前の並びに - (標準入力) は指定できません。",
    "With --files0-from=-, no name in the list can be - (standard input)."};
// An empty name in the list of --files0-from: "%1" the list as given (- for standard input),
// "%2" the name's number in it, counted from 1.
inline constexpr Text kEmptyNameInList{"%1:%2: 空のファイル名は指定できません。",
                                       "%1:%2: an empty file name is not allowed."};
inline constexpr Text kStdinFilenameAlone{
    "--stdin-filename は --check、--diff か INPUT OUTPUT と一緒に指定してください。",
    "--stdin-filename works only with --check, --diff or INPUT OUTPUT."};
inline constexpr Text kStdinFilenameUnused{
    "--stdin-filename は標準入力の名前です。FILE に - を、INPUT OUTPUT では - - "
    "を指定してください。",
    "--stdin-filename names standard input: give - as a FILE, or - - as INPUT OUTPUT."};
inline constexpr Text kOutputFormatChoices{
    "--output-format には names、gcc、github、json のどれかを指定してください: %1",
    "--output-format must be one of names, gcc, github, json: %1"};
inline constexpr Text kOutputFormatAlone{"--output-format は --check と一緒に指定してください。",
                                         "--output-format works only with --check."};
inline constexpr Text kNullAlone{
    "-z (--null) は --check と一緒に、--output-format=names のときだけ指定できます。",
    "-z (--null) works only with --check and --output-format=names."};
// INPUT OUTPUT with --editorconfig or --stdin-filename, where INPUT is left alone and OUTPUT is a
// file: "%1" INPUT's name, "%2" OUTPUT's.
inline constexpr Text kLeftAloneNotWritten{"%1 は変換しないので、%2 は書きません。",
                                           "%1 is left as it is, so %2 is not written."};
// What --check --output-format=gcc, github and json say of a line that would change.
inline constexpr Text kFindingToSpaces{"TAB がスペースに変わります", "TABs would become spaces"};
inline constexpr Text kFindingToTabs{"空白が TAB に変わります", "blanks would become TABs"};
inline constexpr Text kFindingLineEnd{"行末が変わります", "the line end would change"};
// A file left alone because an .editorconfig file that applies to it ("%2") could not be read,
// at line "%3" where the library tells it.
inline constexpr Text kEditorConfigUnreadable{"%1 はそのままにします。%2 が読めません。",
                                              "%1 is left as it is: %2 cannot be read."};
// A file whose path the EditorConfig library cannot be given: on Windows it takes paths in the
// ANSI code page, which cannot spell every name, and it reads each byte 0x5C as a folder's end,
// which is also the second byte of some double-byte characters.
inline constexpr Text kEditorConfigUnusableName{
    "%1 はそのままにします。この名前では .editorconfig を探せません。",
    "%1 is left as it is: its .editorconfig files cannot be looked up under this name."};
inline constexpr Text kEditorConfigBrokenLine{
    "%1 はそのままにします。%2 の %3 行目が読めません。",
    "%1 is left as it is: line %3 of %2 cannot be parsed."};
// .editorconfig files that the EditorConfig library would misread or choke on, and values that
// the conversion does not take. "%1" is the file left alone, "%2" the .editorconfig; "%3" is a
// line number, except in kEditorConfigRefusedValue, where "%3" is a property and "%4" its value.
inline constexpr Text kEditorConfigLineTooLong{
    "%1 はそのままにします。%2 の %3 行目は長すぎて EditorConfig のライブラリでは読めません。",
    "%1 is left as it is: line %3 of %2 is too long for the EditorConfig library."};
inline constexpr Text kEditorConfigSectionTooComplex{
    "%1 はそのままにします。%2 の %3 行目のセクションは複雑すぎて EditorConfig "
    "のライブラリでは照合できません。",
    "%1 is left as it is: the EditorConfig library cannot match the section on line %3 of %2."};
inline constexpr Text kEditorConfigTooLarge{"%1 はそのままにします。%2 が 1 MiB を超えています。",
                                            "%1 is left as it is: %2 is larger than 1 MiB."};
inline constexpr Text kEditorConfigTooManyProperties{
    "%1 はそのままにします。%2 のプロパティが 10,000 個を超えています。",
    "%1 is left as it is: %2 holds more than 10,000 properties."};
inline constexpr Text kEditorConfigRefusedValue{
    "%1 はそのままにします。%2 の %3 = %4 は変換に使えない値です。",
    "%1 is left as it is: %2 sets %3 = %4, which the conversion does not take."};

// Tab-stop lists (-t LIST) and re-indentation (--from-width) on the command line. "%1" is the
// option as the user spelt it. kTabStopsRule follows kTabWidthInvalid as its "%2".
inline constexpr Text kTabStopsRule{
    "タブ位置は 1 から 1000000 までの整数を、小さい順にコンマで区切って指定してください。"
    "最後の 1 つだけは、前に / (その倍数ごと) か + (その桁数ごと) を付けられます。",
    "Give tab stops as integers from 1 to 1000000 in ascending order, separated by commas; "
    "only the last may begin with / (every multiple of it) or + (every that many columns)."};
inline constexpr Text kTabStopsMissing{"%1 にはタブ幅かタブ位置の並びを指定してください。",
                                       "%1 needs a tab width or a list of tab stops."};
inline constexpr Text kTabStopsWithDialogRule{
    "--dialog-rule はタブ位置の並び (-t LIST) と同時に指定できません。",
    "--dialog-rule cannot be used with a list of tab stops (-t LIST)."};
inline constexpr Text kFromWidthMissing{"%1 にはインデントを読むタブ幅を指定してください。",
                                        "%1 needs the tab width to read the indentation at."};
inline constexpr Text kFromWidthWithScope{
    "--from-width は行頭の空白だけを変換するので、--scope と同時に指定できません。",
    "--from-width converts the leading blanks alone and cannot be used with --scope."};
inline constexpr Text kFromWidthWithDialogRule{
    "--from-width は --dialog-rule と同時に指定できません。",
    "--from-width cannot be used with --dialog-rule."};
inline constexpr Text kFromWidthWithList{
    "--from-width はタブ位置の並び (-t LIST) と同時に指定できません。タブ幅は -w で指定して"
    "ください。",
    "--from-width cannot be used with a list of tab stops (-t LIST); give the tab width with -w."};

// Working on several files at once: a number of files that -j or --jobs refuses or misses, "%1"
// the option as the user spelt it; and the option in a mode that works on one file.
inline constexpr Text kJobsInvalid{
    "%1 には同時に扱うファイルの数 (0 以上の整数) を指定してください。",
    "%1 needs the number of files to work on at once, an integer of 0 or more."};
inline constexpr Text kJobsAlone{
    "--jobs は --in-place、--check、--diff のどれかと一緒に指定してください。",
    "--jobs works only with --in-place, --check or --diff."};

// Follows every usage error; "%1" is the program's name.
inline constexpr Text kSeeHelp{"詳しくは '%1 --help' を実行してください。",
                               "Run '%1 --help' for more information."};

// The second line of --version; "%1" is the version of the Unicode data.
// The last line of --version, under the copyright.
inline constexpr Text kLicence{"MIT ライセンスで配布しています。",
                               "Distributed under the MIT licence."};
inline constexpr Text kWidthDataVersion{"文字幅のデータ: Unicode %1",
                                        "Character widths: Unicode %1"};

// What --help prints, wrapped for a terminal 80 columns wide (the Japanese for a Japanese
// terminal, where each of its characters takes two columns). The manual page and the shell
// completions are made from it, so it keeps one shape: the usage lines up to the first empty
// line, one option a line with its description behind, then paragraphs, the examples and the exit
// statuses.
inline constexpr Text kCommandLineHelp{R"help(使い方: morvantel-cli [オプション] INPUT OUTPUT
        morvantel-cli --in-place [オプション] FILE...
        morvantel-cli --check [オプション] FILE...
        morvantel-cli --diff [オプション] FILE...

テキスト ファイルの TAB とスペースを相互に変換します。

  --to-spaces         TAB を次のタブ位置までのスペースに変換する (既定)
  --to-tabs           タブ位置に達する空白 (スペースと TAB) の並びを、達する
                      タブ位置ごとに 1 つの TAB と、最後のタブ位置から並びの
                      終わりまでのスペースに変換する。行頭でない 1 つだけの
                      スペースはそのまま残す。タブ幅 4 では 8 つのスペースが
                      TAB 2 つになり、もう一度変換しても変わらない
  --dialog-rule       --to-tabs でダイアログと同じ規則を使う。置き換えた並びの
                      すぐ後ろの 1 バイトは調べずに写すので、タブ幅 4 では
                      8 つのスペースが TAB、スペース、TAB になる。--to-spaces
                      では何も変えない
  -w, --tab-width=N   タブ幅 (1 から 80、既定 4)
  -t, --tabs=LIST     タブ位置の並び。1 つだけの数 N は -w N と同じ。
                      N1,N2,... はその桁にタブ位置を置く (小さい順、1 から
                      1000000)。最後を /N にするとその後ろは N の倍数ごと、
                      +N にすると最後の位置から N 桁ごとにも置く。どちらも
                      ない並びの最後より後ろでは、--to-spaces は TAB を 1 つ
                      のスペースにし、--to-tabs は空白をそのまま残す。
                      GNU expand と unexpand の -t と同じ
  --from-width=A      インデントを付け直す。行頭の空白を幅 A (1 から 80) で
                      読んで A 桁の段と残りの桁に分け、段の数とタブ幅の積に
                      残りの桁を足した幅にして、--to-spaces ではスペースで、
                      --to-tabs では TAB とスペースで書く。--scope=indent を
                      含み、--scope、--dialog-rule、-t LIST とは指定できない
  --eol=crlf          行末を CR LF で書く。INPUT OUTPUT では、ダイアログと
                      同じく 0x1A で入力が終わる
  --eol=lf            行末を LF だけで書く。0x1A は --eol=crlf と同じ
  --eol=keep          行末を読んだとおりに書く (CR LF は CR LF、LF は LF)。
                      0x1A もふつうの文字として扱い、入力の最後まで変換する
                      (既定)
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
  --diff              何も変えず、変換で内容が変わる FILE の変更を unified
                      diff で表示する。patch -p1 や git apply で当てると
                      --in-place と同じ内容になる。- は標準入力を調べる
  --color=auto        --diff を端末に書くときだけ色を付ける (既定)。
                      環境変数 NO_COLOR があれば付けない
  --color=always      --diff に常に色を付ける
  --color=never       --diff に色を付けない
  --editorconfig      FILE ごとの設定を .editorconfig から読む (INPUT OUTPUT
                      では INPUT の設定)。indent_style で方向、tab_width
                      か indent_size でタブ幅、end_of_line で行末、charset
                      で桁の数え方を決め、範囲は行頭にする。コマンドラインで
                      指定したオプションが優先する。indent_style のない
                      ファイルは、方向を指定しなければそのまま残す
                      (INPUT OUTPUT では、OUTPUT が - なら変えずに写し、
                      ファイルなら書かずに終了コード 1)。end_of_line は
                      行末だけを変え、0x1A はふつうの文字のまま
  --force             --in-place、--check、--diff で、テキストでないファイル
                      (先頭 8000 バイトに 0x00 がある) と UTF-16、UTF-32
                      のファイル (BOM で始まる) もほかと同じく 1 バイト
                      ずつ変換し (そのため壊れる)、--to-spaces では
                      makefile (Makefile、makefile、GNUmakefile、*.mk、
                      *.mak と automake の Makefile.am、Makefile.in) も
                      変換する。既定ではそのまま残して知らせる
  --files0-from=FILE  FILE を指定する代わりに、NUL で区切った名前の並びを
                      FILE から読む (- は標準入力)。空の名前は誤りとして
                      知らせ、ほかの名前は続けて扱う。--files0-from=- の
                      並びに - は指定できない
  --stdin-filename=NAME
                      --check -、--diff -、- - で、標準入力を NAME という
                      ファイルとして扱う。NAME の .editorconfig の設定、
                      makefile とテキストでないファイルの規則を使い、
                      メッセージと diff の見出しに NAME を書く。- - では、
                      そのまま残す入力を変えずに標準出力に写す
  --output-format=names|gcc|github|json
                      --check の出力の形式。names は変わるファイルの名前
                      (既定)。gcc は変わる行ごとに FILE:LINE:COLUMN: 説明、
                      github は GitHub Actions の注釈 (::error file=...)、
                      json は 1 行に 1 つの JSON オブジェクト (file、line、
                      column、message)。LINE と COLUMN は 1 から数え、
                      COLUMN は行で最初に変わるバイト。JSON では UTF-8 で
                      ないバイトを \udc80 から \udcff で書く (Python の
                      surrogateescape で元のバイトに戻る)
  -z, --null          --check の names で、名前を改行でなく NUL で終える
  --exclude=PATTERN   --in-place、--check、--diff で、git の pathspec の
                      パターン PATTERN (* ? [...] **、sub/ はフォルダーの中)
                      に合うファイルを除く。見つけたファイルは調べる
                      フォルダーの中のパスと、指定したファイルは指定した
                      名前と照らす。何度でも指定できる
  -j, --jobs=N        --in-place、--check、--diff で、N 個のファイルを同時に
                      扱う (0 は既定で、使えるプロセッサーの数)。表示と
                      終了コードは N によらず同じ
  -h, --help          この説明を表示して終了する
      --version       バージョンを表示して終了する

-- より後ろの引数は、- で始まるものもすべてファイル名として扱います。

--in-place、--check、--diff の FILE がフォルダーなら、その中のファイルを
順に扱います。git の作業ツリーでは git が示すもの (追跡しているファイルと、
.gitignore、.git/info/exclude、core.excludesFile で無視されない追跡していない
ファイル) を、ほかではすべてを扱います。.git、.hg、.svn、_darcs、CVS の
フォルダーには入らず、途中のシンボリック リンクはたどらず、サブモジュールは
その規則で調べます。フォルダーごとに名前のバイト順に深さ優先で進み、見つけた
ファイルは指定したフォルダーの名前に中のパスをつないで呼びます。見つけた
ファイルのうちテキストでないものと makefile は、1 つずつでなく最後に数を
知らせます。ほかのユーザーが所有するリポジトリ (git の safe.directory) では
何も変換せず、終了コード 2 で終わります。

INPUT と OUTPUT に - を指定すると標準入力と標準出力を使います。
入力の行末は CR LF と LF のどちらも読みます。0x1A で入力が終わるのは
INPUT OUTPUT に --eol=crlf か --eol=lf を指定したときだけで、その後ろに
バイトがあれば標準エラーに知らせます。--in-place、--check、--diff は
いつも最後まで読みます。UTF-8 の桁の数え方では、先頭の BOM は桁を取らず、
行頭の空白を終わらせません。
出力ファイルは一時ファイルに書いてから置き換えるので、
失敗しても元の内容が残ります。--in-place は、ハード リンクが複数あるファイルと
通常のファイルでないもの (FIFO、デバイス、フォルダー) を変換しません。
シンボリック リンクはリンク先を変換します。
一時ファイルをそばに作れない出力ファイルは、新しい内容がすべてできて
必要な領域を確保してから上書きします。この上書きの途中で強制終了されると、
元の内容と新しい内容が混ざることがあります。

例:
  morvantel-cli --to-spaces --eol=keep in.c out.c
      TAB だけをスペースにし、行末と 0x1A はそのまま残す
  morvantel-cli --to-spaces --scope=alignment in.c out.c
      行頭の TAB (インデント) は残し、途中の桁そろえの TAB をスペースにする
  morvantel-cli --to-tabs --scope=indent in.c out.c
      行頭のスペースのインデントを TAB にし、途中の桁そろえは変えない
  morvantel-cli --to-tabs --dialog-rule --eol=crlf in.txt out.txt
      ダイアログと同じバイトを書く
  git ls-files -z '*.c' | xargs -0 morvantel-cli --in-place --to-tabs -w 8
      リポジトリの C ソースすべてで、スペースを幅 8 の TAB にする
  morvantel-cli --check --to-spaces --exclude='*.min.js' .
      git が示すファイルのうち、TAB のあるものの名前を表示する
  morvantel-cli --to-spaces --columns=utf-8 main.c main-spaces.c
      日本語のコメントがある UTF-8 のソースで、TAB の後ろの桁をそろえる
  morvantel-cli --in-place --to-spaces --from-width=2 -w 4 src/*.py
      1 段 2 スペースのインデントを 1 段 4 スペースに付け直す
  morvantel-cli --to-spaces -t 8,24,40 table.txt table-spaces.txt
      表の TAB を、タブ位置 8、24、40 までのスペースにする
  morvantel-cli --check --to-spaces --scope=indent src/*.py
      行頭に TAB が残っているファイルの名前を表示する (あれば終了コード 1)
  morvantel-cli --diff --color=always --to-tabs --scope=indent *.c | less -R
      行頭のスペースを TAB にするとどう変わるかを、色付きで見る
  git ls-files -z | morvantel-cli --check --editorconfig --files0-from=-
      リポジトリのファイルを、それぞれの .editorconfig の設定で調べる
  morvantel-cli --check --to-spaces --output-format=github src/*.c
      TAB が残る行を GitHub Actions の注釈として示す
  morvantel-cli --editorconfig --stdin-filename=src/main.c - -
      エディターのバッファーを、src/main.c の設定で変換する

終了コード:
  0  成功。--in-place では変わらなかったファイルとそのまま残したファイルも含む。
     --check と --diff では変わるファイルがない
  1  INPUT OUTPUT の変換の失敗。--in-place では失敗したファイルか、
     変換を断ったファイル (ハード リンクが複数ある、通常のファイルでない)
     がある。--check と --diff では変わるファイルがある
  2  引数の誤り。--check と --diff では、読めないファイルがある、標準出力に
     書き込めなかったなどの問題があった (変わるファイルがあっても 2)
)help",
                                       R"help(Usage: morvantel-cli [options] INPUT OUTPUT
       morvantel-cli --in-place [options] FILE...
       morvantel-cli --check [options] FILE...
       morvantel-cli --diff [options] FILE...

Converts TABs to spaces and spaces to TABs in text files.

  --to-spaces         turn each TAB into the spaces that reach the next tab stop
                      (the default)
  --to-tabs           turn each run of blanks (spaces and TABs) that reaches a
                      tab stop into one TAB for each stop it reaches, then the
                      spaces from the last of them to the run's end; a single
                      space that does not begin a line stays a space. At width
                      4 eight spaces become two TABs, which a second run leaves
                      as they are
  --dialog-rule       with --to-tabs, use the dialog's rule: the byte right
                      behind a replaced run is copied without a look, so at
                      width 4 eight spaces become TAB, space, TAB; with
                      --to-spaces it changes nothing
  -w, --tab-width=N   the tab width (1 to 80, default 4)
  -t, --tabs=LIST     tab stops: a lone number N is -w N; N1,N2,... puts stops
                      at those columns (ascending, 1 to 1000000); a last entry
                      /N adds one at every multiple of N after them, +N one
                      every N columns after the last; past the last stop of a
                      list without either, --to-spaces turns a TAB into one
                      space and --to-tabs leaves blanks as they are, as -t of
                      GNU expand and unexpand does
  --from-width=A      re-indent: read the leading blanks at tab width A (1 to
                      80) as levels of A columns and the columns left over, and
                      write levels times the tab width plus those columns, as
                      spaces with --to-spaces, as TABs and spaces with
                      --to-tabs; implies --scope=indent, and cannot be used
                      with --scope, --dialog-rule or -t LIST
  --eol=crlf          write line ends as CR LF; with INPUT OUTPUT a 0x1A ends
                      the input, as in the dialog
  --eol=lf            write line ends as LF alone; a 0x1A as with --eol=crlf
  --eol=keep          write each line end as it was read (CR LF as CR LF, LF as
                      LF); a 0x1A is an ordinary byte too, and the input is
                      converted to its last byte (the default)
  --scope=all         convert every blank of a line (the default)
  --scope=indent      convert only the leading blanks (the TABs and spaces
                      before the line's first other byte)
  --scope=alignment   keep the leading blanks as they are and convert only what
                      follows them; columns still count from the line's start
  --columns=bytes     count one byte as one column (the default); for Shift_JIS
                      (CP932) and other files that are not UTF-8
  --columns=utf-8     read UTF-8 and count each character's display width:
                      kanji, kana and full-width signs two columns, combining
                      marks none, half-width katakana and characters of
                      ambiguous width (○ ※ Greek letters and the like) one;
                      for UTF-8 files
  --columns=utf-8-cjk
                      as utf-8, but characters of ambiguous width take two
                      columns; for files read in Japanese terminals and editors.
                      Both count a byte that is not valid UTF-8 as one column
                      and copy it as it is
  --in-place          convert each FILE into itself; only files whose contents
                      change are written, the others keep even their
                      modification time
  --check             change nothing; print the name of each FILE whose contents
                      the conversion would change, one per line; - checks
                      standard input
  --diff              change nothing; print a unified diff of each FILE whose
                      contents the conversion would change, which patch -p1 and
                      git apply turn into what --in-place writes; - reads
                      standard input
  --color=auto        colour --diff only when it goes to a terminal (the
                      default), and never when NO_COLOR is set
  --color=always      always colour --diff
  --color=never       never colour --diff
  --editorconfig      take each FILE's settings (INPUT's with INPUT OUTPUT)
                      from its .editorconfig files: indent_style the
                      direction, tab_width or indent_size the tab width,
                      end_of_line the line ends, charset the columns, and the
                      indentation as the scope; options given on the command
                      line win; a file without indent_style is left alone
                      unless a direction is given (with INPUT OUTPUT, copied
                      unchanged to an OUTPUT of -, and a file OUTPUT is not
                      written, exit status 1); end_of_line changes the line
                      ends alone, and a 0x1A stays an ordinary byte
  --force             with --in-place, --check and --diff, convert files that
                      are not text (a 0x00 in their first 8000 bytes) and files
                      in UTF-16 or UTF-32 (told by their byte order mark) byte
                      by byte like any other, which damages them, and, with
                      --to-spaces, makefiles (Makefile, makefile, GNUmakefile,
                      *.mk, *.mak, Makefile.am, Makefile.in) too; by default
                      they are left alone with a note
  --files0-from=FILE  read the names of the files from FILE (- for standard
                      input), each ended by a NUL, instead of from the command
                      line; an empty name is told as an error and the others
                      go on; the names of --files0-from=- cannot hold -
  --stdin-filename=NAME
                      with --check -, --diff - and - -, read standard input as
                      the file NAME: NAME's .editorconfig settings and the rules
                      for makefiles and files that are not text apply, and
                      messages and diff headers name NAME; with - -, an input
                      left alone is copied to standard output unchanged
  --output-format=names|gcc|github|json
                      what --check prints: names, the name of each file that
                      would change (the default); gcc, FILE:LINE:COLUMN:
                      message for each line that would change; github, one
                      GitHub Actions annotation (::error file=...) per such
                      line; json, one JSON object per such line (file, line,
                      column, message). LINE and COLUMN count from 1, COLUMN
                      being the line's first byte that would change. JSON
                      writes a byte that is not UTF-8 as \udc80 to \udcff,
                      which Python's surrogateescape turns back into the byte
  -z, --null          with --check and names, end each name with a NUL rather
                      than a line end
  --exclude=PATTERN   with --in-place, --check and --diff, leave out the files
                      that PATTERN, a git pathspec (* ? [...] **, sub/ for what
                      a folder holds), matches: a file found in a folder by its
                      path inside that folder, a file named by its name as
                      given; may be given more than once
  -j, --jobs=N        with --in-place, --check and --diff, work on N files at
                      once (0, the default: as many as the processors the run
                      may use); the output and exit status are the same for
                      any N
  -h, --help          print this help and exit
      --version       print the version and exit

Every argument after -- is a file name, even one that begins with -.

A FILE of --in-place, --check or --diff that is a folder stands for the files in
it: in a git work tree those git shows (tracked files, and untracked ones that
.gitignore, .git/info/exclude and core.excludesFile do not ignore), elsewhere
all of them. The folders .git, .hg, .svn, _darcs and CVS are never entered,
symbolic links met on the way are not followed, and a submodule is walked by its
own rules. The walk goes depth first, each folder's entries in the byte order of
their names, and names each file by the folder as given joined with its path
inside. Files found that are not text, and makefiles, are counted at the end
instead of named one by one. In a repository that belongs to another user (see
git's safe.directory) nothing is converted, and the exit status is 2.

An INPUT or OUTPUT of - names standard input or standard output. Input lines may
end in CR LF or LF. A 0x1A ends the input only for INPUT OUTPUT with --eol=crlf
or --eol=lf, and a note on standard error tells when bytes after it were left
out; --in-place, --check and --diff always read to the last byte. In the UTF-8
column models a BOM that begins the input takes no column and does not end the
leading blanks. An
output file is written to a temporary file first and then put in place, so a
failure leaves its old contents whole. --in-place does not convert files with
more than one hard link, nor what is not a regular file (a FIFO, a device, a
folder). A symbolic link has its target converted.
An output file beside which no temporary file can be made is written over once
its new contents are complete and the room for them is reserved; a kill during
that overwrite can still leave a mix of old and new contents.

Examples:
  morvantel-cli --to-spaces --eol=keep in.c out.c
      turn TABs alone into spaces, keeping line ends and 0x1A bytes
  morvantel-cli --to-spaces --scope=alignment in.c out.c
      keep leading TABs (indentation), turn aligning TABs into spaces
  morvantel-cli --to-tabs --scope=indent in.c out.c
      indent with TABs instead of spaces, leave the alignment as it is
  morvantel-cli --to-tabs --dialog-rule --eol=crlf in.txt out.txt
      write exactly the bytes that the dialog writes
  git ls-files -z '*.c' | xargs -0 morvantel-cli --in-place --to-tabs -w 8
      turn spaces into TABs of width 8 in every C source of a repository
  morvantel-cli --check --to-spaces --exclude='*.min.js' .
      name the files git shows that hold a TAB, but minified scripts
  morvantel-cli --to-spaces --columns=utf-8 main.c main-spaces.c
      line up what follows TABs in a UTF-8 source with Japanese comments
  morvantel-cli --in-place --to-spaces --from-width=2 -w 4 src/*.py
      re-indent sources from two spaces a level to four
  morvantel-cli --to-spaces -t 8,24,40 table.txt table-spaces.txt
      turn a table's TABs into spaces up to the stops at columns 8, 24 and 40
  morvantel-cli --check --to-spaces --scope=indent src/*.py
      name the files that still have TABs in their indentation (exit status 1
      if there are any)
  morvantel-cli --diff --color=always --to-tabs --scope=indent *.c | less -R
      see, in colour, what indenting with TABs would change
  git ls-files -z | morvantel-cli --check --editorconfig --files0-from=-
      check a repository's files, each by its .editorconfig settings
  morvantel-cli --check --to-spaces --output-format=github src/*.c
      show the lines that still hold TABs as GitHub Actions annotations
  morvantel-cli --editorconfig --stdin-filename=src/main.c - -
      convert an editor's buffer by the settings of src/main.c

Exit status:
  0  success; with --in-place, files left unchanged or left alone count as
     success; with --check and --diff, no file would change
  1  INPUT OUTPUT: the conversion failed; --in-place: a file failed or was
     refused (more than one hard link, not a regular file); --check and --diff:
     a file would change
  2  a usage error; --check and --diff: trouble, such as a file that could not
     be read or standard output that could not be written (even where a file
     would change)
)help"};

}  // namespace morvantel::texts
