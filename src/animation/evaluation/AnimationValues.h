#pragma once
// Animation value sets: everything a controller animates that is not a pose transform (parameters, values
// sampled from clips and bound to properties, per-leaf and per-layer results), in six groups (bools, ints,
// floats, positions, rotations, scales) laid out by a value layout (ValueDescriptorList) whose slots give
// each value's identifier, kind and index within its kind's group; byte masks of the same groups; and every
// operation the evaluation performs on them: creation, lookups, copies (whole, masked, through index maps),
// the mask algebra, the weighted blend of several sets, the layer blend and the reference operations.
//
// Masks made here have no bool group. Slot indices are checked against the group they address: a slot
// that points past its group, or an index map entry outside a layout, is skipped, never written through.
// Nothing is reported; creation returns null when the allocator fails.

#include "animation/binding/AnimationAllocator.h"
#include "animation/clips/BlobArena.h"
#include "animation/clips/ClipRuntimeConstant.h"

#include <cstdint>

namespace vireo {

// The words of a value slot (FourWordRecord) and the kinds a slot can name.
inline constexpr uint32_t kValueSlotIdWord = 0;
inline constexpr uint32_t kValueSlotKindWord = 2;
inline constexpr uint32_t kValueSlotIndexWord = 3;
inline constexpr uint32_t kValueKindFloat = 1;
inline constexpr uint32_t kValueKindInt = 3;
inline constexpr uint32_t kValueKindBool = 4;
inline constexpr uint32_t kValueKindPosition = 6;
inline constexpr uint32_t kValueKindRotation = 7;
inline constexpr uint32_t kValueKindScale = 8;
inline constexpr uint32_t kValueKindTrigger = 9;
inline constexpr uint32_t kValueKindUnset = 10;
// A layer's int replaces the base above this weight.
inline constexpr float kLayerIntWeightThreshold = 1e-4f;

using AnimationValueLayout = ValueDescriptorList;

struct AnimationValueSet {
    OffsetArray<uint8_t> bools;
    OffsetArray<int32_t> ints;
    OffsetArray<float> floats;
    OffsetArray<Float4> positions;
    OffsetArray<Float4> rotations;
    OffsetArray<Float4> scales;
};

// One byte per value (1 selected); the bool group stays empty.
struct AnimationValueMask {
    OffsetArray<uint8_t> bools;
    OffsetArray<uint8_t> ints;
    OffsetArray<uint8_t> floats;
    OffsetArray<uint8_t> positions;
    OffsetArray<uint8_t> rotations;
    OffsetArray<uint8_t> scales;
};

// ---- creation ----

AnimationValueSet* createValueSet(const AnimationValueLayout& layout, AnimationAllocator& allocator);
void releaseValueSet(AnimationValueSet* set, AnimationAllocator& allocator);
AnimationValueMask* createValueMask(const AnimationValueLayout& layout, AnimationAllocator& allocator);
void releaseValueMask(AnimationValueMask* mask, AnimationAllocator& allocator);
// count slots of one kind, slot i with index i.
AnimationValueLayout* createValueLayout(uint32_t kind, uint32_t count, AnimationAllocator& allocator);
// Slot i of kinds[i], indexed within its group (bools and triggers together); other kinds stay unset.
AnimationValueLayout* createValueLayoutFromKinds(const uint32_t* kinds, uint32_t count,
                                                 AnimationAllocator& allocator);
AnimationValueLayout* copyValueLayout(const AnimationValueLayout& layout, uint32_t count,
                                      AnimationAllocator& allocator);
void releaseValueLayout(AnimationValueLayout* layout, AnimationAllocator& allocator);

// ---- lookups and copies ----

int32_t findValueIndex(const AnimationValueLayout* layout, uint32_t identifier);
// The first largest weight's index; 0 for fewer than two weights.
int32_t findLargestWeight(const float* weights, uint32_t n);
void copyValueSet(const AnimationValueSet& source, AnimationValueSet& destination);
void copyMaskedValues(const AnimationValueSet& source, AnimationValueSet& destination,
                      const AnimationValueMask& mask);
// For each slot i of b with map[i] != -1 whose kind equals slot map[i] of a: the value a addresses to the
// one b addresses.
void copyValuesByMap(const AnimationValueLayout& a, const AnimationValueSet& source,
                     const AnimationValueLayout& b, AnimationValueSet& destination, const int32_t* map);
// For each slot i of a with map[i] != -1 whose kind equals slot map[i] of b.
void copyValuesByMapReverse(const AnimationValueLayout& a, const AnimationValueSet& source,
                            const AnimationValueLayout& b, AnimationValueSet& destination,
                            const int32_t* map);

// ---- masks (over the first mask's int, float, position, rotation and scale groups) ----

void fillValueMask(AnimationValueMask& mask, uint8_t value);
void copyValueMask(AnimationValueMask& mask, const AnimationValueMask& source);
void orValueMask(AnimationValueMask& mask, const AnimationValueMask& other);
void andValueMask(AnimationValueMask& mask, const AnimationValueMask& other);
void invertValueMask(AnimationValueMask& mask);

// ---- blends ----

// The selected elements of destination become the weighted sum of the sources, topped up by the defaults
// (when given) for missing weight; rotations sign-aligned and renormalised; ints from the heaviest source.
void blendValueSets(const AnimationValueSet* defaults, AnimationValueSet& destination,
                    const AnimationValueSet* const* sources, const float* weights, uint32_t n,
                    const AnimationValueMask& mask);
// One layer onto the output, by weight w, overriding or added; base is the default where stillDefault is
// set (which is then cleared), else the output's value.
void blendLayerValues(const AnimationValueSet& defaults, const AnimationValueSet& layer,
                      const AnimationValueMask& layerMask, float w, bool additive, AnimationValueSet& output,
                      AnimationValueMask& stillDefault);
// value - reference (rotations: conj(reference) (x) value) on selected elements.
void subtractReferenceValues(const AnimationValueSet& reference, AnimationValueSet& values,
                             const AnimationValueMask& mask);
// value + (a - b) t (rotations: value (x) weightQuaternion(conj(b) (x) a, t)) on selected elements.
void addScaledDifference(const AnimationValueSet& a, const AnimationValueSet& b, AnimationValueSet& values,
                         float t, const AnimationValueMask& mask);

} // namespace vireo
