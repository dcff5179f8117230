// A joint's limit point and limit planes with the one-sided rows that keep the point in front of every
// plane, the test after each solve that breaks a joint whose rows reached its force or torque threshold,
// and the break of a joint whose constraint the low level broke.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/ConstraintRowLink.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include <cmath>
#include <new>

namespace vireo::physicssdk {

namespace {

// The one process-wide cursor of the limit-plane iteration.
LimitPlane* g_limitPlaneCursor = nullptr;

// The velocity of the body's material point at the world point p (0 without a body).
Vector3 limitBodyVelocityAt(const RigidBodyCore* body, const Vector3& p) {
    // A missing body counts as the fixed world, so the relative velocity taken in
    // buildLimitPlaneRows is then that of the other body alone.
    if (body == nullptr) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    Vector3 r;
    // pointVelocity is given the arm from the body's mass position to the point, not the world
    // point itself.
    p.subtractInto(r, body->massPose.position);
    return pointVelocity(body, r);
}

uint16_t limitBodyDominanceGroup(const RigidBodyCore* body) {
    return body != nullptr ? body->dominanceGroup : 0;
}

LowLevelHandle limitBodyHandle(const RigidBodyCore* body) {
    return body != nullptr ? body->lowLevelBody : 0;
}

// Whether the row's accumulated impulse reached the threshold its kind is compared with.
bool rowReachesThreshold(LowLevelHandle row, float maxForce, float maxTorque, float& magnitude) {
    // The magnitude is written even when the threshold is not reached, so it is a break value only
    // after a true result; breakByLowLevel resets it for that reason. The absolute value lets rows
    // with negative impulses, such as the mirrored limit rows, meet the same positive thresholds.
    magnitude = std::fabs(getConstraintRowValue(row, kRowValueImpulse));
    const uint32_t kind = getConstraintRowKind(row);
    return (kind == kConstraintRowKindLinear && magnitude >= maxForce) ||
           (kind == kConstraintRowKindAngular && magnitude >= maxTorque);
}

} // namespace

// ---- limit point and planes ----

void JointCore::getLimitPointWorld(Vector3& out) const {
    out = toWorld(pointBody, limitPoint);
}

// Puts the limit point on one body and makes the other the carrier of the planes. Set the point
// before adding planes: planes are stored in the frame of planeBody, which may change here, so the
// existing ones are dropped. A broken joint is refused before anything is changed.
bool JointCore::setLimitPoint(const Vector3& point, bool onBody1) {
    if (getState() == kJointBroken) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "a broken joint takes no limit point");
    }
    if (onBody1) {
        state &= ~kJointStatePointOnBody0;
        pointBody = bodies[1];
        planeBody = bodies[0];
    } else {
        state |= kJointStatePointOnBody0;
        pointBody = bodies[0];
        planeBody = bodies[1];
    }
    limitPoint = toLocal(pointBody, point);
    purgeLimitPlanes();
    return true;
}

// Writes the point in world space and returns true when it sits on body 1, matching the onBody1
// argument of setLimitPoint.
bool JointCore::getLimitPoint(Vector3& out) const {
    getLimitPointWorld(out);
    return (state & kJointStatePointOnBody0) == 0;
}

bool JointCore::addLimitPlane(const Vector3& normal, const Vector3& pointOnPlane, float restitution) {
    auto* plane = sdkNew<LimitPlane>(kPhysicsTagLimitPlane);
    if (plane == nullptr) {
        return false;
    }
    ensureFramesCurrent();
    plane->normal = dirToLocal(planeBody, normal);
    // Unit length is needed before the distance is taken, so that n.x + distance measures length.
    // In the plane body's frame, normal (0,2,0) becomes (0,1,0), and plane point (0,3,0) gives
    // distance -3; a limit point at height 5 is then 2 in front and one at height 1 is 2 behind.
    plane->normal.normalize();
    const Vector3 point = toLocal(planeBody, pointOnPlane);
    plane->distance = -plane->normal.dot(point);
    plane->restitution = restitution;
    // A row of 0 means none exists; buildLimitPlaneRows creates it once the point is behind the
    // plane. Planes go in at the head of the list, so iteration returns the newest first.
    plane->row = 0;
    plane->next = limitPlanes;
    limitPlanes = plane;
    return true;
}

void JointCore::purgeLimitPlanes() {
    while (limitPlanes != nullptr) {
        LimitPlane* plane = limitPlanes;
        limitPlanes = plane->next;
        // The plane's row goes with it rather than staying in the low level without an owner.
        if (plane->row != 0) {
            releaseConstraintRow(plane->row);
        }
        physicsFree(plane);
    }
    // The cursor may point at a plane just freed, so it is cleared with the list.
    g_limitPlaneCursor = nullptr;
}

