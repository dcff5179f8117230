#include "platform/Startup.h"

#include "core/Version.h"
#include "core/cmdline/CommandLine.h"
#include "core/containers/StringVector.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/PathUtilities.h"
#include "core/startup/CpuFeatures.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "host/DriverShaderCache.h"
#include "host/PointerInput.h"
#include "host/Window.h"
#include "platform/ApplicationFolders.h"
#include "platform/ApplicationServices.h"
#include "platform/CommandLineOptions.h"
#include "platform/CrashReporter.h"
#include "platform/DisplayMonitors.h"
#include "platform/EngineStages.h"
#include "platform/HardwareReport.h"
#include "platform/MainLoop.h"
#include "platform/MainWindow.h"
#include "platform/NetworkGameStart.h"
#include "platform/PlatformScreenManager.h"
#include "platform/PlatformServices.h"
#include "platform/ProcessStartup.h"
#include "platform/ProgramServices.h"
#include "platform/RegistrySettings.h"
#include "platform/RenderPlugins.h"
#include "platform/SceneActivation.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "resources/settings/SettingsServices.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptManager.h"
#include "system/CallStackTracer.h"
#include "system/CrashFilter.h"
#include "system/CrashText.h"
#include "system/FileSystem.h"
#include "system/ShellState.h"
#include "system/TextEncoding.h"
#include "system/WideString.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr char kStartupLineFormat[] = "Vireo: data folder '%s', log file '%s'\n";
constexpr char kStartupDriverCacheOffFormat[] =
    "Graphics driver: its shader cache is turned off, since %s (its cache there would end the program)\n";
constexpr char kStartupLogLinkRefusedFormat[] =
    "Vireo: the log file '%s' is a symbolic link, which is not followed; the log goes to standard output\n";
constexpr char kShutdownLine[] = "Vireo: shut down\n";
// The line of a log copy that failed: this, the target's path, then kLogCopyFailedEnd.
constexpr char kLogCopyFailedStart[] = "The log could not be copied into '";
constexpr char kLogCopyFailedEnd[] = "'\n";
// The crash report's identification texts and the description of the log in its file list.
constexpr char kCrashReportProductText[] = "Vireo";
constexpr char kCrashReportLogDescription[] = "Log file";

// ---- the main window's view of the shell -----------------------------------------------------------------

GraphicsDevice* startupDevice() {
    return getGraphicsDevice();
}

