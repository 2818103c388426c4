// The one way into the Windows headers for the Win32 backend and its test driver; nothing above
// the layer ever includes it.
//
// Windows spells many of the layer's own names as macros: the ids of the standard buttons, the
// MB_, OFN_, WS_, DS_, BS_, SS_, ES_, WM_, SM_ and ICON_ values that platform/Afx.h and
// platform/DialogTemplate.h define as constants with the same numbers, and the A/W switches named
// like the layer's members (MessageBox, LoadIcon, SendMessage, GetDlgItemText, SetDlgItemText,
// WinHelp). Each of them is undefined here, right after the headers that define it, so that `IDOK`
// and `CWnd::MessageBox` mean the layer's names in every file of the backend, in whatever order the
// files include their headers. The Windows functions themselves are called by their W names
// (`::MessageBoxW`).
#pragma once

// The engine's way into the headers sets the same spelling (W functions, no min and max macros)
// for the whole program, so the two can never disagree.
#include "engine/files/win32/WinApi.h"
// Left out by WIN32_LEAN_AND_MEAN, and needed for the choosers, the common controls, the command
// line and the help viewer's commands.
#include <commctrl.h>
#include <commdlg.h>
#include <htmlhelp.h>
#include <shellapi.h>

// The A/W switches that share a name with a member of the layer.
#undef MessageBox
#undef LoadIcon
#undef SendMessage
#undef GetDlgItemText
#undef SetDlgItemText
#undef WinHelp

// Ids, flags and messages that the layer defines as constants of its own, with the same values.
#undef IDOK
#undef IDCANCEL
#undef IDABORT
#undef IDRETRY
#undef IDIGNORE
#undef IDYES
#undef IDNO
#undef IDC_STATIC
#undef ID_HELP
#undef HELP_CONTEXT
#undef MB_OK
#undef MB_OKCANCEL
#undef MB_YESNOCANCEL
#undef MB_YESNO
#undef MB_RETRYCANCEL
#undef MB_TYPEMASK
#undef MB_ICONHAND
#undef MB_ICONQUESTION
#undef MB_ICONEXCLAMATION
#undef MB_ICONASTERISK
#undef MB_ICONMASK
#undef MB_ICONERROR
#undef MB_ICONSTOP
#undef MB_ICONWARNING
#undef MB_ICONINFORMATION
#undef MB_SYSTEMMODAL
#undef OFN_READONLY
#undef OFN_OVERWRITEPROMPT
#undef OFN_HIDEREADONLY
#undef OFN_PATHMUSTEXIST
#undef OFN_FILEMUSTEXIST
#undef WM_PAINT
#undef WM_ICONERASEBKGND
#undef WM_QUERYDRAGICON
#undef WM_SETICON
#undef ICON_SMALL
#undef ICON_BIG
#undef SM_CXICON
#undef SM_CYICON
#undef WS_POPUP
#undef WS_CHILD
#undef WS_VISIBLE
#undef WS_CAPTION
#undef WS_BORDER
#undef WS_SYSMENU
#undef WS_GROUP
#undef WS_TABSTOP
#undef WS_EX_APPWINDOW
#undef DS_SETFONT
#undef DS_MODALFRAME
#undef BS_PUSHBUTTON
#undef BS_DEFPUSHBUTTON
#undef BS_RADIOBUTTON
#undef BS_AUTORADIOBUTTON
#undef BS_TYPEMASK
#undef SS_LEFT
#undef SS_CENTERIMAGE
#undef ES_LEFT
#undef ES_AUTOHSCROLL
