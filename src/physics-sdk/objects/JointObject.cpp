/*
 * Holds the behaviour that joints of different kinds share: checking a descriptor, turning it into
 * the record a core is built from, passing changes on to the core and mirroring them to the
 * debugger. A side's frame enters as a normal and an axis, is stored by the core as one
 * quaternion, and is read back from columns 0 and 2 of its matrix. The core must be attached
 * before initFromDescriptor, since the broken check, the getters and the full mirror read it. A
 * reload runs beginLoad, then loadCommonFromDescriptor, and the caller then hands the filled
 * record to the core. Mirroring, drawing and outside iteration share the core's single limit-plane
 * cursor.
 */
#include "physics-sdk/objects/JointObject.h"

#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkRoot.h"

#include <cmath>

namespace vireo::physicssdk {
namespace {

constexpr const char* kJointClassText = "Joint";
constexpr const char* kJointPlaneClassText = "JointLimitPlane";
// Indexed by actor number, like the next three tables, so a loop over both sides picks the value
// and its parameter name with the same index.
constexpr const char* kJointParamAnchor[2] = {"anchor0", "anchor1"};
constexpr const char* kJointParamAxis[2] = {"axis0", "axis1"};
constexpr const char* kJointParamNormal[2] = {"normal0", "normal1"};
constexpr const char* kJointParamActor[2] = {"actor0", "actor1"};
constexpr const char* kJointParamLimitPoint = "limitPoint";
constexpr const char* kJointParamLimitPointActor = "limitPointActor";
constexpr const char* kJointParamName = "name";
constexpr const char* kJointParamBroken = "broken";
constexpr const char* kJointParamKind = "jointKind";
constexpr const char* kJointParamBreakForce = "maxForce";
constexpr const char* kJointParamBreakTorque = "maxTorque";
constexpr const char* kJointParamPlane = "plane";
constexpr const char* kJointParamRestitution = "restitution";
// The text of the joint-kind parameter in a zero-values mirror.
constexpr const char* kJointKindTextUnset = "none";
// The limit-point actor the debugger is shown: 1 for the first actor, 2 for the second.
constexpr int32_t kJointLimitPointFirst = 1;
constexpr int32_t kJointLimitPointSecond = 2;

// A null actor stands for the world: its pose is the identity, so local and world coordinates
// agree on that side and the helpers below need no null case of their own.
Matrix3x4 jointActorPose(const PhysicsActor* actor) {
    Matrix3x4 pose;
    if (actor == nullptr) {
        pose.initOptionalIdentity(1);
    } else {
        actor->getWorldPose(pose);
    }
    return pose;
}

// The inverse pose undoes both translation and rotation. With an unrotated actor at (1, 0, 0), the
// world point (3, 0, 0) becomes the local point (2, 0, 0).
Vector3 jointPointToLocal(const PhysicsActor* actor, const Vector3& point) {
    Vector3 out;
    jointActorPose(actor).inverseTransformPointInto(point, out);
    return out;
}

// Directions take the rotation alone, because the actor's position must not shift them. The
// transpose serves as the inverse, which holds for a pure rotation.
Vector3 jointDirectionToLocal(const PhysicsActor* actor, const Vector3& direction) {
    Vector3 out;
    jointActorPose(actor).rotation.transposeTransformInto(direction, out);
    return out;
}

Vector3 jointPointToWorld(const PhysicsActor* actor, const Vector3& point) {
    Vector3 out;
    jointActorPose(actor).transformPointInto(point, out);
    return out;
}

Vector3 jointDirectionToWorld(const PhysicsActor* actor, const Vector3& direction) {
    Vector3 out;
    jointActorPose(actor).rotation.transformInto(direction, out);
    return out;
}

// The local frame whose rotation has the columns normal, axis x normal and axis.
Quaternion jointFrameQuaternion(const Vector3& normal, const Vector3& axis) {
    // For unit, perpendicular inputs the three columns form a right-handed rotation, which the
    // quaternion conversion needs. Normal (1, 0, 0) and axis (0, 0, 1) give the binormal (0, 1,
    // 0), hence the identity matrix.
    Vector3 binormal;
    axis.crossInto(binormal, normal);
    Matrix3x3 rotation;
    rotation.setColumn(0, normal).setColumn(1, binormal).setColumn(2, axis);
    Quaternion out;
    Quaternion::fromMatrix3x3(out, rotation);
    return out;
}

// Compares the squared length with 1, which saves the root but makes the tolerance apply to the
// square: a length of 1.01 deviates by 0.0201, not 0.01. A NaN component fails the comparison and
// so counts as not unit.
bool jointUnitWithin(const Vector3& v) {
    const double squared =
        static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z;
    return std::fabs(squared - 1.0) <= kJointFrameTolerance;
}

// The dot product equals the cosine of the angle only for unit vectors, so isValid tests both
// lengths first. NaN fails here as well.
bool jointPerpendicularWithin(const Vector3& a, const Vector3& b) {
    const double dot =
        static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
    return std::fabs(dot) <= kJointFrameTolerance;
}

// Forms an address used as an identifier towards the debugger; nothing here reads the byte it
// points at.
const void* jointBytesFrom(const void* identity, std::ptrdiff_t offset) {
    return static_cast<const char*>(identity) + offset;
}

} // namespace

// ---- descriptor ----

void JointDescriptor::setToDefault() {
    // The type survives the reset: a fresh descriptor of the same type supplies the defaults, and
    // the fields are copied one by one without touching the type. Fields added by a derived
    // descriptor class are not reset here.
    const int32_t kind = type;
    const JointDescriptor defaults(kind);
    actors[0] = defaults.actors[0];
    actors[1] = defaults.actors[1];
    for (int i = 0; i < 2; ++i) {
        localNormals[i] = defaults.localNormals[i];
        localAxes[i] = defaults.localAxes[i];
        localAnchors[i] = defaults.localAnchors[i];
    }
    maxForce = defaults.maxForce;
    maxTorque = defaults.maxTorque;
    solverFactor = defaults.solverFactor;
    solverModeFlag = defaults.solverModeFlag;
    userData = defaults.userData;
    name = defaults.name;
    jointFlags = defaults.jointFlags;
}

bool JointDescriptor::isValid() const {
    // Besides the same actor given twice, this refuses two null actors, so a valid descriptor
    // names at least one actor. initFromDescriptor relies on that to find the scene.
    if (actors[0] == actors[1]) {
        return false;
    }
    for (const PhysicsActor* actor : actors) {
        // An actor that is given must be dynamic; a side fixed to the world is expressed by null.
        if (actor != nullptr && !actor->isDynamic()) {
            return false;
        }
    }
    if (type >= kJointTypeCount) {
        return false;
    }
    // Both frames must be orthonormal within the tolerance, since jointFrameQuaternion builds a
    // rotation from them without correcting them.
    for (int i = 0; i < 2; ++i) {
        if (!jointUnitWithin(localAxes[i]) || !jointUnitWithin(localNormals[i]) ||
            !jointPerpendicularWithin(localNormals[i], localAxes[i])) {
            return false;
        }
    }
    // Written as negated comparisons so that NaN is refused along with zero and negative limits;
    // infinity passes.
    if (!(maxForce > 0.0f) || !(maxTorque > 0.0f)) {
        return false;
    }
    if (!(solverFactor >= kJointSolverFactorMin && solverFactor <= kJointSolverFactorMax)) {
        return false;
    }
    return solverModeFlag <= 1u;
}

// ---- life ----

JointObject::~JointObject() {
    // By now the front's destructor has released the core, so cleanup from here on may use the
    // identity, the plane count and the name table, but not the core.
    removeFromDebugger();
    // A later object at this address must not inherit the name, and the table frees itself with its last
    // entry.
    if (getObjectName(this) != nullptr) {
        setObjectName(this, nullptr);
    }
}

void JointObject::destroy(bool freeMemory) {
    // The whole object starts at the kind's interface, before this part: its address is taken before the
    // kind's destructor (virtual, so the kind's own runs first) ends it.
    void* block = dynamic_cast<void*>(this);
    // From this call on no member may be touched; the block address saved above is all that
    // remains usable. Without freeMemory the storage stays with the caller.
    this->~JointObject();
    if (freeMemory) {
        physicsFree(block);
    }
}

void JointObject::releaseCore() {
    // Clearing the pointer makes a second call harmless. The pointer is also still null when
    // creation failed to obtain a core and the half-built joint is destroyed.
    if (core != nullptr) {
        core->release();
        core = nullptr;
    }
}

// Reads the joint's state from the core, so a core must be attached. The operations below call it
// after taking the lock, which keeps the state from being judged while another writer changes it.
bool JointObject::refuseWhenBroken(const char* operation) const {
    if (!isBroken()) {
        return false;
    }
    VIREO_REFUSE_ARGUMENT(operation, "the joint is broken");
    return true;
}

bool JointObject::openKindMirror(bool create, bool zeroValues, bool includeCommon, const char* classText) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return false;
    }
    // The common mirror goes first so that the joint is announced before the kind's object is
    // created under the same identity. includeCommon has to be false while no core is attached,
    // because announcing the common part walks the core's limit planes.
    if (includeCommon) {
        mirrorToDebugger(create, zeroValues);
    }
    if (create) {
        link->createObject(debuggerIdentity(), kJointKindDebugType, classText, kJointDebugGroup);
    }
    // True tells the kind's mirror to go on and send its own values.
    return true;
}