const MainWindowServices& startupMainWindowServices() {
    static const MainWindowServices services = [] {
        MainWindowServices s{};
        s.getApplicationState = getApplicationState;
        s.setApplicationState = setApplicationState;
        s.requestQuit = requestQuit;
        s.requestQuitFromWindow = requestQuitFromWindow;
        s.shutdownOnExit = shutdownOnExit;
        s.announceApplicationFocus = announceApplicationFocus;
        s.addStartupError = [](const char* message) { addStartupError("%s", message); };
        s.showStartupErrorsAndExit = showStartupErrorsAndExit;
        s.formatSystemErrorMessage = [](int32_t code, char* buffer, size_t capacity) {
            if (capacity == 0) {
                return;
            }
            const String text = formatSystemErrorMessage(code);
            const size_t length = std::min(text.size(), capacity - 1);
            std::memcpy(buffer, text.c_str(), length);
            buffer[length] = '\0';
        };
        s.hasScreenManager = [] { return getScreenManager() != nullptr; };
        s.attachWindowToScreenManager = [](host::WindowHandle window) {
            ScreenManager* screen = getScreenManager();
            return screen != nullptr && screen->attachWindow(window);
        };
        s.getScreenManagerWindow = [] {
            ScreenManager* screen = getScreenManager();
            return screen != nullptr ? screen->getWindow() : host::WindowHandle(0);
        };
        s.isFullScreen = [] {
            ScreenManager* screen = getScreenManager();
            return screen != nullptr && screen->isFullScreen();
        };
        s.setFullScreen = [](bool fullScreen) {
            if (ScreenManager* screen = getScreenManager()) {
                screen->setFullScreen(fullScreen);
            }
        };
        s.setCursorActive = [](bool active) {
            if (ScreenManager* screen = getScreenManager()) {
                screen->setCursorActive(active);
            }
        };
        s.getScreenWidth = [] {
            ScreenManager* screen = getScreenManager();
            return screen != nullptr ? screen->getWidth() : 0;
        };
        s.getScreenHeight = [] {
            ScreenManager* screen = getScreenManager();
            return screen != nullptr ? screen->getHeight() : 0;
        };
        s.resizeToWindowSize = [](int32_t width, int32_t height) {
            if (ScreenManager* screen = getScreenManager()) {
                screen->resizeToWindowSize(width, height);
            }
        };
        // The input and cursor services are read when called: their owners install them after start-up.
        s.handleInputWindowMessage = [](host::WindowHandle window, uint32_t message, host::WParam wParam,
                                        host::LParam lParam, bool* handled) -> host::LResult {
            const auto handle = getShellServices().handleInputWindowMessage;
            return handle != nullptr ? handle(window, message, wParam, lParam, handled) : 0;
        };
        s.dispatchInputEvent = [](host::WindowHandle window, uint32_t message, host::WParam wParam,
                                  host::LParam lParam) {
            if (const auto dispatch = getShellServices().dispatchInputEvent) {
                dispatch(window, message, wParam, lParam);
            }
        };
        s.handleImeComposition = [](host::WindowHandle window, uint32_t message, host::WParam wParam,
                                    host::LParam lParam, bool* handled) -> host::LResult {
            const auto handle = getShellServices().handleImeComposition;
            return handle != nullptr ? handle(window, message, wParam, lParam, handled) : 0;
        };
        s.setInputCaptureMode = [] {
            if (const auto set = getShellServices().setInputCaptureMode) {
                set();
            }
        };
        s.clearInputCaptureMode = [] {
            if (const auto clear = getShellServices().clearInputCaptureMode) {
                clear();
            }
        };
        s.handleCursorMessage = [](uint32_t message) {
            const auto handle = getShellServices().handleCursorMessage;
            return handle != nullptr && handle(message);
        };
        s.hasGraphicsDevice = [] { return startupDevice() != nullptr; };
        s.getRendererType = [] {
            GraphicsDevice* device = startupDevice();
            return device != nullptr ? device->rendererType : kRendererNull;
        };
        s.beginDeviceFrame = [] {
            if (GraphicsDevice* device = startupDevice(); device != nullptr && device->inFrame == 0) {
                device->beginFrame();
            }
        };
        s.isDeviceValid = [] {
            GraphicsDevice* device = startupDevice();
            return device != nullptr && device->isValidState();
        };
        s.finishQueuedRenderables = [] {
            if (const auto finish = getShellServices().finishQueuedRenderables) {
                finish();
            }
        };
        s.releaseQueuedRenderables = [] {
            if (const auto release = getShellServices().releaseQueuedRenderables) {
                release();
            }
        };
        s.repaintGui = [] {
            if (const auto repaint = getShellServices().repaintGui) {
                repaint();
            }
        };
        s.drawSoftwareCursor = [] {
            if (const auto draw = getShellServices().drawSoftwareCursor) {
                draw();
            }
        };
        s.endDeviceFrame = [] {
            if (GraphicsDevice* device = startupDevice()) {
                device->endFrame();
            }
        };
        s.presentLastFrame = [] {
            if (GraphicsDevice* device = startupDevice()) {
                device->present();
            }
        };
        s.drawSplashScreen = [](bool full) {
            if (const auto draw = getShellServices().drawSplashScreen) {
                draw(full);
            }
        };
        return s;
    }();
    return services;
}

bool startupHasGraphicsDevice() {
    return hasGraphicsDevice();
}

void startupDeviceStartupError(const char* text) {
    addStartupError("%s", text);
}

int32_t startupDirect3D11Setting() {
    const ApplicationSettings* settings = getApplicationSettings();
    return settings == nullptr ? -1 : (settings->preferDirect3D11 != 0 ? 1 : 0);
}

bool startupApplyPendingWindowChange() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr && screen->applyPendingChanges();
}

void startupCall(void (*function)()) {
    if (function != nullptr) {
        function();
    }
}

// The log file's path. Nothing is deleted: opening the log empties a regular file (a fresh log for every
// run) and writes into a device as it is. A symbolic link in the data folder's place of the log is not
// followed: a data folder comes from outside, and the link could name any file of the user's.
String startupChooseLogFile(const String& dataFolder) {
    String path;
    if (!hasCommandLineFlag(String(kOptionNoLog))) {
        const String given = getCommandLineOptionValue(String(kOptionLogFile));
        if (hasCommandLineFlag(String(kOptionLogFile)) && !given.empty()) {
            path = given;
        } else {
            path = joinPath(dataFolder.view(), g_shellState.defaultLogFileName.view());
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                logPrintf(kStartupLogLinkRefusedFormat, path.c_str());
                path.clear();
            }
        }
    }
    return setLogFilePath(path);
}

