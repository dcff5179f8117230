/*
 * Creates, releases, copies, masks and blends sets of animated values, which are held in typed
 * groups of bools, ints, floats, positions, rotations and scales. A layout ties the groups
 * together: a slot carries a kind, which picks the group, and an index, which picks the element
 * there, and the create functions size value arrays and byte masks from the number of slots per
 * group. Masks cover the groups other than bools, so the masked copies and blends leave bools
 * alone. Loops check array and mask counts, so sets of different sizes can be combined. For
 * layers, blendLayerValues is called layer after layer on the same output and still-default mask,
 * because that mask tells the next call whether to start from the default or from the output.
 */
#include "animation/evaluation/AnimationValues.h"

#include "animation/evaluation/PoseMath.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include <xmmintrin.h>

namespace vireo {

namespace {

// The six groups a slot kind belongs to.
enum ValueGroup : uint32_t {
    kGroupBools,
    kGroupInts,
    kGroupFloats,
    kGroupPositions,
    kGroupRotations,
    kGroupScales,
    kGroupCount,
    // Equal to the number of groups, so it lies just past the end of a per-group array; code that
    // indexes such an array by group has to test for it first.
    kGroupNone = kGroupCount,
};

// The largest block one group may take (as the constant records).
constexpr uint64_t kValueGroupByteLimit = 0x7fffffffu;

// Bools and triggers share one group, so their slots draw indices from one array: the kinds bool,
// trigger, float get the indices 0, 1 and 0.
uint32_t valueGroupOfKind(uint32_t kind) {
    switch (kind) {
    case kValueKindBool:
    case kValueKindTrigger:
        return kGroupBools;
    case kValueKindInt:
        return kGroupInts;
    case kValueKindFloat:
        return kGroupFloats;
    case kValueKindPosition:
        return kGroupPositions;
    case kValueKindRotation:
        return kGroupRotations;
    case kValueKindScale:
        return kGroupScales;
    default:
        return kGroupNone;
    }
}

// Counts slots, not the highest index used, so a group's index words should run from 0 without
// gaps. Two float slots with the indices 0 and 5 give an array of two floats, and valueCopyElement
// then skips the slot with index 5. Slots of an unknown kind get no storage.
void valueCountGroups(const AnimationValueLayout& layout, uint32_t counts[kGroupCount]) {
    for (uint32_t g = 0; g < kGroupCount; ++g) {
        counts[g] = 0;
    }
    for (uint32_t i = 0; i < layout.descriptors.count; ++i) {
        const uint32_t g = valueGroupOfKind(layout.descriptors[i].words[kValueSlotKindWord]);
        if (g != kGroupNone) {
            ++counts[g];
        }
    }
}

// n zero elements at the alignment; true with nothing for n = 0.
template <typename T>
bool valueAllocate(OffsetArray<T>& array, uint32_t n, size_t alignment, AnimationAllocator& allocator) {
    // The array is emptied before anything can fail, so after a false return valueFree finds
    // nothing to free in it. Whatever it pointed to before is forgotten, not freed, so it must not
    // own memory when passed in.
    array.count = 0;
    array.data.set(nullptr);
    if (n == 0) {
        return true;
    }
    // The product is taken in 64 bits so that a large count cannot wrap to a small size. For the
    // 16-byte Float4 the largest count let through is 134217727.
    if (static_cast<uint64_t>(n) * sizeof(T) > kValueGroupByteLimit) {
        return false;
    }
    void* memory = allocator.allocate(static_cast<size_t>(n) * sizeof(T), alignment);
    if (memory == nullptr) {
        return false;
    }
    std::memset(memory, 0, static_cast<size_t>(n) * sizeof(T));
    array.data.set(static_cast<T*>(memory));
    array.count = n;
    return true;
}

// Leaves the array empty, so freeing it a second time does nothing. Element destructors are not
// run, which suits the plain value types stored here.
template <typename T> void valueFree(OffsetArray<T>& array, AnimationAllocator& allocator) {
    if (array.data.isSet()) {
        allocator.deallocate(array.begin());
    }
    array.count = 0;
    array.data.set(nullptr);
}

// The caller owns the record and hands it back with deallocate alone; no destructor runs. Null
// means that the allocator failed.
template <typename T> T* valueRecord(AnimationAllocator& allocator) {
    void* memory = allocator.allocate(sizeof(T), alignof(T));
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, sizeof(T));
    return new (memory) T();
}

// Neither array is resized. With 3 source and 5 destination elements, the destination's elements 3
// and 4 keep their values.
template <typename T> void valueCopyPrefix(const OffsetArray<T>& source, OffsetArray<T>& destination) {
    const uint32_t n = source.count < destination.count ? source.count : destination.count;
    for (uint32_t i = 0; i < n; ++i) {
        destination[i] = source[i];
    }
}

template <typename T>
void valueCopyMasked(const OffsetArray<T>& source, OffsetArray<T>& destination,
                     const OffsetArray<uint8_t>& mask) {
    // The arrays and the shortest count read once: the element stores may alias anything, so the compiler
    // would otherwise load the self-relative pointers and the counts again for every element.
    uint32_t n = destination.count < source.count ? destination.count : source.count;
    // An element past the end of the mask counts as not selected, as in valueSelected.
    n = n < mask.count ? n : mask.count;
    const T* const from = source.begin();
    T* const to = destination.begin();
    const uint8_t* const selected = mask.begin();
    for (uint32_t i = 0; i < n; ++i) {
        if (selected[i] != 0) {
            to[i] = from[i];
        }
    }
}

// Copies element `from` of the source group to element `to` of the destination group, both checked.
template <typename T>
void valueCopyElement(const OffsetArray<T>& source, uint32_t from, OffsetArray<T>& destination, uint32_t to) {
    if (from < source.count && to < destination.count) {
        destination[to] = source[from];
    }
}

void valueCopySlot(const FourWordRecord& fromSlot, const AnimationValueSet& source,
                   const FourWordRecord& toSlot, AnimationValueSet& destination) {
    const uint32_t kind = toSlot.words[kValueSlotKindWord];
    // The kinds must be equal, not just their groups: a trigger is not copied into a bool slot
    // although both live in the bools.
    if (fromSlot.words[kValueSlotKindWord] != kind) {
        return;
    }
    // The indices come from the layouts and may not fit these sets, so valueCopyElement tests both
    // against the arrays before it copies.
    const uint32_t from = fromSlot.words[kValueSlotIndexWord];
    const uint32_t to = toSlot.words[kValueSlotIndexWord];
    switch (valueGroupOfKind(kind)) {
    case kGroupBools:
        valueCopyElement(source.bools, from, destination.bools, to);
        break;
    case kGroupInts:
        valueCopyElement(source.ints, from, destination.ints, to);
        break;
    case kGroupFloats:
        valueCopyElement(source.floats, from, destination.floats, to);
        break;
    case kGroupPositions:
        valueCopyElement(source.positions, from, destination.positions, to);
        break;
    case kGroupRotations:
        valueCopyElement(source.rotations, from, destination.rotations, to);
        break;
    case kGroupScales:
        valueCopyElement(source.scales, from, destination.scales, to);
        break;
    default:
        break;
    }
}

// A one in every byte of a word.
constexpr uint64_t kValueMaskByteOnes = 0x0101010101010101ull;

// A one in each byte of a word that is 0, and 0 in the others: the low seven bits of a byte plus 0x7F carry
// into its top bit when any is set, the top bit itself is or'ed in, and no byte carries into the next.
constexpr uint64_t valueZeroBytesAsOnes(uint64_t word) {
    constexpr uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    // A byte 0x80 has low bits 0, so the sum is 0x7F; or'ing in the byte gives 0xFF and the mask
    // leaves 0x80, which ends as 0. A byte 0x00 also sums to 0x7F but leaves 0 after the mask,
    // which ends as 1. The largest sum, 0x7F + 0x7F = 0xFE, still fits the byte.
    const uint64_t nonZero = (((word & low) + low) | word) & ~low;
    return (nonZero >> 7) ^ kValueMaskByteOnes;
}
static_assert(valueZeroBytesAsOnes(0x00FF800100027F00ull) == 0x0100000001000001ull, "the bytes that are 0");

// Calls op(byte of mask, byte of other, or 0 past other's group) over the five maskable groups of mask;
// wordOp does the same to eight bytes at once, each byte as op would.
template <typename Op, typename WordOp>
void valueMaskEach(AnimationValueMask& mask, const AnimationValueMask* other, Op&& op, WordOp&& wordOp) {
    // The order here must match that of others below, since the loop pairs the two arrays by
    // index.
    OffsetArray<uint8_t>* groups[] = {&mask.ints, &mask.floats, &mask.positions, &mask.rotations,
                                      &mask.scales};
    const OffsetArray<uint8_t>* others[] = {
        other != nullptr ? &other->ints : nullptr, other != nullptr ? &other->floats : nullptr,
        other != nullptr ? &other->positions : nullptr, other != nullptr ? &other->rotations : nullptr,
        other != nullptr ? &other->scales : nullptr};
    // Each group's bytes and count are read once: the byte stores may alias anything, so the compiler would
    // otherwise load the self-relative pointers again for every byte.
    for (int g = 0; g < 5; ++g) {
        uint8_t* const mine = groups[g]->begin();
        const uint32_t count = groups[g]->count;
        const uint8_t* const theirs = others[g] != nullptr ? others[g]->begin() : nullptr;
        // Without another mask this is 0, so the shared loops do nothing and the whole group is
        // handled against 0 by the last two loops.
        const uint32_t theirCount = theirs != nullptr ? others[g]->count : 0;
        // The bytes both groups have, then the rest against 0; eight bytes at a time, then byte by byte.
        const uint32_t shared = count < theirCount ? count : theirCount;
        // One index runs through all four loops. With 20 bytes here and 11 there, it takes bytes
        // 0-7 as a word, 8-10 singly, 11-18 as a word against 0, and 19 singly. Counts made by
        // valueAllocate stay below 2^31, so i + 8 cannot wrap.
        uint32_t i = 0;
        for (; i + 8 <= shared; i += 8) {
            uint64_t word;
            uint64_t theirWord;
            // Copied through memcpy because mask bytes are allocated at alignment 1 and the index
            // need not be a multiple of 8, so a direct 64-bit load could be misaligned.
            std::memcpy(&word, mine + i, sizeof(word));
            std::memcpy(&theirWord, theirs + i, sizeof(theirWord));
            word = wordOp(word, theirWord);
            std::memcpy(mine + i, &word, sizeof(word));
        }
        for (; i < shared; ++i) {
            mine[i] = op(mine[i], theirs[i]);
        }
        for (; i + 8 <= count; i += 8) {
            uint64_t word;
            std::memcpy(&word, mine + i, sizeof(word));
            word = wordOp(word, uint64_t(0));
            std::memcpy(mine + i, &word, sizeof(word));
        }
        for (; i < count; ++i) {
            mine[i] = op(mine[i], static_cast<uint8_t>(0));
        }
    }
}

// Any byte other than 0 selects, and a mask shorter than the values leaves the rest unselected.
bool valueSelected(const OffsetArray<uint8_t>& mask, uint32_t i) {
    return i < mask.count && mask[i] != 0;
}

Float4 valueScale(const Float4& v, float s) {
    return Float4{v.x * s, v.y * s, v.z * s, v.w * s};
}

Float4 valueAdd(const Float4& a, const Float4& b) {
    return Float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

float valueDot(const Float4& a, const Float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The sources' element i of one float4 group (n sources, each checked), weighted; defaults top up the sum.
Float4 valueBlendVector(const AnimationValueSet* defaults, const AnimationValueSet* const* sources,
                        const float* weights, uint32_t n, uint32_t i,
                        OffsetArray<Float4> AnimationValueSet::*group, bool rotation) {
    Float4 sum{};
    float total = 0.0f;
    const auto add = [&](const Float4& value, float w) {
        // A quaternion and its negation are the same rotation, so a value pointing away from the
        // sum is added negated, or the two would cancel. With the sum (0, 0, 0, 0.5), the value
        // (0, 0, 0, -1) at weight 0.5 brings w to 1 instead of 0. The first value keeps its sign,
        // as its dot product with the zero sum is 0.
        const float signedWeight = rotation && valueDot(sum, value) < 0.0f ? -w : w;
        sum = valueAdd(sum, valueScale(value, signedWeight));
    };
    for (uint32_t k = 0; k < n; ++k) {
        const OffsetArray<Float4>& values = sources[k]->*group;
        if (i < values.count) {
            add(values[i], weights[k]);
        }
        // The weight counts even when the source is too short to hold the element, so the defaults
        // fill only what the weights themselves leave below 1.
        total += weights[k];
    }
    // Weights of 0.25 and 0.5 leave 0.25 for the default. Without defaults, or with a total of 1
    // or more, the sum stays as it is.
    if (defaults != nullptr && total < 1.0f && i < (defaults->*group).count) {
        add((defaults->*group)[i], 1.0f - total);
    }
    // Only rotations are normalised. Positions and scales are not divided by the total, so weights
    // that add up to 2 give twice the weighted mean.
    return rotation ? normalizeQuaternionFast(sum) : sum;
}

// The most sources one blend gathers on the stack; a blend of more goes element by element.
constexpr uint32_t kValueBlendGatheredSources = 16;

// The sources' element arrays of one float4 group, gathered once for valueBlendGathered.
struct ValueBlendGathered {
    // Only the first n entries of values and counts are filled in; the rest are uninitialised and
    // must not be read.
    const Float4* values[kValueBlendGatheredSources];
    uint32_t counts[kValueBlendGatheredSources];
    const float* weights = nullptr;
    uint32_t n = 0;
    float total = 0.0f;
    const Float4* defaultValues = nullptr;
    // Zero whenever nothing is topped up: no defaults were given, the weights reach 1, or the
    // default group is empty. valueBlendPlain relies on this one test.
    uint32_t defaultCount = 0;
};

// The common blend of positions or scales, every source holding every element and no defaults topping up
// the sum: four lanes at a time with the scalar form's products and sums in its order (the same bits),
// without a test per source and element. False, with nothing written, for any other blend.
bool valueBlendPlain(const ValueBlendGathered& gathered, const uint8_t* mask, uint32_t maskCount,
                     Float4* outValues, uint32_t outCount) {
    const uint32_t n = gathered.n;
    // Elements past the mask are never selected, so the sources only have to reach this limit and
    // not the full output count.
    const uint32_t limit = outCount < maskCount ? outCount : maskCount;
    if (gathered.defaultCount != 0) {
        return false;
    }
    __m128 weights[kValueBlendGatheredSources];
    for (uint32_t k = 0; k < n; ++k) {
        // Checked for all sources before the first store, so a caller that gets false can run the
        // general loop on untouched output.
        if (gathered.counts[k] < limit) {
            return false;
        }
        weights[k] = _mm_set1_ps(gathered.weights[k]);
    }
    if (n == 2) {
        // The two-clip blend, its arrays and weights in registers.
        const Float4* const first = gathered.values[0];
        const Float4* const second = gathered.values[1];
        for (uint32_t i = 0; i < limit; ++i) {
            if (mask[i] != 0) {
                // Adding to zero first looks redundant but keeps the bits equal to the scalar
                // form, which starts from a zero sum: a product of -0 becomes +0 in both.
                const __m128 sum =
                    _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_loadu_ps(&first[i].x), weights[0]));
                // Both loads of an element come before its store, so the output may be one of the
                // sources. The unaligned forms ask nothing of where the arrays start.
                _mm_storeu_ps(&outValues[i].x,
                              _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(&second[i].x), weights[1])));
            }
        }
        return true;
    }
    // With no sources this writes the empty sum, zero, to the selected elements.
    for (uint32_t i = 0; i < limit; ++i) {
        if (mask[i] == 0) {
            continue;
        }
        __m128 sum = _mm_setzero_ps();
        for (uint32_t k = 0; k < n; ++k) {
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(&gathered.values[k][i].x), weights[k]));
        }
        _mm_storeu_ps(&outValues[i].x, sum);
    }
    return true;
}

