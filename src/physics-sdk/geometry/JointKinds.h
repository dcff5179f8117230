#pragma once
// The joint kinds the scene's ten joint creation operations build, in their least form: each is a joint
// core (frames, bodies, breaking thresholds, limit planes) that knows its creation slot. The rows a kind
// adds of its own belong to the simulation layer; here a kind keeps only the limit-plane rows of its core.

#include "physics-sdk/geometry/SceneJoints.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kJointCreationSlotCount = 10;
// Memory tags of the ten joint creation slots, in slot order.
inline constexpr int32_t kJointCreationSlotTags[kJointCreationSlotCount] = {85, 87, 89, 90, 93,
                                                                            86, 88, 91, 92, 94};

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

} // namespace vireo::physicssdk
