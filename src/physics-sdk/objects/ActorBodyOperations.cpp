// The body operations of the actor object: mass and inertia, the mass frame, damping, velocities,
// momenta, forces, sleep, body flags, kinematic moves and the per-body thresholds.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vireo::physicssdk::api {

namespace {

// Reads and changes the body behind an actor, which may have none. A change takes the scene write
// lock, checks for a body and for allowed arguments, and only then touches the body; most do this
// by handing a small lambda to a shared helper template. Reads take no lock here and give a
// neutral value when there is no body. The body holds mass and inertia inverted and several speeds
// squared, so setters and getters convert in opposite directions. Many changes also send the new
// value to the remote debugger, wake the body or mark the actor as changed.
constexpr const char* kBodyParamMass = "mass";
constexpr const char* kBodyParamLinearDamping = "linearDamping";
constexpr const char* kBodyParamAngularDamping = "angularDamping";
constexpr const char* kBodyParamAngularSpeedLimit = "maxAngularVelocity";
constexpr const char* kBodyParamMotionThreshold = "motionThreshold";
constexpr const char* kBodyParamSolverPasses = "solverIterationCount";
constexpr const char* kBodyParamReportThreshold = "reportThreshold";
constexpr const char* kBodyParamRestLinearSpeed = "sleepLinearVelocity";
constexpr const char* kBodyParamRestAngularSpeed = "sleepAngularVelocity";
constexpr const char* kBodyParamRestEnergy = "sleepEnergyThreshold";
constexpr const char* kBodyParamKinematic = "kinematic";
constexpr const char* kBodyNotDynamic = "the actor has no body";
constexpr const char* kBodyKinematic = "the body is kinematic";
constexpr const char* kBodyNotKinematic = "the body is not kinematic";

// Supplies the SDK-wide defaults that the rest threshold setters use for negative input. With no
// SDK root the default is 0, so callers need no null check of their own.
float bodySdkParameter(uint32_t id) {
    const SdkRoot* root = getSdkCore();
    return root != nullptr ? root->getParameter(id) : 0.0f;
}

Matrix3x3 bodyMatrixOf(const Quaternion& q) {
    Matrix3x3 m;
    m.fromQuaternion(q);
    return m;
}

// The body's mass frame orientation as a matrix, and its inverse principal inertia.
Matrix3x3 bodyMassFrameRotation(const BodyCoreInterface& body) {
    Quaternion q;
    body.getMassFrameOrientation(q);
    return bodyMatrixOf(q);
}

Vector3 bodyInverseInertia(const BodyCoreInterface& body) {
    Vector3 inverse;
    body.getInverseInertia(inverse);
    return inverse;
}

Quaternion bodyQuaternionOf(const Matrix3x3& m) {
    Quaternion q;
    quaternionFromRotation(q, m);
    return q;
}

// R diag(d) R transposed.
Matrix3x3 bodyRotatedDiagonal(const Matrix3x3& r, const Vector3& d) {
    // Matrices are row-major, so r.m[3 * i + k] is row i, column k. Entry (i, j) sums r(i,k) *
    // d(k) * r(j,k), which avoids building the transposed matrix. With a quarter turn about z and
    // d = (1, 2, 3), the result is diagonal (2, 1, 3): the x and y moments change places.
    const float diagonal[3] = {d.x, d.y, d.z};
    Matrix3x3 out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += r.m[3 * i + k] * diagonal[k] * r.m[3 * j + k];
            }
            out.m[3 * i + j] = sum;
        }
    }
    return out;
}

Vector3 bodyTimes(const Matrix3x3& m, const Vector3& v) {
    Vector3 out;
    m.transformInto(v, out);
    return out;
}

// R transposed times v.
Vector3 bodyTransposeTimes(const Matrix3x3& r, const Vector3& v) {
    // Walks the columns of r instead of its rows. For a pure rotation the transpose is the
    // inverse, so this takes a world direction back into the rotated frame without inverting a
    // matrix.
    return Vector3{r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
                   r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

// R transposed times M.
Matrix3x3 bodyTransposeTimes(const Matrix3x3& r, const Matrix3x3& m) {
    Matrix3x3 out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Column i of r against column j of m. With two rotations this gives the second one as
            // seen from the frame of the first.
            out.m[3 * i + j] = r.m[i] * m.m[j] + r.m[3 + i] * m.m[3 + j] + r.m[6 + i] * m.m[6 + j];
        }
    }
    return out;
}

// Expansion along the first row. For a matrix built by bodyRotatedDiagonal from a rotation, the
// result is the product of the three diagonal values, whatever the rotation is.
float bodyDeterminant(const Matrix3x3& m) {
    const float* a = m.m;
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

Vector3 bodyCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Limits value to the range -bound to bound, so bound must not be negative. A NaN fails both
// comparisons and comes back unchanged.
float bodyClamp(float value, float bound) {
    return value < -bound ? -bound : (value > bound ? bound : value);
}

// The range of a checked body setter: finite and at least 0.
bool bodyNotNegative(float value) {
    // The comparison alone would let positive infinity through, which is why finiteness is tested
    // as well.
    return isFiniteValue(value) && value >= 0.0f;
}

Matrix3x4 bodyIdentityPose() {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.setZero();
    return pose;
}

} // namespace

// Opens a checked body operation: the lock, then (dynamic) a body, or returns.
#define VIREO_ACTOR_BODY_OPERATION(guard, operation)                                                         \
    VIREO_SCENE_WRITE_GUARD(guard, *this, operation);                                                        \
    if (!guard.isLocked()) {                                                                                 \
        return;                                                                                              \
    }

// ---- the checked body operations ----