// The gathered group's selected elements blended into out, with the rotation's sign rule and normalising
// chosen at compile time, so that the position and scale loops carry no dot product or test of it.
template <bool kRotation>
void valueBlendGathered(const ValueBlendGathered& gathered, const OffsetArray<uint8_t>& selected,
                        OffsetArray<Float4>& out) {
    const uint8_t* const mask = selected.begin();
    const uint32_t maskCount = selected.count;
    Float4* const outValues = out.begin();
    const uint32_t outCount = out.count;
    const uint32_t n = gathered.n;
    const float* const weights = gathered.weights;
    const Float4* const defaultValues = gathered.defaultValues;
    const uint32_t defaultCount = gathered.defaultCount;
    // Used only when defaultCount is not 0, which valueBlendGroup allows only for a total below 1,
    // so the weight applied is positive.
    const float rest = 1.0f - gathered.total;
    // Rotations cannot take the plain path: the sign of a weight depends on the sum so far and has
    // to be decided per element and source.
    if constexpr (!kRotation) {
        if (valueBlendPlain(gathered, mask, maskCount, outValues, outCount)) {
            return;
        }
    }
    for (uint32_t i = 0; i < outCount; ++i) {
        if (i >= maskCount || mask[i] == 0) {
            continue;
        }
        Float4 sum{};
        const auto add = [&](const Float4& value, float w) {
            const float signedWeight = kRotation && valueDot(sum, value) < 0.0f ? -w : w;
            sum = valueAdd(sum, valueScale(value, signedWeight));
        };
        for (uint32_t k = 0; k < n; ++k) {
            // A source that lacks the element adds nothing, but its weight is already part of the
            // total, as in valueBlendVector.
            if (i < gathered.counts[k]) {
                add(gathered.values[k][i], weights[k]);
            }
        }
        if (i < defaultCount) {
            add(defaultValues[i], rest);
        }
        outValues[i] = kRotation ? normalizeQuaternionFast(sum) : sum;
    }
}

