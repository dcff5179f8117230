/*
 * Connects the distance joint's descriptor, its simulation core, the remote debugger and the debug
 * drawing. Settings travel from a descriptor through fillRecord into a core record, and
 * writeDescriptor and mirrorKind read them back from the core, so the object keeps no copy of its
 * own here. The flag word crosses in both directions without translation, which relies on
 * descriptor and core using the same bits.
 */
#include "physics-sdk/objects/DistanceJoint.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/simulation/CoreJoints.h"

#include <new>

namespace vireo::physicssdk {
namespace {

// fillRecord and writeDescriptor copy the flag word as it is, so a bit that differed between the
// two sides would switch on the wrong feature. This stops the build instead.
static_assert(kDistanceJointFlagMax == kDistanceMaxEnabled && kDistanceJointFlagMin == kDistanceMinEnabled &&
                  kDistanceJointFlagSpring == kDistanceSpringEnabled,
              "the descriptor's flag word reaches the core unchanged");

constexpr const char* kDistanceClassText = "DistanceJoint";
constexpr const char* kDistanceParamMaxOn = "maxDistanceEnabled";
constexpr const char* kDistanceParamMinOn = "minDistanceEnabled";
constexpr const char* kDistanceParamMax = "maxDistance";
constexpr const char* kDistanceParamMin = "minDistance";
// The flag word whose bounds must be in order: both bounds, no spring.
constexpr uint32_t kDistanceBothBoundsOnly = kDistanceJointFlagMax | kDistanceJointFlagMin;

// The initial zeros matter: with zeroValues, mirrorKind sends them unchanged.
struct DistanceShownValues {
    bool maxOn = false;
    bool minOn = false;
    bool springOn = false;
    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    SpringRecord spring;
};

} // namespace

// ---- descriptor ----

void DistanceJointDescriptor::setToDefault() {
    JointDescriptor::setToDefault();
    // The defaults come from a newly constructed descriptor, so the member initialisers remain
    // their only source.
    const DistanceJointDescriptor defaults;
    maxDistance = defaults.maxDistance;
    minDistance = defaults.minDistance;
    spring = defaults.spring;
    distanceFlags = defaults.distanceFlags;
}

bool DistanceJointDescriptor::isValid() const {
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!(maxDistance >= 0.0f) || !(minDistance >= 0.0f)) {
        return false;
    }
    // The flag word is compared whole, so the order of the bounds counts only when exactly these
    // two bits are set. A maximum of 1 with a minimum of 2 is refused then, but passes this test
    // when the spring bit is set as well.
    if (maxDistance < minDistance && distanceFlags == kDistanceBothBoundsOnly) {
        return false;
    }
    if (!(spring.stiffness >= 0.0f) || !(spring.damping >= 0.0f)) {
        return false;
    }
    return JointDescriptor::isValid();
}

// ---- object ----

void DistanceJointImpl::fillRecord(const DistanceJointDescriptor& descriptor, DistanceCoreRecord& out) {
    out.minDistance = descriptor.minDistance;
    out.maxDistance = descriptor.maxDistance;
    out.spring = descriptor.spring;
    out.distanceFlags = descriptor.distanceFlags;
}

void DistanceJointImpl::mirrorKind(bool create, bool zeroValues, bool includeCommon) {
    // openKindMirror decides whether anything is sent; the link is fetched and used only after it
    // has agreed.
    if (!openKindMirror(create, zeroValues, includeCommon, kDistanceClassText)) {
        return;
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    const void* identity = debuggerIdentity();
    DistanceShownValues shown;
    // With zeroValues the core is not read at all.
    if (!zeroValues) {
        const uint32_t flags = core->getDistanceFlags();
        shown.maxOn = (flags & kDistanceJointFlagMax) != 0;
        shown.minOn = (flags & kDistanceJointFlagMin) != 0;
        shown.springOn = (flags & kDistanceJointFlagSpring) != 0;
        shown.maxDistance = core->getMaxDistance();
        shown.minDistance = core->getMinDistance();
        core->getKindSpring(shown.spring);
    }
    link->sendBool(&shown.maxOn, identity, create, kDistanceParamMaxOn, kJointDebugValueGroup);
    link->sendBool(&shown.minOn, identity, create, kDistanceParamMinOn, kJointDebugValueGroup);
    link->sendBool(&shown.springOn, identity, create, kJointParamSpringOn, kJointDebugValueGroup);
    link->sendFloat(&shown.maxDistance, identity, create, kDistanceParamMax, kJointDebugValueGroup);
    link->sendFloat(&shown.minDistance, identity, create, kDistanceParamMin, kJointDebugValueGroup);
    link->sendFloat(&shown.spring.stiffness, identity, create, kJointParamSpringStiffness,
                    kJointDebugValueGroup);
    link->sendFloat(&shown.spring.damping, identity, create, kJointParamSpringDamping, kJointDebugValueGroup);
    link->sendFloat(&shown.spring.springTarget, identity, create, kJointParamSpringTarget,
                    kJointDebugValueGroup);
}

void DistanceJointImpl::visualize(RenderBuffer& buffer) const {
    // The limit planes do not depend on the two parameters tested next, so they are drawn before
    // the early return.
    visualizeLimitPlanes(buffer);
    if (sdkParameter(kSdkParameterJointAxis) == 0.0f && sdkParameter(kSdkParameterJointFrames) == 0.0f) {
        return;
    }
    Vector3 attachments[2];
    for (uint32_t i = 0; i < 2; ++i) {
        Matrix3x3 frame;
        // Only the attachment point is used; the frame is just the call's other output.
        worldJointFrame(i, frame, attachments[i]);
    }
    buffer.addLine(attachments[0], attachments[1], kDistanceJointColour);
}

// The shared template does the work; this kind supplies only its descriptor type and the core call
// that loads its record.
void DistanceJointImpl::applyDescriptor(const JointDescriptor& descriptor) {
    applyKindDescriptor<DistanceJointDescriptor, &JointCoreInterface::loadDistanceJoint>(*this, descriptor);
}

void DistanceJointImpl::writeDescriptor(JointDescriptor& out) const {
    // For another kind's descriptor the cast gives null, the distance fields are skipped and only
    // the common fields are written.
    auto* distance = dynamic_cast<DistanceJointDescriptor*>(&out);
    if (distance != nullptr) {
        distance->maxDistance = core->getMaxDistance();
        distance->minDistance = core->getMinDistance();
        core->getKindSpring(distance->spring);
        distance->distanceFlags = core->getDistanceFlags();
    }
    saveCommonToDescriptor(out);
}

// The template parameters pair this object class with the scene core call that makes its core, so
// both must be of the distance kind.
PhysicsJoint* createDistanceJointObject(JointSceneCore& sceneCore,
                                        const DistanceJointDescriptor& descriptor) {
    return createKindJointObject<DistanceJointImpl, &JointSceneCore::createDistanceJointCore>(
        kPhysicsTagDistanceJoint, sceneCore, descriptor);
}

} // namespace vireo::physicssdk