namespace {

// The three overloads give the result of a read on an actor without a body, picked by the type of
// the output. They stand before readBodyInto because that template calls them by unqualified name.
void bodyFallback(Vector3& out) {
    out.setZero();
}

// Identity rather than zero, so a caller that asked for an orientation still gets a valid
// rotation. The inertia matrix getters share this fallback.
void bodyFallback(Matrix3x3& out) {
    out.setIdentity();
}

void bodyFallback(Matrix3x4& out) {
    out = bodyIdentityPose();
}

} // namespace

// Runs change under the lock with m_core.body known to be non-null, so the lambdas use it
// unchecked. A missing body is reported before a bad argument. The caller works out accepted from
// the arguments before the lock is taken; refusal may be null only when accepted is true, as in
// setters that check their value inside the lambda or not at all.
template <class Change>
void ActorObject::changeBody(const char* operation, bool accepted, const char* refusal,
                             const Change& change) {
    VIREO_ACTOR_BODY_OPERATION(guard, operation);
    if (m_core.body == nullptr) {
        refuseStatic(operation);
        return;
    }
    if (!accepted) {
        VIREO_REFUSE_ARGUMENT(operation, refusal);
        return;
    }
    change();
}

// Same as changeBody with the two checks swapped, which decides the error when both fail: a
// damping of -1 on an actor without a body is reported as a bad argument here, not as a static
// actor.
template <class Change>
void ActorObject::changeBodyValueFirst(const char* operation, bool accepted, const char* refusal,
                                       const Change& change) {
    VIREO_ACTOR_BODY_OPERATION(guard, operation);
    if (!accepted) {
        VIREO_REFUSE_ARGUMENT(operation, refusal);
        return;
    }
    if (m_core.body == nullptr) {
        refuseStatic(operation);
        return;
    }
    change();
}

// For changes that make sense only on a body moved by the simulation: both a missing body and a
// kinematic one are refused before change runs.
template <class Change> void ActorObject::changeMovingBody(const char* operation, const Change& change) {
    VIREO_ACTOR_BODY_OPERATION(guard, operation);
    if (refuseUnlessMoving(operation)) {
        return;
    }
    change();
}

// The result is inverted compared with a usual check: true means the operation was refused and
// reported, and the caller must return at once. False guarantees a body that is not kinematic.
bool ActorObject::refuseUnlessMoving(const char* operation) const {
    if (m_core.body != nullptr && !isKinematic()) {
        return false;
    }
    VIREO_REFUSE_ARGUMENT(operation, m_core.body == nullptr ? kBodyNotDynamic : kBodyKinematic);
    return true;
}

// The counterpart of changeMovingBody, for moves that only a kinematic body accepts. An actor
// without a body is refused by the same test, and only the message tells the two cases apart.
template <class Change> void ActorObject::changeKinematicBody(const char* operation, const Change& change) {
    VIREO_ACTOR_BODY_OPERATION(guard, operation);
    if (!isKinematic()) {
        VIREO_REFUSE_ARGUMENT(operation, m_core.body == nullptr ? kBodyNotDynamic : kBodyNotKinematic);
        return;
    }
    change();
}

// Set is a pointer to a setter of the body interface, fixed at compile time, so one template
// serves each threshold. The value is stored first, then sent to the debugger, then the actor is
// marked with the given change bit.
template <auto Set>
void ActorObject::setBodyThreshold(const char* operation, float value, const char* name, uint32_t change) {
    changeBody(operation, bodyNotNegative(value), "the threshold must be at least 0", [&] {
        (m_core.body->*Set)(value);
        sendFloat(value, name, kActorDebugGroupValues);
        markActorChanged(change);
    });
}

// Unlike the thresholds, damping is checked before the body and sets no change mark on the actor.
template <auto Set> void ActorObject::setBodyDamping(const char* operation, float value, const char* name) {
    changeBodyValueFirst(operation, bodyNotNegative(value), "the damping must be at least 0", [&] {
        (m_core.body->*Set)(value);
        sendFloat(value, name, kActorDebugGroupValues);
    });
}

// Without a body the result is a value-initialised Value, which is 0 for the float and integer
// getters.
template <class Value, auto Get> Value ActorObject::getBodyValue(const char* operation) const {
    return readBody<Value>(operation, Value{}, [&] { return (m_core.body->*Get)(); });
}

// Takes no lock itself. The read callback runs only when a body exists, so it may dereference
// m_core.body; otherwise the missing body is reported and the fallback returned.
template <class Value, class Read>
Value ActorObject::readBody(const char* operation, Value fallback, const Read& read) const {
    if (m_core.body == nullptr) {
        refuseStatic(operation);
        return fallback;
    }
    return read();
}

// For results written into a caller's object. The read callback must fill out itself, since
// nothing is written to it beforehand; out is then returned so that calls can be chained.
template <class Value, class Read>
Value& ActorObject::readBodyInto(const char* operation, Value& out, const Read& read) const {
    if (m_core.body == nullptr) {
        refuseStatic(operation);
        bodyFallback(out);
        return out;
    }
    read();
    return out;
}

// ---- mass and inertia ----

void ActorObject::setMass(float mass) {
    // The value is checked inside the lambda, after the body check, because the refusal text
    // includes the rejected number: a mass of -2 reports "the mass -2 must be above 0".
    changeBody("PhysicsActor::setMass", true, nullptr, [&] {
        // Written as a negated "is valid" test so that NaN is refused too. Zero must be kept out
        // because the next step divides by the mass.
        if (!(isFiniteValue(mass) && mass > 0.0f)) {
            char message[64];
            std::snprintf(message, sizeof(message), "the mass %g must be above 0", static_cast<double>(mass));
            VIREO_REFUSE_ARGUMENT("PhysicsActor::setMass", message);
            return;
        }
        // The body keeps the inverse, so a mass of 4 is stored as 0.25, while the debugger
        // receives the mass itself.
        m_core.body->setInverseMass(1.0f / mass);
        sendFloat(mass, kBodyParamMass, kActorDebugGroupValues);
    });
}

