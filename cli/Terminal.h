// Where the command line's own texts go, and in which language: help and version to standard
// output, messages to standard error. The converted bytes never pass here; they go through the
// engine's files.
#pragma once

#include <string_view>

#include "res/Language.h"

namespace morvantel::cli {

enum class StandardText { Output, Error };

// Writes UTF-8 text whole to standard output or standard error. A Windows console gets it as
// UTF-16 through the console's own call, so that it reads right whatever the console's code page;
// a pipe, a file or a POSIX terminal gets the UTF-8 bytes. Returns false when the text could not
// be written (a full disk, a closed pipe, no such stream).
bool WriteText(StandardText stream, std::string_view utf8);

// The language the user reads: on POSIX systems the one the locale variables name, as gettext
// programs choose it; on Windows the user's UI language.
texts::Language UserLanguage();

}  // namespace morvantel::cli
