#include "engine/plain/Reference.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

#include "engine/plain/LineRule.h"
#include "engine/plain/TabStopRule.h"

namespace morvantel {
namespace {

constexpr char kTab = '\t';
constexpr char kSpace = ' ';
constexpr char kLf = '\n';
constexpr char kCr = '\r';
// A 0x1A byte marks the end of a text file on the systems these files come from; in their text
// mode whatever follows it was never part of the text. Otherwise it is ordinary text.
constexpr char kEndOfText = '\x1A';
// In the UTF-8 models, a byte order mark that begins the input takes no column and leaves the
// first line's leading blanks going on.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Large enough that system calls cost little per byte, small enough that the whole conversion
// stays within a few hundred kilobytes whatever the file or line length.
constexpr std::size_t kReadBlockSize = 128 * 1024;
constexpr std::size_t kWriteBlockSize = 128 * 1024;

// Collects converted bytes and hands them to the sink in large blocks. After the sink has failed
// once, further bytes are dropped: the output is incomplete and the caller stops soon after.
class OutputBuffer {
public:
    explicit OutputBuffer(ByteSink& sink)
        : m_sink(sink), m_data(std::make_unique_for_overwrite<char[]>(kWriteBlockSize)) {}

    void Put(char byte) {
        if (m_size == kWriteBlockSize) {
            Flush();
        }
        m_data[m_size++] = byte;
    }

    // An expansion can be longer than the buffer; it is written out in as many blocks as needed.
    void PutRepeated(char byte, std::size_t count) {
        while (count > 0) {
            if (m_size == kWriteBlockSize) {
                Flush();
            }
            const std::size_t now = std::min(count, kWriteBlockSize - m_size);
            std::memset(m_data.get() + m_size, byte, now);
            m_size += now;
            count -= now;
        }
    }

    bool Flush() {
        if (m_size > 0 && !m_failed) {
            m_failed = !m_sink.Write({m_data.get(), m_size});
        }
        m_size = 0;
        return !m_failed;
    }

    bool Failed() const { return m_failed; }

private:
    ByteSink& m_sink;
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    bool m_failed = false;
};

// Reads raw file bytes, applies the reading rules, converts, and writes with the chosen line end,
// one byte at a time with all state kept between calls, so that a buffer boundary can fall
// anywhere: between CR and LF, inside a run of blanks, or in a line of any length.
//
// The bytes model gets a form of its own, byCharacter false, that spends nothing on the UTF-8
// models' bookkeeping, so that the tests that run it on large inputs stay quick.
template <bool byCharacter>
class StreamConverter {
public:
    StreamConverter(const ConversionOptions& options, OutputBuffer& out)
        : m_direction(options.direction),
          m_lineEnding(options.lineEnding),
          m_markEndsInput(options.endOfFileMark == EndOfFileMark::EndsInput),
          m_scope(options.scope),
          m_columns(options.columns),
          m_everyStop(options.direction == Direction::SpaceToTab &&
                      options.spaceToTabRule == SpaceToTabRule::EveryStop),
          m_width(static_cast<std::size_t>(options.tabWidth)),
          m_out(out) {
        assert(options.tabWidth >= 1);
    }

    // Takes the next bytes of the file. Returns false once a 0x1A has ended the input, and then
    // tells in bytesAfterMark whether bytes of data followed it.
    bool Feed(const char* data, std::size_t size, bool& bytesAfterMark) {
        for (std::size_t i = 0; i < size; ++i) {
            const char byte = data[i];
            if constexpr (byCharacter) {
                if (TakeByteOrderMark(byte)) {
                    continue;
                }
            }
            if (m_pendingCr) {
                // Only now is it known whether the CR began a CR LF line end.
                m_pendingCr = false;
                if (byte == kLf) {
                    m_lineEndHasCr = true;
                    Decoded(kLf);
                    m_lineEndHasCr = false;
                    continue;
                }
                Decoded(kCr);
            }
            if (byte == kEndOfText && m_markEndsInput) {
                bytesAfterMark = i + 1 != size;
                return false;
            }
            if (byte == kCr) {
                m_pendingCr = true;
                continue;
            }
            Decoded(byte);
        }
        return true;
    }