// Unlike most getters this reports nothing when there is no body; it just answers 0.
float ActorObject::getMass() const {
    return m_core.body != nullptr ? 1.0f / m_core.body->getInverseMass() : 0.0f;
}

void ActorObject::setPrincipalInertia(const Vector3& inertia) {
    changeBody("PhysicsActor::setPrincipalInertia", true, nullptr, [&] {
        // The moments are stored inverted per axis of the mass frame. getPrincipalInertia applies
        // the same reciprocalOrZero once more to get them back.
        m_core.body->setInverseInertia(reciprocalOrZero(inertia));
        sendMassFrame();
    });
}

Vector3& ActorObject::getPrincipalInertia(Vector3& out) const {
    return readBodyInto("PhysicsActor::getPrincipalInertia", out,
                        [&] { out = reciprocalOrZero(bodyInverseInertia(*m_core.body)); });
}

Matrix3x3& ActorObject::getWorldInertiaMatrix(Matrix3x3& out) const {
    return readBodyInto("PhysicsActor::getWorldInertiaMatrix", out, [&] {
        Vector3 inertia;
        // The body was already checked by readBodyInto, so this nested call cannot report a second
        // refusal.
        getPrincipalInertia(inertia);
        // The principal moments hold along the axes of the mass frame only; rotating the diagonal
        // on both sides expresses them along the world axes.
        out = bodyRotatedDiagonal(m_core.getMassFrameWorldOrientation(), inertia);
    });
}

Matrix3x3& ActorObject::getWorldInertiaMatrixInverse(Matrix3x3& out) const {
    return readBodyInto("PhysicsActor::getWorldInertiaMatrixInverse", out, [&] {
        // The inverse of R D R transposed is R times the inverse of D times R transposed for a
        // rotation R, so the stored inverse moments can be used directly and no matrix is
        // inverted.
        out = bodyRotatedDiagonal(m_core.getMassFrameWorldOrientation(), bodyInverseInertia(*m_core.body));
    });
}

// Sets mass, inertia and mass frame together, from either a density or a total mass. Every refusal
// returns before the body is changed, so a failed call leaves the old mass properties in place.
bool ActorObject::computeMassFromShapes(float density, float totalMass) {
    static constexpr const char* kOperation = "PhysicsActor::computeMassFromShapes";
    VIREO_SCENE_WRITE_GUARD(guard, *this, kOperation);
    if (!guard.isLocked()) {
        return false;
    }
    if (!bodyNotNegative(density) || !bodyNotNegative(totalMass)) {
        return VIREO_REFUSE_ARGUMENT(kOperation, "the density and the total mass must be at least 0");
    }
    BodyCoreInterface* body = m_core.body;
    if (body == nullptr) {
        return refuseStatic(kOperation);
    }
    // Without shapes there is no volume to apply a density to, so only a total mass can work. This
    // is tested before the "exactly one" rule so that the caller gets the more specific message.
    const bool shapeless = m_core.getShapeCount() == 0;
    if (shapeless && !(totalMass > 0.0f)) {
        return VIREO_REFUSE_ARGUMENT(kOperation, "an actor without shapes needs a total mass above 0");
    }
    // The two comparisons are equal when both values are zero or both are non-zero, and either
    // case is refused. Density 1000 with total mass 0 gives false against true and passes; 1000
    // with 5 gives false against false and is refused.
    if ((density == 0.0f) == (totalMass == 0.0f)) {
        return VIREO_REFUSE_ARGUMENT(kOperation,
                                     "exactly one of the density and the total mass must be given");
    }
    if (shapeless) {
        body->setInverseMass(1.0f / totalMass);
        // With no geometry to derive a distribution from, the body gets a unit inverse moment on
        // each axis, and its mass frame coincides with the actor's own frame.
        body->setInverseInertia(Vector3{1.0f, 1.0f, 1.0f});
        Quaternion identity;
        identity.setIdentity();
        body->setMassFrame(Vector3{0.0f, 0.0f, 0.0f}, identity);
    } else {
        // Starts as the total mass, which is 0 when a density was given. After the call it is read
        // again as the resulting mass, so the division below relies on the two failure results
        // having been handled first.
        float mass = totalMass;
        Matrix3x4 massFrame = bodyIdentityPose();
        Vector3 moments;
        const int32_t result = m_core.computeMassFromShapes(
            density, mass, massFrame, moments, (m_core.actorFlags & kActorFlagInertiaAboutOrigin) != 0);
        if (result == kMassFromShapesShapeFailed) {
            return VIREO_REFUSE_ARGUMENT(kOperation, "a shape of the actor cannot give its mass properties");
        }
        if (result == kMassFromShapesNoMass) {
            return VIREO_REFUSE_ARGUMENT(kOperation, "the actor's shapes have no mass");
        }
        body->setInverseMass(1.0f / mass);
        body->setInverseInertia(reciprocalOrZero(moments));
        body->setMassFrame(massFrame.translation, unitQuaternionOf(massFrame.rotation));
    }
    // The connection is tested once here, and the values are sent last so that they are the ones
    // the body now holds.
    if (objectDebuggerLink()->isConnected()) {
        sendMassFrame();
        sendFloat(getMass(), kBodyParamMass, kActorDebugGroupValues);
    }
    return true;
}

// ---- the mass frame ----

