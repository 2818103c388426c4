// Listed tab stops and re-indentation: the streaming conversion against the whole-text
// reference, for lists that the command line's parser reads from the fuzzer's bytes and for
// re-indentation at any pair of widths, in reads cut where the fuzzer chooses, in every form
// that the processor runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/ConvertStream.h"
#include "engine/Forms.h"
#include "engine/TabStopField.h"
#include "engine/plain/Reference.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/StringStreams.h"

namespace {

using morvantel::CanRun;
using morvantel::ColumnModel;
using morvantel::ConversionOptions;
using morvantel::Direction;
using morvantel::Scope;
using morvantel::StreamOutcome;
using morvantel::TabStopField;
using morvantel::fuzz::Require;
using morvantel::testsupport::ChunkedSource;
using morvantel::testsupport::CycledReads;
using morvantel::testsupport::StringSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    ConversionOptions options;
    options.direction = data.ConsumeBool() ? Direction::SpaceToTab : Direction::TabToSpace;
    options.spaceToTabRule = morvantel::SpaceToTabRule::EveryStop;
    options.lineEnding = morvantel::fuzz::TakeLineEnding(data);
    options.endOfFileMark = morvantel::fuzz::TakeEndOfFileMark(data);
    options.columns =
        data.PickValueInArray({ColumnModel::Bytes, ColumnModel::Utf8, ColumnModel::Utf8Cjk});
    if (data.ConsumeBool()) {
        options.scope = Scope::Indent;
        options.fromWidth = data.ConsumeIntegralInRange(1, 80);
        options.tabWidth = data.ConsumeIntegralInRange(1, 80);
    } else {
        options.scope = data.PickValueInArray({Scope::All, Scope::Indent, Scope::Alignment});
        const std::string spelling = data.ConsumeRandomLengthString(24);
        const std::optional<TabStopField> field = morvantel::ParseTabStopField(spelling);
        if (!field || field->width) {
            return 0;  // refused, or a single width, which other targets take
        }
        for (std::size_t i = 1; i < field->stops.stops.size(); ++i) {
            Require(field->stops.stops[i - 1] < field->stops.stops[i], "stops ascend");
        }
        options.tabStops = field->stops;
    }
    const auto cuts = morvantel::fuzz::TakeCuts(data, 16);
    const auto formPick = data.ConsumeIntegral<std::uint8_t>();
    const std::string text = data.ConsumeRemainingBytesAsString();
    const std::string expected = morvantel::ConvertTextReference(text, options);

    const morvantel::Form form = morvantel::kForms[formPick % morvantel::kForms.size()];
    ChunkedSource source(text, CycledReads(cuts));
    StringSink sink;
    const StreamOutcome outcome = CanRun(form)
                                      ? morvantel::ConvertStreamUsing(form, source, sink, options)
                                      : morvantel::ConvertStream(source, sink, options);
    Require(outcome == StreamOutcome::Done, "the conversion ends");
    Require(sink.text == expected, "the stream converts as the reference");
    return 0;
}
