// A seam for tests: while a hook is installed, the layer asks it instead of showing a message
// box, a file chooser or the help viewer, and the hook answers as a user would. The dialogs
// themselves stay real.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileDialog.h"

namespace morvantel::platform {

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    unsigned type = MB_OK;  // buttons, icon and modality, as MB_ values
};

struct FileDialogRequest {
    bool open = true;  // the open-file chooser, or else the save-file chooser
    unsigned flags = 0;
    std::string defaultExtension;
    std::string fileName;
    std::vector<FilterEntry> filters;
};

class InteractionHook {
public:
    virtual ~InteractionHook() = default;

    // Answers a message box with the id of a button.
    virtual int MessageBox(const MessageBoxRequest& request) = 0;
    // Answers a chooser with the full path of the file chosen, or nothing for Cancel.
    virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
    // Answers a request to open the help file at a context; false when the viewer could not be
    // started.
    virtual bool OpenHelp(const std::string& helpFilePath, std::uint32_t context) = 0;
};

// Installs a hook, or with null goes back to the real windows. The hook is not owned.
void SetInteractionHook(InteractionHook* hook);
InteractionHook* GetInteractionHook();

}  // namespace morvantel::platform
