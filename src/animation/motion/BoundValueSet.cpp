/*
 * Binds the transform, float and reference bindings of a motion binding table to live objects,
 * captures the values they hold at that moment as defaults, and later writes evaluated values back
 * through the bound records. Values and transform records are tied together by order alone: the
 * nth record of a channel owns the nth slot of that channel's array, so the binder, the reader and
 * the writers must count records alike, unbound ones included. A destroy callback clears records
 * whose target goes away and leaves the numbering intact. Constant bindings at the end of the
 * table can be trimmed at bind time when the scene or the default pose already holds their values.
 * The set is the callback's user data, so destruction unregisters it from its targets before
 * freeing any memory.
 */
#include "animation/motion/BoundValueSet.h"

#include "animation/avatar/JointRotation.h"
#include "world/Transform.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Bit of a transform's scaleKind that makes the direct rotation write in valueWriteChannel raise
// the scale change flag as well.
constexpr uint8_t kValueScaleKindNonUniform = 0x04;

// Returns zeroed storage without running constructors, so a type whose defaults are not zero, such
// as the root indices of -1 in BoundValueSet, needs a placement new afterwards. Null means either
// a count of 0 or a failed allocation, and callers that must tell these apart have to look at the
// count themselves.
template <typename T> T* valueAllocate(AnimationAllocator& allocator, uint32_t count) {
    if (count == 0) {
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
    if (memory != nullptr) {
        std::memset(memory, 0, sizeof(T) * count);
    }
    return static_cast<T*>(memory);
}

// Any channel other than position and rotation falls through to the scales, here and in
// valueChannelKind, so callers that index with a running counter filter out unknown channels
// first.
Float4* valueChannelArray(const AnimatorValues& values, int32_t channel) {
    return channel == kChannelPosition ? values.positions
                                       : (channel == kChannelRotation ? values.rotations : values.scales);
}

uint32_t valueChannelKind(int32_t channel) {
    return channel == kChannelPosition ? kSlotPosition
                                       : (channel == kChannelRotation ? kSlotRotation : kSlotScale);
}

// Position and scale get a fourth component of 0, so the result fills a whole Float4 slot and can
// be compared component by component with packed constants.
Float4 valueCurrent(const Transform& t, int32_t channel) {
    if (channel == kChannelPosition) {
        return Float4{t.localPosition.x, t.localPosition.y, t.localPosition.z, 0.0f};
    }
    if (channel == kChannelRotation) {
        return Float4{t.localRotation.x, t.localRotation.y, t.localRotation.z, t.localRotation.w};
    }
    return Float4{t.localScale.x, t.localScale.y, t.localScale.z, 0.0f};
}

// Clears every record that points at the destroyed object. One object can be the target of several
// records in all three arrays, so the search does not stop at the first hit.
void valueOnEvent(void* userData, Object* object, int32_t eventCode) {
    if (eventCode != kObjectEventDestroyed) {
        return;
    }
    BoundValueSet* set = static_cast<BoundValueSet*>(userData);
    for (BoundValue* records : {set->transforms, set->floats, set->references}) {
        // The array is recognised by its pointer. Null arrays compare equal to one another, which
        // does no harm because valueAllocateSet gives a null array a count of 0.
        const uint32_t count = records == set->transforms ? set->transformCount
                               : records == set->floats   ? set->floatCount
                                                          : set->referenceCount;
        for (uint32_t i = 0; i < count; ++i) {
            if (records[i].target != object) {
                continue;
            }
            // A transform record keeps its channel: the channel's later records find their values by
            // counting the records before them.
            const int32_t channel = records == set->transforms ? records[i].kind : 0;
            // The plain run is written without null checks, so it has to end before the record
            // that loses its target. With a run of 12 and a loss at record 5 the run becomes 5,
            // and records 6 to 11 are then written by the general loop, which does check.
            if (records == set->transforms && i < set->plainPositionRecords) {
                set->plainPositionRecords = i;
            }
            records[i] = BoundValue();
            // For float and reference records the kind becomes 0, which the capture and the
            // property writers take as unbound.
            records[i].kind = channel;
        }
    }
}

// Registers or removes the destroy callback on each bound target. It reads the targets from the
// records, so it must run after binding when adding, and before the record arrays are freed when
// removing.
void valueWatch(BoundValueSet* set, bool add) {
    for (BoundValue* records : {set->transforms, set->floats, set->references}) {
        const uint32_t count = records == set->transforms ? set->transformCount
                               : records == set->floats   ? set->floatCount
                                                          : set->referenceCount;
        for (uint32_t i = 0; i < count; ++i) {
            Object* target = records[i].target;
            if (target == nullptr) {
                continue;
            }
            // Several records often share a target, for example the position and rotation of one
            // transform; the check keeps the set registered once per object.
            if (add && !target->hasEventCallback(valueOnEvent, set)) {
                target->addEventCallback(valueOnEvent, set);
            } else if (!add) {
                target->removeEventCallback(valueOnEvent, set);
            }
        }
    }
}

// The unchecked position write: the value stored and its change flag raised.
inline void valueWritePositionDirect(Transform& t, const Float4& v) {
    t.localPosition = Vector3{v.x, v.y, v.z};
    t.pendingChanges |= kTransformChangedPosition;
}

// Writes one channel value to a transform: through the setters that skip unchanged values when checked,
// else directly with the change flags raised.
void valueWriteChannel(Transform& t, int32_t channel, const Float4& v, bool checked) {
    if (channel == kChannelPosition) {
        if (checked) {
            t.setLocalPositionDeferred(Vector3{v.x, v.y, v.z});
        } else {
            valueWritePositionDirect(t, v);
        }
    } else if (channel == kChannelRotation) {
        // Evaluated quaternions may not have unit length, so both the checked and the direct path
        // store a normalized one.
        const Float4 n = normalizeQuaternionFast(v);
        const Quaternion q{n.x, n.y, n.z, n.w};
        if (checked) {
            t.setLocalRotationDeferred(q);
        } else {
            t.localRotation = q;
            t.pendingChanges |= kTransformChangedRotation;
            // Under a non-uniform scale a new rotation is also reported as a scale change,
            // although localScale itself stays as it was.
            if ((t.scaleKind & kValueScaleKindNonUniform) != 0) {
                t.pendingChanges |= kTransformChangedScale;
            }
        }
    } else {
        const Vector3 s{v.x, v.y, v.z};
        if (checked) {
            t.setLocalScaleDeferred(s);
        } else {
            t.localScale = s;
            t.pendingChanges |= kTransformChangedScale;
            // The scale kind is refreshed after the new scale is stored, because the rotation
            // branch above decides by it on later writes.
            t.updateScaleKind();
        }
    }
}

// Builds the defaults with zeroed value arrays; the binders fill in the captured values
// afterwards. The avatar, controller and clip set are kept as plain pointers and
// destroyBoundValueSet does not free them, so they stay owned elsewhere. Null is returned when the
// defaults block itself can't be allocated, while its values, node map and layer flags may each be
// null and are tested before use.
BoundValueSetDefaults* valueCreateDefaults(const MotionBindingTable& table, const AvatarRootRecord* avatar,
                                           const ControllerConstant* controller,
                                           AnimationAllocator& allocator) {
    BoundValueSetDefaults* defaults = valueAllocate<BoundValueSetDefaults>(allocator, 1);
    if (defaults == nullptr) {
        return nullptr;
    }
    new (defaults) BoundValueSetDefaults();
    defaults->avatar = avatar;
    defaults->controller = controller;
    defaults->clipSet = table.clipSet;
    defaults->values = createAnimatorValues(table, allocator);
    const SkeletonBlob* skeleton = avatar != nullptr ? avatar->skeleton.get() : nullptr;
    const uint32_t nodes = skeleton != nullptr ? skeleton->nodeCount : 0;
    // Three entries per node, at 3 * node + (channel - 1). They start at -1 because 0 is a valid
    // binding index.
    defaults->nodeBindingMap = valueAllocate<int32_t>(allocator, 3 * nodes);
    for (uint32_t i = 0; defaults->nodeBindingMap != nullptr && i < 3 * nodes; ++i) {
        defaults->nodeBindingMap[i] = -1;
    }
    const uint32_t layers = controller != nullptr ? controller->layerCount : 0;
    defaults->layerRootFlags = valueAllocate<uint8_t>(allocator, layers);
    // Stays 0 without an avatar or with a root index outside the skeleton; the masks below are
    // then searched for the path hash 0.
    uint32_t rootId = 0;
    if (avatar != nullptr && avatar->rootNodeIndex >= 0 &&
        static_cast<uint32_t>(avatar->rootNodeIndex) < nodes) {
        rootId = skeleton->nodeIds.get()[avatar->rootNodeIndex];
    }
    // A layer moves the root when its mask passes the root node: an empty mask passes every node.
    for (uint32_t l = 0; defaults->layerRootFlags != nullptr && l < layers; ++l) {
        const SkeletonMask* mask = controller->layers[l].skeletonMask;
        bool passes = mask == nullptr || mask->count == 0;
        // The loop condition tests passes first, so a null mask, which has already set passes, is
        // never dereferenced here.
        for (uint32_t m = 0; !passes && m < mask->count; ++m) {
            passes = mask->elements[m].pathHash == rootId && mask->elements[m].weight > 0.0f;
        }
        defaults->layerRootFlags[l] = passes ? 1 : 0;
    }
    return defaults;
}

// Allocates the set with transformCount zeroed transform records and one record per float and reference
// binding of the table; null when the allocator fails.
BoundValueSet* valueAllocateSet(const MotionBindingTable& table, uint32_t transformCount,
                                AnimationAllocator& allocator) {
    // Null is returned when the set itself can't be allocated. A record array that fails leaves
    // its count at 0 instead, so loops over the records skip it and the rest of the set still
    // works.
    BoundValueSet* set = valueAllocate<BoundValueSet>(allocator, 1);
    if (set == nullptr) {
        return nullptr;
    }
    new (set) BoundValueSet();
    set->transforms = valueAllocate<BoundValue>(allocator, transformCount);
    set->transformCount = set->transforms != nullptr ? transformCount : 0;
    set->floats = valueAllocate<BoundValue>(allocator, table.floatCount);
    set->floatCount = set->floats != nullptr ? table.floatCount : 0;
    set->references = valueAllocate<BoundValue>(allocator, table.referenceCount);
    set->referenceCount = set->references != nullptr ? table.referenceCount : 0;
    return set;
}

// The leading run of position records with a target, none when any target takes the checked setters.
void valueRecordPlainPositions(BoundValueSet& set) {
    // Depends on checkedSetters and all record targets, so it has to run once binding is complete.
    // The run ends at the first record of another channel or without a target: position, position,
    // unbound position, position gives 2.
    uint32_t run = 0;
    while (set.checkedSetters == 0 && run < set.transformCount &&
           set.transforms[run].kind == kChannelPosition && set.transforms[run].target != nullptr) {
        ++run;
    }
    set.plainPositionRecords = run;
}

// Binds each float and reference record through the binding registry to the transform that find gives
// for the binding's path hash (null: the record stays unbound).
template <typename Find>
void valueBindProperties(const MotionBindingTable& table, BoundValueSet& set, Find&& find) {
    AnimationBindingRegistry* registry = getAnimationBindingRegistry();
    auto bind = [&](const PropertyBindingKey* keys, BoundValue* records, uint32_t count, bool reference) {
        for (uint32_t i = 0; i < count; ++i) {
            // The record is constructed even when no transform is found, so an unbound slot keeps
            // its place and record i still pairs with value i.
            new (&records[i]) BoundValue();
            Transform* transform = find(keys[i].path);
            if (transform != nullptr && registry != nullptr) {
                reference ? registry->bindReference(keys[i], *transform, records[i])
                          : registry->bindFloat(keys[i], *transform, records[i]);
            }
        }
    };
    bind(table.floatBindings, set.floats, set.floatCount, false);
    bind(table.referenceBindings, set.references, set.referenceCount, true);
}

// The bound float and reference records' current values into the defaults.
void valueCaptureProperties(BoundValueSet& set) {
    // Callers make sure that the defaults and their values exist. Slots of unbound records keep
    // the zero from their allocation.
    AnimatorValues& values = *set.defaults->values;
    for (uint32_t i = 0; i < set.floatCount && values.floats != nullptr; ++i) {
        if (set.floats[i].kind != 0) {
            values.floats[i] = readBoundFloat(set.floats[i]);
        }
    }
    for (uint32_t i = 0; i < set.referenceCount && values.references != nullptr; ++i) {
        if (set.references[i].kind != 0) {
            values.references[i] = readBoundReference(set.references[i]);
        }
    }
}

// One channel of a pose entry, as the transforms give it: position and scale with a fourth component 0.
Float4 valuePoseChannel(const BlobTransform& t, int32_t channel) {
    if (channel == kChannelPosition) {
        return Float4{t.translation.x, t.translation.y, t.translation.z, 0.0f};
    }
    if (channel == kChannelRotation) {
        return t.rotation;
    }
    return Float4{t.scale.x, t.scale.y, t.scale.z, 0.0f};
}

// The default pose's entry of the skeleton node whose identifier is pathHash; null when the avatar has no
// such node or its pose has no entry for it.
const BlobTransform* valueDefaultPoseEntry(const AvatarRootRecord* avatar, uint32_t pathHash) {
    const SkeletonBlob* skeleton = avatar != nullptr ? avatar->skeleton.get() : nullptr;
    const NodePoseSet* pose = avatar != nullptr ? avatar->defaultPose.get() : nullptr;
    // The node index found in the skeleton is used directly as the index into the pose, so it is
    // checked against the pose's own count too.
    const int32_t node = findSkeletonNodeById(skeleton, pathHash);
    if (pose == nullptr || node < 0 || static_cast<uint32_t>(node) >= pose->transforms.count) {
        return nullptr;
    }
    return &pose->transforms[static_cast<uint32_t>(node)];
}

// As trimConstantTransformBindings, comparing against the avatar's default pose (a flattened object has
// no transform per binding).
uint32_t valueTrimAgainstDefaultPose(const MotionBindingTable& table, const AvatarRootRecord* avatar) {
    // Bindings before varyingTransformCount are always written; those after it are constant, with
    // their values packed one after another in constantValues. The result is a prefix length, so a
    // resting binding ahead of a differing one stays. With 10 varying bindings and constants 10 to
    // 13 of which only 11 differs, the result is 12: binding 10 is kept and 12 and 13 are dropped.
    uint32_t result = static_cast<uint32_t>(table.varyingTransformCount);
    uint32_t cursor = 0;
    for (uint32_t b = result; b < table.transformCount; ++b) {
        const int32_t channel = table.transformBindings[b].channel;
        const uint32_t components = static_cast<uint32_t>(channelComponentCount(channel));
        const BlobTransform* entry = valueDefaultPoseEntry(avatar, table.transformBindings[b].pathHash);
        if (entry != nullptr && cursor + components <= table.constantValueCount) {
            const Float4 current = valuePoseChannel(*entry, channel);
            const float* now = &current.x;
            for (uint32_t c = 0; c < components; ++c) {
                // The comparison is negated so that a NaN on either side counts as a difference
                // and keeps the binding.
                if (!(std::fabs(table.constantValues[cursor + c] - now[c]) < kBoundValueRestTolerance)) {
                    result = b + 1;
                }
            }
        }
        // The cursor moves on even when no pose entry was found, otherwise the following bindings
        // would be compared with the wrong constants.
        cursor += components;
    }
    return result;
}

} // namespace

