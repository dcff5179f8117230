// The wheel shape's record, its contact recording and per-step update, its row building and its segment
// geometry and overlap queries.

#include "physics-sdk/scenecore/WheelShape.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ConstraintRowLink.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk {

namespace {

constexpr float kHalfPi = 1.57079632679f;
// Relative rounding of the rim speed below which the slip is taken as none.
constexpr float kWheelSlipRounding = 1e-5f;
// The spring value a low-level row takes as no spring at all (a rigid row).
constexpr float kNoRowSpring = 0.0f;
// Turns past which the rolling angle is reduced in one go rather than one turn at a time.
constexpr float kWheelAngleWrapLoopLimit = 64.0f;

Vector3 wheelAdd(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 wheelSub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 wheelScale(const Vector3& a, float s) {
    return Vector3{a.x * s, a.y * s, a.z * s};
}
Vector3 wheelCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float wheelSkin(const ShapeCore* shape) {
    return shape != nullptr ? shape->skinWidth : 0.0f;
}

RigidBodyCore* wheelBodyOf(const ShapeCore* shape) {
    return shape != nullptr ? shape->body : nullptr;
}

// The point's parameter on the segment (0 to 1) nearest to it.
float wheelSegmentParameter(const Vector3& point, const Vector3& start, const Vector3& end) {
    const Vector3 d = wheelSub(end, start);
    const float lengthSq = d.lengthSquared();
    // A segment of no length has its start as the nearest point; returning here also avoids
    // dividing by zero.
    if (lengthSq <= 0.0f) {
        return 0.0f;
    }
    return std::clamp(wheelSub(point, start).dot(d) / lengthSq, 0.0f, 1.0f);
}

float wheelPointSegmentDistanceSq(const Vector3& point, const Vector3& start, const Vector3& end) {
    const float t = wheelSegmentParameter(point, start, end);
    return wheelSub(point, wheelAdd(start, wheelScale(wheelSub(end, start), t))).lengthSquared();
}

// The squared distance between two segments: the nearest pair of parameters, each clamped to its segment.
float wheelSegmentSegmentDistanceSq(const Vector3& p0, const Vector3& p1, const Vector3& q0,
                                    const Vector3& q1) {
    const Vector3 d1 = wheelSub(p1, p0);
    const Vector3 d2 = wheelSub(q1, q0);
    const Vector3 r = wheelSub(p0, q0);
    const float a = d1.dot(d1);
    const float e = d2.dot(d2);
    const float f = d2.dot(r);
    float s = 0.0f;
    float t = 0.0f;
    // Degenerate segments are sorted out first, because a and e are divisors below: two points,
    // then a point against a segment from either side, then the general case.
    if (a <= 0.0f && e <= 0.0f) {
        return r.lengthSquared();
    }
    if (a <= 0.0f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.dot(r);
        if (e <= 0.0f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.dot(d2);
            const float denominator = a * e - b * b;
            // Parallel segments make the denominator 0; s then starts at 0 and the clamping of t
            // below corrects it. With p from x = 0 to 1 and q from x = 3 to 5, t comes out at -1.5
            // and is set to 0, s becomes 1, and the squared distance is 4.
            s = denominator > 0.0f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                // Once t is pinned to an end of the second segment, the earlier s no longer
                // belongs to the nearest point, so it is solved again for that end.
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vector3 c1 = wheelAdd(p0, wheelScale(d1, s));
    const Vector3 c2 = wheelAdd(q0, wheelScale(d2, t));
    return wheelSub(c1, c2).lengthSquared();
}

// The slab test of a ray against a box: the entry distance (0 when the origin is inside), or false.
bool wheelRayBox(const Vector3& origin, const Vector3& direction, const MinMaxBox& box, float& distance) {
    // Starting at 0 cuts off the part of the line behind the origin. For an origin at 5, a
    // direction of -1 and a slab from 0 to 2, the crossings 5 and 3 are swapped into order and the
    // ray enters at 3.
    float enter = 0.0f;
    float leave = kUnlimitedValue;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis];
        const float d = direction[axis];
        const float lo = box.minimum[axis];
        const float hi = box.maximum[axis];
        // A ray parallel to the slab never crosses its planes: it misses when it starts outside,
        // and otherwise this axis sets no limit. Dividing by d here could give 0 / 0.
        if (d == 0.0f) {
            if (o < lo || o > hi) {
                return false;
            }
            continue;
        }
        float t0 = (lo - o) / d;
        float t1 = (hi - o) / d;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) {
            return false;
        }
    }
    distance = enter;
    return true;
}

// The squared distance from the segment to the oriented box: the segment is taken into the box frame, where
// the squared distance of its point at t to the box is convex in t, and its least value is found by a
// golden-section search.
float wheelSegmentOrientedBoxDistanceSq(const Vector3& start, const Vector3& end, const OrientedBox& box) {
    Vector3 localStart, localEnd;
    box.rotation.transposeTransformInto(wheelSub(start, box.centre), localStart);
    box.rotation.transposeTransformInto(wheelSub(end, box.centre), localEnd);
    auto distanceSq = [&](double t) {
        double sum = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double p = localStart[axis] + (double(localEnd[axis]) - localStart[axis]) * t;
            const double e = box.extents[axis];
            // How far the point lies outside the box on this axis, with the extents measured from
            // the centre to each side. For p = 3 and e = 1 the excess is 2, which adds 4 to the
            // sum; within the box it adds nothing.
            const double excess = p > e ? p - e : (p < -e ? -e - p : 0.0);
            sum += excess * excess;
        }
        return sum;
    };
    constexpr double kGolden = 0.6180339887498949;
    double lo = 0.0, hi = 1.0;
    double a = hi - kGolden * (hi - lo), b = lo + kGolden * (hi - lo);
    double fa = distanceSq(a), fb = distanceSq(b);
    // Each round keeps about 0.618 of the interval and reuses one of the two inner samples, so it
    // costs one new evaluation. After 80 rounds the interval is near 2e-17 wide, finer than a
    // double resolves around 1.
    for (int i = 0; i < 80; ++i) {
        if (fa <= fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - kGolden * (hi - lo);
            fa = distanceSq(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + kGolden * (hi - lo);
            fb = distanceSq(b);
        }
    }
    // The inner samples approach 0 and 1 without being placed there, so both ends are measured as
    // well for the case where the nearest point is an end of the segment.
    return float(std::min({fa, fb, distanceSq(0.0), distanceSq(1.0)}));
}

bool wheelBoxContains(const MinMaxBox& box, const Vector3& point) {
    return point.x >= box.minimum.x && point.x <= box.maximum.x && point.y >= box.minimum.y &&
           point.y <= box.maximum.y && point.z >= box.minimum.z && point.z <= box.maximum.z;
}

// Rotations about the y and z axes, and a product of two rotations.
Matrix3x3 wheelRotationY(float angle) {
    // The nine values are in row order, as wheelMultiply also indexes them (3 * row + column).
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix3x3 out;
    const float m[9] = {c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c};
    std::copy(m, m + 9, out.m);
    return out;
}

Matrix3x3 wheelRotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix3x3 out;
    const float m[9] = {c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(m, m + 9, out.m);
    return out;
}

Matrix3x3 wheelMultiply(const Matrix3x3& a, const Matrix3x3& b) {
    Matrix3x3 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[3 * r + c] =
                a.m[3 * r] * b.m[c] + a.m[3 * r + 1] * b.m[3 + c] + a.m[3 * r + 2] * b.m[6 + c];
        }
    }
    return out;
}

