#pragma once
// The scene's side of its effectors: the effectors with one kernel instance per kernel, the effector shape
// objects and effector groups with their iteration cursors, and the scale table, a two-dimensional table of
// 32-bit cells addressed by row and column ids (1-based: 0 is never a valid id). The scene embeds one and
// hands it the hooks below; the effector stepper runs the effectors' work.
//
// Operations marked "locked" try the scene's write lock and refuse with code 2 while another thread holds
// it; the others take no lock.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkArray.h"
#include "physics-sdk/objects/Effector.h"
#include "physics-sdk/objects/SceneIdPool.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsMutex;

// What the registry reports to its scene and asks of it.
class EffectorSceneHooks {
public:
    virtual ~EffectorSceneHooks() = default;
    // The scene's change record after a create or release (kinds kEffectorChange...).
    virtual void notifyChange(uint32_t kind, uintptr_t subject) = 0;
    virtual void registerEffectorGroup(EffectorGroup* group) = 0;
    virtual void unregisterEffectorGroup(EffectorGroup* group) = 0;
    // Lets a released effector withdraw from a connected remote debugger.
    virtual void withdrawFromDebugger(Effector* effector) = 0;
};

// Change kinds the registry reports.
inline constexpr uint32_t kEffectorChangeEffectorCreated = 6;
inline constexpr uint32_t kEffectorChangeShapeObjectCreated = 7;
inline constexpr uint32_t kEffectorChangeGroupCreated = 8;
inline constexpr uint32_t kEffectorChangeRowCreated = 9;
inline constexpr uint32_t kEffectorChangeColumnCreated = 10;
inline constexpr uint32_t kEffectorChangeEffectorReleased = 23;
inline constexpr uint32_t kEffectorChangeShapeObjectReleased = 24;
inline constexpr uint32_t kEffectorChangeGroupReleased = 25;
inline constexpr uint32_t kEffectorChangeRowReleased = 26;
inline constexpr uint32_t kEffectorChangeColumnReleased = 27;

// The value of a scale cell nobody wrote (also after its column was released), and of a look-up outside
// the table.
inline constexpr float kScaleCellDefault = 1.0f;
inline constexpr float kScaleCellMissing = 1.0f;
// Memory tag of the scale rows and the registry's arrays.
inline constexpr int32_t kPhysicsTagScaleRow = 0;
// The row table grows in steps of this many rows.
inline constexpr uint32_t kScaleRowGrowth = 32;

struct KernelInstance {
    EffectorKernel* kernel;
    void* instance;
};

class EffectorRegistry {
public:
    // The scale table's row and column ids come from the scene's two id pools.
    EffectorRegistry(EffectorSceneHooks& hooks, PhysicsMutex* writeLock, PhysicsMutex* auxiliaryLock,
                     IdPool& rowIdPool, IdPool& columnIdPool);
    // Releases every effector, shape object and group, and frees the table.
    ~EffectorRegistry();
    EffectorRegistry(const EffectorRegistry&) = delete;
    EffectorRegistry& operator=(const EffectorRegistry&) = delete;

    // ---- effectors and kernels ----
    // Locked. Null, with code 1, for an invalid include description, a group number above 31 or no
    // kernel; null when memory fails.
    Effector* createEffector(const EffectorDescriptor& descriptor);
    // No lock (the effector's own release and the scene's destruction call it).
    void releaseEffector(Effector* effector);
    void* getKernelInstance(EffectorKernel* kernel);
    // Destroys the kernel's instance when exactly one effector still uses the kernel (the one going).
    void dropKernelInstance(EffectorKernel* kernel);
    // The effectors in creation order (removals move the last one into the hole).
    Effector* const* getEffectors() const { return reinterpret_cast<Effector* const*>(effectors.begin()); }
    uint32_t getEffectorCount() const { return effectors.size(); }
    uint32_t getKernelInstanceCount() const { return kernelInstances.size(); }

    // ---- shape objects and groups (all locked) ----
    // Null, with code 1, for a negative extent.
    EffectorShapeObject* createEffectorShapeObject(const EffectorShapeObjectDescriptor& descriptor);
    void releaseEffectorShapeObject(EffectorShapeObject* object);
    EffectorShapeObject* getNextEffectorShapeObject();
    // Null, with code 1, for an invalid shape description.
    EffectorGroup* createEffectorGroup(const EffectorGroupDescriptor& descriptor);
    void releaseEffectorGroup(EffectorGroup* group);
    EffectorGroup* getNextEffectorGroup();
    // Ends both iterations (the scene's reset).
    void resetCursors();

    // ---- the scale table ----
    uint16_t createScaleRow();
    void releaseScaleRow(uint16_t row);
    uint16_t createScaleColumn();
    void releaseScaleColumn(uint16_t column);
    // The cell's address after storing the value; null, with code 1, for a row beyond the table, or when
    // memory fails.
    uint32_t* setScaleCell(uint16_t row, uint16_t column, uint32_t value);
    float getScaleCell(uint16_t row, uint16_t column) const;
    uint32_t getHighestRowId() const { return static_cast<uint32_t>(rowIds.highestInUse() + 1); }
    uint32_t getHighestColumnId() const { return static_cast<uint32_t>(columnIds.highestInUse() + 1); }
    uint32_t scaleRowSlots() const { return scaleRowCount; }
    uint32_t scaleRowLength(uint16_t row) const;

    PointerArray effectors; // Effector*
    SdkArray<KernelInstance, kPhysicsTagSceneEffector> kernelInstances;
    PointerArray effectorShapeObjects; // EffectorShapeObject*
    PointerArray effectorGroups;       // EffectorGroup*
    int32_t groupCursor = -1;
    int32_t shapeObjectCursor = -1;
    IdPool& rowIds;
    IdPool& columnIds;
    // Indexed by row id (entry 0 always null); each row is its length followed by its cells.
    uint32_t** scaleRows = nullptr;
    uint32_t scaleRowCount = 0;

private:
    bool tryLock();
    void unlock();
    bool appendKernelInstance(EffectorKernel* kernel, void* instance);
    bool growScaleRows(uint32_t count);
    uint32_t* growScaleRow(uint16_t row, uint32_t length);
    void applyDescriptor(Effector& effector, const EffectorDescriptor& descriptor);

    EffectorSceneHooks& m_hooks;
    PhysicsMutex* m_writeLock;
    PhysicsMutex* m_auxiliaryLock;
};

} // namespace vireo::physicssdk
