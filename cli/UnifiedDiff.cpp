#include "cli/UnifiedDiff.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace morvantel::cli {
namespace {

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kCyan = "\x1b[36m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[m";

// The diff is gathered into writes of this size, so that a diff of many short lines costs few
// system calls; a piece at least this long (a very long line) is written as it is, not copied.
constexpr std::size_t kWriteSize = 64 << 10;

// A hunk header's range: the first line and the count, the count left out where it is one, and
// for an empty range the line after which it lies, as diff and patch write them.
std::string Range(std::size_t first, std::size_t count) {
    std::string range = std::to_string(count == 0 ? first : first + 1);
    if (count != 1) {
        range += ',';
        range += std::to_string(count);
    }
    return range;
}

// The path as the headers write it behind "a/" and "b/": as given, but for a leading "./" and an
// inner "/./", which name no other file and which git apply refuses. Windows takes a backslash
// as a folder's end too, and patch and git apply only a slash.
std::string HeaderPath(std::string_view name) {
    std::string path(name);
#if defined(_WIN32)
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    while (path.starts_with("./")) {
        path.erase(0, 2);
    }
    for (std::size_t dot = path.find("/./"); dot != std::string::npos;
         dot = path.find("/./", dot)) {
        path.erase(dot, 2);
    }
    return path;
}

// A header's name: prefix and path, in double quotes with C's escapes where the path holds a
// control byte, a double quote or a backslash, as git writes it, and also where it ends in a
// space, which git leaves bare but patch would then drop. Bytes from 0x80 on stay as they are,
// as git writes them with core.quotePath off, so that a UTF-8 name stays readable; patch and
// git apply read them either way.
std::string QuotedName(std::string_view prefix, std::string_view path) {
    const bool quoted = path.ends_with(' ') || std::any_of(path.begin(), path.end(), [](char c) {
                            const auto byte = static_cast<unsigned char>(c);
                            return byte < 0x20 || byte == 0x7F || c == '"' || c == '\\';
                        });
    if (!quoted) {
        return std::string(prefix).append(path);
    }
    std::string out = "\"";
    out += prefix;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        constexpr std::string_view kShort = "\a\b\t\n\v\f\r";
        constexpr std::string_view kLetters = "abtnvfr";
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (const std::size_t named = kShort.find(c); named != std::string_view::npos) {
            out += '\\';
            out += kLetters[named];
        } else if (byte < 0x20 || byte == 0x7F) {
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Collects what is written in memory.
class StringSink final : public ByteSink {
public:
    explicit StringSink(std::string& bytes) : m_bytes(bytes) {}
    bool Write(std::string_view bytes) override {
        m_bytes.append(bytes);
        return true;
    }

private:
    std::string& m_bytes;
};

}  // namespace

UnifiedDiffWriter::UnifiedDiffWriter(std::string_view name, Colour colour, ByteSink& out)
    : m_name(name), m_colour(colour == Colour::On), m_out(out) {}

void UnifiedDiffWriter::HeldLines::Append(std::string_view bytes) {
    const std::size_t offset = m_base + m_bytes.size();
    m_bytes.append(bytes);
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
         end = bytes.find('\n', end + 1)) {
        m_ends.push_back(offset + end + 1);
    }
}

void UnifiedDiffWriter::HeldLines::End() {
    const std::size_t size = m_base + m_bytes.size();
    if ((m_ends.empty() ? m_firstStart : m_ends.back()) < size) {
        m_ends.push_back(size);
    }
}

std::string_view UnifiedDiffWriter::HeldLines::Line(std::size_t number) const {
    const std::size_t start = number == m_first ? m_firstStart : m_ends[number - m_first - 1];
    return std::string_view(m_bytes).substr(start - m_base, m_ends[number - m_first] - start);
}

void UnifiedDiffWriter::HeldLines::DropBefore(std::size_t number) {
    while (m_first < number && !m_ends.empty()) {
        m_firstStart = m_ends.front();
        m_ends.pop_front();
        ++m_first;
    }
    // The bytes let go of are removed once they are half the buffer, so that every byte is moved
    // only a few times however many lines pass.
    const std::size_t unused = m_firstStart - m_base;
    if (unused > 0 && unused >= m_bytes.size() / 2) {
        m_bytes.erase(0, unused);
        m_base = m_firstStart;
    }
}

bool UnifiedDiffWriter::Before(std::string_view bytes) {
    if (!m_failed) {
        m_texts[kBefore].Append(bytes);
        JudgePairs();
    }
    return !m_failed;
}

bool UnifiedDiffWriter::After(std::string_view bytes) {
    if (!m_failed) {
        m_texts[kAfter].Append(bytes);
        JudgePairs();
    }
    return !m_failed;
}

// Judges each line that both texts have now.
void UnifiedDiffWriter::JudgePairs() {
    const std::size_t paired = std::min(m_texts[kBefore].Complete(), m_texts[kAfter].Complete());
    while (!m_failed && m_next < paired) {
        Judge(m_texts[kBefore].Line(m_next) != m_texts[kAfter].Line(m_next));
    }
}

bool UnifiedDiffWriter::Finish() {
    // A last line without an LF is a line too, and once both texts have ended every line of the
    // longer one that is left has no partner.
    m_texts[kBefore].End();
    m_texts[kAfter].End();
    JudgePairs();
    const std::size_t lines = std::max(m_texts[kBefore].Complete(), m_texts[kAfter].Complete());
    while (!m_failed && m_next < lines) {
        Judge(true);
    }
    if (m_inHunk) {
        WriteHunk(m_next - m_held - (m_sinceChange - std::min(m_sinceChange, kDiffContext)));
        m_inHunk = false;
    }
    DropBefore(m_next);
    Flush();
    return !m_failed;
}

void UnifiedDiffWriter::Abandon() {
    // A hunk is gathered into the buffer whole, in one call, so between calls the buffer ends
    // where a hunk does.
    Flush();
    m_failed = true;
}

void UnifiedDiffWriter::Judge(bool changed) {
    ++m_next;
    m_heldChanged.push_back(changed);
    if (!m_inHunk) {
        if (changed) {
            m_inHunk = true;
            m_changed = true;
            m_sinceChange = 0;
        } else if (m_next - m_held > kDiffContext) {
            DropBefore(m_held + 1);
        }
        return;
    }
    m_sinceChange = changed ? 0 : m_sinceChange + 1;
    // A later change whose context would meet or overlap the hunk's own joins it; once more
    // unchanged lines than both contexts lie behind the last change, none can.
    if (m_sinceChange > 2 * kDiffContext) {
        WriteHunk(m_next - m_held - m_sinceChange + kDiffContext);
        // Of the unchanged lines behind the hunk's context, the last kDiffContext are the context
        // before a change still to come.
        DropBefore(m_next - kDiffContext);
        m_inHunk = false;
    }
}

void UnifiedDiffWriter::DropBefore(std::size_t number) {
    while (m_held < number) {
        m_heldChanged.pop_front();
        ++m_held;
    }
    m_texts[kBefore].DropBefore(number);
    m_texts[kAfter].DropBefore(number);
}

// Writes the first count held lines as a hunk. A line that one text lacks has ended it.
void UnifiedDiffWriter::WriteHunk(std::size_t count) {
    const std::size_t first = m_held;
    const std::size_t end = first + count;
    const std::size_t oldEnd = std::min(end, m_texts[kBefore].Complete());
    const std::size_t newEnd = std::min(end, m_texts[kAfter].Complete());
    const std::size_t oldCount = oldEnd > first ? oldEnd - first : 0;
    const std::size_t newCount = newEnd > first ? newEnd - first : 0;
    if (!m_headerWritten) {
        m_headerWritten = true;
        // A name with a space gets a TAB behind it, as git writes it, so that patch reads the
        // whole name rather than up to the space.
        const std::string path = HeaderPath(m_name);
        const std::string_view tab = path.find(' ') != std::string::npos ? "\t" : "";
        WriteMeta("--- " + QuotedName("a/", path).append(tab), kBold);
        WriteMeta("+++ " + QuotedName("b/", path).append(tab), kBold);
    }
    WriteMeta("@@ -" + Range(first, oldCount) + " +" + Range(first, newCount) + " @@", kCyan);
    const auto changed = [&](std::size_t line) { return m_heldChanged[line - first]; };
    for (std::size_t j = first; j < end;) {
        if (!changed(j)) {
            WriteLine(' ', m_texts[kBefore].Line(j), {});
            ++j;
            continue;
        }
        std::size_t runEnd = j;
        while (runEnd < end && changed(runEnd)) {
            ++runEnd;
        }
        for (std::size_t k = j; k < std::min(runEnd, oldEnd); ++k) {
            WriteLine('-', m_texts[kBefore].Line(k), kRed);
        }
        for (std::size_t k = j; k < std::min(runEnd, newEnd); ++k) {
            WriteLine('+', m_texts[kAfter].Line(k), kGreen);
        }
        j = runEnd;
    }
}

// One line of the diff behind its marker, coloured up to its line end, which is added where the
// text's last line has none, with the note that says so.
void UnifiedDiffWriter::WriteLine(char marker, std::string_view line, std::string_view colour) {
    const bool hasNewline = line.ends_with('\n');
    std::size_t bodySize = line.size();
    if (hasNewline) {
        bodySize -= line.ends_with("\r\n") ? 2 : 1;
    }
    const bool coloured = m_colour && !colour.empty();
    if (coloured) {
        Put(colour);
    }
    Put(std::string_view(&marker, 1));
    Put(line.substr(0, bodySize));
    if (coloured) {
        Put(kReset);
    }
    Put(line.substr(bodySize));
    if (!hasNewline) {
        Put("\n\\ No newline at end of file\n");
    }
}

// A header line of the diff's own, which has no line end of the text's.
void UnifiedDiffWriter::WriteMeta(std::string_view text, std::string_view colour) {
    if (m_colour) {
        Put(colour);
        Put(text);
        Put(kReset);
    } else {
        Put(text);
    }
    Put("\n");
}

void UnifiedDiffWriter::Put(std::string_view bytes) {
    if (m_failed) {
        return;
    }
    if (bytes.size() >= kWriteSize) {
        Flush();
        m_failed = m_failed || !m_out.Write(bytes);
        return;
    }
    m_buffer.append(bytes);
    if (m_buffer.size() >= kWriteSize) {
        Flush();
    }
}

void UnifiedDiffWriter::Flush() {
    if (!m_failed && !m_buffer.empty()) {
        m_failed = !m_out.Write(m_buffer);
    }
    m_buffer.clear();
}

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        Colour colour) {
    std::string out;
    StringSink sink(out);
    UnifiedDiffWriter writer(name, colour, sink);
    writer.Before(before);
    writer.After(after);
    writer.Finish();
    return out;
}

}  // namespace morvantel::cli
