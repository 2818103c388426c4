/*
 * Reads a tab width and a direction from the main window, asks for an input and an output file,
 * and converts one into the other. OnOK drives this: UpdateData calls DoDataExchange, which fills
 * the members that then choose the conversion. The dialog passes itself to ConvertFile, so errors
 * come back through ShowError.
 */
#include "ui/MorvantelDlg.h"

#include <utility>

#include "engine/IntegerField.h"
#include "engine/files/FileConversion.h"
#include "platform/FileDialog.h"
#include "platform/WinApp.h"
#include "res/MainDialog.h"
#include "res/Texts.h"

namespace morvantel {

using namespace platform;

CMorvantelDlg::CMorvantelDlg(CWnd* parent) : CDialog(res::kMainDialog, parent) {
    if (CWinApp* app = AfxGetApp()) {
        m_hIcon = app->LoadIcon(res::IDI_MAIN_ICON);
    }
}

void CMorvantelDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The order matters: a refused width ends the exchange before the direction is read, with the
    // refused number already stored.
    DDX_Text(dx, res::IDC_TAB_WIDTH, m_nTabWidth);
    DDV_MinMaxInt(dx, m_nTabWidth, kMinTabWidth, kMaxTabWidth);
    DDX_Radio(dx, res::IDC_TAB_TO_SPACE, m_nDirection);
}

bool CMorvantelDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    // The focus goes to the first control with a tab stop, "変換" (Convert).
    return true;
}

// Does not call the base class's OnOK, which would close the dialog, so further conversions can
// follow.
void CMorvantelDlg::OnOK() {
    if (!UpdateData(true)) {
        return;
    }

    constexpr unsigned kOpenFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    constexpr unsigned kSaveFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    CFileDialog openDialog(true, nullptr, nullptr, kOpenFlags, texts::kFileFilter.Get());
    CFileDialog saveDialog(false, nullptr, nullptr, kSaveFlags, texts::kFileFilter.Get());

    // Cancelling either chooser ends the command without a word.
    if (openDialog.DoModal() != IDOK) {
        return;
    }
    if (saveDialog.DoModal() != IDOK) {
        return;
    }

    const bool converted =
        m_nDirection == 0
            ? ConvertTabToSpace(openDialog.GetPathName(), saveDialog.GetPathName(), m_nTabWidth)
            : ConvertSpaceToTab(openDialog.GetPathName(), saveDialog.GetPathName(), m_nTabWidth);
    // A failed conversion has shown its own message already.
    if (converted) {
        MessageBox(texts::kConversionDone.Get(), texts::kCaption, MB_ICONINFORMATION);
    }
}

void CMorvantelDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Needed even for the icon alone: it validates the update region, without which Windows would
    // keep sending WM_PAINT.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    // The icon sits in the middle of the client area.
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // The + 1 rounds an odd margin up: 37 - 32 = 5 gives 3.
    const int x = (rect.Width() - iconWidth + 1) / 2;
    const int y = (rect.Height() - iconHeight + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CMorvantelDlg::OnQueryDragIcon() { return m_hIcon; }

bool CMorvantelDlg::ConvertTabToSpace(std::string inputPath, std::string outputPath, int tabWidth) {
    return ConvertFile(inputPath, outputPath,
                       ConversionOptions{Direction::TabToSpace, tabWidth, LineEnding::CrLf}, *this);
}

bool CMorvantelDlg::ConvertSpaceToTab(std::string inputPath, std::string outputPath, int tabWidth) {
    return ConvertFile(inputPath, outputPath,
                       ConversionOptions{Direction::SpaceToTab, tabWidth, LineEnding::CrLf}, *this);
}

void CMorvantelDlg::ShowError(const std::string& text) {
    MessageBox(text, texts::kCaption, MB_ICONERROR);
}

}  // namespace morvantel