// One float4 group of the blend: each selected element is valueBlendVector of the sources. The sources' and
// the defaults' element arrays are gathered once, so the loop reads no self-relative pointer per element;
// the sums run in the same order, so the results are the same to the bit.
void valueBlendGroup(const AnimationValueSet* defaults, OffsetArray<Float4>& out,
                     const AnimationValueSet* const* sources, const float* weights, uint32_t n,
                     const OffsetArray<uint8_t>& selected, OffsetArray<Float4> AnimationValueSet::*group,
                     bool rotation) {
    // The gathered arrays hold 16 sources, so a blend of 17 or more must leave here before they
    // are filled.
    if (n > kValueBlendGatheredSources) {
        for (uint32_t i = 0; i < out.count; ++i) {
            if (valueSelected(selected, i)) {
                out[i] = valueBlendVector(defaults, sources, weights, n, i, group, rotation);
            }
        }
        return;
    }
    ValueBlendGathered gathered;
    float total = 0.0f;
    for (uint32_t k = 0; k < n; ++k) {
        const OffsetArray<Float4>& source = sources[k]->*group;
        gathered.values[k] = source.begin();
        gathered.counts[k] = source.count;
        total += weights[k];
    }
    gathered.weights = weights;
    gathered.n = n;
    gathered.total = total;
    // Decided once for the group, since the total is the same for all its elements. The
    // short-circuit also keeps a null defaults pointer from being read below.
    const bool topUp = defaults != nullptr && total < 1.0f;
    gathered.defaultValues = topUp ? (defaults->*group).begin() : nullptr;
    gathered.defaultCount = topUp ? (defaults->*group).count : 0;
    // Turns the runtime flag into the template argument, so the test is made once per group and
    // not per element.
    if (rotation) {
        valueBlendGathered<true>(gathered, selected, out);
    } else {
        valueBlendGathered<false>(gathered, selected, out);
    }
}

