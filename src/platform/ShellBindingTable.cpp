#include "platform/ShellBindingTable.h"

#include "core/paths/PathUtilities.h"
#include "platform/ApplicationFolders.h"
#include "platform/ApplicationServices.h"
#include "platform/CachedBundleDownload.h"
#include "platform/CursorManager.h"
#include "platform/DiskCache.h"
#include "platform/FrameFunction.h"
#include "platform/MainLoop.h"
#include "platform/RegistrySettings.h"
#include "platform/RenderPlugins.h"
#include "platform/SceneActivation.h"
#include "platform/ScreenManager.h"
#include "platform/Screenshot.h"
#include "platform/SystemInformation.h"
#include "platform/SystemLanguage.h"
#include "scripting/bindings/ShellBindingServices.h"

namespace vireo {

namespace {

// ---- the disk cache's current folder ----

DiskCacheFolder* shellBindingCacheFolder() {
    return getDiskCache().getCurrentFolder();
}

bool shellBindingClearCacheFolder() {
    DiskCacheFolder* folder = shellBindingCacheFolder();
    return folder != nullptr && folder->clear();
}

int64_t shellBindingCacheFreeBytes() {
    DiskCacheFolder* folder = shellBindingCacheFolder();
    return folder != nullptr ? folder->getFreeBytes() : 0;
}

int64_t shellBindingCacheMaximumBytes() {
    DiskCacheFolder* folder = shellBindingCacheFolder();
    return folder != nullptr ? folder->getMaximumBytes() : 0;
}

void shellBindingSetCacheMaximumBytes(int64_t bytes) {
    if (DiskCacheFolder* folder = shellBindingCacheFolder()) {
        folder->setMaximumBytes(bytes);
    }
}

int64_t shellBindingCacheUsedBytes() {
    DiskCacheFolder* folder = shellBindingCacheFolder();
    return folder != nullptr ? folder->getUsedBytes() : 0;
}

int32_t shellBindingCacheExpirationDelay() {
    DiskCacheFolder* folder = shellBindingCacheFolder();
    return folder != nullptr ? folder->getExpirationDelay() : 0;
}

void shellBindingSetCacheExpirationDelay(int32_t seconds) {
    if (DiskCacheFolder* folder = shellBindingCacheFolder()) {
        folder->setExpirationDelay(seconds);
    }
}

bool shellBindingIsCacheReady() {
    DiskCacheFolder* folder = shellBindingCacheFolder();
    return folder != nullptr && folder->isReady();
}

uint32_t shellBindingCacheFolderCount() {
    return static_cast<uint32_t>(getCacheFolderList().size());
}

void shellBindingCacheFolderSummary(uint32_t index, CacheFolderSummary& out) {
    DiskCacheFolder* folder = getCacheFolderList()[index];
    out.name = pathFileName(folder->getPath().view());
    out.usedBytes = folder->getUsedBytes();
    out.expiry = folder->getExpiry();
}

AsyncOperation* shellBindingNewCachedBundleDownload(const char* url, int32_t version, uint32_t crc) {
    return new CachedBundleDownload(url, version, crc);
}

void shellBindingReportCachedBundleUnsupported(AsyncOperation* download) {
    static_cast<CachedBundleDownload*>(download)->reportUnsupported();
}

// ---- the screen manager ----

ScreenManager& shellBindingScreen() {
    return *getScreenManager();
}

ShellBindingServices shellBindingTable() {
    ShellBindingServices s;
    s.currentSceneIndex = getCurrentSceneIndex;
    s.currentSceneName = getCurrentSceneName;
    s.sceneCount = getSceneCount;
    s.isLoadingInBackground = isLoadingInBackground;
    s.isRunInBackgroundEnabled = isRunInBackgroundEnabled;
    s.setRunInBackground = setRunInBackground;
    s.targetFrameRate = getTargetFrameRate;
    s.setTargetFrameRate = setTargetFrameRate;
    s.userLanguageId = getUserLanguageId;
    s.backgroundLoadingPriority = getBackgroundLoadingPriority;
    s.setBackgroundLoadingPriority = setBackgroundLoadingPriority;
    s.dataFolderForScripts = getDataFolderForScripts;
    s.dataSubfolderPath = getDataSubfolderPath;
    s.temporaryCachePath = getTemporaryCachePath;
    s.persistentDataPath = getPersistentDataPath;

    s.resolveSceneToLoad = resolveSceneToLoad;
    s.queueSceneLoad = queueSceneLoad;
    s.isScenePackageOpen = isScenePackageOpen;
    s.keepObjectAcrossSceneLoad = keepObjectAcrossSceneLoad;

    s.clearCacheFolder = shellBindingClearCacheFolder;
    s.cacheFreeBytes = shellBindingCacheFreeBytes;
    s.cacheMaximumBytes = shellBindingCacheMaximumBytes;
    s.setCacheMaximumBytes = shellBindingSetCacheMaximumBytes;
    s.cacheUsedBytes = shellBindingCacheUsedBytes;
    s.cacheExpirationDelay = shellBindingCacheExpirationDelay;
    s.setCacheExpirationDelay = shellBindingSetCacheExpirationDelay;
    s.isCacheReady = shellBindingIsCacheReady;
    s.isCachingEnabled = [] { return getDiskCache().isCachingEnabled(); };
    s.setCachingEnabled = [](bool enabled) { getDiskCache().setCachingEnabled(enabled); };
    s.isCached = [](std::string_view url, int32_t version) { return getDiskCache().isCached(url, version); };
    s.markCachedAsUsed = [](std::string_view url, int32_t version) {
        return getDiskCache().markAsUsed(url, version);
    };
    s.deleteCacheFolder = deleteCacheFolder;
    s.cacheFolderCount = shellBindingCacheFolderCount;
    s.cacheFolderSummary = shellBindingCacheFolderSummary;
    s.newCachedBundleDownload = shellBindingNewCachedBundleDownload;
    s.reportCachedBundleUnsupported = shellBindingReportCachedBundleUnsupported;

    s.hasScreen = [] { return getScreenManager() != nullptr; };
    s.screenResolution = [] { return shellBindingScreen().getCurrentResolution(); };
    s.listResolutions = [](DynamicArray<ScreenResolution>& out) {
        if (ScreenManager* screen = getScreenManager()) {
            screen->getDisplayModes(out, 0, 0);
        }
    };
    s.requestScreenResolution = [](int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) {
        shellBindingScreen().requestResolutionFromScript(width, height, fullScreen, refreshRate);
    };
    s.isCursorVisible = [] { return shellBindingScreen().isCursorVisible(); };
    s.setCursorVisible = [](bool visible) { shellBindingScreen().setCursorVisible(visible); };
    s.isCursorLocked = [] { return shellBindingScreen().isCursorLocked(); };
    s.setCursorLocked = [](bool locked) { shellBindingScreen().setCursorLocked(locked); };
    s.screenWidth = [] { return shellBindingScreen().getWidth(); };
    s.screenHeight = [] { return shellBindingScreen().getHeight(); };
    s.screenDpi = [] { return shellBindingScreen().getScreenDpi(); };
    s.isFullScreen = [] { return shellBindingScreen().isFullScreen(); };
    s.requestFullScreen = [](bool fullScreen) {
        shellBindingScreen().requestFullScreenFromScript(fullScreen);
    };
    s.screenOrientationFlags = [] { return shellBindingScreen().orientationFlags; };
    s.setScreenOrientationFlag = [](uint32_t mask, bool on) {
        shellBindingScreen().setOrientationFlag(mask, on);
    };
    s.screenOrientationB = [] { return shellBindingScreen().getOrientationB(); };
    s.setScreenOrientationB = [](int32_t value) { shellBindingScreen().setOrientationB(value); };
    s.screenOrientation = [] { return shellBindingScreen().getOrientationValue(); };
    s.setScreenOrientation = [](int32_t value) { shellBindingScreen().setOrientationValue(value); };

    s.setCursor = setCursor;
    s.issueRenderPluginEvent = issueRenderPluginEvent;
    s.requestScreenshot = requestScreenshot;

    s.hasSetting = hasSetting;
    s.deleteSetting = deleteSetting;
    s.deleteAllSettings = deleteAllSettings;
    s.setSettingInt = setSettingInt;
    s.setSettingFloat = setSettingFloat;
    s.setSettingString = setSettingString;
    s.getSettingInt = getSettingInt;
    s.getSettingFloat = getSettingFloat;
    s.getSettingString = getSettingString;

    s.processorCount = [] { return static_cast<int32_t>(getProcessorCount()); };
    s.physicalMemoryMB = [] { return static_cast<int32_t>(getPhysicalMemoryMB()); };
    s.deviceModel = getDeviceModel;
    s.computerName = getComputerName;
    s.deviceUniqueIdentifier = getDeviceUniqueIdentifier;
    s.operatingSystemText = getOperatingSystemDescription;
    s.processorName = getProcessorName;
    return s;
}

} // namespace

void installShellBindingServices() {
    const ShellBindingServices services = shellBindingTable();
    setShellBindingServices(&services);
}

} // namespace vireo