void JointCore::releaseLimitPlaneRows() {
    for (LimitPlane* plane = limitPlanes; plane != nullptr; plane = plane->next) {
        if (plane->row != 0) {
            releaseConstraintRow(plane->row);
            // The planes themselves stay. Clearing the handle makes the next buildLimitPlaneRows
            // create a new row instead of writing to the released one.
            plane->row = 0;
        }
    }
}

void JointCore::resetLimitPlaneIterator() {
    g_limitPlaneCursor = limitPlanes;
}

bool JointCore::hasMoreLimitPlanes() const {
    return g_limitPlaneCursor != nullptr;
}

// Returns the plane in world space and steps the cursor. The result says whether the limit point
// is strictly in front of the plane, not whether more planes follow, so loops start with
// resetLimitPlaneIterator and test hasMoreLimitPlanes before each call.
bool JointCore::getNextLimitPlane(Vector3& normal, float& distance, float* restitution) {
    if (g_limitPlaneCursor == nullptr) {
        return reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                                  "no limit plane is left to iterate");
    }
    const LimitPlane& plane = *g_limitPlaneCursor;
    Vector3 point;
    getLimitPointWorld(point);
    const float signedDistance = planeDistance(plane, point, normal, distance);
    if (restitution != nullptr) {
        *restitution = plane.restitution;
    }
    g_limitPlaneCursor = plane.next;
    return signedDistance > 0.0f;
}

float JointCore::planeDistance(const LimitPlane& plane, const Vector3& point, Vector3& outNormal,
                               float& outDistance) const {
    if (planeBody == nullptr) {
        outNormal = plane.normal;
        outDistance = plane.distance;
    } else {
        outNormal = dirToWorld(planeBody, plane.normal);
        // Moves the offset from the body's frame to the world. For an unrotated body at height 10
        // with normal (0,1,0) and local distance -3, the world distance is -13, so a point at
        // height 15 lies 2 in front.
        outDistance = plane.distance - outNormal.dot(planeBody->massPose.position);
    }
    return outNormal.dot(point) + outDistance;
}

// ---- rows ----

void JointCore::buildLimitPlaneRows(float) {
    // The row is laid out from body 0 to body 1. When the point sits on body 1 the roles are
    // swapped, and the value, target velocity, impulse bounds, points and axes must all be
    // mirrored together; changing one alone would make the row push the wrong way.
    const bool forward = pointBody == bodies[0] && planeBody == bodies[1];
    for (LimitPlane* plane = limitPlanes; plane != nullptr; plane = plane->next) {
        Vector3 p;
        getLimitPointWorld(p);
        Vector3 n;
        float d = 0.0f;
        const float s = planeDistance(*plane, p, n, d);
        // A plane has a row only while the point is behind it; on or in front of the plane the row
        // is released, so a satisfied limit costs the solver nothing.
        if (s >= 0.0f) {
            if (plane->row != 0) {
                releaseConstraintRow(plane->row);
                plane->row = 0;
            }
            continue;
        }
        const Vector3 axisInPointBody = dirToLocal(pointBody, n);
        const Vector3 pointInPlaneBody = toLocal(planeBody, p);
        float bounce = 0.0f;
        if (plane->restitution != 0.0f) {
            Vector3 relative;
            limitBodyVelocityAt(pointBody, p).subtractInto(relative, limitBodyVelocityAt(planeBody, p));
            // The relative velocity along the normal is negative when the point moves into the
            // plane. At -4 with restitution 0.5 the bounce is 2; at +4 it would be -2 and is
            // clamped to 0, so a point already leaving is not pulled back.
            bounce = -(n.dot(relative) * plane->restitution);
            if (bounce < 0.0f) {
                bounce = 0.0f;
            }
        }
        const float value = s + getSdkParameter(1);
        // For example, s = -0.05 with a parameter of 0.01 gives -0.04, passed as -0.04 when the
        // point is on body 0 and as +0.04 when it is on body 1.
        const float rowValue = forward ? value : -value;
        const float target = forward ? bounce : -bounce;
        // An existing row gets just what moves with the bodies. The limit point and the plane
        // normal are constant in their own bodies' frames, and the impulse bounds stay as they
        // were at creation.
        if (plane->row != 0) {
            setConstraintRowValue(plane->row, kRowValuePositionError, rowValue);
            setConstraintRowValue(plane->row, kRowValueTargetVelocity, target);
            setConstraintRowVector(plane->row, forward ? kRowVectorAxis0 : kRowVectorAxis1, axisInPointBody);
            setConstraintRowVector(plane->row, forward ? kRowVectorPoint1 : kRowVectorPoint0,
                                   pointInPlaneBody);
            continue;
        }
        if (scene == nullptr) {
            continue;
        }
        ConstraintRowDescriptor row;
        initConstraintRowDescriptor(row);
        row.setKind(kConstraintRowKindLinear);
        row.setBodies(limitBodyHandle(bodies[0]), limitBodyHandle(bodies[1]));
        if (forward) {
            row.setPoints(limitPoint, pointInPlaneBody);
            row.setAxes(axisInPointBody, plane->normal);
            // One-sided bounds let the row push the point out but not hold it to the plane; the
            // mirrored case uses -maxForce to 0 for the same effect.
            row.setImpulseBounds(0.0f, maxForce);
        } else {
            row.setPoints(pointInPlaneBody, limitPoint);
            row.setAxes(plane->normal, axisInPointBody);
            row.setImpulseBounds(-maxForce, 0.0f);
        }
        row.setValue(rowValue);
        row.setTargetVelocity(target);
        // The row reports its impulse back only when the joint can break.
        row.setFlags(maxForce != kUnlimitedValue ? 1u : 0u, 0u);
        float dominance[2] = {1.0f, 1.0f};
        scene->getDominancePair(limitBodyDominanceGroup(bodies[0]), limitBodyDominanceGroup(bodies[1]),
                                dominance);
        row.setDominance(dominance[0], dominance[1]);
        plane->row = createConstraintRow(scene->getLowLevelScene(), row);
    }
}