// Leaves contactPosition alone. That field is what says whether there is a contact, so the caller
// has to set it to kUnlimitedValue itself, as the constructor does.
void wheelClearContact(WheelContactState& contact) {
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    contact.point = zero;
    contact.normal = zero;
    contact.lateralDirection = zero;
    contact.longitudinalDirection = zero;
    contact.contactForce = 0.0f;
    contact.otherShape = nullptr;
    contact.otherMaterial = 0;
    contact.longitudinalSlip = 0.0f;
    contact.lateralSlip = 0.0f;
    contact.lateralImpulse = 0.0f;
    contact.longitudinalImpulse = 0.0f;
    contact.axleSpeed = 0.0f;
    contact.contactFeature = 0;
    contact.anchorPoint = zero;
}

// Moves the speed toward 0 by the amount without crossing it.
float wheelApplyBrake(float speed, float amount) {
    // A speed of 2 braked by 3 stops at 0, and -5 braked by 3 becomes -2. A speed of 0 takes the
    // lower branch and comes out as 0 again.
    if (speed > 0.0f) {
        speed -= amount;
        return speed < 0.0f ? 0.0f : speed;
    }
    speed += amount;
    return speed > 0.0f ? 0.0f : speed;
}

// Rounding can push a ratio of two nearly equal lengths slightly past 1, where std::asin would
// return NaN.
float wheelAsin(float x) {
    if (x >= 1.0f) {
        return kHalfPi;
    }
    if (x <= -1.0f) {
        return -kHalfPi;
    }
    return std::asin(x);
}

// The rim's speed plus the ground speed. An axle that follows the ground turns its speed through the
// radius and back: the few units of rounding that leaves are no slip, or every free-rolling wheel would
// brake its body through its friction row.
float wheelSlipVelocity(float rim, float groundSpeed) {
    const float slip = rim + groundSpeed;
    const float scale = std::max(std::fabs(rim), std::fabs(groundSpeed));
    // The tolerance grows with the speeds. A rim at -20 over ground at 20.0001 differs by 0.0001,
    // below the limit of about 0.0002, and counts as no slip; over ground at 21 the slip of 1 is
    // kept.
    return std::fabs(slip) <= kWheelSlipRounding * scale ? 0.0f : slip;
}

} // namespace

// ---- tire curve and descriptor ----

TireCurve::TireCurve()
    : peakSlip(kTireCurveDefaultPeakSlip), peakValue(kTireCurveDefaultPeakValue),
      tailSlip(kTireCurveDefaultTailSlip), tailValue(kTireCurveDefaultTailValue),
      stiffnessFactor(kTireCurveDefaultStiffnessFactor) {}

// An odd function of x in three parts: a rise to peakValue at peakSlip, a smooth blend to
// tailValue at tailSlip, then a constant. The rise and the blend both have zero slope at the peak,
// so they join without a kink. Halfway up the rise, t = 0.5 gives 0.5 + 0.25 - 0.125 = 0.625 of
// peakValue; halfway along the blend the result is midway between the two values.
float TireCurve::evaluate(float x) const {
    const float sign = x >= 0.0f ? 1.0f : -1.0f;
    const float a = std::fabs(x);
    // With peakSlip at 0 this branch cannot be taken, and with tailSlip equal to peakSlip the next
    // one returns first, so neither division meets a zero.
    if (a < peakSlip) {
        const float t = a / peakSlip;
        return sign * (t + t * t - t * t * t) * peakValue;
    }
    if (a >= tailSlip) {
        return sign * tailValue;
    }
    const float t = (a - peakSlip) / (tailSlip - peakSlip);
    return sign * ((3.0f * t * t - 2.0f * t * t * t) * (tailValue - peakValue) + peakValue);
}

WheelCoreDescriptor::WheelCoreDescriptor() : shapeType(kShapeWheel) {}

// ---- record ----

WheelShape::WheelShape(const ShapeCreationRecord& record, const WheelCoreDescriptor& descriptor,
                       SceneCore* owningScene, ActorCore* owner, uint32_t index)
    : ShapeCore(record, owningScene, owner, index), radius(descriptor.radius),
      suspensionTravel(descriptor.suspensionTravel), suspension{descriptor.spring, descriptor.damper,
                                                                descriptor.target},
      longitudinalCurve(descriptor.longitudinalCurve), lateralCurve(descriptor.lateralCurve),
      inverseWheelMass(descriptor.inverseWheelMass), wheelFlags(descriptor.wheelFlags),
      motorTorque(descriptor.motorTorque), brakeTorque(descriptor.brakeTorque),
      steerAngle(descriptor.steerAngle), contactCallback(descriptor.contactCallback) {
    wheelClearContact(current);
    // kUnlimitedValue stands for no contact throughout the class, and recordContact relies on it:
    // the first hit is nearer than this and is therefore accepted.
    current.contactPosition = kUnlimitedValue;
    if (owningScene != nullptr) {
        owningScene->addWheelShape(this);
    }
    published = current;
}