// The counts come from the whole table and not from the trimmed set, so a trimmed set uses only
// the leading part of each channel's array. Channels must be counted before the arrays are
// allocated, since the counts are their sizes.
AnimatorValues* createAnimatorValues(const MotionBindingTable& table, AnimationAllocator& allocator) {
    AnimatorValues* values = valueAllocate<AnimatorValues>(allocator, 1);
    if (values == nullptr) {
        return nullptr;
    }
    new (values) AnimatorValues();
    for (uint32_t t = 0; t < table.transformCount; ++t) {
        ++values->counts[valueChannelKind(table.transformBindings[t].channel)];
    }
    values->counts[kSlotFloat] = table.floatCount;
    values->counts[kSlotReference] = table.referenceCount;
    values->positions = valueAllocate<Float4>(allocator, values->counts[kSlotPosition]);
    values->rotations = valueAllocate<Float4>(allocator, values->counts[kSlotRotation]);
    values->scales = valueAllocate<Float4>(allocator, values->counts[kSlotScale]);
    values->floats = valueAllocate<float>(allocator, values->counts[kSlotFloat]);
    values->references = valueAllocate<int32_t>(allocator, values->counts[kSlotReference]);
    return values;
}

void destroyAnimatorValues(AnimatorValues* values, AnimationAllocator& allocator) {
    if (values == nullptr) {
        return;
    }
    allocator.deallocate(values->positions);
    allocator.deallocate(values->rotations);
    allocator.deallocate(values->scales);
    allocator.deallocate(values->floats);
    allocator.deallocate(values->references);
    // The struct goes last because it holds the pointers to the arrays.
    allocator.deallocate(values);
}

