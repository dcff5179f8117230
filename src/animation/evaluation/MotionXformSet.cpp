/*
 * Copies, blends, sums and adds sets of motion transforms while leaving the unselected parts of
 * the destination as they were. Each operation first turns the two flags and the mask into a
 * MotionParts, then lets motionForEachSelected hand it one member pointer per selected transform,
 * so the same visit can address that member in several sets. The vertical-bake weight is no
 * transform, so each operation handles it separately under the root part.
 */
#include "animation/evaluation/MotionXformSet.h"

namespace vireo {

namespace {

struct MotionParts {
    bool root;
    bool motion;
    bool feet;
    bool target;
};

// The root part has two possible causes, the others one each. A humanoid with a full mask but no
// root motion selects root, feet and target, yet leaves current, start and stop alone.
MotionParts motionSelectParts(bool rootMotion, bool humanoid, const HumanoidPoseMask& mask) {
    const bool humanRoot = humanoid && mask.selectsRoot();
    return MotionParts{rootMotion || humanRoot, rootMotion, humanoid && mask.hasValues18To33(), humanRoot};
}

// Calls visit(member) for each transform of the selected parts (the root part's weight is left to the
// caller).
template <typename Set, typename Visit>
void motionForEachSelected(Set& set, const MotionParts& parts, Visit&& visit) {
    if (parts.root) {
        visit(&Set::delta);
    }
    if (parts.motion) {
        visit(&Set::current);
        visit(&Set::start);
        visit(&Set::stop);
    }
    if (parts.feet) {
        visit(&Set::previousBody);
        visit(&Set::previousFoot0);
        visit(&Set::previousFoot1);
    }
    if (parts.target) {
        visit(&Set::target);
    }
    (void)set;
}

Float4 motionScaled(const Float4& v, float s) {
    return Float4{v.x * s, v.y * s, v.z * s, v.w * s};
}

Float4 motionSum(const Float4& a, const Float4& b) {
    return Float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

float motionDot(const Float4& a, const Float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

} // namespace

void MotionXformSet::reset(MotionXformSet& set) {
    set = MotionXformSet{};
}

void MotionXformSet::copySelected(MotionXformSet& destination, const MotionXformSet& source, bool rootMotion,
                                  bool humanoid, const HumanoidPoseMask& mask) {
    const MotionParts parts = motionSelectParts(rootMotion, humanoid, mask);
    motionForEachSelected(destination, parts, [&](PoseTransform MotionXformSet::*member) {
        destination.*member = source.*member;
    });
    if (parts.root) {
        destination.verticalBakeWeight = source.verticalBakeWeight;
    }
}

void MotionXformSet::lerpSelected(MotionXformSet& a, const MotionXformSet& b, float t, bool rootMotion,
                                  bool humanoid, const HumanoidPoseMask& mask) {
    // A full blend copies instead of interpolating, so the result equals b exactly, free of
    // rounding, renormalising or a flipped quaternion sign.
    if (t >= 1.0f) {
        copySelected(a, b, rootMotion, humanoid, mask);
        return;
    }
    const MotionParts parts = motionSelectParts(rootMotion, humanoid, mask);
    motionForEachSelected(a, parts, [&](PoseTransform MotionXformSet::*member) {
        a.*member = lerpPoseTransform(a.*member, b.*member, t);
    });
    if (parts.root) {
        a.verticalBakeWeight += t * (b.verticalBakeWeight - a.verticalBakeWeight);
    }
}

// The selected members of out are cleared before any input is read, so out must not be among the
// sets. Input scales are ignored: the result has unit scale.
void MotionXformSet::weightedSumSelected(MotionXformSet& out, const MotionXformSet* const* sets,
                                         const float* weights, uint32_t n, bool rootMotion, bool humanoid,
                                         const HumanoidPoseMask& mask) {
    const MotionParts parts = motionSelectParts(rootMotion, humanoid, mask);
    motionForEachSelected(out, parts, [&](PoseTransform MotionXformSet::*member) {
        PoseTransform& x = out.*member;
        x.translation = Float4{};
        x.rotation = Float4{};
        x.scale = kBlobUnitScale;
    });
    if (parts.root) {
        out.verticalBakeWeight = 0.0f;
    }
    float total = 0.0f;
    for (uint32_t k = 0; k < n; ++k) {
        const float w = weights[k];
        const MotionXformSet& in = *sets[k];
        motionForEachSelected(out, parts, [&](PoseTransform MotionXformSet::*member) {
            PoseTransform& x = out.*member;
            const PoseTransform& y = in.*member;
            x.translation = motionSum(x.translation, motionScaled(y.translation, w));
            // Each input is added on the side of the accumulator, so opposite signs never cancel.
            const float signedWeight = motionDot(x.rotation, y.rotation) < 0.0f ? -w : w;
            x.rotation = motionSum(x.rotation, motionScaled(y.rotation, signedWeight));
        });
        if (parts.root) {
            out.verticalBakeWeight += w * in.verticalBakeWeight;
        }
        total += w;
    }
    // Weights of 0.3 and 0.5 leave 0.2 missing, which is added below as that much identity
    // rotation. With n = 0 the missing share is 1 and the rotations become the identity.
    float missing = 1.0f - total;
    missing = missing < 0.0f ? 0.0f : (missing > 1.0f ? 1.0f : missing);
    if (rootMotion || humanoid) {
        motionForEachSelected(out, parts, [&](PoseTransform MotionXformSet::*member) {
            PoseTransform& x = out.*member;
            x.rotation = normalizeQuaternionFast(motionSum(x.rotation, Float4{0.0f, 0.0f, 0.0f, missing}));
        });
    }
    // With weights 0.3 and 0.5 on bake weights 1 and 0, the sum 0.3 becomes 0.3 / 0.8 = 0.375. A
    // total of 0 skips the division.
    if (parts.root && total > 0.0f) {
        out.verticalBakeWeight /= total;
    }
}

// b's weighted transform is the child, so its translation is scaled and turned by a before being
// added. The weighted transform has unit scale, which leaves a's scale unchanged. The bake weight
// simply accumulates, without a division.
void MotionXformSet::addSelected(MotionXformSet& a, const MotionXformSet& b, float w, bool rootMotion,
                                 bool humanoid, const HumanoidPoseMask& mask) {
    const MotionParts parts = motionSelectParts(rootMotion, humanoid, mask);
    motionForEachSelected(a, parts, [&](PoseTransform MotionXformSet::*member) {
        a.*member = composePoseTransforms(a.*member, weightPoseTransform(b.*member, w));
    });
    if (parts.root) {
        a.verticalBakeWeight += w * b.verticalBakeWeight;
    }
}

} // namespace vireo
