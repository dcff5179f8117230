// The host's dialogs and the start-up settings dialog on a real GTK under an Xvfb of this process (GTK
// keeps its display for the life of the process, so every test here shares one server). Each dialog is
// driven, once shown, through the toolkit's own calls as a user would drive it: tabs picked, list
// entries chosen, buttons clicked. Covered: tab pages (three tabs, the selected page shown and the
// others hidden, a page larger than the display area at its corner), the settings dialog's lists (every
// resolution and quality level the engine has), a cancel that quits and stores nothing, a confirmed
// choice that lands in the settings store and is what the start-up applies and reads back, and rebinding
// an input by a key pressed in the capture prompt (Escape binds itself on a key row and cancels on a
// joystick row, whose alternative cell is not edited).

#include "core/cmdline/CommandLine.h"
#include "core/startup/StartupCallbacks.h"
#include "gfx/device/DeviceGlobals.h"
#include "host/Dialogs.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "input/InputManager.h"
#include "input/KeyCodes.h"
#include "platform/EngineStages.h"
#include "platform/FrameFunction.h"
#include "platform/MainLoop.h"
#include "platform/MainWindow.h"
#include "platform/RegistrySettings.h"
#include "platform/ScreenManager.h"
#include "platform/SettingsDialog.h"
#include "platform/ShellServices.h"
#include "platform/Startup.h"
#include "platform/TabPages.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "support/WindowedStartupSteps.h"
#include "support/XvfbServer.h"
#include "system/ShellState.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Xvfb lists only its screen's own size: two more sizes are added to its output, as an administrator adds
// modes, so that the settings dialog has resolutions to choose between. The server drops a client's modes
// when the client leaves, so this connection stays open as long as the server runs.
Display* g_dialogTestModeOwner = nullptr;

bool dialogTestAddScreenModes(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    g_dialogTestModeOwner = display;
    if (display == nullptr) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    const bool hasOutput = resources != nullptr && resources->noutput > 0;
    const struct {
        unsigned int width;
        unsigned int height;
        char name[16];
    } sizes[] = {{800, 600, "800x600"}, {640, 480, "640x480"}};
    for (const auto& size : sizes) {
        if (!hasOutput) {
            break;
        }
        XRRModeInfo mode;
        std::memset(&mode, 0, sizeof(mode));
        mode.width = size.width;
        mode.height = size.height;
        mode.hTotal = size.width;
        mode.vTotal = size.height;
        mode.dotClock = static_cast<unsigned long>(size.width) * size.height * 60;
        char name[16];
        std::memcpy(name, size.name, sizeof(name));
        mode.name = name;
        mode.nameLength = static_cast<unsigned int>(std::strlen(name));
        XRRAddOutputMode(display, resources->outputs[0], XRRCreateMode(display, root, &mode));
    }
    XSync(display, False);
    if (resources != nullptr) {
        XRRFreeScreenResources(resources);
    }
    return hasOutput;
}