bool JointObject::debuggerConnected() const {
    return objectDebuggerLink()->isConnected();
}

void JointObject::takeActors(const JointDescriptor& descriptor) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    for (int i = 0; i < 2; ++i) {
        // The old actor is detached from the joint in the debugger before its pointer is
        // overwritten; afterwards there would be nothing left to name it by. On a new joint both
        // entries are null and nothing is detached.
        if (actors[i] != nullptr) {
            link->detachObject(actors[i], debuggerIdentity(), kJointDebugGroup);
        }
        actors[i] = descriptor.actors[i];
    }
}

// The core is already attached when this runs, because the mirror sent below includes the common
// values, which are read from it.
void JointObject::initFromDescriptor(const JointDescriptor& descriptor) {
    setObjectName(this, descriptor.name);
    takeActors(descriptor);
    for (const PhysicsActor* actor : actors) {
        if (actor != nullptr) {
            // With two actors the second one's scene is kept. The factory has checked that both
            // belong to the same scene, so the choice makes no difference.
            scene = actor->getScene();
        }
    }
    if (objectDebuggerLink()->isConnected()) {
        mirrorKind(true, false, true);
    }
    wakeActors();
}

void JointObject::wakeActors() {
    for (PhysicsActor* actor : actors) {
        if (actor != nullptr && actor->isDynamic()) {
            actor->wakeCoreUp();
        }
    }
}

