#pragma once
// What the bindings ask of the program shell, which lies above them: the application's scenes, folders and
// frame rate, scene loads, the disk cache and cached bundle downloads, the screen manager, the cursor,
// render plug-in events, screenshots, the per-user settings store and the machine's description. The shell
// installs the table at start-up (installShellBindingServices in the platform library) before the script
// runtime starts; every entry is then set. The records the two sides share (a scene to load, a screen
// resolution, a cache folder's summary) are declared here.
//
// Installed at start-up and read on the main thread: no lock.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/threads/Thread.h"

#include <cstdint>
#include <string_view>

namespace vireo {

class AsyncOperation;
class LoadRequest;
class Object;
class Texture2D;

// A scene the scripts asked for by name or build index: its data file, its dependency package and its index
// in the scene list (-1 for a scene of an opened content bundle).
struct SceneToLoad {
    String scenePath;
    String dependencyPath;
    int32_t sceneIndex = -1;
};

// The scene load modes.
enum SceneLoadMode : int32_t {
    kSceneLoadReplace = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadStartupData = 2,
    kSceneLoadContentBundleAsset = 3,
    kSceneLoadAdditiveAsync = 5,
    kSceneLoadResourcePath = 6,
};

struct ScreenResolution {
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

// One folder of the disk cache as scripts list it: its name (the last part of its path), the bytes it uses
// and the time its entries expire.
struct CacheFolderSummary {
    String name;
    int64_t usedBytes = 0;
    int64_t expiry = 0;
};

struct ShellBindingServices {
    // ---- the application ----
    int32_t (*currentSceneIndex)() = nullptr;
    String (*currentSceneName)() = nullptr;
    int32_t (*sceneCount)() = nullptr;
    bool (*isLoadingInBackground)() = nullptr;
    bool (*isRunInBackgroundEnabled)() = nullptr;
    void (*setRunInBackground)(bool enabled) = nullptr;
    int32_t (*targetFrameRate)() = nullptr;
    void (*setTargetFrameRate)(int32_t rate) = nullptr;
    int32_t (*userLanguageId)() = nullptr;
    ThreadPriority (*backgroundLoadingPriority)() = nullptr;
    bool (*setBackgroundLoadingPriority)(ThreadPriority level) = nullptr;
    // The game's folders as scripts see them.
    String (*dataFolderForScripts)() = nullptr;
    String (*dataSubfolderPath)() = nullptr;
    String (*temporaryCachePath)() = nullptr;
    String (*persistentDataPath)() = nullptr;

    // ---- scene loads ----
    // Index -1 looks the name up; false (with an error naming the scene) when no scene has a data file.
    bool (*resolveSceneToLoad)(std::string_view name, int32_t index, SceneToLoad& out) = nullptr;
    LoadRequest* (*queueSceneLoad)(const String& scenePath, const String& dependencyPath, int32_t sceneIndex,
                                   int32_t mode, bool synchronous) = nullptr;
    bool (*isScenePackageOpen)(std::string_view name) = nullptr;
    void (*keepObjectAcrossSceneLoad)(Object* object) = nullptr;

    // ---- the disk cache ----
    // The current folder's state; without a current folder the queries answer false or 0 and the setters
    // do nothing.
    bool (*clearCacheFolder)() = nullptr;
    int64_t (*cacheFreeBytes)() = nullptr;
    int64_t (*cacheMaximumBytes)() = nullptr;
    void (*setCacheMaximumBytes)(int64_t bytes) = nullptr;
    int64_t (*cacheUsedBytes)() = nullptr;
    int32_t (*cacheExpirationDelay)() = nullptr;
    void (*setCacheExpirationDelay)(int32_t seconds) = nullptr;
    bool (*isCacheReady)() = nullptr;
    bool (*isCachingEnabled)() = nullptr;
    void (*setCachingEnabled)(bool enabled) = nullptr;
    bool (*isCached)(std::string_view url, int32_t version) = nullptr;
    bool (*markCachedAsUsed)(std::string_view url, int32_t version) = nullptr;
    bool (*deleteCacheFolder)(std::string_view name) = nullptr;
    uint32_t (*cacheFolderCount)() = nullptr;
    void (*cacheFolderSummary)(uint32_t index, CacheFolderSummary& out) = nullptr;
    // A new cached bundle download (kind kAsyncOperationCachedBundleDownload) with one reference, and its
    // report that a call does not apply to it.
    AsyncOperation* (*newCachedBundleDownload)(const char* url, int32_t version, uint32_t crc) = nullptr;
    void (*reportCachedBundleUnsupported)(AsyncOperation* download) = nullptr;

    // ---- the screen manager ----
    bool (*hasScreen)() = nullptr;
    ScreenResolution (*screenResolution)() = nullptr;
    // Appends the display modes (the desktop's refresh rate where the modes have several).
    void (*listResolutions)(DynamicArray<ScreenResolution>& out) = nullptr;
    void (*requestScreenResolution)(int32_t width, int32_t height, bool fullScreen,
                                    int32_t refreshRate) = nullptr;
    bool (*isCursorVisible)() = nullptr;
    void (*setCursorVisible)(bool visible) = nullptr;
    bool (*isCursorLocked)() = nullptr;
    void (*setCursorLocked)(bool locked) = nullptr;
    int32_t (*screenWidth)() = nullptr;
    int32_t (*screenHeight)() = nullptr;
    float (*screenDpi)() = nullptr;
    bool (*isFullScreen)() = nullptr;
    void (*requestFullScreen)(bool fullScreen) = nullptr;
    uint32_t (*screenOrientationFlags)() = nullptr;
    void (*setScreenOrientationFlag)(uint32_t mask, bool on) = nullptr;
    int32_t (*screenOrientationB)() = nullptr;
    void (*setScreenOrientationB)(int32_t value) = nullptr;
    int32_t (*screenOrientation)() = nullptr;
    void (*setScreenOrientation)(int32_t value) = nullptr;

    // ---- the cursor, render plug-ins and screenshots ----
    void (*setCursor)(Texture2D* texture, float hotX, float hotY, int32_t mode) = nullptr;
    void (*issueRenderPluginEvent)(int32_t eventId) = nullptr;
    void (*requestScreenshot)(const char* path, int32_t superSize) = nullptr;

    // ---- the per-user settings store ----
    bool (*hasSetting)(const char* key) = nullptr;
    void (*deleteSetting)(const char* key) = nullptr;
    int32_t (*deleteAllSettings)() = nullptr;
    bool (*setSettingInt)(const char* key, int32_t value) = nullptr;
    bool (*setSettingFloat)(const char* key, float value) = nullptr;
    bool (*setSettingString)(const char* key, std::string_view value) = nullptr;
    int32_t (*getSettingInt)(const char* key, int32_t defaultValue) = nullptr;
    float (*getSettingFloat)(const char* key, float defaultValue) = nullptr;
    String (*getSettingString)(const char* key, const String& defaultValue) = nullptr;

    // ---- the machine ----
    int32_t (*processorCount)() = nullptr;
    int32_t (*physicalMemoryMB)() = nullptr;
    String (*deviceModel)() = nullptr;
    String (*computerName)() = nullptr;
    String (*deviceUniqueIdentifier)() = nullptr;
    String (*operatingSystemText)() = nullptr;
    String (*processorName)() = nullptr;
};

// Copies the table; null clears it.
void setShellBindingServices(const ShellBindingServices* services);
const ShellBindingServices& getShellBindingServices();

} // namespace vireo
