// Sampling of SimpleAnimationComponent: for every entry of the curve-target table the curves of the
// contributing states are evaluated at their wrapped times, mixed by weight and layer, the additive states
// are applied on top and the result is written into the property; then the animated transforms are told.

#include "animation/legacy/SimpleAnimationComponent.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "gfx/shaders/Material.h"
#include "math/AnimationCurve.h"
#include "math/Rotation.h"
#include "render/Renderer.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

namespace {

// A temporary array: on the stack below kLegacyStackArrayBytes, else from the temporary label.
template <typename T> class BlendScratch {
public:
    // The local buffer serves while count * sizeof(T) stays below kLegacyStackArrayBytes, which
    // also guarantees that count items fit into it. Neither buffer is initialised, so callers must
    // write an element before reading it, and T must be a type that needs no constructor or
    // destructor.
    explicit BlendScratch(size_t count) {
        if (count * sizeof(T) >= kLegacyStackArrayBytes) {
            heap = static_cast<T*>(VIREO_MALLOC(kMemLabelTemp, count * sizeof(T)));
            items = heap;
        } else {
            items = local;
        }
    }
    // heap stays null when the local buffer is in use, so there is nothing to free in that case.
    ~BlendScratch() {
        if (heap != nullptr) {
            VIREO_FREE(kMemLabelTemp, heap);
        }
    }
    // items may point into the object itself, so a copied object would refer to the source's
    // buffer, or free the same heap block a second time.
    BlendScratch(const BlendScratch&) = delete;
    BlendScratch& operator=(const BlendScratch&) = delete;
    T& operator[](size_t i) { return items[i]; }

private:
    T local[kLegacyStackArrayBytes / sizeof(T)];
    T* heap = nullptr;
    T* items = nullptr;
};

// Compares the whole kind without masking, which works as long as transform records carry nothing
// above bit 3. For these kinds value is the address of a Quaternion (rotation) or a Vector3
// (position, scale).
bool blendIsTransformKind(uint32_t kind) {
    return kind == kLegacyKindPosition || kind == kLegacyKindRotation || kind == kLegacyKindScale;
}

// The common gate of all passes: a state at or below the weight epsilon counts as absent, so its
// curves are not evaluated at all.
bool blendContributes(const AnimationState& state) {
    return state.clip != nullptr && state.isEnabled() && state.weight > kWeightEpsilon;
}

// The weight of each state for one property: groups of equal layer take weight from the top down; within
// a group in proportion; the result is normalised to a sum of 1 (or all 0).
template <typename TakesPart>
void blendDistributeWeights(AnimationState* const* states, size_t count, TakesPart&& takesPart,
                            float* weights) {
    // groupOf holds the group number of each state, or -1 for one that takes no part; sums first
    // collects the weight of each group and is then overwritten with the group's factor.
    BlendScratch<int32_t> groupOf(count);
    BlendScratch<float> sums(count);
    size_t groupCount = 0;
    int32_t groupLayer = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!takesPart(i)) {
            weights[i] = 0.0f;
            groupOf[i] = -1;
            continue;
        }
        // A group starts whenever the layer differs from that of the previous participating state.
        // The states must therefore arrive with equal layers adjacent and higher layers first,
        // which is the order sortStates produces; a layer split in two would be treated as two
        // groups, the second living on what the first left over.
        if (groupCount == 0 || states[i]->layer != groupLayer) {
            groupLayer = states[i]->layer;
            sums[groupCount++] = 0.0f;
        }
        groupOf[i] = static_cast<int32_t>(groupCount - 1);
        weights[i] = states[i]->weight;
        sums[groupCount - 1] += states[i]->weight;
    }
    // sums[g] becomes the group's share.
    float remaining = 1.0f;
    // Example: layer 1 holds weights 0.3 and 0.3, layer 0 holds 1.0. The upper sum is 0.6, so its
    // factor is 1 and 0.4 remains; the lower factor is 0.4 / 1, giving 0.3, 0.3 and 0.4. With 1.0
    // and 1.0 in the upper layer the factor is 0.5 and nothing remains for the lower one.
    for (size_t g = 0; g < groupCount; ++g) {
        const float sum = sums[g];
        // Dividing by at least 1 keeps a weak layer weak: a sum below 1 is not scaled up here, and
        // the rest passes to the layers below.
        const float d = sum > 1.0f ? sum : 1.0f;
        sums[g] = d > kWeightEpsilon ? remaining / d : 0.0f;
        remaining = remaining - remaining * sum;
        // A sum above 1 drives the remainder negative, so it is clamped to keep lower layers from
        // receiving negative weights.
        if (!(remaining > 0.0f)) {
            remaining = 0.0f;
        }
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (groupOf[i] >= 0) {
            weights[i] *= sums[static_cast<size_t>(groupOf[i])];
            total += weights[i];
        }
    }
    // The final division makes the weights add up to 1 even when no layer is full: a single state
    // of weight 0.25 ends at 1, so it sets the property outright and is not mixed with the value
    // already there.
    for (size_t i = 0; i < count; ++i) {
        weights[i] = total > kWeightEpsilon ? weights[i] / total : 0.0f;
    }
}

