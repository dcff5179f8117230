/*
 * Runs a start-up dialog with a display page and an input page and keeps the choices as named
 * settings. showSettingsDialogIfRequested seeds missing settings, loads stored bindings into the
 * live input axes and points g_settingsDialog at a state object on its stack while the modal
 * dialog runs. One procedure serves the main window and, through the tab pages' callback, the
 * pages, and reaches that state through the pointer. Display choices are written on confirmation,
 * but a captured binding changes its axis and is stored at once. List rows refer to axes by index,
 * so the axis list must keep its order while the dialog is open.
 */
#include "platform/SettingsDialog.h"

#include "core/cmdline/CommandLine.h"
#include "core/strings/StringUtilities.h"
#include "gfx/textures/ScreenTexture.h"
#include "host/Window.h"
#include "input/InputDeviceManager.h"
#include "input/KeyCodes.h"
#include "input/WindowMessageInput.h"
#include "platform/ApplicationFolders.h"
#include "platform/CommandLineOptions.h"
#include "platform/DisplayMonitors.h"
#include "platform/PlatformScreenManager.h"
#include "platform/RegistrySettings.h"
#include "platform/TabPages.h"
#include "platform/WindowGeometry.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "system/CrashFilter.h"
#include "system/ShellState.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vireo {

// The value names of the settings the dialog seeds and writes have fixed lengths.
static_assert(std::string_view(kScreenWidthSettingKey).size() == 30 &&
              std::string_view(kScreenHeightSettingKey).size() == 31 &&
              std::string_view(kFullScreenSettingKey).size() == 32 &&
              std::string_view(kQualityLevelSettingName).size() == 20 &&
              std::string_view(kChosenMonitorSettingKey).size() == 18 &&
              std::string_view(kExclusiveFullScreenSettingKey).size() == 23);

namespace {

// ---- the dialog resource ----

using host::DialogItemKind;
using host::DialogItemTemplate;

// The two buttons use the standard IDOK and IDCANCEL ids, which come back as the WM_COMMAND value
// that settingsOnCommand tests. The tab control ends at 100 + 250 = 350, just above the buttons at
// 360.
constexpr DialogItemTemplate kSettingsMainItems[] = {
    {kSettingsBannerId, DialogItemKind::Picture, 10, 10, 400, 80, "", 0},
    {kSettingsTabsId, DialogItemKind::TabControl, 10, 100, 400, 250, "", 0},
    {host::IDOK, DialogItemKind::Button, 240, 360, 80, 30, "Play!", 0},
    {host::IDCANCEL, DialogItemKind::Button, 330, 360, 80, 30, "Quit", 0},
};
// The labels share id 0 because no code looks them up. The exclusive box comes last, so hiding it
// leaves no gap between the other controls.
constexpr DialogItemTemplate kSettingsScreenItems[] = {
    {0, DialogItemKind::Text, 10, 14, 130, 24, "Screen resolution", 0},
    {kSettingsResolutionListId, DialogItemKind::DropDownList, 150, 10, 220, 30, "", 0},
    {0, DialogItemKind::Text, 10, 54, 130, 24, "Graphics quality", 0},
    {kSettingsQualityListId, DialogItemKind::DropDownList, 150, 50, 220, 30, "", 0},
    {0, DialogItemKind::Text, 10, 94, 130, 24, "Monitor", 0},
    {kSettingsMonitorListId, DialogItemKind::DropDownList, 150, 90, 220, 30, "", 0},
    {kSettingsWindowedBoxId, DialogItemKind::CheckBox, 150, 130, 220, 24, "Windowed", 0},
    {kSettingsExclusiveBoxId, DialogItemKind::CheckBox, 150, 158, 220, 24, "Exclusive full screen", 0},
};
constexpr DialogItemTemplate kSettingsInputItems[] = {
    {kSettingsInputListId, DialogItemKind::ListView, 0, 0, 380, 190, "", 0},
};
constexpr DialogItemTemplate kSettingsPromptItems[] = {
    {kSettingsPromptTextId, DialogItemKind::Text, 10, 10, 280, 60, "", 0},
};

// The closing number of an entry is the length of its item array, written by hand: 4, 8, 1 and 1.
// Adding or removing an item above means changing the number here too.
constexpr host::DialogTemplate kSettingsDialogTemplates[] = {
    {kSettingsDialogId, "", 420, 400, kSettingsMainItems, 4},
    {kSettingsScreenPageId, "", 380, 190, kSettingsScreenItems, 8},
    {kSettingsInputPageId, "", 380, 190, kSettingsInputItems, 1},
    {kSettingsCapturePromptId, "", 300, 80, kSettingsPromptItems, 1},
};

// Labels and page templates are matched by position, and the template list has a closing 0 as an
// extra entry. The two page constants below are positions in these arrays, so reordering the tabs
// means changing all of them together.
constexpr const char* kSettingsTabLabels[] = {"Graphics", "Input"};
constexpr int32_t kSettingsPageTemplates[] = {kSettingsScreenPageId, kSettingsInputPageId, 0};
constexpr int32_t kSettingsScreenPage = 0;
constexpr int32_t kSettingsInputPage = 1;

// The virtual keys whose holding asks for the dialog on request.
constexpr uint32_t kSettingsRequestKeys[] = {host::VK_SHIFT, host::VK_CONTROL, host::VK_MENU};

// The dialog's state for its lifetime (one dialog at a time).
struct SettingsDialogState {
    // In the same order as the entries of the resolution list, because settingsStoreChoices uses
    // the selected position as an index into this array.
    DynamicArray<ScreenResolution> resolutions;
    // Loaded and freed by showSettingsDialogIfRequested. Null simply leaves the picture control
    // without an image.
    host::DialogImage* banner = nullptr;
    TabPages tabs;
    // Entry n describes row n of the list view, so a double-clicked row number leads straight to
    // an axis and its direction.
    DynamicArray<SettingsInputRow> inputRows;
};
// Null except while the modal dialog runs, which is why the handlers test it before use. It points
// to a local variable of showSettingsDialogIfRequested and owns nothing.
SettingsDialogState* g_settingsDialog = nullptr;

// Without application settings the default size is 1024 by 768. The same defaults serve for
// seeding and as the fallback when the stored size is read.
int32_t settingsDefaultWidth() {
    const ApplicationSettings* settings = getApplicationSettings();
    return settings != nullptr ? settings->defaultScreenWidth : 1024;
}

int32_t settingsDefaultHeight() {
    const ApplicationSettings* settings = getApplicationSettings();
    return settings != nullptr ? settings->defaultScreenHeight : 768;
}

// Used in three places: as the seed, as the fallback when reading, and as the replacement when the
// quality list gives no valid selection.
int32_t settingsCurrentQuality() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    return levels != nullptr ? levels->currentIndex : kDefaultQualityLevelIndex;
}