    // The input has ended: a CR at its very end is an ordinary byte, and a run that has not
    // reached a tab stop keeps its SPACEs.
    void Finish() {
        if constexpr (byCharacter) {
            ReplayByteOrderMarkStart();
        }
        if (m_pendingCr) {
            m_pendingCr = false;
            Decoded(kCr);
        }
        if constexpr (byCharacter) {
            SettleCharacter();
        }
        if (m_loneAtStop) {
            m_out.Put(kSpace);
            m_loneAtStop = false;
        }
        if (m_runSpaces > 0) {
            m_out.PutRepeated(kSpace, m_runSpaces);
            m_runSpaces = 0;
        }
    }

private:
    // Collects the bytes at the very start of the input while they may still be a byte order mark.
    // Returns true when byte was taken: the mark is written once whole, with no column and the
    // leading blanks still to come; bytes that turn out not to be it are decoded as usual.
    bool TakeByteOrderMark(char byte) {
        if (!m_atInputStart) {
            return false;
        }
        m_markStart.push_back(byte);
        if (!kByteOrderMark.starts_with(m_markStart)) {
            m_markStart.pop_back();
            ReplayByteOrderMarkStart();
            return false;
        }
        if (m_markStart.size() == kByteOrderMark.size()) {
            for (const char markByte : kByteOrderMark) {
                m_out.Put(markByte);
            }
            m_markStart.clear();
            m_atInputStart = false;
        }
        return true;
    }

    // The bytes collected at the start are no byte order mark: they are decoded as they came. They
    // are neither CR nor 0x1A, so no reading rule applies to them.
    void ReplayByteOrderMarkStart() {
        m_atInputStart = false;
        for (const char collected : m_markStart) {
            Decoded(collected);
        }
        m_markStart.clear();
    }

    // One byte as the conversion sees it, after the reading rules.
    void Decoded(char byte) {
        if constexpr (byCharacter) {
            if (!m_character.empty() && static_cast<unsigned char>(byte) < 0x80) {
                // An ASCII byte never continues a character, so one that was waiting for more
                // bytes is cut off here, and the column must be known before a blank or a line
                // end.
                SettleCharacter();
            }
        }
        if (m_scope != Scope::All) {
            const bool blank = byte == kTab || byte == kSpace;
            m_inIndent = m_inIndent && blank;
            if (blank && m_inIndent != (m_scope == Scope::Indent)) {
                // A blank outside the part that is converted. No run can be open here: the first
                // byte after the leading blanks is not a blank, and it has closed any run.
                Copy(byte);
                return;
            }
        }
        if (m_direction == Direction::TabToSpace) {
            if (byte == kTab) {
                m_out.PutRepeated(kSpace, m_width - m_column);
                m_column = 0;
            } else {
                Copy(byte);
            }
            return;
        }
        if (m_everyStop) {
            DecodedEveryStop(byte);
            return;
        }

        if (m_runSpaces > 0) {
            if (byte == kSpace) {
                ++m_runSpaces;
                if (++m_runEnd == m_width) {
                    ReplaceRun();
                }
                return;
            }
            if (byte == kTab) {
                ReplaceRun();  // a TAB always takes the run to the next stop
                return;
            }
            // The run falls short of its tab stop; it holds SPACEs only, and each of them would
            // fall short of the same stop, so all of them are copied as they are.
            m_out.PutRepeated(kSpace, m_runSpaces);
            m_runSpaces = 0;
            m_column = m_runEnd;
        } else if (m_behindReplacedRun) {
            // The byte behind a replaced run is copied without being examined as the start of a
            // run; files made by this converter have always had these exact bytes.
            m_behindReplacedRun = false;
            Copy(byte);
            return;
        } else if (byte == kSpace) {
            m_runEnd = m_column + 1;
            if (m_runEnd == m_width) {
                ReplaceRun();  // a single SPACE that reaches a stop becomes a TAB
            } else {
                m_runSpaces = 1;
            }
            return;
        }
        Copy(byte);
    }

    // SPACEs into TABs by the rule that writes a TAB for every stop a run of blanks reaches. The
    // TABs are written as soon as the run reaches each stop; the SPACEs since the last stop wait
    // for the run's end, and so does a SPACE that reaches a stop on its own, which stays a SPACE
    // unless another blank follows it or it begins the line.
    void DecodedEveryStop(char byte) {
        if (byte != kTab && byte != kSpace) {
            if (m_loneAtStop) {
                m_out.Put(kSpace);
                m_loneAtStop = false;
            }
            m_out.PutRepeated(kSpace, m_runSpaces);
            m_runSpaces = 0;
            m_runLength = 0;
            Copy(byte);
            return;
        }
        if (m_loneAtStop) {
            m_out.Put(kTab);  // the SPACE was not alone after all
            m_loneAtStop = false;
        }
        ++m_runLength;
        m_column = byte == kSpace ? m_column + 1 : m_width;
        if (m_column == m_width) {
            m_column = 0;
            if (m_runLength == 1 && byte == kSpace && !m_lineStart) {
                m_loneAtStop = true;
            } else {
                m_out.Put(kTab);
                m_runSpaces = 0;
            }
        } else if (byte == kSpace) {
            ++m_runSpaces;
        }
        m_lineStart = false;
    }

