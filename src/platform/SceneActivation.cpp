#include "platform/SceneActivation.h"

#include "core/cmdline/CommandLine.h"
#include "core/containers/StringVector.h"
#include "core/containers/TreeMap.h"
#include "core/jobs/LoadRequest.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "core/strings/StringUtilities.h"
#include "core/time/Clock.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "platform/CommandLineOptions.h"
#include "platform/EngineStages.h"
#include "platform/MainLoop.h"
#include "platform/ProceduralTextureHooks.h"
#include "platform/ShellServices.h"
#include "resources/BackgroundLoader.h"
#include "resources/PackageReader.h"
#include "resources/PreloadList.h"
#include "resources/ResourceDatabase.h"
#include "resources/RuntimeOptions.h"
#include "resources/SceneLoadOperation.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "serialize/PendingObjectList.h"
#include "serialize/ReferenceRemapper.h"
#include "system/CrashFilter.h"
#include "system/FileSystem.h"
#include "world/DelayedCallManager.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/components/EntityQueries.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerBase.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

MessageIdentifier kSceneLoadedMessage("sceneLoaded", kMessageDefaultFlags | kMessageScriptVisible,
                                      kMessageParameterInt);

namespace {

SceneInfo g_sceneInfo;
// The error reports made while the first scene loaded.
uint64_t g_firstSceneLoadErrors = 0;

// The share of a scene load's progress reached before its objects are integrated.
// The two factors of the unload line: nanoseconds to milliseconds.
constexpr float kUnloadNanosecondsToMicroseconds = 0.001f;
constexpr float kUnloadMicrosecondsToMilliseconds = 0.001f;
constexpr char kUnloadLineFormat[] = "Unloaded the scene's objects in %.3f ms\n";
constexpr char kFirstSceneLineFormat[] = "Loading the first scene from '%s'\n";
constexpr char kStartupDataLineFormat[] = "Installed the start-up data and its first scene: %d objects\n";
constexpr char kSceneLineFormat[] = "Activated scene %d ('%s'): %d objects\n";
constexpr char kAdditiveSceneLineFormat[] = "Added scene '%s': %d objects\n";
constexpr char kMissingExternalFormat[] = "The first scene needs the package file '%s', which %s";
constexpr char kBundleFormsError[] = "The content bundle has neither an archive nor a list of its files";

void sceneCall(void (*function)()) {
    if (function != nullptr) {
        function();
    }
}

void sceneRunDelayedCalls(uint32_t kind) {
    if (DelayedCallManager* manager = getDelayedCallManager()) {
        manager->update(kind);
    }
}

void sceneApplyQualityLevel() {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        levels->applyCurrentLevel(levels->currentIndex, false);
    }
}

void sceneResetPhysics() {
    if (const auto reset = getShellServices().resetPhysicsState) {
        reset(0);
    }
}

// The package of a scene or of the start-up data is closed once its objects are read, unless it was
// opened on request.
void sceneClosePackageUnlessExplicit(const String& path) {
    ResourceDatabase* database = getResourceDatabase();
    if (database != nullptr && !database->isExplicitlyOpened(path.view())) {
        database->closePackage(path.view());
    }
}

void sceneAwakePending(PendingObjectList& pending) {
    if (ResourceDatabase* database = getResourceDatabase()) {
        database->awakePendingList(pending);
    } else {
        pending.awakeAll(kAwakeLoadedOnWorker);
    }
}

void sceneResetAfterLoad() {
    const ShellServices& services = getShellServices();
    if (services.collectUnusedAssets != nullptr) {
        services.collectUnusedAssets(true);
    }
    sceneCall(services.releaseAllGuiCaches);
    if (services.releaseUnusedRenderTargets != nullptr) {
        services.releaseUnusedRenderTargets(0);
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->invalidateState();
    }
    sceneCall(services.collectManagedGarbage);
    sceneCall(services.updateParticleSystems);
    sceneCall(services.postUpdateParticleSystems);
    sceneCall(services.updateLegacyEmitters);
    sceneCall(services.updateRendererLists);
    sceneResetPhysics();
    sceneRunDelayedCalls(kDelayedCallPhaseAfterSceneInstall);
    sceneApplyQualityLevel();
}

