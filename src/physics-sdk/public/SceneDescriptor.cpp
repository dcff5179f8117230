/*
 * Gives a scene descriptor its defaults, checks it, and translates it into the low-level layer's
 * descriptor. The check is split into subdivision, timing and pair structure rules, several of
 * which depend on whether a bounds box is given. The translation repeats none of these checks, so
 * isValid has to pass first.
 */
#include "physics-sdk/public/SceneDescriptor.h"

#include "physics-sdk/public/SceneSubSteps.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The sub-step length and count a default scene steps with.
constexpr float kDefaultFixedSubStep = 1.0f / 60.0f;
constexpr uint32_t kDefaultMaxSubSteps = 8;
constexpr uint32_t kDefaultPairStructureAxes = 3;

// Accepts powers of two up to the limit: 8 & 7 is 0 and passes the bit test, 6 & 5 is 4 and fails.
// Zero would pass the bit test too, hence its own check.
bool sceneDescriptorCountIsSubdivision(uint32_t count) {
    return count != 0 && (count & (count - 1)) == 0 && count <= kMaxSubdivisionCount;
}

bool sceneDescriptorSubdivisionIsValid(const SceneDescriptor& d) {
    // The counts and the box matter only in counted mode; in other modes they may hold anything.
    if (d.subdivisionMode != kSubdivisionModeCounted) {
        return true;
    }
    return sceneDescriptorCountIsSubdivision(d.subdivisionCountA) &&
           sceneDescriptorCountIsSubdivision(d.subdivisionCountB) && d.sceneBoundsBox != nullptr;
}

// A sub-step that is not finite is refused with the rest.
bool sceneDescriptorTimingIsValid(const SceneDescriptor& d) {
    return isValidStepTiming(d.fixedSubStep, d.maxSubSteps) && d.subStepMethod <= kMaxSubStepMethod;
}

bool sceneDescriptorPairStructureIsValid(const SceneDescriptor& d) {
    if (d.pairStructureAxes != 3 && d.pairStructureAxes != 4) {
        return false;
    }
    // Both bounded kinds need the scene's box; the detail value is checked for the detailed kind
    // alone.
    const bool bounded = d.pairStructureKind == kPairStructureKindBounded ||
                         d.pairStructureKind == kPairStructureKindBoundedDetailed;
    if (bounded && d.sceneBoundsBox == nullptr) {
        return false;
    }
    if (d.pairStructureKind == kPairStructureKindBoundedDetailed && d.pairModeDetail != 1 &&
        d.pairModeDetail != 2) {
        return false;
    }
    return d.pairStructureCapacity >= kMinPairStructureCapacity;
}

} // namespace

void SceneDescriptor::setToDefault() {
    // Clears every pointer, count and flag first, so the non-zero defaults must be written after
    // it.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    fixedSubStep = kDefaultFixedSubStep;
    maxSubSteps = kDefaultMaxSubSteps;
    pairStructureAxes = kDefaultPairStructureAxes;
    pairStructureCapacity = kMinPairStructureCapacity;
}

bool SceneDescriptor::isValid() const {
    if (!sceneDescriptorSubdivisionIsValid(*this) || !sceneDescriptorTimingIsValid(*this)) {
        return false;
    }
    if (addBoundsPlanes != 0 && sceneBoundsBox == nullptr) {
        return false;
    }
    if (!sceneDescriptorPairStructureIsValid(*this)) {
        return false;
    }
    // A caller's own scheduler excludes both thread counts; without one, any counts pass.
    return scheduler == nullptr || (workerThreadCount == 0 && backgroundThreadCount == 0);
}

void fillLowLevelSceneDescriptor(LowLevelSceneDescriptor& out, const SceneDescriptor& d, void* ownerScene,
                                 void* builtInScheduler) {
    // The box and limits below are copied only when given, so this clearing is what leaves them
    // zero otherwise.
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    out.gravity = d.gravity;
    out.shapeEventInterface = d.shapeEventInterface;
    out.pairEventInterface = d.pairEventInterface;
    out.lowLevelInterfaceC = d.lowLevelInterfaceC;
    if (d.sceneBoundsBox != nullptr) {
        out.sceneBoundsBox = *d.sceneBoundsBox;
    }
    if (d.limits != nullptr) {
        // The size comes from the destination, so the caller's limits must supply at least that
        // many bytes.
        std::memcpy(out.limits, d.limits, sizeof(out.limits));
    }
    out.pairModeDetail = d.pairModeDetail;
    out.pairStructureLevels = d.pairStructureLevels;
    out.pairStructureKind = d.pairStructureKind;
    out.pairStructureAxes = d.pairStructureAxes;
    out.pairStructureCapacity = d.pairStructureCapacity;
    out.subdivisionMode = d.subdivisionMode;
    out.subdivisionCountA = d.subdivisionCountA;
    out.subdivisionCountB = d.subdivisionCountB;
    out.auxiliaryVector = d.auxiliaryVector;
    out.auxiliaryCount = d.auxiliaryCount;
    out.ownerScene = ownerScene;
    out.floatParameter = 0.0f;
    out.flags = d.flags;
    // The caller's scheduler takes precedence; the built-in one is the fallback for null.
    out.scheduler = d.scheduler != nullptr ? d.scheduler : builtInScheduler;
    out.workerThreadCount = d.workerThreadCount;
    out.mirrorManager = nullptr;
}

} // namespace vireo::physicssdk
