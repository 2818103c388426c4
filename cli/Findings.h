// What --check writes for what it finds: the names of the files that would change, or a record
// for each line that would, in the form that a reader of compilers' messages, of GitHub Actions'
// workflow commands or of JSON lines takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/CommandLine.h"
#include "engine/files/FileConversion.h"

namespace morvantel::cli {

// Where a line would change: its number and the column of its first byte that would, both
// counted from 1 in the file as it is (columns in bytes).
struct Finding {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// The record of a file that would change in the Names format: its name and a line end, or a NUL
// where nullTerminated asks for names that may hold any byte but NUL.
std::string NameRecord(std::string_view name, bool nullTerminated);

// The record of one line that would change, message saying what, in a format other than Names:
//   Gcc     FILE:LINE:COLUMN: MESSAGE
//   Github  ::error file=FILE,line=LINE,col=COLUMN::MESSAGE, where a property's %, CR, LF, ":"
//           and "," are written %25, %0D, %0A, %3A and %2C, and the message's first three so
//   Json    {"file":FILE,"line":LINE,"column":COLUMN,"message":MESSAGE}
// each ended by an LF. JSON strings hold the text's UTF-8 as it is, but for the quote, the
// backslash and the control bytes, which are escaped; a byte that is no part of valid UTF-8 (a
// name in another encoding) is written \udcXX, XX the byte, the lone surrogate by which Python's
// "surrogateescape" error handler stands for it, so that a reader can have the name's bytes back
// (json.loads(record)["file"].encode("utf-8", "surrogateescape")). Each record is valid JSON.
std::string FindingRecord(OutputFormat format, std::string_view file, const Finding& finding,
                          std::string_view message);

// Finds the lines in which a file and its conversion differ, as the two come from a preview,
// and hands each to a callback as soon as it is found. Lines are paired by their position, as
// the diff pairs them: a conversion changes blanks and line ends within a line but never moves
// one. A line is everything up to and including its LF. Only the stream that is ahead is held,
// and only up to where the other catches up; once a line differs, the rest of it is skipped in
// both streams, so memory stays bounded by how far the two run apart.
class LineChanges final : public PreviewSink {
public:
    // found(finding, lineEnd) is called for each line that differs, lineEnd telling whether its
    // first difference is a CR or an LF (or a line's last byte that only one stream has); false
    // from it stops the preview. It may throw std::bad_alloc, as the sink may.
    using Found = std::function<bool(const Finding& finding, bool lineEnd)>;

    explicit LineChanges(Found found) : m_found(std::move(found)) {}

    bool Original(std::string_view bytes) override;
    bool Converted(std::string_view bytes) override;
    bool Finish(bool& differs) override;

    // Whether the callback refused a finding, which is why the preview stopped.
    bool Refused() const { return m_refused; }

private:
    enum Side { kOriginal = 0, kConverted = 1 };

    // Compares and skips what both streams have; holds what only one has.
    bool Advance();
    bool Report(bool lineEnd);

    Found m_found;
    std::string m_pending[2];      // bytes not yet looked at, of each stream
    std::size_t m_offset[2] = {};  // how much of m_pending has been looked at
    bool m_skipping[2] = {};       // within a line found to differ, before its LF
    Finding m_at{1, 1};            // where the comparison stands in the original
    bool m_differs = false;
    bool m_refused = false;
};

}  // namespace morvantel::cli
