/*
 * Merges the curve bindings of a controller's clips into one shared set of value slots and
 * records, for each clip, which of its curves feeds which slot. buildMotionBindingTable first
 * gathers the bindings of all clips into an ordered map, marking each as constant or varying, then
 * numbers the slots, and only then writes the clip maps, since a number depends on the whole set.
 * Descriptors, layer masks and the parameter map are derived from the numbered slots. The finished
 * table owns its arrays and clip set, and must be destroyed with the allocator that built it.
 */
#include "animation/motion/MotionBindingTable.h"
#include "animation/avatar/HumanChannelNames.h"

#include "animation/clips/AnimationClipAsset.h"
#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/objects/StoredReference.h"

#include <cstring>

namespace vireo {

namespace {

// A slot moves from unseen to constant to varying, or straight to varying, and never back. One
// clip that needs evaluation therefore settles it for the whole set.
constexpr uint8_t kSlotUnseen = 0;
constexpr uint8_t kSlotConstant = 2;
constexpr uint8_t kSlotVarying = 3;

// An index of -1 means the binding gets no slot of its own, and the clip maps then skip it. The
// values are those of the first clip that held the binding constant; four floats are enough for
// the widest channel, rotation.
struct BindingSlot {
    uint32_t type = kValueTypeParameter;
    int32_t index = -1;
    int32_t componentCount = -1;
    uint8_t constancy = kSlotUnseen;
    float values[4] = {};
};

struct BindingKeyOrder {
    bool operator()(const PropertyBindingKey& a, const PropertyBindingKey& b) const {
        return comparePropertyBindingKeys(a, b);
    }
};

using BindingSlotMap = TreeMap<PropertyBindingKey, BindingSlot, kMemLabelAnimation, BindingKeyOrder>;

// Both pointers stay null for a clip that did not resolve or has no runtime constant. The record
// keeps its place in the list so that indices still match the clip set's entries.
struct MotionClip {
    AnimationClipAsset* clip = nullptr;
    const ClipRuntimeConstant* constant = nullptr;
};

bool motionIsTransformKey(const PropertyBindingKey& key) {
    return key.classId == kBindingClassTransform;
}

// Counts how many curves a binding takes up in a clip: 3 for position or scale, 4 for rotation,
// and 1 for anything that is not a transform.
int32_t motionComponentCount(const PropertyBindingKey& key) {
    return motionIsTransformKey(key) ? channelComponentCount(static_cast<int32_t>(key.attribute)) : 1;
}

// The first constant curve of a clip: its streamed curves, then its dense curves.
uint64_t motionFirstConstantCurve(const ClipCurveData* data) {
    // Widened to 64 bits before the addition, so that the sum cannot wrap at 32 bits.
    return data != nullptr ? static_cast<uint64_t>(data->words.tail) + data->scalars.unsignedWord : 0;
}

// Adds one clip to the shared map. Its bindings must be in curve order, because position is a
// running sum of component counts: a position, a rotation and a float binding start at curves 0, 3
// and 7. A binding missing from a clip is not touched by it, so a slot can be constant although
// only some of the clips have it.
void motionCollect(const MotionClip& source, BindingSlotMap& slots, bool& reported) {
    const PropertyBindingKeyArray& bindings = source.clip->compiledBindings.bindings;
    const ClipCurveData* data = source.constant != nullptr ? source.constant->curveData.get() : nullptr;
    const uint64_t firstConstant = motionFirstConstantCurve(data);
    const uint64_t constantCount = data != nullptr ? data->floats.count : 0;
    uint64_t position = 0;
    for (const PropertyBindingKey& key : bindings) {
        const int32_t components = motionComponentCount(key);
        BindingSlot& slot = slots[key];
        slot.componentCount = components;
        // Only transform bindings can become constant. All others are marked varying wherever
        // their curve lies, which motionAssignSlots relies on.
        if (!motionIsTransformKey(key) || position < firstConstant) {
            // Without curve data both limits are 0, so a transform binding fails the range test
            // below and also ends up varying.
            slot.constancy = kSlotVarying;
        } else if (position - firstConstant + static_cast<uint64_t>(components) > constantCount) {
            // The clip's constant values end before this curve's: it cannot be read, so it is evaluated.
            if (!reported) {
                VIREO_REPORT_ERROR("Motion binding: a clip's constant curves reach past its constant values");
                reported = true;
            }
            slot.constancy = kSlotVarying;
        } else {
            // Constant values are indexed from the first constant curve. With that at 15, a
            // rotation at position 18 reads floats 3 to 6, so the range test above asks for at
            // least 7 values.
            const float* values = data->floats.begin() + (position - firstConstant);
            if (slot.constancy == kSlotUnseen) {
                slot.constancy = kSlotConstant;
                std::memcpy(slot.values, values, sizeof(float) * static_cast<size_t>(components));
            } else if (slot.constancy == kSlotConstant &&
                       std::memcmp(slot.values, values, sizeof(float) * static_cast<size_t>(components)) !=
                           0) {
                slot.constancy = kSlotVarying;
            }
        }
        // Advances for every binding, including those that get no slot, or all later curves of the
        // clip would be read from the wrong place.
        position += static_cast<uint64_t>(components);
    }
}

struct MotionArrays {
    DynamicArray<PropertyBindingKey> floats;
    DynamicArray<PropertyBindingKey> references;
    DynamicArray<TransformBinding> transforms;
    DynamicArray<float> constants;
    // Splits the transforms: those below this count are varying, and those from it on are
    // constant, with their values packed one after another in constants.
    int32_t varyingTransformCount = 0;
    uint32_t slotCounts[kSlotKindCount] = {};
};

void motionAssignSlot(const PropertyBindingKey& key, BindingSlot& slot, MotionArrays& arrays) {
    if (motionIsTransformKey(key)) {
        const int32_t channel = static_cast<int32_t>(key.attribute);
        // A transform binding on an unknown channel keeps the index -1, so it enters no array and
        // no clip map points to it.
        if (channel < kChannelPosition || channel > kChannelScale) {
            slot.type = kValueTypeParameter;
            return;
        }
        slot.type = channel == kChannelPosition
                        ? kValueTypePosition
                        : (channel == kChannelRotation ? kValueTypeRotation : kValueTypeScale);
        slot.index = static_cast<int32_t>(arrays.slotCounts[valueSlotKindOfType(slot.type)]++);
        arrays.transforms.pushBack(TransformBinding{key.path, channel});
        if (slot.constancy == kSlotVarying) {
            // Taking the current size works only because all varying slots are assigned before the
            // first constant one. With 3 varying transforms followed by a constant position and a
            // constant rotation, the count stays 3 and constants receives 3 + 4 = 7 floats.
            arrays.varyingTransformCount = static_cast<int32_t>(arrays.transforms.size());
        } else {
            for (int32_t c = 0; c < slot.componentCount; ++c) {
                arrays.constants.pushBack(slot.values[c]);
            }
        }
        return;
    }
    slot.componentCount = 1;
    // Object references are tested first, so such a binding gets a reference slot even if it would
    // also pass the parameter test.
    if (key.isObjectReferenceCurve != 0) {
        slot.type = kValueTypeReference;
        slot.index = static_cast<int32_t>(arrays.slotCounts[kSlotReference]++);
        arrays.references.pushBack(key);
    } else if (isAnimatorParameterBinding(key)) {
        slot.type = kValueTypeParameter;
        // An animator parameter binding takes no slot, but its curve still counts in the positions
        // of its clip.
        slot.index = -1;
    } else {
        slot.type = kValueTypeFloat;
        // The index is taken as the key is pushed, so slot i is described by floats[i].
        // motionMapParameters and the descriptor list depend on that match.
        slot.index = static_cast<int32_t>(arrays.slotCounts[kSlotFloat]++);
        arrays.floats.pushBack(key);
    }
}

// Varying slots first, then the constant ones, each in binding order.
void motionAssignSlots(BindingSlotMap& slots, MotionArrays& arrays) {
    // Within a pass the map's key order decides the numbers, not the order of the clips. The
    // second pass meets transforms alone, since motionCollect marks every other binding varying.
    for (const bool varying : {true, false}) {
        for (auto& [key, slot] : slots) {
            if ((slot.constancy == kSlotVarying) == varying) {
                motionAssignSlot(key, slot, arrays);
            }
        }
    }
}

void motionWriteClipMaps(const MotionClip& source, const BindingSlotMap& slots, const MotionArrays& arrays,
                         ClipSetEntry& entry, AnimationAllocator& allocator, bool& reported) {
    for (uint32_t k = 0; k < kSlotKindCount; ++k) {
        const uint32_t n = arrays.slotCounts[k];
        // A failed allocation leaves a null map with a count of 0, and the bounds test further
        // down then skips writes to it.
        entry.maps[k] = n != 0 ? static_cast<int16_t*>(allocator.allocate(sizeof(int16_t) * n, 4)) : nullptr;
        entry.mapCounts[k] = entry.maps[k] != nullptr ? n : 0;
        for (uint32_t i = 0; i < entry.mapCounts[k]; ++i) {
            // -1 marks a slot this clip has no curve for; the loop over the bindings overwrites
            // those it has.
            entry.maps[k][i] = -1;
        }
    }
    uint64_t position = 0;
    uint64_t varyingEnd = 0;
    for (const PropertyBindingKey& key : source.clip->compiledBindings.bindings) {
        // The lookup is not tested, because motionCollect has already entered every binding of
        // this same clip into the map.
        const BindingSlot& slot = slots.find(key)->second;
        const uint32_t kind = valueSlotKindOfType(slot.type);
        if (kind != kSlotKindCount && slot.index >= 0 &&
            static_cast<uint32_t>(slot.index) < entry.mapCounts[kind]) {
            // Maps hold 16-bit positions, so a curve starting beyond 32767 cannot be recorded. Its
            // entry stays -1, and the problem is reported once per build.
            if (position <= static_cast<uint64_t>(INT16_MAX)) {
                entry.maps[kind][slot.index] = static_cast<int16_t>(position);
            } else if (!reported) {
                VIREO_REPORT_ERROR("Motion binding: a clip has more curves than its maps can index");
                reported = true;
            }
        }
        position += static_cast<uint64_t>(slot.componentCount);
        // The state belongs to the whole set and not to this clip. A curve that is constant here
        // but differs in another clip is still evaluated, while curves after the last varying one
        // are left out of the count.
        if (slot.constancy == kSlotVarying) {
            varyingEnd = position;
        }
    }
    uint64_t count = varyingEnd;
    for (const int32_t index : source.constant->indexTable) {
        // Widening before adding 1 keeps the largest 32-bit index from overflowing. With the last
        // varying curve ending at 7, an index of 9 raises the count to 10; negative indices are
        // ignored.
        const uint64_t needed = static_cast<uint64_t>(static_cast<int64_t>(index) + 1);
        count = index >= 0 && needed > count ? needed : count;
    }
    entry.evaluationCount = static_cast<uint32_t>(count);
    recordClipMapRanges(entry);
}

// Gives null both for an empty source and for a failed allocation, so callers set the matching
// count to 0 whenever the pointer is null. The bytes are copied as they are, so T must be
// trivially copyable.
template <typename T> T* motionCopy(const DynamicArray<T>& source, AnimationAllocator& allocator) {
    if (source.empty()) {
        return nullptr;
    }
    T* copy = static_cast<T*>(allocator.allocate(sizeof(T) * source.size(), alignof(T) < 4 ? 4 : alignof(T)));
    if (copy != nullptr) {
        std::memcpy(copy, source.data(), sizeof(T) * source.size());
    }
    return copy;
}

void motionMapParameters(const ControllerConstant& controller, const MotionArrays& arrays, ClipSet& set) {
    for (uint32_t f = 0; f < arrays.floats.size(); ++f) {
        const PropertyBindingKey& key = arrays.floats[f];
        if (key.classId != kBindingClassAnimator) {
            continue;
        }
        // Both counts bound the search, since one array is read and the other written. The stored
        // value is the float slot number, and the first parameter with the same id takes it.
        for (uint32_t p = 0; p < controller.parameterCount && p < set.parameterCount; ++p) {
            if (controller.parameterIds[p] == key.attribute) {
                set.parameterMap[p] = static_cast<int32_t>(f);
                break;
            }
        }
    }
}

} // namespace

int32_t channelComponentCount(int32_t channel) {
    return channel == kChannelPosition || channel == kChannelScale ? 3
                                                                   : (channel == kChannelRotation ? 4 : 1);
}

// This order decides the slot numbers, so changing it renumbers the table. Transforms come before
// everything else, grouped by channel and then by path. Two transform keys with equal attribute
// and path count as the same key even if their other fields differ, and so share one slot.
bool comparePropertyBindingKeys(const PropertyBindingKey& a, const PropertyBindingKey& b) {
    const bool aTransform = a.classId == kBindingClassTransform;
    const bool bTransform = b.classId == kBindingClassTransform;
    if (aTransform && bTransform) {
        if (a.attribute != b.attribute) {
            return a.attribute < b.attribute;
        }
        return a.path < b.path;
    }
    if (aTransform != bTransform) {
        return aTransform;
    }
    if (a.classId != b.classId) {
        return a.classId < b.classId;
    }
    if (a.isObjectReferenceCurve != b.isObjectReferenceCurve) {
        return a.isObjectReferenceCurve < b.isObjectReferenceCurve;
    }
    if (a.customKind != b.customKind) {
        return a.customKind < b.customKind;
    }
    if (a.path != b.path) {
        return a.path < b.path;
    }
    if (a.script != b.script) {
        return a.script < b.script;
    }
    return a.attribute < b.attribute;
}

// Lists floats, then references, then transforms, in the order they are given. A list that could
// not be created, or has no descriptors, is returned as it is, so the caller must allow for null.
ValueDescriptorList* buildValueDescriptorList(AnimationAllocator& allocator, const PropertyBindingKey* floats,
                                              uint32_t floatCount, const PropertyBindingKey* references,
                                              uint32_t referenceCount, const TransformBinding* transforms,
                                              uint32_t transformCount) {
    ValueDescriptorList* list =
        createValueDescriptorList(floatCount + referenceCount + transformCount, allocator);
    if (list == nullptr || list->descriptors.begin() == nullptr) {
        return list;
    }
    uint32_t at = 0;
    for (uint32_t i = 0; i < floatCount; ++i) {
        list->descriptors[at++] = valueSlotRecord(floats[i].attribute, kValueTypeFloat, i);
    }
    for (uint32_t i = 0; i < referenceCount; ++i) {
        list->descriptors[at++] = valueSlotRecord(references[i].attribute, kValueTypeReference, i);
    }
    uint32_t perChannel[4] = {};
    for (uint32_t i = 0; i < transformCount; ++i) {
        const int32_t channel = transforms[i].channel;
        const uint32_t type = channel == kChannelPosition
                                  ? kValueTypePosition
                                  : (channel == kChannelRotation ? kValueTypeRotation : kValueTypeScale);
        list->descriptors[at++] = valueSlotRecord(transforms[i].pathHash, type,
                                                  perChannel[channel >= 1 && channel <= 3 ? channel : 0]++);
    }
    return list;
}

void applyLayerValueMask(const ValueDescriptorList& list, const SkeletonMask* layerMask,
                         AnimatorValueMask& mask) {
    const bool empty = layerMask == nullptr || layerMask->count == 0;
    for (uint32_t i = 0; i < list.descriptors.count; ++i) {
        const FourWordRecord& entry = list.descriptors[i];
        const uint32_t kind = valueSlotKindOfType(entry.words[kDescriptorTypeWord]);
        const uint32_t index = entry.words[kDescriptorIndexWord];
        if (kind == kSlotKindCount || index >= mask.counts[kind]) {
            continue;
        }
        // Floats are enabled on every layer, and without a mask, or with an empty one, so is
        // everything else. Otherwise a value needs a mask element with its hash and a weight above
        // 0. A null mask is never read, because enabled is then already true and the loop does not
        // start.
        bool enabled = entry.words[kDescriptorTypeWord] == kValueTypeFloat || empty;
        for (uint32_t m = 0; !enabled && m < layerMask->count; ++m) {
            enabled =
                layerMask->elements[m].pathHash == entry.words[0] && layerMask->elements[m].weight > 0.0f;
        }
        mask.enables[kind][index] = enabled ? 1 : 0;
    }
}

MotionBindingTable* buildMotionBindingTable(const ControllerConstant* controller,
                                            const DynamicArray<ObjectReference>& clips,
                                            AnimationAllocator& allocator) {
    if (controller == nullptr) {
        return nullptr;
    }
    const uint32_t n = static_cast<uint32_t>(clips.size());
    ClipSet* set = createClipSet(controller, n, allocator);
    if (set == nullptr) {
        return nullptr;
    }
    set->constantWord = kClipSetConstantWord;
    DynamicArray<MotionClip> sources;
    sources.resize(n);
    for (uint32_t i = 0; i < n && i < set->clipCount; ++i) {
        AnimationClipAsset* clip = resolveStored<AnimationClipAsset>(clips[i], nullptr, "clip");
        const ClipRuntimeConstant* constant = clip != nullptr ? clip->getRuntimeConstant() : nullptr;
        if (constant == nullptr) {
            // A clip that cannot be used leaves its entry without bindings instead of shortening
            // the list, so later clips keep their index.
            continue;
        }
        sources[i] = MotionClip{clip, constant};
        // The entry points into the clip's own constant and object list and copies neither. The
        // table must therefore be dropped when a clip changes.
        set->entries[i].constant = constant;
        set->entries[i].clipIndex = i;
        set->entries[i].referencedObjects = clip->compiledBindings.objects.data();
        set->entries[i].referenceCount = static_cast<uint32_t>(clip->compiledBindings.objects.size());
    }
    BindingSlotMap slots;
    bool reported = false;
    // All clips are gathered before any map is written: a later clip can turn a constant slot into
    // a varying one, which shifts the numbers of others.
    for (const MotionClip& source : sources) {
        if (source.clip != nullptr) {
            motionCollect(source, slots, reported);
        }
    }
    MotionArrays arrays;
    motionAssignSlots(slots, arrays);
    for (uint32_t i = 0; i < set->clipCount; ++i) {
        if (sources[i].clip != nullptr) {
            motionWriteClipMaps(sources[i], slots, arrays, set->entries[i], allocator, reported);
        }
    }
    set->valueDescriptors =
        buildValueDescriptorList(allocator, arrays.floats.data(), static_cast<uint32_t>(arrays.floats.size()),
                                 arrays.references.data(), static_cast<uint32_t>(arrays.references.size()),
                                 arrays.transforms.data(), static_cast<uint32_t>(arrays.transforms.size()));
    // The masks are made from the descriptor list, so without one the layers are left as they were
    // created.
    for (uint32_t l = 0; l < set->layerCount && set->valueDescriptors != nullptr; ++l) {
        set->layerMasks[l] = createLayerValueMask(set->valueDescriptors, allocator);
        if (set->layerMasks[l] != nullptr) {
            applyLayerValueMask(*set->valueDescriptors, controller->layers[l].skeletonMask,
                                *set->layerMasks[l]);
        }
    }
    motionMapParameters(*controller, arrays, *set);
    set->trailingIndex[0] = findValueDescriptor(
        set->valueDescriptors, getBindingAttributeCrc(static_cast<uint32_t>(kClipSetTrackedBuiltinValue)));
    MotionBindingTable* table =
        static_cast<MotionBindingTable*>(allocator.allocate(sizeof(MotionBindingTable), 8));
    if (table == nullptr) {
        // The set has no owner until the table holds it, so it is destroyed here when the table
        // cannot be allocated.
        destroyClipSet(set, allocator);
        return nullptr;
    }
    new (table) MotionBindingTable();
    // The gathered arrays are local to this call, so the table gets its own copies from the
    // allocator.
    table->floatBindings = motionCopy(arrays.floats, allocator);
    table->floatCount = table->floatBindings != nullptr ? static_cast<uint32_t>(arrays.floats.size()) : 0;
    table->referenceBindings = motionCopy(arrays.references, allocator);
    table->referenceCount =
        table->referenceBindings != nullptr ? static_cast<uint32_t>(arrays.references.size()) : 0;
    table->transformBindings = motionCopy(arrays.transforms, allocator);
    table->transformCount =
        table->transformBindings != nullptr ? static_cast<uint32_t>(arrays.transforms.size()) : 0;
    table->varyingTransformCount = arrays.varyingTransformCount;
    table->constantValues = motionCopy(arrays.constants, allocator);
    table->constantValueCount =
        table->constantValues != nullptr ? static_cast<uint32_t>(arrays.constants.size()) : 0;
    table->clipSet = set;
    return table;
}

// Frees the copied arrays, the clip set and the table itself, but not the clips the entries point
// to. A null table is accepted, which lets owners call this without checking whether one was
// built.
void destroyMotionBindingTable(MotionBindingTable* table, AnimationAllocator& allocator) {
    if (table == nullptr) {
        return;
    }
    allocator.deallocate(table->floatBindings);
    allocator.deallocate(table->referenceBindings);
    allocator.deallocate(table->transformBindings);
    allocator.deallocate(table->constantValues);
    destroyClipSet(table->clipSet, allocator);
    allocator.deallocate(table);
}

} // namespace vireo
