// Throughput of the conversion engine alone, without files or system calls: each corpus in both
// directions, through every form of ConvertStream (the programs' path) that the processor runs,
// and through ConvertStreamReference (the byte-at-a-time reference). Each form runs three ways:
// lf and crlf write those line ends (the corpora have LF line ends, which crlf rewrites), and
// crlf-kept keeps the line ends of the corpus made CR LF throughout. Bytes per second count input
// bytes. --benchmark_filter=/avx2/ measures one form.
//
// Every corpus also runs with the UTF-8 column model (named KIND/DIRECTION/utf-8/FORM/lf, LF line
// ends only), to set against the same text counted in bytes: the Japanese ones for what counting
// characters costs, source for text whose few bytes from 0x80 on are Shift_JIS, and prose,
// blank-heavy text and long lines, which are ASCII to the last byte, for what the UTF-8 model
// costs where it has nothing to count; --benchmark_filter=/utf-8/ measures those alone. Source
// and prose also run with each narrower scope (KIND/DIRECTION/indent/FORM/lf and
// .../alignment/...), to set against --scope=all. Source also runs re-indented from width 2 with
// the line ends kept (KIND/DIRECTION/from-2/FORM/keep), next to --scope=indent with the line ends
// kept (.../indent/FORM/keep), the speed it is held to. SPACEs into TABs runs by both rules:
// to-tabs is the dialog's rule, to-tabs-every-stop the one that writes a TAB for every stop a run
// of blanks reaches, with the same variants.
//
// The corpora are generated in memory, MORVANTEL_BENCH_BYTES bytes each (100 MB unless set);
// only one is held at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/Corpus.h"
#include "engine/ConvertStream.h"
#include "engine/Forms.h"
#include "engine/plain/Reference.h"

namespace {

using morvantel::bench::CorpusKind;

std::size_t CorpusBytes() {
    const char* text = std::getenv("MORVANTEL_BENCH_BYTES");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 100'000'000;
}

// The corpus with each LF made a CR LF.
std::string WithCrLf(const std::string& text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (const char byte : text) {
        if (byte == '\n') {
            converted.push_back('\r');
        }
        converted.push_back(byte);
    }
    return converted;
}

// Keeps the corpus of the kind last asked for, with LF or CR LF line ends; the benchmarks run
// kind by kind.
const std::string& Corpus(CorpusKind kind, bool crlf) {
    static CorpusKind cachedKind{};
    static bool cachedCrLf = false;
    static std::string cached;
    if (cached.empty() || cachedKind != kind || cachedCrLf != crlf) {
        cached.clear();
        cached.shrink_to_fit();
        cached = morvantel::bench::GenerateCorpus(kind, CorpusBytes());
        if (crlf) {
            cached = WithCrLf(cached);
        }
        cachedKind = kind;
        cachedCrLf = crlf;
    }
    return cached;
}

// Reads from memory as a file read would from the page cache: one copy per read.
class MemorySource final : public morvantel::ByteSource {
public:
    explicit MemorySource(std::string_view text) : m_text(text) {}

    morvantel::ReadResult Read(char* buffer, std::size_t capacity) override {
        const std::size_t count = std::min(capacity, m_text.size());
        std::memcpy(buffer, m_text.data(), count);
        m_text.remove_prefix(count);
        return {count, false};
    }

private:
    std::string_view m_text;
};

// Counts what it is given and keeps nothing, like output to /dev/null.
class CountingSink final : public morvantel::ByteSink {
public:
    bool Write(std::string_view bytes) override {
        benchmark::DoNotOptimize(bytes.data());
        written += bytes.size();
        return true;
    }

