// The main dialog: the direction and the tab width, and the Convert command that asks for an
// input and an output file and converts one into the other.
#pragma once

#include <string>

#include "engine/MessageSink.h"
#include "platform/Dialog.h"

namespace morvantel {

class CMorvantelDlg : public platform::CDialog, private MessageSink {
public:
    explicit CMorvantelDlg(platform::CWnd* parent = nullptr);
    ~CMorvantelDlg() override = default;

    // Convert one file. Each reports its own refusals and failed opens in an error box owned by
    // the dialog and then returns false; true means the input was converted into the output.
    bool ConvertTabToSpace(std::string inputPath, std::string outputPath, int tabWidth);
    bool ConvertSpaceToTab(std::string inputPath, std::string outputPath, int tabWidth);

    int m_nTabWidth = 4;
    // The checked radio button: 0 converts TAB to spaces, any other value spaces to TAB.
    int m_nDirection = 0;
    // Shared with the rest of the program and never released.
    platform::HICON m_hIcon = nullptr;

protected:
    void DoDataExchange(platform::CDataExchange* dx) override;
    bool OnInitDialog() override;
    // The Convert command; it never ends the dialog.
    void OnOK() override;
    void OnPaint() override;
    platform::HCURSOR OnQueryDragIcon() override;

private:
    void ShowError(const std::string& text) override;
};

}  // namespace morvantel