// The mode is decisive: "always" skips the key and flag tests, and a mode other than "on request"
// refuses, so that neither a held key nor the command-line flag can bring the dialog up.
bool settingsDialogRequested() {
    const ApplicationSettings* settings = getApplicationSettings();
    const int32_t mode = settings != nullptr ? settings->settingsDialogMode : 0;
    if (mode == kSettingsDialogAlways) {
        return true;
    }
    if (mode != kSettingsDialogOnRequest) {
        return false;
    }
    for (const uint32_t key : kSettingsRequestKeys) {
        // The sign bit of a key state is set while the key is down, so a negative value means
        // held.
        if (host::getKeyState(key) < 0) {
            return true;
        }
    }
    return hasCommandLineFlag(String(kSettingsDialogFlag));
}

// Tests for presence, not for value, so a stored 0 (windowed, for example) is kept. It has to run
// before the pages are filled. For the monitor it makes the primary one the first choice, where
// the later read alone would fall back to index 0.
void settingsSeedDefaults() {
    const ApplicationSettings* settings = getApplicationSettings();
    const struct {
        const char* key;
        int32_t value;
    } seeds[] = {
        {kScreenWidthSettingKey, settingsDefaultWidth()},
        {kScreenHeightSettingKey, settingsDefaultHeight()},
        {kFullScreenSettingKey, settings != nullptr ? settings->defaultFullScreen : 1},
        {kQualityLevelSettingName, settingsCurrentQuality()},
        {kChosenMonitorSettingKey, getPrimaryMonitorIndex()},
    };
    for (const auto& seed : seeds) {
        if (!hasSetting(seed.key)) {
            setSettingInt(seed.key, seed.value);
        }
    }
}

// ---- filling the screen page ----

void settingsFillResolutions(host::DialogWindow list, const DynamicArray<ScreenResolution>& resolutions) {
    // A copy in the form findClosestDisplayMode takes. It is filled in step with the list entries,
    // so the index found is also the position to select.
    DynamicArray<DisplayModeRecord> modes;
    for (const ScreenResolution& r : resolutions) {
        host::addDropDownEntry(list, formatResolutionEntry(r).c_str());
        modes.pushBack(DisplayModeRecord{r.width, r.height, r.refreshRate});
    }
    const int32_t width = getSettingInt(kScreenWidthSettingKey, settingsDefaultWidth());
    const int32_t height = getSettingInt(kScreenHeightSettingKey, settingsDefaultHeight());
    // The closest mode is chosen, not an equal one, so a stored size that the present display does
    // not offer still leads to a selection.
    host::setDropDownSelection(
        list, findClosestDisplayMode(modes.data(), static_cast<int32_t>(modes.size()), width, height));
}

