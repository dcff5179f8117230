/*
 * Builds, uses and releases the link between an animator's evaluated values and the scene objects
 * they drive. The build binds the curves and bones below the animation root, copies the captured
 * scene values into a set of the output layout, and fills the binding set that layer evaluation
 * reads. Each frame the writers push an evaluated value set or pose through those bindings.
 * Transform change notices follow separately, either collected in a job and then delivered, or
 * found by a walk at flush time. Release takes the whole bundle apart with the allocator that
 * built it.
 */
#include "animation/component/AnimatorCurveBindings.h"

#include "animation/avatar/AnimationRootSearch.h"
#include "animation/motion/BoundTransforms.h"
#include "animation/motion/BoundValueSet.h"
#include "animation/motion/MotionBindingTable.h"
#include "world/Transform.h"

#include <new>

namespace vireo {

namespace {

// The node binding map keeps a position, rotation and scale index per node, as the value exchange reads it.
static_assert(sizeof(SkeletonValueBinding) == 3 * sizeof(int32_t));

// The value set's groups as the binding writers address them: both are laid out by the same descriptor
// list (references are the int group). The writers only read through the view.
AnimatorValues curveBindingsView(const AnimationValueSet& set) {
    // The view owns nothing: its pointers lead into the set's own arrays, so it must not outlive
    // the set or a change of its storage.
    AnimatorValues view;
    view.counts[kSlotPosition] = set.positions.count;
    view.counts[kSlotRotation] = set.rotations.count;
    view.counts[kSlotScale] = set.scales.count;
    view.counts[kSlotFloat] = set.floats.count;
    view.counts[kSlotReference] = set.ints.count;
    view.positions = set.positions.begin();
    view.rotations = set.rotations.begin();
    view.scales = set.scales.begin();
    view.floats = set.floats.begin();
    view.references = set.ints.begin();
    return view;
}

template <typename T>
void curveBindingsCopyGroup(const T* source, uint32_t sourceCount, OffsetArray<T>& out) {
    // Stops at the shorter side: with 5 captured values and room for 3, elements 0 to 2 are
    // copied. With fewer captured, the rest of out keeps what it held, and a null source copies
    // nothing.
    for (uint32_t i = 0; source != nullptr && i < sourceCount && i < out.count; ++i) {
        out[i] = source[i];
    }
}

// The captured scene values into a set of the output layout.
void curveBindingsFillDefaults(const AnimatorValues& captured, AnimationValueSet& defaults) {
    curveBindingsCopyGroup(captured.positions, captured.counts[kSlotPosition], defaults.positions);
    curveBindingsCopyGroup(captured.rotations, captured.counts[kSlotRotation], defaults.rotations);
    curveBindingsCopyGroup(captured.scales, captured.counts[kSlotScale], defaults.scales);
    curveBindingsCopyGroup(captured.floats, captured.counts[kSlotFloat], defaults.floats);
    curveBindingsCopyGroup(captured.references, captured.counts[kSlotReference], defaults.ints);
}

} // namespace

Transform& findAnimatorAnimationRoot(const AvatarDefinition& definition, Transform& owner) {
    Transform* root = findAnimationRootTransform(&definition, owner, true);
    return root != nullptr ? *root : owner;
}

AnimatorCurveBindings* buildAnimatorCurveBindings(const MotionBindingTable& table, Transform& animationRoot,
                                                  const AvatarDefinition& definition,
                                                  const ControllerBlob& controller,
                                                  const ControllerConstant* controllerView, bool hierarchy,
                                                  bool trimConstantChannels, AnimationAllocator& allocator) {
    // Checked before anything is allocated, so this early return has nothing to release.
    const ClipSet* clips = table.clipSet;
    if (clips == nullptr || clips->valueDescriptors == nullptr) {
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(AnimatorCurveBindings), alignof(AnimatorCurveBindings));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* bindings = new (memory) AnimatorCurveBindings();
    bindings->animationRoot = &animationRoot;
    bindings->values = hierarchy ? bindValueSetHierarchy(table, &animationRoot, &definition, controllerView,
                                                         trimConstantChannels, allocator)
                                 : bindValueSetFlattened(table, &animationRoot, &definition, controllerView,
                                                         trimConstantChannels, allocator);
    bindings->transforms = hierarchy ? bindSkeletonTransforms(&animationRoot, &definition, allocator)
                                     : bindFlattenedTransforms(&animationRoot, &definition, allocator);
    // Created from the same descriptors that become set.outputLayout below, so an index into the
    // defaults means the same value in an evaluated set.
    bindings->defaults = createValueSet(*clips->valueDescriptors, allocator);
    const BoundValueSetDefaults* captured =
        bindings->values != nullptr ? bindings->values->defaults : nullptr;
    // A null transforms is not a failure here: the two pose writers test for it and skip their
    // work. The other writers dereference values untested, relying on this check.
    if (bindings->values == nullptr || bindings->defaults == nullptr || captured == nullptr) {
        releaseAnimatorCurveBindings(bindings, allocator);
        return nullptr;
    }
    // Without captured values the defaults stay as createValueSet made them.
    if (captured->values != nullptr) {
        curveBindingsFillDefaults(*captured->values, *bindings->defaults);
    }
    AnimatorBindingSet& set = bindings->set;
    // The set only borrows. The layout, clip set, avatar definition and controller belong to the
    // caller and must outlive the bindings, while the layer flags and node map are reached through
    // the captured defaults of bindings->values.
    set.outputLayout = clips->valueDescriptors;
    set.defaults = bindings->defaults;
    set.layerRootMotion = captured->layerRootFlags;
    set.definition = &definition;
    set.controller = &controller;
    set.table = clips;
    // The map is a flat run of integers read as triples: node 2 takes integers 6, 7 and 8. The
    // size assertion at the top guards this cast.
    set.skeletonBindings = reinterpret_cast<const SkeletonValueBinding*>(captured->nodeBindingMap);
    return bindings;
}

void releaseAnimatorCurveBindings(AnimatorCurveBindings* bindings, AnimationAllocator& allocator) {
    if (bindings == nullptr) {
        return;
    }
    // Comes first, while the batch still exists, so that flags it holds pending return to their
    // transforms instead of being lost with it.
    giveBackTransformChangeBatch(bindings->changes);
    releaseValueSet(bindings->defaults, allocator);
    destroyBoundTransforms(bindings->transforms, allocator);
    destroyBoundValueSet(bindings->values, allocator);
    // The object was constructed in place in allocator memory, so its destructor is run by hand
    // before the memory goes back.
    bindings->~AnimatorCurveBindings();
    allocator.deallocate(bindings);
}

void writeAnimatorTransformValues(AnimatorCurveBindings& bindings, const AnimationValueSet& values,
                                  const Transform* excluded) {
    writeTransformValues(*bindings.values, curveBindingsView(values), excluded);
}

bool writeAnimatorRootValues(AnimatorCurveBindings& bindings, const AnimationValueSet& values,
                             Transform& transform) {
    // Tested first so that transform is left untouched when the result is false.
    if (!hasRootTransformBinding(*bindings.values)) {
        return false;
    }
    writeRootTransformValues(*bindings.values, curveBindingsView(values), transform);
    return true;
}

void writeAnimatorPropertyValues(AnimatorCurveBindings& bindings, const AnimationValueSet& values) {
    const AnimatorValues view = curveBindingsView(values);
    writeFloatValues(*bindings.values, view);
    writeReferenceValues(*bindings.values, view);
}

void flushAnimatorTransformChanges(AnimatorCurveBindings& bindings) {
    if (bindings.changes.collected) {
        // Returns after delivery, since the walk below would cover the same hierarchy again.
        deliverTransformChangeBatch(bindings.changes);
        return;
    }
    flushRootChanges(*bindings.animationRoot, *bindings.values, bindings.transforms);
}

void collectAnimatorTransformChanges(AnimatorCurveBindings& bindings) {
    // When either condition fails the batch is not filled here, and an uncollected batch sends the
    // later flush down its walking path.
    if (bindings.collectChangesInJob != 0 && animatesTransforms(*bindings.values, bindings.transforms)) {
        collectTransformChanges(*bindings.animationRoot, bindings.changes);
    }
}

void giveBackAnimatorTransformChanges(AnimatorCurveBindings& bindings) {
    giveBackTransformChangeBatch(bindings.changes);
}

void writeAnimatorSkeletonPose(AnimatorCurveBindings& bindings, const BonePoseArray& localPose) {
    if (bindings.transforms != nullptr) {
        writeSkeletonLocalPose(*bindings.transforms, localPose);
    }
}

void writeAnimatorFlattenedPose(AnimatorCurveBindings& bindings, const BonePoseArray& globalPose) {
    if (bindings.transforms != nullptr) {
        writeFlattenedPose(*bindings.transforms, globalPose);
    }
}

} // namespace vireo