// The scene lists the wheel by pointer, so it must come off that list, and the rows it created go
// back to the low level with it.
WheelShape::~WheelShape() {
    if (scene != nullptr) {
        scene->removeWheelShape(this);
    }
    releaseRows();
}

// The bounds have no width: they follow the local y axis from the origin down to the lowest point
// of a fully extended wheel. A travel of 0.3 and a radius of 0.4 reach down to -0.7.
void WheelShape::getLocalBounds(MinMaxBox& out) const {
    out.set(0.0f, -(suspensionTravel + radius), 0.0f, 0.0f, 0.0f, 0.0f);
}

bool WheelShape::isValid() const {
    return std::isfinite(radius) && std::isfinite(suspensionTravel) && radius >= 0.0f;
}

void WheelShape::setSuspension(float spring, float damper, float target) {
    suspension[0] = spring;
    suspension[1] = damper;
    suspension[2] = target;
}

void WheelShape::getSuspension(float (&out)[3]) const {
    out[0] = suspension[0];
    out[1] = suspension[1];
    out[2] = suspension[2];
}

void WheelShape::copyCurveValues(const TireCurve& from, TireCurve& to) {
    to.peakSlip = from.peakSlip;
    to.peakValue = from.peakValue;
    to.tailSlip = from.tailSlip;
    to.tailValue = from.tailValue;
    to.stiffnessFactor = from.stiffnessFactor;
}

void WheelShape::setAxleSpeed(float value) {
    // Without the override flag the step computes the axle speed, so a value set from outside is
    // ignored. With it, the published copy is written too and a reader sees the new speed before
    // the next publishContact.
    if (hasFlag(kWheelAxleSpeedOverride)) {
        current.axleSpeed = value;
        published.axleSpeed = value;
    }
}

// Reads the published copy, because the working copy is reset and refilled during a step. When
// there is no contact the result is null and out is left untouched.
ShapeCore* WheelShape::getContact(WheelContactData& out) const {
    if (published.contactPosition == kUnlimitedValue) {
        return nullptr;
    }
    out.point = published.point;
    out.normal = published.normal;
    out.longitudinalDirection = published.longitudinalDirection;
    out.lateralDirection = published.lateralDirection;
    out.contactForce = published.contactForce;
    out.longitudinalSlip = published.longitudinalSlip;
    out.lateralSlip = published.lateralSlip;
    out.longitudinalImpulse = published.longitudinalImpulse;
    out.lateralImpulse = published.lateralImpulse;
    out.otherMaterial = published.otherMaterial;
    out.contactPosition = published.contactPosition;
    return published.otherShape;
}

// ---- contact recording ----

WheelShape* WheelShape::recordContact(RigidBodyCore* const (&bodies)[2], const Vector3& point,
                                      const Vector3& normal, float, ShapeCore* otherShape,
                                      uint16_t otherMaterial, uint32_t contactFeature) {
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 up;
    pose.rotation.columnInto(1, up);
    // The height of the hit over the wheel centre along the up axis, negative for a point below.
    // With the centre at 1.0 and the point at 0.4 on an upright wheel, h is -0.6 and the contact
    // position becomes 0.6.
    const float h = up.dot(wheelSub(point, pose.translation));
    // Only a hit nearer the centre than the one already kept this step is taken.
    if (!(current.contactPosition > -h)) {
        // Null tells the caller that the hit was not kept. An equally near hit is refused as well,
        // and so is one whose height is NaN, since the comparison is written in the negated form.
        return nullptr;
    }
    // The position is still unset at the first hit of a step, so the wheel enters the scene's
    // contact list once however many nearer hits follow.
    if (current.contactPosition == kUnlimitedValue && scene != nullptr) {
        scene->addContactWheel(this);
    }
    // The anchor outlasts the step while the wheel stays on the same shape, which lets
    // updateFrictionRows measure how far the contact has drifted. A new shape starts a new anchor
    // in its own body's frame.
    if (otherShape != current.otherShape) {
        current.anchorPoint = toLocal(wheelBodyOf(otherShape), point);
    }
    current.contactPosition = -h;
    current.point = point;
    // The stored normal is made to point along the wheel's up axis. The bodies change places
    // together with its sign, so the rows, whose impulses are bounded below by 0, still push the
    // pair apart.
    if (up.dot(normal) > 0.0f) {
        body0 = bodies[0];
        body1 = bodies[1];
        current.normal = normal;
    } else {
        body0 = bodies[1];
        body1 = bodies[0];
        normal.negatedInto(current.normal);
    }
    current.otherShape = otherShape;
    current.otherMaterial = otherMaterial;
    current.contactFeature = contactFeature;
    return this;
}

// ---- per-step update ----

