#pragma once
// The bound value set of an animator instance: each transform binding of its motion binding table tied to
// the transform at its path, each float and reference binding to a bound property, the scene's current
// values captured as defaults, constant channels that already rest at their value trimmed from the
// per-frame writes, the bindings on the animator's root transform remembered, and the per-frame writers
// that push evaluated values back (a run of changed values of one target notifies it once).

#include "animation/animator/ClipSetRecords.h"
#include "animation/motion/BoundTransforms.h"
#include "animation/motion/MotionBindingTable.h"
#include "world/AnimationBindingRegistry.h"

#include <cstdint>

namespace vireo {

class Transform;

// An absolute component difference below this counts as resting at the constant value.
inline constexpr float kBoundValueRestTolerance = 1e-5f;
inline constexpr int32_t kBoundChangeMaskPositionRotation = 0x3;
inline constexpr int32_t kBoundChangeMaskWithScale = 0xB;

// The animator's evaluated values by slot: four floats per transform channel value, one float or
// reference instance id per property slot.
struct AnimatorValues {
    uint32_t counts[kSlotKindCount] = {};
    Float4* positions = nullptr;
    Float4* rotations = nullptr;
    Float4* scales = nullptr;
    float* floats = nullptr;
    int32_t* references = nullptr;
};

// Sized by the table's slots (transforms by channel, floats, references); zero-filled. Null on failure.
AnimatorValues* createAnimatorValues(const MotionBindingTable& table, AnimationAllocator& allocator);
void destroyAnimatorValues(AnimatorValues* values, AnimationAllocator& allocator);

struct BoundValueSetDefaults {
    AnimatorValues* values = nullptr;
    // Per skeleton node: its position, rotation and scale binding index within the channel, or -1.
    int32_t* nodeBindingMap = nullptr;
    uint8_t* layerRootFlags = nullptr;
    const AvatarRootRecord* avatar = nullptr;
    const ControllerConstant* controller = nullptr;
    const ClipSet* clipSet = nullptr;
};

struct BoundValueSet {
    uint32_t transformCount = 0;
    BoundValue* transforms = nullptr;
    uint32_t floatCount = 0;
    BoundValue* floats = nullptr;
    uint32_t referenceCount = 0;
    BoundValue* references = nullptr;
    int32_t changeMask = 0;
    int32_t checkedSetters = 0;
    BoundValueSetDefaults* defaults = nullptr;
    int32_t allConstantChannelsAtRest = 0;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
    // How many leading transform records are positions with a target, written without the checked setters:
    // the write's plain run, which needs no per-record checks. Kept by the binding; a record that loses its
    // target cuts the run before it.
    uint32_t plainPositionRecords = 0;
};

// For an object that keeps its hierarchy. Null when the allocator fails.
BoundValueSet* bindValueSetHierarchy(const MotionBindingTable& table, Transform* root,
                                     const AvatarRootRecord* avatar, const ControllerConstant* controller,
                                     bool trimConstantChannels, AnimationAllocator& allocator);
// For a flattened object: its bones hang below the root, matched by their own names. The set has no
// transform records (the animator writes the bones' pose itself); float and reference bindings bind to
// the bone whose skeleton node has the binding's path, trimming compares against the avatar's default
// pose, and the transform defaults are that pose. Null when the allocator fails.
BoundValueSet* bindValueSetFlattened(const MotionBindingTable& table, Transform* root,
                                     const AvatarRootRecord* avatar, const ControllerConstant* controller,
                                     bool trimConstantChannels, AnimationAllocator& allocator);
void destroyBoundValueSet(BoundValueSet* set, AnimationAllocator& allocator);

// The number of transform bindings that must be written: the varying ones, and the constant ones up to
// the last whose current value differs from its constant.
uint32_t trimConstantTransformBindings(const MotionBindingTable& table,
                                       const DynamicArray<WalkedTransform>& walked,
                                       const DynamicArray<int32_t>& matches);

void writeTransformValues(BoundValueSet& set, const AnimatorValues& values, const Transform* excluded);
void writeRootTransformValues(BoundValueSet& set, const AnimatorValues& values, Transform& root);
void readTransformValues(uint32_t count, AnimatorValues& values, const BoundValue* records);
void writeFloatValues(BoundValueSet& set, const AnimatorValues& values);
void writeReferenceValues(BoundValueSet& set, const AnimatorValues& values);
void flushRootChanges(Transform& root, const BoundValueSet& set, const BoundTransforms* bound);
// True when the set's or the bound transforms' change mask says that transforms are animated (the case in
// which flushRootChanges flushes).
bool animatesTransforms(const BoundValueSet& set, const BoundTransforms* bound);
bool hasRootTransformBinding(const BoundValueSet& set);

} // namespace vireo