// Before any thread or device starts: the driver reads its switch when it loads.
void startupGuardDriverShaderCache() {
    const String reason = host::disableDriverShaderCacheWhenUnwritable();
    if (!reason.empty()) {
        logPrintf(kStartupDriverCacheOffFormat, reason.c_str());
    }
}

// The command line's screen values become the user's settings.
void startupStoreRequestedScreenValues() {
    const ShellState& shell = g_shellState;
    if (shell.requestedScreenWidth > 0) {
        setSettingInt(kScreenWidthSettingKey, shell.requestedScreenWidth);
    }
    if (shell.requestedScreenHeight > 0) {
        setSettingInt(kScreenHeightSettingKey, shell.requestedScreenHeight);
    }
    if (shell.requestedQualityLevel >= 0) {
        setSettingInt(kQualityLevelSettingName, shell.requestedQualityLevel);
    }
}

void startupReleaseCursorClip() {
    host::clipCursor(nullptr);
    host::showCursor(true);
}

void startupAttachInput() {
    const ShellServices& services = getShellServices();
    const host::WindowHandle window = g_shellState.mainWindow;
    if (services.hasInputDeviceManager == nullptr || !services.hasInputDeviceManager()) {
        if (services.createInputDeviceManager != nullptr) {
            services.createInputDeviceManager(window);
        }
    } else if (services.attachInputDeviceManager != nullptr) {
        services.attachInputDeviceManager(window);
    }
}

// The hardware report goes out once the graphics device has started; its request is given back after the
// main loop.
HardwareReportHolder g_startupHardwareReport;

void startupSendHardwareReport() {
    sendHardwareReport(g_startupHardwareReport);
}

} // namespace

void installShellServiceTables() {
    installProgramServices();
    if (getShellServices().releaseCursorClip == nullptr) {
        ShellServices services = getShellServices();
        services.releaseCursorClip = startupReleaseCursorClip;
        setShellServices(&services);
    }
    setMainWindowServices(&startupMainWindowServices());
    setScreenManagerFactory(createPlatformScreenManager);
    installPlatformSettingsServices();
    setGraphicsDevicePresenceQuery(startupHasGraphicsDevice);
    GraphicsDevicePlatformServices device = getGraphicsDevicePlatformServices();
    device.addStartupError = startupDeviceStartupError;
    device.getDirect3D11Setting = startupDirect3D11Setting;
    device.applyPendingWindowChange = startupApplyPendingWindowChange;
    setGraphicsDevicePlatformServices(&device);
    installRenderPluginServices();
    getGlobalHookLists().afterGraphics.add(startupSendHardwareReport);
}

void callOptionalSystemFunction() {
    void* module = ::dlopen(kOptionalSystemModule, RTLD_LAZY | RTLD_NOLOAD);
    if (module == nullptr) {
        return;
    }
    using SystemFunction = int (*)();
    if (auto function = reinterpret_cast<SystemFunction>(::dlsym(module, kOptionalSystemFunction))) {
        function();
    }
    ::dlclose(module);
}

bool checkProcessorFeatures(const CpuFeatures& features) {
    if (features.hasSse2 != 0) {
        return true;
    }
    addStartupError("%s", kProcessorErrorText);
    return false;
}

String findDataFolderFor(const String& executablePath) {
    String candidate = pathWithoutExtension(executablePath.view());
    candidate += kDataFolderSuffix;
    if (isRegularFile(joinPath(candidate.view(), kStartupDataFileName).view())) {
        return candidate;
    }
    candidate = joinPath(pathDirectory(executablePath.view()).view(), kFallbackDataFolderName);
    if (isRegularFile(joinPath(candidate.view(), kStartupDataFileName).view())) {
        return candidate;
    }
    return String();
}

String findDataFolder() {
    return findDataFolderFor(getExecutablePath());
}

namespace {

// Where the crash copies the log from, set when crash handling is installed (the copy itself runs inside
// the signal handler, which may not build paths).
String g_crashLogSource;

} // namespace

