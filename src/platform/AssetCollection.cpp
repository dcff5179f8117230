/*
 * Deletes the engine objects that nothing in use refers to, by marking from roots and sweeping the
 * rest. A run lists the live objects with packed class and state bits, drops scene entities and
 * transforms, queues the roots, and indexes the remaining candidates by instance id. Managers and
 * script-held objects are then marked, and the worklist is traced until it is empty. The steps
 * share one AssetCollection and depend on their order: list positions must be final before
 * indexing, and the index must exist before a reference can be marked.
 */
#include "platform/AssetCollection.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/OpenHashMap.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "core/time/Clock.h"
#include "platform/EngineStages.h"
#include "resources/ResourceDatabase.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptWrappers.h"
#include "serialize/ReferenceRemapper.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Component.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>

namespace vireo {

namespace {

// The tracer casts an object to Entity or Transform on the strength of these ids alone, so they
// must agree with the class registry.
constexpr int32_t kCollectEntityClassId = 1;
constexpr int32_t kCollectTransformClassId = 4;

// The classes that refer to no other object.
constexpr int32_t kCollectReferenceFreeClasses[] = {
    27,  // Texture
    28,  // Texture2D
    43,  // Mesh
    78,  // NameTableManager
    84,  // RenderTargetTexture
    89,  // CubeTexture
    94,  // ShaderLookupManager
    115, // ScriptAsset
    117, // VolumeTexture
    142, // ContentBundle
    147, // ResourceNameTable
    149, // NetworkManager
    150, // PreloadList
    158, // CaptureDeviceTexture
    171, // TiledTexture
};

// One live object, not owned, with its class id and state in a single word. A persistent Mesh
// (class 43, 0x2B) has flags 0x4000002B, and 0x6000002B once marked.
struct CollectionItem {
    Object* object;
    uint32_t flags;
};

class CollectionMarker;

// The working state of one run. Both indexes and the worklist store positions in items, so the
// list must not be reordered or shrunk once classification has finished.
struct AssetCollection {
    // Parentheses, not braces: a brace list would make an array of one element holding the label.
    DynamicArray<CollectionItem> items = DynamicArray<CollectionItem>(kMemLabelDefault);
    OpenHashMap<int32_t, int32_t> idToIndex{4, kInstanceIdMapEmptyKey, kInstanceIdMapDeletedKey};
    // Position by positive instance id, with -1 for ids that belong to no candidate; left empty
    // when the hash map takes the positive ids.
    DynamicArray<int32_t> denseIndex = DynamicArray<int32_t>(kMemLabelDefault);
    // Marked items whose references are still to be followed. An item enters when it gets its
    // mark, hence at most once.
    DynamicArray<int32_t> worklist = DynamicArray<int32_t>(kMemLabelDefault);
    bool includeManaged = false;
    int32_t startCount = 0;
};

int32_t collectClassOf(const CollectionItem& item) {
    return static_cast<int32_t>(item.flags & kCollectionItemClassMask);
}

// Sets the mark without looking whether it is already there, so callers must make sure of that or
// the item would be queued twice. Items of reference-free classes are marked but not queued, as
// tracing them could find nothing.
void collectMarkItem(AssetCollection& collection, int32_t index) {
    CollectionItem& item = collection.items[index];
    item.flags |= kCollectionItemMarked;
    if (classHasReferences(collectClassOf(item))) {
        collection.worklist.push_back(index);
    }
}

// Gives the candidate's position, or -1 for a null reference (id 0), a root, a scene entity or
// transform, or an unknown object. Ids below zero are looked up in the hash map even when the
// dense array is in use.
int32_t collectIndexOfInstance(const AssetCollection& collection, int32_t instanceId) {
    if (instanceId == 0) {
        return -1;
    }
    if (instanceId > 0 && !collection.denseIndex.empty()) {
        // The array ends at the largest candidate id: if that is 500, id 900 is out of range and
        // cannot be a candidate.
        return static_cast<size_t>(instanceId) < collection.denseIndex.size()
                   ? collection.denseIndex[instanceId]
                   : -1;
    }
    const auto found = collection.idToIndex.find(instanceId);
    return found != collection.idToIndex.end() ? found->second : -1;
}

void collectMarkInstance(AssetCollection& collection, int32_t instanceId) {
    const int32_t index = collectIndexOfInstance(collection, instanceId);
    // Skipping marked items is what ends the trace when objects refer to each other in a circle.
    if (index >= 0 && (collection.items[index].flags & kCollectionItemMarked) == 0) {
        collectMarkItem(collection, index);
    }
}

// The remapper's function object: marks every reference it is shown and leaves it unchanged.
class CollectionMarker final : public ReferenceRemapFunctor {
public:
    explicit CollectionMarker(AssetCollection& run) : collection(run) {}
    int32_t remap(int32_t instanceId, uint32_t) override {
        collectMarkInstance(collection, instanceId);
        return instanceId;
    }

private:
    AssetCollection& collection;
};

int32_t collectLiveObjectCount() {
    const InstanceIdMap* map = getInstanceIdMap();
    return map != nullptr ? static_cast<int32_t>(map->size()) : 0;
}

// ---- building and classifying ----

void collectBuildItems(AssetCollection& collection) {
    const InstanceIdMap* map = getInstanceIdMap();
    if (map == nullptr) {
        return;
    }
    collection.items.reserve(map->size());
    for (const auto& entry : *map) {
        Object* object = entry.second;
        uint32_t flags = static_cast<uint32_t>(object->getClassId()) & kCollectionItemClassMask;
        if (object->isPersistent()) {
            flags |= kCollectionItemPersistent;
        }
        collection.items.push_back(CollectionItem{object, flags});
    }
}

enum class CollectRole { kRemoved, kRoot, kCandidate };

// Decides by persistence first, then class. Run-time entities and transforms are removed, so the
// sweep cannot touch them; run-time components are roots, as they belong to the scene. Persistent
// objects of these classes are ordinary candidates, unless flagged to stay loaded, because they
// must be referred to in order to survive.
CollectRole collectRoleOf(const CollectionItem& item) {
    const int32_t classId = collectClassOf(item);
    const bool persistent = (item.flags & kCollectionItemPersistent) != 0;
    if (!persistent && (classId == kCollectEntityClassId || classId == kCollectTransformClassId)) {
        return CollectRole::kRemoved;
    }
    if (!persistent && classId == ScriptComponent::kClassId) {
        // A run-time script component without an entity is attached to nothing in the scene. It
        // falls through to the flag test below and, if not flagged, becomes a candidate.
        if (static_cast<Component*>(item.object)->getEntity() != nullptr) {
            return CollectRole::kRoot;
        }
    } else if (!persistent && isDerivedFrom(classId, Component::kClassId)) {
        return CollectRole::kRoot;
    }
    if (classId == kContentBundleClassId || hasDontUnloadFlag(*item.object)) {
        return CollectRole::kRoot;
    }
    return CollectRole::kCandidate;
}

// Scene entities and transforms leave the list (the last item fills the hole); roots are marked.
void collectClassifyItems(AssetCollection& collection) {
    size_t index = 0;
    while (index < collection.items.size()) {
        const CollectRole role = collectRoleOf(collection.items[index]);
        if (role == CollectRole::kRemoved) {
            // The index is not advanced, because the item moved into the hole has not been
            // classified yet. Positions already passed do not change, so the root positions queued
            // on the worklist stay valid.
            collection.items[index] = collection.items.back();
            collection.items.popBack();
            continue;
        }
        if (role == CollectRole::kRoot) {
            collectMarkItem(collection, static_cast<int32_t>(index));
        }
        ++index;
    }
}

// ---- indexing ----

// Only the candidates are indexed: a reference to a root finds nothing, the root being marked already.
void collectBuildIndex(AssetCollection& collection) {
    int32_t largestId = 0;
    for (size_t i = 0; i < collection.items.size(); ++i) {
        const CollectionItem& item = collection.items[i];
        if ((item.flags & kCollectionItemMarked) != 0) {
            continue;
        }
        const int32_t id = item.object->getInstanceId();
        if (id < 1) {
            collection.idToIndex[id] = static_cast<int32_t>(i);
        } else {
            largestId = std::max(largestId, id);
        }
    }
    // A largest id of 63999 gives an array of 64000 entries; 64000 sends the positive ids to the
    // hash map, so that a few high ids do not cost a huge array.
    const bool dense = largestId < kCollectionDenseIndexLimit;
    if (dense && largestId > 0) {
        collection.denseIndex.resize(static_cast<size_t>(largestId) + 1, -1);
    }
    for (size_t i = 0; i < collection.items.size(); ++i) {
        const CollectionItem& item = collection.items[i];
        const int32_t id = item.object->getInstanceId();
        if ((item.flags & kCollectionItemMarked) != 0 || id < 1) {
            continue;
        }
        if (dense) {
            collection.denseIndex[id] = static_cast<int32_t>(i);
        } else {
            collection.idToIndex[id] = static_cast<int32_t>(i);
        }
    }
}

// ---- marking the managers and what scripts hold ----

void collectMarkManagers(AssetCollection& collection) {
    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        if (Object* manager = getManagerFromTable(slot)) {
            collectMarkInstance(collection, manager->getInstanceId());
        }
    }
}

// Every wrapper the managed runtime reports stands for an engine object that a script holds.
void collectMarkWrappers(ManagedObject** objects, int32_t count, void* userData) {
    auto& collection = *static_cast<AssetCollection*>(userData);
    for (int32_t i = 0; i < count; ++i) {
        collectMarkInstance(collection, getScriptWrapperInstanceId(asScriptWrapper(objects[i])));
    }
}

// The walk over live script objects that derive from the wrapper base; null without a running runtime.
ManagedObjectWalk* collectBeginManagedWalk(AssetCollection& collection) {
    if (!collection.includeManaged || !isManagedRuntimeApiBound()) {
        return nullptr;
    }
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr || holder->commonClasses().engineObjectClass == nullptr) {
        return nullptr;
    }
    // Twice the number of items, so 300 items give 600. The minimum is taken in size_t, before the
    // narrowing, so a huge count cannot overflow the int32_t.
    const int32_t batch = static_cast<int32_t>(std::min<size_t>(collection.items.size() * 2, INT32_MAX / 2));
    return beginManagedObjectWalk(holder->commonClasses().engineObjectClass, batch, collectMarkWrappers,
                                  &collection);
}

