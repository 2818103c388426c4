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

bool UnifiedDiffWriter::Before(std::string_view bytes) { return Take(kBefore, bytes); }

bool UnifiedDiffWriter::After(std::string_view bytes) { return Take(kAfter, bytes); }

bool UnifiedDiffWriter::Take(Side side, std::string_view bytes) {
    while (!m_failed && !bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t size = end == std::string_view::npos ? bytes.size() : end + 1;
        m_partial[side].append(bytes.substr(0, size));
        bytes.remove_prefix(size);
        if (end != std::string_view::npos) {
            m_complete[side].push_back(std::move(m_partial[side]));
            m_partial[side] = std::string();
            PairCompleteLines();
        }
    }
    return !m_failed;
}

void UnifiedDiffWriter::PairCompleteLines() {
    while (!m_complete[kBefore].empty() && !m_complete[kAfter].empty()) {
        LinePair pair;
        pair.hasBefore = pair.hasAfter = true;
        pair.before = std::move(m_complete[kBefore].front());
        m_complete[kBefore].pop_front();
        pair.changed = pair.before != m_complete[kAfter].front();
        if (pair.changed) {
            pair.after = std::move(m_complete[kAfter].front());
        }
        m_complete[kAfter].pop_front();
        Judge(std::move(pair));
    }
}

bool UnifiedDiffWriter::Finish() {
    // A last line without an LF is a line too, and once a text has ended every line of the other
    // one that is left has no partner.
    for (const Side side : {kBefore, kAfter}) {
        if (!m_partial[side].empty()) {
            m_complete[side].push_back(std::move(m_partial[side]));
            m_partial[side] = std::string();
        }
    }
    PairCompleteLines();
    for (const Side side : {kBefore, kAfter}) {
        while (!m_complete[side].empty()) {
            LinePair pair;
            pair.changed = true;
            (side == kBefore ? pair.hasBefore : pair.hasAfter) = true;
            (side == kBefore ? pair.before : pair.after) = std::move(m_complete[side].front());
            m_complete[side].pop_front();
            Judge(std::move(pair));
        }
    }
    if (m_inHunk) {
        WriteHunk(m_held.size() - (m_sinceChange - std::min(m_sinceChange, kDiffContext)));
        m_inHunk = false;
        m_held.clear();
    }
    Flush();
    return !m_failed;
}

void UnifiedDiffWriter::Judge(LinePair pair) {
    ++m_next;
    const bool changed = pair.changed;
    m_held.push_back(std::move(pair));
    if (!m_inHunk) {
        if (changed) {
            m_inHunk = true;
            m_changed = true;
            m_sinceChange = 0;
        } else if (m_held.size() > kDiffContext) {
            m_held.pop_front();
        }
        return;
    }
    m_sinceChange = changed ? 0 : m_sinceChange + 1;
    // A later change whose context would meet or overlap the hunk's own joins it; once more
    // unchanged lines than both contexts lie behind the last change, none can.
    if (m_sinceChange > 2 * kDiffContext) {
        WriteHunk(m_held.size() - m_sinceChange + kDiffContext);
        // The unchanged lines behind the hunk's context, of which the last kDiffContext are the
        // context before a change still to come.
        while (m_held.size() > kDiffContext) {
            m_held.pop_front();
        }
        m_inHunk = false;
    }
}

// Writes the first count held lines as a hunk.
void UnifiedDiffWriter::WriteHunk(std::size_t count) {
    const std::size_t first = m_next - m_held.size();
    std::size_t oldCount = 0;
    std::size_t newCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        oldCount += m_held[i].hasBefore ? 1 : 0;
        newCount += m_held[i].hasAfter ? 1 : 0;
    }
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
    for (std::size_t j = 0; j < count;) {
        if (!m_held[j].changed) {
            WriteLine(' ', m_held[j].before, {});
            ++j;
            continue;
        }
        std::size_t runEnd = j;
        while (runEnd < count && m_held[runEnd].changed) {
            ++runEnd;
        }
        for (std::size_t k = j; k < runEnd; ++k) {
            if (m_held[k].hasBefore) {
                WriteLine('-', m_held[k].before, kRed);
            }
        }
        for (std::size_t k = j; k < runEnd; ++k) {
            if (m_held[k].hasAfter) {
                WriteLine('+', m_held[k].after, kGreen);
            }
        }
        j = runEnd;
    }
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(count));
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
