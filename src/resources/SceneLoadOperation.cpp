/*
 * Loads a scene, or a set of objects by id, in two steps that share one operation object. perform
 * reads the objects; for a scene it parks them in pendingObjects and stops short of done, and
 * integrate then hands them to the service for the mode and marks the operation done. Without a
 * scene path, perform waits for the database to integrate the objects and finishes the operation
 * itself. The queue functions build an operation, fill it completely and pass it to the background
 * loader, or return one already completed when there is nothing to load.
 */
#include "resources/SceneLoadOperation.h"

#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "resources/BackgroundLoader.h"
#include "resources/PackageReader.h"
#include "resources/PreloadList.h"
#include "resources/ResourceDatabase.h"
#include "resources/ResourceNameTable.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

namespace {

// Hooks into the rest of the engine; each may be null and is tested before its call. They are read
// without a lock, so they should be installed before any load is queued.
SceneLoadServices g_sceneLoadServices;

// Registers and awakes the objects of a list nobody else takes over.
void sceneLoadIntegrateList(PendingObjectList& list) {
    // The whole list is registered before the first object awakes, so an awaking object can
    // already find the others by instance id.
    list.registerAll();
    if (ResourceDatabase* database = getResourceDatabase()) {
        database->awakePendingList(list);
    } else {
        list.awakeAll(kAwakeLoadedOnWorker);
    }
}

} // namespace

void setSceneLoadServices(const SceneLoadServices& services) {
    g_sceneLoadServices = services;
}

const SceneLoadServices& getSceneLoadServices() {
    return g_sceneLoadServices;
}

SceneLoadOperation::SceneLoadOperation(std::string_view scene, std::string_view dependency, int32_t index,
                                       int32_t loadMode, bool mustFinish)
    : ids(kIdListLabel), sceneIndex(index), scenePath(scene), dependencyPath(dependency), mode(loadMode),
      synchronous(mustFinish), pendingObjects(kIdListLabel) {}

// After integrate the buckets are empty and nothing is deleted here. Objects handed to a service
// must therefore be cleared from the list before the operation is destroyed.
SceneLoadOperation::~SceneLoadOperation() {
    // Read but never handed over (the loader was torn down first): nothing else owns these objects.
    for (int bucket = 0; bucket < PendingObjectList::kBucketCount; ++bucket) {
        for (const PendingObjectEntry& entry : pendingObjects.getBucket(bucket)) {
            deleteObjectWithoutUnregister(entry.object);
        }
    }
}

void SceneLoadOperation::clearPendingObjects() {
    for (int bucket = 0; bucket < PendingObjectList::kBucketCount; ++bucket) {
        pendingObjects.clearBucket(bucket);
    }
}

// Picks the local ids to read from a scene package, in the order the package lists them. The
// result is empty when there is no database or no package for the path.
DynamicArray<int32_t> SceneLoadOperation::collectSceneObjects(std::string_view path, int32_t mode) {
    DynamicArray<int32_t> kept(kIdListLabel);
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        return kept;
    }
    // The lock stays held while the package pointer is in use.
    database->lock();
    if (PackageFile* file = database->packageForPath(path)) {
        DynamicArray<int32_t> localIds(kIdListLabel);
        file->listLoadableObjects(localIds);
        const bool additive = mode == kModeAdditive || mode == kModeAdditiveAsync;
        for (int32_t localId : localIds) {
            const int32_t classId = file->classIdOf(localId);
            // Global managers are left out whatever the mode.
            if (isDerivedFrom(classId, GlobalManager::kClassId)) {
                continue;
            }
            // An additive load leaves out the new scene's settings managers, with the lightmap
            // table as the one exception. A replacing load keeps them all.
            if (additive && classId != kLightmapTableClassId &&
                isDerivedFrom(classId, SceneSettingsManager::kClassId)) {
                continue;
            }
            kept.pushBack(localId);
        }
    }
    database->unlock();
    return kept;
}