// The one display of this process's dialogs, alive until the process ends.
bool dialogTestUseDisplay() {
    static XvfbServer server;
    static HostTestScratch runtime;
    static const bool started = [] {
        if (!server.start() || !dialogTestAddScreenModes(server.name())) {
            return false;
        }
        ::setenv("DISPLAY", server.name().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        // No accessibility bus or desktop settings daemon: GTK runs on the bare X server.
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        return true;
    }();
    if (started) {
        ::setenv("DISPLAY", server.name().c_str(), 1);
    }
    return started && host::dialogToolkitAvailable();
}

// ---- a tabbed dialog of three pages ----

constexpr int32_t kTabTestDialogId = 501;
constexpr int32_t kTabTestTabsId = 10;
constexpr int32_t kTabTestPageIds[] = {502, 503, 504, 0};
constexpr const char* kTabTestLabels[] = {"First", "Second", "Third"};
constexpr host::DialogItemTemplate kTabTestItems[] = {
    {kTabTestTabsId, host::DialogItemKind::TabControl, 20, 20, 300, 200, "", 0},
    {host::IDOK, host::DialogItemKind::Button, 240, 240, 80, 30, "OK", 0},
};
constexpr host::DialogItemTemplate kTabTestPageItems[] = {
    {7, host::DialogItemKind::Text, 4, 4, 100, 20, "page", 0},
};
constexpr host::DialogTemplate kTabTestTemplates[] = {
    {kTabTestDialogId, "Tabs", 340, 290, kTabTestItems, 2},
    {502, "", 100, 60, kTabTestPageItems, 1},
    {503, "", 120, 80, kTabTestPageItems, 1},
    {504, "", 600, 500, kTabTestPageItems, 1}, // larger than the display area
};

TabPages g_tabTestPages;
struct TabTestSeen {
    int32_t tabs = 0;
    std::vector<std::string> labels;
    bool firstShownAlone = false;
    bool thirdShownAlone = false;
    int32_t indexAfterPick = -1;
    int32_t pageHandlerCalls = 0;
    host::DialogRect tabs0;
    host::DialogRect control;
    host::DialogRect large;
};
TabTestSeen g_tabTestSeen;

bool tabTestOnlyVisible(int32_t index) {
    for (int32_t i = 0; i < g_tabTestPages.pageCount; ++i) {
        if (host::isDialogWindowVisible(g_tabTestPages.page(i)) != (i == index)) {
            return false;
        }
    }
    return true;
}

host::LResult tabTestPageProc(TabPages*, host::DialogWindow, uint32_t, host::WParam, host::LParam) {
    ++g_tabTestSeen.pageHandlerCalls;
    return 0;
}

host::LResult tabTestDialogProc(host::DialogWindow dialog, uint32_t message, host::WParam wParam,
                                host::LParam lParam) {
    switch (message) {
    case host::WM_INITDIALOG:
        TabPages::create(&g_tabTestPages, host::dialogItem(dialog, kTabTestTabsId), kTabTestLabels,
                         kTabTestPageIds, 0, tabTestPageProc);
        return 1;
    case host::WM_NOTIFY:
        return TabPages::handleNotify(reinterpret_cast<const host::NotifyHeader*>(lParam));
    case host::WM_COMMAND:
        if (wParam == static_cast<host::WParam>(host::IDOK)) {
            g_tabTestPages.destroy();
            host::endDialog(dialog, host::IDOK);
        }
        return 1;
    default:
        return 0;
    }
}

void tabTestDrive(host::DialogWindow dialog, int32_t) {
    TabTestSeen& seen = g_tabTestSeen;
    host::DialogWindow tabs = host::dialogItem(dialog, kTabTestTabsId);
    seen.tabs = host::tabCount(tabs);
    for (int32_t i = 0; i < seen.tabs; ++i) {
        seen.labels.push_back(host::tabLabel(tabs, i));
    }
    seen.firstShownAlone = tabTestOnlyVisible(0);
    host::pickTab(tabs, 2);
    seen.indexAfterPick = g_tabTestPages.currentIndex;
    seen.thirdShownAlone = tabTestOnlyVisible(2);
    seen.tabs0 = host::tabItemRect(tabs, 0);
    seen.control = host::dialogWindowRect(tabs);
    seen.large = host::dialogWindowRect(g_tabTestPages.page(2));
    // A message to a page reaches the caller's page handler.
    host::sendDialogMessage(g_tabTestPages.page(1), host::WM_COMMAND, 7, 0);
    host::clickDialogButton(host::dialogItem(dialog, host::IDOK));
}

// ---- the settings dialog ----

enum class SettingsTestPlan { Cancel, Confirm, Rebind };
struct SettingsTestSeen {
    std::string title;
    std::vector<std::string> resolutions;
    std::vector<std::string> qualities;
    int32_t resolutionSelected = -2;
    int32_t qualitySelected = -2;
    bool windowedChecked = false;
    bool exclusiveVisible = true;
    int32_t monitors = 0;
    int32_t inputRows = 0;
    int32_t inputColumns = 0;
    std::string firstRowName;
    int32_t pickedResolution = -1;
    int32_t pickedQuality = -1;
};
SettingsTestPlan g_settingsTestPlan = SettingsTestPlan::Cancel;
SettingsTestSeen g_settingsTestSeen;

// The rebinding plan: the key pressed in each capture prompt, and what the prompts and the list showed.
struct RebindTestSeen {
    int32_t prompts = 0;
    std::string lastPrompt;
    bool dialogEnabledAfterCapture = false;
    std::string keyCell;
    std::string escapeAltCell;
    std::string joystickCellBefore;
    std::string joystickCellAfter;
    int32_t promptsAfterJoystickAltClick = -1;
};
uint32_t g_rebindTestKey = 0;
RebindTestSeen g_rebindTestSeen;
host::DialogWindow g_rebindTestDialog = nullptr;

// The rows of the input list: the first key row whose axis has a name, and the first joystick row.
void rebindTestFindRows(int32_t* keyRow, int32_t* joystickRow) {
    DynamicArray<SettingsInputRow> rows;
    InputManager* input = getInputManager();
    buildSettingsInputRows(input->axes, rows);
    *keyRow = -1;
    *joystickRow = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const InputAxis& axis = input->axes[static_cast<size_t>(rows[i].axisIndex)];
        if (axis.kind == kInputAxisKeys && *keyRow < 0 && !rows[i].negative) {
            *keyRow = static_cast<int32_t>(i);
        }
        if (axis.kind == kInputAxisJoystick && *joystickRow < 0) {
            *joystickRow = static_cast<int32_t>(i);
        }
    }
}