// ---- breaking ----

bool JointCore::rowsReachThreshold(float& breakValue) const {
    bool breaks = false;
    for (LimitPlane* plane = limitPlanes; plane != nullptr && !breaks; plane = plane->next) {
        if (plane->row != 0) {
            breaks = rowReachesThreshold(plane->row, maxForce, maxTorque, breakValue);
        }
    }
    for (uint32_t i = 0; i < firstPlainRow && i < rowCapacity && !breaks && rows != nullptr; ++i) {
        if (rows[i] == 0 || queryJointRow(rows[i], kJointRowQueryBroken) == 0) {
            continue;
        }
        breaks = true;
        float impulses[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        readJointRow(rows[i], kJointRowReadImpulses, impulses, kJointRowImpulseBytes);
        const Vector3 linear{impulses[0], impulses[1], impulses[2]};
        const Vector3 angular{impulses[3], impulses[4], impulses[5]};
        // The break value is the larger threshold reached, not the impulse. With maxForce 100 and
        // maxTorque 40, impulses of 120 and 50 give 100, while 30 and 50 give 40; if neither is
        // reached it is 0, though the joint still breaks.
        breakValue = linear.length() >= maxForce ? maxForce : 0.0f;
        if (angular.length() >= maxTorque && maxTorque > breakValue) {
            breakValue = maxTorque;
        }
    }
    for (uint32_t i = firstPlainRow; i < rowCapacity && !breaks && rows != nullptr; ++i) {
        if (rows[i] != 0) {
            breaks = rowReachesThreshold(rows[i], maxForce, maxTorque, breakValue);
        }
    }
    return breaks;
}

void JointCore::checkBreak() {
    if (maxForce == kUnlimitedValue && maxTorque == kUnlimitedValue) {
        return;
    }
    // A broken joint has reported its break already.
    if (getState() == kJointBroken) {
        return;
    }
    float breakValue = 0.0f;
    if (rowsReachThreshold(breakValue)) {
        breakJoint(breakValue);
    }
}

void JointCore::breakByLowLevel() {
    if (getState() == kJointBroken) {
        return;
    }
    // The low level broke one of the joint's constraints whatever the thresholds here: the rows give the
    // break value when one of them reached a threshold, else it is 0.
    float breakValue = 0.0f;
    if (!rowsReachThreshold(breakValue)) {
        breakValue = 0.0f;
    }
    breakJoint(breakValue);
}

// Both callers first check that the joint is not broken yet, and the state set here makes their
// later calls return early, so a break is reported once. Outside a scene the joint still breaks
// and loses its rows, but no event is queued.
void JointCore::breakJoint(float breakValue) {
    setState(kJointBroken);
    releaseRows();
    refilterPairs();
    if (scene == nullptr) {
        return;
    }
    JointBreakEvent* event =
        sdkNew<JointBreakEvent>(kPhysicsTagJointBreakEvent, JointBreakEvent{{0, 0}, this, breakValue});
    scene->eventList.pushBack(event);
}

} // namespace vireo::physicssdk