bool JointObject::actorsBelongTo(const JointDescriptor& descriptor, const PhysicsScene* owner,
                                 const char* operation) {
    // Null sides are skipped, since the world belongs to no particular scene.
    for (const PhysicsActor* actor : descriptor.actors) {
        if (actor != nullptr && actor->getScene() != owner) {
            return VIREO_REFUSE_ARGUMENT(operation, "the descriptor names an actor of another scene");
        }
    }
    return true;
}

// Only fills the record and changes neither the joint nor the core, so creation can call it before
// a core exists.
void JointObject::fillCoreDescriptor(const JointDescriptor& descriptor, JointCommonCoreRecord& out) {
    out.type = descriptor.type;
    out.joint = this;
    for (int i = 0; i < 2; ++i) {
        const PhysicsActor* actor = descriptor.actors[i];
        // A null body tells the core that this side is the world.
        out.bodies[i] = actor != nullptr ? actor->getBodyCore() : nullptr;
        // The separate normal and axis are merged into one orientation here;
        // saveCommonToDescriptor takes them apart again.
        out.localOrientations[i] = jointFrameQuaternion(descriptor.localNormals[i], descriptor.localAxes[i]);
        out.localAnchors[i] = descriptor.localAnchors[i];
    }
    out.maxForce = descriptor.maxForce;
    out.maxTorque = descriptor.maxTorque;
    out.solverFactor = descriptor.solverFactor;
    out.solverModeFlag = descriptor.solverModeFlag != 0 ? 1 : 0;
    out.jointFlags = descriptor.jointFlags;
}

