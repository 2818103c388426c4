// Drives the layer's real dialogs from tests, as a user at the keyboard would. Only tests link
// this; the program never does.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dialog.h"

namespace morvantel::platform::testing {

// Starts the toolkit once for the whole test program, with the program's look, in the language
// that the user's system names, as the program would (see backend::UserLanguage): a test run
// under each environment sees the program in each language.
void EnsureToolkit();

// The code with which a dialog is ended when a script returns and leaves it running, so that a
// failing test ends instead of waiting for a user.
inline constexpr int kLeftOpen = 0x7FFF;

// Runs script once the next modal dialog is up, with that dialog.
void WhenModal(std::function<void(CDialog&)> script);

enum class Key { Enter, Escape, Tab, Down, F1 };

enum Modifier : unsigned {
    kNoModifier = 0,
    kShift = 1,
    kControl = 2,
    kAlt = 4,
};

// Presses and releases a key in the dialog's focused control (or the dialog itself).
void PressKey(CDialog& dialog, Key key, unsigned modifiers = kNoModifier);
// Clicks a button with the mouse.
void ClickButton(CDialog& dialog, int id);
// Clicks the window's close box.
void ClickCloseBox(CDialog& dialog);
// Types into the field as the user would after selecting all of it.
void ReplaceEditText(CDialog& dialog, int id, const std::string& text);

bool IsRunning(const CDialog& dialog);
bool IsDefaultButton(const CDialog& dialog, int id);
// The control with the keyboard focus; 0 when none of the dialog's controls has it.
int FocusedControlId(const CDialog& dialog);
// The selected part of an edit control's text.
std::string SelectedText(const CDialog& dialog, int id);

// A control's place and the dialog's client size, in pixels, and the dialog font's base units.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
Geometry ControlGeometry(const CDialog& dialog, int id);
Geometry ClientGeometry(const CDialog& dialog);
std::pair<int, int> DialogBaseUnits(const CDialog& dialog);

// The family of the font that the dialog's text is drawn with, after substitution.
std::string DialogFontFamily(const CDialog& dialog);
// Whether a button's or label's whole text fits on one line beside what the control draws
// itself (a radio button's circle, a push button's frame), so that none of it is cut off.
bool TextFitsItsControl(const CDialog& dialog, int id);

// The real file chooser, driven while it is open.
// Runs script once the next chooser is up; a chooser that the script leaves open is cancelled.
void WhenChooserOpen(std::function<void()> script);
// The chooser's title, which the toolkit or the system gives it in its own language.
std::string ChooserTitle();
// The family of the font that the chooser's text is drawn with, as DialogFontFamily names it.
std::string ChooserFontFamily();
std::vector<std::string> ChooserFilterLabels();
// Picks an entry of the file-type list, as the user does with the mouse.
void PickChooserFilter(int index);
// Waits until the chooser's folder has been read far enough to list count entries; false when
// it never gets there. The folder is read in the background.
bool WaitForChooserListing(std::size_t count);
// The names listed for the current folder and file type, folders included, sorted.
std::vector<std::string> ChooserListing();
std::string ChooserTypedName();
void TypeIntoChooser(const std::string& text);
// Presses the chooser's open or save button. A warning or question that the chooser shows in
// reply is closed without agreeing (Esc), and its text returned; empty when it showed none.
std::string AcceptChooser();
bool IsChooserOpen();

// The layer's real message boxes, for a test that installs no FakeUser.
// Runs script once the next message box is up; a box that the script leaves open is closed as
// with Esc.
void WhenMessageBoxOpen(std::function<void()> script);
// Presses and releases a key in the open message box, where its focused button has the focus.
void PressKeyInMessageBox(Key key, unsigned modifiers = kNoModifier);
// The text of the open message box; empty when none is open.
std::string MessageBoxText();
// The texts of the open message box's buttons in no particular order, with the "&" that marks a
// mnemonic left in.
std::vector<std::string> MessageBoxButtons();

// The text that the help viewer shows, and whether it is open at all. Where the viewer names a
// missing file in a box of its own, HelpViewerText and HelpViewerTitle are the box's text and
// caption.
bool IsHelpViewerOpen();
std::string HelpViewerText();
std::string HelpViewerTitle();
std::string HelpViewerAnchor();

}  // namespace morvantel::platform::testing
