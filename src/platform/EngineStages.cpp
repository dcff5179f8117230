#include "platform/EngineStages.h"

#include "core/containers/DynamicArray.h"
#include "core/jobs/JobQueue.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/paths/PathUtilities.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "platform/CoreClassRegistration.h"
#include "platform/D3D11Startup.h"
#include "platform/D3D9Startup.h"
#include "platform/DisplayMonitors.h"
#include "platform/GlBootstrap.h"
#include "platform/ProceduralTextureHooks.h"
#include "platform/SceneActivation.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "resources/BackgroundLoader.h"
#include "resources/BuiltinResources.h"
#include "resources/LoaderServices.h"
#include "resources/ResourceDatabase.h"
#include "resources/RuntimeOptions.h"
#include "system/CrashFilter.h"
#include "system/FileSystem.h"
#include "system/ShellState.h"
#include "world/components/ObjectDestruction.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerBase.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

namespace {

bool g_coreSystemsInitialized = false;
bool g_graphicsSystemsInitialized = false;

constexpr char kMissingMarkerFormat[] = "The data folder '%s' holds no start-up data file '%s'\n";
constexpr char kCoreStageFailedLine[] = "The engine's core systems could not be started\n";
constexpr char kEssentialManagersFailedFormat[] = "The start-up data could not be read: %s\n";
constexpr char kUnreadableStartupDataFormat[] =
    "The start-up data file '%s' could not be read: it is damaged or not a package this program reads";
constexpr char kGraphicsStageLine[] = "Starting the graphics systems\n";
constexpr char kGlobalManagersFailedFormat[] = "%s\n";

// The resource database serves the loader's integration and the scene activation the scene loads' hand-over;
// the unused-asset collection comes from above.
void engineStagesInstallLoaderServices() {
    installResourceLoaderServices();
    installSceneActivationServices();
    installProceduralTextureLoadHooks();
    if (getShellServices().collectUnusedAssets != nullptr) {
        BackgroundLoaderServices services = getBackgroundLoaderServices();
        services.collectUnusedAssets = getShellServices().collectUnusedAssets;
        setBackgroundLoaderServices(services);
    }
}

// Holds the database's lock (when there is a database) for the lifetime of the scope.
class EngineStagesDatabaseLock {
public:
    explicit EngineStagesDatabaseLock(ResourceDatabase* held) : database(held) {
        if (database != nullptr) {
            database->lock();
        }
    }
    ~EngineStagesDatabaseLock() {
        if (database != nullptr) {
            database->unlock();
        }
    }
    EngineStagesDatabaseLock(const EngineStagesDatabaseLock&) = delete;
    EngineStagesDatabaseLock& operator=(const EngineStagesDatabaseLock&) = delete;

private:
    ResourceDatabase* database;
};

void engineStagesCall(void (*function)()) {
    if (function != nullptr) {
        function();
    }
}

// A fresh list of every live object's id (ascending), so that each pass looks every object up again.
void engineStagesLiveIds(DynamicArray<int32_t>& ids) {
    ids.clear();
    findInstanceIdsOfClass(kObjectClassId, &ids, true);
}

bool engineStagesIsDerived(const Object& object, int32_t baseId) {
    return isDerivedFrom(object.getClassId(), baseId);
}

} // namespace

bool hasDontUnloadFlag(const Object& object) {
    return (object.getFlags() & kDontUnloadFlag) != 0;
}

void setDontUnloadFlag(Object& object, bool on) {
    constexpr uint32_t bit = kDontUnloadFlag >> kObjectInheritedFlagsShift;
    const uint32_t inherited = object.getInheritedFlags();
    object.storeInheritedFlags(on ? inherited | bit : inherited & ~bit);
}

void preloadNativePlugin() {
    const RuntimeOptions* options = getRuntimeOptions();
    if (options == nullptr || !options->getSwitch15()) {
        return;
    }
    const ShellServices& services = getShellServices();
    if (services.resolveNativeLibraryForScripts != nullptr) {
        services.resolveNativeLibraryForScripts(kPreloadedPluginLibraryName);
    }
    if (services.notifyRenderPluginsOfDeviceEvent != nullptr) {
        services.notifyRenderPluginsOfDeviceEvent(nullptr, kRendererNull, kPreloadDeviceEvent);
    }
}