void WheelShape::finishStep(float dt, float inverseDt) {
    if (!hasFlag(kWheelAxleSpeedOverride)) {
        if (body != nullptr && !body->isAwake()) {
            current.axleSpeed = 0.0f;
            // A wheel on a sleeping body stops turning and leaves before the contact is reset, so
            // its contact and its rows stay as they were.
            return;
        }
        if (current.contactPosition != kUnlimitedValue &&
            (longitudinalCurve.stiffnessFactor != 0.0f || hasFlag(kWheelClampedFriction))) {
            // On the ground a wheel with traction takes its speed from the ground speed that
            // updateFrictionRows stored: 10 at a radius of 0.5 gives 20. Starting again from this
            // value keeps the torque already integrated there from being added twice.
            current.axleSpeed = groundSpeed / radius;
        }
        current.axleSpeed += motorTorque * dt * inverseWheelMass;
        current.axleSpeed = wheelApplyBrake(current.axleSpeed, brakeTorque * inverseWheelMass * dt);
    }
    axleAngle += current.axleSpeed * dt;
    // Bounded loops: a non-finite angle is left as it is, and one many turns out is reduced at once.
    if (std::isfinite(axleAngle)) {
        if (std::fabs(axleAngle) > kWheelAngleWrapLoopLimit * kWheelAngleWrap) {
            // fmod brings a far-out angle within one turn at once; subtracting turn by turn could
            // take very long or, for a huge float, not change the value at all.
            axleAngle = std::fmod(axleAngle, kWheelAngleWrap);
        }
        while (axleAngle > kWheelAngleWrap) {
            axleAngle -= kWheelAngleWrap;
        }
        while (axleAngle < kWheelAngleMin) {
            axleAngle += kWheelAngleWrap;
        }
    }
    // Has to come before the position is reset below, after which every wheel would look as if it
    // had no contact.
    if (current.contactPosition == kUnlimitedValue) {
        releaseRows();
    }
    // Opens the wheel for the next step's hits. otherShape and anchorPoint are kept on purpose:
    // the next recordContact compares against them.
    current.contactPosition = kUnlimitedValue;
    // The load is what the suspension and the rim stop pushed with during the step. Impulses of 5
    // and 1 with an inverseDt of 60 give a force of 360; released rows have handle 0 and add
    // nothing.
    float impulse = 0.0f;
    if (suspensionRow != 0) {
        impulse += getConstraintRowValue(suspensionRow, kRowValueImpulse);
    }
    if (rimRow != 0) {
        impulse += getConstraintRowValue(rimRow, kRowValueImpulse);
    }
    current.contactForce = impulse * inverseDt;
    if (hasFlag(kWheelMaterialFriction)) {
        struct Limit {
            float* value;
            LowLevelHandle row;
        };
        for (const Limit& limit : {Limit{&current.longitudinalImpulse, longitudinalRow},
                                   Limit{&current.lateralImpulse, lateralRow}}) {
            const float m =
                limit.row != 0 ? std::fabs(getConstraintRowValue(limit.row, kRowValueImpulse)) : 0.0f;
            // The sign of the stored limit carries the state and its size the bound. A limit of 10
            // met by an impulse of 10 turns into -10; when the impulse later falls to 8, the limit
            // goes back to 10.
            const float lim = *limit.value;
            // A negative limit marks a sliding contact for the next pass 0.
            if ((lim > 0.0f && m >= lim) || (lim < 0.0f && m < -lim)) {
                *limit.value = -lim;
            }
        }
    }
}

void WheelShape::publishContact() {
    // A sleeping body keeps the last contact published while it was awake. The axle speed is
    // copied in either case, so a reader sees the wheel stopped.
    if (body != nullptr && body->isAwake()) {
        published = current;
    }
    published.axleSpeed = current.axleSpeed;
}

void WheelShape::releaseRows() {
    for (LowLevelHandle* row : {&suspensionRow, &rimRow, &longitudinalRow, &lateralRow}) {
        if (*row != 0) {
            releaseConstraintRow(*row);
            *row = 0;
        }
    }
}

// Leaves the two friction rows in place. Pass 0 uses this to have the suspension rows made anew
// without losing the friction rows.
void WheelShape::releaseSuspensionRows() {
    for (LowLevelHandle* row : {&suspensionRow, &rimRow}) {
        if (*row != 0) {
            releaseConstraintRow(*row);
            *row = 0;
        }
    }
}

// ---- rows ----

void WheelShape::writeRow(LowLevelHandle& row, const Vector3& p0, const Vector3& p1,
                          const RowSettings& settings) {
    // The axis arrives in world space and is stored once in each body's frame, while p0 and p1
    // have to be in those frames already.
    const Vector3 axis0 = dirToLocal(body0, settings.axis);
    const Vector3 axis1 = dirToLocal(body1, settings.axis);
    // An existing row is updated in place. A row that is not a friction row gets a new position
    // error, points and axes here; its bounds, spring, damper, flags, bodies and dominance stay as
    // they were at creation.
    if (row != 0) {
        setConstraintRowValue(row, kRowValuePositionError, settings.value);
        setConstraintRowVector(row, kRowVectorPoint0, p0);
        setConstraintRowVector(row, kRowVectorPoint1, p1);
        setConstraintRowVector(row, kRowVectorAxis0, axis0);
        setConstraintRowVector(row, kRowVectorAxis1, axis1);
        if (settings.friction) {
            setConstraintRowValue(row, kRowValueTargetVelocity, settings.targetVelocity);
            // Which values change from step to step depends on the friction mode: a spring row has
            // fixed unlimited bounds and a varying spring, a clamped row has a fixed spring and
            // varying bounds.
            if (settings.refreshesSpring) {
                setConstraintRowValue(row, kRowValueSpring, settings.spring);
            } else {
                setConstraintRowValue(row, kRowValueMinImpulse, settings.minImpulse);
                setConstraintRowValue(row, kRowValueMaxImpulse, settings.maxImpulse);
            }
        }
        return;
    }
    // Without a scene there is no low-level scene to create the row in; the handle stays 0 and
    // later calls come back here.
    if (scene == nullptr) {
        return;
    }
    ConstraintRowDescriptor descriptor;
    initConstraintRowDescriptor(descriptor);
    descriptor.setKind(1);
    // A missing body is passed as handle 0, and for the dominance below it counts as group 0.
    descriptor.setBodies(body0 != nullptr ? body0->lowLevelBody : 0,
                         body1 != nullptr ? body1->lowLevelBody : 0);
    descriptor.setPoints(p0, p1);
    descriptor.setAxes(axis0, axis1);
    descriptor.setValue(settings.value);
    descriptor.setTargetVelocity(settings.targetVelocity);
    descriptor.setImpulseBounds(settings.minImpulse, settings.maxImpulse);
    descriptor.setSpring(settings.spring, settings.damper);
    descriptor.setFlags(settings.flags[0], settings.flags[1]);
    float dominance[2];
    scene->getDominancePair(body0 != nullptr ? body0->dominanceGroup : 0,
                            body1 != nullptr ? body1->dominanceGroup : 0, dominance);
    descriptor.setDominance(dominance[0], dominance[1]);
    row = createConstraintRow(scene->getLowLevelScene(), descriptor);
}

