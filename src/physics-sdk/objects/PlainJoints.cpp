/*
 * Builds, draws and reloads the joints whose whole setting is the common joint record. A constant
 * per kind ties an interface to its type, allocation tag, class text and drawing;
 * createPlainJointObject picks the constant by the descriptor's type, and plainJointBuild hands it
 * to the shared joint creation with a callback that makes the core. The object keeps its class
 * text and drawing, so one template body serves these kinds without switching on the type. A
 * reload takes the scene's write guard before anything reaches the core.
 */
#include "physics-sdk/objects/PlainJoints.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/BallSocketJoint.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"

#include <new>

namespace vireo::physicssdk {
namespace {

// One member of the family: its type, interface, tag, class text and drawing.
template <class Interface> struct PlainJointKind {
    // Interface appears in no field: it is carried by the constant's type, so that plainJointBuild
    // can deduce which PlainJointImpl to create from the constant alone.
    int32_t type;
    int32_t tag;
    const char* classText;
    PlainJointDrawing drawing;
};

constexpr PlainJointKind<PhysicsPlainJoint0> kPlainKind0{kJointTypeSlider, kPhysicsTagPlainJoint0,
                                                         "SliderJoint", PlainJointDrawing::Arrow};
constexpr PlainJointKind<PhysicsPlainJoint2> kPlainKind2{kJointTypeCylindrical, kPhysicsTagPlainJoint2,
                                                         "CylindricalJoint", PlainJointDrawing::Arrow};
constexpr PlainJointKind<PhysicsPlainJoint4> kPlainKind4{kJointTypePointOnLine, kPhysicsTagPlainJoint4,
                                                         "PointOnLineJoint", PlainJointDrawing::CrossAndLine};
constexpr PlainJointKind<PhysicsPlainJoint5> kPlainKind5{kJointTypePointInPlane, kPhysicsTagPlainJoint5,
                                                         "PointInPlaneJoint", PlainJointDrawing::CrossAndRay};
constexpr PlainJointKind<PhysicsPlainJoint8> kPlainKind8{kJointTypeFixed, kPhysicsTagPlainJoint8,
                                                         "FixedJoint", PlainJointDrawing::None};

template <class Interface>
PhysicsJoint* plainJointBuild(const PlainJointKind<Interface>& kind, JointSceneCore& sceneCore,
                              const JointDescriptor& descriptor) {
    // The class text and drawing come last, matching the last two parameters of PlainJointImpl's
    // constructor.
    return createJointObjectOf<PlainJointImpl<Interface>>(
        kind.tag, sceneCore, descriptor,
        [&](const JointCommonCoreRecord& common) { return sceneCore.createPlainJointCore(common); },
        kind.classText, kind.drawing);
}

Vector3 plainJointAlong(const Vector3& origin, const Vector3& direction, float length) {
    // Scaling must come before adding, or the origin would be scaled too: origin (1, 0, 0),
    // direction (0, 1, 0) and length -2 give (1, -2, 0). The copy keeps the caller's direction
    // unchanged.
    Vector3 out = direction;
    return out.scaleInPlace(length).addInPlace(origin);
}

} // namespace

bool isPlainJointType(int32_t type) {
    // Keep this list in step with the switch in createPlainJointObject: a type named only here
    // would be accepted and then built as null.
    return type == kJointTypeSlider || type == kJointTypeCylindrical || type == kJointTypePointOnLine ||
           type == kJointTypePointInPlane || type == kJointTypeFixed;
}

template <class Interface>
PlainJointImpl<Interface>::PlainJointImpl(void* jointUserData, JointSceneCore* owningSceneCore,
                                          const char* classText, PlainJointDrawing drawing)
    : JointFront<Interface>(jointUserData, owningSceneCore), m_classText(classText), m_drawing(drawing) {}

template <class Interface>
void PlainJointImpl<Interface>::mirrorKind(bool create, bool zeroValues, bool includeCommon) {
    this->openKindMirror(create, zeroValues, includeCommon, m_classText);
}

template <class Interface> void PlainJointImpl<Interface>::visualize(RenderBuffer& buffer) const {
    // Comes before the early return, so the limit planes are requested even for a kind that draws
    // nothing else or while the axis parameter is 0.
    this->visualizeLimitPlanes(buffer);
    const float axisParameter = this->sdkParameter(kSdkParameterJointAxis);
    if (axisParameter == 0.0f || m_drawing == PlainJointDrawing::None) {
        return;
    }
    // The axis parameter is both switch and factor: with a visual scale of 2 and a parameter of
    // 0.5 the length is 1.
    const float length = this->sdkParameter(kSdkParameterVisualScale) * axisParameter;
    const Vector3 anchor = this->getWorldAnchor();
    const Vector3 axis = this->getWorldAxis();
    if (m_drawing == PlainJointDrawing::Arrow) {
        buffer.addArrow(anchor, axis, length, kPlainJointAxisColour);
        return;
    }
    drawJointAnchorCross(buffer, anchor, length);
    // The line reaches both ways and the ray one way: for an anchor at x = 3, an axis along +x and
    // length 2, the line runs from 1 to 5 and the ray from 3 to 5.
    const Vector3 start =
        m_drawing == PlainJointDrawing::CrossAndLine ? plainJointAlong(anchor, axis, -length) : anchor;
    buffer.addLine(start, plainJointAlong(anchor, axis, length), kPlainJointAxisColour);
}

template <class Interface>
void PlainJointImpl<Interface>::applyDescriptor(const JointDescriptor& descriptor) {
    constexpr const char* kOperation = "PhysicsJoint::applyDescriptor";
    VIREO_SCENE_WRITE_GUARD(guard, *this, kOperation);
    if (!guard.isLocked()) {
        return;
    }
    // The type number is compared because these kinds have no descriptor class to tell them apart;
    // a mismatch reaches beginLoad as a null pointer beside the descriptor itself.
    const JointDescriptor* plain = descriptor.type == this->getType() ? &descriptor : nullptr;
    if (!this->beginLoad(plain, descriptor, kOperation)) {
        return;
    }
    JointCommonCoreRecord common;
    this->loadCommonFromDescriptor(descriptor, common);
    this->core->loadPlainJoint(common);
}

// The member bodies are defined in this source file, so these lines emit them for code that sees
// only the header. A new interface needs its own line.
template class PlainJointImpl<PhysicsPlainJoint0>;
template class PlainJointImpl<PhysicsPlainJoint2>;
template class PlainJointImpl<PhysicsPlainJoint4>;
template class PlainJointImpl<PhysicsPlainJoint5>;
template class PlainJointImpl<PhysicsPlainJoint8>;

PhysicsJoint* createPlainJointObject(JointSceneCore& sceneCore, const JointDescriptor& descriptor) {
    // Each constant has its own template type, so each case calls a different instantiation and a
    // single lookup table could not hold them.
    switch (descriptor.type) {
    case kJointTypeSlider:
        return plainJointBuild(kPlainKind0, sceneCore, descriptor);
    case kJointTypeCylindrical:
        return plainJointBuild(kPlainKind2, sceneCore, descriptor);
    case kJointTypePointOnLine:
        return plainJointBuild(kPlainKind4, sceneCore, descriptor);
    case kJointTypePointInPlane:
        return plainJointBuild(kPlainKind5, sceneCore, descriptor);
    case kJointTypeFixed:
        return plainJointBuild(kPlainKind8, sceneCore, descriptor);
    default:
        return nullptr;
    }
}

} // namespace vireo::physicssdk
