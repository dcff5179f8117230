/*
 * Builds and tears down the clip set, its value descriptor list and its layer masks through an
 * allocator the caller supplies. A new set has blank entries and no masks or descriptors; whoever
 * fills it attaches those and the index maps, then calls recordClipMapRanges. destroyClipSet frees
 * the whole tree, so every attached block must come from the allocator passed to it.
 */
#include "animation/animator/ClipSetRecords.h"

#include "animation/binding/NameHash.h"
#include "core/memory/MemoryManager.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// Null means either a zero count or a failed allocation, so a caller that must tell them apart
// also tests the count. The clearing matters for arrays of plain values and pointers, which get no
// constructor call afterwards.
template <typename T> T* clipSetAllocate(AnimationAllocator& allocator, uint32_t count) {
    if (count == 0) {
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
    if (memory != nullptr) {
        std::memset(memory, 0, sizeof(T) * count);
    }
    return static_cast<T*>(memory);
}

} // namespace

void* LabeledAnimationAllocator::allocate(size_t size, size_t alignment) {
    return allocateLabeled(size, alignment, label, 0, __FILE__, __LINE__);
}

void LabeledAnimationAllocator::deallocate(void* block) {
    // Lets the destroy functions pass on members that were never allocated without testing each
    // one.
    if (block != nullptr) {
        freeLabeled(block, label);
    }
}

void recordClipMapRanges(ClipSetEntry& entry) {
    for (uint32_t k = 0; k < kSlotKindCount; ++k) {
        // Starting from the opposite extremes lets the first element replace both: a map of 3, -1,
        // 7 records -1 and 7. A null map is skipped whatever its count and keeps lowest above
        // highest, which reads as an empty range.
        int16_t lowest = INT16_MAX;
        int16_t highest = INT16_MIN;
        for (uint32_t i = 0; entry.maps[k] != nullptr && i < entry.mapCounts[k]; ++i) {
            lowest = entry.maps[k][i] < lowest ? entry.maps[k][i] : lowest;
            highest = entry.maps[k][i] > highest ? entry.maps[k][i] : highest;
        }
        entry.mapLowest[k] = lowest;
        entry.mapHighest[k] = highest;
    }
    entry.mapRangesRecorded = 1;
}

ClipSet* createClipSet(const ControllerConstant* controller, uint32_t clipCount,
                       AnimationAllocator& allocator) {
    ClipSet* set = clipSetAllocate<ClipSet>(allocator, 1);
    if (set == nullptr) {
        return nullptr;
    }
    // The constructor sets defaults that zeroed bytes cannot give, such as the -1 pair in
    // trailingIndex.
    new (set) ClipSet();
    set->clipCount = clipCount;
    set->entries = clipSetAllocate<ClipSetEntry>(allocator, clipCount);
    for (uint32_t i = 0; set->entries != nullptr && i < clipCount; ++i) {
        new (&set->entries[i]) ClipSetEntry();
    }
    // A zero count keeps destroyClipSet from walking a null entry array.
    if (clipCount != 0 && set->entries == nullptr) {
        set->clipCount = 0;
    }
    set->parameterCount = controller != nullptr ? controller->parameterCount : 0;
    set->parameterMap = clipSetAllocate<int32_t>(allocator, set->parameterCount);
    for (uint32_t i = 0; set->parameterMap != nullptr && i < set->parameterCount; ++i) {
        // Zero is a valid binding index, so an undriven parameter needs -1.
        set->parameterMap[i] = -1;
    }
    set->layerCount = controller != nullptr ? controller->layerCount : 0;
    set->layerMasks = clipSetAllocate<AnimatorValueMask*>(allocator, set->layerCount);
    if (set->layerMasks == nullptr) {
        set->layerCount = 0;
    }
    return set;
}

void destroyValueDescriptorList(ValueDescriptorList* list, AnimationAllocator& allocator) {
    if (list != nullptr) {
        allocator.deallocate(list->descriptors.begin());
        allocator.deallocate(list);
    }
}