// Builds up to two rows from one contact: a spring over the travel of the suspension, and a stiff
// stop for when the rim itself is pressed in. Both have a lower impulse bound of 0, so they push
// and do not pull.
void WheelShape::updateSuspensionRows(const Vector3& up, const Vector3& p0, const Vector3& p1) {
    const float skins = wheelSkin(current.otherShape) + skinWidth;
    if (suspensionTravel > 0.0f) {
        RowSettings settings{};
        settings.axis = hasFlag(kWheelSuspensionAlongAxis) ? up : current.normal;
        // Measures the contact against the fully extended wheel; a negative value means
        // compression. With a radius of 0.4, a travel of 0.3, a contact at 0.6, skins of 0.02
        // together and a target of 0, the value is 0.6 - 0.7 + 0.02 = -0.08.
        settings.value = (current.contactPosition - (radius + suspensionTravel)) + skins - suspension[2];
        settings.minImpulse = 0.0f;
        settings.maxImpulse = kUnlimitedValue;
        settings.spring = suspension[0];
        settings.damper = suspension[1];
        settings.flags[0] = 1;
        settings.flags[1] = 1;
        writeRow(suspensionRow, p0, p1, settings);
    } else if (suspensionRow != 0) {
        // A travel that was set to 0 while the row existed would otherwise leave the old spring
        // working.
        releaseConstraintRow(suspensionRow);
        suspensionRow = 0;
    }
    // The ground is nearer than the radius, so the suspension has no travel left to give. For a
    // radius of 0.4, a contact at 0.35 and skins of 0.02 the stop's error is -0.03. The row goes
    // as soon as the contact is back outside the rim.
    if (radius > current.contactPosition) {
        RowSettings settings{};
        settings.axis = current.normal;
        settings.value = (current.contactPosition - radius) + skins;
        settings.minImpulse = 0.0f;
        settings.maxImpulse = kUnlimitedValue;
        settings.spring = kUnlimitedValue;
        settings.flags[0] = 1;
        settings.flags[1] = 1;
        writeRow(rimRow, p0, p1, settings);
    } else if (rimRow != 0) {
        releaseConstraintRow(rimRow);
        rimRow = 0;
    }
}

void WheelShape::updateMaterialSuspensionRow(const Vector3& p0, const Vector3& p1) {
    if (suspensionTravel > 0.0f) {
        RowSettings settings{};
        settings.axis = current.normal;
        // The radius is not part of this sum: in this mode the wheel's segment reaches one travel
        // above and one travel below the centre, as getSegment shows. A contact at 0.1 with a
        // travel of 0.3, skins of 0.02 and a target of 0 gives -0.18.
        settings.value = (current.contactPosition - suspensionTravel) + wheelSkin(current.otherShape) +
                         skinWidth + suspension[2];
        settings.minImpulse = 0.0f;
        settings.maxImpulse = kUnlimitedValue;
        settings.spring = suspension[0];
        settings.damper = suspension[1];
        settings.flags[0] = 1;
        settings.flags[1] = 1;
        writeRow(suspensionRow, p0, p1, settings);
    } else if (suspensionRow != 0) {
        releaseConstraintRow(suspensionRow);
        suspensionRow = 0;
    }
}

// The motor acts before the brake, so the brake also works against this step's motor gain and can
// stop the wheel but not reverse it. From rest, a torque of 100 over 0.02 at an inverse mass of 1
// gives 2, and a brake torque of 50 takes it to 1.
void WheelShape::integrateAxleSpeed(float dt) {
    current.axleSpeed += motorTorque * dt * inverseWheelMass;
    current.axleSpeed = wheelApplyBrake(current.axleSpeed, brakeTorque * inverseWheelMass * dt);
}