// Bit i of the mask stands for states[i], so the array must be the one the mask was built from.
// With mask 5 and three states, states 0 and 2 share the weight and state 1 gets 0.
void computeMaskedLayerWeights(AnimationState* const* states, size_t count, uint32_t mask, float* weights) {
    blendDistributeWeights(
        states, count, [&](size_t i) { return (mask & (1u << i)) != 0; }, weights);
}

// The mask-free variant for any number of states: participation is read from the curve tables,
// where binding is the index of the entry in curveTargets.
void computeBindingLayerWeights(AnimationState* const* states, size_t count, size_t binding, float* weights) {
    blendDistributeWeights(
        states, count,
        [&](size_t i) {
            const AnimationState& s = *states[i];
            return blendContributes(s) && s.curves != nullptr && s.curves[binding] != nullptr &&
                   s.blendMode == kBlendModeBlend;
        },
        weights);
}

// The small helpers of the per-entry loops are always inlined: as calls, their quaternions would pass
// through the stack in halves and be read back whole, which stalls every entry.
__attribute__((always_inline)) inline Quaternion blendNormalizeOrIdentity(const Quaternion& q) {
    const float length = std::sqrt(dotQuaternion(q, q));
    // Samples that cancel out leave a sum of nearly zero length; dividing by it would put
    // infinities or NaNs into the transform.
    if (length < kQuaternionLengthEpsilon) {
        return kQuaternionIdentity;
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Adds w x sample into sum, the sample negated when it lies on the other hemisphere of the sum.
__attribute__((always_inline)) inline void blendAddRotation(Quaternion& sum, Quaternion sample, float w) {
    // q and -q describe the same rotation, but added with opposite signs they would cancel.
    // Flipping the sample keeps the sum on one hemisphere, so the blend takes the shorter way.
    if (dotQuaternion(sample, sum) < kQuaternionDotThreshold) {
        sample = {-sample.x, -sample.y, -sample.z, -sample.w};
    }
    sum = {sum.x + w * sample.x, sum.y + w * sample.y, sum.z + w * sample.z, sum.w + w * sample.w};
}

// The curve tables store untyped pointers, and the entry's kind alone decides the cast: rotation
// entries hold quaternion curves, position and scale entries vector curves, the rest float curves.
// Choosing the helper by anything but the kind of the same index would misread the curve.
__attribute__((always_inline)) inline Quaternion blendSampleRotation(void* curve, float time) {
    Quaternion q;
    static_cast<QuaternionCurve*>(curve)->evaluateClamped(time, q);
    return q;
}

__attribute__((always_inline)) inline Vector3 blendSampleVector(void* curve, float time) {
    Vector3 v;
    static_cast<Vector3Curve*>(curve)->evaluateClamped(time, v);
    return v;
}

float blendSampleFloat(void* curve, float time) {
    return static_cast<KeyframeCurve*>(curve)->evaluateClamped(time);
}

// Objects whose fields were written are told once, after their run of consecutive entries.
class BlendPendingNotice {
public:
    // To be called after the write. A change of target flushes the previous one, so entries for A,
    // A, B, A wake A, then B, then A again; entries of one object that are not adjacent cost extra
    // calls. Kinds other than float and bool neither start nor end a run.
    void wrote(const LegacyCurveTarget& entry) {
        const uint32_t kind = entry.kind;
        if (kind != kLegacyKindFloat && kind != kLegacyKindBool) {
            return;
        }
        if (entry.target != pending) {
            flush();
            pending = entry.target;
        }
    }
    // Has to be called once more after the loop, since the last run has no following entry that
    // would trigger it.
    void flush() {
        if (pending != nullptr) {
            pending->awake(kAwakeAnimated);
            pending = nullptr;
        }
    }

private:
    Object* pending = nullptr;
};

// updateScaleKind follows the store so that it works from the new scale; each scale write in this
// file goes through here for that reason.
void blendWriteScale(const LegacyCurveTarget& entry, const Vector3& value) {
    *static_cast<Vector3*>(entry.value) = value;
    static_cast<Transform*>(entry.target)->updateScaleKind();
}

} // namespace

// Values between the two thresholds count as zero, and so does NaN, because both comparisons fail
// for it.
bool isNonZeroLegacyValue(float value) {
    return value > kTinyPositive || value < kTinyNegative;
}

// The material is looked up by index on each write instead of being held by pointer, so a renderer
// whose material count has shrunk since binding yields null here and not an out-of-range access.
Object* getLegacyBoundMaterial(const LegacyCurveTarget& entry) {
    auto* renderer = static_cast<Renderer*>(entry.target);
    const int32_t index = legacyMaterialIndex(entry);
    if (renderer == nullptr || index < 0 || index >= renderer->getMaterialCount()) {
        return nullptr;
    }
    return renderer->getMaterial(index);
}

// The low four bits of kind select the route and the upper bits carry its parameter. Blend shape 3
// is stored as (3 << 4) | 7 = 55, and 55 >> 4 gives 3 back; material vectors and texture
// transforms keep their component in bits 28 to 31. Returns false when nothing was written.
bool writeLegacyBoundFloat(const LegacyCurveTarget& entry, float value) {
    const uint32_t component = entry.kind >> kLegacyKindComponentShift;
    switch (entry.kind & kLegacyKindMask) {
    case kLegacyKindFloat:
        *static_cast<float*>(entry.value) = value;
        return true;
    // The blended number is thresholded, not rounded: two states mixing 1 and 0 at equal weight
    // give 0.5, which stores true.
    case kLegacyKindBool:
        *static_cast<uint8_t*>(entry.value) = isNonZeroLegacyValue(value) ? 1 : 0;
        return true;
    case kLegacyKindBlendShape:
        static_cast<SkinningRenderer*>(entry.target)
            ->setBlendShapeWeight(entry.kind >> kLegacyKindIndexShift, value);
        return true;
    case kLegacyKindEntityActive:
        static_cast<Entity*>(entry.target)->setActive(isNonZeroLegacyValue(value));
        return true;
    case kLegacyKindMaterialFloat:
    case kLegacyKindMaterialVector:
    case kLegacyKindMaterialTextureTransform: {
        auto* material = static_cast<Material*>(getLegacyBoundMaterial(entry));
        if (material == nullptr) {
            return false;
        }
        // The full name comes from value, since the bits in kind hold only part of it.
        const int32_t name = legacyMaterialNameId(entry);
        const uint32_t kind = entry.kind & kLegacyKindMask;
        if (kind == kLegacyKindMaterialFloat) {
            material->setFloat(name, value);
        } else if (kind == kLegacyKindMaterialVector) {
            material->setColorComponent(name, static_cast<int32_t>(component), value);
        } else {
            material->setTextureScaleOffsetComponent(name, static_cast<int32_t>(component), value);
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- the sample ----

void SimpleAnimationComponent::sample() {
    bool contributes = false;
    for (AnimationState* state : states) {
        // State flags are moved into the component even when no state contributes; they then wait
        // in dirtyFlags until a later sample gets as far as sampleAll.
        dirtyFlags |= state->dirtyFlags;
        state->dirtyFlags = 0;
        contributes = contributes || blendContributes(*state);
    }
    // With no contributing state the properties keep their last values; there is no return to a
    // default pose.
    if (contributes) {
        sampleAll();
    }
}

// Guards the raw addresses in curveTargets against destroyed objects. The stored pointer is
// compared with the result of the id look-up and not dereferenced, so a stale one does no harm
// here.
void SimpleAnimationComponent::validateBoundTargets() {
    // An id keeps the object it names until an entry leaves the map: with no removal since every target
    // was last found, each look-up would find it again.
    const void* map = instanceids_detail::g_instanceIdMap;
    const uint64_t removals = instanceIdMapRemovalCount();
    // The map's address is compared as well as the count, because a different map could show the
    // same number of removals.
    if (targetsChecked && targetsCheckedMap == map && targetsCheckedRemovals == removals) {
        return;
    }
    for (const LegacyCurveTarget& entry : curveTargets) {
        if (findObjectByInstanceId(entry.targetId) != entry.target) {
            // This frees the array being iterated, so the function must leave at once. It also
            // sets the dirty flag that makes sampleAll rebuild the table right after.
            dropCurveTargets();
            return;
        }
    }
    targetsChecked = !curveTargets.empty();
    targetsCheckedMap = map;
    targetsCheckedRemovals = removals;
}

// The order matters: validation may request a rebuild, the rebuild must precede any use of the
// table, and sorting must precede the blend, which relies on the layer order. Additive states work
// on the blended values, and transforms are notified after the last write.
void SimpleAnimationComponent::sampleAll() {
    validateBoundTargets();
    if ((dirtyFlags & kStateDirtyCurveTargets) != 0) {
        rebuildCurveTargets();
    }
    if ((dirtyFlags & kStateDirtyOrder) != 0) {
        sortStates();
        dirtyFlags &= ~kStateDirtyOrder;
        // Zeroing the count makes updateActiveStates rebuild the masks, whose bits follow the
        // state order.
        activeStateCount = 0;
    }
    if (curveTargets.empty()) {
        return;
    }
    // False means too many blend states for the masks, which selects the slower path. True with a
    // count of 0 occurs when the contributing states are all additive, and then there is nothing
    // to blend.
    if (!updateActiveStates()) {
        blendAllStates();
    } else if (activeStateCount != 0) {
        blendMasked();
    }
    applyAdditiveStates();
    // The values went in through their fields; the notices below reach their hierarchies.
    noteTransformWrittenWithoutNotice();
    notifyAnimatedTransforms();
}

// Collects the contributing blend states in sorted order and renews the masks when the list
// differs from the last one, so a steady set of states skips the walk over all targets and their
// curves.
bool SimpleAnimationComponent::updateActiveStates() {
    int32_t count = 0;
    bool changed = false;
    for (AnimationState* state : states) {
        if (!blendContributes(*state) || state->blendMode != kBlendModeBlend) {
            continue;
        }
        // Gives up before writing past the array; the caller then blends without activeStates.
        if (count == kMaximumActiveStates) {
            return false;
        }
        changed = changed || activeStates[count] != state;
        activeStates[count++] = state;
    }
    // The count is compared too, since dropping the last state leaves all remaining slots
    // unchanged.
    if (changed || count != activeStateCount) {
        activeStateCount = count;
        for (size_t i = 0; i < curveTargets.size(); ++i) {
            uint32_t mask = 0;
            for (int32_t m = 0; m < count; ++m) {
                if (activeStates[m]->curves != nullptr && activeStates[m]->curves[i] != nullptr) {
                    mask |= 1u << m;
                }
            }
            curveTargets[i].stateMask = mask;
        }
    }
    return true;
}

// Needs a non-empty table, which sampleAll has checked, because the first entry's mask seeds the
// weights. Weights depend on the mask alone, so they are recomputed only when it changes from one
// entry to the next.
void SimpleAnimationComponent::blendMasked() {
    const size_t count = static_cast<size_t>(activeStateCount);
    float weights[kMaximumActiveStates];
    uint32_t weightsMask = curveTargets[0].stateMask;
    computeMaskedLayerWeights(activeStates, count, weightsMask, weights);
    BlendPendingNotice notice;
    for (size_t i = 0; i < curveTargets.size(); ++i) {
        const LegacyCurveTarget& entry = curveTargets[i];
        if (entry.stateMask != weightsMask) {
            weightsMask = entry.stateMask;
            computeMaskedLayerWeights(activeStates, count, weightsMask, weights);
        }
        // No active state animates this property, so it keeps its value and is not overwritten
        // with a zero sum.
        if (entry.stateMask == 0) {
            continue;
        }
        if (entry.kind == kLegacyKindRotation) {
            // Summed from zero as in the target itself, but in a local, so that the transform's memory is
            // written once.
            Quaternion sum{0.0f, 0.0f, 0.0f, 0.0f};
            for (size_t m = 0; m < count; ++m) {
                if ((entry.stateMask & (1u << m)) != 0) {
                    const AnimationState& s = *activeStates[m];
                    blendAddRotation(sum, blendSampleRotation(s.curves[i], s.wrappedTime), weights[m]);
                }
            }
            *static_cast<Quaternion*>(entry.value) = blendNormalizeOrIdentity(sum);
        } else if (entry.kind == kLegacyKindPosition || entry.kind == kLegacyKindScale) {
            Vector3 sum{0.0f, 0.0f, 0.0f};
            for (size_t m = 0; m < count; ++m) {
                if ((entry.stateMask & (1u << m)) != 0) {
                    const AnimationState& s = *activeStates[m];
                    // No hemisphere or length correction is needed for vectors: the weights
                    // already add up to 1, so the sum is the weighted mean.
                    sum = sum + blendSampleVector(s.curves[i], s.wrappedTime) * weights[m];
                }
            }
            if (entry.kind == kLegacyKindScale) {
                blendWriteScale(entry, sum);
            } else {
                *static_cast<Vector3*>(entry.value) = sum;
            }
        } else {
            float sum = 0.0f;
            for (size_t m = 0; m < count; ++m) {
                if ((entry.stateMask & (1u << m)) != 0) {
                    const AnimationState& s = *activeStates[m];
                    sum += blendSampleFloat(s.curves[i], s.wrappedTime) * weights[m];
                }
            }
            if (writeLegacyBoundFloat(entry, sum)) {
                notice.wrote(entry);
            }
        }
    }
    notice.flush();
}

// Does the same blend as blendMasked without the limit on states, at the price of computing the
// weights anew for each entry.
void SimpleAnimationComponent::blendAllStates() {
    const size_t count = states.size();
    BlendScratch<float> weights(count);
    BlendPendingNotice notice;
    for (size_t i = 0; i < curveTargets.size(); ++i) {
        const LegacyCurveTarget& entry = curveTargets[i];
        computeBindingLayerWeights(states.data(), count, i, &weights[0]);
        bool contributed = false;
        Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
        Vector3 vector{0.0f, 0.0f, 0.0f};
        float number = 0.0f;
        for (size_t m = 0; m < count; ++m) {
            const AnimationState& s = *states[m];
            // Must match the test in computeBindingLayerWeights, so that a state is sampled
            // exactly when it took part in sharing out the weight.
            if (!blendContributes(s) || s.blendMode != kBlendModeBlend || s.curves == nullptr ||
                s.curves[i] == nullptr) {
                continue;
            }
            contributed = true;
            if (entry.kind == kLegacyKindRotation) {
                blendAddRotation(rotation, blendSampleRotation(s.curves[i], s.wrappedTime), weights[m]);
            } else if (entry.kind == kLegacyKindPosition || entry.kind == kLegacyKindScale) {
                vector = vector + blendSampleVector(s.curves[i], s.wrappedTime) * weights[m];
            } else {
                number += blendSampleFloat(s.curves[i], s.wrappedTime) * weights[m];
            }
        }
        // Without this test an entry no blend state animates would be overwritten with zeros.
        if (!contributed) {
            continue;
        }
        if (entry.kind == kLegacyKindRotation) {
            *static_cast<Quaternion*>(entry.value) = blendNormalizeOrIdentity(rotation);
        } else if (entry.kind == kLegacyKindScale) {
            blendWriteScale(entry, vector);
        } else if (entry.kind == kLegacyKindPosition) {
            *static_cast<Vector3*>(entry.value) = vector;
        } else if (writeLegacyBoundFloat(entry, number)) {
            notice.wrote(entry);
        }
    }
    notice.flush();
}

// Adds each additive state's movement away from its first key. Layers play no part and the weights
// are not normalised, so several additive states accumulate. Non-transform properties are skipped.
void SimpleAnimationComponent::applyAdditiveStates() {
    BlendScratch<AnimationState*> additive(states.size());
    size_t count = 0;
    for (AnimationState* state : states) {
        if (state->blendMode == kBlendModeAdditive && blendContributes(*state)) {
            additive[count++] = state;
        }
    }
    if (count == 0) {
        return;
    }
    for (size_t i = 0; i < curveTargets.size(); ++i) {
        const LegacyCurveTarget& entry = curveTargets[i];
        if (!blendIsTransformKind(entry.kind)) {
            continue;
        }
        bool contributed = false;
        // Starts from the value the property holds now, which is why this pass has to run after
        // the blend.
        Quaternion rotation =
            entry.kind == kLegacyKindRotation ? *static_cast<Quaternion*>(entry.value) : kQuaternionIdentity;
        Vector3 vector = entry.kind != kLegacyKindRotation ? *static_cast<Vector3*>(entry.value)
                                                           : Vector3{0.0f, 0.0f, 0.0f};
        for (size_t m = 0; m < count; ++m) {
            const AnimationState& s = *additive[m];
            if (s.curves == nullptr || s.curves[i] == nullptr) {
                continue;
            }
            contributed = true;
            // Limits the strength to 1, so a weight of 1.5 applies the full difference and does
            // not overshoot it.
            const float a = s.weight < 0.0f ? 0.0f : (s.weight > 1.0f ? 1.0f : s.weight);
            if (entry.kind == kLegacyKindRotation) {
                auto* curve = static_cast<QuaternionCurve*>(s.curves[i]);
                const Quaternion reference = curve->key(0).value;
                const Quaternion sampled = blendSampleRotation(curve, s.wrappedTime);
                Quaternion difference;
                // For unit quaternions reference * difference equals sampled, so the difference is
                // the rotation since the first key. It is faded in from identity by the weight and
                // multiplied on the right of the current rotation.
                quaternionMultiply(difference, conjugateQuaternion(reference), sampled);
                Quaternion partial;
                nlerpQuaternion(partial, kQuaternionIdentity, difference, a);
                Quaternion product;
                quaternionMultiply(product, rotation, partial);
                rotation = product;
            } else {
                auto* curve = static_cast<Vector3Curve*>(s.curves[i]);
                const Vector3 reference = curve->key(0).value;
                // With a first key of 2, a sample of 5 and a weight of 0.5, a component grows by
                // 1.5.
                vector = vector + (blendSampleVector(curve, s.wrappedTime) - reference) * a;
            }
        }
        if (!contributed) {
            continue;
        }
        if (entry.kind == kLegacyKindRotation) {
            *static_cast<Quaternion*>(entry.value) = blendNormalizeOrIdentity(rotation);
        } else if (entry.kind == kLegacyKindScale) {
            blendWriteScale(entry, vector);
        } else {
            *static_cast<Vector3*>(entry.value) = vector;
        }
    }
}

// The values were stored directly through their addresses, so this is where the transforms send
// their change. The same mask, gathered for the whole component, goes to each of them, with a
// further bit when stepping with physics.
void SimpleAnimationComponent::notifyAnimatedTransforms() {
    const uint32_t flags =
        static_cast<uint32_t>(transformChangeMask) | (stepsWithPhysics ? kTransformChangedByPhysicsStep : 0u);
    for (Transform* transform : animatedTransforms) {
        transform->sendTransformChanged(flags);
    }
}

} // namespace vireo
