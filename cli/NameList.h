// The names that --files0-from reads: a list of file names each ended by a NUL, as find -print0,
// git ls-files -z and GNU du and wc have them.
#pragma once

#include <string>
#include <vector>

#include "engine/MessageSink.h"

namespace morvantel::cli {

struct NameList {
    bool ok = false;  // the list could be opened and read to its end
    std::vector<std::string> names;
    // Empty names, which name no file; each has been told with its number in the list.
    std::size_t emptyNames = 0;
};

// Reads the list at path, or standard input for "-", whole, before any file of it is converted,
// since the names are looked at together first. The last name needs no NUL behind it. A list
// that cannot be opened or read is told through messages and gives ok false. The names are
// bytes as given: UTF-8 on Windows, as every name inside the program is.
NameList ReadNameList(const std::string& path, MessageSink& messages);

}  // namespace morvantel::cli
