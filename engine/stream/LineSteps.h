// What the conversions at listed tab stops and the re-indentation share: the reading rules and
// the line ends around a converter of lines, which scans each block with its own loops (the form's
// classification of 64 bytes, memchr, short loops) rather than the kernels. Their work lies in a
// few bytes of each line, the leading blanks or the runs of blanks, and the bytes between go out
// in long copies. Private to the files of those paths.
//
// The reading rules are the engine's (Conversion.h): a 0x1A that ends the input cuts the block
// there; a CR as a block's last byte waits for the next block, which tells whether it begins a CR
// LF, and so do the first bytes of a UTF-8 character that the block's end cuts, so that a line
// converter never sees a CR LF or a character split; in the UTF-8 column models a byte order mark
// at the start of the input is copied and takes no column. Line ends are written as the options
// ask.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "engine/Conversion.h"
#include "engine/stream/StreamBlock.h"
#include "engine/unicode/CharacterWidth.h"

namespace morvantel::stream {

// The reading rules and the line ends around a LineConverter, which is built from the options
// and the form whose classification (kernels/ByteScan.h) it may use, and has
//   char* Convert(char* from, char* end, LineSteps& steps): converts the bytes from `from`, where
//     the line that the converter is in goes on, up to end or to where it chooses to stop, and
//     returns where it stopped; it calls steps.EndLine at each LF on the way. The bytes from end
//     on are readable up to kScanOverread bytes behind it.
//   void FinishInput(LineSteps& steps): the input has ended; writes what still waits, if any.
// The converter writes through the steps: bytes that stay as they are remain in the stretch that
// CopyUpTo writes in one piece, and what replaces bytes goes out by Put, PutSpaces and PutTabs
// after CopyUpTo, with SkipTo passing over the bytes replaced.
class LineSteps {
public:
    LineSteps(const ConversionOptions& options, BlockWriter& out)
        : m_out(out),
          m_lineEnding(options.lineEnding),
          m_markEndsInput(options.endOfFileMark == EndOfFileMark::EndsInput),
          m_utf8(options.columns != ColumnModel::Bytes),
          m_widths(m_utf8 ? options.columns : ColumnModel::Utf8) {}

    template <typename LineConverter>
    bool Feed(LineConverter& converter, char* data, std::size_t size) {
        if (m_heldCount != 0) {
            // ConvertBlocks leaves kMaxHeldBytes of room in front of each block.
            data -= m_heldCount;
            size += m_heldCount;
            std::memcpy(data, m_held, m_heldCount);
            m_heldCount = 0;
        }
        char* end = data + size;
        bool goesOn = true;
        if (m_markEndsInput) {
            if (char* mark = static_cast<char*>(std::memchr(data, '\x1A', size))) {
                m_bytesAfterMark = mark + 1 != end;
                end = mark;
                goesOn = false;
            }
        }
        m_copyFrom = data;
        if (m_atInputStart && !StepOverByteOrderMark(data, end, goesOn)) {
            return goesOn;
        }
        char* convertEnd = goesOn ? HoldBack(data, end) : end;
        for (char* p = data; p < convertEnd;) {
            p = converter.Convert(p, convertEnd, *this);
        }
        CopyUpTo(convertEnd);
        return goesOn;
    }

    template <typename LineConverter>
    void Finish(LineConverter& converter) {
        if (m_heldCount != 0) {
            // What was held back is ordinary text after all: a CR or the bytes of a character
            // that the input cuts off.
            char* const tail = m_tail;
            std::memcpy(tail, m_held, m_heldCount);
            tail[m_heldCount] = kScanSentinel;
            char* const end = tail + m_heldCount;
            m_heldCount = 0;
            m_copyFrom = tail;
            for (char* p = tail; p < end;) {
                p = converter.Convert(p, end, *this);
            }
            CopyUpTo(end);
        }
        converter.FinishInput(*this);
    }

    bool BytesAfterMark() const { return m_bytesAfterMark; }

    // Whether every line end stays as it was read, so that EndLine never has anything to do.
    bool KeepsLineEnds() const { return m_lineEnding == LineEnding::Keep; }
    // Whether each byte is one column, so that ColumnsOf is the bytes' count.
    bool CountsBytes() const { return !m_utf8; }

    // The LF at lf ends the line: the stretch up to it goes out and the line end is written as
    // asked. A line end already as asked stays in the stretch.
    void EndLine(char* lf) {
        const bool afterCr = lf != m_copyFrom && lf[-1] == kCr;
        if (m_lineEnding == LineEnding::CrLf && !afterCr) {
            CopyUpTo(lf);
            m_out.Put(kCr);
        } else if (m_lineEnding == LineEnding::Lf && afterCr) {
            CopyUpTo(lf - 1);
            m_copyFrom = lf;
        }
    }

    // The end of the line's text before the LF at lf: a CR right before it belongs to the line
    // end. The CR of a CR LF is always in the block of its LF.
    static char* TextEnd(char* from, char* lf) { return lf != from && lf[-1] == kCr ? lf - 1 : lf; }

    // Room for size bytes of output (at most kWriteBlockSize), written directly and ended by
    // Release with the output's new end, after CopyUpTo has written the stretch before them.
    char* Claim(std::size_t size) { return m_out.Claim(size); }
    void Release(char* outEnd) { m_out.Release(outEnd); }
    // The end of the room that Claim hands out.
    const char* ClaimLimit() const { return m_out.ClaimLimit(); }

