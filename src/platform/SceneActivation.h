#pragma once
// What a loaded scene or the start-up data does to the running program, decided on the main thread: the
// start-up data installs the global managers, a scene loaded as the only one first unloads the current
// scene's objects (keeping those marked to survive), an additive scene merges its lightmaps into the
// running ones, and content bundles and packages can be unloaded again. Also the record of the current
// scene and the start-up loading calls.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "world/entities/ComponentMessages.h"

#include <cstdint>

namespace vireo {

class LoadRequest;
class Object;
class PendingObjectList;

// The current scene.
struct SceneInfo {
    // Build index of the current scene; negative when it was loaded by path.
    int32_t sceneIndex = 0;
    // Instance ids that must survive the next scene change.
    DynamicArray<int32_t> keptObjects;
    bool loadedByPath = false;
    String sceneName;
    // The path of a by-path load in progress; it becomes sceneName when that scene is activated.
    String requestedPath;

    // Frees keptObjects, sets sceneIndex, clears the by-path state.
    void reset(int32_t index);
};
SceneInfo& getSceneInfo();

// The package whose object of local id 1 lists what the first scene needs before its own objects.
inline constexpr char kStartupDependencyPackageName[] = "mainShared";
// The heading of the start-up errors of a first scene whose content cannot be loaded.
inline constexpr char kFirstSceneErrorHeading[] = "The game's first scene could not be loaded";
// The label of the id lists built while unloading.
inline constexpr MemoryLabel kMemLabelSceneIdLists = kMemLabelScriptHandlers;
// The scene's objects and lightmap tables.
inline constexpr int32_t kLightmapTableClassId = 157;
// The phase of the delayed calls that run after a scene or start-up data install.
inline constexpr uint32_t kDelayedCallPhaseAfterSceneInstall = 16;

// Broadcast to the active entities once a scene was activated (payload: its build index).
extern MessageIdentifier kSceneLoadedMessage;

// The scene load modes are SceneLoadMode (scripting/bindings/ShellBindingServices.h).

// Fills the manager table from the live managers, then loads the first scene (or arms the splash's
// deferred load) and resets the time manager's clocks. False when the first scene could not be loaded:
// each reason is a start-up error (the caller ends the start-up under kFirstSceneErrorHeading).
bool loadStartupData();
// Queues the start-up data as a synchronous scene load and waits for it. False, with a start-up error
// naming the file and what is wrong with it, when a package the start-up data refers to cannot be opened;
// the scene is not loaded then. Otherwise ends with the line kFirstSceneSummaryLineFormat, counting the
// error reports made while the scene loaded; in a batch run with errors (unless the command line has
// kOptionBatchIgnoreLoadErrors) the run then ends before its first frame, with exit code
// kFirstSceneErrorsExitCode.
bool loadFirstScene();
// The summary line of the first scene's load (also with 0 errors); and the batch run's line when it ends
// for them, on the log and on the original standard error.
inline constexpr char kFirstSceneSummaryLineFormat[] = "the first scene loaded with %llu errors\n";
inline constexpr char kFirstSceneErrorsEndLineFormat[] =
    "The batch run ends: the first scene loaded with %llu errors (-%s runs it on)\n";
inline constexpr int kFirstSceneErrorsExitCode = 1;
// The error reports made while the first scene loaded (0 until it has loaded).
uint64_t getFirstSceneLoadErrorCount();
// The first scene loaded with errors in a batch run that does not carry on: the run ends with
// kFirstSceneErrorsExitCode.
bool firstSceneErrorsEndTheRun();
// Mode 2: the start-up data's objects become the running program's.
void installStartupData(PendingObjectList& pending);
// Mode 0: the current scene is replaced.
void activateLoadedScene(int32_t sceneIndex, const String& scenePath, PendingObjectList& pending);
void installLoadedScene(const String& scenePath, PendingObjectList& pending);
// Modes 1 and 5: the scene joins the loaded ones.
void addLoadedScene(const String& scenePath, PendingObjectList& pending);
void mergeAdditiveLightmaps(PendingObjectList& pending);
// Destroys the current scene's entities (not persistent, not kept) and its scene settings managers.
void unloadSceneObjects();
// Destroys the live objects of one package and forgets its ids.
void unloadPackageObjects(const String& packagePath);
// Unmounts a content bundle's packages (unloading their objects when asked) and destroys the bundle.
void unloadContentBundle(Object* bundle, bool unloadLoadedObjects);
// Adds the object's id (0 for null) to the ids kept across the next scene change.
void keepObjectAcrossSceneLoad(Object* object);

// Queues a scene load on the background loader (the resources' scene load operation); the caller holds one
// reference to the request.
LoadRequest* queueSceneLoad(const String& scenePath, const String& dependencyPath, int32_t sceneIndex,
                            int32_t mode, bool synchronous);
// Hands the scene load operation the three activation handlers above (start-up installs them).
void installSceneActivationServices();

} // namespace vireo
