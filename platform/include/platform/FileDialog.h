// The open-file and save-file choosers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Afx.h"

namespace morvantel::platform {

class CWnd;

// One entry of a chooser's file-type list: the label shown and the patterns it stands for.
struct FilterEntry {
    std::string label;
    std::vector<std::string> patterns;

    bool operator==(const FilterEntry&) const = default;
};

// Splits a filter string of the form "label|pattern;pattern|label|pattern||" into its entries.
// The list ends at an empty label (the closing "||") or at the end of the string; a last label
// without its pattern is dropped.
std::vector<FilterEntry> ParseFilterString(std::string_view filter);

// Turns a chooser pattern into a glob that matches file names the way the choosers do: letters
// in either case, and "*.*" for every file, also one without a dot.
std::string CaseInsensitiveGlob(std::string_view pattern);

class CFileDialog {
public:
    // openFileDialog chooses between the two choosers; defaultExtension and fileName may be null
    // for none. flags are OFN_ values. Without a parent the chooser is owned by the main window.
    CFileDialog(bool openFileDialog, const char* defaultExtension = nullptr,
                const char* fileName = nullptr,
                unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                std::string_view filter = {}, CWnd* parent = nullptr);

    // Shows the chooser; IDOK when a file was chosen, IDCANCEL when it was cancelled or failed.
    int DoModal();

    // The full path of the chosen file, as the file system spells it; empty before DoModal.
    std::string GetPathName() const { return m_pathName; }

private:
    bool m_openFileDialog;
    std::string m_defaultExtension;
    std::string m_fileName;
    unsigned m_flags;
    std::vector<FilterEntry> m_filters;
    CWnd* m_pParentWnd;
    std::string m_pathName;
};

}  // namespace morvantel::platform