void settingsFillQuality(host::DialogWindow list) {
    if (const GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        for (const String& name : levels->levelNames()) {
            host::addDropDownEntry(list, name.c_str());
        }
    }
    // Entries are added in level order, so the position in the list is the level index that is
    // stored.
    host::setDropDownSelection(list, getSettingInt(kQualityLevelSettingName, settingsCurrentQuality()));
}

void settingsFillMonitors(host::DialogWindow list) {
    const int32_t count = getMonitorCount();
    for (int32_t i = 0; i < count; ++i) {
        host::addDropDownEntry(list, formatMonitorEntry(i, count).c_str());
    }
    StartupOptions& options = getStartupOptions();
    // The requested number counts from 1 and the list from 0, so a request for 2 selects entry 1.
    // A value below 1 means no request, and the stored choice applies.
    int32_t chosen = options.requestedMonitorIndex >= 1 ? options.requestedMonitorIndex - 1
                                                        : getSettingInt(kChosenMonitorSettingKey, 0);
    // The request is used up here. From now on the monitor picked in the dialog counts, not the
    // one asked for at the start.
    options.requestedMonitorIndex = -1;
    // A monitor that is no longer connected falls back to the last one: with two monitors, a
    // stored index of 4 becomes 1. With a count of 0 the result is -1, no entry.
    if (chosen > count - 1) {
        chosen = count - 1;
    }
    host::setDropDownSelection(list, chosen);
}

void settingsFillScreenPage(const TabPages& tabs, const DynamicArray<ScreenResolution>& resolutions) {
    const ApplicationSettings* settings = getApplicationSettings();
    const bool fullScreen =
        getSettingInt(kFullScreenSettingKey, settings != nullptr ? settings->defaultFullScreen : 1) != 0;
    settingsFillResolutions(tabs.pageItem(kSettingsScreenPage, kSettingsResolutionListId), resolutions);
    settingsFillQuality(tabs.pageItem(kSettingsScreenPage, kSettingsQualityListId));
    settingsFillMonitors(tabs.pageItem(kSettingsScreenPage, kSettingsMonitorListId));
    // The setting says full screen and the box says windowed, so the value is inverted here and
    // inverted back in settingsStoreChoices.
    host::setDialogCheck(tabs.pageItem(kSettingsScreenPage, kSettingsWindowedBoxId), !fullScreen);
    host::DialogWindow exclusive = tabs.pageItem(kSettingsScreenPage, kSettingsExclusiveBoxId);
    // When exclusive mode is not offered the box is hidden, and settingsStoreChoices then leaves
    // the stored value untouched.
    if (kSettingsDialogOffersExclusiveMode) {
        host::setDialogCheck(exclusive, getSettingInt(kExclusiveFullScreenSettingKey, 1) != 0);
    } else {
        host::showDialogWindow(exclusive, host::SW_HIDE);
    }
}

// ---- the input page ----

void settingsFillInputList(SettingsDialogState& state, host::DialogWindow list) {
    host::setListViewExtendedStyle(list, host::LVS_EX_FULLROWSELECT | host::LVS_EX_BORDERSELECT);
    // Three equal columns with 20 units left over: a list 380 wide gives (380 - 20) / 3 = 120 for
    // each.
    const int32_t columnWidth = (host::dialogWindowRect(list).width - 20) / 3;
    for (const char* title : kInputColumnTitles) {
        host::addListViewColumn(list, title, columnWidth);
    }
    InputManager* input = getInputManager();
    // Cleared before the null test, so that without an input manager no old rows remain that a
    // double click could use. The column headings are already in place by then.
    state.inputRows.clear();
    if (input == nullptr) {
        return;
    }
    buildSettingsInputRows(input->axes, state.inputRows);
    host::setListViewRowCount(list, static_cast<int32_t>(state.inputRows.size()));
    for (size_t row = 0; row < state.inputRows.size(); ++row) {
        const SettingsInputRow& r = state.inputRows[row];
        const InputAxis& axis = input->axes[static_cast<size_t>(r.axisIndex)];
        const auto index = static_cast<int32_t>(row);
        host::setListViewCell(list, index, 0, axis.getDisplayName(r.negative).c_str());
        host::setListViewCell(list, index, 1, settingsInputCellText(axis, r.negative, 1).c_str());
        host::setListViewCell(list, index, 2, settingsInputCellText(axis, r.negative, 2).c_str());
    }
}

// The setting name is the axis name followed by the suffix, so axes with the same name share one
// set of stored bindings.
String settingsBindingName(const InputAxis& axis, const char* suffix) {
    String name = axis.name;
    name.append(suffix);
    return name;
}

