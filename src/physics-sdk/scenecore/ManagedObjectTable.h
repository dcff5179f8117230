#pragma once
// The scene core's table of self-contained simulation objects, which carry their own solver state and run
// through five phases of the scene's step (prepare, integrate, set up constraints, solve, finish). The
// table hands out dense ids (given-back ids are reused newest first), keeps the live objects compact with
// an id-to-position map, and deletes what it holds when it goes. The scene core creates it on its first
// object and deletes it when it becomes empty.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class ManagedObjectTable;
class SceneCore;
class ShapeCore;

// Memory tag of the table.
inline constexpr int32_t kPhysicsTagManagedObjectTable = 9;
// Managed objects are allocated with this alignment.
inline constexpr size_t kManagedObjectAlignment = 128;
// State flag of a managed object: it takes no part in the step.
inline constexpr uint32_t kManagedObjectStateDisabled = 0x2;
// Descriptor flag: the object may not be made in a scene.
inline constexpr uint32_t kManagedObjectDescriptorRefused = 0x2000;
// Flag word of an object: its pending hook runs before it is released.
inline constexpr uint32_t kManagedObjectFlagPendingHook = 0x1;
// Flag word of an object: it keeps links to shapes and hears of their removal through its link hook.
inline constexpr uint32_t kManagedObjectFlagKeepsShapeLinks = 0x2;
// Id-to-position entry of a free id.
inline constexpr uint32_t kManagedObjectNoPosition = 0xFFFFFFFFu;

class ManagedObject;
struct ManagedObjectDescriptor;

// Builds the object of a descriptor in memory of the descriptor's size (aligned to 128 bytes).
using ManagedObjectConstructor = ManagedObject* (*)(void* memory, ManagedObjectTable* table, uint32_t id,
                                                    const ManagedObjectDescriptor& descriptor);

struct ManagedObjectDescriptor {
    uint32_t flags = 0;
    size_t objectSize = 0;
    ManagedObjectConstructor construct = nullptr;
    const void* userDescriptor = nullptr;
};

// The base of the simulation layer's objects that the table runs.
class ManagedObject {
public:
    ManagedObject(ManagedObjectTable* owner, uint32_t objectId) : table(owner), id(objectId) {}
    virtual ~ManagedObject() = default;
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    virtual uint32_t getIterationCount() const = 0;
    virtual bool isIdle() const = 0;
    virtual uint32_t getStateFlags() const = 0;
    virtual void onShapeRemoved(ShapeCore* shape) = 0;
    virtual void onShapeRemovedLate(ShapeCore* shape) = 0;
    // False when the object cannot start from the descriptor; the table then deletes it.
    virtual bool initialise(const ManagedObjectDescriptor& descriptor) = 0;
    virtual bool visualise(void* renderer) = 0;
    virtual void onRelease(uint32_t reason) = 0;

    // ---- step phases ----
    virtual void prepare() = 0;
    virtual void integrate(float dt) = 0;
    virtual void setupConstraints() = 0;
    virtual void solve(float dt) = 0;
    virtual void finish(float dt) = 0;
    virtual void fetchResults() = 0;
    // The object's flag word selects which after-broad-phase work it does.
    virtual void afterBroadPhase() = 0;
    virtual void runPendingHook() = 0;
    virtual void onLinkedShapeRemoved(ShapeCore* shape) = 0;

    bool isDisabled() const { return (getStateFlags() & kManagedObjectStateDisabled) != 0; }

    ManagedObjectTable* table;
    uint32_t id;
    uint32_t flagWord = 0;
};

class ManagedObjectTable {
public:
    explicit ManagedObjectTable(SceneCore* owner) : scene(owner) {}
    // Deletes every object.
    ~ManagedObjectTable();
    ManagedObjectTable(const ManagedObjectTable&) = delete;
    ManagedObjectTable& operator=(const ManagedObjectTable&) = delete;

    // The new object, or null: refused descriptors (flag 0x2000 or no constructor), no memory, or a failed
    // initialise (code 1; the table is left as it was).
    ManagedObject* create(const ManagedObjectDescriptor& descriptor);
    // Runs the pending hook when asked for, frees the id, tells the object and deletes it; the last object
    // moves into its position.
    void release(ManagedObject* object);
    void onShapeRemoved(ShapeCore* shape);
    void afterBroadPhase();
    // Every object's visualise; the last answer (false without objects).
    bool visualise(void* renderer);
    void fetchResults();
    // The five phases of one substep.
    void step(float dt);

    uint32_t objectCount() const { return m_objects.size(); }
    ManagedObject* objectAt(uint32_t i) const { return static_cast<ManagedObject*>(m_objects.at(i)); }
    // Position of the id in the object list, kManagedObjectNoPosition when free or never handed out.
    uint32_t positionOf(uint32_t id) const;

    SceneCore* scene;

private:
    uint32_t takeId();
    static void destroyObject(ManagedObject* object);

    GrowableArray m_indexOfId;
    PointerArray m_objects;
    GrowableArray m_freeIds;
};

} // namespace vireo::physicssdk
