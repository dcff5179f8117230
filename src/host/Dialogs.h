#pragma once
// Dialog windows of the host over the desktop toolkit (GTK 3 on the X display): dialogs built from
// templates of controls at fixed places, modal or modeless, each with a dialog procedure that receives the
// window messages a dialog receives (initialisation, commands, notifications). A dialog and every control
// in it is a DialogWindow; the engine's dialog code works with these and never with the toolkit.
//
// Dialogs exist only when the toolkit opens on a display (dialogToolkitAvailable); every call on a null
// window does nothing and returns the neutral value. Main thread only.

#include "host/WindowMessages.h"

#include <cstdint>
#include <string>

namespace vireo::host {

struct DialogNode;
using DialogWindow = DialogNode*; // null is no window
using DialogProc = LResult (*)(DialogWindow dialog, uint32_t message, WParam wParam, LParam lParam);

inline constexpr uint32_t WM_NOTIFY = 0x004E;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;

// Notification codes carried by WM_NOTIFY.
inline constexpr int32_t NM_DBLCLK = -3;
inline constexpr int32_t TCN_SELCHANGE = -551;

// The header every WM_NOTIFY's lParam points to.
struct NotifyHeader {
    DialogWindow from = nullptr;
    uintptr_t idFrom = 0;
    int32_t code = 0;
};

// A list view's double click (NM_DBLCLK): the row and column clicked.
struct ListViewActivation {
    NotifyHeader header;
    int32_t item = -1;
    int32_t subItem = -1;
};

// Tab-control styles: tabs at the bottom (or, with vertical, on the right) and vertical tabs on the left.
inline constexpr uint32_t TCS_BOTTOM = 0x0002;
inline constexpr uint32_t TCS_VERTICAL = 0x0080;

// List-view extended styles the settings dialog sets.
inline constexpr uint32_t LVS_EX_GRIDLINES = 0x0001;
inline constexpr uint32_t LVS_EX_FULLROWSELECT = 0x0020;
inline constexpr uint32_t LVS_EX_BORDERSELECT = 0x8000;

enum class DialogItemKind : int32_t {
    Button,       // a push button: WM_COMMAND with its id when clicked
    CheckBox,     // a check box
    DropDownList, // a drop-down list of texts: one selection or none
    Picture,      // an image, empty until one is set
    TabControl,   // a row of tabs; WM_NOTIFY TCN_SELCHANGE when the user picks another
    ListView,     // rows of text in columns; WM_NOTIFY NM_DBLCLK on a double click
    Text,         // a line of static text
};

struct DialogItemTemplate {
    int32_t id = 0;
    DialogItemKind kind = DialogItemKind::Text;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    const char* text = ""; // button, check box and static text label
    uint32_t style = 0;    // tab-control styles
};

struct DialogTemplate {
    int32_t id = 0;
    const char* title = "";
    int32_t width = 0;
    int32_t height = 0;
    const DialogItemTemplate* items = nullptr;
    int32_t itemCount = 0;
};

struct DialogRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The caller's templates by id (the program's dialog resource); they must outlive the dialogs made from
// them. A later registration of the same id replaces the earlier one.
void registerDialogTemplate(const DialogTemplate* dialogTemplate);

// True when the toolkit opens on the display (DISPLAY set and reachable); opened on the first call.
bool dialogToolkitAvailable();

// Runs the dialog of templateId modally: WM_INITDIALOG (lParam = initParam) goes to proc before it shows,
// then the dialog runs until endDialog; the window manager's close sends WM_COMMAND IDCANCEL. Returns the
// value given to endDialog; -1 when the template is unknown or the toolkit is not available.
LResult runModalDialog(int32_t templateId, DialogWindow parent, DialogProc proc, LParam initParam);
// A modeless dialog of templateId, hidden until shown. As a child of a dialog (parent set) it sits inside
// the parent's client area at (0, 0) like a control; without a parent it is a window of its own. Null
// when the template is unknown or the toolkit is not available.
DialogWindow createModelessDialog(int32_t templateId, DialogWindow parent, DialogProc proc, LParam initParam);
// Ends the modal loop of the dialog with result.
void endDialog(DialogWindow dialog, LResult result);
// Destroys a modeless dialog and its controls (not a modal one: endDialog ends those).
void destroyDialogWindow(DialogWindow dialog);

// Runs the toolkit's pending events once (the modeless prompt's own loop uses it).
void pumpDialogEvents();

// Called once for each modal dialog after its WM_INITDIALOG and before the modal loop waits for input,
// and each time a top-level modeless dialog is shown: tests and automation drive the dialog from here
// with the calls below, as a user would.
using DialogShownHook = void (*)(DialogWindow dialog, int32_t templateId);
void setDialogShownHook(DialogShownHook hook);

// ---- input capture ----
// A key or mouse-button message that reached a top-level dialog, in the form a window procedure receives
// it: WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN and WM_SYSKEYUP with the virtual key and the key bits (repeat
// count 1, scan code, extended, Alt context, previous state, transition); WM_LBUTTONDOWN, WM_RBUTTONDOWN,
// WM_MBUTTONDOWN and their releases with the point in the dialog.
struct DialogInputMessage {
    DialogWindow dialog = nullptr;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};
