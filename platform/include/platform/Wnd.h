// A window of the dialog layer, seen from the application: its controls by id, its message
// boxes, its icons and its painting. The window itself belongs to the backend.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Afx.h"
#include "platform/CmdTarget.h"

namespace morvantel::platform {

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // A modal message box owned by this window; returns the id of the button that closed it.
    int MessageBox(std::string_view text, std::string_view caption = {}, unsigned type = MB_OK);

    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, std::string_view text);
    bool IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, bool checked);
    // Moves the keyboard focus to a control.
    void GotoDlgCtrl(int id);
    // Selects the whole text of an edit control.
    void SelectAllDlgItemText(int id);

    bool IsIconic() const;
    void GetClientRect(CRect* rect) const;
    // Understands WM_SETICON and WM_ICONERASEBKGND; answers 0 to anything else.
    LRESULT SendMessage(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
    HICON SetIcon(HICON icon, bool bigIcon);
    HICON GetIcon(bool bigIcon) const;
    // The window's default processing of the message being handled (for OnPaint: the normal
    // drawing of the window).
    void Default();

    // The help context this window gives when asked; 0 for none.
    virtual std::uint32_t GetHelpContext() const { return 0; }

    virtual void OnPaint() { Default(); }
    virtual HCURSOR OnQueryDragIcon() { return nullptr; }

protected:
    ~CWnd() override = default;

    HWND m_hWnd = nullptr;
};

// A system metric, such as SM_CXICON.
int GetSystemMetrics(int index);

// Painting inside OnPaint: valid only while the window handles a paint request.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    void DrawIcon(int x, int y, HICON icon);

private:
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
};

}  // namespace morvantel::platform