    void ReplaceRun() {
        m_out.Put(kTab);
        m_runSpaces = 0;
        m_column = 0;
        m_behindReplacedRun = true;
    }

    // Copies a byte and advances the column. A line end starts the leading blanks of the next
    // line. In the UTF-8 models the byte of a character that needs more bytes is copied at once,
    // since every byte is copied unchanged; only the column waits for the whole character.
    void Copy(char byte) {
        if (byte == kLf) {
            if (m_lineEnding == LineEnding::CrLf ||
                (m_lineEnding == LineEnding::Keep && m_lineEndHasCr)) {
                m_out.Put(kCr);
            }
            m_out.Put(kLf);
            m_column = 0;
            m_inIndent = true;
            m_lineStart = true;
            return;
        }
        m_lineStart = false;
        if (!byCharacter || byte == kTab) {
            m_out.Put(byte);
            m_column = byte == kTab || m_column + 1 == m_width ? 0 : m_column + 1;
        } else {
            m_out.Put(byte);
            m_character.push_back(byte);
            MeasurePending();
        }
    }

    void Advance(int columns) {
        m_column = (m_column + static_cast<std::size_t>(columns)) % m_width;
    }

    // Takes the width of every character that the waiting bytes complete. A first byte that turns
    // out not to begin a valid sequence takes one column, and the bytes after it are looked at
    // again, as if it had never begun anything.
    void MeasurePending() {
        while (!m_character.empty()) {
            const Utf8Sequence sequence = DecodeUtf8(m_character);
            if (sequence.status == Utf8Sequence::Status::Incomplete) {
                return;
            }
            if (sequence.status == Utf8Sequence::Status::Complete) {
                Advance(CharacterWidth(sequence.codePoint, m_columns));
                m_character.erase(0, sequence.length);
            } else {
                Advance(1);
                m_character.erase(0, 1);
            }
        }
    }

    // The input or an ASCII byte has cut off the character that the waiting bytes began: each of
    // them takes one column. They are a lead byte and its continuation bytes, none of which can
    // begin a character of its own.
    void SettleCharacter() {
        Advance(static_cast<int>(m_character.size()));
        m_character.clear();
    }

    const Direction m_direction;
    const LineEnding m_lineEnding;
    const bool m_markEndsInput;
    const Scope m_scope;
    const ColumnModel m_columns;
    const bool m_everyStop;
    const std::size_t m_width;
    OutputBuffer& m_out;