// Runs each check before the first write, so a refused descriptor leaves the joint as it was. The
// kind pointer is the caller's cast of the same descriptor and is null when the descriptor's class
// does not match the joint's kind.
bool JointObject::beginLoad(const JointDescriptor* kindDescriptor, const JointDescriptor& descriptor,
                            const char* operation) {
    if (isBroken()) {
        return VIREO_REFUSE_ARGUMENT(operation, "the joint is broken");
    }
    if (kindDescriptor == nullptr || !kindDescriptor->isValid()) {
        return VIREO_REFUSE_ARGUMENT(operation, "the joint descriptor is invalid");
    }
    if (!actorsBelongTo(descriptor, scene, operation)) {
        return false;
    }
    // The user data lives in the public interface rather than in the core, so it is copied here
    // and not through the record.
    jointInterface().userData = descriptor.userData;
    return true;
}

void JointObject::loadCommonFromDescriptor(const JointDescriptor& descriptor, JointCommonCoreRecord& out) {
    setObjectName(this, descriptor.name);
    // Wakes the actors the joint is leaving. The second call below wakes the ones it now connects,
    // which may be different, so takeActors has to stay between the two.
    wakeActors();
    takeActors(descriptor);
    fillCoreDescriptor(descriptor, out);
    wakeActors();
    mirrorToDebugger(false, false);
}

// The reverse of fillCoreDescriptor: the values come from the core, so they include changes made
// since the last descriptor was applied. The type is not written.
void JointObject::saveCommonToDescriptor(JointDescriptor& out) const {
    out.userData = jointInterface().userData;
    out.name = getObjectName(this);
    for (int i = 0; i < 2; ++i) {
        out.actors[i] = actors[i];
        core->getLocalAnchor(out.localAnchors[i], static_cast<uint32_t>(i));
        Quaternion orientation;
        core->getLocalOrientation(orientation, static_cast<uint32_t>(i));
        Matrix3x3 rotation;
        rotation.fromQuaternion(orientation);
        // Column 0 is the normal and column 2 the axis; column 1 is skipped because it follows
        // from the other two. Normalising removes the rounding left by the trip through the
        // quaternion, which isValid would otherwise measure against its tolerance.
        rotation.columnInto(0, out.localNormals[i]).normalize();
        rotation.columnInto(2, out.localAxes[i]).normalize();
    }
    core->getBreakLimits(out.maxForce, out.maxTorque);
    out.solverFactor = core->getSolverFactor();
    out.solverModeFlag = core->getSolverModeFlag() ? 1u : 0u;
    out.jointFlags = core->getJointFlags();
}

// ---- debugger ----

const void* JointObject::planeIdentity(uint32_t plane) const {
    // The offset starts at 1 because offset 0 is the joint itself: plane 0 is identity + 1 and
    // plane 2 is identity + 3.
    return jointBytesFrom(debuggerIdentity(), 1 + static_cast<std::ptrdiff_t>(plane));
}

void JointObject::withdrawMirroredPlanes() const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    // Walks the numbers 0 up to the count and leaves the count unchanged; a caller that wants
    // numbering to restart must zero it afterwards.
    for (uint32_t k = 0; k < mirroredPlaneCount; ++k) {
        link->removeObject(planeIdentity(k), kJointDebugValueGroup);
    }
}

void JointObject::removeFromDebugger() {
    withdrawMirroredPlanes();
    objectDebuggerLink()->removeObject(debuggerIdentity(), kJointDebugGroup);
}