void ActorObject::applyMassFrame(const char* operation, const Vector3* position,
                                 const Quaternion* orientation) {
    // Shared by the setters that change the mass frame relative to the actor. A null position or
    // orientation means that part stays as it is; at least one must be given, because the last
    // branch dereferences orientation without a test. The body is woken since its centre of mass
    // or inertia axes may have changed.
    VIREO_ACTOR_BODY_OPERATION(guard, operation);
    BodyCoreInterface* body = m_core.body;
    if (body == nullptr) {
        refuseStatic(operation);
        return;
    }
    if (position != nullptr && orientation != nullptr) {
        body->setMassFrame(*position, *orientation);
    } else if (position != nullptr) {
        body->setMassFramePosition(*position);
    } else {
        body->setMassFrameOrientation(*orientation);
    }
    m_core.wakeUp();
    sendMassFrame();
}

void ActorObject::setCentreOfMassFrame(const Matrix3x4& pose) {
    const Quaternion q = bodyQuaternionOf(pose.rotation);
    applyMassFrame("PhysicsActor::setCentreOfMassFrame", &pose.translation, &q);
}

void ActorObject::setCentreOfMassLocalPosition(const Vector3& position) {
    applyMassFrame("PhysicsActor::setCentreOfMassLocalPosition", &position, nullptr);
}

void ActorObject::setCentreOfMassLocalOrientation(const Matrix3x3& orientation) {
    const Quaternion q = bodyQuaternionOf(orientation);
    applyMassFrame("PhysicsActor::setCentreOfMassLocalOrientation", nullptr, &q);
}

void ActorObject::setCentreOfMassFromWorldPose(const Matrix3x4& pose) {
    Matrix3x4 actorPose;
    Matrix3x4 inverse;
    Matrix3x4 local;
    m_core.getWorldPose(actorPose);
    // Brings the world pose into actor space by composing the inverse actor pose with it. The
    // actor stays where it is and only the local mass frame changes, in contrast to
    // setCentreOfMassWorldPose.
    invertPose(inverse, actorPose);
    composePoses(local, inverse, pose);
    const Quaternion q = bodyQuaternionOf(local.rotation);
    applyMassFrame("PhysicsActor::setCentreOfMassFromWorldPose", &local.translation, &q);
}

void ActorObject::setCentreOfMassFromWorldPosition(const Vector3& position) {
    Matrix3x4 actorPose;
    m_core.getWorldPose(actorPose);
    // Subtract the actor's position, then undo its rotation. For an actor at (10, 0, 0) turned a
    // quarter about z, the world position (10, 2, 0) gives the offset (0, 2, 0) and the local
    // position (2, 0, 0).
    const Vector3 offset{position.x - actorPose.translation.x, position.y - actorPose.translation.y,
                         position.z - actorPose.translation.z};
    const Vector3 local = bodyTransposeTimes(actorPose.rotation, offset);
    applyMassFrame("PhysicsActor::setCentreOfMassFromWorldPosition", &local, nullptr);
}

void ActorObject::setCentreOfMassFromWorldOrientation(const Matrix3x3& orientation) {
    Matrix3x4 actorPose;
    m_core.getWorldPose(actorPose);
    // Removes the actor's own rotation from the world orientation; what remains is the orientation
    // relative to the actor.
    const Quaternion q = bodyQuaternionOf(bodyTransposeTimes(actorPose.rotation, orientation));
    applyMassFrame("PhysicsActor::setCentreOfMassFromWorldOrientation", nullptr, &q);
}

// Does not look at the body itself: each caller must have passed refuseUnlessMoving first. The
// target goes to placeMassFrame as a world pose instead of being converted to a local mass frame.
void ActorObject::applyMassFrameWorld(const char* operation, const Matrix3x4& massFrameWorldPose) {
    VIREO_ACTOR_BODY_OPERATION(guard, operation);
    m_core.placeMassFrame(massFrameWorldPose);
    m_core.wakeUp();
    sendMassFrame();
}

void ActorObject::setCentreOfMassWorldPose(const Matrix3x4& pose) {
    static constexpr const char* kOperation = "PhysicsActor::setCentreOfMassWorldPose";
    if (refuseUnlessMoving(kOperation)) {
        return;
    }
    applyMassFrameWorld(kOperation, pose);
}

void ActorObject::setCentreOfMassWorldPosition(const Vector3& position) {
    static constexpr const char* kOperation = "PhysicsActor::setCentreOfMassWorldPosition";
    if (refuseUnlessMoving(kOperation)) {
        return;
    }
    // placeMassFrame takes a whole pose, so the current world orientation of the mass frame is
    // filled in to change the position alone. The orientation setter below does the reverse.
    Matrix3x4 target;
    target.rotation = m_core.getMassFrameWorldOrientation();
    target.translation = position;
    applyMassFrameWorld(kOperation, target);
}

void ActorObject::setCentreOfMassWorldOrientation(const Matrix3x3& orientation) {
    static constexpr const char* kOperation = "PhysicsActor::setCentreOfMassWorldOrientation";
    if (refuseUnlessMoving(kOperation)) {
        return;
    }
    Matrix3x4 target;
    target.rotation = orientation;
    target.translation = m_core.getMassFrameWorldPose().translation;
    applyMassFrameWorld(kOperation, target);
}

Matrix3x4& ActorObject::getCentreOfMassFrame(Matrix3x4& out) const {
    return readBodyInto("PhysicsActor::getCentreOfMassFrame", out, [&] {
        out.rotation = bodyMassFrameRotation(*m_core.body);
        m_core.body->getMassFramePosition(out.translation);
    });
}

Vector3& ActorObject::getCentreOfMassLocalPosition(Vector3& out) const {
    return readBodyInto("PhysicsActor::getCentreOfMassLocalPosition", out,
                        [&] { m_core.body->getMassFramePosition(out); });
}

Matrix3x3& ActorObject::getCentreOfMassLocalOrientation(Matrix3x3& out) const {
    return readBodyInto("PhysicsActor::getCentreOfMassLocalOrientation", out,
                        [&] { out = bodyMassFrameRotation(*m_core.body); });
}