// For display only: three mouse buttons get names of the dialog's own. Stored bindings use
// keyCodeToName for these as well, since the loader reads names back with keyNameToCode.
String settingsKeyName(KeyCode code) {
    if (code >= kFirstListedMouseButton && code < kFirstListedMouseButton + 3) {
        return String(kMouseButtonCellNames[code - kFirstListedMouseButton]);
    }
    return keyCodeToName(code);
}

// ---- initialisation and confirmation ----

void settingsShowBanner(host::DialogWindow dialog, host::DialogImage* banner) {
    host::DialogWindow picture = host::dialogItem(dialog, kSettingsBannerId);
    if (banner == nullptr || picture == nullptr) {
        return;
    }
    host::setPictureImage(picture, banner);
    const host::DialogRect area = host::dialogWindowRect(picture);
    const int32_t width = host::dialogImageWidth(banner);
    const int32_t height = host::dialogImageHeight(banner);
    // The control is shrunk to the image where it is larger, and centred in its old area. With an
    // area of 400 by 80 and an image of 300 by 100 it becomes 300 by 80 and moves right by 50 and
    // down by 0.
    if (area.width > width || area.height > height) {
        const int32_t w = area.width > width ? width : area.width;
        const int32_t h = area.height > height ? height : area.height;
        host::moveDialogWindow(picture, area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h);
    }
}

void settingsInitialize(host::DialogWindow dialog, SettingsDialogState& state) {
    // The pages must exist before anything is filled, because pageItem looks the controls up on
    // them. The callback drops the TabPages argument and passes page messages to the same
    // procedure as the main window's.
    TabPages::create(&state.tabs, host::dialogItem(dialog, kSettingsTabsId), kSettingsTabLabels,
                     kSettingsPageTemplates, kSettingsScreenPage,
                     [](TabPages*, host::DialogWindow window, uint32_t message, host::WParam wParam,
                        host::LParam lParam) { return settingsDialogProc(window, message, wParam, lParam); });
    host::centerDialogOnParent(dialog);
    settingsShowBanner(dialog, state.banner);
    const ApplicationSettings* settings = getApplicationSettings();
    String title = settings != nullptr ? settings->productName : String();
    title.append(kSettingsTitleSuffix);
    host::setDialogWindowText(dialog, title.c_str());
    settingsFillScreenPage(state.tabs, state.resolutions);
    // The dialog is a toolkit window outside the host's windows: the input system starts on the main
    // window (which keeps its device notifications), and the capture prompt hands it the dialog's key and
    // button messages.
    if (!hasInputDeviceManager()) {
        initializeInputDevices(g_shellState.mainWindow);
    }
    settingsFillInputList(state, state.tabs.pageItem(kSettingsInputPage, kSettingsInputListId));
}

// Reads the selections from the controls themselves, so it must run before the tab pages are
// destroyed.
void settingsStoreChoices(SettingsDialogState& state) {
    const TabPages& tabs = state.tabs;
    const int32_t resolution =
        host::dropDownSelection(tabs.pageItem(kSettingsScreenPage, kSettingsResolutionListId));
    // With no valid selection, as when no resolutions were found, the stored size stays as it was.
    // Width and height are stored, the refresh rate is not.
    if (resolution >= 0 && resolution < static_cast<int32_t>(state.resolutions.size())) {
        setSettingInt(kScreenWidthSettingKey, state.resolutions[static_cast<size_t>(resolution)].width);
        setSettingInt(kScreenHeightSettingKey, state.resolutions[static_cast<size_t>(resolution)].height);
    }
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const int32_t quality =
        host::dropDownSelection(tabs.pageItem(kSettingsScreenPage, kSettingsQualityListId));
    // Unlike the other lists, an invalid selection here still writes a value: the current level's
    // index.
    const bool validQuality =
        levels != nullptr && quality >= 0 && quality < static_cast<int32_t>(levels->levels.size());
    setSettingInt(kQualityLevelSettingName, validQuality ? quality : settingsCurrentQuality());
    const bool windowed = host::dialogCheck(tabs.pageItem(kSettingsScreenPage, kSettingsWindowedBoxId));
    setSettingInt(kFullScreenSettingKey, windowed ? 0 : 1);
    if (kSettingsDialogOffersExclusiveMode) {
        setSettingInt(kExclusiveFullScreenSettingKey,
                      host::dialogCheck(tabs.pageItem(kSettingsScreenPage, kSettingsExclusiveBoxId)) ? 1 : 0);
    }
    const int32_t monitor =
        host::dropDownSelection(tabs.pageItem(kSettingsScreenPage, kSettingsMonitorListId));
    if (monitor >= 0) {
        setSettingInt(kChosenMonitorSettingKey, monitor);
    }
}

