#include "platform/ProgramServices.h"

#include "audio/AudioManager.h"
#include "audio/AudioModuleInterface.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ScriptObjectHooks.h"
#include "core/paths/PathUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsRequirements.h"
#include "gfx/direct3d/d3d11/D3D11BuiltinPrograms.h"
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/direct3d/d3d9/D3D9BuiltinPrograms.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "gfx/opengl/gles/GlesEglContext.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles2/EglContext.h"
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "gfx/shaders/CapturePasses.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/Texture.h"
#include "input/InputDeviceManager.h"
#include "input/InputEventQueue.h"
#include "input/InputManager.h"
#include "input/TextInput.h"
#include "input/WindowMessageInput.h"
#include "math/ModuleInterfaceSlots.h"
#include "network/NetworkFrameUpdate.h"
#include "network/NetworkManager.h"
#include "particles/ParticleUpdate.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "platform/ApplicationFolders.h"
#include "platform/AssetCollection.h"
#include "platform/ContentBundleServices.h"
#include "platform/CursorManager.h"
#include "platform/ProceduralTextureHooks.h"
#include "platform/ProgramGuiServices.h"
#include "platform/ScreenManager.h"
#include "platform/Screenshot.h"
#include "platform/SettingsDialog.h"
#include "platform/ShellBindingTable.h"
#include "platform/ShellServices.h"
#include "platform/SplashScreen.h"
#include "render/CameraRendering.h"
#include "render/CaptureTextures.h"
#include "resources/BackgroundLoader.h"
#include "resources/BuiltinResources.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ManagedRuntimeLibrary.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptRuntime.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/ApplicationBindings.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/CameraBindings.h"
#include "scripting/bindings/ComputeBindings.h"
#include "scripting/bindings/DiskCacheBindings.h"
#include "scripting/bindings/InputBindings.h"
#include "scripting/bindings/InputEventBindings.h"
#include "scripting/bindings/LightBindings.h"
#include "scripting/bindings/MaterialBindings.h"
#include "scripting/bindings/MathBindings.h"
#include "scripting/bindings/MeshBindings.h"
#include "scripting/bindings/PropertyBlockBindings.h"
#include "scripting/bindings/RandomBindings.h"
#include "scripting/bindings/RenderingBindings.h"
#include "scripting/bindings/ScreenBindings.h"
#include "scripting/bindings/SystemInfoBindings.h"
#include "scripting/bindings/TextureBindings.h"
#include "scripting/bindings/WebRequestBindings.h"
#include "system/CrashFilter.h"
#include "system/FileSystem.h"
#include "system/ShellState.h"

#include <algorithm>

namespace vireo {

namespace {

// The OpenGL ES devices render into the screen manager's window; their program cache lives below the
// per-user data folder (known once the project's settings are read, so it is asked for at creation).
void prepareProgramGlesDevice() {
    setEglMainWindowProvider([]() -> host::WindowHandle {
        ScreenManager* screen = getScreenManager();
        return screen != nullptr ? screen->getWindow() : 0;
    });
    setGlesProgramCacheDataPath(getPersistentDataPath());
    setEglActivationSuppressionByte(&g_shellState.activationSuppressed);
}

GraphicsDevice* createProgramGles2Device(bool) {
    prepareProgramGlesDevice();
    return createGLES2GraphicsDevice();
}

GraphicsDevice* createProgramGles3Device(bool) {
    prepareProgramGlesDevice();
    return createGLES3GraphicsDevice();
}

FrameStats g_lastProgramFrameStats;
bool g_programFrameStatsLogged = false;

bool programFrameCountsDiffer(const FrameStats& a, const FrameStats& b) {
    return a.drawCalls != b.drawCalls || a.batches != b.batches || a.primitives != b.primitives ||
           a.vertices != b.vertices;
}

// ---- input

// The game view is the whole client area at one game pixel per client pixel, as tall as the screen.
bool programInputGameView(GameViewPlacement* out) {
    ScreenManager* screen = getScreenManager();
    if (screen == nullptr || screen->getHeight() <= 0) {
        return false;
    }
    *out = GameViewPlacement{0, 0, 1.0f, 1.0f, screen->getHeight()};
    return true;
}

bool programInputIsFullScreen() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr && screen->isFullScreen();
}

void programInputPushEvent(const InputEvent& event) {
    getInputEventQueue().pushUnlessIgnored(event);
}

// The device manager drops what it collected since the last transfer (the shell resets the input
// manager's own state itself).
void programInputResetDeviceKeys() {
    if (InputDeviceManager* devices = getInputDeviceManager()) {
        devices->update(true);
    }
}

// The frame resets the key and axis state at its end when text entry became focused during it.
bool programInputResetPending() {
    const InputManager* input = getInputManager();
    return input != nullptr && input->isTextEntryFocused();
}

void programInputClearEvents() {
    getInputEventQueue().clear();
}

void installProgramInputServices(ShellServices& services) {
    services.hasInputDeviceManager = hasInputDeviceManager;
    services.createInputDeviceManager = initializeInputDevices;
    services.attachInputDeviceManager = rebindInputWindow;
    services.updateInputDevices = updateInputDevices;
    services.resetInputDeviceKeys = programInputResetDeviceKeys;
    services.destroyInputDeviceManager = shutdownInputDevices;
    // The window's activation: input is transferred only while the window has the focus.
    services.setInputCaptureMode = activateInputDevices;
    services.clearInputCaptureMode = deactivateInputDevices;
    services.suppressMouseTrails = suppressMouseTrails;
    services.handleInputWindowMessage = handleInputWindowMessage;
    services.dispatchInputEvent = dispatchInputEvent;
    services.handleImeComposition = handleImeComposition;
    services.isInputResetPending = programInputResetPending;
    // The window messages fill the event queue; it holds one frame's events.
    services.clearInputEvents = programInputClearEvents;

    InputShellServices input{};
    input.getGameView = programInputGameView;
    input.isFullScreen = programInputIsFullScreen;
    input.pushInputEvent = programInputPushEvent;
    setInputShellServices(&input);
}

} // namespace

