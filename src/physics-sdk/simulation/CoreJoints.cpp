// The common frame of the solver-side joint classes: their world quantities, the row filling every class
// shares, the calls into the low level (replaceable by tests) and the scene core's constructor of the
// classes by creation slot.

#include "physics-sdk/simulation/CoreJoints.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// The rotation error's components are clamped to this range before they are scaled (the fixed joint).
constexpr float kCoreJointRotationClamp = 0.5f;
// The factor that turns a rotation's vector part (half the angle for small angles) into the rows' error:
// -2, since a row measures body 0 against body 1 and the rotation is body 1's against body 0.
constexpr float kCoreJointAngularErrorFactor = -2.0f;

// The descriptor is handed over as a run of 32-bit words, so its layout must match the low level's
// constraint descriptor word for word. beginSolverJoint depends on the same match when it copies
// the defaults in.
LowLevelHandle coreJointsCreateSolverJoint(LowLevelHandle scene,
                                           const LowLevelSixAxisJointDescriptor& joint) {
    return lowLevelCreateConstraintC(scene, reinterpret_cast<const uint32_t*>(&joint));
}

void coreJointsReleaseSolverJoint(LowLevelHandle joint) {
    lowLevelReleaseConstraintC(joint);
}

// The entries are matched by position, so their order must follow the members of JointSolverCalls.
const JointSolverCalls g_lowLevelJointSolverCalls = {
    &createConstraintRow,    &releaseConstraintRow,        &setConstraintRowValue,
    &setConstraintRowVector, &coreJointsCreateSolverJoint, &coreJointsReleaseSolverJoint,
};

// One table serves the joints of all scenes. It is never null, since the setter puts the low-level
// table in place of a null argument, and callers can therefore use it unchecked.
const JointSolverCalls* g_jointSolverCalls = &g_lowLevelJointSolverCalls;

} // namespace

// Only the pointer is kept, so the table must outlive its use. A handle is released through the
// table installed at that moment, not the one that created it, so switch tables only while no rows
// exist.
void setJointSolverCalls(const JointSolverCalls* calls) {
    g_jointSolverCalls = calls != nullptr ? calls : &g_lowLevelJointSolverCalls;
}

const JointSolverCalls& getJointSolverCalls() {
    return *g_jointSolverCalls;
}

// Returns the low-level table whatever is installed, so a replacement can borrow entries from it.
const JointSolverCalls& lowLevelJointSolverCalls() {
    return g_lowLevelJointSolverCalls;
}

// ---- body helpers ----

Quaternion coreJointOrientation(const RigidBodyCore* body) {
    // A missing body stands for the world: the identity rotation here and the origin in
    // coreJointPosition make its frame the world frame.
    return body != nullptr ? body->massPose.rotation : Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
}

Vector3 coreJointPosition(const RigidBodyCore* body) {
    return body != nullptr ? body->massPose.position : Vector3{0.0f, 0.0f, 0.0f};
}

// Turns a rotation given in the frame body's space into a world-space error vector for the angular
// rows. The quaternion is taken by value because its sign may be flipped.
Vector3 coreJointRotationError(Quaternion q, const RigidBodyCore* frameBody, bool clamp) {
    // A quaternion and its negative are the same rotation, and a non-negative w picks the shorter
    // way round. For example (0, 0, -0.1, -0.995) becomes (0, 0, 0.1, 0.995).
    if (q.w < 0.0f) {
        q.set(-q.x, -q.y, -q.z, -q.w);
    }
    Vector3 v = dirToWorld(frameBody, Vector3{q.x, q.y, q.z});
    if (clamp) {
        for (int i = 0; i < 3; ++i) {
            float& c = *v.componentAt(i);
            // Each world component is clamped separately and before scaling, which limits the
            // final error to 1 either way: 0.7 is cut to 0.5 and leaves as -1.0.
            c = c > kCoreJointRotationClamp ? kCoreJointRotationClamp : c;
            c = c < -kCoreJointRotationClamp ? -kCoreJointRotationClamp : c;
        }
    }
    // For a turn of 0.2 radians about x the vector part is about 0.0998, so the error comes out
    // near -0.2, almost the full angle with its sign reversed.
    return v.scaleInPlace(kCoreJointAngularErrorFactor);
}

// ---- the common frame ----