// ---- editing a binding ----

host::DialogWindow settingsTopDialog(host::DialogWindow window) {
    // A page is a child of the dialog. Capture has to disable the whole dialog with its tabs and
    // buttons, not just the page that was clicked.
    while (host::dialogParent(window) != nullptr) {
        window = host::dialogParent(window);
    }
    return window;
}

// The caller has already checked the row and the input manager. Column 0 holds the axis name,
// which a new binding does not change.
void settingsRefreshRow(SettingsDialogState& state, int32_t row) {
    InputManager* input = getInputManager();
    const SettingsInputRow& r = state.inputRows[static_cast<size_t>(row)];
    const InputAxis& axis = input->axes[static_cast<size_t>(r.axisIndex)];
    host::DialogWindow list = state.tabs.pageItem(kSettingsInputPage, kSettingsInputListId);
    host::setListViewCell(list, row, 1, settingsInputCellText(axis, r.negative, 1).c_str());
    host::setListViewCell(list, row, 2, settingsInputCellText(axis, r.negative, 2).c_str());
}

// A double click on a binding cell: captures the new binding and stores it.
host::LResult settingsOnInputListActivated(host::DialogWindow window, const host::ListViewActivation& hit) {
    SettingsDialogState* state = g_settingsDialog;
    InputManager* input = getInputManager();
    // Column 0 is the name and cannot be bound, so a double click there is ignored like one
    // outside the rows.
    if (state == nullptr || input == nullptr || hit.subItem <= 0 || hit.item < 0 ||
        hit.item >= static_cast<int32_t>(state->inputRows.size())) {
        return 0;
    }
    const SettingsInputRow row = state->inputRows[static_cast<size_t>(hit.item)];
    InputAxis& axis = input->axes[static_cast<size_t>(row.axisIndex)];
    // A joystick axis has a single binding, shown in column 1. Its second cell is empty and does
    // not start a capture.
    if (axis.kind == kInputAxisJoystick && hit.subItem != 1) {
        return 0;
    }
    KeyCode key = kKeyNone;
    int32_t joystick = 0;
    int32_t joystickAxis = 0;
    // The return value speaks for joystick rows only. For a key row it is false even on success,
    // and the result is whether key still holds kKeyNone.
    const bool joystickCaptured =
        captureInputForRow(settingsTopDialog(window), hit.item, &key, &joystick, &joystickAxis);
    if (axis.kind == kInputAxisKeys && key != kKeyNone) {
        *settingsBindingField(axis, row.negative, hit.subItem) = key;
    } else if (axis.kind == kInputAxisJoystick && joystickCaptured) {
        axis.joystickNumber = joystick;
        axis.axis = joystickAxis;
    } else {
        // Cancelled or closed: axis and settings stay unchanged, but the double click counts as
        // handled.
        return 1;
    }
    settingsRefreshRow(*state, hit.item);
    // Written immediately, so leaving the dialog with Quit does not take the new binding back.
    storeInputBindingSettings(axis);
    return 1;
}

// The prompt's own procedure: closing it by the window manager ends the capture without a binding.
bool g_settingsCaptureClosed = false;

host::LResult settingsPromptProc(host::DialogWindow, uint32_t message, host::WParam wParam, host::LParam) {
    if (message == host::WM_COMMAND && wParam == static_cast<host::WParam>(host::IDCANCEL)) {
        g_settingsCaptureClosed = true;
        return 1;
    }
    return 0;
}

host::DialogWindow settingsOpenPrompt(const InputAxis& axis, bool negative) {
    host::DialogWindow prompt =
        host::createModelessDialog(kSettingsCapturePromptId, nullptr, settingsPromptProc, 0);
    if (prompt == nullptr) {
        return nullptr;
    }
    const bool joystick = axis.kind == kInputAxisJoystick;
    // The prompt reads as opening text plus axis name. Joystick rows add a closing part after the
    // name.
    String text(joystick ? kCaptureJoystickPromptText : kCaptureKeyPromptText);
    text.append(axis.getDisplayName(negative));
    if (joystick) {
        text.append(kCaptureJoystickPromptClosing);
    }
    host::setDialogWindowText(host::dialogItem(prompt, kSettingsPromptTextId), text.c_str());
    host::centerDialogOnParent(prompt);
    host::showDialogWindow(prompt, host::SW_SHOW);
    return prompt;
}