void renderProgramCameras() {
    // Shaders whose programs failed in the last frame draw as the default shader from this one on.
    applyQueuedDefaultFallbacks();
    const FrameStats stats = renderCamerasForFrame();
    if (!g_programFrameStatsLogged || programFrameCountsDiffer(stats, g_lastProgramFrameStats)) {
        logFrameDrawCounts(stats);
        g_programFrameStatsLogged = true;
    }
    g_lastProgramFrameStats = stats;
}

const FrameStats& getLastProgramFrameStats() {
    return g_lastProgramFrameStats;
}

namespace {

void* programScriptRootDomain() {
    return isScriptRuntimeLibraryLoaded() ? getManagedRuntimeApi().getRootDomain() : nullptr;
}

void programAttachScriptThread(void* domain) {
    attachRuntimeThread(static_cast<ManagedDomain*>(domain));
}

void programDetachScriptThread() {
    if (ManagedThread* thread = getManagedRuntimeApi().getCurrentThread()) {
        detachRuntimeThread(thread);
    }
}

// The managed runtime of the running program: the bindings are registered as the runtime starts, the
// core's wrapper hooks go over it once it is bound, and scripts' native libraries come from the data
// folder's plug-in folder.
bool programLoadScriptRuntime(const StringVector& searchPaths, const String& configurationFolder,
                              const String& libraryPath, const char* logPath) {
    installScriptBindingRegistration();
    installShellBindingServices();
    if (!loadScriptRuntimeLibrary(searchPaths, configurationFolder, libraryPath, logPath, 0)) {
        return false;
    }
    installScriptObjectHooks();
    setScriptNativeLibraryFolder(joinPath(getDataFolderPath().view(), kNativePluginFolderName));
    // The loader's worker reads script components, whose binding makes managed objects: it runs attached
    // to the root domain.
    BackgroundLoaderServices loader = getBackgroundLoaderServices();
    loader.getRuntimeRootDomain = programScriptRootDomain;
    loader.attachRuntimeThread = programAttachScriptThread;
    loader.detachRuntimeThread = programDetachScriptThread;
    setBackgroundLoaderServices(loader);
    return true;
}

void programUnloadScriptRuntime() {
    BackgroundLoaderServices loader = getBackgroundLoaderServices();
    loader.getRuntimeRootDomain = nullptr;
    loader.attachRuntimeThread = nullptr;
    loader.detachRuntimeThread = nullptr;
    setBackgroundLoaderServices(loader);
    setScriptObjectHooks(nullptr);
    unloadScriptRuntimeLibrary();
}

// The quit's shutdown of the runtime's script state, when a runtime was started.
void programShutdownScriptManager() {
    if (isScriptRuntimeLibraryLoaded()) {
        shutdownScriptRuntime();
        // The coroutine objects finalized during the shutdown let go of their records.
        drainCoroutineManagedReleases();
    }
}

// ---- script assemblies

constexpr char kAssemblyFileProblemFormat[] = "The script assembly '%s' %s";
constexpr char kAssemblyRefusedFormat[] =
    "The script assembly '%s' could not be loaded: the script runtime refused it, so it is damaged or is not "
    "an assembly";

bool programIsNamedAssembly(const ScriptManager& scripts, size_t index) {
    return index < scripts.assemblyNames.size() && !scripts.assemblyNames[index].empty();
}

// The failure result for a failed assembly of that index.
int32_t programAssemblyFailure(size_t index) {
    return index < static_cast<size_t>(kFirstProjectAssemblyIndex) ? kReloadEngineAssemblyFailed
                                                                   : kReloadProjectAssemblyFailed;
}

// Looks at every named assembly's file before the runtime reads any: a missing file would be skipped
// silently, and a named pipe would block the reader.
int32_t programCheckAssemblyFiles(const ScriptManager& scripts) {
    int32_t result = kReloadSucceeded;
    for (size_t i = 0; i < scripts.assemblyNames.size(); ++i) {
        if (!programIsNamedAssembly(scripts, i)) {
            continue;
        }
        const String path = scripts.assemblyPath(static_cast<int32_t>(i));
        const String problem = describeFileProblem(path.view());
        if (!problem.empty()) {
            addStartupError(kAssemblyFileProblemFormat, toAbsolutePath(path.view()).c_str(), problem.c_str());
            result = std::max(result, programAssemblyFailure(i));
        }
    }
    return result;
}

// After a failed reload: the assemblies the runtime refused. A failed engine assembly stops the reload
// before the others are tried, so only it is named then.
void programReportRefusedAssemblies(const ScriptManager& scripts, int32_t result) {
    const size_t end = result == kReloadEngineAssemblyFailed ? static_cast<size_t>(kFirstProjectAssemblyIndex)
                                                             : scripts.assemblyNames.size();
    for (size_t i = 0; i < end; ++i) {
        if (programIsNamedAssembly(scripts, i) &&
            (i >= scripts.images.size() || scripts.images[i] == nullptr)) {
            const String path = scripts.assemblyPath(static_cast<int32_t>(i));
            addStartupError(kAssemblyRefusedFormat, toAbsolutePath(path.view()).c_str());
        }
    }
}

void installProgramScriptServices(ShellServices& services) {
    services.loadScriptRuntime = programLoadScriptRuntime;
    services.unloadScriptRuntime = programUnloadScriptRuntime;
    services.loadScriptAssemblies = loadProgramScriptAssemblies;
    services.shutdownScriptManager = programShutdownScriptManager;
}

} // namespace