void JointObject::mirrorToDebugger(bool create, bool zeroValues) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    const void* identity = debuggerIdentity();
    if (create) {
        link->createObject(identity, kJointDebugType, kJointClassText, kJointDebugGroup);
        // Rewinding moves the cursor that limitPlanesRemain and nextLimitPlane also use, so
        // announcing the joint disturbs an iteration in progress elsewhere. Without the rewind,
        // planes already passed would be left out.
        core->rewindLimitPlanes();
        for (uint32_t k = 0; core->limitPlanesRemain(); ++k) {
            float plane[4];
            float restitution = 0.0f;
            Vector3 normal;
            // The plane's constant goes straight into the fourth float, beside the normal copied
            // below. A failed read ends the loop before unfilled values are sent.
            if (!core->nextLimitPlane(normal, plane[3], restitution)) {
                break;
            }
            plane[0] = normal.x;
            plane[1] = normal.y;
            plane[2] = normal.z;
            const void* planeId = planeIdentity(k);
            link->createObject(planeId, kJointDebugType, kJointPlaneClassText, kJointDebugValueGroup);
            link->attachObject(identity, planeId, kJointDebugValueGroup);
            link->sendFourFloats(plane, planeId, true, kJointParamPlane, kJointDebugValueGroup);
            link->sendFloat(&restitution, planeId, true, kJointParamRestitution, kJointDebugValueGroup);
        }
    }
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    const int32_t limitPointActor = kJointLimitPointFirst;
    // This branch returns before any value is read from the core. It gives the debugger a
    // placeholder for each parameter listed.
    if (zeroValues) {
        for (int i = 0; i < 2; ++i) {
            link->sendVector(&zero, identity, create, kJointParamAnchor[i], kJointDebugGroup);
        }
        for (int i = 0; i < 2; ++i) {
            link->sendVector(&zero, identity, create, kJointParamAxis[i], kJointDebugGroup);
        }
        for (int i = 0; i < 2; ++i) {
            link->sendVector(&zero, identity, create, kJointParamNormal[i], kJointDebugGroup);
        }
        for (int i = 0; i < 2; ++i) {
            link->sendObjectRef(nullptr, identity, create, kJointParamActor[i], kJointDebugGroup);
        }
        link->sendVector(&zero, identity, create, kJointParamLimitPoint, kJointDebugGroup);
        link->sendInteger(&limitPointActor, identity, create, kJointParamLimitPointActor, kJointDebugGroup);
        link->sendString("", identity, create, kJointParamName, kJointDebugGroup);
        const bool broken = false;
        link->sendBool(&broken, identity, create, kJointParamBroken, kJointDebugGroup);
        link->sendString(kJointKindTextUnset, identity, create, kJointParamKind, kJointDebugGroup);
        const float none = 0.0f;
        link->sendFloat(&none, identity, create, kJointParamBreakForce, kJointDebugGroup);
        link->sendFloat(&none, identity, create, kJointParamBreakTorque, kJointDebugGroup);
        return;
    }
    // The actors are linked to the joint before the values are sent; a world side has no object to
    // attach.
    for (PhysicsActor* actor : actors) {
        if (actor != nullptr) {
            link->attachObject(actor, identity, kJointDebugGroup);
        }
    }
    Vector3 anchors[2];
    Vector3 axes[2];
    Vector3 normals[2];
    // The frames are collected first and sent afterwards, grouped by parameter, which keeps the
    // same order as the zero-values branch.
    for (int i = 0; i < 2; ++i) {
        Quaternion orientation;
        core->getLocalOrientation(orientation, static_cast<uint32_t>(i));
        core->getLocalAnchor(anchors[i], static_cast<uint32_t>(i));
        Matrix3x3 rotation;
        rotation.fromQuaternion(orientation);
        rotation.columnInto(2, axes[i]);
        rotation.columnInto(0, normals[i]);
    }
    for (int i = 0; i < 2; ++i) {
        link->sendVector(&anchors[i], identity, create, kJointParamAnchor[i], kJointDebugGroup);
    }
    for (int i = 0; i < 2; ++i) {
        link->sendVector(&axes[i], identity, create, kJointParamAxis[i], kJointDebugGroup);
    }
    for (int i = 0; i < 2; ++i) {
        link->sendVector(&normals[i], identity, create, kJointParamNormal[i], kJointDebugGroup);
    }
    for (int i = 0; i < 2; ++i) {
        link->sendObjectRef(actors[i], identity, create, kJointParamActor[i], kJointDebugGroup);
    }
    link->sendVector(&zero, identity, create, kJointParamLimitPoint, kJointDebugGroup);
    link->sendInteger(&limitPointActor, identity, create, kJointParamLimitPointActor, kJointDebugGroup);
    link->sendString(getObjectName(this), identity, create, kJointParamName, kJointDebugGroup);
    const bool broken = isBroken();
    link->sendBool(&broken, identity, create, kJointParamBroken, kJointDebugGroup);
}

// ---- drawing ----

float JointObject::sdkParameter(uint32_t id) const {
    // The scene is null until initFromDescriptor has run. The 0 returned then reads as a drawing
    // that is switched off.
    const SdkRoot* sdk = scene != nullptr ? scene->getSdk() : nullptr;
    return sdk != nullptr ? sdk->getParameter(id) : 0.0f;
}