CoreJointKind::CoreJointKind(const JointCoreDescriptor& descriptor, int32_t type, LowLevelHandle* handles,
                             uint32_t handleCount, uint32_t solverJointCount)
    : JointCore(descriptor), jointType(type) {
    // The handles are the class's own members, null from their initialisers.
    rows = handles;
    // The derived class's handle array is not initialised until this constructor has returned, so
    // only its address may be kept here and nothing may be read through it.
    rowCapacity = handleCount;
    // Handles below this index are solver joints and the rest are plain rows. With three handles
    // and one solver joint, index 0 is the solver joint and 1 and 2 are rows.
    firstPlainRow = solverJointCount;
}

CoreJointKind::~CoreJointKind() {
    // Each class's destructor released its handles already; the limit planes' rows go with the base.
    rows = nullptr;
    // The array belonged to the derived part, which is already destroyed. A zero capacity keeps
    // any later loop over the handles from reaching it.
    rowCapacity = 0;
    firstPlainRow = 0;
}

// The two handle types need different release calls, so the index is compared with firstPlainRow.
// Each release clears its handle, and a second pass over them does nothing.
void CoreJointKind::releaseRows() {
    for (uint32_t i = 0; i < rowCapacity; ++i) {
        if (i < firstPlainRow) {
            releaseSolverJoint(rows[i]);
        } else {
            releaseRow(rows[i]);
        }
    }
    releaseLimitPlaneRows();
}

// Masking with 1 keeps the index to the joint's two bodies; the other frame helpers do the same.
Vector3 CoreJointKind::worldAnchor(uint32_t i) const {
    return toWorld(bodies[i & 1], anchorInMass[i & 1]);
}

Vector3 CoreJointKind::worldJointAxis(uint32_t i) const {
    return dirToWorld(bodies[i & 1], axis2[i & 1]);
}

Vector3 CoreJointKind::worldNormalAxis(uint32_t i) const {
    return dirToWorld(bodies[i & 1], axis0[i & 1]);
}

Vector3 CoreJointKind::worldBinormalAxis(uint32_t i) const {
    return dirToWorld(bodies[i & 1], binormalAxisOf(i));
}

// The joint stores this axis negated, so it is flipped back here, still in the body's own frame.
Vector3 CoreJointKind::binormalAxisOf(uint32_t i) const {
    Vector3 out;
    return negAxis1[i & 1].negatedInto(out);
}

// The result is in the body's own frame, not the world's. The joint axis and the normal must be
// perpendicular unit vectors, otherwise the matrix is not a rotation and the quaternion means
// nothing.
Quaternion CoreJointKind::frameQuaternion(uint32_t i) const {
    // The row-major matrix whose columns are the joint axis, the normal and their cross product.
    const Vector3& axis = axis2[i & 1];
    const Vector3& normal = axis0[i & 1];
    Vector3 third;
    axis.crossInto(third, normal);
    Matrix3x3 m;
    const Vector3 columns[3] = {axis, normal, third};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // Storage is row-major, so element 2 of column 1 goes to index 3 * 2 + 1 = 7.
            m.m[3 * row + column] = columns[column][row];
        }
    }
    Quaternion q;
    Quaternion::fromMatrix3x3(q, m);
    return q;
}

// Handle 0 tells the low level that this side of the constraint has no body.
LowLevelHandle CoreJointKind::bodyHandle(const RigidBodyCore* body) {
    return body != nullptr ? body->lowLevelBody : 0;
}

void CoreJointKind::beginRow(ConstraintRowDescriptor& row, uint32_t kind, const RigidBodyCore* first,
                             const RigidBodyCore* second) const {
    // The defaults must come first, since they would wipe out anything set earlier. Callers fill
    // in axes, points and bounds after beginRow returns.
    initConstraintRowDescriptor(row);
    row.setKind(kind);
    row.setBodies(bodyHandle(first), bodyHandle(second));
    // Both factors stay at 1 when there is no scene to ask; a missing body is looked up as
    // dominance group 0.
    float dominance[2] = {1.0f, 1.0f};
    if (scene != nullptr) {
        scene->getDominancePair(first != nullptr ? first->dominanceGroup : 0,
                                second != nullptr ? second->dominanceGroup : 0, dominance);
    }
    row.setDominance(dominance[0], dominance[1]);
}

