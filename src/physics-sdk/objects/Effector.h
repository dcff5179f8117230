#pragma once
// A scene's effectors and what they use: the kernel (a shared program object with one instance per scene),
// effector groups, effector shape objects and their descriptors. An effector's work each step is its
// kernel's: the kernel adds work groups and items to the scene's effector stepper for the effector.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/EffectorStepper.h"

#include <cstdint>

namespace vireo::physicssdk {

class Effector;
class EffectorGroup;
class PhysicsActor;
class PhysicsMutex;
class ShapeDescriptor;

// Memory tags of the scene's effector objects.
inline constexpr int32_t kPhysicsTagSceneEffector = 80;
inline constexpr int32_t kPhysicsTagSceneEffectorShapeObject = 81;
inline constexpr int32_t kPhysicsTagSceneEffectorGroup = 82;

// The highest group number an effector may carry.
inline constexpr uint32_t kEffectorGroupNumberMax = 31;
// An effector group with this flag stays out of the scene extension's mirrors.
inline constexpr uint32_t kEffectorGroupFlagNotMirrored = 0x1;

// The program an effector runs. One instance per scene and kernel, made on first use and destroyed with the
// kernel's last effector in the scene.
// The kernel kind that receives the SDK's kernel tuning value after the kernels' per-step updates.
inline constexpr uint32_t kEffectorKernelKindTuned = 1;

class EffectorKernel {
public:
    virtual ~EffectorKernel() = default;
    virtual uint32_t getKind() const = 0;
    virtual void* createInstance(uint32_t kind) = 0;
    virtual void destroyInstance(uint32_t kind, void* instance) = 0;
    // Each shape description of the effector's include group, as the effector is created.
    virtual void includeShape(Effector&, const ShapeDescriptor&) {}
    // The effector's work for one step (a and b are the scene step's values).
    virtual void buildStepWork(Effector& effector, void* instance, float a, float b,
                               EffectorStepper& stepper) = 0;
    // Once in each simulate, before the step, with the scene's instance of the kernel.
    virtual void updateStep(void*) {}
    // After every kernel's updateStep: the SDK's kernel tuning value, for the scene's first kernel of
    // kind kEffectorKernelKindTuned.
    virtual void setTuning(float) {}
};

struct EffectorDescriptor {
    PhysicsActor* actor = nullptr;
    uint32_t flags = 0;
    const ShapeDescriptor* const* includeShapes = nullptr;
    uint32_t includeShapeCount = 0;
    uint32_t groupNumber = 0; // at most kEffectorGroupNumberMax
    uint32_t value[4] = {0, 0, 0, 0};
    EffectorKernel* kernel = nullptr; // required
    float settings[5] = {0, 0, 0, 0, 0};
    float finalSetting = 0.0f;
    EffectorGroup* const* groups = nullptr;
    uint32_t groupCount = 0;
    void* userData = nullptr;
};

struct EffectorGroupDescriptor {
    const ShapeDescriptor* const* shapes = nullptr;
    uint32_t shapeCount = 0;
    uint32_t flags = 0;
    void* userData = nullptr;
};

struct EffectorShapeObjectDescriptor {
    // Must not be negative.
    float extent = 0.0f;
    Vector3 position{0.0f, 0.0f, 0.0f};
    void* userData = nullptr;
};

class EffectorGroup {
public:
    explicit EffectorGroup(const EffectorGroupDescriptor& descriptor)
        : flags(descriptor.flags), shapeCount(descriptor.shapeCount), userData(descriptor.userData) {}
    uint32_t flags;
    uint32_t shapeCount;
    void* userData;
};

class EffectorShapeObject {
public:
    explicit EffectorShapeObject(const EffectorShapeObjectDescriptor& descriptor)
        : extent(descriptor.extent), position(descriptor.position), userData(descriptor.userData) {}
    float extent;
    Vector3 position;
    void* userData;
};

class EffectorRegistry;

// An effector of a scene: its settings as its descriptor gave them, its kernel and the groups it refers to.
class Effector final : public EffectorStepWork {
public:
    explicit Effector(EffectorRegistry* registry) : m_registry(registry) {}
    ~Effector() override = default;

    void setActor(PhysicsActor* value) { actor = value; }
    void setGroupNumber(uint32_t value) { groupNumber = value; }
    void setValue(const uint32_t (&words)[4]);
    void setFlags(uint32_t value) { flags = value; }
    void setKernel(EffectorKernel* value) { kernel = value; }
    void setSetting(uint32_t index, float value) { settings[index] = value; }
    void setFinalSetting(float value) { finalSetting = value; }
    void setUserData(void* value) { userData = value; }
    bool addGroup(EffectorGroup* group) { return groups.pushBack(group); }
    void dropGroup(EffectorGroup* group) { groups.removeSwapLast(group, nullptr); }
    bool refersTo(const EffectorGroup* group) const;
    // The kernel's work for this effector, with the scene's instance of the kernel.
    void buildStepWork(float a, float b, EffectorStepper& stepper) override;

    PhysicsActor* actor = nullptr;
    uint32_t groupNumber = 0;
    uint32_t value[4] = {0, 0, 0, 0};
    uint32_t flags = 0;
    EffectorKernel* kernel = nullptr;
    float settings[5] = {0, 0, 0, 0, 0};
    float finalSetting = 0.0f;
    PointerArray groups; // EffectorGroup*
    void* userData = nullptr;
    // The scene's two locks, as the effector's own operations take them.
    PhysicsMutex* writeLock = nullptr;
    PhysicsMutex* auxiliaryLock = nullptr;

private:
    EffectorRegistry* m_registry;
};

} // namespace vireo::physicssdk