void SceneLoadOperation::perform() {
    const SceneLoadServices& services = g_sceneLoadServices;
    if (services.beginProceduralLoad != nullptr) {
        services.beginProceduralLoad();
    }
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        VIREO_REPORT_ERROR("A scene load ran without a resource database");
        // The operation still ends as done, so code waiting for it does not wait forever.
        ids.freeStorage();
        setProgress(1.0f);
        markDone();
        return;
    }

    if (!dependencyPath.empty()) {
        // The preload list is looked up as local object 1 of the dependency package, first among
        // the objects in memory and then by loading it. If it is missing or of another class, no
        // ids are added and the load goes on.
        const int32_t listId = database->instanceIdFor(dependencyPath.view(), 1);
        Object* list = findObjectByInstanceIdLocked(listId);
        if (list == nullptr) {
            list = database->loadObjectFromAnyThread(listId);
        }
        if (list != nullptr && isDerivedFrom(list->getClassId(), PreloadList::kClassId)) {
            for (const ObjectReference& reference : static_cast<PreloadList*>(list)->objectList) {
                ids.pushBack(reference.instanceId);
            }
        }
    }
    // Collected ahead of the first load because the progress total counts these too: 40 preload
    // ids and 60 scene objects give a total of 100.
    DynamicArray<int32_t> localIds(kIdListLabel);
    if (!scenePath.empty()) {
        localIds = collectSceneObjects(scenePath.view(), mode);
    }

    // The worker's progress, published after each phase.
    float progressValue = 0.0f;
    LoadProgress progress;
    progress.target = &progressValue;
    // Scaling leaves the last stretch of the progress for integrate, which sets it to 1.
    progress.scale = kProgressBeforeIntegration;
    progress.total = static_cast<int32_t>(ids.size() + localIds.size());
    database->loadObjects(ids.data(), static_cast<int32_t>(ids.size()), &progress);
    setProgress(progressValue);

    if (!scenePath.empty()) {
        if (!dependencyPath.empty()) {
            DynamicArray<int32_t> dependencyLocalIds(kIdListLabel);
            DynamicArray<int32_t> dependencyIds(kIdListLabel);
            database->loadPackageObjects(dependencyPath.view(), dependencyLocalIds, dependencyIds, -1, false,
                                         &progress);
            setProgress(progressValue);
        }
        // The main thread registers everything read so far before the scene's own objects are read.
        database->waitUntilIntegrated();
        DynamicArray<int32_t> sceneIds(kIdListLabel);
        // One hold of the lock covers both the read and movePendingInto, so no other thread taking
        // the lock can add to or drain the pending list between them.
        database->lock();
        const int32_t failed = database->loadPackageObjects(
            scenePath.view(), localIds, sceneIds, static_cast<int32_t>(localIds.size()), true, &progress);
        database->movePendingInto(pendingObjects);
        database->unlock();
        // A failure is reported but does not stop the operation; integrate still runs with
        // whatever was read, so the request completes.
        if (failed != 0) {
            String message;
            formatString(message, "The scene package '%s' cannot be opened; the scene has no objects",
                         scenePath.c_str());
            VIREO_REPORT_ERROR(message.c_str());
        }
        if (services.finishProceduralWork != nullptr) {
            services.finishProceduralWork(progress);
        }
        // Not marked done here: the objects are read but not yet in any scene, and integrate
        // finishes the operation.
        setProgress(kProgressBeforeIntegration);
        return;
    }

    // With no scene to hand over, the work is complete once the database has integrated the
    // objects, so the operation is marked done right here.
    database->waitUntilIntegrated();
    if (services.finishProceduralWork != nullptr) {
        services.finishProceduralWork(progress);
    }
    setProgress(1.0f);
    markDone();
}

void SceneLoadOperation::integrate() {
    if (!scenePath.empty()) {
        const SceneLoadServices& services = g_sceneLoadServices;
        // Stays false when the mode's service is null or the mode has none; the list is then
        // registered and awakened locally, so the objects are not left behind.
        bool handedOver = false;
        switch (mode) {
        case kModeReplace:
            if (services.activateLoadedScene != nullptr) {
                services.activateLoadedScene(sceneIndex, scenePath, pendingObjects);
                handedOver = true;
            }
            break;
        case kModeAdditive:
        case kModeAdditiveAsync:
            if (services.addLoadedScene != nullptr) {
                services.addLoadedScene(scenePath, pendingObjects);
                handedOver = true;
            }
            break;
        case kModeStartupData:
            if (services.installStartupData != nullptr) {
                services.installStartupData(pendingObjects);
                handedOver = true;
            }
            break;
        default:
            break;
        }
        if (!handedOver) {
            sceneLoadIntegrateList(pendingObjects);
        }
    } else if (ResourceDatabase* database = getResourceDatabase()) {
        database->integrateAllPending();
    }
    ids.freeStorage();
    // The objects now belong elsewhere. Leaving them listed would make the destructor delete live
    // objects.
    clearPendingObjects();
    setProgress(1.0f);
    // Comes last, since a waiter that sees the operation done may rely on the final progress and
    // the completed handover.
    markDone();
}

SceneLoadOperation* queueSceneLoad(std::string_view scenePath, std::string_view dependencyPath,
                                   int32_t sceneIndex, int32_t mode, bool synchronous) {
    SceneLoadOperation* operation =
        new SceneLoadOperation(scenePath, dependencyPath, sceneIndex, mode, synchronous);
    getBackgroundLoader()->enqueue(operation);
    return operation;
}

// An empty path means every entry of the table. A missing table or an unknown name gives a
// completed request rather than null, so callers can treat all results alike.
SceneLoadOperation* queueLoadOfPath(std::string_view path) {
    const ResourceNameTable* table = getResourceNameTable();
    if (table == nullptr) {
        return makeCompletedRequest();
    }
    const ResourceNameTable::NameRange range = path.empty() ? table->allEntries() : table->findByName(path);
    // The set merges overlapping closures: if one entry is object 10 with dependencies 11 and 12,
    // and another is 20 with dependency 11, it holds 10, 11, 12 and 20, with 11 loaded once.
    TreeSet<int32_t> closure;
    for (auto it = range.first; it != range.second; ++it) {
        table->collectDependencies(it->second.instanceId, closure);
    }
    // Dropped before the empty test, so a closure holding nothing but id 0 also counts as nothing
    // to load.
    closure.erase(0);
    if (closure.empty()) {
        return makeCompletedRequest();
    }
    SceneLoadOperation* operation = new SceneLoadOperation(std::string_view(), std::string_view(), -1,
                                                           SceneLoadOperation::kModeResourcePath, false);
    // The ids must be complete before enqueue, because the loader may start perform at once on
    // another thread.
    operation->ids.reserve(closure.size());
    for (int32_t id : closure) {
        operation->ids.pushBack(id);
    }
    getBackgroundLoader()->enqueue(operation);
    return operation;
}

// Never enqueued, so neither perform nor integrate is needed to finish it; progress and the done
// mark are set directly.
SceneLoadOperation* makeCompletedRequest() {
    SceneLoadOperation* operation = new SceneLoadOperation(std::string_view(), std::string_view(), -1,
                                                           SceneLoadOperation::kModeResourcePath, false);
    operation->setProgress(1.0f);
    operation->markDone();
    return operation;
}

} // namespace vireo
