// What the two directions of ConvertStream share: the blocks that the input is read in and the
// output is written in, the positions inside a block, and the loop that feeds the blocks through
// a converter. Private to ConvertStream.cpp, StreamExpansion.cpp and StreamCompression.cpp.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/Conversion.h"
#include "engine/ConvertStream.h"
#include "engine/kernels/ByteScan.h"
#include "engine/kernels/GroupBits.h"
#include "engine/kernels/Kernel.h"
#include "engine/unicode/CharacterWidth.h"

namespace morvantel::stream {

inline constexpr char kTab = '\t';
inline constexpr char kSpace = ' ';
inline constexpr char kLf = '\n';
inline constexpr char kCr = '\r';

// Large enough that a read or write system call costs little per byte, small enough that both
// blocks together stay in the processor's second-level cache and the whole process well within a
// few megabytes.
inline constexpr std::size_t kReadBlockSize = 128 * 1024;
inline constexpr std::size_t kWriteBlockSize = 128 * 1024;

// Stretches up to this long are copied as a fixed number of bytes, in a few vector moves.
inline constexpr std::size_t kShortCopy = kScanOverread;

// The most that one small write may put behind the write block's nominal end: a fixed copy of
// SPACEs or of a short stretch.
inline constexpr std::size_t kWriteSlack =
    std::max(static_cast<std::size_t>(kMaxTabWidth), kShortCopy);

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;
#endif

// x mod width for the widths of a conversion, without a division: Lemire's method with a
// precomputed reciprocal. It is exact for every x and width below 2^32; x here is at most a read
// block plus one tab width.
class Modulus {
public:
    explicit Modulus(std::uint32_t width) : m_width(width), m_reciprocal(UINT64_MAX / width + 1) {}

    std::uint32_t Of(std::uint32_t x) const {
#if defined(__SIZEOF_INT128__)
        const std::uint64_t fraction = m_reciprocal * x;
        return static_cast<std::uint32_t>((static_cast<Uint128>(fraction) * m_width) >> 64);
#else
        return x % m_width;
#endif
    }

private:
    std::uint32_t m_width;
    std::uint64_t m_reciprocal;
};

// Collects the output and hands it to the sink in blocks. Small writes need no room check of
// their own: the block keeps kWriteSlack bytes behind its nominal end, and each small write first
// makes sure it starts before that end. After the sink has failed once, further bytes are dropped;
// the caller learns of it after the current read block.
class BlockWriter {
public:
    explicit BlockWriter(ByteSink& sink)
        : m_sink(sink),
          m_block(std::make_unique_for_overwrite<char[]>(kWriteBlockSize + kWriteSlack)),
          m_pos(m_block.get()),
          m_end(m_block.get() + kWriteBlockSize) {}

    // Copies size bytes. The kShortCopy bytes from the first one must be readable: short copies
    // move that fixed number of bytes, which is cheaper than a call that copies exactly.
    void Append(const char* bytes, std::size_t size) {
        MakeRoom();
        if (size <= kShortCopy) {
            std::memcpy(m_pos, bytes, kShortCopy);
            m_pos += size;
            return;
        }
        for (;;) {
            const auto room = static_cast<std::size_t>(m_end - m_pos);
            if (size <= room) {
                std::memcpy(m_pos, bytes, size);
                m_pos += size;
                return;
            }
            std::memcpy(m_pos, bytes, room);
            m_pos += room;
            Flush();
            bytes += room;
            size -= room;
        }
    }

    void Put(char byte) {
        MakeRoom();
        *m_pos++ = byte;
    }

    // Room for size bytes (at most kWriteBlockSize) written directly, ended by Release with the
    // new end of the output.
    char* Claim(std::size_t size) {
        if (m_pos >= m_end || static_cast<std::size_t>(m_end + kWriteSlack - m_pos) < size) {
            Flush();
        }
        return m_pos;
    }

    void Release(char* end) { m_pos = end; }

    // The end of the room that Claim hands out.
    const char* ClaimLimit() const { return m_end + kWriteSlack; }