// Works out the tire forces of the step and writes them into the longitudinal and lateral rows.
// The order matters: directions first, then the axle speed, the anchor drift, the slips, and last
// the rows. v is the velocity of body0 relative to body1 at the contact point, and the points are
// in the bodies' frames.
void WheelShape::updateFrictionRows(const Vector3& axle, const Vector3& v, const Vector3& p0,
                                    const Vector3& p1, float loadFactor, float dt) {
    const Vector3& normal = current.normal;
    // Contact-plane directions: the axle projected onto the plane, and across it.
    Vector3 q = wheelSub(axle, wheelScale(normal, normal.dot(axle)));
    // An axle that points along the normal has no direction in the contact plane. The rows and
    // slips are then left as they were; the negated comparison also catches NaN.
    if (!(q.normalizeReturnLength() > kWheelDegenerateAxis)) {
        return;
    }
    // q and the normal are perpendicular unit vectors, so s needs no normalizing. An axle along x
    // over a normal along y gives z.
    const Vector3 s = wheelCross(q, normal);
    Vector3 lateral = q;
    Vector3 longitudinal = s;
    // Both directions turn by the same angle within the contact plane and stay perpendicular; at a
    // quarter turn the longitudinal direction becomes q.
    if (steerAngle != 0.0f) {
        const float c = std::cos(steerAngle);
        const float n = std::sin(steerAngle);
        lateral = wheelSub(wheelScale(q, c), wheelScale(s, n));
        longitudinal = wheelAdd(wheelScale(q, n), wheelScale(s, c));
    }
    current.lateralDirection = lateral;
    current.longitudinalDirection = longitudinal;

    // Slips.
    const float vLat = v.dot(lateral);
    const float speed = v.length();
    // The sine of the angle between the motion and the rolling direction: a lateral part of 3 at a
    // speed of 5 gives 0.6, an angle of about 0.64. Near standstill the ratio would be noise, so
    // it is taken as 1, a quarter turn.
    const float x = speed > kWheelSlipMinSpeed ? vLat / speed : 1.0f;
    const float slipAngle = wheelAsin(x);
    const float vLong = v.dot(longitudinal);

    const bool clamped = hasFlag(kWheelClampedFriction);
    if (!hasFlag(kWheelAxleSpeedOverride)) {
        if (longitudinalCurve.stiffnessFactor != 0.0f || clamped) {
            // The axle first follows the ground and then takes the torques, so the slip below
            // comes from motor and brake. At a ground speed of 10 and a radius of 0.5 the axle
            // starts at 20; a motor gain of 1 makes the rim -10.5 and the slip velocity -0.5.
            current.axleSpeed = vLong / radius;
        }
        integrateAxleSpeed(dt);
    }

    // Anchoring: the contact point fixed on the hit body, moved when it drifted past the skin.
    RigidBodyCore* otherBody = wheelBodyOf(current.otherShape);
    const Vector3 anchorWorld = toWorld(otherBody, current.anchorPoint);
    const Vector3 d = wheelSub(current.point, anchorWorld);
    float dLat = 0.0f;
    float dLong = 0.0f;
    if (d.lengthSquared() > skinWidth * skinWidth) {
        // The contact moved further than the skin allows, so the anchor is put under the wheel
        // again and both offsets stay 0 for this step.
        current.anchorPoint = toLocal(otherBody, current.point);
    } else if (current.axleSpeed == 0.0f) {
        // A standing wheel is held in both directions. A turning one is held sideways only,
        // because rolling carries its contact point along the longitudinal direction by itself.
        dLat = d.dot(lateral);
        dLong = d.dot(longitudinal);
    } else {
        dLat = d.dot(lateral);
    }

    // Tire forces.
    const float rim = -(radius * current.axleSpeed);
    const float slipVelocity = wheelSlipVelocity(rim, vLong);
    float slip = slipVelocity;
    // Above a rim speed of 1 the slip becomes a ratio to that speed; below it the plain velocity
    // is used, as dividing by a tiny rim speed would make the slip explode.
    if (std::fabs(rim) > 1.0f) {
        slip /= std::fabs(rim);
    }
    const float latInput = hasFlag(kWheelLateralSlipIsVelocity) ? vLat : slipAngle;
    // The curve has the sign of its input, so the minus makes the force oppose the slip.
    float fLat = -lateralCurve.evaluate(latInput);
    const float longInput = hasFlag(kWheelLongitudinalSlipIsVelocity) ? slipVelocity : slip;
    float fLong = -longitudinalCurve.evaluate(longInput);
    const float latRatio = fLat / lateralCurve.peakValue;
    const float longRatio = fLong / longitudinalCurve.peakValue;
    // Lateral and longitudinal grip share one ellipse whose axes are the two peak values. Ratios
    // of 0.8 and 0.9 give e = 1.45, so both forces are divided by about 1.204 and end at roughly
    // 0.66 and 0.75 of their peaks.
    const float e = latRatio * latRatio + longRatio * longRatio;
    if (e > 1.0f) {
        const float root = std::sqrt(e);
        fLat /= root;
        fLong /= root;
    }
    // The curves give a force per unit of load, and the budget turns that into an impulse. A
    // contact force of 3000 with a load factor of 1 over 0.02 gives 60, so a curve force of -0.5
    // becomes an impulse of -30.
    const float budget = current.contactForce * loadFactor * dt;
    const float impLat = budget * fLat;
    const float impLong = budget * fLong;
    current.longitudinalImpulse = impLong;
    float stiffnessScale = 1.0f;
    if (dt > 0.0f && !clamped) {
        const float scaled = dt * kWheelTireTimeScale;
        // The spring factor grows with the inverse fourth power of the step. Where dt *
        // kWheelTireTimeScale is 1 the factor is 1, and half that step gives 16. A dt of 0 skips
        // the division.
        stiffnessScale = 1.0f / (scaled * scaled * scaled * scaled);
    }

    struct FrictionRow {
        LowLevelHandle* row;
        const TireCurve* curve;
        Vector3 axis;
        float impulse;
        float offset;
        float targetVelocity;
    };
    // Both directions go through the same steps. They differ in the velocity the row aims for: the
    // longitudinal one has to reach the rolling speed of the rim, the lateral one has to stop.
    for (const FrictionRow& friction :
         {FrictionRow{&longitudinalRow, &longitudinalCurve, longitudinal, impLong, dLong, -rim},
          FrictionRow{&lateralRow, &lateralCurve, lateral, impLat, dLat, 0.0f}}) {
        const float stiffness = friction.curve->stiffnessFactor;
        // A curve with a zero stiffness factor switches its direction off, and a row left from
        // earlier has to go or it would keep acting. Clamped friction does not use the stiffness
        // factor and keeps its row.
        if (stiffness == 0.0f && !clamped) {
            if (*friction.row != 0) {
                releaseConstraintRow(*friction.row);
                *friction.row = 0;
            }
            continue;
        }
        float strength = std::fabs(friction.impulse * stiffness);
        if (friction.offset != 0.0f) {
            // Holding an anchor takes the full peak grip, since a wheel at rest has almost no slip
            // and its curve force could be too weak to pull it back.
            strength = budget * friction.curve->peakValue * stiffness;
        }
        RowSettings settings{};
        settings.axis = friction.axis;
        settings.value = friction.offset;
        settings.targetVelocity = friction.targetVelocity;
        settings.friction = true;
        if (clamped) {
            // The tire impulse bounds a stiff row in both directions: an impulse of -30 gives the
            // range from -30 to 30, and the solver uses as much of it as it needs to reach the
            // target velocity.
            settings.minImpulse = -std::fabs(friction.impulse);
            settings.maxImpulse = std::fabs(friction.impulse);
            settings.spring = kUnlimitedValue;
        } else {
            settings.refreshesSpring = true;
            settings.spring = strength * stiffnessScale;
            settings.minImpulse = kNegativeUnlimited;
            settings.maxImpulse = kUnlimitedValue;
            // The low level takes a row without a spring as rigid: a tyre with no force this step (no slip,
            // no anchor offset) would otherwise lock the wheel's ground speed. Such a row is dropped.
            if (!(settings.spring > kNoRowSpring)) {
                if (*friction.row != 0) {
                    releaseConstraintRow(*friction.row);
                    *friction.row = 0;
                }
                continue;
            }
        }
        writeRow(*friction.row, p0, p1, settings);
    }

    // Stores the inputs that went into the curves, so whether these are ratios, an angle or
    // velocities depends on the wheel's flags.
    current.longitudinalSlip = longInput;
    current.lateralSlip = latInput;
    current.lateralImpulse = impLat;
    // Kept for finishStep, which sets the axle speed from it at the end of the step.
    groundSpeed = vLong;
}

