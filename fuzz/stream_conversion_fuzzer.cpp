// The streaming conversion, which keeps its state across buffer boundaries, against the plain
// reference that converts a whole text in memory: for the input read whole or in pieces cut where
// the fuzzer chooses, cut short by a failed read, and written to a sink that fills up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ConvertStream.h"
#include "engine/Forms.h"
#include "engine/plain/Reference.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/StringStreams.h"

namespace {

using morvantel::ColumnModel;
using morvantel::ConversionOptions;
using morvantel::ConvertStream;
using morvantel::ConvertStreamReference;
using morvantel::ConvertTextReference;
using morvantel::Direction;
using morvantel::EndOfFileMark;
using morvantel::Form;
using morvantel::LineEnding;
using morvantel::Scope;
using morvantel::StreamOutcome;
using morvantel::fuzz::Require;
using morvantel::testsupport::ChunkedSource;
using morvantel::testsupport::CycledReads;
using morvantel::testsupport::StringSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    ConversionOptions options;
    options.direction = data.ConsumeBool() ? Direction::SpaceToTab : Direction::TabToSpace;
    options.tabWidth = data.ConsumeIntegralInRange(1, 80);
    options.lineEnding = morvantel::fuzz::TakeLineEnding(data);
    options.endOfFileMark = morvantel::fuzz::TakeEndOfFileMark(data);
    options.scope = data.PickValueInArray({Scope::All, Scope::Indent, Scope::Alignment});
    options.columns =
        data.PickValueInArray({ColumnModel::Bytes, ColumnModel::Utf8, ColumnModel::Utf8Cjk});
    options.spaceToTabRule = data.ConsumeBool() ? morvantel::SpaceToTabRule::EveryStop
                                                : morvantel::SpaceToTabRule::Dialog;
    const auto cuts = morvantel::fuzz::TakeCuts(data, 16);
    const auto scenario = data.ConsumeIntegral<std::uint8_t>();
    const auto failAt = data.ConsumeIntegral<std::uint16_t>();
    const auto capacity = data.ConsumeIntegral<std::uint32_t>();
    const std::string text = data.ConsumeRemainingBytesAsString();
    const std::string expected = ConvertTextReference(text, options);

    // One conversion per input keeps the fuzzer fast; the fuzzer's choice of scenario and of
    // cuts (none at all reads the input whole) is part of the input like everything else.
    switch (scenario % 3) {
        case 0: {
            ChunkedSource source(text, CycledReads(cuts));
            StringSink sink;
            bool dropped = false;
            Require(ConvertStream(source, sink, options, &dropped) == StreamOutcome::Done, "done");
            Require(sink.text == expected, "output equals the reference wherever reads are cut");
            const std::size_t mark = text.find('\x1A');
            Require(dropped == (options.endOfFileMark == EndOfFileMark::EndsInput &&
                                mark != std::string::npos && mark + 1 != text.size()),
                    "bytes dropped after a 0x1A are told");
            ChunkedSource again(text, CycledReads(cuts));
            StringSink plain;
            bool plainDropped = false;
            Require(ConvertStreamReference(again, plain, options, &plainDropped) ==
                            StreamOutcome::Done &&
                        plain.text == expected && plainDropped == dropped,
                    "the byte-at-a-time stream agrees too");
            // ConvertStream uses the widest form the processor runs; every other form it runs
            // must agree as well.
            for (const Form form : morvantel::kForms) {
                if (!morvantel::CanRun(form)) {
                    continue;
                }
                ChunkedSource formSource(text, CycledReads(cuts));
                StringSink formSink;
                Require(ConvertStreamUsing(form, formSource, formSink, options) ==
                                StreamOutcome::Done &&
                            formSink.text == expected,
                        "every form agrees");
            }
            if (options.scope != Scope::All) {
                // Converting one part of each line and then the other, the second pass keeping
                // the line ends that the first wrote, gives what converting everything gives.
                ConversionOptions second = options;
                second.scope = options.scope == Scope::Indent ? Scope::Alignment : Scope::Indent;
                second.lineEnding = LineEnding::Keep;
                second.endOfFileMark = EndOfFileMark::Ordinary;
                ConversionOptions all = options;
                all.scope = Scope::All;
                Require(ConvertTextReference(expected, second) == ConvertTextReference(text, all),
                        "the two scopes together convert everything");
            }
            break;
        }
        case 1: {
            // A read that fails after `delivered` bytes: everything before it is converted and
            // written, as if the input had ended there, unless a 0x1A came first and ended it.
            const std::size_t delivered = failAt % (text.size() + 1);
            ChunkedSource source(text, CycledReads(cuts), delivered);
            StringSink sink;
            const StreamOutcome outcome = ConvertStream(source, sink, options);
            if (options.endOfFileMark == EndOfFileMark::EndsInput &&
                std::string_view(text).substr(0, delivered).find('\x1A') != std::string::npos) {
                Require(outcome == StreamOutcome::Done && sink.text == expected,
                        "a 0x1A before the failed read ends the input");
            } else {
                Require(outcome == StreamOutcome::ReadFailed, "a failed read is reported");
                Require(sink.text == ConvertTextReference(text.substr(0, delivered), options),
                        "what came before a failed read is written");
            }
            break;
        }
        default: {
            const std::size_t room = capacity % (expected.size() + 2);
            ChunkedSource source(text, CycledReads(cuts));
            StringSink sink(room);
            const StreamOutcome outcome = ConvertStream(source, sink, options);
            if (expected.size() <= room) {
                Require(outcome == StreamOutcome::Done && sink.text == expected,
                        "output that fits is written whole");
            } else {
                Require(outcome == StreamOutcome::WriteFailed, "a failed write is reported");
                Require(expected.compare(0, sink.text.size(), sink.text) == 0,
                        "output before a failed write is a correct beginning");
            }
            break;
        }
    }
    return 0;
}