// Every queued key and button message goes to the prompt and to the input layer.
void settingsForwardCapturedInput(host::DialogWindow prompt) {
    host::DialogInputMessage message;
    // Empties the queue before the caller updates the devices, so input that arrived during the
    // wait is handled in one pass.
    while (host::takeDialogInputMessage(&message)) {
        if (message.dialog == prompt) {
            host::sendDialogMessage(prompt, message.message, message.wParam, message.lParam);
        }
        bool handled = false;
        handleInputWindowMessage(0, message.message, message.wParam, message.lParam, &handled);
    }
}

} // namespace

// Blocks until a binding is found or the capture is cancelled or closed. A key is reported through
// outKey and a joystick axis through the return value; outJoystick and outAxis are written only
// when an axis has moved.
bool captureInputForRow(host::DialogWindow dialog, int32_t row, KeyCode* outKey, int32_t* outJoystick,
                        int32_t* outAxis) {
    *outKey = kKeyNone;
    SettingsDialogState* state = g_settingsDialog;
    InputManager* input = getInputManager();
    // Without the device layer no key would ever arrive: there is nothing to wait for.
    if (state == nullptr || input == nullptr || !hasInputDeviceManager() || row < 0 ||
        row >= static_cast<int32_t>(state->inputRows.size())) {
        return false;
    }
    const SettingsInputRow& r = state->inputRows[static_cast<size_t>(row)];
    const InputAxis& axis = input->axes[static_cast<size_t>(r.axisIndex)];
    const bool joystickRow = axis.kind == kInputAxisJoystick;
    host::DialogWindow prompt = settingsOpenPrompt(axis, r.negative);
    if (prompt == nullptr) {
        return false;
    }
    // These four steps are undone in exactly the reverse order after the loop. Leave the loop with
    // break, not return, or the dialog stays disabled and input stays redirected.
    rebindInputWindow(0);
    host::setDialogInputCapture(true);
    activateInputDevices();
    host::enableDialogWindow(dialog, false);
    // A capture closed earlier leaves this true, and the loop would then end before its first
    // pass.
    g_settingsCaptureClosed = false;

    float snapshot[kJoystickRowCount][kJoystickAxisCount];
    bool captured = false;
    for (bool firstPass = true; !g_settingsCaptureClosed; firstPass = false) {
        settingsForwardCapturedInput(prompt);
        updateInputDevices(false);
        // The resting position is taken after the first device update. The first comparison is
        // therefore of equal values and finds nothing, and a lever resting at 1.0 does not count
        // as moved.
        if (firstPass) {
            std::memcpy(snapshot, input->joystickAxes, sizeof(snapshot));
        }
        // Movement is tested before cancelling, so it wins if both happen in the same pass. Key
        // rows have no cancel key: whichever key is found first becomes the binding, and only
        // closing the prompt ends the capture without one.
        if (joystickRow) {
            if (findMovedJoystickAxis(snapshot, input->joystickAxes, outJoystick, outAxis)) {
                captured = true;
                break;
            }
            if (input->wasKeyPressed(kCaptureCancelKey) || input->wasKeyPressed(kCaptureCancelButton)) {
                break;
            }
        } else if (input->findFirstPressedKey(outKey)) {
            break;
        }
        host::waitForDialogEvents(kCaptureWaitMilliseconds);
    }

    host::enableDialogWindow(dialog, true);
    deactivateInputDevices();
    host::setDialogInputCapture(false);
    rebindInputWindow(0);
    host::destroyDialogWindow(prompt);
    return captured;
}

namespace {

host::LResult settingsOnCommand(host::DialogWindow window, host::WParam command) {
    SettingsDialogState* state = g_settingsDialog;
    if (state == nullptr || (command != host::IDOK && command != host::IDCANCEL)) {
        return 0;
    }
    // The command can come from a page or from the main dialog itself. The main dialog is opened
    // without a parent, so one step up is enough.
    host::DialogWindow dialog = host::dialogParent(window) != nullptr ? host::dialogParent(window) : window;
    if (command == host::IDOK) {
        settingsStoreChoices(*state);
    }
    // The choices have been read by now. The command becomes the dialog's result, which
    // showSettingsDialogIfRequested compares with IDCANCEL.
    state->tabs.destroy();
    host::endDialog(dialog, static_cast<host::LResult>(command));
    return 1;
}

} // namespace

String formatResolutionEntry(const ScreenResolution& resolution) {
    String text;
    // The suffix marks sizes taller than wide: 1080 by 1920 gets it, 1920 by 1080 and square sizes
    // do not.
    formatString(text, kResolutionEntryFormat, resolution.width, resolution.height,
                 resolution.width < resolution.height ? kPortraitSuffix : "");
    return text;
}

