#pragma once
// What the application shell calls in the subsystems above it, or in those that are not part of the
// program yet: audio, the input device manager, the GUI, textures and the splash screen, shaders and
// materials, renderers and cameras, particles, scripts, screenshots, the cursor manager and a few more.
// Each owner installs its functions when it comes up; an absent function (null) is an absent service and
// the shell skips the call (a query answers false, 0 or nothing).
//
// Installed at start-up and read on the main thread: no lock.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo {

class LoadRequest;
class Object;
class PendingObjectList;

struct ShellServices {
    // ---- the audio module ----
    // Pause (true) or resume (false), the fixed-step and per-frame updates, the shutdown at quit, the call
    // after rendering and the stop of every sound at a scene change.
    void (*setAudioPaused)(bool paused) = nullptr;
    void (*audioFixedUpdate)() = nullptr;
    void (*audioUpdate)() = nullptr;
    void (*audioShutdown)() = nullptr;
    void (*audioPostRender)() = nullptr;
    void (*audioStopAllSounds)() = nullptr;

    // ---- the input device manager ----
    bool (*hasInputDeviceManager)() = nullptr;
    void (*createInputDeviceManager)(host::WindowHandle window) = nullptr;
    void (*attachInputDeviceManager)(host::WindowHandle window) = nullptr;
    // Polls the devices; paused tells whether the application state is 2.
    void (*updateInputDevices)(bool paused) = nullptr;
    // The device manager forgets its pressed-key state (the input manager's part is the shell's own).
    void (*resetInputDeviceKeys)() = nullptr;
    // Stops its device notifications, stops and deletes it.
    void (*destroyInputDeviceManager)() = nullptr;
    void (*setInputCaptureMode)() = nullptr;
    void (*clearInputCaptureMode)() = nullptr;
    // The system's mouse trails: off while full screen, restored otherwise.
    void (*suppressMouseTrails)(host::WindowHandle window, bool fullScreen) = nullptr;
    // The window-message input handling of the main window.
    host::LResult (*handleInputWindowMessage)(host::WindowHandle window, uint32_t message,
                                              host::WParam wParam, host::LParam lParam,
                                              bool* handled) = nullptr;
    void (*dispatchInputEvent)(host::WindowHandle window, uint32_t message, host::WParam wParam,
                               host::LParam lParam) = nullptr;
    host::LResult (*handleImeComposition)(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                          host::LParam lParam, bool* handled) = nullptr;
    // True when the input manager asked, during this frame, for its key and axis state to be reset.
    bool (*isInputResetPending)() = nullptr;

    // ---- GUI and UI canvas ----
    void (*createGuiRoots)() = nullptr;
    void (*destroyGuiRoots)() = nullptr;
    void (*releaseAllGuiCaches)() = nullptr;
    // The GUI caches not used for more than 5 frames.
    void (*releaseUnusedGuiCaches)() = nullptr;
    void (*runGuiInputPass)() = nullptr;
    // The flag of the GUI state that the frame hands to the script frame method.
    bool (*getGuiStateFlag)() = nullptr;
    void (*repaintGui)() = nullptr;
    void (*clearInputEvents)() = nullptr;
    // The GUI's default font (null: none). When absent the font is not even looked up.
    void (*setGuiDefaultFont)(Object* font) = nullptr;

    // ---- textures, render targets and the splash screen ----
    void (*createRenderTargetPool)() = nullptr;
    void (*destroyRenderTargetPool)() = nullptr;
    // Pooled render textures not used for more than frames frames.
    void (*releaseUnusedRenderTargets)(int32_t frames) = nullptr;
    void (*releaseAllRenderTargets)() = nullptr;
    void (*drawFrameOverlays)() = nullptr;
    bool (*shouldShowSplash)() = nullptr;
    void (*startSplashTimer)() = nullptr;
    bool (*isSplashFinished)() = nullptr;
    void (*drawSplashScreen)(bool full) = nullptr;
    bool (*isSplashLoadDeferred)() = nullptr;
    void (*armSplashDeferredLoad)() = nullptr;
    void (*updateSplashDeferredLoad)() = nullptr;

    // ---- shaders and materials ----
    void (*createShaderDefaults)() = nullptr;
    void (*loadDefaultShader)() = nullptr;
    void (*shutdownShaderSystem)() = nullptr;
    // Empty when the device meets the engine's requirements, else the text to show.
    String (*describeMissingGraphicsRequirements)() = nullptr;
    void (*endFrameForMaterials)() = nullptr;
    void (*releaseMaterialDeviceStates)() = nullptr;
    void (*forgetTemporaryRenderTextures)() = nullptr;

    // ---- renderers and cameras ----
    void (*updateSceneVisibility)() = nullptr;
    void (*endFrameSceneVisibility)() = nullptr;
    // The render-queue registry's two end-of-frame steps, in this order.
    void (*finishQueuedRenderables)() = nullptr;
    void (*releaseQueuedRenderables)() = nullptr;
    void (*updateRendererLists)() = nullptr;
    void (*renderAllCameras)() = nullptr;

    // ---- particles ----
    void (*updateParticleSystems)() = nullptr;
    void (*postUpdateParticleSystems)() = nullptr;
    void (*updateLegacyEmitters)() = nullptr;

