// A message sink that records what the user would have been shown, in order.
#pragma once

#include <string>
#include <vector>

#include "engine/MessageSink.h"

namespace morvantel::testsupport {

class RecordingMessages final : public MessageSink {
public:
    void ShowError(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

}  // namespace morvantel::testsupport
