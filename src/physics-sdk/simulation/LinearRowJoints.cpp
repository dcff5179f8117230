// The joints built from linear rows: the cylindrical joint (the two joint axes kept on one line, sampled
// at two points), the point-on-line and point-in-plane joints (anchor 1 kept on actor 0's axis line or
// plane), and the slider (the cylindrical rows plus three angular rows that keep the rest orientation).
// Every handle is created when it is missing and updated when it exists, on its own, so that a creation
// that failed is retried alone: no row is made twice and no update reaches a missing one.

#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/simulation/CoreJoints.h"

namespace vireo::physicssdk {

namespace {

// The projection of p on the line through q along the unit direction a.
Vector3 linearRowsProject(const Vector3& p, const Vector3& q, const Vector3& a) {
    // The direction a must have unit length, because its dot product with the offset is used
    // directly as the distance from q. With q at the origin, a = (1, 0, 0) and p = (3, 4, 0), the
    // result is (3, 0, 0).
    Vector3 offset;
    p.subtractInto(offset, q);
    Vector3 along;
    a.scaledInto(along, a.dot(offset));
    Vector3 out;
    return q.addInto(out, along);
}

// The order matters: the slider pairs axis i with component i of its rotation error.
const Vector3 kLinearRowsWorldAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

} // namespace

// ---- the cylindrical rows ----

void CoreJointKind::buildCylindricalRows(LowLevelHandle* handles) {
    // Two points are sampled along the common axis, and at each one the gap between the two axis
    // lines is measured in two perpendicular directions, which gives four rows. side0 holds the
    // points on actor 0's line and side1 those on actor 1's. handles must have room for four
    // entries.
    const Vector3 w0 = worldAnchor(0);
    const Vector3 w1 = worldAnchor(1);
    const Vector3 a0 = worldJointAxis(0);
    const Vector3 a1 = worldJointAxis(1);
    Vector3 d;
    Vector3 side0[2];
    Vector3 side1[2];
    if (bodies[0] != nullptr && bodies[1] != nullptr) {
        // With two actors neither axis is preferred: the common direction is the normalized sum of
        // both, and the distances are taken from the midpoint of the anchors. Anchors 4 units
        // apart along d give s0 and s1 of -2 and 2 or the reverse, so the samples fall level with
        // the anchors.
        a0.addInto(d, a1);
        d.normalize();
        Vector3 middle;
        w0.addInto(middle, w1).scaleInPlace(0.5f);
        Vector3 offset;
        const float s0 = d.dot(w0.subtractInto(offset, middle));
        float s1 = d.dot(w1.subtractInto(offset, middle));
        // Anchors less than one unit apart along the axis: the sample points are spread by one unit.
        if (s0 - s1 > -1.0f && s0 - s1 < 1.0f) {
            // Coinciding samples would hold the lines together at one point only and leave the
            // axes free to tilt against each other. With s0 = -0.2 and s1 = 0.2 the difference is
            // -0.4, so s1 becomes 0.8.
            s1 = s0 + 1.0f;
        }
        Vector3 p0;
        Vector3 p1;
        middle.addInto(p0, d.scaledInto(offset, s0));
        middle.addInto(p1, d.scaledInto(offset, s1));
        side0[0] = linearRowsProject(p0, w0, a0);
        side1[0] = linearRowsProject(p0, w1, a1);
        side0[1] = linearRowsProject(p1, w0, a0);
        side1[1] = linearRowsProject(p1, w1, a1);
    } else if (bodies[0] == nullptr) {
        // Without actor 0 its axis line is the reference. The samples are actor 1's anchor and the
        // point one unit along its axis, each paired with its projection on that line.
        d = a0;
        side1[0] = w1;
        side0[0] = linearRowsProject(w1, w0, d);
        w1.addInto(side1[1], a1);
        side0[1] = linearRowsProject(side1[1], w0, d);
    } else {
        // The mirrored case: actor 1's line is the reference and the samples are taken on actor 0.
        d = a1;
        side0[0] = w0;
        side1[0] = linearRowsProject(w0, w1, d);
        w0.addInto(side0[1], a0);
        side1[1] = linearRowsProject(side0[1], w1, d);
    }
    Vector3 u;
    Vector3 v;
    // Both row directions are perpendicular to d, so no row resists sliding along the axis.
    // Turning about it stays free too, since the sampled points lie on the axes.
    buildPerpendicularAxes(d, u, v);
    const Vector3 directions[2] = {u, v};
    for (uint32_t k = 0; k < 2; ++k) {
        Vector3 e;
        // The error is actor 0's point minus actor 1's; the other linear joints here keep the same
        // sign.
        side0[k].subtractInto(e, side1[k]);
        const Vector3 point0 = toLocal(bodies[0], side0[k]);
        const Vector3 point1 = toLocal(bodies[1], side1[k]);
        for (uint32_t j = 0; j < 2; ++j) {
            // Sample k owns entries 2k and 2k + 1, so k = 1, j = 0 is handle 2. The slider relies
            // on these rows staying within the first four entries.
            LowLevelHandle& handle = handles[2 * k + j];
            const Vector3 direction0 = dirToLocal(bodies[0], directions[j]);
            const Vector3 direction1 = dirToLocal(bodies[1], directions[j]);
            const float error = e.dot(directions[j]);
            if (handle != 0) {
                updateLinearRow(handle, error, direction0, direction1, point0, point1);
                continue;
            }
            ConstraintRowDescriptor row;
            beginRow(row, kConstraintRowKindLinear, bodies[0], bodies[1]);
            row.setPoints(point0, point1);
            row.setAxes(direction0, direction1);
            setRecordError(row, error);
            setBreakBounds(row, true);
            createRow(handle, row);
        }
    }
}

// ---- cylindrical ----

CylindricalCoreJoint::CylindricalCoreJoint(const JointCoreDescriptor& descriptor)
    : CoreJointKind(descriptor, kJointTypeCylindrical, handles, 4, 0) {}

// The rows are released in this destructor's body, while the handle array given to the base
// constructor still exists.
CylindricalCoreJoint::~CylindricalCoreJoint() {
    releaseRows();
}

void CylindricalCoreJoint::reload(const JointCoreDescriptor& descriptor) {
    loadFromDescriptor(descriptor);
    releaseRows();
}

void CylindricalCoreJoint::update() {
    buildCylindricalRows(handles);
}

// ---- point on line ----

PointOnLineCoreJoint::PointOnLineCoreJoint(const JointCoreDescriptor& descriptor)
    : CoreJointKind(descriptor, kJointTypePointOnLine, handles, 2, 0) {}

PointOnLineCoreJoint::~PointOnLineCoreJoint() {
    releaseRows();
}

void PointOnLineCoreJoint::update() {
    const Vector3 w0 = worldAnchor(0);
    const Vector3 w1 = worldAnchor(1);
    // These two axes of actor 0 span the directions across its line. Movement along the line gets
    // no row and stays free.
    const Vector3 axes[2] = {worldNormalAxis(0), worldBinormalAxis(0)};
    const Vector3 localAxes[2] = {normalAxisOf(0), binormalAxisOf(0)};
    Vector3 s;
    w1.subtractInto(s, w0);
    const float errors[2] = {axes[0].dot(s), axes[1].dot(s)};
    // The projection of anchor 1 on the axis line through anchor 0.
    Vector3 q = w1;
    Vector3 part;
    // Removing both sideways components leaves the foot of anchor 1 on the line. With w0 at the
    // origin, axes y and z, and w1 = (5, 2, -1), the errors are 2 and -1 and q is (5, 0, 0).
    q.subtractInPlace(axes[0].scaledInto(part, errors[0]));
    q.subtractInPlace(axes[1].scaledInto(part, errors[1]));
    const Vector3 point0 = toLocal(bodies[0], q);
    for (uint32_t j = 0; j < 2; ++j) {
        const Vector3 direction1 = dirToLocal(bodies[1], axes[j]);
        if (handles[j] != 0) {
            // Only what moves relative to its own actor is rewritten: the foot slides along actor
            // 0's line and the direction turns within actor 1. Anchor 1 in actor 1 and the axis in
            // actor 0 keep their values from the row's creation.
            setRowVector(handles[j], kRowVectorPoint0, point0);
            setRowVector(handles[j], kRowVectorAxis1, direction1);
            // The sign is flipped because the row measures actor 0's point minus actor 1's, here q
            // - w1, while errors holds the opposite difference.
            setRowError(handles[j], -errors[j]);
            continue;
        }
        ConstraintRowDescriptor row;
        beginRow(row, kConstraintRowKindLinear, bodies[0], bodies[1]);
        row.setPoints(point0, anchorInMass[1]);
        row.setAxes(localAxes[j], direction1);
        setRecordError(row, -errors[j]);
        setBreakBounds(row, true);
        createRow(handles[j], row);
    }
}

// ---- point in plane ----

PointInPlaneCoreJoint::PointInPlaneCoreJoint(const JointCoreDescriptor& descriptor)
    : CoreJointKind(descriptor, kJointTypePointInPlane, handles, 1, 0) {}

PointInPlaneCoreJoint::~PointInPlaneCoreJoint() {
    releaseRows();
}

void PointInPlaneCoreJoint::update() {
    const Vector3 w0 = worldAnchor(0);
    const Vector3 w1 = worldAnchor(1);
    const Vector3 n = worldJointAxis(0);
    Vector3 s;
    w1.subtractInto(s, w0);
    // The signed height of anchor 1 over the plane through anchor 0. At a height of 3, q is the
    // foot 3 units below along n and the row's error is -3. The single row leaves movement within
    // the plane free.
    const float e = n.dot(s);
    Vector3 q;
    Vector3 part;
    w1.subtractInto(q, n.scaledInto(part, e));
    const Vector3 point0 = toLocal(bodies[0], q);
    const Vector3 direction1 = dirToLocal(bodies[1], n);
    if (handles[0] != 0) {
        setRowVector(handles[0], kRowVectorPoint0, point0);
        setRowVector(handles[0], kRowVectorAxis1, direction1);
        setRowError(handles[0], -e);
        return;
    }
    ConstraintRowDescriptor row;
    beginRow(row, kConstraintRowKindLinear, bodies[0], bodies[1]);
    row.setPoints(point0, anchorInMass[1]);
    row.setAxes(jointAxisOf(0), direction1);
    setRecordError(row, -e);
    setBreakBounds(row, true);
    createRow(handles[0], row);
}

// ---- slider ----

SliderCoreJoint::SliderCoreJoint(const JointCoreDescriptor& descriptor)
    : CoreJointKind(descriptor, kJointTypeSlider, handles, 7, 0) {
    captureRestOrientation();
}

SliderCoreJoint::~SliderCoreJoint() {
    releaseRows();
}

void SliderCoreJoint::reload(const JointCoreDescriptor& descriptor) {
    loadFromDescriptor(descriptor);
    // The orientations the actors have at this moment become the new rest, whatever angle they had
    // drifted to before.
    captureRestOrientation();
    releaseRows();
}

void SliderCoreJoint::captureRestOrientation() {
    releaseRows();
    Quaternion inverse0;
    coreJointOrientation(bodies[0]).conjugateInto(inverse0);
    Quaternion relative;
    inverse0.multiplyInto(relative, coreJointOrientation(bodies[1]));
    // The conjugate of the relative rotation is stored, so that multiplying the current relative
    // rotation by it gives the identity while the actors keep their rest orientation.
    relative.conjugateInto(restOrientation);
}

void SliderCoreJoint::update() {
    // The first four handles belong to the cylindrical rows; the three angular rows below use
    // entries 4 to 6, which fills the seven declared in the constructor.
    buildCylindricalRows(handles);
    Quaternion inverse0;
    coreJointOrientation(bodies[0]).conjugateInto(inverse0);
    // When actor 1 is missing its rotation counts as the identity, which leaves just the inverse
    // of actor 0's.
    Quaternion relative = inverse0;
    if (bodies[1] != nullptr) {
        inverse0.multiplyInto(relative, bodies[1]->massPose.rotation);
    }
    Quaternion q;
    // The product is the turn made since the rest capture. If actor 0 is unrotated and actor 1 has
    // turned 10 degrees about x, q is that 10 degree turn.
    relative.multiplyInto(q, restOrientation);
    const Vector3 errors = coreJointRotationError(q, bodies[0], false);
    for (uint32_t i = 0; i < 3; ++i) {
        LowLevelHandle& handle = handles[4 + i];
        const Vector3 direction0 = dirToLocal(bodies[0], kLinearRowsWorldAxes[i]);
        const Vector3 direction1 = dirToLocal(bodies[1], kLinearRowsWorldAxes[i]);
        if (handle != 0) {
            setRowError(handle, errors[int(i)]);
            // The rows act about fixed world axes, so their directions in each actor's frame
            // change as the actors turn and must be refreshed along with the error.
            setRowVector(handle, kRowVectorAxis0, direction0);
            setRowVector(handle, kRowVectorAxis1, direction1);
            continue;
        }
        ConstraintRowDescriptor row;
        beginRow(row, kConstraintRowKindAngular, bodies[0], bodies[1]);
        // An angular row gets no points, only axes and an error, and its break bounds are set with
        // false where the linear rows pass true.
        row.setAxes(direction0, direction1);
        setRecordError(row, errors[int(i)]);
        setBreakBounds(row, false);
        createRow(handle, row);
    }
}

} // namespace vireo::physicssdk