    // Only the column's distance from the last tab stop matters, so lines of any length cannot
    // make it overflow.
    std::size_t m_column = 0;
    bool m_pendingCr = false;
    // No byte but SPACEs and TABs has come yet on the current line.
    bool m_inIndent = true;
    // The LF being decoded was read as CR LF, which matters only when line ends are kept.
    bool m_lineEndHasCr = false;
    // A run of SPACEs not yet known to reach a tab stop: how many, and the column after it
    // relative to the stop before it (1 to width - 1).
    std::size_t m_runSpaces = 0;
    std::size_t m_runEnd = 0;
    bool m_behindReplacedRun = false;
    // The rule of a TAB for every stop: the blanks of the current run so far, whether a SPACE
    // that reached a stop alone waits for the next byte, and whether no byte of the line has come
    // yet.
    std::size_t m_runLength = 0;
    bool m_loneAtStop = false;
    bool m_lineStart = true;
    // The first bytes of a UTF-8 character, copied already, whose width is not known yet: at most
    // three, since a fourth would complete or break it.
    std::string m_character;
    // The UTF-8 models only: no byte has been decoded yet, and the bytes collected so far begin a
    // byte order mark.
    bool m_atInputStart = true;
    std::string m_markStart;
};

// Converts one line, without its line end, as the options ask.
std::string ConvertLine(std::string line, const ConversionOptions& options) {
    if (options.fromWidth != 0) {
        ReindentLine(line, options.fromWidth, options.tabWidth, options.direction);
        return line;
    }
    const bool listed = !options.tabStops.Empty();
    const auto convert = [&](std::string& part) {
        if (listed) {
            if (options.direction == Direction::TabToSpace) {
                ExpandTabsAtStops(part, options.tabStops, options.columns);
            } else {
                CompressBlanksAtStops(part, options.tabStops, options.columns);
            }
        } else if (options.direction == Direction::TabToSpace) {
            ExpandTabs(part, options.tabWidth, options.columns);
        } else if (options.spaceToTabRule == SpaceToTabRule::EveryStop) {
            CompressBlanks(part, options.tabWidth, options.columns);
        } else {
            CompressSpaces(part, options.tabWidth, options.columns);
        }
    };
    if (options.scope == Scope::All) {
        convert(line);
        return line;
    }
    const std::size_t indentEnd = std::min(line.find_first_not_of(" \t"), line.size());
    std::string indent = line.substr(0, indentEnd);
    if (options.scope == Scope::Indent) {
        convert(indent);
        return indent + line.substr(indentEnd);
    }
    // The rest is converted at the column where the leading blanks end: it goes behind as many
    // ordinary bytes as they span (one column each in every model), which the conversion copies as
    // they are and which are then taken off again.
    std::string spanned = indent;
    ExpandTabs(spanned, options.tabWidth);
    const std::size_t span =
        listed ? static_cast<std::size_t>(ColumnAfterBlanks(indent, options.tabStops))
               : spanned.size();
    std::string rest = std::string(span, 'x') + line.substr(indentEnd);
    convert(rest);
    return indent + rest.substr(span);
}

template <bool byCharacter>
StreamOutcome ConvertStreamOneByOne(ByteSource& source, ByteSink& sink,
                                    const ConversionOptions& options, bool* droppedAfterMark) {
    OutputBuffer out(sink);
    StreamConverter<byCharacter> converter(options, out);
    const auto block = std::make_unique_for_overwrite<char[]>(kReadBlockSize);
    for (;;) {
        const ReadResult read = source.Read(block.get(), kReadBlockSize);
        if (read.failed) {
            // Keep what was converted so far: it is correct, only incomplete.
            converter.Finish();
            out.Flush();
            return StreamOutcome::ReadFailed;
        }
        if (read.count == 0) {
            break;
        }
        bool bytesAfterMark = false;
        const bool goesOn = converter.Feed(block.get(), read.count, bytesAfterMark);
        if (out.Failed()) {
            return StreamOutcome::WriteFailed;
        }
        if (!goesOn) {
            if (droppedAfterMark != nullptr) {
                // Whether the input goes on behind this read: one more byte tells.
                const ReadResult more = source.Read(block.get(), 1);
                *droppedAfterMark = bytesAfterMark || more.failed || more.count != 0;
            }
            break;
        }
    }
    converter.Finish();
    return out.Flush() ? StreamOutcome::Done : StreamOutcome::WriteFailed;
}

}  // namespace

StreamOutcome ConvertStreamReference(ByteSource& source, ByteSink& sink,
                                     const ConversionOptions& options, bool* droppedAfterMark) {
    assert(options.tabStops.Empty() && options.fromWidth == 0);
    return options.columns == ColumnModel::Bytes
               ? ConvertStreamOneByOne<false>(source, sink, options, droppedAfterMark)
               : ConvertStreamOneByOne<true>(source, sink, options, droppedAfterMark);
}

std::string ConvertTextReference(std::string_view fileBytes, const ConversionOptions& options) {
    const bool keep = options.lineEnding == LineEnding::Keep;
    std::string_view text = options.endOfFileMark == EndOfFileMark::EndsInput
                                ? fileBytes.substr(0, fileBytes.find(kEndOfText))
                                : fileBytes;
    std::string result;
    if (options.columns != ColumnModel::Bytes && text.starts_with(kByteOrderMark)) {
        // The first line is converted behind the mark, as if the text began there.
        result = kByteOrderMark;
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find(kLf, start);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string_view lineEnd = options.lineEnding == LineEnding::Lf ? "\n" : "\r\n";
        if (lf != std::string::npos && lf > start && text[lf - 1] == kCr) {
            --end;  // the CR belongs to the line end and takes no column
        } else if (keep) {
            lineEnd = "\n";
        }
        result += ConvertLine(std::string(text.substr(start, end - start)), options);
        if (lf != std::string::npos) {
            result += lineEnd;
        }
        start = lf == std::string::npos ? text.size() : lf + 1;
    }
    return result;
}

}  // namespace morvantel
