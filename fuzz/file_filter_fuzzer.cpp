// The choosers' filter-list splitter against a model that walks the string character by
// character, and a round trip: the entries written back as a filter string split into the same
// entries again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/FileDialog.h"

namespace {

using morvantel::platform::FilterEntry;

// Label, patterns, label, patterns, ... each field ended by "|" or by the end of the string (so a
// "|" at the very end opens no further field); the list ends at an empty label or where a label
// has no pattern field behind it; patterns are cut at ";" and empty ones dropped.
std::vector<FilterEntry> Model(const std::string& filter) {
    std::vector<std::string> fields;
    std::string field;
    for (const char c : filter) {
        if (c == '|') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    std::vector<FilterEntry> entries;
    for (std::size_t i = 0; i + 1 < fields.size() && !fields[i].empty(); i += 2) {
        FilterEntry entry{fields[i], {}};
        std::string pattern;
        for (const char c : fields[i + 1] + ';') {
            if (c != ';') {
                pattern += c;
            } else if (!pattern.empty()) {
                entry.patterns.push_back(pattern);
                pattern.clear();
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

std::string Join(const std::vector<FilterEntry>& entries) {
    std::string filter;
    for (const FilterEntry& entry : entries) {
        filter += entry.label + '|';
        for (std::size_t i = 0; i < entry.patterns.size(); ++i) {
            filter += (i > 0 ? ";" : "") + entry.patterns[i];
        }
        filter += '|';
    }
    return filter + '|';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string filter(reinterpret_cast<const char*>(data), size);
    const std::vector<FilterEntry> entries = morvantel::platform::ParseFilterString(filter);
    morvantel::fuzz::Require(entries == Model(filter), "the splitter agrees with the model");
    morvantel::fuzz::Require(morvantel::platform::ParseFilterString(Join(entries)) == entries,
                             "entries written back split into the same entries");
    return 0;
}