bool initializeEngineWithDataFolder(const String& dataFolder, const String& baseFolder) {
    const String marker = joinPath(dataFolder.view(), kStartupDataFileName);
    if (!isRegularFile(marker.view())) {
        logPrintf(kMissingMarkerFormat, dataFolder.c_str(), kStartupDataFileName);
        return false;
    }
    createResourceDatabase();
    engineStagesInstallLoaderServices();
    setBaseFolder(baseFolder.view());
    registerBuiltinResourceFolders(baseFolder);

    if (!initializeCoreSystems()) {
        logPrintf(kCoreStageFailedLine);
        return false;
    }

    // A file that is there but does not open as a package says so, rather than lacking every manager.
    ResourceDatabase* database = getResourceDatabase();
    if (database != nullptr && database->packageForPath(kStartupDataFileName) == nullptr) {
        addStartupError(kUnreadableStartupDataFormat, marker.c_str());
        return false;
    }
    const String error = loadEssentialManagers(String(kStartupDataFileName));
    if (error.empty()) {
        preloadNativePlugin();
        return true;
    }
    addStartupError("%s", error.c_str());
    logPrintf(kEssentialManagersFailedFormat, error.c_str());
    return false;
}

bool initializeCoreSystems() {
    if (g_coreSystemsInitialized) {
        return true;
    }
    g_coreSystemsInitialized = true;
    const ThreadId mainThread = currentThreadId();
    setMainThreadId(mainThread);
    g_shellState.mainThreadId = mainThread;

    registerAllCoreClasses();
    runClassRegistrationCallbacks();

    // The message ids, then the manager slots bound to their classes (all empty).
    initializeMessageSystem();
    initManagerTable();

    const ShellServices& services = getShellServices();
    engineStagesCall(services.createRenderTargetPool);
    createScreenManager();
    buildMonitorList();
    engineStagesCall(services.createGuiRoots);

    runClassInitCallbacks();
    return true;
}

void registerBuiltinResourceFolders(const String& folder) {
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        return;
    }
    database->setPathAlias(kBuiltinResourcesPackagePath,
                           joinPath(folder.view(), kBuiltinResourcesRelativePath).view());
    String lowered(kBuiltinExtraPackagePath);
    for (size_t i = 0; i < lowered.size(); ++i) {
        if (lowered[i] >= 'A' && lowered[i] <= 'Z') {
            lowered[i] = static_cast<char>(lowered[i] - 'A' + 'a');
        }
    }
    database->setPathAlias(lowered.view(), kBuiltinExtraPackagePath);
}

bool startGraphics() {
    const ShellServices& services = getShellServices();
    if (!initializeGraphicsSystems()) {
        addStartupError("%s", kGraphicsStartFailedText);
        logPrintf("%s\n", kGraphicsStartFailedText);
        return false;
    }
    if (services.describeMissingGraphicsRequirements != nullptr) {
        const String missing = services.describeMissingGraphicsRequirements();
        if (!missing.empty()) {
            addStartupError("%s", missing.c_str());
            logPrintf("%s\n", missing.c_str());
            return false;
        }
    }
    engineStagesCall(services.startHardwareSurvey);

    const String error = createMissingManagers(kStartupDataFileName);
    if (!error.empty()) {
        logPrintf(kGlobalManagersFailedFormat, error.c_str());
        return false;
    }

    // The GUI takes the built-in font; nothing is looked up while there is no GUI to take it.
    if (services.setGuiDefaultFont != nullptr) {
        Object* font = nullptr;
        if (BuiltinResourceIndex* index = getBuiltinResourceIndex()) {
            font = index->find(kFontAssetClassId, kBuiltinFontResourceName);
        }
        services.setGuiDefaultFont(font);
    }
    return true;
}

bool initializeGraphicsSystems() {
    if (g_graphicsSystemsInitialized) {
        return true;
    }
    logPrintf(kGraphicsStageLine);
    // The desktop OpenGL device starts from the window side's probe context and tears it down with itself.
    registerOpenGLBackEnd(&createGlProbeContext, &destroyGlBootstrap);
    registerProgramD3D9BackEnd();
    registerProgramD3D11BackEnd();
    if (!initializeGraphicsDevice()) {
        return false;
    }
    const ShellServices& services = getShellServices();
    if (getJobQueue() == nullptr) {
        createJobQueue();
    }
    engineStagesCall(services.createShaderDefaults);
    runClassPostGraphicsInitCallbacks();
    // No handler may be registered from here on.
    finalizeMessageHandlers();
    if (BuiltinResourceIndex* index = getBuiltinResourceIndex()) {
        index->fill();
    }
    engineStagesCall(services.loadDefaultShader);

    g_graphicsSystemsInitialized = true;
    getGlobalHookLists().afterGraphics.invokeAll();
    return true;
}