Matrix3x4& ActorObject::getCentreOfMassWorldPose(Matrix3x4& out) const {
    return readBodyInto("PhysicsActor::getCentreOfMassWorldPose", out,
                        [&] { out = m_core.getMassFrameWorldPose(); });
}

Vector3& ActorObject::getCentreOfMassWorldPosition(Vector3& out) const {
    return readBodyInto("PhysicsActor::getCentreOfMassWorldPosition", out,
                        [&] { out = m_core.getMassFrameWorldPose().translation; });
}

Matrix3x3& ActorObject::getCentreOfMassWorldOrientation(Matrix3x3& out) const {
    return readBodyInto("PhysicsActor::getCentreOfMassWorldOrientation", out, [&] {
        // Composes the body's orientation with the local mass frame orientation as quaternions and
        // converts to a matrix only at the end. The order matters: the actor's rotation is the
        // left factor.
        Quaternion actor;
        Quaternion frame;
        Quaternion product;
        m_core.body->getOrientation(actor);
        m_core.body->getMassFrameOrientation(frame);
        actor.multiplyInto(product, frame);
        out = bodyMatrixOf(product);
    });
}

// ---- damping, velocities and thresholds ----

void ActorObject::setLinearDamping(float damping) {
    setBodyDamping<&BodyCoreInterface::setLinearDamping>("PhysicsActor::setLinearDamping", damping,
                                                         kBodyParamLinearDamping);
}

float ActorObject::getLinearDamping() const {
    return getBodyValue<float, &BodyCoreInterface::getLinearDamping>("PhysicsActor::getLinearDamping");
}

void ActorObject::setAngularDamping(float damping) {
    setBodyDamping<&BodyCoreInterface::setAngularDamping>("PhysicsActor::setAngularDamping", damping,
                                                          kBodyParamAngularDamping);
}

float ActorObject::getAngularDamping() const {
    return getBodyValue<float, &BodyCoreInterface::getAngularDamping>("PhysicsActor::getAngularDamping");
}

void ActorObject::setLinearVelocity(const Vector3& velocity) {
    changeMovingBody("PhysicsActor::setLinearVelocity", [&] {
        m_core.body->setLinearVelocity(velocity);
        // The velocity is stored in any case, but a body is woken only when the speed reaches its
        // rest threshold. Both sides are squared, which saves a root: with a rest speed of 0.2 the
        // threshold is 0.04, so a speed of 0.1 (0.01) wakes nothing and 0.3 (0.09) does.
        if (velocity.dot(velocity) >= m_core.body->getRestLinearSpeedSquared()) {
            m_core.wakeUp();
        }
    });
}

void ActorObject::setAngularVelocity(const Vector3& velocity) {
    changeMovingBody("PhysicsActor::setAngularVelocity", [&] {
        m_core.body->setAngularVelocity(velocity);
        // The same rule as for linear velocity, against the separate angular rest threshold.
        if (velocity.dot(velocity) >= m_core.body->getRestAngularSpeedSquared()) {
            m_core.wakeUp();
        }
    });
}

Vector3& ActorObject::getLinearVelocity(Vector3& out) const {
    return readBodyInto("PhysicsActor::getLinearVelocity", out, [&] { m_core.body->getLinearVelocity(out); });
}

Vector3& ActorObject::getAngularVelocity(Vector3& out) const {
    return readBodyInto("PhysicsActor::getAngularVelocity", out,
                        [&] { m_core.body->getAngularVelocity(out); });
}

void ActorObject::setAngularSpeedLimit(float limit) {
    changeBody("PhysicsActor::setAngularSpeedLimit", true, nullptr, [&] {
        // Held squared, so a limit of 10 is stored as 100 and getAngularSpeedLimit takes the root.
        // The debugger gets the plain limit.
        m_core.body->setAngularSpeedLimitSquared(limit * limit);
        sendFloat(limit, kBodyParamAngularSpeedLimit, kActorDebugGroupValues);
    });
}

float ActorObject::getAngularSpeedLimit() const {
    return readBody<float>("PhysicsActor::getAngularSpeedLimit", 0.0f,
                           [&] { return std::sqrt(m_core.body->getAngularSpeedLimitSquared()); });
}

void ActorObject::setMotionThreshold(float threshold) {
    setBodyThreshold<&BodyCoreInterface::setMotionThreshold>("PhysicsActor::setMotionThreshold", threshold,
                                                             kBodyParamMotionThreshold,
                                                             kActorChangeMotionThreshold);
}

float ActorObject::getMotionThreshold() const {
    return getBodyValue<float, &BodyCoreInterface::getMotionThreshold>("PhysicsActor::getMotionThreshold");
}

void ActorObject::setSolverPassCount(uint32_t count) {
    // Both ends of the range are refused rather than clamped, so the previous count stays in force
    // after a bad call.
    changeBody("PhysicsActor::setSolverPassCount", !(count == 0 || count > kMaxSolverPassCount),
               "the pass count must be 1 to 255", [&] {
                   m_core.body->setSolverPassCount(count);
                   sendInteger(static_cast<int32_t>(count), kBodyParamSolverPasses, kActorDebugGroupValues);
                   markActorChanged(kActorChangeSolverPassCount);
               });
}

uint32_t ActorObject::getSolverPassCount() const {
    return getBodyValue<uint32_t, &BodyCoreInterface::getSolverPassCount>("PhysicsActor::getSolverPassCount");
}

void ActorObject::setReportThreshold(float threshold) {
    setBodyThreshold<&BodyCoreInterface::setReportThreshold>("PhysicsActor::setReportThreshold", threshold,
                                                             kBodyParamReportThreshold,
                                                             kActorChangeReportThreshold);
}

