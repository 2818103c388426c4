// A dialog template as plain data: the window's frame and font, and its controls in creation
// order. The backend builds real windows from it; the data exchange reads the order and the
// group starts from it. Coordinates are dialog units: a quarter of the font's average character
// width across, an eighth of its character height down.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "res/Texts.h"

namespace morvantel::platform {

// Window styles.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;

// Dialog styles.
inline constexpr std::uint32_t DS_SETFONT = 0x40;
inline constexpr std::uint32_t DS_MODALFRAME = 0x80;

// Button styles; the low four bits give the kind of button.
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr std::uint32_t BS_RADIOBUTTON = 0x4;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x9;
inline constexpr std::uint32_t BS_TYPEMASK = 0xF;

// Static and edit styles.
inline constexpr std::uint32_t SS_LEFT = 0x0;
inline constexpr std::uint32_t SS_CENTERIMAGE = 0x200;
inline constexpr std::uint32_t ES_LEFT = 0x0;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x80;

enum class ControlClass {
    Button,  // push buttons and radio buttons, told apart by the BS_ kind
    Static,  // a label
    Edit,    // a single-line text field
};

struct ControlTemplate {
    ControlClass controlClass;
    int id;            // IDC_STATIC (-1) for a control that is never addressed
    texts::Text text;  // shown in the language the program chose
    int x;
    int y;
    int cx;
    int cy;
    std::uint32_t style;  // WS_CHILD and WS_VISIBLE are implied
};

struct FontTemplate {
    std::string_view face;
    int pointSize;
    int weight;  // 0: the face's normal weight
    bool italic;
    int charSet;
};

struct DialogTemplate {
    int id;  // the template's resource number; the dialog's help context derives from it
    int x;
    int y;
    int cx;
    int cy;
    std::uint32_t style;
    std::uint32_t exStyle;
    std::string_view caption;
    FontTemplate font;
    std::span<const ControlTemplate> controls;
};

inline bool IsRadioButton(const ControlTemplate& control) {
    const std::uint32_t kind = control.style & BS_TYPEMASK;
    return control.controlClass == ControlClass::Button &&
           (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
}

inline bool IsPushButton(const ControlTemplate& control) {
    const std::uint32_t kind = control.style & BS_TYPEMASK;
    return control.controlClass == ControlClass::Button &&
           (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

}  // namespace morvantel::platform