void sceneResetClocks() {
    if (TimeManager* time = getTimeManager()) {
        time->resetTime();
    }
}

// Every package the start-up data refers to must open before the first scene is read: a scene whose
// references lead nowhere is not the game. Each one that does not is a start-up error naming its file and
// what is wrong with it.
bool sceneCheckStartupDataExternals() {
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        return true;
    }
    StringVector externals;
    if (PackageFile* startup = database->packageForPath(kStartupDataFileName)) {
        for (size_t i = 0; i < startup->externals.size(); ++i) {
            externals.pushBack(startup->externals[i].path);
        }
    }
    bool allOpen = true;
    for (const String& external : externals) {
        if (database->packageForPath(external.view()) != nullptr) {
            continue;
        }
        String problem = database->packageOpenFailure(external.view());
        if (problem.empty()) {
            problem = "could not be opened";
        }
        addStartupError(kMissingExternalFormat, toAbsolutePath(external.view()).c_str(), problem.c_str());
        allOpen = false;
    }
    return allOpen;
}

// The summary of the first scene's load; a batch run with errors ends here unless told to carry on (a
// pipeline that runs the game must not pass a broken one).
void sceneSummarizeFirstSceneLoad(uint64_t errors) {
    g_firstSceneLoadErrors = errors;
    logPrintf(kFirstSceneSummaryLineFormat, static_cast<unsigned long long>(errors));
    if (!firstSceneErrorsEndTheRun()) {
        return;
    }
    String line;
    formatString(line, kFirstSceneErrorsEndLineFormat, static_cast<unsigned long long>(errors),
                 kOptionBatchIgnoreLoadErrors);
    logPrintf("%s", line.c_str());
    writeToOriginalStandardError(line.c_str());
    requestUnattendedQuit();
}

// The entity is a root when its transform has no parent (an entity without a transform counts as one).
bool sceneIsRootEntity(Entity& entity) {
    Component* transform = entity.getTransform();
    if (transform == nullptr || !isDerivedFrom(transform->getClassId(), Transform::kClassId)) {
        return true;
    }
    return static_cast<Transform*>(transform)->getParent() == nullptr;
}

} // namespace

void SceneInfo::reset(int32_t index) {
    keptObjects.freeStorage();
    sceneIndex = index;
    loadedByPath = false;
    sceneName.clear();
    requestedPath.clear();
}

SceneInfo& getSceneInfo() {
    return g_sceneInfo;
}

LoadRequest* queueSceneLoad(const String& scenePath, const String& dependencyPath, int32_t sceneIndex,
                            int32_t mode, bool synchronous) {
    return vireo::queueSceneLoad(scenePath.view(), dependencyPath.view(), sceneIndex, mode, synchronous);
}

void installSceneActivationServices() {
    SceneLoadServices services;
    services.activateLoadedScene = &activateLoadedScene;
    services.addLoadedScene = &addLoadedScene;
    services.installStartupData = &installStartupData;
    setSceneLoadServices(services);
}

bool loadStartupData() {
    PendingObjectList none(kMemLabelSceneIdLists);
    fillManagerTableAfterLoad(none);
    const ShellServices& services = getShellServices();
    bool loaded = true;
    if (services.isSplashLoadDeferred != nullptr && services.isSplashLoadDeferred()) {
        sceneCall(services.armSplashDeferredLoad);
    } else {
        loaded = loadFirstScene();
    }
    sceneResetClocks();
    return loaded;
}

bool loadFirstScene() {
    g_sceneInfo.reset(0);
    logPrintf(kFirstSceneLineFormat, kStartupDataFileName);
    if (!sceneCheckStartupDataExternals()) {
        return false;
    }
    const uint64_t errorsBefore = getErrorReportCount();
    LoadRequest* request = queueSceneLoad(String(kStartupDataFileName), String(kStartupDependencyPackageName),
                                          0, kSceneLoadStartupData, true);
    getBackgroundLoader()->waitForAll();
    if (request != nullptr) {
        request->release();
    }
    // Procedural materials ask for their links as they awake, once the load has integrated them: their
    // errors (a damaged package among them) belong to this load.
    finishProceduralWorkOfLoadedScene();
    sceneSummarizeFirstSceneLoad(getErrorReportCount() - errorsBefore);
    sceneResetClocks();
    return true;
}