String formatMonitorEntry(int32_t index, int32_t count) {
    const char* suffix = "";
    // A single monitor gets no suffix. With three, entry 1 gets the first suffix, entry 2 none and
    // entry 3 the last; the number shown is the index plus 1.
    if (count >= 2 && index == 0) {
        suffix = kFirstMonitorSuffix;
    } else if (count >= 2 && index == count - 1) {
        suffix = kLastMonitorSuffix;
    }
    String text;
    formatString(text, kMonitorEntryFormat, index + 1, suffix);
    return text;
}

// Appends without clearing; the caller empties the list. A key axis with a negative button, an
// axis of another kind and a joystick axis without one give the rows (0, positive), (0, negative),
// (2, positive).
void buildSettingsInputRows(const InputAxisList& axes, DynamicArray<SettingsInputRow>& rows) {
    for (size_t i = 0; i < axes.size(); ++i) {
        const InputAxis& axis = axes[i];
        if (axis.kind != kInputAxisKeys && axis.kind != kInputAxisJoystick) {
            continue;
        }
        rows.pushBack(SettingsInputRow{static_cast<int32_t>(i), false});
        if (axis.negativeButton != kKeyNone) {
            rows.pushBack(SettingsInputRow{static_cast<int32_t>(i), true});
        }
    }
}

String settingsInputCellText(const InputAxis& axis, bool negative, int32_t column) {
    // The direction plays no part for a joystick, so both rows of such an axis show the same text.
    if (axis.kind == kInputAxisJoystick) {
        if (column != 1) {
            return String();
        }
        String text;
        formatString(text, "%s%d%s%d", kJoystickCellPrefix, axis.joystickNumber, kJoystickCellAxisText,
                     axis.axis);
        return text;
    }
    const KeyCode primary = negative ? axis.negativeButton : axis.positiveButton;
    const KeyCode alternative = negative ? axis.altNegativeButton : axis.altPositiveButton;
    const KeyCode code = column == 1 ? primary : alternative;
    return code == kKeyNone ? String() : settingsKeyName(code);
}

// Returns a pointer into the axis itself, valid while the axis list is not resized. Column 2 is
// the alternative key and other values mean the primary one, matching settingsInputCellText.
KeyCode* settingsBindingField(InputAxis& axis, bool negative, int32_t column) {
    if (column == 2) {
        return negative ? &axis.altNegativeButton : &axis.altPositiveButton;
    }
    return negative ? &axis.negativeButton : &axis.positiveButton;
}

void storeInputBindingSettings(const InputAxis& axis) {
    if (axis.kind == kInputAxisKeys) {
        const struct {
            const char* suffix;
            KeyCode code;
        } keys[] = {{kBindingPositiveKeySuffix, axis.positiveButton},
                    {kBindingNegativeKeySuffix, axis.negativeButton},
                    {kBindingAltPositiveKeySuffix, axis.altPositiveButton},
                    {kBindingAltNegativeKeySuffix, axis.altNegativeButton}};
        // All four keys are written even if one changed, so the stored set matches the axis as a
        // whole.
        for (const auto& key : keys) {
            setSettingString(settingsBindingName(axis, key.suffix).c_str(), keyCodeToName(key.code));
        }
    } else if (axis.kind == kInputAxisJoystick) {
        String number;
        formatString(number, "%d", axis.joystickNumber);
        setSettingString(settingsBindingName(axis, kBindingJoystickSuffix).c_str(), number);
        formatString(number, "%d", axis.axis);
        setSettingString(settingsBindingName(axis, kBindingJoystickAxisSuffix).c_str(), number);
    }
}

void loadInputBindingsFromSettings(InputAxisList& axes) {
    for (InputAxis& axis : axes) {
        if (axis.kind == kInputAxisKeys) {
            const struct {
                const char* suffix;
                KeyCode* field;
            } keys[] = {{kBindingPositiveKeySuffix, &axis.positiveButton},
                        {kBindingNegativeKeySuffix, &axis.negativeButton},
                        {kBindingAltPositiveKeySuffix, &axis.altPositiveButton},
                        {kBindingAltNegativeKeySuffix, &axis.altNegativeButton}};
            for (const auto& key : keys) {
                const String name = getSettingString(settingsBindingName(axis, key.suffix).c_str(), String());
                const KeyCode code = name.empty() ? kKeyNone : keyNameToCode(name.c_str());
                // A missing, empty or unknown name leaves the axis's own key in place. A stored
                // name can therefore replace a key but not clear it.
                if (code != kKeyNone) {
                    *key.field = code;
                }
            }
        } else if (axis.kind == kInputAxisJoystick) {
            const struct {
                const char* suffix;
                int32_t* field;
            } numbers[] = {{kBindingJoystickSuffix, &axis.joystickNumber},
                           {kBindingJoystickAxisSuffix, &axis.axis}};
            for (const auto& number : numbers) {
                const String text =
                    getSettingString(settingsBindingName(axis, number.suffix).c_str(), String());
                char* end = nullptr;
                const long value = std::strtol(text.c_str(), &end, 10);
                // The whole text must be a number: "12" is taken, "12x" is not, because end stops
                // at the x. Empty text needs its own test, since it would otherwise pass as 0. The
                // range test matters where long is wider than 32 bits: 3000000000 is refused
                // there.
                if (!text.empty() && end != nullptr && *end == '\0' && value >= INT32_MIN &&
                    value <= INT32_MAX) {
                    *number.field = static_cast<int32_t>(value);
                }
            }
        }
    }
}