void copyLogToCrashFolder(const String& crashFolder) {
    startupCall(getShellServices().releaseCursorClip);
    writeLogTextFromSignalHandler(kCrashLogLine, sizeof(kCrashLogLine) - 1);
    static char target[4096];
    static char line[4096 + sizeof(kLogCopyFailedStart) + sizeof(kLogCopyFailedEnd)];
    // The folder's path ends in its separator.
    CrashText(target).text(crashFolder.c_str()).text(g_shellState.defaultLogFileName.c_str());
    if (!copyFileInSignalHandler(g_crashLogSource.c_str(), target)) {
        CrashText failed(line);
        failed.text(kLogCopyFailedStart).text(target).text(kLogCopyFailedEnd);
        writeLogTextFromSignalHandler(failed.c_str(), failed.size());
    }
}

bool applyStartupScreenSettings() {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        levels->awake(0);
    }
    const ApplicationSettings* settings = getApplicationSettings();
    ScreenManager* screen = getScreenManager();
    if (screen == nullptr) {
        return false;
    }
    const int32_t defaultWidth = settings != nullptr ? settings->defaultScreenWidth : 1024;
    const int32_t defaultHeight = settings != nullptr ? settings->defaultScreenHeight : 768;
    const int32_t defaultFullScreen = settings != nullptr ? settings->defaultFullScreen : 0;
    int32_t width = getSettingInt(kScreenWidthSettingKey, defaultWidth);
    int32_t height = getSettingInt(kScreenHeightSettingKey, defaultHeight);
    const bool fullScreen = getSettingInt(kFullScreenSettingKey, defaultFullScreen) != 0;
    const bool nativeByDefault = settings != nullptr && settings->switch10 != 0;
    if (fullScreen && nativeByDefault &&
        (!hasSetting(kScreenWidthSettingKey) || !hasSetting(kScreenHeightSettingKey))) {
        host::WindowRect desktop{};
        if (host::getWindowRect(host::getDesktopWindow(), &desktop)) {
            width = desktop.right - desktop.left;
            height = desktop.bottom - desktop.top;
        }
    }
    const bool result = screen->setResolution(width, height, fullScreen, 0);
    screen->setCursorVisible(true);
    return result;
}

namespace {

// Before the command line is read.
void startupRequireProcessorFeatures() {
    if (!checkProcessorFeatures(g_cpuFeatures)) {
        showStartupErrorsAndExit(kProcessorErrorHeading);
    }
}

// The data folder, or the end of the start-up with a message that names the executable.
String startupRequireDataFolder(const String& executablePath) {
    setDataFolderPath(findDataFolder().view());
    const String dataFolder = getDataFolderPath();
    if (dataFolder.empty()) {
        const String name = pathWithoutExtension(pathFileName(executablePath.view()).view());
        addStartupError("%s%s%s", kDataFolderErrorFirstText, name.c_str(), kDataFolderErrorSecondText);
        showStartupErrorsAndExit(kDataFolderErrorHeading);
    }
    return dataFolder;
}

// The managed runtime from the data folder's runtime folder, the assemblies folder searched first.
void startupLoadScriptRuntime(const String& dataFolder, const String& logPath) {
    const auto load = getShellServices().loadScriptRuntime;
    if (load == nullptr) {
        return;
    }
    StringVector searchPaths;
    searchPaths.pushBack(joinPath(dataFolder.view(), kAssembliesFolderName));
    const String runtimeFolder = findScriptRuntimeSubfolder();
    searchPaths.pushBack(runtimeFolder);
    String configurationFolder = runtimeFolder;
    configurationFolder += kRuntimeConfigurationSuffix;
    String libraryPath = runtimeFolder;
    libraryPath += kRuntimeLibrarySuffix;
    if (!load(searchPaths, configurationFolder, libraryPath, logPath.empty() ? nullptr : logPath.c_str())) {
        showStartupErrorsAndExit(kScriptRuntimeErrorHeading);
    }
    // Call stacks name the managed methods that no module covers.
    const ManagedRuntimeApi& api = getManagedRuntimeApi();
    if (api.describeCodeAddress != nullptr && api.freeText != nullptr) {
        setCodeAddressDescriber(api.describeCodeAddress, api.freeText);
    }
}

// The project's single-instance setting: another instance that holds the name ends this one.
void startupHandOffIfSingleInstance(const String& executablePath) {
    const ApplicationSettings* settings = getApplicationSettings();
    if (settings != nullptr && settings->forceSingleInstance != 0 &&
        handOffToRunningInstance(executablePath)) {
        showStartupErrorsAndExit(kSingleInstanceErrorHeading);
    }
}

// A headless run has a hidden window and the null renderer, whatever the renderer options say.
HeadlessWindowHolder* startupCreateHeadlessWindow() {
    getGraphicsStartupSettings().requestedRendererType = kRendererNull;
    WideString title;
    if (const ApplicationSettings* settings = getApplicationSettings()) {
        utf8ToWideString(settings->productName.c_str(), settings->productName.size(), title);
    }
    HeadlessWindowHolder* window = createHeadlessWindow(title.c_str());
    if (window == nullptr) {
        showStartupErrorsAndExit(kHeadlessWindowErrorHeading);
    }
    ScreenManager* screen = getScreenManager();
    if (screen == nullptr || !screen->attachWindow(window->window)) {
        showStartupErrorsAndExit(kHeadlessWindowErrorHeading);
    }
    return window;
}

// The hidden window stands in for the main window, so the headless frame has the main window's first
// size: the cameras render into it and a screenshot reads it back (black on the null device). Nothing is
// stored in the per-user settings.
void startupSizeHeadlessFrame() {
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setScreenSize(kMainWindowInitialWidth, kMainWindowInitialHeight);
    }
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->setScreenRect(Rect{0.0f, 0.0f, static_cast<float>(kMainWindowInitialWidth),
                                     static_cast<float>(kMainWindowInitialHeight)});
    }
}

