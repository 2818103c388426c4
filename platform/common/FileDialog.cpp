/*
 * Turns a filter string into named pattern lists and shows a file chooser with them. The
 * constructor parses the filter once; DoModal packs the stored settings into a request, passes it
 * to the interaction hook if one is set and otherwise to the backend, and keeps the chosen path.
 * CaseInsensitiveGlob rewrites a single pattern so that a case-sensitive matcher accepts both
 * cases of an ASCII letter.
 */
#include "platform/FileDialog.h"

#include <cctype>
#include <utility>

#include "common/Backend.h"
#include "platform/Interaction.h"

namespace morvantel::platform {

// Labels and pattern lists alternate: "Text|*.txt;*.md|All|*.*||" gives two entries, the first
// with two patterns. The closing double bar leaves one empty part, which has no partner and is
// dropped.
std::vector<FilterEntry> ParseFilterString(std::string_view filter) {
    // "|" never occurs inside a multi-byte UTF-8 character, so a plain byte search cuts the
    // string only where it is meant to be cut.
    std::vector<std::string_view> parts;
    while (!filter.empty()) {
        const std::size_t bar = filter.find('|');
        parts.push_back(filter.substr(0, bar));
        if (bar == std::string_view::npos) {
            break;
        }
        filter.remove_prefix(bar + 1);
    }

    std::vector<FilterEntry> entries;
    // Stops at an empty label or at a label without a pattern part, so parts[i + 1] always exists.
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        FilterEntry entry{std::string(parts[i]), {}};
        std::string_view patterns = parts[i + 1];
        while (!patterns.empty()) {
            const std::size_t semicolon = patterns.find(';');
            // Empty pieces, as in "*.c;;*.h", are skipped; an entry left with no patterns is still
            // kept.
            if (std::string_view one = patterns.substr(0, semicolon); !one.empty()) {
                entry.patterns.emplace_back(one);
            }
            if (semicolon == std::string_view::npos) {
                break;
            }
            patterns.remove_prefix(semicolon + 1);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// For example, "*.txt" becomes "*.[tT][xX][tT]", while wildcards and digits pass through
// unchanged.
std::string CaseInsensitiveGlob(std::string_view pattern) {
    // The choosers have always treated "*.*" as every file, including names without a dot.
    if (pattern == "*.*") {
        return "*";
    }
    std::string glob;
    for (const char c : pattern) {
        const auto byte = static_cast<unsigned char>(c);
        // Some locales count bytes from 0x80 up as letters; bracketing those would tear a UTF-8
        // character apart.
        if (std::isalpha(byte) != 0 && byte < 0x80) {
            glob += '[';
            glob += static_cast<char>(std::tolower(byte));
            glob += static_cast<char>(std::toupper(byte));
            glob += ']';
        } else if (c == '[' || c == ']') {
            // A bracket in a pattern is meant literally; a one-character set says so.
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

CFileDialog::CFileDialog(bool openFileDialog, const char* defaultExtension, const char* fileName,
                         unsigned flags, std::string_view filter, CWnd* parent)
    : m_openFileDialog(openFileDialog),
      m_defaultExtension(defaultExtension != nullptr ? defaultExtension : ""),
      m_fileName(fileName != nullptr ? fileName : ""),
      m_flags(flags),
      m_filters(ParseFilterString(filter)),
      m_pParentWnd(parent) {}

// A cancelled or failed choice gives IDCANCEL and leaves m_pathName as it was.
int CFileDialog::DoModal() {
    const FileDialogRequest request{m_openFileDialog, m_flags, m_defaultExtension, m_fileName,
                                    m_filters};
    std::optional<std::string> chosen;
    if (InteractionHook* hook = GetInteractionHook()) {
        chosen = hook->ChooseFile(request);
    } else {
        chosen = backend::ChooseFile(m_pParentWnd, request);
    }
    if (!chosen) {
        return IDCANCEL;
    }
    m_pathName = std::move(*chosen);
    return IDOK;
}

}  // namespace morvantel::platform