// Entry b of matches is the index in walked of the transform for binding b, or -1, and there must
// be one entry per transform binding. A binding without a transform never extends the result, so
// unmatched constants at the end are trimmed, but it still advances the cursor over its constants.
uint32_t trimConstantTransformBindings(const MotionBindingTable& table,
                                       const DynamicArray<WalkedTransform>& walked,
                                       const DynamicArray<int32_t>& matches) {
    uint32_t result = static_cast<uint32_t>(table.varyingTransformCount);
    uint32_t cursor = 0;
    for (uint32_t b = result; b < table.transformCount; ++b) {
        const int32_t channel = table.transformBindings[b].channel;
        const uint32_t components = static_cast<uint32_t>(channelComponentCount(channel));
        const int32_t match = matches[b];
        if (match >= 0 && cursor + components <= table.constantValueCount) {
            const Float4 current = valueCurrent(*walked[static_cast<uint32_t>(match)].transform, channel);
            const float* now = &current.x;
            for (uint32_t c = 0; c < components; ++c) {
                if (!(std::fabs(table.constantValues[cursor + c] - now[c]) < kBoundValueRestTolerance)) {
                    result = b + 1;
                }
            }
        }
        cursor += components;
    }
    return result;
}

// The order matters: the hierarchy is walked and matched first, because trimming reads the scene's
// current values and decides how many records to allocate. The default values are read last, once
// the records, the value arrays and the destroy callbacks are in place. A null root leaves every
// record unbound.
BoundValueSet* bindValueSetHierarchy(const MotionBindingTable& table, Transform* root,
                                     const AvatarRootRecord* avatar, const ControllerConstant* controller,
                                     bool trimConstantChannels, AnimationAllocator& allocator) {
    DynamicArray<WalkedTransform> walked;
    if (root != nullptr) {
        walkTransformHierarchy(root, kPathRegisterEmpty, walked, avatar, true);
    }
    DynamicArray<int32_t> matches;
    matches.resize(table.transformCount);
    for (uint32_t b = 0; b < table.transformCount; ++b) {
        matches[b] = -1;
        // The first walked transform with the path hash wins, so later ones with the same hash are
        // not bound.
        for (uint32_t w = 0; w < walked.size() && matches[b] == -1; ++w) {
            matches[b] =
                walked[w].pathHash == table.transformBindings[b].pathHash ? static_cast<int32_t>(w) : -1;
        }
    }
    const uint32_t n =
        trimConstantChannels ? trimConstantTransformBindings(table, walked, matches) : table.transformCount;
    BoundValueSet* set = valueAllocateSet(table, n, allocator);
    if (set == nullptr) {
        return nullptr;
    }
    // Set only when trimming was asked for and no constant binding had to be kept, which also
    // holds for a table that has no constant bindings.
    set->allConstantChannelsAtRest =
        trimConstantChannels && n == static_cast<uint32_t>(table.varyingTransformCount);
    int32_t perChannel[4] = {};
    for (uint32_t b = 0; b < set->transformCount; ++b) {
        const int32_t channel = table.transformBindings[b].channel;
        BoundValue& record = set->transforms[b];
        new (&record) BoundValue();
        record.kind = channel;
        // The index is taken before the check for a match, so an unbound record uses up its value
        // slot. With positions for A, a missing B and C, C gets position index 2. Unknown channels
        // are counted in entry 0, apart from the real ones.
        const int32_t index = perChannel[channel >= 1 && channel <= 3 ? channel : 0]++;
        if (matches[b] < 0) {
            continue;
        }
        Transform* target = walked[static_cast<uint32_t>(matches[b])].transform;
        record.target = target;
        // One anchored rect among the targets switches the whole set to the checked setters, and
        // the plain run is then empty.
        set->checkedSetters |= target->getClassId() == kBindingClassAnchoredRect ? 1 : 0;
        // Stays 0 when no transform is bound, which is how animatesTransforms tells that there is
        // nothing to flush. Any scale target brings in the wider mask.
        set->changeMask |=
            channel == kChannelScale ? kBoundChangeMaskWithScale : kBoundChangeMaskPositionRotation;
        // Remembers the slot within the channel, not the record index, because
        // writeRootTransformValues uses it to index the value array directly.
        if (target == root) {
            (channel == kChannelPosition
                 ? set->rootPositionIndex
                 : (channel == kChannelRotation ? set->rootRotationIndex : set->rootScaleIndex)) = index;
        }
    }
    valueBindProperties(table, *set, [&](uint32_t pathHash) -> Transform* {
        for (const WalkedTransform& w : walked) {
            if (w.pathHash == pathHash) {
                return w.transform;
            }
        }
        return nullptr;
    });
    set->defaults = valueCreateDefaults(table, avatar, controller, allocator);
    if (set->defaults != nullptr && set->defaults->nodeBindingMap != nullptr) {
        // A non-null map implies at least one node, so the avatar and its skeleton exist here.
        const uint32_t nodes = avatar->skeleton.get()->nodeCount;
        int32_t counters[4] = {-1, -1, -1, -1};
        for (uint32_t b = 0; b < set->transformCount; ++b) {
            const int32_t channel = table.transformBindings[b].channel;
            // Starting at -1 and incrementing first gives the same numbering as perChannel above.
            // If the second rotation record drives node 2, entry 3 * 2 + 1 = 7 becomes 1.
            const int32_t counter = ++counters[channel >= 1 && channel <= 3 ? channel : 0];
            const int32_t node = matches[b] >= 0 ? walked[static_cast<uint32_t>(matches[b])].nodeIndex : -1;
            if (node >= 0 && static_cast<uint32_t>(node) < nodes && channel >= 1 && channel <= 3) {
                set->defaults->nodeBindingMap[3 * node + (channel - 1)] = counter;
            }
        }
    }
    // Must follow the record loop, which settles the targets and checkedSetters.
    valueRecordPlainPositions(*set);
    valueWatch(set, true);
    if (set->defaults != nullptr && set->defaults->values != nullptr) {
        readTransformValues(set->transformCount, *set->defaults->values, set->transforms);
        valueCaptureProperties(*set);
    }
    return set;
}