// Works from the inside out, because each block holds the only pointers to the blocks below it.
// Layer slots may still be null. The clip constants and referencedObjects of the entries are not
// freed here, so their owners must release them.
void destroyClipSet(ClipSet* set, AnimationAllocator& allocator) {
    if (set == nullptr) {
        return;
    }
    for (uint32_t l = 0; l < set->layerCount; ++l) {
        AnimatorValueMask* mask = set->layerMasks[l];
        for (uint32_t k = 0; mask != nullptr && k < kSlotKindCount; ++k) {
            allocator.deallocate(mask->enables[k]);
        }
        allocator.deallocate(mask);
    }
    for (uint32_t i = 0; i < set->clipCount; ++i) {
        for (uint32_t k = 0; k < kSlotKindCount; ++k) {
            allocator.deallocate(set->entries[i].maps[k]);
        }
    }
    allocator.deallocate(set->entries);
    allocator.deallocate(set->parameterMap);
    allocator.deallocate(set->layerMasks);
    destroyValueDescriptorList(set->valueDescriptors, allocator);
    allocator.deallocate(set);
}

ValueDescriptorList* createValueDescriptorList(uint32_t count, AnimationAllocator& allocator) {
    ValueDescriptorList* list = clipSetAllocate<ValueDescriptorList>(allocator, 1);
    if (list == nullptr) {
        return nullptr;
    }
    new (list) ValueDescriptorList();
    FourWordRecord* entries = clipSetAllocate<FourWordRecord>(allocator, count);
    // On failure the caller gets an empty list, not null, so it has to check descriptors.count as
    // well as the pointer.
    if (count != 0 && entries == nullptr) {
        return list;
    }
    list->descriptors.data.set(entries);
    list->descriptors.count = count;
    return list;
}

// Types without slots, kValueTypeParameter among them, give kSlotKindCount, which is one past the
// last valid index and must be tested before indexing a per-kind array.
uint32_t valueSlotKindOfType(uint32_t type) {
    switch (type) {
    case kValueTypePosition:
        return kSlotPosition;
    case kValueTypeRotation:
        return kSlotRotation;
    case kValueTypeScale:
        return kSlotScale;
    case kValueTypeFloat:
        return kSlotFloat;
    case kValueTypeReference:
        return kSlotReference;
    default:
        return kSlotKindCount;
    }
}

// Counts first, then sizes one enable array per kind. Descriptors of types 6, 7, 7 and 10 give one
// position slot and two rotation slots; the 10 is skipped. A null list yields a mask with no
// slots.
AnimatorValueMask* createLayerValueMask(const ValueDescriptorList* list, AnimationAllocator& allocator) {
    AnimatorValueMask* mask = clipSetAllocate<AnimatorValueMask>(allocator, 1);
    if (mask == nullptr) {
        return nullptr;
    }
    new (mask) AnimatorValueMask();
    for (uint32_t i = 0; list != nullptr && i < list->descriptors.count; ++i) {
        const uint32_t kind = valueSlotKindOfType(list->descriptors[i].words[kDescriptorTypeWord]);
        if (kind != kSlotKindCount) {
            ++mask->counts[kind];
        }
    }
    for (uint32_t k = 0; k < kSlotKindCount; ++k) {
        mask->enables[k] = clipSetAllocate<uint8_t>(allocator, mask->counts[k]);
        // Covers a kind without slots and a failed allocation alike, so a nonzero count guarantees
        // an array.
        if (mask->enables[k] == nullptr) {
            mask->counts[k] = 0;
        }
    }
    return mask;
}

int32_t findValueDescriptor(const ValueDescriptorList* list, uint32_t identifier) {
    for (uint32_t i = 0; list != nullptr && i < list->descriptors.count; ++i) {
        // With duplicate identifiers the lowest index wins.
        if (list->descriptors[i].words[0] == identifier) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace vireo