// ---- tracing ----

void collectTraceEntity(AssetCollection& collection, Entity& entity) {
    for (size_t i = 0; i < entity.getComponentCount(); ++i) {
        if (Component* component = entity.getComponentAt(i)) {
            collectMarkInstance(collection, component->getInstanceId());
        }
    }
}

// Follows the links both up and down, so a reference to one persistent object of a hierarchy keeps
// parents, children and siblings alike. Scene entities and transforms met on the way have no index
// and are ignored.
void collectTraceTransform(AssetCollection& collection, Transform& transform) {
    if (Entity* entity = transform.getEntity()) {
        collectMarkInstance(collection, entity->getInstanceId());
    }
    for (size_t i = 0; i < transform.getChildCount(); ++i) {
        if (Transform* child = transform.getChild(i)) {
            collectMarkInstance(collection, child->getInstanceId());
        }
    }
    if (Transform* parent = transform.getParent()) {
        collectMarkInstance(collection, parent->getInstanceId());
    }
}

// A script component's entity, its script asset and the engine objects its managed instance refers to.
void collectTraceScriptComponent(AssetCollection& collection, ScriptComponent& script,
                                 ManagedObjectWalk* walk) {
    if (Entity* entity = script.getEntity()) {
        collectMarkInstance(collection, entity->getInstanceId());
    }
    collectMarkInstance(collection, script.script.instanceId);
    if (walk != nullptr && script.instance() != nullptr) {
        // The walk reports what it finds to collectMarkWrappers, which can queue further items
        // while the trace is running.
        walkManagedObject(script.instance(), walk);
    }
}

