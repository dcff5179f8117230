#pragma once
// A shape's object in the scene's pruning structures. The shape embeds it and sets its owner, partition
// and group mask; the pool of the pruner that holds it sets its pool and pool index, and the quadtree and
// octree pruners link it into their cell lists. The world bounds live in the pool's bounds entry at the
// object's pool index; flag bit 1 says whether that entry is current.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class PruningPool;

inline constexpr uint32_t kPrunerObjectHidden = 0x1;        // hidden from culls that do not ask for it
inline constexpr uint32_t kPrunerObjectBoundsCurrent = 0x2; // the pool's bounds entry is current
inline constexpr uint16_t kPrunerPoolIndexNone = 0xFFFF;
inline constexpr uint32_t kPrunerPartitionCount = 3;
inline constexpr uint8_t kPrunerSlotStatic = 0;
inline constexpr uint8_t kPrunerSlotDynamic = 1;

class PrunerObject {
public:
    PrunerObject() = default;
    PrunerObject(const PrunerObject&) = delete;
    PrunerObject& operator=(const PrunerObject&) = delete;
    // Reports an invalid operation when the object is still pooled.
    virtual ~PrunerObject();

    // The argument must have exactly one bit (reported otherwise, and the operation goes on). Bit 1 is
    // refused with false; a bit already in the wanted state answers true at once; otherwise the flag
    // word changes and onFlagChanged's answer is returned.
    virtual bool setFlag(uint32_t bit);
    virtual bool clearFlag(uint32_t bit);
    virtual bool toggleFlag(uint32_t bit);
    // setFlag when value is true, clearFlag when false.
    virtual bool setFlagValue(uint32_t bit, bool value);
    // The change notification: the owner learns that a flag bit changed.
    virtual bool onFlagChanged(uint32_t bit);

    // 0 to 2; a value above 2 is reported and refused. A change while pooled is reported and still made.
    bool setPartition(uint32_t value);

    bool isRegistered() const { return poolIndex != kPrunerPoolIndexNone; }
    // The pool's bounds entry of a pooled object, else null.
    const MinMaxBox* pooledBounds() const;

    void* owner = nullptr;
    uint32_t flags = 0;
    PrunerObject* prev = nullptr;
    PrunerObject* next = nullptr;
    void* cell = nullptr;
    PruningPool* pool = nullptr;
    uint32_t groupMask = 0xFFFFFFFFu;
    uint16_t poolIndex = kPrunerPoolIndexNone;
    uint8_t partition = 0;
    uint8_t prunerSlot = kPrunerSlotStatic;

private:
    bool checkSingleBit(uint32_t bit) const;
};

} // namespace vireo::physicssdk
