// Converting files into themselves and checking them: the check must say "changed" exactly when
// the conversion gives other bytes, and the conversion in place must write exactly those bytes,
// and nothing at all when they are the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/FileConversion.h"
#include "engine/plain/Reference.h"
#include "res/Texts.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScratchDir.h"

namespace morvantel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testsupport::FsPath;
using testsupport::ReadFile;
using testsupport::RecordingMessages;

struct Case {
    std::string text;
    ConversionOptions options;
};

// Text made of the bytes that matter to a conversion, in runs long and short, with options of
// every kind.
Case RandomCase(std::mt19937& random, std::size_t maxSize) {
    static constexpr char kBytes[] = {' ', ' ', ' ', '\t', 'a', 'b', '\r', '\n', '\n', '\x1A'};
    Case c;
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, maxSize)(random);
    while (c.text.size() < size) {
        const char byte = kBytes[random() % sizeof kBytes];
        c.text.append(random() % 4 == 0 ? 1 + random() % 9 : 1, byte);
    }
    c.options.direction = random() % 2 == 0 ? Direction::TabToSpace : Direction::SpaceToTab;
    c.options.tabWidth = 1 + static_cast<int>(random() % 12);
    c.options.lineEnding = static_cast<LineEnding>(random() % 3);
    c.options.scope = static_cast<Scope>(random() % 3);
    return c;
}

// A copy of text that no conversion with options changes, found by converting it: the conversion
// of a converted text is not always the same text (TABs to SPACEs to TABs is not), but a few
// rounds settle it, and text that does not settle is not used.
std::string Settled(std::string text, const ConversionOptions& options) {
    for (int round = 0; round < 4; ++round) {
        std::string next = ConvertTextReference(text, options);
        if (next == text) {
            return text;
        }
        text = std::move(next);
    }
    return {};
}

class InPlaceConversionTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) const {
        return m_scratch.Write(name, bytes);
    }

    // Checks the file, converts it in place, and compares both with the reference conversion.
    void Expect(const std::string& text, const ConversionOptions& options) {
        const std::string expected = ConvertTextReference(text, options);
        const FileVerdict verdict =
            expected == text ? FileVerdict::Unchanged : FileVerdict::Changed;
        const std::string path = Write("file.txt", text);
        fs::last_write_time(FsPath(path),
                            fs::file_time_type::clock::now() - std::chrono::hours(24));
        // As the file system keeps it, which may be less precise than the clock.
        const fs::file_time_type longAgo = fs::last_write_time(FsPath(path));

        RecordingMessages messages;
        EXPECT_EQ(CheckConversion(Endpoint::Path(path), options, Safeguards::On, messages),
                  verdict);
        EXPECT_EQ(ConvertInPlace(path, options, Safeguards::On, messages), verdict);
        EXPECT_EQ(messages.shown, std::vector<std::string>{});
        EXPECT_EQ(ReadFile(path), expected);
        EXPECT_EQ(fs::last_write_time(FsPath(path)) == longAgo, verdict == FileVerdict::Unchanged);
    }

    testsupport::ScratchDir m_scratch{"morvantel-in-place"};
};

TEST_F(InPlaceConversionTest, CheckAndConversionAgreeWithTheReferenceOnRandomText) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 400; ++round) {
        // Mostly short texts; now and then one longer than the conversion's blocks.
        const Case c = RandomCase(random, round % 20 == 0 ? 300000 : 200);
        SCOPED_TRACE(testing::Message() << "round " << round);
        Expect(c.text, c.options);
        // Text that the conversion leaves alone is the case that random text rarely hits.
        const std::string settled = Settled(c.text, c.options);
        if (!settled.empty()) {
            Expect(settled, c.options);
        }
    }
}