int32_t loadProgramScriptAssemblies() {
    ScriptManager* scripts = getScriptManager();
    if (scripts == nullptr || !isScriptRuntimeLibraryLoaded()) {
        return kReloadSucceeded;
    }
    if (const int32_t missing = programCheckAssemblyFiles(*scripts); missing != kReloadSucceeded) {
        return missing;
    }
    const int32_t result = scripts->reloadAssemblies();
    logPrintf("Loaded the script assemblies: %s\n", result == kReloadSucceeded ? "all"
                                                    : result == kReloadProjectAssemblyFailed
                                                        ? "a project assembly failed"
                                                        : "the engine assembly failed");
    if (result != kReloadSucceeded) {
        programReportRefusedAssemblies(*scripts, result);
    }
    return result;
}

namespace {

void programReleaseUnusedRenderTargets(int32_t frames) {
    if (RenderTargetPool* pool = getRenderTargetPool()) {
        pool->collectUnused(frames);
    }
}

} // namespace

namespace {

// The built-in package's shader of that name, when the package holds one.
Shader* programFindBuiltinShader(const char* name) {
    BuiltinResourceIndex* index = getBuiltinResourceIndex();
    Object* found = index != nullptr ? index->find(Shader::kClassId, name) : nullptr;
    return found != nullptr && isDerivedFrom(found->getClassId(), Shader::kClassId)
               ? static_cast<Shader*>(found)
               : nullptr;
}

// Before the devices' class callbacks run: the passes' program back ends of the OpenGL family and the
// devices' program factory over them, the values that captured command lists read from the shaders'
// sheets, the capture passes' screen copies, the drawn clear, and the recompile of every shader when a
// device reset loses the programs.
void programCreateShaderDefaults() {
    installOpenGLShaderBackEnds();
    installD3D9ShaderBackEnd();
    installD3D11ShaderBackEnd();
    // The built-in shaders' Direct3D 11 programs, before the first built-in source is built.
    installD3D11BuiltinPrograms();
    // And their Direct3D 9 programs.
    installD3D9BuiltinPrograms();
    installGpuProgramFactory();
    installShaderCapturePropertySource();
    installCapturePassRunner();
    setClearShaderHooks({getClearShaderPassCount, applyClearShaderPass});
    static DeviceResourceReloaders reloaders;
    reloaders.rebuildAllShaderPrograms = reloadAllShaders;
    setDeviceResourceReloaders(&reloaders);
    setBuiltinShaderFinder(programFindBuiltinShader);
}

void programLoadDefaultShader() {
    getDefaultShader();
}

// After the update lists and before the cameras: every visible skinned renderer is skinned for the frame.
void programSkinVisibleRenderers() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device != nullptr && device->isValidState()) {
        skinVisibleRenderers(false, nullptr);
    }
}

