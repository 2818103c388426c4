/*
 * Forwards window, control and painting calls to the backend once the window handle is known to
 * exist. SendMessage translates two messages into the same kind of direct call. CPaintDC spans one
 * paint request: its constructor begins the painting, its destructor ends it, and DrawIcon works
 * only in between.
 */
#include "platform/Wnd.h"

#include "common/Backend.h"

namespace morvantel::platform {

// A window that does not exist (yet, or any more) has no controls, no icons and no size; every
// operation on it does nothing and every question gets the empty answer.

std::string CWnd::GetDlgItemText(int id) const {
    return m_hWnd != nullptr ? backend::GetControlText(m_hWnd, id) : std::string();
}

void CWnd::SetDlgItemText(int id, std::string_view text) {
    if (m_hWnd != nullptr) {
        backend::SetControlText(m_hWnd, id, text);
    }
}

bool CWnd::IsDlgButtonChecked(int id) const {
    return m_hWnd != nullptr && backend::IsButtonChecked(m_hWnd, id);
}

// Affects this button alone; a caller that switches within a radio group must uncheck the others
// too, as DDX_Radio does.
void CWnd::CheckDlgButton(int id, bool checked) {
    if (m_hWnd != nullptr) {
        backend::SetButtonChecked(m_hWnd, id, checked);
    }
}

void CWnd::GotoDlgCtrl(int id) {
    if (m_hWnd != nullptr) {
        backend::FocusControl(m_hWnd, id);
    }
}

void CWnd::SelectAllDlgItemText(int id) {
    if (m_hWnd != nullptr) {
        backend::SelectAllText(m_hWnd, id);
    }
}

bool CWnd::IsIconic() const { return m_hWnd != nullptr && backend::IsMinimized(m_hWnd); }

void CWnd::GetClientRect(CRect* rect) const {
    *rect = CRect{};
    if (m_hWnd != nullptr) {
        const backend::ClientSize size = backend::GetClientSize(m_hWnd);
        rect->right = size.width;
        rect->bottom = size.height;
    }
}

// Null can mean that there was no earlier icon or that there is no window.
HICON CWnd::SetIcon(HICON icon, bool bigIcon) {
    return m_hWnd != nullptr ? backend::SetWindowIcon(m_hWnd, icon, bigIcon) : nullptr;
}

HICON CWnd::GetIcon(bool bigIcon) const {
    return m_hWnd != nullptr ? backend::GetWindowIcon(m_hWnd, bigIcon) : nullptr;
}

// Dispatches nothing to other handlers: a message not listed here has no effect and gives 0.
LRESULT CWnd::SendMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETICON:
            return reinterpret_cast<LRESULT>(
                SetIcon(reinterpret_cast<HICON>(lParam), wParam == ICON_BIG));
        // The answer is 1 even when a missing paint handle or window means that nothing was
        // erased.
        case WM_ICONERASEBKGND:
            if (auto* paint = reinterpret_cast<HDC>(wParam);
                paint != nullptr && m_hWnd != nullptr) {
                backend::EraseIconBackground(m_hWnd, paint);
            }
            return 1;
        default:
            return 0;
    }
}

// Takes no message because the backend applies it to the one being handled, so it belongs inside
// that handler.
void CWnd::Default() {
    if (m_hWnd != nullptr) {
        backend::DefaultProcessing(m_hWnd);
    }
}

int GetSystemMetrics(int index) { return backend::SystemMetric(index); }

// The window pointer must not be null. Outside a paint request BeginPaint gives null, and drawing
// and EndPaint are then skipped.
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window->GetSafeHwnd()) {
    if (m_hWnd != nullptr) {
        m_hDC = backend::BeginPaint(m_hWnd);
    }
}

CPaintDC::~CPaintDC() {
    if (m_hDC != nullptr) {
        backend::EndPaint(m_hWnd, m_hDC);
    }
}

// A null icon, as LoadIcon returns when the program carries none, draws nothing.
void CPaintDC::DrawIcon(int x, int y, HICON icon) {
    if (m_hDC != nullptr && icon != nullptr) {
        backend::DrawIcon(m_hDC, x, y, icon);
    }
}

}  // namespace morvantel::platform