void CoreJointKind::beginSolverJoint(LowLevelSixAxisJointDescriptor& joint) const {
    uint32_t words[kConstraintCDescriptorWords];
    lowLevelInitConstraintCDescriptor(words);
    // The low level writes its defaults into a word array, which is then copied over the whole
    // descriptor. The bodies and dominance factors must therefore be set after this copy.
    std::memcpy(&joint, words, sizeof(joint));
    joint.body0 = bodyHandle(bodies[0]);
    joint.body1 = bodyHandle(bodies[1]);
    float dominance[2] = {1.0f, 1.0f};
    if (scene != nullptr) {
        scene->getDominancePair(bodies[0] != nullptr ? bodies[0]->dominanceGroup : 0,
                                bodies[1] != nullptr ? bodies[1]->dominanceGroup : 0, dominance);
    }
    joint.bodyFactor0 = dominance[0];
    joint.bodyFactor1 = dominance[1];
}

// Limits the row's impulse equally in both directions, by the joint's maximum force for a linear
// row and its maximum torque for an angular one.
void CoreJointKind::setBreakBounds(ConstraintRowDescriptor& row, bool linear) const {
    const float limit = linear ? maxForce : maxTorque;
    row.setImpulseBounds(-limit, limit);
    // The first flag is set only for a finite limit. A maximum force of 500 gives bounds of -500
    // to 500 with the flag at 1, while an unlimited joint leaves it at 0.
    row.setFlags(limit < kUnlimitedValue ? 1u : 0u, 0u);
}

bool CoreJointKind::createRow(LowLevelHandle& handle, const ConstraintRowDescriptor& row) {
    if (scene == nullptr) {
        return false;
    }
    // The old handle value is overwritten, so a row still held there must be released first. A
    // failed creation leaves 0, which releaseRow skips.
    handle = getJointSolverCalls().createRow(scene->getLowLevelScene(), row);
    return handle != 0;
}

// Works as createRow does, but its handle must be given back through releaseSolverJoint; the
// slot's position relative to firstPlainRow has to agree with that.
bool CoreJointKind::createSolverJoint(LowLevelHandle& handle, const LowLevelSixAxisJointDescriptor& joint) {
    if (scene == nullptr) {
        return false;
    }
    handle = getJointSolverCalls().createSolverJoint(scene->getLowLevelScene(), joint);
    return handle != 0;
}

void CoreJointKind::keepAwakeBodiesAwake() {
    for (RigidBodyCore* body : bodies) {
        // Only bodies that are already awake get a fresh wake counter. Sleeping bodies are left
        // asleep, and kinematic ones are passed over.
        if (body != nullptr && !body->isKinematic() && body->isAwake()) {
            body->wakeUp(kDefaultWakeCounter);
        }
    }
}

// The handle is taken by reference and zeroed, so releasing it again has no effect.
void CoreJointKind::releaseRow(LowLevelHandle& handle) {
    if (handle != 0) {
        getJointSolverCalls().releaseRow(handle);
        handle = 0;
    }
}

void CoreJointKind::releaseSolverJoint(LowLevelHandle& handle) {
    if (handle != 0) {
        getJointSolverCalls().releaseSolverJoint(handle);
        handle = 0;
    }
}

void CoreJointKind::setRowScalar(LowLevelHandle handle, uint32_t index, float value) {
    getJointSolverCalls().setRowScalar(handle, index, value);
}

void CoreJointKind::setRowVector(LowLevelHandle handle, uint32_t index, const Vector3& value) {
    getJointSolverCalls().setRowVector(handle, index, value);
}

void CoreJointKind::buildRows(float dt) {
    // The rate is stored before update runs, because the error setters multiply by it. A step of
    // 1/60 s gives 60; a zero or negative step gives 0, which avoids the division and drops the
    // error correction.
    stepRate = dt > 0.0f ? 1.0f / dt : 0.0f;
    update();
}

void CoreJointKind::setRowError(LowLevelHandle handle, float error) const {
    // Multiplying by the step rate turns a position error into the speed that would remove it in
    // one step: 0.01 at 60 steps per second becomes 0.6.
    setRowScalar(handle, kRowValuePositionError, error * stepRate);
}

