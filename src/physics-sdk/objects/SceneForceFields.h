#pragma once
// A scene's force fields with their kernels and shape groups: the lists of what the scene made, the
// working copy of each kernel its fields use (one per kernel, shared by those fields), the random word the
// kernels' noise advances (one per scene, so that scenes stepped in parallel neither race on it nor
// disturb each other's results), and the simulation side of the groups: the registered include groups
// whose overlap registries the scene refreshes each step through its task queue's group notifications,
// before every field applies itself.
//
// Creation operations take the scene write lock (code 2 while another thread holds it) and refuse an
// invalid descriptor with code 1.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer;
class ForceFieldKernel;
class ForceFieldShapeGroup;
class LinearForceFieldKernel;
class PhysicsActor;
class PhysicsForceField;
class PhysicsMutex;
class SdkScene;
struct ForceFieldDescriptor;
struct ForceFieldKernelParameters;
struct ForceFieldShapeGroupDescriptor;
using ForceFieldKernelDescriptor = ForceFieldKernelParameters;

// Memory tag of the scene's force-field set and of its kernel-copy records.
inline constexpr int32_t kPhysicsTagSceneForceFields = 0;
// The change records of the scene's force-field objects.
inline constexpr uint32_t kSceneChangeForceFieldCreated = 6;
inline constexpr uint32_t kSceneChangeForceFieldKernelChanged = 7;
inline constexpr uint32_t kSceneChangeForceFieldGroupCreated = 8;
inline constexpr uint32_t kSceneChangeForceFieldReleased = 23;
inline constexpr uint32_t kSceneChangeForceFieldGroupReleased = 25;
// The random word every scene's kernels start from.
inline constexpr uint32_t kForceFieldRandomSeed = 0x12345678u;

class SceneForceFields {
public:
    // The set of the scene that owns it (never null).
    explicit SceneForceFields(SdkScene* scene);
    // Fields, groups, kernels and copies destroyed.
    ~SceneForceFields();
    SceneForceFields(const SceneForceFields&) = delete;
    SceneForceFields& operator=(const SceneForceFields&) = delete;

    // ---- creation and release ----
    // Null with code 1 for a negative torus radius (a NaN passes).
    LinearForceFieldKernel* createKernel(const ForceFieldKernelDescriptor& descriptor);
    void releaseKernel(ForceFieldKernel* kernel);
    // Null with code 1 unless every shape description is valid.
    ForceFieldShapeGroup* createShapeGroup(const ForceFieldShapeGroupDescriptor& descriptor);
    void releaseShapeGroup(ForceFieldShapeGroup* group);
    PhysicsForceField* createForceField(const ForceFieldDescriptor& descriptor);
    void releaseForceField(PhysicsForceField* field);

    uint32_t getForceFieldCount() const { return m_fields.size(); }
    PhysicsForceField* getForceField(uint32_t index) const {
        return static_cast<PhysicsForceField*>(m_fields.at(index));
    }
    uint32_t getKernelCount() const { return m_kernels.size(); }
    uint32_t getShapeGroupCount() const { return m_groups.size(); }

    // ---- kernel copies ----
    // The scene's working copy of the kernel, made on first use; null when memory fails.
    ForceFieldKernel* acquireKernelCopy(ForceFieldKernel* kernel);
    // One use given back; the copy goes with its last use.
    void releaseKernelCopy(ForceFieldKernel* kernel);
    uint32_t getKernelCopyCount() const { return m_copies.size(); }
    // The uses of the kernel's copy (0 when it has none).
    uint32_t getKernelCopyUses(const ForceFieldKernel* kernel) const;

    // ---- the groups' simulation side ----
    void registerShapeGroup(ForceFieldShapeGroup* group);
    void unregisterShapeGroup(ForceFieldShapeGroup* group);
    // One entry per call; the step's overlap refresh consumes the list.
    void queueShapeGroup(ForceFieldShapeGroup* group);
    uint32_t getQueuedGroupCount() const { return m_queued.size(); }
    bool isRegistered(const ForceFieldShapeGroup* group) const;
    // Every registered include group's registry made to hold exactly the shapes of the scene's actors
    // whose bounds overlap the group's bounds, through the task queue's notifications.
    void refreshOverlaps();
    // A released actor leaves every registry, and fields that followed it lose it (code 206).
    void forgetActor(PhysicsActor* actor);

    // ---- what the fields use of the scene ----
    // The overlap refresh, then every field's application with the step length.
    void step(float stepLength);
    // Every field's bounds, groups and element entries.
    void visualize(DebugRenderer& renderer);
    PhysicsMutex* getWriteLock() const;
    uint32_t getIdentity() const;
    SdkScene* getSdkScene() const { return m_scene; }
    uint32_t& randomState() { return m_randomState; }
    void setRandomState(uint32_t state) { m_randomState = state; }
    // The scene's group-pair rule and mask rule (true without a scene core).
    bool groupPairCollides(uint16_t a, uint16_t b) const;
    bool passesMaskRule(const uint32_t (&a)[4], const uint32_t (&b)[4]) const;
    // The entry of the scene's scaling table selected by variety for the material: 1 without one.
    float scalingEntry(uint16_t variety, uint16_t material) const;
    // The SDK's tuning value for kernels of the tuned type.
    float tuningValue() const;

private:
    struct KernelCopy {
        ForceFieldKernel* kernel;
        ForceFieldKernel* copy;
        uint32_t uses;
    };
    KernelCopy* findCopy(const ForceFieldKernel* kernel) const;
    void refreshGroup(ForceFieldShapeGroup& group);
    void releaseAll();

    SdkScene* m_scene;
    uint32_t m_randomState = kForceFieldRandomSeed;
    PointerArray m_kernels;    // LinearForceFieldKernel* made by createKernel
    PointerArray m_groups;     // ForceFieldShapeGroup* made by createShapeGroup
    PointerArray m_fields;     // PhysicsForceField*
    PointerArray m_copies;     // KernelCopy*
    PointerArray m_registered; // ForceFieldShapeGroup*, include groups
    PointerArray m_queued;     // ForceFieldShapeGroup*
};

SceneForceFields* createSceneForceFields(SdkScene* scene);
void destroySceneForceFields(SceneForceFields* fields);

} // namespace vireo::physicssdk