// The audio module's hooks in the frame loop: pause (movies and camera images pause with the sound; a
// script plays them again), the fixed-step and per-frame updates (with the video textures'), the scene
// change (the video textures stop and their device textures are made again, so a movie of the scene that
// goes does not run on) and, at quit, the engine's close (which also finishes a WAV file written in place of
// a sound device).
void installProgramAudioServices(ShellServices& services) {
    services.setAudioPaused = [](bool paused) {
        if (AudioModuleInterface* audio = getAudioModuleInterface()) {
            audio->pause(paused);
            if (paused) {
                audio->pauseVideoTextures();
            }
        }
    };
    services.audioStopAllSounds = [] {
        if (AudioModuleInterface* audio = getAudioModuleInterface()) {
            audio->stopAndReloadVideoTextures();
        }
    };
    services.audioFixedUpdate = [] {
        if (AudioModuleInterface* audio = getAudioModuleInterface()) {
            audio->fixedUpdate();
        }
    };
    // Once a frame the sound, then the video textures (movies decode and upload their due frames).
    services.audioUpdate = [] {
        if (AudioModuleInterface* audio = getAudioModuleInterface()) {
            audio->frameUpdate();
            audio->updateVideoTextures();
        }
    };
    services.audioShutdown = [] {
        if (AudioManager* manager = getAudioManager()) {
            manager->closeEngine();
        }
    };
}

} // namespace

void installProgramServices() {
    ShellServices services = getShellServices();
    services.renderAllCameras = renderProgramCameras;
    services.updateRendererLists = programSkinVisibleRenderers;
    services.updateParticleSystems = startParticleUpdate;
    services.postUpdateParticleSystems = finishParticleUpdate;
    services.updateLegacyEmitters = updateAllSimpleEmitters;
    services.updateFrameManager = updateNetworkManagerOfFrame;
    services.updateProceduralTextures = updateProceduralTexturesOfFrame;
    services.collectUnusedAssets = collectUnusedAssets;
    services.notifyManagerOfQuit = notifyNetworkManagerOfQuit;
    services.processPendingScreenshot = processPendingScreenshot;
    services.waitForImageWriter = waitForImageWriter;
    services.describeMissingGraphicsRequirements = describeMissingGraphicsRequirementsOfCurrentDevice;
    services.createRenderTargetPool = createRenderTargetPool;
    services.destroyRenderTargetPool = destroyRenderTargetPool;
    services.releaseUnusedRenderTargets = programReleaseUnusedRenderTargets;
    services.releaseAllRenderTargets = releaseAllRenderTargets;
    services.createShaderDefaults = programCreateShaderDefaults;
    services.loadDefaultShader = programLoadDefaultShader;
    services.shutdownShaderSystem = shutdownShaderSystem;
    services.showSettingsDialogIfRequested = showSettingsDialogIfRequested;
    registerGraphicsBackEnd(kRendererOpenGLES2, &createProgramGles2Device);
    registerGraphicsBackEnd(kRendererOpenGLES3, &createProgramGles3Device);
    installProgramInputServices(services);
    installProgramScriptServices(services);
    installContentBundleServices(services);
    installSplashServices(services);
    installCursorServices(services);
    installProgramGuiServices(services);
    installProgramAudioServices(services);
    g_programFrameStatsLogged = false;
    g_lastProgramFrameStats = FrameStats();
    setShellServices(&services);
}

} // namespace vireo