void collectTrace(AssetCollection& collection, ManagedObjectWalk* walk) {
    CollectionMarker marker(collection);
    ReferenceRemapper remapper(kCollectionTransferFlags, false);
    remapper.functor = &marker;
    // Runs until no marked item is left to follow. The position is taken off before its object is
    // traced, because tracing pushes new positions onto the same list.
    while (!collection.worklist.empty()) {
        const int32_t index = collection.worklist.back();
        collection.worklist.popBack();
        Object* object = collection.items[index].object;
        switch (collectClassOf(collection.items[index])) {
        case kCollectEntityClassId:
            collectTraceEntity(collection, *static_cast<Entity*>(object));
            break;
        case kCollectTransformClassId:
            collectTraceTransform(collection, *static_cast<Transform*>(object));
            break;
        case ScriptComponent::kClassId:
            // With managed objects included, the references are read from the live script
            // instance; otherwise a script component is followed like other classes, through its
            // remap transfer.
            if (collection.includeManaged) {
                collectTraceScriptComponent(collection, *static_cast<ScriptComponent*>(object), walk);
                break;
            }
            object->transferRemapReferences(remapper);
            break;
        default:
            object->transferRemapReferences(remapper);
            break;
        }
    }
}

// ---- sweeping ----

// Run-time script components without an entity are let go by the script side first; then everything
// unmarked goes in one batch.
void collectSweep(AssetCollection& collection) {
    DynamicArray<int32_t> ids(kMemLabelDefault);
    for (const CollectionItem& item : collection.items) {
        if ((item.flags & kCollectionItemMarked) == 0) {
            ids.push_back(item.object->getInstanceId());
        }
    }
    for (const CollectionItem& item : collection.items) {
        // Comparing the whole word tests three things at once: the class is ScriptComponent, and
        // neither the marked nor the persistent bit is set. Such components that have an entity
        // were marked as roots, so those found here have none.
        if (item.flags == static_cast<uint32_t>(ScriptComponent::kClassId)) {
            releaseUnreferencedScriptComponent(item.object);
        }
    }
    destroyObjectsById(ids.data(), static_cast<int32_t>(ids.size()));
}