float ActorObject::getReportThreshold() const {
    return getBodyValue<float, &BodyCoreInterface::getReportThreshold>("PhysicsActor::getReportThreshold");
}

// ---- momenta and energy ----

void ActorObject::setLinearMomentum(const Vector3& momentum) {
    changeBody("PhysicsActor::setLinearMomentum", true, nullptr, [&] {
        BodyCoreInterface* body = m_core.body;
        const float inverseMass = body->getInverseMass();
        // Velocity is momentum times inverse mass: with mass 2, a momentum of 6 along x gives 0.5
        // * 6 = 3. Each component is limited on its own, so a clamped result may point in a
        // slightly different direction from the momentum.
        const Vector3 velocity{bodyClamp(momentum.x * inverseMass, kLinearMomentumVelocityBound),
                               bodyClamp(momentum.y * inverseMass, kLinearMomentumVelocityBound),
                               bodyClamp(momentum.z * inverseMass, kLinearMomentumVelocityBound)};
        body->setLinearVelocity(velocity);
        // The wake test uses the velocity the body reports after the set, not the one computed
        // above, so it follows whatever the body actually holds.
        Vector3 readBack;
        body->getLinearVelocity(readBack);
        if (readBack.dot(readBack) >= body->getRestLinearSpeedSquared()) {
            m_core.wakeUp();
        }
    });
}

void ActorObject::setAngularMomentum(const Vector3& momentum) {
    changeMovingBody("PhysicsActor::setAngularMomentum", [&] {
        BodyCoreInterface* body = m_core.body;
        Vector3 inverse;
        body->getInverseInertia(inverse);
        // The inverse inertia in world axes. Multiplying a world angular momentum by it gives the
        // angular velocity.
        const Matrix3x3 w = bodyRotatedDiagonal(m_core.getMassFrameWorldOrientation(), inverse);
        // The determinant is the product of the three inverse moments, so the bound tightens for
        // bodies that are easy to spin. Inverse moments of 2 each give 8 and a bound of
        // kLargeBound / 8; moments of 0.5 each give 0.125, and the 1.0f keeps the bound from
        // rising above kLargeBound.
        const float bound = kLargeBound / std::max(1.0f, bodyDeterminant(w));
        const Vector3 clamped{bodyClamp(momentum.x, bound), bodyClamp(momentum.y, bound),
                              bodyClamp(momentum.z, bound)};
        body->setAngularVelocity(bodyTimes(w, clamped));
        Vector3 readBack;
        body->getAngularVelocity(readBack);
        if (readBack.dot(readBack) >= body->getRestAngularSpeedSquared()) {
            m_core.wakeUp();
        }
    });
}

Vector3& ActorObject::getLinearMomentum(Vector3& out) const {
    return readBodyInto("PhysicsActor::getLinearMomentum", out, [&] {
        Vector3 velocity;
        m_core.body->getLinearVelocity(velocity);
        const float inverseMass = m_core.body->getInverseMass();
        // Dividing by the inverse mass multiplies by the mass: velocity 3 with inverse mass 0.5
        // gives 6, the reverse of setLinearMomentum.
        out.set(velocity.x / inverseMass, velocity.y / inverseMass, velocity.z / inverseMass);
    });
}

Vector3& ActorObject::getAngularMomentum(Vector3& out) const {
    return readBodyInto("PhysicsActor::getAngularMomentum", out, [&] {
        Matrix3x3 inertia;
        Vector3 velocity;
        getWorldInertiaMatrix(inertia);
        m_core.body->getAngularVelocity(velocity);
        // Both the inertia matrix and the angular velocity are in world axes here, so the product
        // is the world angular momentum.
        out = bodyTimes(inertia, velocity);
    });
}

float ActorObject::kineticEnergy() const {
    return readBody<float>("PhysicsActor::kineticEnergy", 0.0f, [&] { return m_core.kineticEnergy(); });
}

// ---- forces ----

void ActorObject::applyForce(const char* operation, const Vector3* force, const Vector3* torque,
                             const Vector3* point, int32_t mode, bool wake) {
    // The single path behind all the force and torque methods, which convert local arguments to
    // world space before calling it. Kinematic bodies are refused.
    VIREO_ACTOR_BODY_OPERATION(guard, operation);
    if (refuseUnlessMoving(operation)) {
        return;
    }
    BodyCoreInterface* body = m_core.body;
    // A point requires a force, which is dereferenced here, and torque is ignored in this branch.
    // Without a point, force or torque may be null and the pointers are handed on as they are.
    if (point != nullptr) {
        body->addForceAtPoint(*force, *point, mode);
    } else {
        body->addForceAndTorque(force, torque, mode);
    }
    // With wake false this method leaves the wake state alone, so a caller can apply a force
    // without forcing the body awake.
    if (wake) {
        m_core.wakeUp();
    }
}

void ActorObject::addForceAtPoint(const Vector3& force, const Vector3& point, int32_t mode, bool wake) {
    applyForce("PhysicsActor::addForceAtPoint", &force, nullptr, &point, mode, wake);
}

void ActorObject::addForceAtLocalPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                          bool wake) {
    // Only the point is local here; the force is taken as a world vector already.
    const Vector3 worldPoint = m_core.localToWorldPoint(point);
    applyForce("PhysicsActor::addForceAtLocalPosition", &force, nullptr, &worldPoint, mode, wake);
}

void ActorObject::addLocalForceAtPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                          bool wake) {
    const Vector3 worldForce = m_core.localToWorldDirection(force);
    applyForce("PhysicsActor::addLocalForceAtPosition", &worldForce, nullptr, &point, mode, wake);
}