// One float4 group of the layer blend onto the output: each selected element from its base (the default
// while the element is still default, else the output so far) toward the layer's value by w, or the layer's
// value added by w. The arrays are read once, as in valueBlendGroup, since the still-default byte stores
// may alias anything.
void valueBlendLayerGroup(const OffsetArray<Float4>& defaultsGroup, const OffsetArray<Float4>& in,
                          const OffsetArray<uint8_t>& selected, float w, bool additive, bool rotation,
                          OffsetArray<Float4>& out, OffsetArray<uint8_t>& still) {
    const Float4* const defaultValues = defaultsGroup.begin();
    const uint32_t defaultCount = defaultsGroup.count;
    const Float4* const inValues = in.begin();
    const uint8_t* const mask = selected.begin();
    const uint32_t maskCount = selected.count;
    uint8_t* const stillBytes = still.begin();
    const uint32_t stillCount = still.count;
    Float4* const outValues = out.begin();
    // Elements the layer does not hold are left alone and keep their still-default mark for the
    // layers above.
    const uint32_t n = out.count < in.count ? out.count : in.count;
    for (uint32_t i = 0; i < n; ++i) {
        if (i >= maskCount || mask[i] == 0) {
            continue;
        }
        const bool stillDefault = i < stillCount && stillBytes[i] != 0;
        // The output of a still-default element may hold anything, so it is not read unless the
        // defaults are too short to supply a base.
        const Float4 base = stillDefault && i < defaultCount ? defaultValues[i] : outValues[i];
        const Float4 value = inValues[i];
        // Order matters for rotations: the additive value is multiplied on the right of the base,
        // which fits the differences subtractReferenceValues makes. When overriding, a weight of 1
        // or more takes the layer's value unchanged, so the result is exact and never overshoots;
        // an additive weight has no such limit.
        if (rotation) {
            outValues[i] = additive
                               ? normalizeQuaternionFast(hamiltonProduct(base, weightQuaternion(value, w)))
                               : (w < 1.0f ? nlerpQuaternion(base, value, w) : value);
        } else {
            outValues[i] = additive ? valueAdd(base, valueScale(value, w))
                                    : (w < 1.0f ? lerpFloat4(base, value, w) : value);
        }
        // From here on the output holds a real value, and the next layer has to build on it rather
        // than on the default.
        if (i < stillCount) {
            stillBytes[i] = 0;
        }
    }
}

} // namespace