void JointObject::worldJointFrame(uint32_t actor, Matrix3x3& rotation, Vector3& attachment) const {
    const Matrix3x4 pose = jointActorPose(actors[actor]);
    Quaternion orientation;
    core->getLocalOrientation(orientation, actor);
    Matrix3x3 local;
    local.fromQuaternion(orientation);
    // The local frame is applied first and the actor's rotation second, giving joint space to
    // world space. The actor index must be 0 or 1, as it is used unchecked.
    pose.rotation.multiplyInto(local, rotation);
    Vector3 anchor;
    core->getLocalAnchor(anchor, actor);
    pose.transformPointInto(anchor, attachment);
}

// Although const for the joint, this moves the core's plane cursor and leaves it at the end, or
// where a read failed.
void JointObject::visualizeLimitPlanes(RenderBuffer& buffer) const {
    if (sdkParameter(kSdkParameterJointLimits) == 0.0f) {
        return;
    }
    Vector3 limitPoint;
    const bool carriedBySecond = core->getLimitOrigin(limitPoint);
    // The core is asked about the side carrying the limit point first.
    core->querySide(carriedBySecond ? 1 : 0);
    core->querySide(carriedBySecond ? 0 : 1);
    core->rewindLimitPlanes();
    bool odd = false;
    while (core->limitPlanesRemain()) {
        Vector3 normal;
        float constant = 0.0f;
        float restitution = 0.0f;
        if (!core->nextLimitPlane(normal, constant, restitution)) {
            break;
        }
        // Signed distance of the limit point from the plane, for a unit normal. With normal (0, 0,
        // 1), constant -2 and limit point (0, 0, 5) it is 3, and the foot below is (0, 0, 2). A
        // limit point at height 1 gives -1 and the violated colour.
        const float distance = normal.dot(limitPoint) + constant;
        Vector3 foot = normal;
        foot.scaleInPlace(-distance).addInPlace(limitPoint);
        const uint32_t colour = distance < 0.0f ? kJointColourPlaneViolated
                                                : (odd ? kJointColourPlaneOdd : kJointColourPlaneEven);
        buffer.addLine(limitPoint, foot, colour);
        // Toggles after violated planes too, so a plane's own colour depends on its position in
        // the list and not on the state of its neighbours.
        odd = !odd;
    }
}

// ---- the common operations ----

void JointObject::commonSetWorldAnchor(const Vector3& point) {
    constexpr const char* kOperation = "PhysicsJoint::setWorldAnchor";
    VIREO_SCENE_WRITE_GUARD(guard, *this, kOperation);
    // The lock is tested first, so a call that failed to get it neither reads the core nor reports
    // the joint as broken.
    if (!guard.isLocked() || refuseWhenBroken(kOperation)) {
        return;
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    for (uint32_t i = 0; i < 2; ++i) {
        // The same world point is expressed in each side's own frame, so the two attachment points
        // coincide at the current poses.
        core->setLocalAnchor(i, jointPointToLocal(actors[i], point));
        if (actors[i] != nullptr && actors[i]->isDynamic()) {
            actors[i]->wakeCoreUp();
        }
        Vector3 stored;
        // Read back from the core so that the debugger shows the value actually held rather than
        // the one requested.
        core->getLocalAnchor(stored, i);
        link->sendVector(&stored, debuggerIdentity(), false, kJointParamAnchor[i], kJointDebugGroup);
    }
}

void JointObject::commonSetWorldAxis(const Vector3& direction) {
    constexpr const char* kOperation = "PhysicsJoint::setWorldAxis";
    VIREO_SCENE_WRITE_GUARD(guard, *this, kOperation);
    if (!guard.isLocked() || refuseWhenBroken(kOperation)) {
        return;
    }
    Vector3 axis = direction;
    // Only the direction counts: (0, 0, 4) has length 4 and becomes (0, 0, 1).
    const float length = axis.normalizeReturnLength();
    // A zero or non-finite direction has no perpendicular: the frames would fill with NaNs.
    if (!isFiniteVector(direction) || !(length > 0.0f) || !isFiniteVector(axis)) {
        VIREO_REFUSE_ARGUMENT(kOperation, "the axis is not a finite direction of non-zero length");
        return;
    }
    Vector3 tangent;
    Vector3 normal;
    // The same world normal serves both sides, so their frames line up in world space and any
    // earlier normals are replaced. The tangent goes unused because jointFrameQuaternion derives
    // its own middle column.
    buildPerpendicularAxes(axis, tangent, normal);
    RemoteDebuggerLink* link = objectDebuggerLink();
    for (uint32_t i = 0; i < 2; ++i) {
        const Vector3 localAxis = jointDirectionToLocal(actors[i], axis);
        const Vector3 localNormal = jointDirectionToLocal(actors[i], normal);
        core->setLocalOrientation(i, jointFrameQuaternion(localNormal, localAxis));
        if (actors[i] != nullptr && actors[i]->isDynamic()) {
            actors[i]->wakeCoreUp();
        }
        link->sendVector(&localAxis, debuggerIdentity(), false, kJointParamAxis[i], kJointDebugGroup);
        link->sendVector(&localNormal, debuggerIdentity(), false, kJointParamNormal[i], kJointDebugGroup);
    }
}

// The two attachment points can drift apart while the joint is simulated, so their midpoint is
// returned: (0, 0, 1) and (0, 0, 3) give (0, 0, 2).
Vector3 JointObject::commonGetWorldAnchor() const {
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 2; ++i) {
        Vector3 local;
        core->getLocalAnchor(local, i);
        sum.addInPlace(jointPointToWorld(actors[i], local));
    }
    return sum.scaleInPlace(0.5f);
}