BoundValueSet* bindValueSetFlattened(const MotionBindingTable& table, Transform* root,
                                     const AvatarRootRecord* avatar, const ControllerConstant* controller,
                                     bool trimConstantChannels, AnimationAllocator& allocator) {
    DynamicArray<WalkedTransform> walked;
    if (root != nullptr) {
        walkTransformHierarchy(root, kPathRegisterEmpty, walked, avatar, false);
    }
    const uint32_t n =
        trimConstantChannels ? valueTrimAgainstDefaultPose(table, avatar) : table.transformCount;
    // With no transform records the change mask, the root indices and the plain run keep their
    // initial values, so the transform writers have nothing to do for this set. The number n
    // serves only the rest flag and the loop over the bindings below.
    BoundValueSet* set = valueAllocateSet(table, 0, allocator);
    if (set == nullptr) {
        return nullptr;
    }
    set->allConstantChannelsAtRest =
        trimConstantChannels && n == static_cast<uint32_t>(table.varyingTransformCount);
    const SkeletonBlob* skeleton = avatar != nullptr ? avatar->skeleton.get() : nullptr;
    valueBindProperties(table, *set, [&](uint32_t pathHash) -> Transform* {
        const int32_t node = findSkeletonNodeById(skeleton, pathHash);
        for (const WalkedTransform& w : walked) {
            // A path that is not in the skeleton gives a negative node, which must not match a
            // walked transform that has no node either.
            if (node >= 0 && w.nodeIndex == node) {
                return w.transform;
            }
        }
        return nullptr;
    });
    set->defaults = valueCreateDefaults(table, avatar, controller, allocator);
    valueWatch(set, true);
    if (set->defaults == nullptr) {
        return set;
    }
    // The node map and the transform defaults come from the skeleton and its default pose.
    AnimatorValues* values = set->defaults->values;
    int32_t counters[4] = {-1, -1, -1, -1};
    for (uint32_t b = 0; b < n; ++b) {
        const int32_t channel = table.transformBindings[b].channel;
        if (channel < kChannelPosition || channel > kChannelScale) {
            continue;
        }
        // Counted before the node lookup, so a binding whose node is missing still keeps its slot
        // in the channel.
        const int32_t counter = ++counters[channel];
        const uint32_t pathHash = table.transformBindings[b].pathHash;
        const int32_t node = findSkeletonNodeById(skeleton, pathHash);
        if (node >= 0 && set->defaults->nodeBindingMap != nullptr) {
            set->defaults->nodeBindingMap[3 * node + (channel - 1)] = counter;
        }
        const BlobTransform* entry = valueDefaultPoseEntry(avatar, pathHash);
        // Without a pose entry the slot stays at zero.
        if (values != nullptr && entry != nullptr &&
            static_cast<uint32_t>(counter) < values->counts[valueChannelKind(channel)]) {
            valueChannelArray(*values, channel)[counter] = valuePoseChannel(*entry, channel);
        }
    }
    if (values != nullptr) {
        valueCaptureProperties(*set);
    }
    return set;
}

