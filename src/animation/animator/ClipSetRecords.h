#pragma once
// The animator's per-controller records that a motion binding table fills: the clip set (one entry per
// clip with the clip's index maps from value slots to curve positions), the value descriptor list of the
// slots, the per-layer value masks, and the view of a controller's constant that the build reads (its
// layers' skeleton masks and its parameter ids). An allocator that frees one by one (the controller's
// labelled allocator) gets every block back from destroyClipSet.

#include "animation/binding/AnimationAllocator.h"
#include "animation/clips/ClipRuntimeConstant.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

// Value types of a slot.
inline constexpr uint32_t kValueTypeFloat = 1;
inline constexpr uint32_t kValueTypeReference = 3;
inline constexpr uint32_t kValueTypePosition = 6;
inline constexpr uint32_t kValueTypeRotation = 7;
inline constexpr uint32_t kValueTypeScale = 8;
inline constexpr uint32_t kValueTypeParameter = 10;

// The words of a value descriptor: identifier, a second word (0 here), value type, index within the type.
inline constexpr uint32_t kDescriptorIdWord = 0;
inline constexpr uint32_t kDescriptorTypeWord = 2;
inline constexpr uint32_t kDescriptorIndexWord = 3;

// The descriptor of a value of the type at index within its type's group.
inline FourWordRecord valueSlotRecord(uint32_t identifier, uint32_t type, uint32_t index) {
    return FourWordRecord{{identifier, 0, type, index}};
}

// The five slot kinds that maps and masks are kept per, in this order.
enum ValueSlotKind : uint32_t {
    kSlotPosition = 0,
    kSlotRotation = 1,
    kSlotScale = 2,
    kSlotFloat = 3,
    kSlotReference = 4,
    kSlotKindCount = 5,
};

struct SkeletonMaskElement {
    uint32_t pathHash;
    float weight;
};
struct SkeletonMask {
    uint32_t count = 0;
    const SkeletonMaskElement* elements = nullptr;
};
struct ControllerLayerConstant {
    const SkeletonMask* skeletonMask = nullptr;
};
struct ControllerConstant {
    uint32_t layerCount = 0;
    const ControllerLayerConstant* layers = nullptr;
    uint32_t parameterCount = 0;
    const uint32_t* parameterIds = nullptr;
};

// One enable byte per slot of each kind.
struct AnimatorValueMask {
    uint32_t counts[kSlotKindCount] = {};
    uint8_t* enables[kSlotKindCount] = {};
};

struct ClipSetEntry {
    const ClipRuntimeConstant* constant = nullptr;
    uint32_t clipIndex = 0;
    uint32_t evaluationCount = 0;
    // Per slot kind: the clip's curve position of each slot, -1 where the clip lacks it.
    int16_t* maps[kSlotKindCount] = {};
    uint32_t mapCounts[kSlotKindCount] = {};
    // Per slot kind, when mapRangesRecorded is set: the least and the greatest of the map's mapCounts
    // entries (INT16_MAX and INT16_MIN for an empty map), so that a frame need not walk the map to know
    // which curves it reads. Recorded by recordClipMapRanges once the maps are written.
    int16_t mapLowest[kSlotKindCount] = {};
    int16_t mapHighest[kSlotKindCount] = {};
    uint8_t mapRangesRecorded = 0;
    const void* referencedObjects = nullptr;
    // The number of entries of referencedObjects.
    uint32_t referenceCount = 0;
};

struct ClipSet {
    uint32_t clipCount = 0;
    ClipSetEntry* entries = nullptr;
    uint32_t constantWord = 0;
    uint32_t parameterCount = 0;
    // Per controller parameter, the float binding that drives it, or -1.
    int32_t* parameterMap = nullptr;
    uint32_t layerCount = 0;
    AnimatorValueMask** layerMasks = nullptr;
    ValueDescriptorList* valueDescriptors = nullptr;
    int32_t trailingIndex[2] = {-1, -1};
};

// Allocates and frees with one memory label.
class LabeledAnimationAllocator final : public AnimationAllocator {
public:
    explicit LabeledAnimationAllocator(MemoryLabel memoryLabel) : label(memoryLabel) {}
    void* allocate(size_t size, size_t alignment) override;
    void deallocate(void* block) override;

private:
    MemoryLabel label;
};

// Null when the allocator fails. Entries are zero, the parameter map -1, no masks yet.
ClipSet* createClipSet(const ControllerConstant* controller, uint32_t clipCount,
                       AnimationAllocator& allocator);
void destroyClipSet(ClipSet* set, AnimationAllocator& allocator);
ValueDescriptorList* createValueDescriptorList(uint32_t count, AnimationAllocator& allocator);
void destroyValueDescriptorList(ValueDescriptorList* list, AnimationAllocator& allocator);
// Counts the slots of each kind in the list; every enable byte cleared.
AnimatorValueMask* createLayerValueMask(const ValueDescriptorList* list, AnimationAllocator& allocator);
// The index of the entry with the identifier, or -1 (a null list too).
int32_t findValueDescriptor(const ValueDescriptorList* list, uint32_t identifier);
// The slot kind of a value type, or kSlotKindCount for types without slots.
uint32_t valueSlotKindOfType(uint32_t type);
// Records the least and greatest entry of each of the entry's maps and sets mapRangesRecorded; whoever
// changes a map afterwards records them again.
void recordClipMapRanges(ClipSetEntry& entry);

} // namespace vireo