// ---- creation ----

AnimationValueSet* createValueSet(const AnimationValueLayout& layout, AnimationAllocator& allocator) {
    uint32_t counts[kGroupCount];
    valueCountGroups(layout, counts);
    AnimationValueSet* set = valueRecord<AnimationValueSet>(allocator);
    if (set == nullptr) {
        return nullptr;
    }
    // The chain stops at the first allocation that fails, and releaseValueSet then gives back the
    // arrays already made together with the record, so the caller gets a full set or null. The
    // four-float groups are aligned to 16 bytes.
    if (!valueAllocate(set->bools, counts[kGroupBools], 1, allocator) ||
        !valueAllocate(set->ints, counts[kGroupInts], 4, allocator) ||
        !valueAllocate(set->floats, counts[kGroupFloats], 4, allocator) ||
        !valueAllocate(set->positions, counts[kGroupPositions], 16, allocator) ||
        !valueAllocate(set->rotations, counts[kGroupRotations], 16, allocator) ||
        !valueAllocate(set->scales, counts[kGroupScales], 16, allocator)) {
        releaseValueSet(set, allocator);
        return nullptr;
    }
    // valueAllocate leaves zeros, which are no rotation at all and would be a scale of nothing, so
    // these two groups get neutral values. The other groups start at zero.
    for (uint32_t i = 0; i < set->rotations.count; ++i) {
        set->rotations[i] = kBlobIdentityRotation;
    }
    for (uint32_t i = 0; i < set->scales.count; ++i) {
        set->scales[i] = kBlobUnitScale;
    }
    return set;
}

// Accepts null. The arrays go first because their pointers lie inside the record that is freed
// last. The allocator must be the one the set was created with.
void releaseValueSet(AnimationValueSet* set, AnimationAllocator& allocator) {
    if (set == nullptr) {
        return;
    }
    valueFree(set->bools, allocator);
    valueFree(set->ints, allocator);
    valueFree(set->floats, allocator);
    valueFree(set->positions, allocator);
    valueFree(set->rotations, allocator);
    valueFree(set->scales, allocator);
    allocator.deallocate(set);
}

// Sized from the same slot counts as createValueSet, so byte i of a group belongs to element i of
// the set's group. A new mask is all zero and selects nothing until fillValueMask or another mask
// function sets it.
AnimationValueMask* createValueMask(const AnimationValueLayout& layout, AnimationAllocator& allocator) {
    uint32_t counts[kGroupCount];
    valueCountGroups(layout, counts);
    AnimationValueMask* mask = valueRecord<AnimationValueMask>(allocator);
    if (mask == nullptr) {
        return nullptr;
    }
    if (!valueAllocate(mask->ints, counts[kGroupInts], 1, allocator) ||
        !valueAllocate(mask->floats, counts[kGroupFloats], 1, allocator) ||
        !valueAllocate(mask->positions, counts[kGroupPositions], 1, allocator) ||
        !valueAllocate(mask->rotations, counts[kGroupRotations], 1, allocator) ||
        !valueAllocate(mask->scales, counts[kGroupScales], 1, allocator)) {
        // As with the value set, a partly built mask is released whole and the caller sees only
        // null.
        releaseValueMask(mask, allocator);
        return nullptr;
    }
    return mask;
}

void releaseValueMask(AnimationValueMask* mask, AnimationAllocator& allocator) {
    if (mask == nullptr) {
        return;
    }
    valueFree(mask->ints, allocator);
    valueFree(mask->floats, allocator);
    valueFree(mask->positions, allocator);
    valueFree(mask->rotations, allocator);
    valueFree(mask->scales, allocator);
    allocator.deallocate(mask);
}

namespace {

AnimationValueLayout* valueNewLayout(uint32_t count, AnimationAllocator& allocator) {
    AnimationValueLayout* layout = valueRecord<AnimationValueLayout>(allocator);
    if (layout == nullptr) {
        return nullptr;
    }
    if (!valueAllocate(layout->descriptors, count, 4, allocator)) {
        // The descriptor array is still empty after the failure, so only the record has to be
        // given back.
        allocator.deallocate(layout);
        return nullptr;
    }
    // Puts the record's own defaults in place of the zero bytes. The creators below then set only
    // the kind and the index, so a slot's other words, its id among them, keep these defaults.
    for (uint32_t i = 0; i < count; ++i) {
        layout->descriptors[i] = FourWordRecord{};
    }
    return layout;
}

} // namespace

