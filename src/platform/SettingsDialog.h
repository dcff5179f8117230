#pragma once
// The start-up settings dialog: before the first scene, a windowed start-up may show a modal dialog in
// which the player picks the resolution, windowed or full screen, the quality level, the monitor, and sees
// the input bindings. It reads and writes only the per-user settings (RegistrySettings.h); start-up
// applies the screen mode from them afterwards. Shown only on a display, outside batch mode.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "host/Dialogs.h"
#include "input/InputAxes.h"
#include "input/InputManager.h"
#include "platform/ScreenManager.h"

#include <cstdint>

namespace vireo {

// The dialog resource: dialog, page and control ids.
inline constexpr int32_t kSettingsDialogId = 9;
inline constexpr int32_t kSettingsScreenPageId = 101;
inline constexpr int32_t kSettingsInputPageId = 102;
inline constexpr int32_t kSettingsCapturePromptId = 109;
inline constexpr int32_t kSettingsBannerId = 1001;
inline constexpr int32_t kSettingsWindowedBoxId = 1009;
inline constexpr int32_t kSettingsResolutionListId = 1010;
inline constexpr int32_t kSettingsQualityListId = 1011;
inline constexpr int32_t kSettingsExclusiveBoxId = 1012;
inline constexpr int32_t kSettingsMonitorListId = 1013;
inline constexpr int32_t kSettingsTabsId = 1016;
inline constexpr int32_t kSettingsInputListId = 1017;
inline constexpr int32_t kSettingsPromptTextId = 1018;

// This build offers no exclusive full-screen mode of its own in the dialog: box 1012 stays hidden.
inline constexpr bool kSettingsDialogOffersExclusiveMode = false;

// The command-line flag that asks for the dialog when the project shows it on request.
inline constexpr char kSettingsDialogFlag[] = "settings-dialog";
// The banner image in the data folder.
inline constexpr char kSettingsBannerFileName[] = "SettingsBanner.bmp";
inline constexpr char kSettingsTitleSuffix[] = " settings";
inline constexpr char kResolutionEntryFormat[] = "%d x %d%s";
inline constexpr char kPortraitSuffix[] = " (portrait)";
inline constexpr char kMonitorEntryFormat[] = "Display %d%s";
inline constexpr char kFirstMonitorSuffix[] = " (leftmost)";
inline constexpr char kLastMonitorSuffix[] = " (rightmost)";
inline constexpr char kJoystickCellPrefix[] = "Joystick ";
inline constexpr char kJoystickCellAxisText[] = " axis ";
static_assert(sizeof(kJoystickCellPrefix) - 1 == 9 && sizeof(kJoystickCellAxisText) - 1 == 6);
inline constexpr char kInputColumnTitles[3][12] = {"Action", "Primary", "Alternative"};
// The mouse buttons 323, 324 and 325 by name in the input list.
inline constexpr KeyCode kFirstListedMouseButton = 323;
inline constexpr char kMouseButtonCellNames[3][13] = {"Left mouse", "Right mouse", "Middle mouse"};

// Input-binding value names: the axis name followed by one of these.
inline constexpr char kBindingPositiveKeySuffix[] = " key (positive)";
inline constexpr char kBindingNegativeKeySuffix[] = " key (negative)";
inline constexpr char kBindingAltPositiveKeySuffix[] = " alt key (positive)";
inline constexpr char kBindingAltNegativeKeySuffix[] = " alt key (negative)";
inline constexpr char kBindingJoystickSuffix[] = " bound joystick's number";
inline constexpr char kBindingJoystickAxisSuffix[] = " bound joystick's axis";
static_assert(sizeof(kBindingPositiveKeySuffix) - 1 == 15 && sizeof(kBindingNegativeKeySuffix) - 1 == 15);
static_assert(sizeof(kBindingAltPositiveKeySuffix) - 1 == 19 &&
              sizeof(kBindingAltNegativeKeySuffix) - 1 == 19);
static_assert(sizeof(kBindingJoystickSuffix) - 1 == 24 && sizeof(kBindingJoystickAxisSuffix) - 1 == 22);

// The least change of a joystick axis from its snapshot that counts as moving it.
inline constexpr float kJoystickCaptureThreshold = 0.5f;

// The capture prompt: the key prompt is its text and the row name; the joystick prompt its text, the row
// name and the closing text.
inline constexpr char kCaptureKeyPromptText[] = "Press the key or mouse button for ";
inline constexpr char kCaptureJoystickPromptText[] = "Move the joystick axis for ";
inline constexpr char kCaptureJoystickPromptClosing[] = " (Esc to cancel)";
static_assert(sizeof(kCaptureJoystickPromptClosing) - 1 == 16);
// The longest wait for input between two looks at the input state while capturing.
inline constexpr uint32_t kCaptureWaitMilliseconds = 20;
// The keys that cancel a joystick capture: Escape and the first mouse button.
inline constexpr KeyCode kCaptureCancelKey = 27;
inline constexpr KeyCode kCaptureCancelButton = 323;

// False when the user cancelled (start-up then quits); true otherwise, also when the dialog is not shown.
bool showSettingsDialogIfRequested();
host::LResult settingsDialogProc(host::DialogWindow dialog, uint32_t message, host::WParam wParam,
                                 host::LParam lParam);

// Runs the capture prompt for a row of the input list (the dialog is disabled meanwhile): a key row takes
// the first key or mouse button pressed; a joystick row the joystick axis moved furthest (Escape or the
// first mouse button cancel it). True when a joystick axis was captured; a key row's key is in *outKey
// (kKeyNone when the prompt was closed without one).
bool captureInputForRow(host::DialogWindow dialog, int32_t row, KeyCode* outKey, int32_t* outJoystick,
                        int32_t* outAxis);

// The axis whose value moved most from snapshot (at least the threshold; the first of equals), over
// joysticks 1 and up (row 0, the combined one, is not looked at); false when none moved.
bool findMovedJoystickAxis(const float (&snapshot)[kJoystickRowCount][kJoystickAxisCount],
                           const float (&current)[kJoystickRowCount][kJoystickAxisCount],
                           int32_t* outJoystick, int32_t* outAxis);

// ---- the dialog's contents, for the dialog and its tests ----
String formatResolutionEntry(const ScreenResolution& resolution);
// index counts from 0 over count monitors.
String formatMonitorEntry(int32_t index, int32_t count);

// One row of the input list: an axis of kind 0 or 2 and its side.
struct SettingsInputRow {
    int32_t axisIndex;
    bool negative;
};
void buildSettingsInputRows(const InputAxisList& axes, DynamicArray<SettingsInputRow>& rows);
// A row's primary (column 1) or alternative (column 2) cell.
String settingsInputCellText(const InputAxis& axis, bool negative, int32_t column);
// The key that a list cell binds: column 1 the primary key of the side, column 2 the alternative one.
KeyCode* settingsBindingField(InputAxis& axis, bool negative, int32_t column);
// Writes the four key names of a key axis, or the joystick and axis numbers of a joystick axis, to their
// settings.
void storeInputBindingSettings(const InputAxis& axis);
// Replaces each binding whose setting holds a known key name (kind 0) or a decimal number (kind 2).
void loadInputBindingsFromSettings(InputAxisList& axes);

// The dialog's templates, registered with the host before the dialog runs.
void registerSettingsDialogTemplates();

} // namespace vireo