TEST_F(InPlaceConversionTest, DifferencesAtTheEdgesOfALongFile) {
    std::string lines;
    while (lines.size() < (3u << 20)) {
        lines += "ab = 1;\r\n";
    }
    const ConversionOptions keep{Direction::TabToSpace, 4, LineEnding::Keep};
    const ConversionOptions crlf{Direction::TabToSpace, 4, LineEnding::CrLf};
    const struct {
        const char* what;
        std::string text;
        ConversionOptions options;
    } cases[] = {
        {"the same throughout", lines, keep},
        {"a TAB first", "\t" + lines, keep},
        {"a TAB as the last byte", lines + "\t", keep},
        // Only shorter: a 0x1A ends the input, and nothing is written for it.
        {"a 0x1A at the end", lines + "\x1A", crlf},
        {"a lone LF at the end", lines + "\n", crlf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Expect(c.text, c.options);
    }
}

TEST_F(InPlaceConversionTest, LeavesBinaryFilesAndMakefilesAloneUnlessForced) {
    const ConversionOptions toSpaces{Direction::TabToSpace, 4, LineEnding::Keep};
    const ConversionOptions toTabs{Direction::SpaceToTab, 4, LineEnding::Keep};
    const std::string zeroLate = std::string(kTextSniffSize, 'x') + "\0\t"s;
    const struct {
        std::string name;
        std::string text;
        ConversionOptions options;
        FileVerdict verdict;  // with the safeguards on; off, every one of them changes
    } cases[] = {
        {"data.bin", "\0\tx"s, toSpaces, FileVerdict::NotText},
        {"data2.bin", std::string(kTextSniffSize - 1, 'x') + "\0  \t"s, toTabs,
         FileVerdict::NotText},
        // A byte order mark tells text in UTF-16 or UTF-32, even one without a zero byte; UTF-32
        // little-endian's begins with UTF-16 little-endian's.
        {"le16.txt", "\xFF\xFE\x42\x30\x09\x30", toSpaces, FileVerdict::Utf16},
        {"be16.txt", "\xFE\xFF\0\t"s, toSpaces, FileVerdict::Utf16},
        {"le32.txt", "\xFF\xFE\0\0\t\0\0\0"s, toSpaces, FileVerdict::Utf32},
        {"be32.txt", "\0\0\xFE\xFF\0\0\0\t"s, toSpaces, FileVerdict::Utf32},
        // A zero byte beyond the first 8000 bytes is ordinary text.
        {"late.txt", zeroLate, toSpaces, FileVerdict::Changed},
        {"Makefile", "all:\n\tcc\n", toSpaces, FileVerdict::Makefile},
        {"makefile", "all:\n\tcc\n", toSpaces, FileVerdict::Makefile},
        {"GNUmakefile", "all:\n\tcc\n", toSpaces, FileVerdict::Makefile},
        {"rules.mk", "all:\n\tcc\n", toSpaces, FileVerdict::Makefile},
        {"win.mak", "all:\n\tcc\n", toSpaces, FileVerdict::Makefile},
        {"Makefile.am", "all:\n\tcc\n", toSpaces, FileVerdict::Makefile},
        {"Makefile.in", "all:\n\tcc\n", toSpaces, FileVerdict::Makefile},
        // TABs are what a makefile needs, so they may come; and names that merely look alike
        // are ordinary files.
        {"Makefile.txt", "all:\n\tcc\n", toSpaces, FileVerdict::Changed},
        {".mk", "all:\n\tcc\n", toSpaces, FileVerdict::Changed},
        {"makefile2", "all:\n\tcc\n", toSpaces, FileVerdict::Changed},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessages messages;
        const std::string path = Write(c.name, c.text);
        EXPECT_EQ(CheckConversion(Endpoint::Path(path), c.options, Safeguards::On, messages),
                  c.verdict);
        EXPECT_EQ(ConvertInPlace(path, c.options, Safeguards::On, messages), c.verdict);
        EXPECT_EQ(ReadFile(path), c.verdict == FileVerdict::Changed
                                      ? ConvertTextReference(c.text, c.options)
                                      : c.text);
        Write(c.name, c.text);
        EXPECT_EQ(CheckConversion(Endpoint::Path(path), c.options, Safeguards::Off, messages),
                  FileVerdict::Changed);
        EXPECT_EQ(ConvertInPlace(path, c.options, Safeguards::Off, messages), FileVerdict::Changed);
        EXPECT_EQ(ReadFile(path), ConvertTextReference(c.text, c.options));
        EXPECT_EQ(messages.shown, std::vector<std::string>{});
    }
    EXPECT_TRUE(IsMakefileName("src/Makefile"));
    EXPECT_FALSE(IsMakefileName("Makefile/notes.txt"));
}

// The names in a folder, in order.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(testsupport::Utf8Path(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

FileIdentity IdentityOf(const std::string& path) {
    const std::optional<FileStatus> status = File::StatusOfPath(path);
    EXPECT_TRUE(status.has_value()) << path;
    return status ? status->identity : FileIdentity{};
}

TEST(InPlaceConversion, LongNamesAreReplacedWhole) {
    // The temporary name adds 17 bytes (or UTF-16 units) to the file's name, which from 238 on
    // passes the file systems' limit of 255: such a name must get a shorter temporary name, not
    // be refused in place nor written over as an output. A name of several-byte characters is cut
    // between characters.
    const testsupport::ScratchDir scratch("morvantel-long-names");
    std::vector<std::string> names{std::string(237, 'a'), std::string(238, 'b'),
                                   std::string(255, 'c')};
#if !defined(_WIN32)
    std::string kana;
    while (kana.size() < 255) {
        kana += "\xe3\x81\x82";  // あ
    }
    names.push_back(kana);
#endif
    const ConversionOptions options{Direction::TabToSpace, 4, LineEnding::Keep};
    const std::string input = scratch.Write("in.txt", "a\tb\n");
    for (const bool inPlace : {true, false}) {
        for (const std::string& name : names) {
            SCOPED_TRACE(testing::Message()
                         << (inPlace ? "in place, " : "as output, ") << name.size() << " bytes");
            RecordingMessages messages;
            const std::string file = scratch.Write(name, "a\tb\n");
            const FileIdentity before = IdentityOf(file);
            EXPECT_TRUE(inPlace ? ConvertInPlace(file, options, Safeguards::On, messages) ==
                                      FileVerdict::Changed
                                : ConvertFile(input, file, options, messages));
            EXPECT_EQ(ReadFile(file), "a   b\n");
            EXPECT_FALSE(SameFile(IdentityOf(file), before)) << "written over in place";
            std::vector<std::string> expected{name, "in.txt"};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(NamesIn(scratch.Root()), expected);
            EXPECT_TRUE(messages.shown.empty());
            fs::remove(FsPath(file));
        }
    }
}

TEST(InPlaceConversion, FileChangedBeforeItsBatchIsCommittedIsLeftAsItNowIs) {
    // Each row changes the file after it was read and before its batch is put in place, as
    // another program writing a log would; the file keeps that change and fails, and the other
    // file of the batch is still converted. The times that show a change of the same size come
    // from a clock that may tick only every few milliseconds, hence the pause before a change.
    struct Row {
        const char* change;
        std::function<void(const std::string&)> make;
        std::string after;
    };
    const Row rows[] = {
        {"appended", [](const std::string& path) { testsupport::WriteFile(path, "x\ty\nz\n"); },
         "x\ty\nz\n"},
        {"rewritten, same size",
         [](const std::string& path) { testsupport::WriteFile(path, "x\tz\n"); }, "x\tz\n"},
        {"replaced by another file",
         [](const std::string& path) {
             testsupport::WriteFile(path + ".new", "new\n");
             fs::rename(FsPath(path + ".new"), FsPath(path));
         },
         "new\n"},
#if !defined(_WIN32)
        {"permissions changed",
         [](const std::string& path) {
             fs::permissions(FsPath(path), fs::perms::group_write, fs::perm_options::add);
         },
         "x\ty\n"},
#endif
    };
    const ConversionOptions options{Direction::TabToSpace, 4, LineEnding::Keep};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        const testsupport::ScratchDir scratch("morvantel-changed");
        const std::string file = scratch.Write("file.txt", "x\ty\n");
        const std::string other = scratch.Write("other.txt", "o\tk\n");
        RecordingMessages messages;
        InPlaceConversions conversions(options, Safeguards::On, messages);
        EXPECT_EQ(conversions.Convert(file), FileVerdict::Changed);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        row.make(file);
        EXPECT_EQ(conversions.Convert(other), FileVerdict::Changed);
        EXPECT_FALSE(conversions.Finish());
        EXPECT_EQ(ReadFile(file), row.after);
        EXPECT_EQ(ReadFile(other), "o   k\n");
        EXPECT_EQ(messages.shown, std::vector<std::string>{
                                      file + std::string(texts::kChangedMeanwhileSuffix.Get())});
        EXPECT_EQ(NamesIn(scratch.Root()), (std::vector<std::string>{"file.txt", "other.txt"}));
    }
}

}  // namespace
}  // namespace morvantel