uint64_t getFirstSceneLoadErrorCount() {
    return g_firstSceneLoadErrors;
}

bool firstSceneErrorsEndTheRun() {
    return g_firstSceneLoadErrors > 0 && isBatchRunRequested() &&
           !hasCommandLineFlag(String(kOptionBatchIgnoreLoadErrors));
}

void installStartupData(PendingObjectList& pending) {
    const int objectCount = static_cast<int>(pending.size());
    resetInputDevices();
    // The start-up data brings its own scene settings managers.
    destroySceneSettingsManagers();
    pending.registerAll();
    fillManagerTableAfterLoad(pending);
    sceneClosePackageUnlessExplicit(String(kStartupDataFileName));
    sceneAwakePending(pending);
    sceneResetPhysics();
    sceneRunDelayedCalls(kDelayedCallPhaseAfterSceneInstall);
    sceneApplyQualityLevel();
    logPrintf(kStartupDataLineFormat, objectCount);
}

namespace {

// Everything the kept objects reach survives the change of scene too: the objects that it marks as not to
// be unloaded (and were not marked before) are listed.
DynamicArray<int32_t> sceneProtectWhatKeptObjectsReach(const SceneInfo& info) {
    DynamicArray<int32_t> marked(kMemLabelSceneIdLists);
    InstanceIdSet reachable;
    for (int32_t id : info.keptObjects) {
        if (Object* object = findObjectByInstanceId(id)) {
            collectDependencies(*object, reachable);
        }
    }
    for (int32_t id : reachable) {
        Object* object = findObjectByInstanceId(id);
        if (object != nullptr && !hasDontUnloadFlag(*object)) {
            setDontUnloadFlag(*object, true);
            marked.pushBack(id);
        }
    }
    return marked;
}

// The sounds stop and the previous scene's objects go; the objects marked for the change become
// unloadable again.
void sceneUnloadPreviousScene(const DynamicArray<int32_t>& marked) {
    sceneCall(getShellServices().audioStopAllSounds);
    unloadSceneObjects();
    for (int32_t id : marked) {
        if (Object* object = ObjectReference::resolve(id)) {
            setDontUnloadFlag(*object, false);
        }
    }
}

// The scene's index becomes the current one; a scene loaded by path (index below 0) takes the requested
// path as its name.
void sceneRecordCurrentScene(SceneInfo& info, int32_t sceneIndex) {
    info.sceneIndex = sceneIndex;
    info.loadedByPath = false;
    if (sceneIndex < 0) {
        info.loadedByPath = true;
        info.sceneName = info.requestedPath;
        info.requestedPath.clear();
    }
}

// The log line, the scene-loaded message to the active entities, the global hooks and the time manager.
void sceneAnnounceLoadedScene(int32_t sceneIndex, const String& scenePath, int objectCount) {
    logPrintf(kSceneLineFormat, static_cast<int>(sceneIndex), scenePath.c_str(), objectCount);
    MessageData data = MessageData::fromInt(kMessageParameterInt, sceneIndex);
    broadcastMessageToActiveEntities(kSceneLoadedMessage, &data);
    getGlobalHookLists().sceneLoaded.invokeAll();
    if (TimeManager* time = getTimeManager()) {
        time->onSceneLoaded();
    }
}

} // namespace

void activateLoadedScene(int32_t sceneIndex, const String& scenePath, PendingObjectList& pending) {
    SceneInfo& info = g_sceneInfo;
    const DynamicArray<int32_t> marked = sceneProtectWhatKeptObjectsReach(info);
    sceneUnloadPreviousScene(marked);
    sceneRecordCurrentScene(info, sceneIndex);
    const int objectCount = static_cast<int>(pending.size());
    installLoadedScene(scenePath, pending);
    sceneAnnounceLoadedScene(sceneIndex, scenePath, objectCount);
}

void installLoadedScene(const String& scenePath, PendingObjectList& pending) {
    resetInputDevices();
    pending.registerAll();
    fillManagerTableAfterLoad(pending);
    sceneClosePackageUnlessExplicit(scenePath);
    sceneAwakePending(pending);
    sceneResetAfterLoad();
}