void destroyBoundValueSet(BoundValueSet* set, AnimationAllocator& allocator) {
    if (set == nullptr) {
        return;
    }
    // Must come first: it needs the record targets, and a callback left registered would later be
    // called with a freed set.
    valueWatch(set, false);
    if (set->defaults != nullptr) {
        destroyAnimatorValues(set->defaults->values, allocator);
        allocator.deallocate(set->defaults->nodeBindingMap);
        allocator.deallocate(set->defaults->layerRootFlags);
        allocator.deallocate(set->defaults);
    }
    allocator.deallocate(set->references);
    allocator.deallocate(set->transforms);
    allocator.deallocate(set->floats);
    allocator.deallocate(set);
}

// Reads each bound transform's current values into the slots of its channel. The offset advances
// before the target is checked: for an unbound position, a bound position and a rotation, the
// second record fills positions[1] and the third rotations[0], while positions[0] is left
// untouched.
void readTransformValues(uint32_t count, AnimatorValues& values, const BoundValue* records) {
    uint32_t offsets[4] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t channel = records[i].kind;
        if (channel < kChannelPosition || channel > kChannelScale) {
            continue;
        }
        const uint32_t at = offsets[channel]++;
        if (records[i].target == nullptr || at >= values.counts[valueChannelKind(channel)]) {
            continue;
        }
        valueChannelArray(values, channel)[at] =
            valueCurrent(*static_cast<Transform*>(records[i].target), channel);
    }
}