// All slots have one kind, so the slot number is also the index within the group. A count of 0
// gives an empty layout, not null.
AnimationValueLayout* createValueLayout(uint32_t kind, uint32_t count, AnimationAllocator& allocator) {
    AnimationValueLayout* layout = valueNewLayout(count, allocator);
    for (uint32_t i = 0; layout != nullptr && i < count; ++i) {
        layout->descriptors[i].words[kValueSlotKindWord] = kind;
        layout->descriptors[i].words[kValueSlotIndexWord] = i;
    }
    return layout;
}

AnimationValueLayout* createValueLayoutFromKinds(const uint32_t* kinds, uint32_t count,
                                                 AnimationAllocator& allocator) {
    AnimationValueLayout* layout = valueNewLayout(count, allocator);
    if (layout == nullptr) {
        return nullptr;
    }
    // One running index per group keeps the groups free of gaps: the kinds float, bool, float,
    // trigger get the indices 0, 0, 1 and 1.
    uint32_t next[kGroupCount] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t g = valueGroupOfKind(kinds[i]);
        // A slot of unknown kind keeps its default words but still takes its place, so slot i goes
        // on matching kinds[i].
        if (g == kGroupNone) {
            continue;
        }
        layout->descriptors[i].words[kValueSlotKindWord] = kinds[i];
        layout->descriptors[i].words[kValueSlotIndexWord] = next[g]++;
    }
    return layout;
}

AnimationValueLayout* copyValueLayout(const AnimationValueLayout& source, uint32_t count,
                                      AnimationAllocator& allocator) {
    // The count is an upper limit: asking for 8 slots of a layout of 5 gives 5. The index words
    // are copied as they are, so a kept slot names the same element as in the source.
    const uint32_t n = count < source.descriptors.count ? count : source.descriptors.count;
    AnimationValueLayout* layout = valueNewLayout(n, allocator);
    for (uint32_t i = 0; layout != nullptr && i < n; ++i) {
        layout->descriptors[i] = source.descriptors[i];
    }
    return layout;
}

void releaseValueLayout(AnimationValueLayout* layout, AnimationAllocator& allocator) {
    if (layout == nullptr) {
        return;
    }
    valueFree(layout->descriptors, allocator);
    allocator.deallocate(layout);
}

// ---- lookups and copies ----