void addLoadedScene(const String& scenePath, PendingObjectList& pending) {
    const int objectCount = static_cast<int>(pending.size());
    pending.registerAll();
    sceneClosePackageUnlessExplicit(scenePath);
    sceneAwakePending(pending);
    mergeAdditiveLightmaps(pending);
    logPrintf(kAdditiveSceneLineFormat, scenePath.c_str(), objectCount);
}

void mergeAdditiveLightmaps(PendingObjectList& pending) {
    for (int bucket = 0; bucket < PendingObjectList::kBucketCount; ++bucket) {
        const DynamicArray<PendingObjectEntry>& entries = pending.getBucket(bucket);
        for (size_t i = 0; i < entries.size(); ++i) {
            Object* object = entries[i].object;
            if (object == nullptr || !isDerivedFrom(object->getClassId(), kLightmapTableClassId)) {
                continue;
            }
            if (const auto merge = getShellServices().mergeAdditiveLightmaps) {
                merge(object, pending);
            }
            // The running table keeps the lightmaps; the scene's own table goes.
            destroyObjectImmediately(object, false);
            return;
        }
    }
}

void unloadSceneObjects() {
    const uint64_t start = getHighResolutionTicks();
    DynamicArray<int32_t> ids(kMemLabelSceneIdLists);
    {
        DynamicArray<int32_t> entities(kMemLabelSceneIdLists);
        findInstanceIdsOfClass(Entity::kClassId, &entities, true);
        for (int32_t id : entities) {
            Object* object = findObjectByInstanceId(id);
            if (object != nullptr && !object->isPersistent() && !hasDontUnloadFlag(*object)) {
                ids.pushBack(id);
            }
        }
    }
    // Roots first: each takes its children along.
    for (int32_t id : ids) {
        Object* object = findObjectByInstanceId(id);
        if (object != nullptr && sceneIsRootEntity(*static_cast<Entity*>(object))) {
            destroyObjectImmediately(object, false);
        }
    }
    for (int32_t id : ids) {
        if (Object* object = findObjectByInstanceId(id)) {
            destroyObjectImmediately(object, false);
        }
    }
    // The next scene brings its own scene settings managers.
    destroySceneSettingsManagers();
    getGlobalHookLists().sceneUnloaded.invokeAll();
    const float nanoseconds = static_cast<float>(ticksToNanoseconds(ticksElapsedSince(start)));
    logPrintf(kUnloadLineFormat,
              nanoseconds * kUnloadNanosecondsToMicroseconds * kUnloadMicrosecondsToMilliseconds);
}

void unloadPackageObjects(const String& packagePath) {
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        return;
    }
    // The database's lock before the object-table lock, the order every other taker keeps.
    database->lock();
    {
        ObjectTableLock lock;
        TreeSet<int32_t> ids;
        database->collectLiveIds(packagePath.view(), ids);
        for (int32_t id : ids) {
            deleteObject(findObjectByInstanceId(id));
        }
    }
    database->unlock();
    database->forgetPackageIds(packagePath.view());
}

void unloadContentBundle(Object* bundle, bool unloadLoadedObjects) {
    if (bundle == nullptr) {
        return;
    }
    BackgroundLoader* loader = getBackgroundLoader();
    loader->acquireIntegrationLock();
    StringVector paths;
    const auto getPaths = getShellServices().getContentBundlePackagePaths;
    if (getPaths == nullptr || !getPaths(bundle, paths)) {
        VIREO_REPORT(kBundleFormsError, kDiagnosticError, bundle->getInstanceId());
        loader->releaseIntegrationLock();
        return;
    }
    ResourceDatabase* database = getResourceDatabase();
    for (const String& path : paths) {
        if (unloadLoadedObjects) {
            unloadPackageObjects(path);
        } else if (database != nullptr) {
            database->forgetPackageIds(path.view());
        }
    }
    destroyObjectById(bundle->getInstanceId());
    if (database != nullptr) {
        for (const String& path : paths) {
            database->closePackage(path.view());
        }
    }
    loader->releaseIntegrationLock();
}

void keepObjectAcrossSceneLoad(Object* object) {
    g_sceneInfo.keptObjects.pushBack(object != nullptr ? object->getInstanceId() : 0);
}

} // namespace vireo
