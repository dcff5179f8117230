#pragma once
// The scene core's ten joint creation operations (one slot per joint type) and the least joint kind they
// build when no constructor of the core joint classes is installed: a joint core (frames, bodies, breaking
// thresholds, limit planes) that knows its creation slot and adds no rows of its own. The simulation
// library installs the constructor of the real classes at start-up (installSimulationJointKinds).

#include "physics-sdk/scenecore/JointTypes.h"
#include "physics-sdk/scenecore/SceneJoints.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kJointCreationSlotCount = 10;
// Memory tags of the ten joint creation slots, in slot order.
inline constexpr int32_t kJointCreationSlotTags[kJointCreationSlotCount] = {85, 87, 89, 90, 93,
                                                                            86, 88, 91, 92, 94};
// The joint type each creation slot builds, slot by slot (type numbers 9, 7, 6, 3, 1, 8, 5, 4, 2 and 0).
inline constexpr int32_t kJointTypeOfCreationSlot[kJointCreationSlotCount] = {
    kJointTypeSixAxis,     kJointTypePulley, kJointTypeDistance,     kJointTypeSpherical,
    kJointTypeHinge,       kJointTypeFixed,  kJointTypePointInPlane, kJointTypePointOnLine,
    kJointTypeCylindrical, kJointTypeSlider};

// The creation slot of a joint type, or kJointCreationSlotCount for a value outside 0-9.
uint32_t jointCreationSlotOfType(int32_t type);

class JointKind final : public JointCore {
public:
    // The kind of the slot from the joint record; the kind's own record is read during construction only.
    JointKind(uint32_t creationSlot, const JointCoreDescriptor& descriptor, const void* kindRecord);

    void buildRows(float dt) override;
    void releaseRows() override;
    void onFramesChanged() override {}
    // Destroys the joint (it leaves its scene first) and gives its memory back.
    void release();

    uint32_t getSlot() const { return slot; }

private:
    uint32_t slot;
};

// The constructor of the core joint classes (the library above installs it): the joint of the slot's type
// built from the common record and the type's own record (null for types without one), allocated with the
// slot's memory tag; null when memory fails.
using JointKindConstructor = JointCore* (*)(uint32_t slot, const JointCoreDescriptor& descriptor,
                                            const void* kindRecord);
void setJointKindConstructor(JointKindConstructor constructor);
JointKindConstructor getJointKindConstructor();

// Destroys a joint made by SceneCore::createJoint (it leaves its scene first) and frees its memory; nothing
// for null.
void destroyCoreJoint(JointCore* joint);

} // namespace vireo::physicssdk