    std::size_t written = 0;
};

// Runs one form of the fast conversion, or the reference when there is none; crlfInput: the
// corpus with CR LF line ends (and lineEnding Keep), rather than LF.
struct Path {
    std::string name;
    std::optional<morvantel::Form> form;
    morvantel::LineEnding lineEnding;
    bool crlfInput = false;
};

// A direction, with the rule where it is SPACEs into TABs.
struct Conversion {
    morvantel::Direction direction;
    morvantel::SpaceToTabRule rule;
    const char* name;
};

void Convert(benchmark::State& state, CorpusKind kind, Conversion conversion, const Path& path,
             morvantel::ColumnModel columns, morvantel::Scope scope, int fromWidth) {
    const std::string& text = Corpus(kind, path.crlfInput);
    morvantel::ConversionOptions options{conversion.direction, 4, path.lineEnding};
    options.spaceToTabRule = conversion.rule;
    options.columns = columns;
    options.scope = scope;
    options.fromWidth = fromWidth;
    std::size_t written = 0;
    for (auto _ : state) {
        MemorySource source(text);
        CountingSink sink;
        const morvantel::StreamOutcome outcome =
            path.form ? morvantel::ConvertStreamUsing(*path.form, source, sink, options)
                      : morvantel::ConvertStreamReference(source, sink, options);
        if (outcome != morvantel::StreamOutcome::Done) {
            state.SkipWithError("the conversion failed");
            return;
        }
        written = sink.written;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["output_bytes"] = static_cast<double>(written);
}

void RegisterAll() {
    using morvantel::ColumnModel;
    using morvantel::Direction;
    using morvantel::LineEnding;
    using morvantel::Scope;
    std::vector<Path> paths;
    for (const morvantel::Form form : morvantel::kForms) {
        if (morvantel::CanRun(form)) {
            const std::string name(morvantel::NameOf(form));
            paths.push_back({name + "/lf", form, LineEnding::Lf});
            paths.push_back({name + "/crlf", form, LineEnding::CrLf});
            paths.push_back({name + "/crlf-kept", form, LineEnding::Keep, true});
        }
    }
    paths.push_back({"reference/lf", std::nullopt, LineEnding::Lf});
    for (const CorpusKind kind : morvantel::bench::kCorpusKinds) {
        using morvantel::SpaceToTabRule;
        for (const Conversion direction :
             {Conversion{Direction::TabToSpace, SpaceToTabRule::Dialog, "/to-spaces/"},
              Conversion{Direction::SpaceToTab, SpaceToTabRule::Dialog, "/to-tabs/"},
              Conversion{Direction::SpaceToTab, SpaceToTabRule::EveryStop,
                         "/to-tabs-every-stop/"}}) {
            const std::string prefix =
                std::string(morvantel::bench::CorpusName(kind)) + direction.name;
            for (const Path& path : paths) {
                benchmark::RegisterBenchmark((prefix + path.name).c_str(), Convert, kind, direction,
                                             path, ColumnModel::Bytes, Scope::All, 0)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
            if (kind == CorpusKind::Source || kind == CorpusKind::Prose) {
                for (const auto& [scope, scopeName] : {std::pair{Scope::Indent, "indent/"},
                                                       std::pair{Scope::Alignment, "alignment/"}}) {
                    for (const Path& path : paths) {
                        if (path.form && path.lineEnding == LineEnding::Lf) {
                            benchmark::RegisterBenchmark((prefix + scopeName + path.name).c_str(),
                                                         Convert, kind, direction, path,
                                                         ColumnModel::Bytes, scope, 0)
                                ->Unit(benchmark::kMillisecond)
                                ->UseRealTime();
                        }
                    }
                }
            }
            if (kind == CorpusKind::Source && (direction.direction == Direction::TabToSpace ||
                                               direction.rule == SpaceToTabRule::EveryStop)) {
                for (const Path& path : paths) {
                    if (path.form && path.lineEnding == LineEnding::Lf) {
                        const Path kept{path.name, path.form, LineEnding::Keep};
                        const std::string form(morvantel::NameOf(*path.form));
                        for (const auto& [fromWidth, variant] :
                             {std::pair{0, "indent/"}, std::pair{2, "from-2/"}}) {
                            benchmark::RegisterBenchmark(
                                (prefix + variant + form + "/keep").c_str(), Convert, kind,
                                direction, kept, ColumnModel::Bytes, Scope::Indent, fromWidth)
                                ->Unit(benchmark::kMillisecond)
                                ->UseRealTime();
                        }
                    }
                }
            }
            for (const Path& path : paths) {
                if (path.lineEnding == LineEnding::Lf) {
                    benchmark::RegisterBenchmark((prefix + "utf-8/" + path.name).c_str(), Convert,
                                                 kind, direction, path, ColumnModel::Utf8,
                                                 Scope::All, 0)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