// Taken from the first side alone, so it follows that actor even when the second side's axis has
// moved away from it. With a null first actor the stored axis is already in world space.
Vector3 JointObject::commonGetWorldAxis() const {
    Quaternion orientation;
    core->getLocalOrientation(orientation, 0);
    Matrix3x3 rotation;
    rotation.fromQuaternion(orientation);
    Vector3 axis;
    rotation.columnInto(2, axis);
    return jointDirectionToWorld(actors[0], axis);
}

void JointObject::commonSetBreakLimits(float maxForce, float maxTorque) {
    constexpr const char* kOperation = "PhysicsJoint::setBreakLimits";
    VIREO_SCENE_WRITE_GUARD(guard, *this, kOperation);
    if (!guard.isLocked() || refuseWhenBroken(kOperation)) {
        return;
    }
    // Both limits are checked before either is stored, so a bad torque does not leave a new force
    // behind. The negated form also catches NaN.
    if (!(maxForce >= 0.0f)) {
        VIREO_REFUSE_ARGUMENT(kOperation, "the break force is below 0 or not a number");
        return;
    }
    if (!(maxTorque >= 0.0f)) {
        VIREO_REFUSE_ARGUMENT(kOperation, "the break torque is below 0 or not a number");
        return;
    }
    core->setBreakLimits(maxForce, maxTorque);
    wakeActors();
}

void JointObject::commonSetSolverFactor(float factor) {
    constexpr const char* kOperation = "PhysicsJoint::setSolverFactor";
    VIREO_SCENE_WRITE_GUARD(guard, *this, kOperation);
    if (!guard.isLocked()) {
        return;
    }
    // NaN fails both comparisons and is refused. Unlike the break limits, the factor may be
    // changed on a broken joint, and the actors are not woken.
    if (!(factor >= kJointSolverFactorMin && factor <= kJointSolverFactorMax)) {
        VIREO_REFUSE_ARGUMENT(kOperation, "the solver factor is outside its range");
        return;
    }
    core->setSolverFactor(factor);
}

void JointObject::commonSetSolverModeFlag(uint32_t flag) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsJoint::setSolverModeFlag");
    if (!guard.isLocked()) {
        return;
    }
    core->setSolverModeFlag(flag);
}

void JointObject::commonSetLimitOrigin(const Vector3& point, bool movesWithSecond) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsJoint::setLimitOrigin");
    if (!guard.isLocked()) {
        return;
    }
    // The core receives the point in world space, whereas the debugger is sent it in the frame of
    // the actor that carries it, hence the conversion below.
    core->setLimitOrigin(point, movesWithSecond ? 1 : 0);
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (link->isConnected()) {
        withdrawMirroredPlanes();
        const Vector3 local = jointPointToLocal(actors[movesWithSecond ? 1 : 0], point);
        link->sendVector(&local, debuggerIdentity(), true, kJointParamLimitPoint, kJointDebugGroup);
        const int32_t carrier = movesWithSecond ? kJointLimitPointSecond : kJointLimitPointFirst;
        link->sendInteger(&carrier, debuggerIdentity(), true, kJointParamLimitPointActor, kJointDebugGroup);
    }
    wakeActors();
}