void rebindTestDrive(host::DialogWindow input) {
    RebindTestSeen& seen = g_rebindTestSeen;
    seen = RebindTestSeen{};
    int32_t keyRow = -1;
    int32_t joystickRow = -1;
    rebindTestFindRows(&keyRow, &joystickRow);
    ASSERT_GE(keyRow, 0);
    ASSERT_GE(joystickRow, 0);
    // A key row's primary cell takes the key pressed; Escape binds itself in the alternative cell.
    g_rebindTestKey = 'Q';
    host::activateListViewCell(input, keyRow, 1);
    seen.keyCell = host::listViewCell(input, keyRow, 1);
    seen.dialogEnabledAfterCapture = host::isDialogWindowEnabled(g_rebindTestDialog);
    g_rebindTestKey = host::VK_ESCAPE;
    host::activateListViewCell(input, keyRow, 2);
    seen.escapeAltCell = host::listViewCell(input, keyRow, 2);
    // Escape cancels a joystick capture; the alternative cell of a joystick row opens no prompt.
    seen.joystickCellBefore = host::listViewCell(input, joystickRow, 1);
    host::activateListViewCell(input, joystickRow, 1);
    seen.joystickCellAfter = host::listViewCell(input, joystickRow, 1);
    const int32_t prompts = seen.prompts;
    host::activateListViewCell(input, joystickRow, 2);
    seen.promptsAfterJoystickAltClick = seen.prompts - prompts;
}

void rebindTestOnPrompt(host::DialogWindow prompt) {
    ++g_rebindTestSeen.prompts;
    g_rebindTestSeen.lastPrompt = host::dialogWindowText(host::dialogItem(prompt, kSettingsPromptTextId));
    host::pressDialogKey(prompt, g_rebindTestKey);
}

host::DialogWindow settingsTestScreenItem(host::DialogWindow dialog, int32_t id) {
    auto* tabs = reinterpret_cast<TabPages*>(host::dialogUserData(host::dialogItem(dialog, kSettingsTabsId)));
    return tabs != nullptr ? tabs->pageItem(0, id) : nullptr;
}