void ActorObject::addLocalForceAtLocalPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                               bool wake) {
    // The two arguments need different conversions: a point depends on where the actor is, while a
    // force is a direction and must not pick up the actor's position.
    const Vector3 worldForce = m_core.localToWorldDirection(force);
    const Vector3 worldPoint = m_core.localToWorldPoint(point);
    applyForce("PhysicsActor::addLocalForceAtLocalPosition", &worldForce, nullptr, &worldPoint, mode, wake);
}

void ActorObject::addForce(const Vector3& force, int32_t mode, bool wake) {
    applyForce("PhysicsActor::addForce", &force, nullptr, nullptr, mode, wake);
}

void ActorObject::addLocalForce(const Vector3& force, int32_t mode, bool wake) {
    const Vector3 worldForce = m_core.localToWorldDirection(force);
    applyForce("PhysicsActor::addLocalForce", &worldForce, nullptr, nullptr, mode, wake);
}

void ActorObject::addTorque(const Vector3& torque, int32_t mode, bool wake) {
    applyForce("PhysicsActor::addTorque", nullptr, &torque, nullptr, mode, wake);
}

void ActorObject::addLocalTorque(const Vector3& torque, int32_t mode, bool wake) {
    const Vector3 worldTorque = m_core.localToWorldDirection(torque);
    applyForce("PhysicsActor::addLocalTorque", nullptr, &worldTorque, nullptr, mode, wake);
}

// ---- point velocities ----

Vector3& ActorObject::getVelocityAtPoint(Vector3& out, const Vector3& point) const {
    // No refusal is reported here, unlike in the getters built on readBodyInto: an actor without a
    // body simply has zero velocity at any point.
    if (m_core.body == nullptr) {
        out.setZero();
        return out;
    }
    Vector3 linear;
    Vector3 angular;
    m_core.body->getLinearVelocity(linear);
    m_core.body->getAngularVelocity(angular);
    const Vector3 centre = m_core.getMassFrameWorldPose().translation;
    // The arm starts at the centre of mass, not at the actor's origin, because the linear velocity
    // belongs to the centre of mass. With angular velocity (0, 0, 2) and an arm of (1, 0, 0), the
    // spin adds (0, 2, 0).
    const Vector3 arm{point.x - centre.x, point.y - centre.y, point.z - centre.z};
    const Vector3 spin = bodyCross(angular, arm);
    out.set(linear.x + spin.x, linear.y + spin.y, linear.z + spin.z);
    return out;
}

Vector3& ActorObject::getVelocityAtBodyPoint(Vector3& out, const Vector3& point) const {
    if (m_core.body == nullptr) {
        out.setZero();
        return out;
    }
    Vector3 linear;
    Vector3 angular;
    m_core.body->getLinearVelocity(linear);
    m_core.body->getAngularVelocity(angular);
    // The point is given relative to the mass frame, so it needs rotating into world axes but no
    // translation. The point (0, 0, 0) therefore yields the plain linear velocity.
    const Vector3 arm = bodyTimes(m_core.getMassFrameWorldOrientation(), point);
    const Vector3 spin = bodyCross(angular, arm);
    out.set(linear.x + spin.x, linear.y + spin.y, linear.z + spin.z);
    return out;
}

// ---- sleep ----

bool ActorObject::isSleeping() const {
    // An actor without a body counts as sleeping, and asking is not reported as an error.
    return m_core.body != nullptr ? m_core.body->isSleeping() : true;
}

float ActorObject::getRestLinearSpeed() const {
    return m_core.body != nullptr ? std::sqrt(m_core.body->getRestLinearSpeedSquared()) : 0.0f;
}

void ActorObject::setRestLinearSpeed(float speed) {
    changeBody("PhysicsActor::setRestLinearSpeed", true, nullptr, [&] {
        // A negative speed selects the SDK default. That parameter is already squared, so it is
        // stored as it is, while a given speed is squared first.
        const float squared =
            speed < 0.0f ? bodySdkParameter(kSdkParameterRestLinearSpeedSquared) : speed * speed;
        m_core.body->setRestLinearSpeedSquared(squared);
        sendFloat(speed, kBodyParamRestLinearSpeed, kActorDebugGroupValues);
    });
}

float ActorObject::getRestAngularSpeed() const {
    return m_core.body != nullptr ? std::sqrt(m_core.body->getRestAngularSpeedSquared()) : 0.0f;
}

void ActorObject::setRestAngularSpeed(float speed) {
    changeBody("PhysicsActor::setRestAngularSpeed", true, nullptr, [&] {
        float squared = speed * speed;
        float sent = speed;
        // The default comes squared, so the root is taken for the debugger, which expects a plain
        // speed: a parameter of 0.04 is stored as 0.04 and sent as 0.2.
        if (speed < 0.0f) {
            squared = bodySdkParameter(kSdkParameterRestAngularSpeedSquared);
            sent = std::sqrt(squared);
        }
        sendFloat(sent, kBodyParamRestAngularSpeed, kActorDebugGroupValues);
        m_core.body->setRestAngularSpeedSquared(squared);
    });
}

float ActorObject::getRestEnergyThreshold() const {
    return m_core.body != nullptr ? m_core.body->getRestEnergyThreshold() : 0.0f;
}

void ActorObject::setRestEnergyThreshold(float threshold) {
    changeBody("PhysicsActor::setRestEnergyThreshold", true, nullptr, [&] {
        // A negative threshold selects the SDK default, as with the rest speeds, but an energy is
        // kept as given and never squared.
        const float value = threshold < 0.0f ? bodySdkParameter(kSdkParameterRestEnergyThreshold) : threshold;
        sendFloat(value, kBodyParamRestEnergy, kActorDebugGroupValues);
        m_core.body->setRestEnergyThreshold(value);
    });
}