bool JointObject::commonAppendLimitPlane(const Vector3& normal, const Vector3& pointInPlane,
                                         float restitution) {
    constexpr const char* kOperation = "PhysicsJoint::appendLimitPlane";
    VIREO_SCENE_WRITE_GUARD(guard, *this, kOperation);
    if (!guard.isLocked() || refuseWhenBroken(kOperation)) {
        return false;
    }
    wakeActors();
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (link->isConnected() && (link->getGroupMask() & kJointDebugValueGroup) != 0) {
        // The count doubles as the next free plane number: with two planes counted, the new one is
        // number 2.
        const void* planeId = planeIdentity(mirroredPlaneCount);
        link->createObject(planeId, kJointDebugType, kJointPlaneClassText, kJointDebugValueGroup);
        link->attachObject(debuggerIdentity(), planeId, kJointDebugValueGroup);
        // The plane is shown in the frame of the actor that does not carry the limit point.
        Vector3 origin;
        // getLimitOrigin returns true when the second actor carries the limit point, and the plane
        // then belongs to the first. The point it writes is not needed here.
        const PhysicsActor* frameActor = core->getLimitOrigin(origin) ? actors[0] : actors[1];
        Matrix3x4 frame;
        frame.initOptionalIdentity(1);
        if (frameActor != nullptr) {
            frameActor->getWorldPose(frame);
            frameActor->getWorldPosition(frame.translation);
        }
        Vector3 localNormal;
        frame.rotation.transposeTransformInto(normal, localNormal);
        Vector3 localPoint;
        frame.inverseTransformPointInto(pointInPlane, localPoint);
        // The fourth value makes the plane equation zero at the given point: with local normal (0,
        // 1, 0) and local point (3, 2, 0) it is -2, and 2 - 2 = 0.
        const float plane[4] = {localNormal.x, localNormal.y, localNormal.z, -localNormal.dot(localPoint)};
        link->sendFourFloats(plane, planeId, true, kJointParamPlane, kJointDebugValueGroup);
    }
    ++mirroredPlaneCount;
    return core->appendLimitPlane(normal, pointInPlane, restitution);
}

void JointObject::commonClearLimitPlanes() {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsJoint::clearLimitPlanes");
    if (!guard.isLocked()) {
        return;
    }
    if (objectDebuggerLink()->isConnected()) {
        // Must come before the count is zeroed, since the withdrawal loop runs up to that count
        // and would otherwise remove nothing.
        withdrawMirroredPlanes();
    }
    mirroredPlaneCount = 0;
    core->clearLimitPlanes();
}

// Takes the write lock although no constraint changes, because the cursor is state held in the
// core and shared by its users.
void JointObject::commonRewindLimitPlanes() {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsJoint::rewindLimitPlanes");
    if (!guard.isLocked()) {
        return;
    }
    core->rewindLimitPlanes();
}

void JointObject::commonSetName(const char* name) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsJoint::setName");
    if (!guard.isLocked()) {
        return;
    }
    // The name is kept in the table under the address of this part of the joint, not in a member;
    // null drops the entry, as the destructor does.
    setObjectName(this, name);
    objectDebuggerLink()->sendString(name, debuggerIdentity(), false, kJointParamName, kJointDebugGroup);
}

const char* jointObjectName(const JointObject& joint) {
    return getObjectName(&joint);
}

// The public interface and JointObject are sibling bases of a joint, so the cast has to go through
// the whole object and may change the address. A null pointer gives null.
JointObject* jointObjectOf(PhysicsJoint* joint) {
    return dynamic_cast<JointObject*>(joint);
}

void releaseJointObject(PhysicsJoint* joint) {
    // A null joint, or one without the common part, is ignored. Otherwise the pointer is dead
    // after destroy, so the caller must take the joint out of its list.
    if (JointObject* object = jointObjectOf(joint)) {
        object->destroy(true);
    }
}

} // namespace vireo::physicssdk
