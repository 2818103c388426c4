#include "cli/UnifiedDiff.h"

#include <algorithm>
#include <vector>

namespace morvantel::cli {
namespace {

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kCyan = "\x1b[36m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[m";

// Each line with its LF, the last one without it when the text does not end in one.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return lines;
}

class DiffWriter {
public:
    DiffWriter(std::string& out, Colour colour) : m_out(out), m_colour(colour == Colour::On) {}

    // One line of the diff behind its marker, coloured up to its line end, which is added where
    // the text's last line has none, with the note that says so.
    void Line(char marker, std::string_view line, std::string_view colour) {
        const bool hasNewline = line.ends_with('\n');
        std::size_t bodySize = line.size();
        if (hasNewline) {
            bodySize -= line.ends_with("\r\n") ? 2 : 1;
        }
        const bool coloured = m_colour && !colour.empty();
        if (coloured) {
            m_out += colour;
        }
        m_out += marker;
        m_out += line.substr(0, bodySize);
        if (coloured) {
            m_out += kReset;
        }
        m_out += line.substr(bodySize);
        if (!hasNewline) {
            m_out += "\n\\ No newline at end of file\n";
        }
    }

    // A header line of the diff's own, which has no line end of the text's.
    void Meta(std::string_view text, std::string_view colour) {
        if (m_colour) {
            m_out += colour;
            m_out += text;
            m_out += kReset;
        } else {
            m_out += text;
        }
        m_out += '\n';
    }

private:
    std::string& m_out;
    bool m_colour;
};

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

}  // namespace

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        Colour colour) {
    const std::vector<std::string_view> a = SplitLines(before);
    const std::vector<std::string_view> b = SplitLines(after);
    const std::size_t lines = std::max(a.size(), b.size());
    const auto changed = [&](std::size_t i) {
        return i >= a.size() || i >= b.size() || a[i] != b[i];
    };

    std::string out;
    DiffWriter writer(out, colour);
    std::size_t i = 0;
    while (i < lines) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        // A hunk runs from the context before its first change to the context after its last,
        // and takes in every later change whose context would meet or overlap its own.
        const std::size_t first = i >= kDiffContext ? i - kDiffContext : 0;
        std::size_t last = i;
        for (std::size_t j = i + 1; j < lines && j <= last + 2 * kDiffContext + 1; ++j) {
            if (changed(j)) {
                last = j;
            }
        }
        const std::size_t end = std::min(lines, last + kDiffContext + 1);
        const std::size_t oldEnd = std::min(end, a.size());
        const std::size_t newEnd = std::min(end, b.size());
        const std::size_t oldCount = oldEnd > first ? oldEnd - first : 0;
        const std::size_t newCount = newEnd > first ? newEnd - first : 0;

        if (out.empty()) {
            // A name with a space gets a TAB behind it, as git writes it, so that patch reads
            // the whole name rather than up to the space.
            const std::string_view tab = name.find(' ') != std::string_view::npos ? "\t" : "";
            writer.Meta(std::string("--- a/").append(name).append(tab), kBold);
            writer.Meta(std::string("+++ b/").append(name).append(tab), kBold);
        }
        writer.Meta("@@ -" + Range(first, oldCount) + " +" + Range(first, newCount) + " @@", kCyan);
        for (std::size_t j = first; j < end;) {
            if (!changed(j)) {
                writer.Line(' ', a[j], {});
                ++j;
                continue;
            }
            std::size_t runEnd = j;
            while (runEnd < end && changed(runEnd)) {
                ++runEnd;
            }
            for (std::size_t k = j; k < std::min(runEnd, a.size()); ++k) {
                writer.Line('-', a[k], kRed);
            }
            for (std::size_t k = j; k < std::min(runEnd, b.size()); ++k) {
                writer.Line('+', b[k], kGreen);
            }
            j = runEnd;
        }
        i = end;
    }
    return out;
}

}  // namespace morvantel::cli