    // A line end read as CR LF (readWithCr) or as a lone LF, written as lineEnding asks.
    void PutLineEnd(LineEnding lineEnding, bool readWithCr) {
        MakeRoom();
        if (lineEnding == LineEnding::CrLf || (lineEnding == LineEnding::Keep && readWithCr)) {
            *m_pos++ = kCr;
        }
        *m_pos++ = kLf;
    }

    void PutSpaces(std::size_t count) {
        static constexpr std::size_t kFill = kMaxTabWidth;
        static constexpr char kSpaces[kFill + 1] =
            "                                                                                ";
        for (;;) {
            MakeRoom();
            // A fixed-size copy; the bytes behind count are overwritten by what follows.
            std::memcpy(m_pos, kSpaces, kFill);
            if (count <= kFill) {
                m_pos += count;
                return;
            }
            m_pos += kFill;
            count -= kFill;
        }
    }

    bool Flush() {
        if (m_pos != m_block.get() && !m_failed) {
            m_failed =
                !m_sink.Write({m_block.get(), static_cast<std::size_t>(m_pos - m_block.get())});
        }
        m_pos = m_block.get();
        return !m_failed;
    }

    bool Failed() const { return m_failed; }

private:
    void MakeRoom() {
        if (m_pos >= m_end) {
            Flush();
        }
    }

    ByteSink& m_sink;
    std::unique_ptr<char[]> m_block;
    char* m_pos;
    char* const m_end;
    bool m_failed = false;
};

// One read block as a converter works through it. Three positions describe the work: `copyFrom`,
// the first byte not yet written out (the bytes from there on are copied together once something
// else must be written), `next`, where the scan for a special byte resumes, and `origin`, a
// position whose column, `originColumn`, is known. The column of any later byte of the same
// stretch follows from its distance to origin, since every byte that is not a TAB spans one
// column.
struct Block {
    char* begin;
    char* end;
    char* copyFrom;
    char* next;
    char* origin;
    std::uint32_t originColumn;  // always below the tab width

    // Everything before position is dealt with, and position is at column 0: the start of a
    // line, or the tab stop after a TAB or a replaced run.
    void Restart(char* position) {
        copyFrom = next = origin = position;
        originColumn = 0;
    }
};

// The most bytes of a UTF-8 character that a block's end can cut off: all but the last of four.
inline constexpr std::size_t kMaxHeldBytes = 3;

// What both directions keep across blocks, the column, a CR that may yet turn out to begin a
// CR LF and the first bytes of a UTF-8 character that the block's end cut, and the steps that
// both take at line ends, block ends and characters of several bytes.
class BlockConverter {
protected:
    BlockConverter(const ConversionOptions& options, Form form, BlockWriter& out)
        : m_form(form),
          m_utf8(options.columns != ColumnModel::Bytes),
          m_widths(m_utf8 ? options.columns : ColumnModel::Utf8),
          m_lineEnding(options.lineEnding),
          m_markEndsInput(options.endOfFileMark == EndOfFileMark::EndsInput),
          m_scopeFlip(options.scope == Scope::Alignment ? ~std::uint64_t{0} : 0),
          m_width(static_cast<std::uint32_t>(options.tabWidth)),
          m_modulus(m_width),
          m_out(out) {
        assert(options.tabWidth >= kMinTabWidth && options.tabWidth <= kMaxTabWidth);
    }

    // The block data[0, size), with a CR held back from the block before dealt with. The bytes of
    // a character held back go in front of data, where ConvertBlocks leaves room for them, so
    // that the block holds the whole character.
    Block StartBlock(char* data, std::size_t size) {
        if (m_heldCount != 0) {
            data -= m_heldCount;
            size += m_heldCount;
            std::memcpy(data, m_held, m_heldCount);
            m_heldCount = 0;
        }
        Block block{data, data + size, data, data, data, m_column};
        m_widerInBlock = false;
        m_leadingKnownAt = data;
        m_leadingKnown = m_leadingAtNextBlock;
        if (m_atInputStart) {
            StepOverByteOrderMark(block);
        }
        if (m_pendingCr) {
            m_pendingCr = false;
            if (*data == kLf) {
                m_out.PutLineEnd(m_lineEnding, true);
                block.Restart(data + 1);
            } else {
                // A CR not followed by LF is ordinary text of one column.
                m_out.Put(kCr);
                block.originColumn = Advance(m_column, 1);
            }
        }
        return block;
    }

