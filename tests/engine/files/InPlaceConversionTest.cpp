// Converting files into themselves and checking them: the check must say "changed" exactly when
// the conversion gives other bytes, and the conversion in place must write exactly those bytes,
// and nothing at all when they are the same.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/files/FileConversion.h"
#include "engine/plain/Reference.h"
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

}  // namespace
}  // namespace morvantel
