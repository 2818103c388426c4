// The main dialog's template: its frame, font and controls, in dialog units. The order of the
// controls is their tab order and decides the radio group, which runs from "TAB → スペース" up
// to the next control that starts a group and so also takes in the tab width field.
#pragma once

#include "platform/Afx.h"
#include "platform/DialogTemplate.h"
#include "res/Resource.h"
#include "res/Texts.h"

namespace morvantel::res {

inline constexpr platform::ControlTemplate kMainDialogControls[] = {
    {platform::ControlClass::Button, platform::IDOK, texts::kConvertButton, 136, 7, 50, 14,
     platform::BS_DEFPUSHBUTTON | platform::WS_TABSTOP},
    {platform::ControlClass::Button, platform::IDCANCEL, texts::kExitButton, 136, 23, 50, 14,
     platform::BS_PUSHBUTTON | platform::WS_TABSTOP},
    {platform::ControlClass::Static, platform::IDC_STATIC, texts::kTabWidthLabel, 7, 44, 21, 13,
     platform::SS_LEFT | platform::SS_CENTERIMAGE | platform::WS_GROUP},
    {platform::ControlClass::Button, IDC_TAB_TO_SPACE, texts::kTabToSpaceRadio, 7, 7, 64, 13,
     platform::BS_AUTORADIOBUTTON | platform::WS_GROUP},
    {platform::ControlClass::Button, IDC_SPACE_TO_TAB, texts::kSpaceToTabRadio, 7, 25, 63, 10,
     platform::BS_AUTORADIOBUTTON},
    {platform::ControlClass::Edit,
     IDC_TAB_WIDTH,
     {"", ""},
     34,
     43,
     26,
     14,
     platform::ES_LEFT | platform::ES_AUTOHSCROLL | platform::WS_BORDER | platform::WS_TABSTOP},
};

inline constexpr platform::DialogTemplate kMainDialog{
    IDD_MAIN_DIALOG,
    0,
    0,
    193,
    65,
    platform::WS_POPUP | platform::WS_VISIBLE | platform::WS_CAPTION | platform::WS_SYSMENU |
        platform::DS_MODALFRAME | platform::DS_SETFONT,
    platform::WS_EX_APPWINDOW,
    "Morvantel",
    {"ＭＳ Ｐゴシック", 9, 0, false, 1},
    kMainDialogControls,
};

}  // namespace morvantel::res