namespace {

// How many records ahead the transform write asks for its targets' lines. The transforms are objects of
// their own spread over the heap, where no hardware prefetcher follows them, and the frame's other work
// has pushed them out of the cache since the last frame. A record's write takes a few tens of cycles and a
// line from memory some hundreds, so the requests run a skeleton's worth of records ahead (6 left the
// write waiting on its stores).
constexpr uint32_t kValueWritePrefetchDistance = 32;

// The lines of a target that the write and the change walk after it touch: the object's header (its class
// and instance id, read by the walk's child links), the local values and the change flags.
void valuePrefetchTarget(const BoundValue& record) {
    const auto* target = static_cast<const Transform*>(record.target);
    if (target != nullptr) {
        __builtin_prefetch(target, 1);
        __builtin_prefetch(&target->localPosition, 1);
        __builtin_prefetch(&target->pendingChanges, 1);
    }
}

} // namespace

// Writes the values to the bound transforms and raises their change flags; the excluded transform
// is skipped but still uses up its slot. Null for excluded skips nothing, since records without a
// target are passed over anyway.
void writeTransformValues(BoundValueSet& set, const AnimatorValues& values, const Transform* excluded) {
    // Each channel's values and count, indexed by the channel, read once: the writes through the targets
    // may alias anything, so the compiler would otherwise read them again for every record.
    const Float4* const arrays[4] = {nullptr, values.positions, values.rotations, values.scales};
    const uint32_t counts[4] = {0, values.counts[kSlotPosition], values.counts[kSlotRotation],
                                values.counts[kSlotScale]};
    uint32_t offsets[4] = {};
    const bool checked = set.checkedSetters != 0;
    const BoundValue* const records = set.transforms;
    const uint32_t recordCount = set.transformCount;
    const uint32_t ahead =
        recordCount < kValueWritePrefetchDistance ? recordCount : kValueWritePrefetchDistance;
    // Primes the first records; after that, step i of the two loops below requests record i + 32.
    // With 100 records this loop covers 0 to 31 and steps 0 to 67 cover 32 to 99, so each record
    // is requested once.
    for (uint32_t i = 0; i < ahead; ++i) {
        valuePrefetchTarget(records[i]);
    }
    // The plain run: positions with targets, unchecked, as far as the values go.
    const uint32_t plain = set.plainPositionRecords < counts[kChannelPosition] ? set.plainPositionRecords
                                                                               : counts[kChannelPosition];
    for (uint32_t i = 0; i < plain; ++i) {
        if (i + kValueWritePrefetchDistance < recordCount) {
            valuePrefetchTarget(records[i + kValueWritePrefetchDistance]);
        }
        Object* const target = records[i].target;
        if (target != excluded) {
            valueWritePositionDirect(*static_cast<Transform*>(target), arrays[kChannelPosition][i]);
        }
    }
    // The run holds nothing but positions, so its record index equals the position slot and the
    // general loop can go on counting from there.
    offsets[kChannelPosition] = plain;
    for (uint32_t i = plain; i < recordCount; ++i) {
        if (i + kValueWritePrefetchDistance < recordCount) {
            valuePrefetchTarget(records[i + kValueWritePrefetchDistance]);
        }
        const BoundValue& record = records[i];
        const int32_t channel = record.kind;
        if (channel < kChannelPosition || channel > kChannelScale) {
            continue;
        }
        const uint32_t at = offsets[channel]++;
        if (record.target == nullptr || record.target == excluded || at >= counts[channel]) {
            continue;
        }
        auto& target = *static_cast<Transform*>(record.target);
        const Float4& value = arrays[channel][at];
        if (channel == kChannelPosition && !checked) {
            // The common write, in line.
            valueWritePositionDirect(target, value);
        } else {
            valueWriteChannel(target, channel, value, checked);
        }
    }
    // Called once for the whole batch, even when every record was skipped.
    if (recordCount != 0) {
        noteTransformWrittenWithoutNotice();
    }
}