// The script assemblies load once every manager exists and before any scene does; a game whose scripts
// cannot be loaded does not run.
void startupLoadScriptAssemblies() {
    const auto load = getShellServices().loadScriptAssemblies;
    if (load != nullptr && load() != kReloadSucceeded) {
        showStartupErrorsAndExit(kScriptAssembliesErrorHeading);
    }
}

// The windowed run's preparation of the screen: the settings dialog (false when the user cancelled it),
// the command line's screen values, input, the display list and the screen mode.
bool startupPrepareWindowedScreen() {
    const ShellServices& services = getShellServices();
    if (services.showSettingsDialogIfRequested != nullptr && !services.showSettingsDialogIfRequested()) {
        return false;
    }
    startupStoreRequestedScreenValues();
    startupAttachInput();
    announceDisplaysToScripts();
    if (!applyStartupScreenSettings()) {
        showStartupErrorsAndExit(kScreenModeErrorHeading);
    }
    if (services.suppressMouseTrails != nullptr) {
        ScreenManager* screen = getScreenManager();
        if (screen != nullptr && screen->isFullScreen()) {
            services.suppressMouseTrails(g_shellState.mainWindow, true);
        }
    }
    return true;
}

// The start-up data now, or once the splash screen has run its time.
void startupLoadStartupDataOrStartSplash() {
    ShellState& shell = g_shellState;
    const ShellServices& services = getShellServices();
    if (!shell.headless && services.shouldShowSplash != nullptr && services.shouldShowSplash()) {
        shell.splashActive = true;
        startupCall(services.startSplashTimer);
        return;
    }
    shell.splashActive = false;
    if (!loadStartupData()) {
        showStartupErrorsAndExit(kFirstSceneErrorHeading);
    }
    announceApplicationState();
    startNetworkGameOfCommandLine();
}

void startupRunMainLoop(HeadlessWindowHolder*& headlessWindow, int showCommand) {
    ShellState& shell = g_shellState;
    if (!shell.headless) {
        if (ScreenManager* screen = getScreenManager()) {
            screen->setCursorActive(true);
        }
    }
    shell.playerActive = true;
    if (shell.headless) {
        runMainLoop();
        destroyHeadlessWindow(headlessWindow);
        headlessWindow = nullptr;
    } else {
        host::showWindow(shell.mainWindow, showCommand);
        runMainLoop();
    }
    releaseHeldRequest(g_startupHardwareReport);
}