    // The input has ended: a CR at its very end is an ordinary byte, and so is each byte of a
    // character that it cuts off.
    void FinishLine() {
        if (m_pendingCr) {
            m_pendingCr = false;
            m_out.Put(kCr);
        }
        for (std::size_t i = 0; i < m_heldCount; ++i) {
            m_out.Put(m_held[i]);
        }
        m_heldCount = 0;
    }

    static bool IsLeadByte(char byte) { return static_cast<unsigned char>(byte) >= 0xC0; }

    // Where a 0x1A ended the input: whether bytes of its block followed it, which were dropped.
    bool BytesAfterMark() const { return m_bytesAfterMark; }

    // Where the scope is narrowed: whether every byte of the line before position is a blank, so
    // that a blank there is one of the line's leading blanks. The look goes back over the blanks
    // before position, at most to the last position asked about, whose answer holds for every
    // blank behind it; so a long row of blanks is looked at once, however often it is asked.
    bool LeadingAt(const Block& block, const char* position) {
        const char* p = position;
        while (p != m_leadingKnownAt && p != block.begin && (p[-1] == kSpace || p[-1] == kTab)) {
            --p;
        }
        const bool leading = p == m_leadingKnownAt ? m_leadingKnown
                             : p == block.begin    ? m_leadingAtNextBlock
                                                   : p[-1] == kLf;
        m_leadingKnownAt = position;
        m_leadingKnown = leading;
        return leading;
    }

    // The blanks of a group at `group` that the scope takes, given its blanks and LFs.
    std::uint64_t BlanksInScope(const Block& block, const char* group, std::uint64_t blanks,
                                std::uint64_t lineFeeds) {
        return blanks & (LeadingBlanks(blanks, lineFeeds, LeadingAt(block, group)) ^ m_scopeFlip);
    }

    // Runs a kernel from block.next, where everything before has been written, claiming room in
    // the output for its groups again and again until it stops for another reason than room: at
    // a group it cannot take, which it hands back. behindReplacedRun tells whether the byte at
    // block.next follows a replaced run. kScoped: the scope is narrowed, so that the kernel must be
    // told whether the line goes on with leading blanks.
    //
    // In UTF-8 text, each block begins with the kernel's loop of the bytes model, and where that
    // stops at a group with a byte from 0x80 on, the loop through characters goes on from there,
    // for the rest of the block: text with such bytes mostly has them all through, and a change
    // of loops at each of them would cost more than the bytes model's loop saves between them.
    // (Where the group holds a 0x1A, the loop through characters stops there at once.)
    template <bool kScoped, typename Kernel>
    kernels::KernelPosition RunKernel(const Kernel& kernel, Block& block, bool behindReplacedRun) {
        const std::size_t bound = kernel.GroupOutputBound();
        kernels::KernelPosition at{.in = block.next,
                                   .column = ColumnAt(block, block.next),
                                   .behindReplacedRun = behindReplacedRun};
        for (;;) {
            at.out = m_out.Claim(bound);
            const char* const outLimit = m_out.ClaimLimit() - bound;
            at.leading = kScoped && LeadingAt(block, at.in);
            at = m_widerInBlock ? kernel.RunThroughCharacters(at, outLimit)
                                : kernel.Run(at, outLimit);
            m_out.Release(at.out);
            if (at.out <= outLimit) {
                if (m_widerInBlock || !kernel.CountsCharacters()) {
                    return at;
                }
                m_widerInBlock = true;
            }
        }
    }

    // The block is done with, but for the first bytes of a character that it holds back: what
    // the next block begins with goes on with leading blanks or not. kScoped: the scope is
    // narrowed (the converter's own parameter, as in RunKernel).
    template <bool kScoped>
    void CarryLeading(const Block& block) {
        if constexpr (kScoped) {
            m_leadingAtNextBlock = LeadingAt(block, block.end - m_heldCount);
        }
    }