// Writes to the root passed in and not to the records' targets, using the indices remembered at
// binding; an index of -1 means that the channel is not bound. The flush at the end happens even
// if no channel was written.
void writeRootTransformValues(BoundValueSet& set, const AnimatorValues& values, Transform& root) {
    const int32_t indices[3] = {set.rootPositionIndex, set.rootRotationIndex, set.rootScaleIndex};
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t channel = c + 1;
        if (indices[c] >= 0 && static_cast<uint32_t>(indices[c]) < values.counts[valueChannelKind(channel)]) {
            valueWriteChannel(root, channel, valueChannelArray(values, channel)[indices[c]],
                              set.checkedSetters != 0);
        }
    }
    root.flushPendingChanges();
}

namespace {
// Writes the leading records that have a value and notifies a target once per run of consecutive
// changed records. Changes on A, A, B, A notify A, then B, then A again, so records of one target
// should be adjacent to keep notifications few.
template <typename Write>
void valueWriteProperties(BoundValue* records, uint32_t count, uint32_t available, Write&& write) {
    Object* pending = nullptr;
    for (uint32_t i = 0; i < count && i < available; ++i) {
        if (records[i].kind == 0) {
            continue;
        }
        // The write comes first in the condition because it has to happen for every bound record,
        // whatever target is pending. The pending target is therefore notified after the first
        // changed value of the next target has been written.
        if (write(records[i], i) && records[i].target != pending) {
            if (pending != nullptr) {
                notifyAnimatedTarget(pending);
            }
            pending = records[i].target;
        }
    }
    if (pending != nullptr) {
        notifyAnimatedTarget(pending);
    }
}
} // namespace