void shutdownEngineSystems() {
    const ShellServices& services = getShellServices();
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->finishRendering();
    }
    engineStagesCall(services.releaseAllGuiCaches);
    unloadAllObjects(false);

    destroyMessageHandlerTable();
    runClassCleanupCallbacks();

    engineStagesCall(services.shutdownShaderSystem);
    engineStagesCall(services.destroyRenderTargetPool);
    engineStagesCall(services.destroyGuiRoots);
    destroyJobQueue();
    engineStagesCall(services.destroyCursorManager);
    destroyScreenManager();
    removeAllLogListeners();
}

void unloadAllObjects(bool keepMarked) {
    const ShellServices& services = getShellServices();
    DynamicArray<int32_t> ids(kMemLabelObjectList);

    // Scene entities that are not kept.
    engineStagesLiveIds(ids);
    for (int32_t id : ids) {
        Object* object = findObjectByInstanceId(id);
        if (object != nullptr && engineStagesIsDerived(*object, Entity::kClassId) &&
            !object->isPersistent() && !hasDontUnloadFlag(*object)) {
            destroyObjectImmediately(object, false);
        }
    }
    // Every entity that is not persistent.
    engineStagesLiveIds(ids);
    for (int32_t id : ids) {
        Object* object = findObjectByInstanceId(id);
        if (object != nullptr && engineStagesIsDerived(*object, Entity::kClassId) &&
            !object->isPersistent()) {
            destroyObjectImmediately(object, false);
        }
    }

    // From here on no loader registers objects. The database's lock is taken first, in the order its
    // own operations take the two, since deleting a stored object below tells the database.
    ResourceDatabase* database = getResourceDatabase();
    EngineStagesDatabaseLock lockDatabase(database);
    ObjectTableLock lock;
    engineStagesCall(services.releaseAllGuiCaches);
    engineStagesCall(services.releaseAllRenderTargets);
    engineStagesCall(services.forgetTemporaryRenderTextures);

    // Assets and other objects that are not kept.
    engineStagesLiveIds(ids);
    for (int32_t id : ids) {
        Object* object = findObjectByInstanceId(id);
        if (object != nullptr && !engineStagesIsDerived(*object, ManagerBase::kClassId) &&
            !hasDontUnloadFlag(*object)) {
            deleteObject(object);
        }
    }
    // The rest of them, but for kept ones that may stay.
    engineStagesLiveIds(ids);
    for (int32_t id : ids) {
        Object* object = findObjectByInstanceId(id);
        if (object == nullptr || engineStagesIsDerived(*object, ManagerBase::kClassId)) {
            continue;
        }
        const bool alwaysUnloaded = engineStagesIsDerived(*object, kContentBundleClassId) ||
                                    engineStagesIsDerived(*object, kScriptAssetClassId) ||
                                    engineStagesIsDerived(*object, kScriptComponentClassId);
        if (keepMarked && hasDontUnloadFlag(*object) && !alwaysUnloaded) {
            continue;
        }
        deleteObject(object);
    }

    // The managers of slots 21 down to 1; slot 0, the application settings, stays.
    for (int slot = kManagerSlotCount - 1; slot >= 1; --slot) {
        Object* manager = getManagerFromTable(slot);
        if (manager == nullptr) {
            continue;
        }
        if (database != nullptr) {
            database->forgetObject(manager->getInstanceId(), false);
        }
        deleteObject(manager);
        setManagerInTable(slot, nullptr);
    }

    // Everything left, but kept objects and the application settings.
    Object* settings = getManagerFromTable(kManagerSlotApplicationSettings);
    engineStagesLiveIds(ids);
    for (int32_t id : ids) {
        Object* object = findObjectByInstanceId(id);
        if (object == nullptr || object == settings || (keepMarked && hasDontUnloadFlag(*object))) {
            continue;
        }
        deleteObject(object);
    }

    // The device states of materials go, and the image writer finishes its work.
    engineStagesCall(services.releaseMaterialDeviceStates);
    engineStagesCall(services.waitForImageWriter);
}

bool areCoreSystemsInitialized() {
    return g_coreSystemsInitialized;
}

bool areGraphicsSystemsInitialized() {
    return g_graphicsSystemsInitialized;
}

void resetEngineStageFlags() {
    g_coreSystemsInitialized = false;
    g_graphicsSystemsInitialized = false;
}

} // namespace vireo