    // DecodeUtf8 of the character at lead, which ends at the latest at end; the bytes behind end
    // (the sentinel and the bytes behind it) are readable. The characters of two and three bytes
    // that make up nearly all UTF-8 text are decoded here, the rest by DecodeUtf8.
    static Utf8Sequence DecodeAt(const char* lead, const char* end) {
        const auto first = static_cast<unsigned char>(lead[0]);
        const auto second = static_cast<unsigned char>(lead[1]);
        const auto third = static_cast<unsigned char>(lead[2]);
        const auto continues = [](unsigned char byte) { return (byte & 0xC0U) == 0x80U; };
        Utf8Sequence sequence;
        // E0 and ED narrow the second byte's range (no overlong forms, no surrogates). The tests
        // are combined without branches: in Japanese text they nearly all pass, and one branch
        // costs less than six.
        const bool threeByteLead = (first - 0xE1U <= 0xEFU - 0xE1U) & (first != 0xED);
        const bool twoContinuations = ((second ^ 0x80U) | (third ^ 0x80U)) < 0x40U;
        if (threeByteLead & twoContinuations & (end - lead >= 3)) {
            sequence.status = Utf8Sequence::Status::Complete;
            sequence.length = 3;
            sequence.codePoint =
                ((first & 0x0FU) << 12) | ((second & 0x3FU) << 6) | (third & 0x3FU);
            return sequence;
        }
        if (first >= 0xC2 && first <= 0xDF && end - lead >= 2 && continues(second)) {
            sequence.status = Utf8Sequence::Status::Complete;
            sequence.length = 2;
            sequence.codePoint = ((first & 0x1FU) << 6) | (second & 0x3FU);
            return sequence;
        }
        return DecodeUtf8({lead, static_cast<std::size_t>(end - lead)});
    }

    // In the UTF-8 column models: measures the stretch of bytes from 0x80 on that begins at
    // first, a lead byte, up to the next ASCII byte. Each complete, valid character in it moves
    // the column by its width rather than by its length; every other byte there is one column.
    // The origin, and the scan, move behind the stretch, which is measured in one go: Japanese
    // comes in runs of characters, and only the column behind the run matters. Returns false
    // when the block's end cuts a character: its bytes are then held back for the next block,
    // which tells what they are, and the block is done.
    bool StepOverCharacters(Block& block, char* first) {
        const std::uint32_t column = ColumnAt(block, first);
        std::uint32_t columns = 0;
        char* p = first;
        while (static_cast<unsigned char>(*p) >= 0x80) {
            const Utf8Sequence sequence = DecodeAt(p, block.end);
            if (sequence.status == Utf8Sequence::Status::Complete) {
                p += sequence.length;
                columns += m_widths.Of(sequence.codePoint);
            } else if (sequence.status == Utf8Sequence::Status::Incomplete) {
                HoldCharacter(block, p, Advance(column, columns));
                return false;
            } else {
                ++p;
                ++columns;
            }
        }
        block.origin = block.next = p;
        block.originColumn = Advance(column, columns);
        return true;
    }

    // Whether the kernels can take over right behind a run of characters that the steps measured
    // in the group with the given lead bytes: no other run follows in the group, and the group
    // from the scan's position on is plain ASCII.
    bool PlainTextAhead(const Block& block, const char* group, std::uint64_t leads) const {
        return (leads & ~BitsBelow(static_cast<std::size_t>(block.next - group))) == 0 &&
               NonAsciiBits(m_form, block.next) == 0;
    }

    // The block ends inside a character that begins at `from`, at the given column: everything
    // before it is written, and its bytes wait for the next block.
    void HoldCharacter(Block& block, char* from, std::uint32_t column) {
        assert(block.end - from > 0 &&
               block.end - from <= static_cast<std::ptrdiff_t>(kMaxHeldBytes));
        CopyUpTo(block, from);
        m_heldCount = static_cast<std::size_t>(block.end - from);
        std::memcpy(m_held, from, m_heldCount);
        block.copyFrom = block.next = block.end;
        m_column = column;
    }