    void CopyUpTo(char* position) {
        if (position != m_copyFrom) {
            m_out.Append(m_copyFrom, static_cast<std::size_t>(position - m_copyFrom));
            m_copyFrom = position;
        }
    }
    void SkipTo(char* position) { m_copyFrom = position; }
    void Put(char byte) { m_out.Put(byte); }
    void PutSpaces(std::uint64_t count) { m_out.PutSpaces(static_cast<std::size_t>(count)); }
    void PutTabs(std::uint64_t count) {
        // Written in pieces of a fixed size, like PutSpaces: a line may begin with any number.
        static constexpr std::size_t kPiece = 64;
        while (count > 0) {
            const std::size_t now = count < kPiece ? static_cast<std::size_t>(count) : kPiece;
            char* const out = m_out.Claim(kPiece);
            std::memset(out, kTab, kPiece);
            m_out.Release(out + now);
            count -= now;
        }
    }

    // The columns that the non-blank text [from, to) of one line spans. In the bytes model one
    // per byte; in the UTF-8 models each complete valid character takes its width and every
    // other byte one column.
    std::uint64_t ColumnsOf(const char* from, const char* to) const {
        if (!m_utf8) {
            return static_cast<std::uint64_t>(to - from);
        }
        std::uint64_t columns = 0;
        for (const char* p = from; p < to;) {
            if (static_cast<unsigned char>(*p) < 0x80) {
                ++columns;
                ++p;
                continue;
            }
            const Utf8Sequence sequence = DecodeUtf8({p, static_cast<std::size_t>(to - p)});
            if (sequence.status == Utf8Sequence::Status::Complete) {
                columns += m_widths.Of(sequence.codePoint);
                p += sequence.length;
            } else {
                ++columns;
                ++p;
            }
        }
        return columns;
    }

private:
    // Where the block's last bytes must wait for the next block, holds them and returns where the
    // bytes to convert now end: a CR that may begin a CR LF, or the first bytes of a UTF-8
    // character that the block cuts.
    char* HoldBack(char* begin, char* end) {
        char* from = end;
        if (end != begin && end[-1] == kCr) {
            from = end - 1;
        } else if (m_utf8) {
            for (char* p = end;
                 p != begin && end - p < static_cast<std::ptrdiff_t>(kMaxHeldBytes);) {
                --p;
                const auto byte = static_cast<unsigned char>(*p);
                if (byte < 0x80) {
                    break;
                }
                if (byte >= 0xC0) {
                    const Utf8Sequence sequence =
                        DecodeUtf8({p, static_cast<std::size_t>(end - p)});
                    if (sequence.status == Utf8Sequence::Status::Incomplete) {
                        from = p;
                    }
                    break;
                }
            }
        }
        m_heldCount = static_cast<std::size_t>(end - from);
        std::memcpy(m_held, from, m_heldCount);
        return from;
    }

    // In the UTF-8 column models, a byte order mark that begins the input is copied and the first
    // line begins behind it. Returns false where the block is too short to tell and begins like
    // the mark: its bytes then wait for the next block.
    bool StepOverByteOrderMark(char*& data, char* end, bool goesOn) {
        static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
        const auto size = static_cast<std::size_t>(end - data);
        const bool matches = std::memcmp(data, kByteOrderMark, std::min<std::size_t>(size, 3)) == 0;
        if (!m_utf8 || !matches) {
            m_atInputStart = false;
            return true;
        }
        if (size < 3 && goesOn) {
            m_heldCount = size;
            std::memcpy(m_held, data, size);
            return false;
        }
        m_atInputStart = false;
        if (size >= 3) {
            data += 3;
            CopyUpTo(data);
        }
        return true;
    }

    BlockWriter& m_out;
    const LineEnding m_lineEnding;
    const bool m_markEndsInput;
    const bool m_utf8;
    const WidthLookup m_widths;
    char* m_copyFrom = nullptr;
    bool m_atInputStart = true;
    bool m_bytesAfterMark = false;
    char m_held[kMaxHeldBytes] = {};
    std::size_t m_heldCount = 0;
    // Where Finish converts the held bytes, with the room behind them that a scan may read.
    char m_tail[kMaxHeldBytes + 1 + kScanOverread] = {};
};

// The pair that ConvertBlocks (StreamBlock.h) takes: the steps and a LineConverter built from the
// options.
template <typename LineConverter>
class LineStream {
public:
    LineStream(const ConversionOptions& options, Form form, BlockWriter& out)
        : m_steps(options, out), m_converter(options, form) {}

    bool Feed(char* data, std::size_t size) { return m_steps.Feed(m_converter, data, size); }
    void Finish() { m_steps.Finish(m_converter); }
    bool BytesAfterMark() const { return m_steps.BytesAfterMark(); }

private:
    LineSteps m_steps;
    LineConverter m_converter;
};

// The two paths, each in its own file.
StreamOutcome StopListStream(Form form, ByteSource& source, ByteSink& sink,
                             const ConversionOptions& options, bool* droppedAfterMark);
StreamOutcome ReindentStream(Form form, ByteSource& source, ByteSink& sink,
                             const ConversionOptions& options, bool* droppedAfterMark);

}  // namespace morvantel::stream