void settingsTestDrive(host::DialogWindow dialog, int32_t templateId) {
    if (templateId == kSettingsCapturePromptId) {
        rebindTestOnPrompt(dialog);
        return;
    }
    if (templateId != kSettingsDialogId) {
        return;
    }
    SettingsTestSeen& seen = g_settingsTestSeen;
    seen = SettingsTestSeen{};
    seen.title = host::dialogWindowText(dialog);
    host::DialogWindow resolutions = settingsTestScreenItem(dialog, kSettingsResolutionListId);
    host::DialogWindow qualities = settingsTestScreenItem(dialog, kSettingsQualityListId);
    for (int32_t i = 0; i < host::dropDownCount(resolutions); ++i) {
        seen.resolutions.push_back(host::dropDownEntry(resolutions, i));
    }
    for (int32_t i = 0; i < host::dropDownCount(qualities); ++i) {
        seen.qualities.push_back(host::dropDownEntry(qualities, i));
    }
    seen.resolutionSelected = host::dropDownSelection(resolutions);
    seen.qualitySelected = host::dropDownSelection(qualities);
    seen.windowedChecked = host::dialogCheck(settingsTestScreenItem(dialog, kSettingsWindowedBoxId));
    seen.exclusiveVisible =
        host::isDialogWindowVisible(settingsTestScreenItem(dialog, kSettingsExclusiveBoxId));
    seen.monitors = host::dropDownCount(settingsTestScreenItem(dialog, kSettingsMonitorListId));
    host::DialogWindow tabs = host::dialogItem(dialog, kSettingsTabsId);
    host::pickTab(tabs, 1);
    auto* pages = reinterpret_cast<TabPages*>(host::dialogUserData(tabs));
    host::DialogWindow input = pages->pageItem(1, kSettingsInputListId);
    seen.inputRows = host::listViewRowCount(input);
    seen.inputColumns = host::listViewColumnCount(input);
    seen.firstRowName = host::listViewCell(input, 0, 0);
    if (g_settingsTestPlan == SettingsTestPlan::Rebind) {
        g_rebindTestDialog = dialog;
        rebindTestDrive(input);
        host::clickDialogButton(host::dialogItem(dialog, host::IDOK));
        return;
    }
    if (g_settingsTestPlan == SettingsTestPlan::Cancel) {
        host::clickDialogButton(host::dialogItem(dialog, host::IDCANCEL));
        return;
    }
    // Another resolution than the one selected (the last, or the first when the last is selected), the
    // lowest quality level, full screen off.
    const int32_t count = host::dropDownCount(resolutions);
    seen.pickedResolution = seen.resolutionSelected == count - 1 ? 0 : count - 1;
    host::setDropDownSelection(resolutions, seen.pickedResolution);
    seen.pickedQuality = 0;
    host::setDropDownSelection(qualities, seen.pickedQuality);
    host::setDialogCheck(pages->pageItem(0, kSettingsWindowedBoxId), true);
    host::clickDialogButton(host::dialogItem(dialog, host::IDOK));
}

} // namespace

TEST(DialogX11Test, ThreeTemplatesGiveThreeTabsAndPickingOneShowsItsPageAlone) {
    ASSERT_TRUE(dialogTestUseDisplay()) << "Xvfb or GTK could not be started";
    for (const host::DialogTemplate& t : kTabTestTemplates) {
        host::registerDialogTemplate(&t);
    }
    g_tabTestSeen = TabTestSeen{};
    host::setDialogShownHook(tabTestDrive);
    EXPECT_EQ(host::runModalDialog(kTabTestDialogId, nullptr, tabTestDialogProc, 0), host::IDOK);
    host::setDialogShownHook(nullptr);

    const TabTestSeen& seen = g_tabTestSeen;
    EXPECT_EQ(seen.tabs, 3);
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_TRUE(seen.firstShownAlone);
    EXPECT_EQ(seen.indexAfterPick, 2);
    EXPECT_TRUE(seen.thirdShownAlone);
    EXPECT_EQ(seen.pageHandlerCalls, 1);
    // The larger page keeps its size and sits at the display area's top-left corner.
    EXPECT_GT(seen.tabs0.height, 0);
    EXPECT_EQ(seen.large.width, 600);
    EXPECT_EQ(seen.large.height, 500);
    EXPECT_EQ(seen.large.x, seen.control.x + 4);
    EXPECT_EQ(seen.large.y, seen.control.y + seen.tabs0.height + 6);
    EXPECT_EQ(g_tabTestPages.pages, nullptr) << "destroyed with the dialog";
}

