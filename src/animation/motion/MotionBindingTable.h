#pragma once
// The motion binding table: the value layout that the clips of one controller share. It is the union of
// the clips' bindings in the binding order, each binding given a slot (a value type and an index within
// that type); transform channels whose curves hold the same constant values in every clip come after the
// varying ones, with their values kept once in the table. For every clip the build also writes the clip
// set's index maps from slots to the clip's curve positions and the number of curves the clip evaluates.
//
// Clip data is outside input: a clip whose bindings reach past its constant curve values, or whose curve
// positions do not fit the 16-bit maps, is reported and its bindings are treated as varying (or unmapped)
// instead of being read out of range.

#include "animation/animator/ClipSetRecords.h"
#include "animation/binding/PropertyBindingKey.h"
#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"

#include <cstdint>

namespace vireo {

// Transform channels.
inline constexpr int32_t kChannelPosition = 1;
inline constexpr int32_t kChannelRotation = 2;
inline constexpr int32_t kChannelScale = 3;
// The constant word the build writes into the clip set.
inline constexpr uint32_t kClipSetConstantWord = 4;
// The binding attribute (its index in the attribute name table) whose slot the clip set remembers.
inline constexpr int32_t kClipSetTrackedBuiltinValue = 43;

struct TransformBinding {
    uint32_t pathHash;
    int32_t channel;
};

struct MotionBindingTable {
    uint32_t floatCount = 0;
    PropertyBindingKey* floatBindings = nullptr;
    uint32_t referenceCount = 0;
    PropertyBindingKey* referenceBindings = nullptr;
    // Transform bindings from this index on are constant.
    int32_t varyingTransformCount = 0;
    uint32_t transformCount = 0;
    TransformBinding* transformBindings = nullptr;
    uint32_t constantValueCount = 0;
    float* constantValues = nullptr;
    ClipSet* clipSet = nullptr;
};

// 3 for the position and scale channels, 4 for rotation, 1 for any other.
int32_t channelComponentCount(int32_t channel);
// The binding order: transform keys first (by channel, then path); the others by class, reference flag,
// custom kind, path, script and attribute.
bool comparePropertyBindingKeys(const PropertyBindingKey& a, const PropertyBindingKey& b);

// Null when controller is null or the allocator fails; clips that do not resolve to clips contribute
// nothing and keep null maps.
MotionBindingTable* buildMotionBindingTable(const ControllerConstant* controller,
                                            const DynamicArray<ObjectReference>& clips,
                                            AnimationAllocator& allocator);
void destroyMotionBindingTable(MotionBindingTable* table, AnimationAllocator& allocator);

// One entry per slot: floats (attribute, type 1), references (attribute, type 3), then transforms (path,
// type 6, 7 or 8, index within the channel).
ValueDescriptorList* buildValueDescriptorList(AnimationAllocator& allocator, const PropertyBindingKey* floats,
                                              uint32_t floatCount, const PropertyBindingKey* references,
                                              uint32_t referenceCount, const TransformBinding* transforms,
                                              uint32_t transformCount);
// Enables each slot when it is a float, the layer mask is empty, or the mask weighs its identifier above 0.
void applyLayerValueMask(const ValueDescriptorList& list, const SkeletonMask* layerMask,
                         AnimatorValueMask& mask);

} // namespace vireo
