#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "bench/Corpus.h"
#include "engine/plain/Reference.h"
#include "engine/unicode/CharacterWidth.h"

namespace morvantel::bench {
namespace {

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = DecodeUtf8(text.substr(at));
        if (sequence.status != Utf8Sequence::Status::Complete) {
            return false;
        }
        at += sequence.length;
    }
    return true;
}

double NonAsciiShare(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        count += static_cast<unsigned char>(byte) >= 0x80 ? 1 : 0;
    }
    return static_cast<double>(count) / static_cast<double>(text.size());
}

// Every corpus is measured again and again, by programs built on different days, so the same
// arguments must give the same bytes; another seed gives other text, not the same one again.
TEST(Corpus, SameArgumentsGiveTheSameBytesOfTheSize) {
    for (const CorpusKind kind : kCorpusKinds) {
        SCOPED_TRACE(CorpusName(kind));
        const std::string text = GenerateCorpus(kind, 300'000);
        EXPECT_EQ(text.size(), 300'000u);
        EXPECT_EQ(GenerateCorpus(kind, 300'000), text);
        EXPECT_NE(GenerateCorpus(kind, 300'000, 2), text);
    }
}

// The Japanese corpora measure the UTF-8 column models, which read a byte that is not part of a
// valid character as one column of its own: an invalid sequence anywhere, even one cut at the end,
// would measure another path. The share of bytes past ASCII is what each kind stands for.
TEST(Corpus, JapaneseKindsAreValidUtf8WithTheirShareOfJapanese) {
    struct Row {
        CorpusKind kind;
        double lowestShare;
        double highestShare;
    };
    const Row rows[] = {
        {CorpusKind::JapaneseSource, 0.08, 0.13},
        {CorpusKind::JapaneseProse, 0.65, 0.90},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CorpusName(row.kind));
        const std::string text = GenerateCorpus(row.kind, 2'000'000);
        EXPECT_TRUE(IsValidUtf8(text));
        EXPECT_GE(NonAsciiShare(text), row.lowestShare);
        EXPECT_LE(NonAsciiShare(text), row.highestShare);
        // Every size cuts some character of three bytes after its first or second byte.
        for (std::size_t size = 1; size <= 400; ++size) {
            const std::string cut = GenerateCorpus(row.kind, size);
            ASSERT_EQ(cut.size(), size);
            ASSERT_TRUE(IsValidUtf8(cut)) << "size " << size;
        }
    }
}

// For the corpora to measure the column models, Japanese must stand before the blanks that are
// converted, so that each model puts them on other columns, and both directions must have blanks
// to convert. The ambiguous ○ and ※ stand there too, where only the Japanese model counts them
// two columns wide.
TEST(Corpus, JapaneseKindsConvertDifferentlyUnderEachColumnModel) {
    for (const CorpusKind kind : {CorpusKind::JapaneseSource, CorpusKind::JapaneseProse}) {
        const std::string text = GenerateCorpus(kind, 300'000);
        for (const Direction direction : {Direction::TabToSpace, Direction::SpaceToTab}) {
            SCOPED_TRACE(testing::Message()
                         << CorpusName(kind)
                         << (direction == Direction::TabToSpace ? ", to spaces" : ", to tabs"));
            const auto convert = [&](ColumnModel columns) {
                ConversionOptions options{direction, 4, LineEnding::Lf};
                options.columns = columns;
                return ConvertTextReference(text, options);
            };
            const std::string bytes = convert(ColumnModel::Bytes);
            const std::string utf8 = convert(ColumnModel::Utf8);
            const std::string utf8Cjk = convert(ColumnModel::Utf8Cjk);
            EXPECT_NE(utf8, text);
            EXPECT_NE(utf8, bytes);
            EXPECT_NE(utf8Cjk, utf8);
        }
    }
}

}  // namespace
}  // namespace morvantel::bench