    std::uint32_t Advance(std::uint32_t column, std::uint32_t distance) const {
        const std::uint32_t sum = column + distance;
        return sum < m_width ? sum : m_modulus.Of(sum);
    }

    std::uint32_t ColumnAt(const Block& block, const char* position) const {
        return Advance(block.originColumn, static_cast<std::uint32_t>(position - block.origin));
    }

    void CopyUpTo(Block& block, char* position) {
        m_out.Append(block.copyFrom, static_cast<std::size_t>(position - block.copyFrom));
        block.copyFrom = position;
    }

    // An LF at lf ends a line, and so does a CR LF pair (its CR directly before lf). Both are
    // written as the chosen line end; when the input already has that line end, or line ends are
    // kept, nothing has to be written now, and the bytes stay in the stretch that is copied later.
    void EndLine(Block& block, char* lf) {
        const bool afterCr = lf != block.begin && lf[-1] == kCr;
        if (m_lineEnding == LineEnding::CrLf) {
            if (!afterCr) {
                CopyUpTo(block, lf);
                m_out.Put(kCr);
            }
        } else if (m_lineEnding == LineEnding::Lf && afterCr) {
            // The CR is part of the line end, which is written as the LF alone.
            m_out.Append(block.copyFrom, static_cast<std::size_t>(lf - 1 - block.copyFrom));
            block.copyFrom = lf;
        }
        block.origin = block.next = lf + 1;
        block.originColumn = 0;
    }

    // The block is used up. A CR as its last byte is held back: only the next byte tells whether
    // it is ordinary text or the first half of a line end.
    void EndBlock(Block& block) {
        char* end = block.end;
        if (block.copyFrom != end && end[-1] == kCr) {
            m_pendingCr = true;
            --end;
        }
        CopyUpTo(block, end);
        m_column = ColumnAt(block, end);
    }

    // Copies what is left before the 0x1A that ends the input; a CR right before it is a lone CR.
    void EndInput(Block& block, char* endOfText) { CopyUpTo(block, endOfText); }

    // Whether a 0x1A at `at`, found by the scan, ends the input; every caller stops when it does.
    // The one behind the block is the scan's sentinel; where the 0x1A is ordinary text, the input
    // runs to its last byte and every other one is a byte of one column.
    bool EndsInput(const Block& block, const char* at) {
        if (at == block.end || !m_markEndsInput) {
            return false;
        }
        m_bytesAfterMark = at + 1 != block.end;
        return true;
    }

    // In the UTF-8 column models, a byte order mark that begins the input is copied as it is and
    // the block goes on behind it at column 0, with the first line's leading blanks still to come:
    // an editor shows neither the mark nor a column for it. Until the block holds three bytes, a
    // start that may yet become the mark waits, as the first bytes of any character do (they are
    // held back at the block's end), and the next block looks again.
    void StepOverByteOrderMark(Block& block) {
        static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
        const auto size = static_cast<std::size_t>(block.end - block.begin);
        const std::size_t compared = std::min<std::size_t>(size, 3);
        const bool matches = std::memcmp(block.begin, kByteOrderMark, compared) == 0;
        m_atInputStart = m_utf8 && matches && size < 3;
        if (m_utf8 && matches && size >= 3) {
            char* const behind = block.begin + 3;
            CopyUpTo(block, behind);
            block.Restart(behind);
            m_leadingKnownAt = behind;
            m_lineStartAt = behind;
        }
    }

    // The form of the kernels and of the classification, one that the processor runs.
    const Form m_form;
    // The text is counted as UTF-8: the bytes from 0x80 on may take another number of columns
    // than their number, so they need a look of their own where a column matters.
    const bool m_utf8;
    const WidthLookup m_widths;
    const LineEnding m_lineEnding;
    const bool m_markEndsInput;
    // Where the scope is narrowed, only the leading blanks of each line are converted, or only
    // the rest; which blank is which follows from LeadingBlanks (GroupBits.h), whose mask
    // m_scopeFlip turns into the blanks converted.
    const std::uint64_t m_scopeFlip;
    const std::uint32_t m_width;
    const Modulus m_modulus;
    BlockWriter& m_out;