// While on, the key and mouse-button events of every top-level dialog are queued for
// takeDialogInputMessage instead of reaching its controls. Switching it off empties the queue.
void setDialogInputCapture(bool on);
// The oldest queued message (after the pending toolkit events ran); false when there is none.
bool takeDialogInputMessage(DialogInputMessage* out);
// Waits until the toolkit has an event to run (and runs it) or milliseconds have passed.
void waitForDialogEvents(uint32_t milliseconds);
// Presses and releases a key on a shown top-level dialog as the user does: the toolkit's key events for
// it are queued and run with the next events.
void pressDialogKey(DialogWindow dialog, uint32_t virtualKey);

// ---- every window ----
DialogWindow dialogItem(DialogWindow dialog, int32_t id);
// The dialog a control (or a child dialog) sits in; null for a top-level dialog.
DialogWindow dialogParent(DialogWindow window);
int32_t dialogItemId(DialogWindow window);
// The control's kind; false for a dialog and for null.
bool isDialogItemOfKind(DialogWindow window, DialogItemKind kind);
uint32_t dialogItemStyle(DialogWindow window);
// showCommand SW_HIDE hides, every other command shows.
void showDialogWindow(DialogWindow window, int showCommand);
bool isDialogWindowVisible(DialogWindow window);
void enableDialogWindow(DialogWindow window, bool enabled);
bool isDialogWindowEnabled(DialogWindow window);
void setDialogWindowText(DialogWindow window, const char* text);
std::string dialogWindowText(DialogWindow window);
void setDialogUserData(DialogWindow window, LParam data);
LParam dialogUserData(DialogWindow window);
// Place and size in the client area of the dialog the window sits in (a top-level dialog: its own size).
DialogRect dialogWindowRect(DialogWindow window);
void moveDialogWindow(DialogWindow window, int32_t x, int32_t y, int32_t width, int32_t height);
// Centres a top-level dialog on its parent, or on the screen without one, and raises it.
void centerDialogOnParent(DialogWindow dialog);
// Sends message to the window's dialog procedure (for a control, the procedure of its dialog).
LResult sendDialogMessage(DialogWindow window, uint32_t message, WParam wParam, LParam lParam);
// Clicks a button as the user does (its WM_COMMAND follows).
void clickDialogButton(DialogWindow button);

// ---- check boxes ----
void setDialogCheck(DialogWindow checkBox, bool checked);
bool dialogCheck(DialogWindow checkBox);

// ---- drop-down lists ----
// The new entry's index.
int32_t addDropDownEntry(DialogWindow list, const char* text);
int32_t dropDownCount(DialogWindow list);
std::string dropDownEntry(DialogWindow list, int32_t index);
// -1 clears the selection; an index outside the list does too.
void setDropDownSelection(DialogWindow list, int32_t index);
int32_t dropDownSelection(DialogWindow list);

// ---- tab controls ----
void insertTab(DialogWindow tabs, int32_t index, const char* label);
int32_t tabCount(DialogWindow tabs);
std::string tabLabel(DialogWindow tabs, int32_t index);
// Selects without a notification (as the system's own selection call does).
void setTabSelection(DialogWindow tabs, int32_t index);
int32_t tabSelection(DialogWindow tabs);
// Picks a tab as the user does: the selection changes and TCN_SELCHANGE goes to the dialog.
void pickTab(DialogWindow tabs, int32_t index);
// The size of one tab (the place of its label in the row of tabs).
DialogRect tabItemRect(DialogWindow tabs, int32_t index);

// ---- list views ----
void setListViewExtendedStyle(DialogWindow list, uint32_t style);
uint32_t listViewExtendedStyle(DialogWindow list);
// Columns are added before rows; the width is in pixels.
void addListViewColumn(DialogWindow list, const char* title, int32_t width);
int32_t listViewColumnCount(DialogWindow list);
int32_t listViewColumnWidth(DialogWindow list, int32_t column);
// Makes the list hold count rows of empty cells.
void setListViewRowCount(DialogWindow list, int32_t count);
int32_t listViewRowCount(DialogWindow list);
void setListViewCell(DialogWindow list, int32_t row, int32_t column, const char* text);
std::string listViewCell(DialogWindow list, int32_t row, int32_t column);
// Double-clicks a cell as the user does (the row is activated in that column): NM_DBLCLK follows.
void activateListViewCell(DialogWindow list, int32_t row, int32_t column);

// ---- pictures ----
struct DialogImage;
// Loads an image file (bitmap, PNG, JPEG); null when it is missing or unreadable.
DialogImage* loadDialogImage(const char* path);
void freeDialogImage(DialogImage* image);
int32_t dialogImageWidth(const DialogImage* image);
int32_t dialogImageHeight(const DialogImage* image);
// The picture shows the image (null empties it); the image must outlive the picture's use of it.
void setPictureImage(DialogWindow picture, DialogImage* image);
bool pictureHasImage(DialogWindow picture);

} // namespace vireo::host
