#pragma once
// The scene load operation: the background-loader request that loads a scene, the start-up data or the
// objects registered under a resource path. Its worker half reads the objects through the resource
// database; its main-thread half hands the objects read for a scene to the code that activates scenes
// (installed through SceneLoadServices), or integrates what the worker read.
//
// A scene load runs in two phases on the worker: first the objects the scene depends on (the ids of the
// dependency package's preload list, then the whole dependency package), which the main thread registers
// and awakes while the worker waits; then, in one piece under the database lock, the scene's own objects
// with a reserved id range. Those wait in pendingObjects until integrate hands them over.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/jobs/LoadRequest.h"
#include "serialize/PendingObjectList.h"

#include <cstdint>
#include <string_view>

namespace vireo {

struct LoadProgress;

// What the scene load calls in the subsystems above it. A null entry is an absent service. The three scene
// handlers take over the objects of the list (they register and awake them); without the handler a mode
// needs, the operation registers and awakes the objects itself so that none is lost.
struct SceneLoadServices {
    // Mode 0: the loaded scene replaces the current one.
    void (*activateLoadedScene)(int32_t sceneIndex, const String& scenePath,
                                PendingObjectList& pending) = nullptr;
    // Modes 1 and 5: the loaded scene joins the loaded ones.
    void (*addLoadedScene)(const String& scenePath, PendingObjectList& pending) = nullptr;
    // Mode 2: the start-up data becomes the running program's.
    void (*installStartupData)(PendingObjectList& pending) = nullptr;
    // Procedural material manager, on the worker: one more load is running; and finishing its queued work,
    // adding that work to the progress record's total and ticking it once per step.
    void (*beginProceduralLoad)() = nullptr;
    void (*finishProceduralWork)(LoadProgress& progress) = nullptr;
};

// Replaces the installed services (a copy is kept). Only while no load runs.
void setSceneLoadServices(const SceneLoadServices& services);
const SceneLoadServices& getSceneLoadServices();

class SceneLoadOperation : public LoadRequest {
public:
    // The load modes.
    static constexpr int32_t kModeReplace = 0;
    static constexpr int32_t kModeAdditive = 1;
    static constexpr int32_t kModeStartupData = 2;
    static constexpr int32_t kModeContentBundleAsset = 3;
    static constexpr int32_t kModeAdditiveAsync = 5;
    static constexpr int32_t kModeResourcePath = 6;
    // The one scene settings manager an additive load keeps.
    static constexpr int32_t kLightmapTableClassId = 157;
    // The share of the progress reached before the main thread integrates the scene.
    static constexpr float kProgressBeforeIntegration = 0.9f;
    // The id lists of an operation.
    static constexpr MemoryLabel kIdListLabel = kMemLabelScriptHandlers;

    SceneLoadOperation(std::string_view scenePath, std::string_view dependencyPath, int32_t sceneIndex,
                       int32_t mode, bool synchronous);
    // Objects read for the scene but never handed over are deleted here.
    ~SceneLoadOperation() override;

    bool needsMainThreadIntegration() override { return !scenePath.empty(); }
    // A scene waits, its objects read, until the script allows its activation.
    bool readyForIntegration() override { return isActivationAllowed(); }
    bool mustCompleteSynchronously() override { return synchronous; }
    // On the load worker: reads the dependencies, then the scene's objects (see the header comment).
    void perform() override;
    // On the main thread: hands the scene's objects over by mode, or integrates every pending load when
    // there is no scene; then completes.
    void integrate() override;

    // Under the database lock: the loadable local ids of the package, in table order, that a load of mode
    // takes: never global managers, and in the additive modes no scene settings managers except the
    // lightmap table. Empty when the package cannot be opened or there is no database.
    static DynamicArray<int32_t> collectSceneObjects(std::string_view path, int32_t mode);

    // Instance ids loaded first (the preload list's, or the ids given at creation).
    DynamicArray<int32_t> ids;
    int32_t sceneIndex;
    String scenePath;
    String dependencyPath;
    int32_t mode;
    bool synchronous;
    PendingObjectList pendingObjects;

private:
    void clearPendingObjects();
};

// Creates a scene load, queues it on the loader (created when needed) and returns it; the caller holds one
// reference and releases it.
SceneLoadOperation* queueSceneLoad(std::string_view scenePath, std::string_view dependencyPath,
                                   int32_t sceneIndex, int32_t mode, bool synchronous);
// Queues a load (mode 6) of the objects the resource name table lists under path (compared in ASCII lower
// case; every entry for an empty path) with their dependency closures, each id once, ascending. A path the
// table does not know, or no table, gives a completed request that is not queued. The caller holds one
// reference.
SceneLoadOperation* queueLoadOfPath(std::string_view path);
// A request that is already done with progress 1.0 (not queued); the caller holds one reference.
SceneLoadOperation* makeCompletedRequest();

} // namespace vireo
