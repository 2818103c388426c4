// The one way the engine speaks to the user. The dialog shows each message as an error box that
// it owns; the command line prints it to standard error. The engine never shows anything itself.
#pragma once

#include <string>

namespace morvantel {

class MessageSink {
public:
    virtual ~MessageSink() = default;

    // Shows one error message and returns when the user has seen it. The text is UTF-8, except
    // for the path names inside it, which are passed on byte for byte as the caller gave them.
    virtual void ShowError(const std::string& text) = 0;
};

}  // namespace morvantel
