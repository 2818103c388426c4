// The numbers of the program's own resources: its dialog, its icon and the dialog's controls.
#pragma once

namespace morvantel::res {

inline constexpr int IDD_MAIN_DIALOG = 102;
inline constexpr int IDI_MAIN_ICON = 128;
inline constexpr int IDC_TAB_TO_SPACE = 1000;
inline constexpr int IDC_SPACE_TO_TAB = 1001;
inline constexpr int IDC_TAB_WIDTH = 1002;

}  // namespace morvantel::res