int32_t findValueIndex(const AnimationValueLayout* layout, uint32_t identifier) {
    if (layout == nullptr) {
        return -1;
    }
    // The result is the position of the slot in the layout, not the element's index in its group;
    // that index is in the slot's index word. If an id occurs twice, the first slot wins.
    for (uint32_t i = 0; i < layout->descriptors.count; ++i) {
        if (layout->descriptors[i].words[kValueSlotIdWord] == identifier) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Ties go to the earlier entry, since only a strictly larger weight replaces the best: 0.4, 0.4,
// 0.2 gives 0. The result is also 0 for n = 0, so the caller has to rule out an empty list before
// using it as an index.
int32_t findLargestWeight(const float* weights, uint32_t n) {
    int32_t best = 0;
    for (uint32_t i = 1; i < n; ++i) {
        if (weights[i] > weights[best]) {
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

// The copy without a mask, and so the one here that carries the bools over as a whole group.
// Elements beyond the source's counts keep their old values.
void copyValueSet(const AnimationValueSet& source, AnimationValueSet& destination) {
    valueCopyPrefix(source.bools, destination.bools);
    valueCopyPrefix(source.ints, destination.ints);
    valueCopyPrefix(source.floats, destination.floats);
    valueCopyPrefix(source.positions, destination.positions);
    valueCopyPrefix(source.rotations, destination.rotations);
    valueCopyPrefix(source.scales, destination.scales);
}

// Unselected elements keep the destination's value. Bools have no mask and are left unchanged.
void copyMaskedValues(const AnimationValueSet& source, AnimationValueSet& destination,
                      const AnimationValueMask& mask) {
    valueCopyMasked(source.ints, destination.ints, mask.ints);
    valueCopyMasked(source.floats, destination.floats, mask.floats);
    valueCopyMasked(source.positions, destination.positions, mask.positions);
    valueCopyMasked(source.rotations, destination.rotations, mask.rotations);
    valueCopyMasked(source.scales, destination.scales, mask.scales);
}

// The map needs one entry per slot of b, giving the slot of a to read, with a negative entry for
// none. The map {2, -1} fills slot 0 of b from slot 2 of a and leaves slot 1 alone. Several slots
// of b may read the same slot of a.
void copyValuesByMap(const AnimationValueLayout& a, const AnimationValueSet& source,
                     const AnimationValueLayout& b, AnimationValueSet& destination, const int32_t* map) {
    for (uint32_t i = 0; i < b.descriptors.count; ++i) {
        const int32_t from = map[i];
        if (from >= 0 && static_cast<uint32_t>(from) < a.descriptors.count) {
            valueCopySlot(a.descriptors[static_cast<uint32_t>(from)], source, b.descriptors[i], destination);
        }
    }
}

// Here the map is indexed by the slots of a and names the slot of b to write, so it needs one
// entry per slot of a. If two entries name the same slot, the later one wins.
void copyValuesByMapReverse(const AnimationValueLayout& a, const AnimationValueSet& source,
                            const AnimationValueLayout& b, AnimationValueSet& destination,
                            const int32_t* map) {
    for (uint32_t i = 0; i < a.descriptors.count; ++i) {
        const int32_t to = map[i];
        if (to >= 0 && static_cast<uint32_t>(to) < b.descriptors.count) {
            valueCopySlot(a.descriptors[i], source, b.descriptors[static_cast<uint32_t>(to)], destination);
        }
    }
}

// ---- masks ----

void fillValueMask(AnimationValueMask& mask, uint8_t value) {
    for (OffsetArray<uint8_t>* group :
         {&mask.ints, &mask.floats, &mask.positions, &mask.rotations, &mask.scales}) {
        // An empty group has a null data pointer, which memset must not be given even for zero
        // bytes.
        if (group->count != 0) {
            std::memset(group->begin(), value, group->count);
        }
    }
}

// The mask keeps its own size: bytes past the end of the source's group become 0, and extra source
// bytes are ignored.
void copyValueMask(AnimationValueMask& mask, const AnimationValueMask& source) {
    valueMaskEach(
        mask, &source, [](uint8_t, uint8_t theirs) { return theirs; },
        [](uint64_t, uint64_t theirs) { return theirs; });
}

// Bytes the other mask does not have count as 0, so they leave this mask's selection as it is.
void orValueMask(AnimationValueMask& mask, const AnimationValueMask& other) {
    valueMaskEach(
        mask, &other, [](uint8_t mine, uint8_t theirs) { return static_cast<uint8_t>(mine | theirs); },
        [](uint64_t mine, uint64_t theirs) { return mine | theirs; });
}

// Elements the other mask does not have become unselected. The bytes are combined bit by bit, so
// both masks should mark selection with the same value: 1 and 1 stay selected, while 1 and 2 give
// 0.
void andValueMask(AnimationValueMask& mask, const AnimationValueMask& other) {
    valueMaskEach(
        mask, &other, [](uint8_t mine, uint8_t theirs) { return static_cast<uint8_t>(mine & theirs); },
        [](uint64_t mine, uint64_t theirs) { return mine & theirs; });
}

// The result is strictly 0 or 1 whatever non-zero value stood for selected, so inverting a mask of
// 255s twice gives 1s. The word form has to map bytes the same way, hence valueZeroBytesAsOnes and
// not a bitwise complement.
void invertValueMask(AnimationValueMask& mask) {
    valueMaskEach(
        mask, nullptr, [](uint8_t mine, uint8_t) { return static_cast<uint8_t>(mine != 0 ? 0 : 1); },
        [](uint64_t mine, uint64_t) { return valueZeroBytesAsOnes(mine); });
}

// ---- blends ----

void blendValueSets(const AnimationValueSet* defaults, AnimationValueSet& destination,
                    const AnimationValueSet* const* sources, const float* weights, uint32_t n,
                    const AnimationValueMask& mask) {
    // Pairs each four-float group with its mask through a member pointer, so that one loop body
    // serves all three and picks the matching group out of the destination, the sources and the
    // defaults.
    const struct {
        OffsetArray<Float4> AnimationValueSet::*group;
        const OffsetArray<uint8_t>* selected;
        bool rotation;
    } vectors[] = {{&AnimationValueSet::positions, &mask.positions, false},
                   {&AnimationValueSet::rotations, &mask.rotations, true},
                   {&AnimationValueSet::scales, &mask.scales, false}};
    for (const auto& v : vectors) {
        valueBlendGroup(defaults, destination.*v.group, sources, weights, n, *v.selected, v.group,
                        v.rotation);
    }
    float total = 0.0f;
    for (uint32_t k = 0; k < n; ++k) {
        total += weights[k];
    }
    for (uint32_t i = 0; i < destination.floats.count; ++i) {
        if (!valueSelected(mask.floats, i)) {
            continue;
        }
        float sum = 0.0f;
        for (uint32_t k = 0; k < n; ++k) {
            if (i < sources[k]->floats.count) {
                sum += weights[k] * sources[k]->floats[i];
            }
        }
        // Weights 0.25 and 0.5 on the values 4 and 8 give 1 + 4; the missing 0.25 of a default of
        // 2 adds 0.5, for 5.5 in all.
        if (defaults != nullptr && total < 1.0f && i < defaults->floats.count) {
            sum += (1.0f - total) * defaults->floats[i];
        }
        destination.floats[i] = sum;
    }
    // The groups above have already been given their defaults, or an empty sum. Ints have no
    // source to choose from, so they keep their values, and findLargestWeight must not pick an
    // index into an empty list.
    if (n == 0) {
        return;
    }
    // Ints are not averaged; the source with the largest weight supplies them all. Defaults play
    // no part even when the weights are small, and an element this source lacks stays as it was
    // rather than coming from the next heaviest.
    const AnimationValueSet& heaviest = *sources[findLargestWeight(weights, n)];
    for (uint32_t i = 0; i < destination.ints.count; ++i) {
        if (valueSelected(mask.ints, i) && i < heaviest.ints.count) {
            destination.ints[i] = heaviest.ints[i];
        }
    }
}

void blendLayerValues(const AnimationValueSet& defaults, const AnimationValueSet& layer,
                      const AnimationValueMask& layerMask, float w, bool additive, AnimationValueSet& output,
                      AnimationValueMask& stillDefault) {
    // Before the first layer, the caller marks the elements that have no output yet as non-zero in
    // stillDefault. The same output and mask must then go through the layers in order, as each
    // call clears the marks of the elements it writes.
    const struct {
        OffsetArray<Float4> AnimationValueSet::*group;
        const OffsetArray<uint8_t>* selected;
        OffsetArray<uint8_t>* still;
        bool rotation;
    } vectors[] = {{&AnimationValueSet::positions, &layerMask.positions, &stillDefault.positions, false},
                   {&AnimationValueSet::rotations, &layerMask.rotations, &stillDefault.rotations, true},
                   {&AnimationValueSet::scales, &layerMask.scales, &stillDefault.scales, false}};
    for (const auto& v : vectors) {
        valueBlendLayerGroup(defaults.*v.group, layer.*v.group, *v.selected, w, additive, v.rotation,
                             output.*v.group, *v.still);
    }
    for (uint32_t i = 0; i < output.floats.count && i < layer.floats.count; ++i) {
        if (!valueSelected(layerMask.floats, i)) {
            continue;
        }
        // With a default of 10, a first overriding layer of 20 at weight 0.25 gives 12.5 and
        // clears the mark. A second layer of 30 at 0.5 then starts from 12.5, not from 10, and
        // gives 21.25.
        const float base = valueSelected(stillDefault.floats, i) && i < defaults.floats.count
                               ? defaults.floats[i]
                               : output.floats[i];
        const float value = layer.floats[i];
        output.floats[i] = additive ? w * value + base : (w < 1.0f ? (1.0f - w) * base + w * value : value);
        // Cleared even for a weight of 0, since the default has by then been written to the output
        // as the base.
        if (i < stillDefault.floats.count) {
            stillDefault.floats[i] = 0;
        }
    }
    for (uint32_t i = 0; i < output.ints.count && i < layer.ints.count; ++i) {
        if (!valueSelected(layerMask.ints, i)) {
            continue;
        }
        const int32_t base = valueSelected(stillDefault.ints, i) && i < defaults.ints.count ? defaults.ints[i]
                                                                                            : output.ints[i];
        // Ints switch instead of blending, and additive makes no difference to them: above the
        // threshold the layer's int replaces the base, at or below it the base is kept. Writing
        // the base matters, because it puts the default into an output that was not set before.
        output.ints[i] = w > kLayerIntWeightThreshold ? layer.ints[i] : base;
        if (i < stillDefault.ints.count) {
            stillDefault.ints[i] = 0;
        }
    }
}

void subtractReferenceValues(const AnimationValueSet& reference, AnimationValueSet& values,
                             const AnimationValueMask& mask) {
    const struct {
        OffsetArray<Float4> AnimationValueSet::*group;
        const OffsetArray<uint8_t>* selected;
        bool rotation;
    } vectors[] = {{&AnimationValueSet::positions, &mask.positions, false},
                   {&AnimationValueSet::rotations, &mask.rotations, true},
                   {&AnimationValueSet::scales, &mask.scales, false}};
    for (const auto& v : vectors) {
        OffsetArray<Float4>& out = values.*v.group;
        const OffsetArray<Float4>& ref = reference.*v.group;
        // Elements the reference does not hold are not changed, so they stay absolute values and
        // do not become differences.
        for (uint32_t i = 0; i < out.count && i < ref.count; ++i) {
            if (valueSelected(*v.selected, i)) {
                // For unit quaternions the conjugate is the inverse, so the result d satisfies ref
                // * d = old value. That is why it has to be applied on the right of a base, as
                // valueBlendLayerGroup does; the reversed product would give a different rotation.
                out[i] = v.rotation
                             ? normalizeQuaternionFast(hamiltonProduct(quaternionConjugate(ref[i]), out[i]))
                             : subtractFloat4(out[i], ref[i]);
            }
        }
    }
    for (uint32_t i = 0; i < values.floats.count && i < reference.floats.count; ++i) {
        if (valueSelected(mask.floats, i)) {
            values.floats[i] -= reference.floats[i];
        }
    }
}

void addScaledDifference(const AnimationValueSet& a, const AnimationValueSet& b, AnimationValueSet& values,
                         float t, const AnimationValueMask& mask) {
    const struct {
        OffsetArray<Float4> AnimationValueSet::*group;
        const OffsetArray<uint8_t>* selected;
        bool rotation;
    } vectors[] = {{&AnimationValueSet::positions, &mask.positions, false},
                   {&AnimationValueSet::rotations, &mask.rotations, true},
                   {&AnimationValueSet::scales, &mask.scales, false}};
    for (const auto& v : vectors) {
        OffsetArray<Float4>& out = values.*v.group;
        const OffsetArray<Float4>& from = a.*v.group;
        const OffsetArray<Float4>& to = b.*v.group;
        // An element must exist in all three sets, as a difference against a missing side has no
        // meaning; otherwise the value stays as it is.
        for (uint32_t i = 0; i < out.count && i < from.count && i < to.count; ++i) {
            if (!valueSelected(*v.selected, i)) {
                continue;
            }
            if (v.rotation) {
                // The rotation that leads from b to a, so that b * delta = a. It is scaled by t
                // before it is applied on the right of the value, the same side as in the additive
                // layer blend.
                const Float4 delta = hamiltonProduct(quaternionConjugate(to[i]), from[i]);
                out[i] = normalizeQuaternionFast(hamiltonProduct(out[i], weightQuaternion(delta, t)));
            } else {
                out[i] = valueAdd(out[i], valueScale(subtractFloat4(from[i], to[i]), t));
            }
        }
    }
    for (uint32_t i = 0; i < values.floats.count && i < a.floats.count && i < b.floats.count; ++i) {
        if (valueSelected(mask.floats, i)) {
            // A value of 10 with a = 5, b = 3 and t = 0.5 becomes 11. At t = 0 it does not change,
            // and a negative t takes the difference away again.
            values.floats[i] += (a.floats[i] - b.floats[i]) * t;
        }
    }
}

} // namespace vireo