// The crash report once the log file is chosen, and the shell's filter over it, which logs the call stack
// before it asks the report for its folder.
CrashReporter* startupInstallCrashHandling(const String& logPath) {
    const String programFolder = getExecutableFolder();
    CrashReporter* reporter = VIREO_NEW(CrashReporter, kMemLabelDefault, nullptr, kCrashReportProductText,
                                        getVersionString(), programFolder.c_str());
    // The copy comes from the data folder even when the command line chose another log path.
    g_crashLogSource = joinPath(getDataFolderPath().view(), g_shellState.defaultLogFileName.view());
    reporter->setPreReportCallback(&copyLogToCrashFolder, isBatchMode());
    reporter->install();
    reporter->addFile(logPath.c_str(), kCrashReportLogDescription);
    installUnhandledExceptionFilter();
    return reporter;
}

void startupTearDown(CrashReporter* reporter) {
    startupCall(getShellServices().releaseCursorClip);
    shutdownOnExit();
    setCodeAddressDescriber(nullptr, nullptr);
    startupCall(getShellServices().unloadScriptRuntime);
    // Windows still open (a main window whose loop ended on a quit from the frame) go with the window system.
    host::closeWindowSystem();
    logPrintf(kShutdownLine);
    closeLogFile();
    // The shell's filter stays until the process ends; it finds no report once this one is gone.
    VIREO_DELETE(reporter, kMemLabelDefault);
}

// Everything between the process's early set-up and its late shut-down. Everything it holds is gone when it
// returns, before the memory manager is torn down.
void runApplicationSteps(uintptr_t instance, int argumentCount, char** arguments, int showCommand) {
    ShellState& shell = g_shellState;
    shell.applicationInstance = instance;
    shell.defaultLogFileName = kDefaultLogFileName;
    shell.runtimeFolderName = kRuntimeFolderName;
    installShellServiceTables();

    startupRequireProcessorFeatures();
    parseCommandLine(argumentCount, arguments);
    if (!applyCommandLineOptions()) {
        return;
    }
    const String executablePath = getExecutablePath();
    const String dataFolder = startupRequireDataFolder(executablePath);
    const String logPath = startupChooseLogFile(dataFolder);
    // The user's own paths, named from the folder the program was started in when they lie inside it.
    logPrintf(kStartupLineFormat, toWorkingFolderRelativePath(dataFolder.view()).c_str(),
              toWorkingFolderRelativePath(logPath.view()).c_str());
    startupGuardDriverShaderCache();
    CrashReporter* crashReporter = startupInstallCrashHandling(logPath);
    startupLoadScriptRuntime(dataFolder, logPath);

    if (!initializeEngineWithDataFolder(dataFolder, dataFolder)) {
        showStartupErrorsAndExit(kEngineStartupHeading);
    }
    startupHandOffIfSingleInstance(executablePath);
    registerMainWindowClass(kMainWindowClassName, &mainWindowProc, kMainWindowClassStyle);
    HeadlessWindowHolder* headlessWindow = nullptr;
    if (shell.headless) {
        headlessWindow = startupCreateHeadlessWindow();
    } else {
        createMainWindow();
    }
    if (!startGraphics()) {
        showStartupErrorsAndExit(kEngineStartupHeading);
    }
    if (shell.headless) {
        startupSizeHeadlessFrame();
    }
    startupLoadScriptAssemblies();

    if (shell.headless || startupPrepareWindowedScreen()) {
        startupLoadStartupDataOrStartSplash();
        startupRunMainLoop(headlessWindow, showCommand);
    }
    startupTearDown(crashReporter);
}

} // namespace

int runApplication(uintptr_t instance, int argumentCount, char** arguments, int showCommand) {
    // Numbers are formatted the same whatever the user's locale.
    char previousLocale[512] = "";
    if (const char* current = std::setlocale(LC_ALL, nullptr);
        current != nullptr && std::strlen(current) < sizeof(previousLocale)) {
        std::strcpy(previousLocale, current);
    }
    std::setlocale(LC_NUMERIC, kNumericLocaleName);
    callOptionalSystemFunction();
    initializeProcessEarly();
    runApplicationSteps(instance, argumentCount, arguments, showCommand);
    int exitCode = firstSceneErrorsEndTheRun() ? kFirstSceneErrorsExitCode : 0;
    if (deviceFailureEndsTheRun()) {
        exitCode = kDeviceFailureExitCode;
    }
    if (previousLocale[0] != '\0') {
        std::setlocale(LC_ALL, previousLocale);
    }
    shutdownProcessLate();
    return exitCode;
}

} // namespace vireo