// Float and reference records pair with their values by plain index, without the per-channel
// counting of the transforms.
void writeFloatValues(BoundValueSet& set, const AnimatorValues& values) {
    valueWriteProperties(
        set.floats, set.floatCount, values.counts[kSlotFloat],
        [&](const BoundValue& record, uint32_t i) { return writeBoundFloat(record, values.floats[i]); });
}

void writeReferenceValues(BoundValueSet& set, const AnimatorValues& values) {
    valueWriteProperties(set.references, set.referenceCount, values.counts[kSlotReference],
                         [&](const BoundValue& record, uint32_t i) {
                             return writeBoundReference(record, values.references[i]);
                         });
}

void flushRootChanges(Transform& root, const BoundValueSet& set, const BoundTransforms* bound) {
    if (animatesTransforms(set, bound)) {
        root.flushPendingChanges();
    }
}

// The masks are filled in at binding and valueOnEvent does not clear this set's mask, so the
// answer stays true after a bound transform is destroyed. A null bound counts as nothing animated.
bool animatesTransforms(const BoundValueSet& set, const BoundTransforms* bound) {
    return set.changeMask != 0 || (bound != nullptr && bound->changeMask != 0);
}

// The indices are set by bindValueSetHierarchy alone, so a set from bindValueSetFlattened gives
// false.
bool hasRootTransformBinding(const BoundValueSet& set) {
    return set.rootPositionIndex != -1 || set.rootRotationIndex != -1 || set.rootScaleIndex != -1;
}

} // namespace vireo