double collectMilliseconds(uint64_t startTicks) {
    // Nanoseconds to milliseconds: 2,500,000 ns gives 2.5.
    return static_cast<double>(ticksToNanoseconds(ticksElapsedSince(startTicks))) / 1.0e6;
}

} // namespace

// A class not in the table counts as having references, which costs at most a fruitless visit.
// Adding a class that does hold references would leave its referents unmarked, and they would be
// deleted while in use.
bool classHasReferences(int32_t classId) {
    return std::find(std::begin(kCollectReferenceFreeClasses), std::end(kCollectReferenceFreeClasses),
                     classId) == std::end(kCollectReferenceFreeClasses);
}

// Runs the steps in their fixed order and times each one. The start count is taken before the list
// is built, so that it can be compared after marking and gives the number of unloaded objects at
// the end.
void collectUnusedAssets(bool includeManaged) {
    AssetCollection collection;
    collection.includeManaged = includeManaged;
    double timings[5] = {};
    uint64_t stepStart = getHighResolutionTicks();
    collection.startCount = collectLiveObjectCount();
    collectBuildItems(collection);
    // Each item is queued at most once, so this capacity suffices for the whole run.
    collection.worklist.reserve(collection.items.size());
    collectClassifyItems(collection);
    timings[0] = collectMilliseconds(stepStart);

    stepStart = getHighResolutionTicks();
    collectBuildIndex(collection);
    timings[1] = collectMilliseconds(stepStart);

    stepStart = getHighResolutionTicks();
    collectMarkManagers(collection);
    ManagedObjectWalk* walk = collectBeginManagedWalk(collection);
    if (walk != nullptr) {
        // Objects held from script roots are marked before the trace, so that their own references
        // are followed with the rest.
        walkManagedRoots(walk);
    }
    collectTrace(collection, walk);
    if (walk != nullptr) {
        // The walk must stay open until the trace is over, because tracing script components uses
        // it.
        endManagedObjectWalk(walk);
    }
    const int32_t liveAfterMarking = collectLiveObjectCount();
    // The list holds raw pointers taken at the start, so a changed count means that it no longer
    // matches the live objects. The run reports this and goes on.
    if (liveAfterMarking != collection.startCount) {
        String message;
        formatString(message, kCollectionCountChangedFormat, collection.startCount, liveAfterMarking);
        VIREO_REPORT_ERROR(message.c_str());
    }
    timings[2] = collectMilliseconds(stepStart);

    stepStart = getHighResolutionTicks();
    collectSweep(collection);
    timings[3] = collectMilliseconds(stepStart);

    stepStart = getHighResolutionTicks();
    // Has to follow the sweep: a package can be closed once its last live object is gone.
    if (ResourceDatabase* database = getResourceDatabase()) {
        database->unloadUnusedPackages();
    }
    timings[4] = collectMilliseconds(stepStart);

    const int32_t liveNow = collectLiveObjectCount();
    // With 1200 objects at the start and 950 now, the log says 250 unloaded and 950 remaining.
    logPrintf(kCollectionSummaryFormat, collection.startCount - liveNow, liveNow);
    logPrintf(kCollectionTimingsFormat, timings[0], timings[1], timings[2], timings[3], timings[4]);
}

} // namespace vireo