    // ---- managers of the manager table ----
    // The physics manager's reset after a scene or start-up data install.
    void (*resetPhysicsState)(int32_t flag) = nullptr;
    // The per-frame operation and the quit notice of managers 13 and 14.
    void (*updateFrameManager)(Object* manager) = nullptr;
    void (*notifyManagerOfQuit)(Object* manager) = nullptr;
    // Merges the lightmaps of an additively loaded scene's lightmap table into the running one and offsets
    // the pending renderers' lightmap indices.
    void (*mergeAdditiveLightmaps)(Object* lightmapTable, PendingObjectList& pending) = nullptr;
    // The package paths of a content bundle; false when the bundle is in neither form.
    bool (*getContentBundlePackagePaths)(Object* bundle, StringVector& paths) = nullptr;
    // The unused-asset collection after a scene install.
    void (*collectUnusedAssets)(bool includeManaged) = nullptr;

    // ---- scripts and the managed runtime ----
    // The start-up's loading of the managed runtime library (search paths, configuration folder, library
    // path, log path or null) and its unloading at the end.
    bool (*loadScriptRuntime)(const StringVector& searchPaths, const String& configurationFolder,
                              const String& libraryPath, const char* logPath) = nullptr;
    void (*unloadScriptRuntime)() = nullptr;
    // The script manager's load of the engine and project assemblies, once the managers exist.
    int32_t (*loadScriptAssemblies)() = nullptr;
    void (*shutdownScriptManager)() = nullptr;
    // The script method that every frame calls with two integers, and the display-list method.
    void (*invokeScriptFrameMethod)(int32_t first, int32_t second) = nullptr;
    void (*announceDisplaysToScripts)(const int32_t* indices, int32_t count) = nullptr;
    // A full collection of the managed heap.
    void (*collectManagedGarbage)() = nullptr;
    // The render plug-ins: the resolver the managed runtime calls for a native library (the path it
    // should load, or null), and the device event told to every plug-in (the result of the last one).
    const char* (*resolveNativeLibraryForScripts)(const char* libraryName) = nullptr;
    int32_t (*notifyRenderPluginsOfDeviceEvent)(void* nativeDevice, int32_t rendererType,
                                                int32_t event) = nullptr;

    // ---- other services ----
    void (*updateProceduralTextures)() = nullptr;
    void (*updateAllStreamedArchives)() = nullptr;
    // Gives back the web requests whose script objects were finalized since the last frame.
    void (*releaseQueuedWebRequests)() = nullptr;
    void (*processPendingScreenshot)() = nullptr;
    void (*waitForImageWriter)() = nullptr;
    void (*startHardwareSurvey)() = nullptr;
    void (*releaseHardwareSurvey)() = nullptr;
    void (*destroyCursorManager)() = nullptr;
    void (*drawSoftwareCursor)() = nullptr;
    // True when the set-cursor message was consumed.
    bool (*handleCursorMessage)(uint32_t message) = nullptr;
    // The system cursor: its clip released and the cursor shown (tear-down and crash report).
    void (*releaseCursorClip)() = nullptr;
    // The cursor's position on the screen and the window under it; false when it cannot be read.
    bool (*getCursorScreenPosition)(int32_t& x, int32_t& y, host::WindowHandle& windowUnderCursor) = nullptr;
    // The start-up settings dialog: false when the user cancelled it.
    bool (*showSettingsDialogIfRequested)() = nullptr;
    // The optional frame-pacing module: false when frame time must not advance.
    bool (*mayFrameTimeAdvance)() = nullptr;
    // Called with 1 before and 0 after each deferred present.
    void (*presentNotification)(int32_t phase) = nullptr;
};

// Copies the table; null installs the empty one.
void setShellServices(const ShellServices* services);
const ShellServices& getShellServices();

// Functions that other subsystems hang on moments of the shell, in a fixed table of lists addressed by
// index: 0 a scene was loaded in place of the current one, 1 fired by no event (the animation module
// subscribes), 2 the current scene's objects were destroyed, 5 the graphics systems have started; 3 and 4
// stay empty. Each list has kHookListCapacity slots, called in slot order; an empty slot is null.
inline constexpr int kHookListCapacity = 6;
inline constexpr int kGlobalHookListCount = 6;
inline constexpr int kHookListSceneLoaded = 0;
inline constexpr int kHookListAnimation = 1;
inline constexpr int kHookListSceneObjectsDestroyed = 2;
inline constexpr int kHookListAfterGraphicsStartup = 5;
struct HookList {
    using Function = void (*)();
    Function functions[kHookListCapacity] = {};

    // Stores the function in the first empty slot and returns the slot; kHookListCapacity (nothing stored)
    // when every slot is taken. A function may be added twice.
    int add(Function function);
    // Clears every slot that holds the function.
    void remove(Function function);
    // Empties every slot (tests).
    void clear();
    void invokeAll() const;
};
struct GlobalHookLists {
    GlobalHookLists() = default;
    GlobalHookLists(const GlobalHookLists&) = delete;
    // Copies the lists (the named members keep pointing at this table's own lists).
    GlobalHookLists& operator=(const GlobalHookLists& other) {
        for (int i = 0; i < kGlobalHookListCount; ++i) {
            lists[i] = other.lists[i];
        }
        return *this;
    }

    HookList lists[kGlobalHookListCount];
    HookList& sceneLoaded = lists[kHookListSceneLoaded];
    HookList& sceneUnloaded = lists[kHookListSceneObjectsDestroyed];
    HookList& afterGraphics = lists[kHookListAfterGraphicsStartup];

    HookList& operator[](int index) { return lists[index]; }
};
GlobalHookLists& getGlobalHookLists();

} // namespace vireo
