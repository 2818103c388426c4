// A user for tests: answers the choosers from a script, records every message box and help
// request, and can act while a message box is "open".
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Interaction.h"

namespace morvantel::platform::testing {

class FakeUser final : public InteractionHook {
public:
    struct HelpRequest {
        std::string helpFilePath;
        std::uint32_t context;
    };

    FakeUser() { SetInteractionHook(this); }
    ~FakeUser() override { SetInteractionHook(nullptr); }
    FakeUser(const FakeUser&) = delete;
    FakeUser& operator=(const FakeUser&) = delete;

    int MessageBox(const MessageBoxRequest& request) override {
        messageBoxes.push_back(request);
        if (whileMessageBoxOpen) {
            // Cleared first, so that a box shown from inside the action does not repeat it.
            auto action = std::move(whileMessageBoxOpen);
            whileMessageBoxOpen = nullptr;
            action(request);
        }
        return IDOK;
    }

    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override {
        chooserRequests.push_back(request);
        if (chooserAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = chooserAnswers.front();
        chooserAnswers.pop_front();
        return answer;
    }

    bool OpenHelp(const std::string& helpFilePath, std::uint32_t context) override {
        helpRequests.push_back({helpFilePath, context});
        return helpViewerStarts;
    }

    void Forget() {
        messageBoxes.clear();
        chooserRequests.clear();
        helpRequests.clear();
        chooserAnswers.clear();
    }

    // The answers for the next choosers, in order: a path for OK, nothing for Cancel. With no
    // answer left a chooser is cancelled.
    std::deque<std::optional<std::string>> chooserAnswers;
    bool helpViewerStarts = true;
    // Runs once, inside the next message box.
    std::function<void(const MessageBoxRequest&)> whileMessageBoxOpen;

    std::vector<MessageBoxRequest> messageBoxes;
    std::vector<FileDialogRequest> chooserRequests;
    std::vector<HelpRequest> helpRequests;
};

}  // namespace morvantel::platform::testing