// Runs in two passes. Pass 0 clears the suspension rows where needed, asks the contact callback
// and builds the friction rows; pass 1 builds the suspension rows. In material friction mode pass
// 0 ends after the callback, and pass 1 builds a single suspension row.
void WheelShape::updateConstraints(uint32_t pass) {
    if (pass == 0) {
        // Every wheel of the actor drops its suspension rows so that pass 1 recreates all of them in order.
        if (suspensionRow == 0) {
            if (ActorCore* owner = getOwner()) {
                for (uint32_t i = 0; i < owner->shapes.size(); ++i) {
                    auto* shape = static_cast<ShapeCore*>(owner->shapes.at(i));
                    if (shape != nullptr && shape->getKind() == kShapeWheel) {
                        static_cast<WheelShape*>(shape)->releaseSuspensionRows();
                    }
                }
            } else {
                releaseSuspensionRows();
            }
        }
    } else if (current.contactPosition == kUnlimitedValue) {
        // Also reached when the callback refused the contact in pass 0, which sets the position
        // back to kUnlimitedValue.
        return;
    }
    const float dt = scene != nullptr ? scene->getTimeStep() : 0.0f;
    if (pass == 0 && contactCallback != nullptr) {
        if (!contactCallback->onWheelContact(
                userData, current.point, current.normal, current.contactPosition, current.contactForce,
                current.otherShape != nullptr ? current.otherShape->userData : nullptr, current.otherMaterial,
                current.contactFeature)) {
            // A refused contact is undone completely: no row may keep acting on it, and a zero
            // contactForce leaves no friction budget behind.
            releaseRows();
            current.contactPosition = kUnlimitedValue;
            current.contactForce = 0.0f;
            return;
        }
    }
    if (hasFlag(kWheelMaterialFriction)) {
        // The friction side of this mode takes its coefficients from the material combination of the pair
        // interaction; the suspension side is built here.
        if (pass == 1) {
            updateMaterialSuspensionRow(toLocal(body0, current.point), toLocal(body1, current.point));
        }
        return;
    }

    const Matrix3x4& pose = *getGlobalPose();
    Vector3 up;
    Vector3 axle;
    pose.rotation.columnInto(1, up);
    pose.rotation.columnInto(0, axle);

    // Relative velocity at the contact point.
    const bool clamped = hasFlag(kWheelClampedFriction);
    // The velocity of the body's contact point. For clamped friction it is carried forward by one
    // step of the gathered forces, impulses and gravity, so the slip already reflects what they
    // will do. Gravity of -10 over a dt of 0.02 adds -0.2.
    auto velocityOf = [&](RigidBodyCore* b) {
        const Vector3 r = wheelSub(current.point, b->massPose.position);
        Vector3 v = pointVelocity(b, r);
        if (clamped && dt > 0.0f) {
            // Dividing by dt turns an impulse into a rate, because the whole sum is multiplied by
            // dt at the end; the check on dt above keeps this division from meeting 0.
            const float impulseScale = (scene != nullptr ? scene->inverseSubstepCount : 0.0f) / dt;
            Vector3 a = wheelAdd(b->forceAccumulator, wheelScale(b->impulseAccumulator, impulseScale));
            if ((b->bodyFlags & kBodyDisableGravity) == 0 && scene != nullptr) {
                a = wheelAdd(a, scene->gravity);
            }
            const Vector3 w =
                wheelAdd(b->torqueAccumulator, wheelScale(b->angularImpulseAccumulator, impulseScale));
            v = wheelAdd(v, wheelScale(wheelAdd(a, wheelCross(w, r)), dt));
        }
        return v;
    };
    // A missing body adds no velocity, so against static ground v is simply the motion of the body
    // that is there.
    Vector3 v{0.0f, 0.0f, 0.0f};
    if (body0 != nullptr) {
        v = velocityOf(body0);
    }
    if (body1 != nullptr) {
        v = wheelSub(v, velocityOf(body1));
    }
    const Vector3 p0 = toLocal(body0, current.point);
    const Vector3 p1 = toLocal(body1, current.point);
    // The share of the load that stands against the contact plane: 1 on level ground, 0.5 when the
    // normal leans 60 degrees away from the up axis. It is held at 0 or more so that the friction
    // budget cannot turn negative.
    const float loadFactor = std::max(0.0f, up.dot(current.normal));
    if (pass == 1) {
        updateSuspensionRows(up, p0, p1);
        return;
    }
    updateFrictionRows(axle, v, p0, p1, loadFactor, dt);
}

// ---- geometry and queries ----

WheelSegment WheelShape::getSegment() {
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 up;
    pose.rotation.columnInto(1, up);
    const Vector3& centre = pose.translation;
    if (hasFlag(kWheelMaterialFriction)) {
        return {wheelAdd(centre, wheelScale(up, suspensionTravel)),
                wheelSub(centre, wheelScale(up, suspensionTravel))};
    }
    return {centre, wheelSub(centre, wheelScale(up, suspensionTravel + radius))};
}

