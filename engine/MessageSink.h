// The one way the engine speaks to the user. The dialog shows each message as an error box that
// it owns; the command line prints it to standard error. The engine never shows anything itself.
#pragma once

#include <string>

#include "engine/files/OpenFailure.h"

namespace morvantel {

class MessageSink {
public:
    virtual ~MessageSink() = default;

    // Shows one error message and returns when the user has seen it. The text is UTF-8, except
    // for the path names inside it, which are passed on byte for byte as the caller gave them.
    virtual void ShowError(const std::string& text) = 0;

    // Shows the message that a file cannot be opened, or cannot be written where opening it for
    // writing failed, knowing why the system refused it (None where nothing is known). By
    // default the text alone is shown, as the dialog always has; the command line adds the
    // reason after it.
    virtual void ShowOpenError(const std::string& text, OpenFailure reason) {
        static_cast<void>(reason);
        ShowError(text);
    }
};

}  // namespace morvantel