TEST(DialogX11Test, AnUnknownTemplateRunsNoDialog) {
    ASSERT_TRUE(dialogTestUseDisplay()) << "Xvfb or GTK could not be started";
    EXPECT_EQ(host::runModalDialog(4242, nullptr, tabTestDialogProc, 0), -1);
    EXPECT_EQ(host::createModelessDialog(4242, nullptr, tabTestDialogProc, 0), nullptr);
    EXPECT_EQ(host::loadDialogImage("/nonexistent/banner.bmp"), nullptr);
}

TEST(SettingsDialogX11Test, TheDialogListsEveryResolutionAndLevelAndAConfirmedChoiceIsWhatStartUpUses) {
    ASSERT_TRUE(dialogTestUseDisplay()) << "Xvfb or GTK could not be started";
    HostTestScratch scratch;
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());
    const std::string data = scratch / "data";
    const std::string build = std::string(VIREO_SAMPLE_BUILDER_PATH) + " " + data + " > /dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);

    runStartupCallbacks();
    ASSERT_NO_FATAL_FAILURE(startWindowedEngineOnNullDevice(data));
    ApplicationSettings* settings = getApplicationSettings();
    ASSERT_NE(settings, nullptr);
    settings->settingsDialogMode = kSettingsDialogAlways;
    GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    ASSERT_NE(levels, nullptr);
    DynamicArray<ScreenResolution> modes;
    getScreenManager()->getDisplayModes(modes, 0, 0);
    // Xvfb's RandR offers several sizes: the pick below is another one than the stored size.
    ASSERT_GE(modes.size(), 2u);
    const auto showDialog = getShellServices().showSettingsDialogIfRequested;
    ASSERT_NE(showDialog, nullptr);
    host::setDialogShownHook(settingsTestDrive);

    // Cancelled: start-up quits; the defaults are seeded and nothing else is written.
    g_settingsTestPlan = SettingsTestPlan::Cancel;
    EXPECT_FALSE(showDialog());
    EXPECT_EQ(getSettingInt(kScreenWidthSettingKey, -1), settings->defaultScreenWidth);
    EXPECT_EQ(getSettingInt(kQualityLevelSettingName, -1), levels->currentIndex);
    const SettingsTestSeen& seen = g_settingsTestSeen;
    EXPECT_EQ(seen.title, std::string(settings->productName.c_str()) + kSettingsTitleSuffix);
    ASSERT_EQ(seen.resolutions.size(), modes.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(seen.resolutions[i], formatResolutionEntry(modes[i]).c_str());
    }
    ASSERT_EQ(seen.qualities.size(), levels->levels.size());
    for (size_t i = 0; i < levels->levels.size(); ++i) {
        EXPECT_EQ(seen.qualities[i], levels->levels[i].name.c_str());
    }
    EXPECT_EQ(seen.qualitySelected, levels->currentIndex);
    EXPECT_GE(seen.resolutionSelected, 0);
    EXPECT_EQ(seen.windowedChecked, settings->defaultFullScreen == 0);
    EXPECT_FALSE(seen.exclusiveVisible);
    EXPECT_GE(seen.monitors, 1);
    DynamicArray<SettingsInputRow> rows;
    buildSettingsInputRows(getInputManager()->axes, rows);
    EXPECT_EQ(seen.inputRows, static_cast<int32_t>(rows.size()));
    EXPECT_EQ(seen.inputColumns, 3);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(seen.firstRowName,
              getInputManager()->axes[static_cast<size_t>(rows[0].axisIndex)].getDisplayName(false).c_str());

    // Confirmed: the choice is in the settings store, and the start-up's reads of it take it.
    g_settingsTestPlan = SettingsTestPlan::Confirm;
    EXPECT_TRUE(showDialog());
    host::setDialogShownHook(nullptr);
    ASSERT_GE(seen.pickedResolution, 0);
    EXPECT_NE(seen.pickedResolution, seen.resolutionSelected);
    const ScreenResolution& picked = modes[static_cast<size_t>(seen.pickedResolution)];
    EXPECT_EQ(getSettingInt(kScreenWidthSettingKey, -1), picked.width);
    EXPECT_EQ(getSettingInt(kScreenHeightSettingKey, -1), picked.height);
    EXPECT_EQ(getSettingInt(kFullScreenSettingKey, -1), 0);
    EXPECT_EQ(getSettingInt(kQualityLevelSettingName, -1), seen.pickedQuality);
    ASSERT_TRUE(applyStartupScreenSettings());
    EXPECT_EQ(getScreenManager()->getWidth(), picked.width);
    EXPECT_EQ(getScreenManager()->getHeight(), picked.height);
    EXPECT_FALSE(getScreenManager()->isFullScreen());
    levels->loadCurrentFromRegistry();
    EXPECT_EQ(levels->currentIndex, seen.pickedQuality);

    // Rebinding: a double click on a binding opens the capture prompt; the key pressed in it is the new
    // binding, shown in the list and stored.
    g_settingsTestPlan = SettingsTestPlan::Rebind;
    host::setDialogShownHook(settingsTestDrive);
    EXPECT_TRUE(showDialog());
    host::setDialogShownHook(nullptr);
    const RebindTestSeen& rebind = g_rebindTestSeen;
    EXPECT_EQ(rebind.prompts, 3);
    EXPECT_TRUE(rebind.dialogEnabledAfterCapture) << "the capture enables the dialog again";
    EXPECT_EQ(rebind.lastPrompt.rfind(kCaptureJoystickPromptText, 0), 0u) << rebind.lastPrompt;
    EXPECT_EQ(rebind.keyCell, keyCodeToName(keyNameToCode("q")).c_str());
    EXPECT_EQ(rebind.escapeAltCell, keyCodeToName(kCaptureCancelKey).c_str());
    EXPECT_EQ(rebind.joystickCellAfter, rebind.joystickCellBefore) << "Escape cancels a joystick capture";
    EXPECT_EQ(rebind.promptsAfterJoystickAltClick, 0);
    int32_t keyRow = -1;
    int32_t joystickRow = -1;
    rebindTestFindRows(&keyRow, &joystickRow);
    DynamicArray<SettingsInputRow> reboundRows;
    buildSettingsInputRows(getInputManager()->axes, reboundRows);
    const InputAxis& rebound =
        getInputManager()->axes[static_cast<size_t>(reboundRows[static_cast<size_t>(keyRow)].axisIndex)];
    EXPECT_EQ(rebound.positiveButton, keyNameToCode("q"));
    EXPECT_EQ(rebound.altPositiveButton, kCaptureCancelKey);
    String stored = rebound.name;
    stored.append(kBindingPositiveKeySuffix);
    EXPECT_EQ(std::string(getSettingString(stored.c_str(), String()).c_str()), "q");

    shutdownOnExit();
    host::closeWindowSystem();
    clearFrameHooks();
    parseCommandLine(0, nullptr);
    runShutdownCallbacks();
}

} // namespace vireo