void ActorObject::wakeUp(float wakeCounter) {
    changeBodyValueFirst("PhysicsActor::wakeUp", bodyNotNegative(wakeCounter),
                         "the wake counter must be at least 0", [&] {
                             m_core.body->setWakeCounter(wakeCounter);
                             // A counter of 0 means no waking time is left, so the sleep stamp is
                             // set; any larger value, such as 0.4, clears it. Counter and stamp
                             // are changed together under one lock.
                             m_core.setSleepStamp(wakeCounter == 0.0f);
                         });
}

void ActorObject::forceSleep() {
    changeBody("PhysicsActor::forceSleep", true, nullptr, [&] {
        // Puts the kShapeValueUnset marker in the wake counter instead of counting down to rest,
        // and sets the sleep stamp in the same step. Kinematic bodies are accepted too.
        m_core.body->setWakeCounter(kShapeValueUnset);
        m_core.setSleepStamp(true);
    });
}

// ---- body flags and kinematic moves ----

void ActorObject::setBodyFlag(uint32_t flags) {
    changeBody("PhysicsActor::setBodyFlag", true, nullptr, [&] {
        BodyCoreInterface* body = m_core.body;
        // The kinematic state has its own setter besides its flag bit, so it must be switched here
        // as well as in the flag word. It is also the only flag reported to the debugger.
        if ((flags & kBodyFlagKinematic) != 0) {
            body->setKinematic(true);
            // A named variable because sendBool takes the address of its value.
            const bool kinematic = true;
            objectDebuggerLink()->sendBool(&kinematic, identity(), false, kBodyParamKinematic,
                                           kActorDebugGroupValues);
        }
        // The flags are read again after setKinematic, so any change that call made to them is
        // kept. Bits are only added: 0101 with 0010 becomes 0111.
        body->setFlags(body->getFlags() | flags);
        markActorChanged(kActorChangeBodyFlags);
    });
}

void ActorObject::unsetBodyFlag(uint32_t flags) {
    changeBody("PhysicsActor::unsetBodyFlag", true, nullptr, [&] {
        BodyCoreInterface* body = m_core.body;
        if ((flags & kBodyFlagKinematic) != 0) {
            body->setKinematic(false);
            const bool kinematic = false;
            objectDebuggerLink()->sendBool(&kinematic, identity(), false, kBodyParamKinematic,
                                           kActorDebugGroupValues);
        }
        // Clears just the bits passed in: 0111 without 0010 leaves 0101.
        body->setFlags(body->getFlags() & ~flags);
        markActorChanged(kActorChangeBodyFlags);
    });
}

bool ActorObject::testBodyFlag(uint32_t flag) const {
    if (m_core.body == nullptr) {
        return refuseStatic("PhysicsActor::testBodyFlag");
    }
    // When several bits are passed, one of them being set is enough for true.
    return (m_core.body->getFlags() & flag) != 0;
}

void ActorObject::moveToPose(const Matrix3x4& pose) {
    changeKinematicBody("PhysicsActor::moveToPose", [&] {
        // The target rotation arrives as a matrix and is handed over as a unit quaternion. The
        // body is woken afterwards so that the move is not left waiting on a sleeping body.
        m_core.body->moveToPose(pose.translation, unitQuaternionOf(pose.rotation));
        m_core.wakeUp();
    });
}

void ActorObject::moveToPosition(const Vector3& position) {
    changeKinematicBody("PhysicsActor::moveToPosition", [&] {
        m_core.body->moveToPosition(position);
        m_core.wakeUp();
    });
}

void ActorObject::moveToOrientation(const Matrix3x3& orientation) {
    // The checks run twice, here under this method's name and again in the quaternion version. A
    // refusal is thus reported with the name the caller used, and the nested call does the actual
    // move and wake.
    changeKinematicBody("PhysicsActor::moveToOrientation", [&] {
        // Through the interface: the lock is taken again by this thread.
        static_cast<PhysicsActor*>(this)->moveToOrientationQuat(unitQuaternionOf(orientation));
    });
}

void ActorObject::moveToOrientationQuat(const Quaternion& orientation) {
    changeKinematicBody("PhysicsActor::moveToOrientationQuat", [&] {
        m_core.body->moveToOrientation(orientation);
        m_core.wakeUp();
    });
}

// Copies the body's state into a descriptor. Without a body it returns false, reports nothing and
// leaves out untouched, so callers must test the result before using it.
bool ActorObject::saveBodyToDescriptor(BodyDescriptor& out) const {
    const BodyCoreInterface* body = m_core.body;
    if (body == nullptr) {
        return false;
    }
    // These getters do their own body check and would report a missing body; the early return
    // above means that cannot happen here.
    getCentreOfMassFrame(out.massFrame);
    getPrincipalInertia(out.principalInertia);
    out.mass = getMass();
    body->getLinearVelocity(out.linearVelocity);
    body->getAngularVelocity(out.angularVelocity);
    const float counter = body->getWakeCounter();
    // A negative counter is written as 0, while a value such as 0.4 is kept. The countdown
    // therefore stays within the range that wakeUp accepts.
    out.wakeCountdown = counter < 0.0f ? 0.0f : counter;
    out.linearDamping = body->getLinearDamping();
    out.angularDamping = body->getAngularDamping();
    // The descriptor holds plain speeds, so the squared values in the body are converted back
    // here, for the limit and for both rest speeds.
    out.angularSpeedLimit = std::sqrt(body->getAngularSpeedLimitSquared());
    out.restLinearSpeed = std::sqrt(body->getRestLinearSpeedSquared());
    out.restAngularSpeed = std::sqrt(body->getRestAngularSpeedSquared());
    out.flags = body->getFlags();
    out.solverPassCount = body->getSolverPassCount();
    out.motionThreshold = body->getMotionThreshold();
    out.reportThreshold = body->getReportThreshold();
    return true;
}

#undef VIREO_ACTOR_BODY_OPERATION

} // namespace vireo::physicssdk::api
