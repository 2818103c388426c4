#include "cli/Findings.h"

#include <algorithm>

namespace morvantel::cli {
namespace {

// The length of the valid UTF-8 sequence at the start of bytes, or 0 where none starts there:
// no overlong form, no surrogate, nothing beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const unsigned char byte = static_cast<unsigned char>(text[0]);
        const std::size_t length = Utf8SequenceLength(text);
        if (length > 1) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        text.remove_prefix(1);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || length == 0) {
            // A control byte as its code point; a byte of no valid UTF-8 as the lone surrogate
            // U+DC00 + byte that surrogateescape reads back as that byte.
            out += byte < 0x20 ? "\\u00" : "\\udc";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

// Text for a workflow command: the runner reads %25, %0D and %0A back as %, CR and LF, and in a
// property also %3A and %2C as ":" and ",", which would otherwise end the property.
void AppendWorkflowText(std::string& out, std::string_view text, bool property) {
    for (const char c : text) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            case ':':
                out += property ? "%3A" : ":";
                break;
            case ',':
                out += property ? "%2C" : ",";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

std::string NameRecord(std::string_view name, bool nullTerminated) {
    std::string record(name);
    record += nullTerminated ? '\0' : '\n';
    return record;
}

std::string FindingRecord(OutputFormat format, std::string_view file, const Finding& finding,
                          std::string_view message) {
    const std::string line = std::to_string(finding.line);
    const std::string column = std::to_string(finding.column);
    std::string record;
    switch (format) {
        case OutputFormat::Names:
            return NameRecord(file, false);
        case OutputFormat::Gcc:
            record.append(file).append(":").append(line).append(":").append(column);
            record.append(": ").append(message);
            break;
        case OutputFormat::Github:
            record = "::error file=";
            AppendWorkflowText(record, file, true);
            record.append(",line=").append(line).append(",col=").append(column).append("::");
            AppendWorkflowText(record, message, false);
            break;
        case OutputFormat::Json:
            record = "{\"file\":";
            AppendJsonString(record, file);
            record.append(",\"line\":").append(line).append(",\"column\":").append(column);
            record.append(",\"message\":");
            AppendJsonString(record, message);
            record += '}';
            break;
    }
    record += '\n';
    return record;
}

bool LineChanges::Original(std::string_view bytes) {
    m_pending[kOriginal].append(bytes);
    return Advance();
}

bool LineChanges::Converted(std::string_view bytes) {
    m_pending[kConverted].append(bytes);
    return Advance();
}

bool LineChanges::Finish(bool& differs) {
    if (!Advance()) {
        return false;
    }
    // One stream ended inside a line that the other goes on with.
    if (!m_skipping[kOriginal] && !m_skipping[kConverted]) {
        for (const Side side : {kOriginal, kConverted}) {
            if (m_offset[side] < m_pending[side].size()) {
                const char next = m_pending[side][m_offset[side]];
                if (!Report(next == '\r' || next == '\n')) {
                    return false;
                }
                break;
            }
        }
    }
    differs = m_differs;
    return true;
}

bool LineChanges::Report(bool lineEnd) {
    m_differs = true;
    if (!m_found(m_at, lineEnd)) {
        m_refused = true;
        return false;
    }
    return true;
}

bool LineChanges::Advance() {
    for (;;) {
        if (m_skipping[kOriginal] || m_skipping[kConverted]) {
            for (const Side side : {kOriginal, kConverted}) {
                if (!m_skipping[side]) {
                    continue;
                }
                const std::size_t lf = m_pending[side].find('\n', m_offset[side]);
                m_offset[side] = lf == std::string::npos ? m_pending[side].size() : lf + 1;
                m_skipping[side] = lf == std::string::npos;
            }
            if (m_skipping[kOriginal] || m_skipping[kConverted]) {
                break;
            }
            ++m_at.line;
            m_at.column = 1;
        }
        const std::string_view original =
            std::string_view(m_pending[kOriginal]).substr(m_offset[kOriginal]);
        const std::string_view converted =
            std::string_view(m_pending[kConverted]).substr(m_offset[kConverted]);
        const std::size_t common = std::min(original.size(), converted.size());
        const std::size_t same = static_cast<std::size_t>(
            std::mismatch(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(common),
                          converted.begin())
                .first -
            original.begin());
        // The lines that the equal bytes complete, and the column where they leave the last.
        const std::string_view equal = original.substr(0, same);
        const std::size_t lastLf = equal.rfind('\n');
        if (lastLf == std::string_view::npos) {
            m_at.column += same;
        } else {
            m_at.line += static_cast<std::uint64_t>(std::count(equal.begin(), equal.end(), '\n'));
            m_at.column = same - lastLf;
        }
        m_offset[kOriginal] += same;
        m_offset[kConverted] += same;
        if (same == common) {
            break;
        }
        const bool lineEnd = original[same] == '\r' || original[same] == '\n' ||
                             converted[same] == '\r' || converted[same] == '\n';
        if (!Report(lineEnd)) {
            return false;
        }
        m_skipping[kOriginal] = true;
        m_skipping[kConverted] = true;
    }
    // What both streams have passed is let go, in large steps so that a byte is moved rarely.
    for (std::string& pending : m_pending) {
        const std::size_t side = static_cast<std::size_t>(&pending - m_pending);
        if (m_offset[side] == pending.size()) {
            pending.clear();
            m_offset[side] = 0;
        } else if (m_offset[side] >= (std::size_t{1} << 16)) {
            pending.erase(0, m_offset[side]);
            m_offset[side] = 0;
        }
    }
    return true;
}

}  // namespace morvantel::cli