bool findMovedJoystickAxis(const float (&snapshot)[kJoystickRowCount][kJoystickAxisCount],
                           const float (&current)[kJoystickRowCount][kJoystickAxisCount],
                           int32_t* outJoystick, int32_t* outAxis) {
    float largest = 0.0f;
    bool found = false;
    // Starts at row 1; row 0 is never reported.
    for (int32_t joystick = 1; joystick < kJoystickRowCount; ++joystick) {
        for (int32_t axis = 0; axis < kJoystickAxisCount; ++axis) {
            const float change = std::fabs(current[joystick][axis] - snapshot[joystick][axis]);
            // Both directions count, since the change is absolute. Among axes past the threshold
            // the largest change wins, so slight movement of a second axis does not decide. On a
            // tie the first one stays, because the comparison is strict.
            if (change >= kJoystickCaptureThreshold && change > largest) {
                largest = change;
                found = true;
                *outJoystick = joystick;
                *outAxis = axis;
            }
        }
    }
    return found;
}

// Registers the addresses of constant tables that live as long as the program. It must run before
// the main dialog or the capture prompt is created by id.
void registerSettingsDialogTemplates() {
    for (const host::DialogTemplate& t : kSettingsDialogTemplates) {
        host::registerDialogTemplate(&t);
    }
}

host::LResult settingsDialogProc(host::DialogWindow dialog, uint32_t message, host::WParam wParam,
                                 host::LParam lParam) {
    SettingsDialogState* state = g_settingsDialog;
    switch (message) {
    case host::WM_INITDIALOG:
        if (state != nullptr) {
            settingsInitialize(dialog, *state);
        }
        return 1;
    case host::WM_NOTIFY: {
        const auto* header = reinterpret_cast<const host::NotifyHeader*>(lParam);
        if (header == nullptr) {
            return 0;
        }
        // Tab changes belong to TabPages. The list's notification is read as a ListViewActivation
        // only after both its id and its code match, because other notifications need not have
        // that layout.
        if (header->idFrom == static_cast<uintptr_t>(kSettingsTabsId)) {
            return TabPages::handleNotify(header);
        }
        if (header->idFrom == static_cast<uintptr_t>(kSettingsInputListId) &&
            header->code == host::NM_DBLCLK) {
            return settingsOnInputListActivated(dialog,
                                                *reinterpret_cast<const host::ListViewActivation*>(header));
        }
        return 0;
    }
    case host::WM_COMMAND:
        return settingsOnCommand(dialog, wParam);
    default:
        return 0;
    }
}

// False means that the user quit. Cases where no dialog appears, such as batch mode, a headless
// run or no toolkit, return true like a confirmed dialog.
bool showSettingsDialogIfRequested() {
    if (isBatchMode() || g_shellState.headless || !settingsDialogRequested() ||
        !host::dialogToolkitAvailable()) {
        return true;
    }
    settingsSeedDefaults();
    if (InputManager* input = getInputManager()) {
        // Done before the dialog opens, so that the input list shows the stored bindings and not
        // the built-in ones.
        loadInputBindingsFromSettings(input->axes);
    }
    SettingsDialogState state;
    if (ScreenManager* screen = getScreenManager()) {
        screen->getDisplayModes(state.resolutions, 0, 0);
    }
    String bannerPath = getDataFolderPath();
    bannerPath.append("/");
    bannerPath.append(kSettingsBannerFileName);
    state.banner = host::loadDialogImage(bannerPath.c_str());
    registerSettingsDialogTemplates();
    // Set just before the modal loop and cleared right after it, because state is a local variable
    // and the pointer must not outlive it.
    g_settingsDialog = &state;
    const host::LResult result = host::runModalDialog(kSettingsDialogId, nullptr, settingsDialogProc, 0);
    g_settingsDialog = nullptr;
    // settingsOnCommand destroys the pages on OK and Quit. This covers a dialog that ended by
    // another route and still has them.
    if (state.tabs.pages != nullptr) {
        state.tabs.destroy();
    }
    // Freed only after the modal loop, since the picture control shows the image until then.
    host::freeDialogImage(state.banner);
    return result != host::IDCANCEL;
}

} // namespace vireo