void CoreJointKind::setRecordError(ConstraintRowDescriptor& row, float error) const {
    // The same scaling as setRowError, applied to a descriptor before its row exists, so a new row
    // starts with the correction an updated one would get.
    row.setValue(error * stepRate);
}

// Refreshes an existing row in place. Nothing is negated here, so the caller must pass the second
// direction with the sign it wants for body 1.
void CoreJointKind::updateLinearRow(LowLevelHandle handle, float error, const Vector3& direction0,
                                    const Vector3& direction1, const Vector3& point0,
                                    const Vector3& point1) const {
    setRowError(handle, error);
    setRowVector(handle, kRowVectorAxis0, direction0);
    setRowVector(handle, kRowVectorAxis1, direction1);
    setRowVector(handle, kRowVectorPoint0, point0);
    setRowVector(handle, kRowVectorPoint1, point1);
}

// ---- the kind constructor ----

namespace {

template <typename T, typename... Arguments>
JointCore* coreJointsMake(uint32_t slot, Arguments&&... arguments) {
    // The slot selects the memory tag. The arguments are passed on as lvalues, so nothing is moved
    // out of them.
    return sdkNew<T>(kJointCreationSlotTags[slot], arguments...);
}

// The type's own record, or its defaults without one.
template <typename T> T coreJointsRecord(const void* kindRecord) {
    // The record is returned by value and lives only until the joint is constructed, so a joint
    // class must copy what it wants to keep.
    return kindRecord != nullptr ? *static_cast<const T*>(kindRecord) : T{};
}

JointCore* coreJointsConstruct(uint32_t slot, const JointCoreDescriptor& descriptor, const void* kindRecord) {
    // The slot indexes the table unchecked and must be in range. The record carries no type of its
    // own, so it has to be the one belonging to this slot's joint type, or null.
    switch (kJointTypeOfCreationSlot[slot]) {
    case kJointTypeSlider:
        return coreJointsMake<SliderCoreJoint>(slot, descriptor);
    case kJointTypeHinge: {
        // The defaults are a local that lasts until the return, long enough for the constructor to
        // read them through the pointer.
        const HingeCoreDescriptor defaults;
        const auto* hinge =
            kindRecord != nullptr ? static_cast<const HingeCoreDescriptor*>(kindRecord) : &defaults;
        return coreJointsMake<HingeCoreJoint>(slot, descriptor, *hinge);
    }
    case kJointTypeCylindrical:
        return coreJointsMake<CylindricalCoreJoint>(slot, descriptor);
    case kJointTypePointOnLine:
        return coreJointsMake<PointOnLineCoreJoint>(slot, descriptor);
    case kJointTypePointInPlane:
        return coreJointsMake<PointInPlaneCoreJoint>(slot, descriptor);
    case kJointTypeDistance: {
        const DistanceCoreDescriptor defaults;
        const auto* distance =
            kindRecord != nullptr ? static_cast<const DistanceCoreDescriptor*>(kindRecord) : &defaults;
        return coreJointsMake<DistanceCoreJoint>(slot, descriptor, *distance);
    }
    case kJointTypeFixed:
        return coreJointsMake<FixedCoreJoint>(slot, descriptor);
    case kJointTypeSixAxis:
        return coreJointsMake<SixAxisCoreJoint>(slot, descriptor,
                                                coreJointsRecord<SixAxisCoreDescriptor>(kindRecord));
    case kJointTypeSpherical:
        return coreJointsMake<SphericalCoreJoint>(slot, descriptor,
                                                  coreJointsRecord<SphericalCoreDescriptor>(kindRecord));
    case kJointTypePulley:
        return coreJointsMake<PulleyCoreJoint>(slot, descriptor,
                                               coreJointsRecord<PulleyCoreDescriptor>(kindRecord));
    default:
        // Types without a class of their own here become a JointKind. The slot is passed twice,
        // once for the memory tag and once to the constructor, and the record goes through
        // untouched, null included.
        return coreJointsMake<JointKind>(slot, slot, descriptor, kindRecord);
    }
}

} // namespace

// The factory function is private to this source, and this registration is the only way to reach
// it, so it must run before the first joint of these classes is created.
void installSimulationJointKinds() {
    setJointKindConstructor(&coreJointsConstruct);
}

} // namespace vireo::physicssdk