    // The column at the start of the next block, modulo the tab width: only the distance from the
    // last tab stop matters, so lines of any length cannot make it overflow.
    std::uint32_t m_column = 0;
    bool m_pendingCr = false;
    // The first bytes of a UTF-8 character that the block before ended in.
    char m_held[kMaxHeldBytes] = {};
    std::size_t m_heldCount = 0;
    // LeadingAt's answers: at the start of the next block, and at the last position asked about.
    bool m_leadingAtNextBlock = true;
    const char* m_leadingKnownAt = nullptr;
    bool m_leadingKnown = true;
    // In UTF-8 text: the kernel has met a byte from 0x80 on in this block, and goes on with its
    // loop through characters (RunKernel).
    bool m_widerInBlock = false;
    // Where the first line begins behind a byte order mark, if one came.
    const char* m_lineStartAt = nullptr;
    // No byte of the input has been dealt with yet, so a byte order mark may still begin it.
    bool m_atInputStart = true;
    bool m_bytesAfterMark = false;
};

// Whether source has more to give, or fails to tell: it reads one byte into buffer.
inline bool InputGoesOn(ByteSource& source, char* buffer) {
    const ReadResult more = source.Read(buffer, 1);
    return more.failed || more.count != 0;
}

// Feeds everything that source delivers through a Converter, block by block, into sink. A
// Converter is built from (options, form, writer) and has
//   bool Feed(char* data, std::size_t size): converts data[0, size), size at least 1, and may
//     change those bytes while it does so. data[size] holds kScanSentinel with kScanOverread
//     readable bytes behind it, and the kMaxHeldBytes bytes before data are its own to write.
//     Returns false once a 0x1A has ended the input.
//   void Finish(): the input has ended; writes what is still held back.
//   bool BytesAfterMark(): where Feed returned false, whether bytes of that block followed the
//     0x1A.
// droppedAfterMark as for ConvertStream.
template <typename Converter>
StreamOutcome ConvertBlocks(Form form, ByteSource& source, ByteSink& sink,
                            const ConversionOptions& options, bool* droppedAfterMark) {
    BlockWriter out(sink);
    Converter converter(options, form, out);
    const auto buffer =
        std::make_unique_for_overwrite<char[]>(kMaxHeldBytes + kReadBlockSize + 1 + kScanOverread);
    char* const block = buffer.get() + kMaxHeldBytes;
    for (;;) {
        const ReadResult read = source.Read(block, kReadBlockSize);
        if (read.failed) {
            // Keep what was converted so far: it is correct, only incomplete.
            converter.Finish();
            out.Flush();
            return StreamOutcome::ReadFailed;
        }
        if (read.count == 0) {
            break;
        }
        block[read.count] = kScanSentinel;
        // The bytes that a scan loads behind the sentinel never decide anything, but they are
        // given a value all the same, so that no checking tool reports a use of undefined memory.
        std::memset(block + read.count + 1, 0, kScanOverread);
        const bool goesOn = converter.Feed(block, read.count);
        if (out.Failed()) {
            return StreamOutcome::WriteFailed;
        }
        if (!goesOn) {
            if (droppedAfterMark != nullptr) {
                *droppedAfterMark = converter.BytesAfterMark() || InputGoesOn(source, block);
            }
            break;
        }
    }
    converter.Finish();
    return out.Flush() ? StreamOutcome::Done : StreamOutcome::WriteFailed;
}

// The two directions, each in its own file.
StreamOutcome ExpandStream(Form form, ByteSource& source, ByteSink& sink,
                           const ConversionOptions& options, bool* droppedAfterMark);
StreamOutcome CompressStream(Form form, ByteSource& source, ByteSink& sink,
                             const ConversionOptions& options, bool* droppedAfterMark);

}  // namespace morvantel::stream