bool WheelShape::overlapsSphere(const WheelQuerySphere& sphere) {
    const WheelSegment segment = getSegment();
    // Compares squares to avoid a root, and strictly, so a sphere that just touches the line does
    // not overlap it.
    return wheelPointSegmentDistanceSq(sphere.centre, segment.start, segment.end) <
           sphere.radius * sphere.radius;
}

bool WheelShape::overlapsBox(const MinMaxBox& box) {
    const Matrix3x4& pose = *getGlobalPose();
    const Vector3& centre = pose.translation;
    if (wheelBoxContains(box, centre)) {
        return true;
    }
    Vector3 up;
    pose.rotation.columnInto(1, up);
    Vector3 down;
    up.negatedInto(down);
    float distance = 0.0f;
    // down has unit length, so the ray's entry distance can be compared directly with the length
    // of the extended wheel; a box further down the ray is not touched.
    return wheelRayBox(centre, down, box, distance) && distance <= suspensionTravel + radius;
}

bool WheelShape::overlapsOrientedBox(const OrientedBox& box) {
    const WheelSegment segment = getSegment();
    // The search yields a distance near 0 but not exactly 0 for a segment that meets the box,
    // hence a small tolerance in place of a test for 0.
    return wheelSegmentOrientedBoxDistanceSq(segment.start, segment.end, box) < kWheelBoxTolerance;
}

bool WheelShape::overlapsCapsule(const WheelQueryCapsule& capsule) {
    const WheelSegment segment = getSegment();
    return wheelSegmentSegmentDistanceSq(segment.start, segment.end, capsule.start, capsule.end) <
           capsule.radius * capsule.radius;
}

void WheelShape::getWorldBounds(MinMaxBox& out) {
    const WheelSegment segment = getSegment();
    // Starting from an empty box lets the first point set both corners; the second one then widens
    // them.
    out.clearToEmpty();
    for (const Vector3& p : {segment.start, segment.end}) {
        out.minimum.set(std::min(out.minimum.x, p.x), std::min(out.minimum.y, p.y),
                        std::min(out.minimum.z, p.z));
        out.maximum.set(std::max(out.maximum.x, p.x), std::max(out.maximum.y, p.y),
                        std::max(out.maximum.z, p.z));
    }
}

void WheelShape::getWorldSphere(Vector4& out) {
    const WheelSegment segment = getSegment();
    const Vector3 centre = wheelScale(wheelAdd(segment.start, segment.end), 0.5f);
    // Half the length of the extended wheel: 0.3 of travel and 0.4 of radius give 0.35. isValid
    // accepts a negative travel, so the sum can fall below 0; that is reported and the sphere is
    // still written.
    const float sphereRadius = (suspensionTravel + radius) * 0.5f;
    if (sphereRadius < 0.0f) {
        reportInvalidOperation("getWorldSphere: the wheel's radius and suspension travel add up below zero",
                               __FILE__, __LINE__);
    }
    out.fromVector3AndW(centre, sphereRadius);
}

void WheelShape::getLocalSphere(Vector4& out) const {
    const float sphereRadius = (suspensionTravel + radius) * 0.5f;
    if (sphereRadius < 0.0f) {
        reportInvalidOperation("getLocalSphere: the wheel's radius and suspension travel add up below zero",
                               __FILE__, __LINE__);
    }
    out.fromVector3AndW(Vector3{0.0f, 0.0f, 0.0f}, sphereRadius);
}

// ---- drawing ----

void WheelShape::drawDebug(DebugRenderer& renderer) {
    if (!hasAnyFlag(kShapeFlagVisualization) || getSdkParameter(kSdkParameterVisualizeWheels) == 0.0f) {
        return;
    }
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 up;
    pose.rotation.columnInto(1, up);
    const Vector3& centre = pose.translation;
    const bool material = hasFlag(kWheelMaterialFriction);
    // The suspension line from the segment's upper point down the up axis.
    const Vector3 lineStart = material ? wheelAdd(centre, wheelScale(up, suspensionTravel)) : centre;
    const float lineLength = material ? 2.0f * suspensionTravel : suspensionTravel + radius;
    renderer.addLine(lineStart, wheelSub(lineStart, wheelScale(up, lineLength)), kWheelColourPlain);

    // The rolling frame: steered about up, turned so the circles stand across the axle, rolled.
    Matrix3x4 frame;
    // The factors act from right to left: the circle is rolled about its own z axis, turned by a
    // quarter so that z lies along the axle, steered about up and finally placed with the shape's
    // rotation.
    frame.rotation = wheelMultiply(wheelMultiply(wheelMultiply(pose.rotation, wheelRotationY(steerAngle)),
                                                 wheelRotationY(1.57079632679f)),
                                   wheelRotationZ(axleAngle));
    const bool hasContact = current.contactPosition != kUnlimitedValue;
    if (!hasContact) {
        // Hangs the wheel so that the lowest point of its rim meets the lower end of the segment.
        // With a travel of 0.3 and a radius of 0.4 the centre drops by 0.3, or rises by 0.1 with
        // material friction.
        const float drop = material ? suspensionTravel - radius : suspensionTravel;
        frame.translation = wheelSub(centre, wheelScale(up, drop));
    } else {
        // Puts the centre one radius above the contact, so the rim stands on it: a contact at 0.6
        // and a radius of 0.4 place the centre 0.2 below the shape's origin.
        frame.translation =
            wheelAdd(wheelSub(centre, wheelScale(up, current.contactPosition)), wheelScale(up, radius));
    }
    const Vector3 anchorWorld = toWorld(wheelBodyOf(current.otherShape), current.anchorPoint);
    // An exact comparison, so even a tiny drift, or rounding on the way through the other body's
    // frame, shows in the moved colour.
    const bool moved = anchorWorld.x != current.point.x || anchorWorld.y != current.point.y ||
                       anchorWorld.z != current.point.z;
    const uint32_t colour = moved ? kWheelColourMovedAnchor : kWheelColourPlain;
    renderer.addCircle(kWheelCircleFirst, frame, colour, radius, true);
    renderer.addCircle(kWheelCircleSecond, frame, colour, radius, true);
}

} // namespace vireo::physicssdk
