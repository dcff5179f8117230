// The joint types' debug drawing into the scene's debug renderer, in world space: the actors' frames and
// anchors, and each type's limits. A joint draws only with its draw flag set; frames and axes only while
// the joint-frame parameter is on, limits only while the joint-limit parameter is on, both scaled by the
// visualisation scale.

#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The parameter numbers handed to getSdkParameter. Their values scale the frame and limit drawing,
// and a value of zero switches that part off.
constexpr uint32_t kJointDrawFramesParameter = 27;
constexpr uint32_t kJointDrawLimitsParameter = 29;
constexpr float kJointDrawPi = 3.14159265358979f;
// The spherical twist arc's centre sits this many limit sizes along the swing axis from the anchors.
constexpr float kJointDrawArcOffset = 0.5f;
// The six-axis drive target frame's length in axis sizes.
constexpr float kJointDrawDriveFrameFactor = 1.5f;
// A swing limit whose cosine is within this of +-1 draws its cone with the fallback radius.
constexpr float kJointDrawNearOne = 1.0e-3f;
// Measured in limit sizes, like the tangent it replaces: 1 draws a cone with a half-angle of 45
// degrees, whatever the real limit is.
constexpr float kJointDrawFallbackConeRadius = 1.0f;
constexpr uint32_t kJointDrawArcSegments = 20;
// Points, not segments: 13 points make the 12 segments passed to jointDrawArc.
constexpr uint32_t kJointDrawTwistArcPoints = 13;
constexpr uint32_t kJointDrawConePoints = 24;

constexpr uint32_t kJointDrawRed = 0xFF0000;
// Takes the place of red on a spherical joint's limit lines while the joint is past that limit.
constexpr uint32_t kJointDrawWarning = 0xFFD000;
// Marks where the spherical joint stands now, as opposed to where its limits lie.
constexpr uint32_t kJointDrawPointer = 0xFF00D0;
constexpr uint32_t kJointDrawYellow = 0xFFFF00;

// The colour word of a 24-bit colour, opaque.
uint32_t jointDrawOpaque(uint32_t rgb) {
    // The top byte is the opacity: 0xFFD000 becomes 0xFFFFD000.
    return 0xFF000000u | rgb;
}

// A product, so either parameter at zero gives exactly zero, which the visualize methods test for
// before they draw.
float jointDrawAxisSize() {
    return getSdkParameter(kSdkParameterVisualizationScale) * getSdkParameter(kJointDrawFramesParameter);
}

float jointDrawLimitSize() {
    return getSdkParameter(kJointDrawLimitsParameter) * getSdkParameter(kSdkParameterVisualizationScale);
}

Vector3 jointDrawPlus(const Vector3& a, const Vector3& b) {
    Vector3 out;
    return a.addInto(out, b);
}

Vector3 jointDrawScaled(const Vector3& a, float s) {
    Vector3 out;
    return a.scaledInto(out, s);
}

Vector3 jointDrawCrossProduct(const Vector3& a, const Vector3& b) {
    Vector3 out;
    return a.crossInto(out, b);
}

Vector3 jointDrawMidpoint(const Vector3& a, const Vector3& b) {
    return jointDrawScaled(jointDrawPlus(a, b), 0.5f);
}

void jointDrawArrow(DebugRenderer& renderer, const Vector3& origin, const Vector3& direction, float length,
                    uint32_t rgb) {
    renderer.addRay(origin, direction, length, jointDrawOpaque(rgb));
}

void jointDrawLine(DebugRenderer& renderer, const Vector3& from, const Vector3& to, uint32_t rgb) {
    renderer.addLine(from, to, jointDrawOpaque(rgb));
}

// A circle of the segments about the origin in the plane of the two unit axes.
void jointDrawCircle(DebugRenderer& renderer, uint32_t segments, const Vector3& origin, const Vector3& first,
                     const Vector3& second, float radius, uint32_t rgb) {
    Matrix3x4 frame;
    // The third axis completes the rotation. It is the circle's normal, and it is unit only if the
    // first two are unit and perpendicular.
    const Vector3 third = jointDrawCrossProduct(first, second);
    const Vector3 columns[3] = {first, second, third};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // The matrix is stored row by row, so an axis that forms a column is spread out: the
            // first one lands in m[0], m[3] and m[6].
            frame.rotation.m[3 * row + column] = columns[column][row];
        }
    }
    frame.translation = origin;
    renderer.addCircle(segments, frame, jointDrawOpaque(rgb), radius, true);
}

// The lines of an arc about the centre, from angle a to angle b, in the plane of the two unit axes (angle 0
// along the first).
void jointDrawArc(DebugRenderer& renderer, uint32_t segments, const Vector3& centre, const Vector3& first,
                  const Vector3& second, float radius, float a, float b, uint32_t rgb) {
    Vector3 previous =
        jointDrawPlus(centre, jointDrawScaled(jointDrawPlus(jointDrawScaled(first, std::cos(a)),
                                                            jointDrawScaled(second, std::sin(a))),
                                              radius));
    for (uint32_t i = 1; i <= segments; ++i) {
        // Each angle is worked out from i instead of being added up, so rounding does not build up
        // along the arc. From -0.5 to 0.5 in 20 segments, i = 10 gives 0. With b below a the arc
        // runs backwards, and zero segments draw nothing.
        const float angle = a + (b - a) * float(i) / float(segments);
        const Vector3 next =
            jointDrawPlus(centre, jointDrawScaled(jointDrawPlus(jointDrawScaled(first, std::cos(angle)),
                                                                jointDrawScaled(second, std::sin(angle))),
                                                  radius));
        jointDrawLine(renderer, previous, next, rgb);
        previous = next;
    }
}

// Three axis-aligned lines of half length size through the point.
void jointDrawCross(DebugRenderer& renderer, const Vector3& at, float size, const uint32_t rgb[3]) {
    for (int i = 0; i < 3; ++i) {
        Vector3 unit{0.0f, 0.0f, 0.0f};
        *unit.componentAt(i) = size;
        Vector3 from;
        at.subtractInto(from, unit);
        jointDrawLine(renderer, from, jointDrawPlus(at, unit), rgb[i]);
    }
}

// The columns of a rotation.
void jointDrawAxesOf(const Quaternion& q, Vector3& x, Vector3& y, Vector3& z) {
    // Rotating the unit vectors gives the frame's axes in the space the quaternion maps into.
    x = q.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
    y = q.rotateVector(Vector3{0.0f, 1.0f, 0.0f});
    z = q.rotateVector(Vector3{0.0f, 0.0f, 1.0f});
}

} // namespace

// ---- the types drawn through the common frame ----

void CoreJointKind::visualize(DebugRenderer& renderer) {
    // The flag is tested before the frames are refreshed, so a joint that is not drawn skips that
    // work as well.
    if ((state & kJointStateVisualized) == 0) {
        return;
    }
    // Has to precede the reads of world anchors and axes below, which would otherwise show the
    // joint where it was before.
    ensureFramesCurrent();
    const float size = jointDrawAxisSize();
    if (size == 0.0f) {
        return;
    }
    const int32_t type = getJointType();
    // One arrow per actor along its joint axis, darker for actor 0 and lighter for actor 1, so a
    // gap or an angle between them shows how far the joint is off.
    if (type == kJointTypeCylindrical) {
        jointDrawArrow(renderer, worldAnchor(0), worldJointAxis(0), size, 0x202090);
        jointDrawArrow(renderer, worldAnchor(1), worldJointAxis(1), size, 0x5050E0);
        return;
    }
    // Other types reaching this method draw nothing.
    if (type != kJointTypePointOnLine && type != kJointTypePointInPlane) {
        return;
    }
    const Vector3 anchor0 = worldAnchor(0);
    const Vector3 anchor1 = worldAnchor(1);
    // The first cross sits halfway between the anchors and the second, in darker colours, on actor
    // 1's anchor. They coincide when the anchors do, so a visible gap is half the joint's position
    // error.
    const Vector3 middle = jointDrawMidpoint(anchor0, anchor1);
    static const uint32_t kFirstCross[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    static const uint32_t kSecondCross[3] = {0xCF0000, 0x00CF00, 0x0000CF};
    jointDrawCross(renderer, middle, size, kFirstCross);
    const Vector3 along = jointDrawScaled(worldJointAxis(0), size);
    Vector3 start = middle;
    // A line extends both ways from the middle, 2 x size in all; a plane shows just its normal,
    // one size long from the middle.
    if (type == kJointTypePointOnLine) {
        middle.subtractInto(start, along);
    }
    jointDrawLine(renderer, start, jointDrawPlus(middle, along), 0xFFFFFF);
    jointDrawCross(renderer, anchor1, size, kSecondCross);
}

// ---- the spherical joint ----

void SphericalCoreJoint::visualize(DebugRenderer& renderer) {
    if ((state & kJointStateVisualized) == 0) {
        return;
    }
    ensureFramesCurrent();
    // Called before worldSwingAxis is read for the limit drawing further down.
    refreshSwingAxisInBody();
    const Vector3 anchor0 = worldAnchor(0);
    const Vector3 anchor1 = worldAnchor(1);
    const float size = jointDrawAxisSize();
    // A zero size skips the frames alone; the limits have their own parameter and are still
    // reached.
    if (size != 0.0f) {
        jointDrawArrow(renderer, anchor0, worldNormalAxis(0), size, 0x902020);
        jointDrawArrow(renderer, anchor0, worldBinormalAxis(0), size, 0x209020);
        jointDrawArrow(renderer, anchor0, worldJointAxis(0), size, 0x202090);
        jointDrawArrow(renderer, anchor1, worldNormalAxis(1), size, 0xE05050);
        jointDrawArrow(renderer, anchor1, worldBinormalAxis(1), size, 0x50E050);
        jointDrawArrow(renderer, anchor1, worldJointAxis(1), size, 0x5050E0);
        // Has no length when the anchors meet, so a visible yellow line is the joint's position
        // error.
        jointDrawLine(renderer, anchor0, anchor1, kJointDrawYellow);
    }
    const float limit = jointDrawLimitSize();
    if (limit == 0.0f) {
        return;
    }
    const Vector3 middle = jointDrawMidpoint(anchor0, anchor1);
    const Vector3 swing = worldSwingAxis();
    if ((sphericalFlags & kSphericalTwistLimitEnabled) != 0) {
        // The current twist: actor 1's normal in the frame of actor 0's normal about the mean axis.
        Vector3 meanAxis = jointDrawPlus(worldJointAxis(0), worldJointAxis(1));
        // The sum of the two joint axes points along their mean, and normalising makes halving it
        // unnecessary.
        meanAxis.normalize();
        const Vector3 reference = worldNormalAxis(0);
        Vector3 side = jointDrawCrossProduct(meanAxis, reference);
        side.normalize();
        const Vector3 normal1 = worldNormalAxis(1);
        // The two dots are the coordinates of actor 1's normal along side and reference, and atan2
        // keeps the quadrant over the full turn. The sign is then flipped: a normal lying exactly
        // along side gives atan2(1, 0), a quarter turn, and current becomes minus a quarter turn.
        const float current = -std::atan2(normal1.dot(side), normal1.dot(reference));
        const Vector3 first = worldNormalAxis(0);
        const Vector3 second = worldBinormalAxis(0);
        // Moves the arc off the middle point, where the swing cone has its apex, so the two
        // drawings do not share a centre.
        const Vector3 centre = jointDrawPlus(middle, jointDrawScaled(swing, kJointDrawArcOffset * limit));
        const float low = twistLimitLow.value;
        const float high = twistLimitHigh.value;
        jointDrawArc(renderer, kJointDrawTwistArcPoints - 1, centre, first, second, limit, low, high,
                     kJointDrawRed);
        // Uses the same formula as jointDrawArc, so the two limit lines end exactly where the arc
        // does; a change to one has to be made to the other.
        const auto onArc = [&](float angle) {
            return jointDrawPlus(centre,
                                 jointDrawScaled(jointDrawPlus(jointDrawScaled(first, std::cos(angle)),
                                                               jointDrawScaled(second, std::sin(angle))),
                                                 limit));
        };
        // Each bound is checked by itself, so the line that changes colour tells which end has
        // been passed. With low at -0.5 and high at 0.5, a twist of 0.7 colours just the high
        // line.
        jointDrawLine(renderer, centre, onArc(low), current < low ? kJointDrawWarning : kJointDrawRed);
        jointDrawLine(renderer, centre, onArc(high), current > high ? kJointDrawWarning : kJointDrawRed);
        jointDrawArrow(renderer, centre,
                       jointDrawPlus(jointDrawScaled(first, std::cos(current)),
                                     jointDrawScaled(second, std::sin(current))),
                       limit, kJointDrawPointer);
    }
    if ((sphericalFlags & kSphericalSwingLimitEnabled) != 0) {
        const Vector3 axis1 = worldJointAxis(1);
        jointDrawArrow(renderer, middle, axis1, limit, kJointDrawPointer);
        const float c = swingLimitCos;
        // The rim lies one limit size along the axis, so its radius there is the tangent of the
        // half-angle. Near a cosine of 1 the tangent goes to zero and the cone would shrink to a
        // line, hence the fallback.
        const float radius = std::fabs(c) < 1.0f - kJointDrawNearOne ? std::tan(swingLimit.value)
                                                                     : kJointDrawFallbackConeRadius;
        // Past 90 degrees the cone opens backwards. At 120 degrees the cosine is -0.5 and the
        // tangent about -1.73: the opening is flipped, and the negative radius merely starts the
        // rim half a turn further on.
        const Vector3 opening = jointDrawScaled(swing, c >= 0.0f ? limit : -limit);
        Vector3 u;
        Vector3 v;
        buildPerpendicularAxes(swing, u, v);
        // A smaller cosine means a larger angle, so this holds once actor 1's axis has swung past
        // the limit; the spokes then change colour while the rim stays red.
        const bool outside = axis1.dot(swing) < swingLimitCos;
        Vector3 previous;
        // Runs one step past the last point, back to angle 2 pi, so that the final rim segment
        // closes the circle.
        for (uint32_t i = 0; i <= kJointDrawConePoints; ++i) {
            const float angle = 2.0f * kJointDrawPi * float(i) / float(kJointDrawConePoints);
            const Vector3 rim =
                jointDrawPlus(jointDrawPlus(middle, opening),
                              jointDrawScaled(jointDrawPlus(jointDrawScaled(u, std::cos(angle)),
                                                            jointDrawScaled(v, std::sin(angle))),
                                              radius * limit));
            if (i > 0) {
                jointDrawLine(renderer, previous, rim, kJointDrawRed);
            }
            // The closing point repeats the first one, so it gets no second spoke: 24 segments and
            // 24 spokes.
            if (i < kJointDrawConePoints) {
                jointDrawLine(renderer, middle, rim, outside ? kJointDrawWarning : kJointDrawRed);
            }
            previous = rim;
        }
    }
}

// ---- the six-axis joint ----

void SixAxisCoreJoint::visualize(DebugRenderer& renderer) {
    if ((state & kJointStateVisualized) == 0) {
        return;
    }
    ensureFramesCurrent();
    const Vector3 anchor0 = worldAnchor(0);
    const Vector3 anchor1 = worldAnchor(1);
    const float size = jointDrawAxisSize();
    if (size != 0.0f) {
        // Actor 0 takes the darker row of colours and actor 1 the lighter. The third arrow is the
        // cross product of axis and normal, which completes the frame.
        for (uint32_t i = 0; i < 2; ++i) {
            const Vector3 anchor = i == 0 ? anchor0 : anchor1;
            const Vector3 axis = worldJointAxis(i);
            const Vector3 normal = worldNormalAxis(i);
            const uint32_t* colours = nullptr;
            static const uint32_t kColours[2][3] = {{0x902020, 0x209020, 0x202090},
                                                    {0xE05050, 0x50E050, 0x5050E0}};
            colours = kColours[i];
            jointDrawArrow(renderer, anchor, axis, size, colours[0]);
            jointDrawArrow(renderer, anchor, normal, size, colours[1]);
            jointDrawArrow(renderer, anchor, jointDrawCrossProduct(axis, normal), size, colours[2]);
        }
        if ((options & kSixAxisOptionAuxiliary) == 0) {
            jointDrawLine(renderer, anchor0, anchor1, kJointDrawYellow);
        }
        // With the orientation drive option set, that one drive decides; otherwise it is enough
        // that the swing or the twist drive has the lowest bit of its type set.
        const bool orientationDriven = (options & kSixAxisOptionOrientationDrive) != 0
                                           ? (orientationDrive.driveType & 1u) != 0
                                           : ((swingDrive.driveType | twistDrive.driveType) & 1u) != 0;
        if (orientationDriven) {
            Quaternion frame;
            // Actor 0's orientation times its joint frame gives the joint frame in the world. The
            // target is relative to that frame, so it has to be multiplied on the right; the other
            // order would turn it about world axes.
            coreJointOrientation(bodies[0]).multiplyInto(frame, frameQuaternion(0));
            Quaternion target;
            frame.multiplyInto(target, driveTargetOrientation);
            Vector3 x;
            Vector3 y;
            Vector3 z;
            jointDrawAxesOf(target, x, y, z);
            // Longer than the actor's arrows from the same anchor, so the target's tips stay
            // visible when the two frames line up.
            const float length = size * kJointDrawDriveFrameFactor;
            jointDrawArrow(renderer, anchor0, x, length, 0xF06060);
            jointDrawArrow(renderer, anchor0, y, length, 0x60F060);
            jointDrawArrow(renderer, anchor0, z, length, 0x6060F0);
        }
    }
    const float limit = jointDrawLimitSize();
    if (limit == 0.0f) {
        return;
    }
    RigidPose local[2];
    RigidPose world[2];
    // The limits below are drawn in world[0], actor 0's joint frame, so they stay with actor 0
    // while actor 1 moves.
    jointFrames(local, world);
    Vector3 axes[3];
    jointDrawAxesOf(world[0].rotation, axes[0], axes[1], axes[2]);
    const Vector3& origin = world[0].position;
    if (hasLinearLimit != 0) {
        uint32_t limited[3];
        // Collects the limited linear axes; how many there are decides the shape: one gives a
        // segment, two a circle.
        uint32_t count = 0;
        for (uint32_t i = 0; i < 3; ++i) {
            if (motion[i] == kJointMotionLimited) {
                limited[count++] = i;
            }
        }
        // A distance in world units, drawn at its true length. The limit size decides only whether
        // it is drawn, whereas the angular limits below use it as their radius.
        const float value = linearLimit.value;
        if (count == 1) {
            Vector3 from;
            origin.subtractInto(from, jointDrawScaled(axes[limited[0]], value));
            jointDrawLine(renderer, from, jointDrawPlus(origin, jointDrawScaled(axes[limited[0]], value)),
                          kJointDrawRed);
        } else if (count == 2) {
            jointDrawCircle(renderer, kJointDrawArcSegments, origin, axes[limited[0]], axes[limited[1]],
                            value, kJointDrawRed);
        } else {
            // Otherwise, as with all three axes limited, two circles sharing the x axis outline a
            // sphere of the limit's radius.
            jointDrawCircle(renderer, kJointDrawArcSegments, origin, axes[0], axes[1], value, kJointDrawRed);
            jointDrawCircle(renderer, kJointDrawArcSegments, origin, axes[0], axes[2], value, kJointDrawRed);
        }
    }
    // Entries 0 to 2 of motion are the linear axes, 3 is the twist and 4 and 5 the swings. Twist
    // turns about x, so its arc lies in the y-z plane with angle 0 along y.
    if (motion[3] == kJointMotionLimited) {
        jointDrawArc(renderer, kJointDrawArcSegments, origin, axes[1], axes[2], limit, twistLimitLow.value,
                     twistLimitHigh.value, kJointDrawRed);
    }
    const uint32_t m1 = motion[4];
    const uint32_t m2 = motion[5];
    // Swing 1 turns the twist axis about y (towards -z), swing 2 about z (towards y).
    Vector3 negatedZ;
    axes[2].negatedInto(negatedZ);
    if (m1 == kJointMotionLimited && m2 == kJointMotionLocked) {
        // With the other swing locked the twist axis moves in a single plane, so the limit is a
        // flat arc, as far to one side of x as to the other.
        const float l = swing1Limit.value;
        jointDrawArc(renderer, kJointDrawArcSegments, origin, axes[0], negatedZ, limit, -l, l, kJointDrawRed);
    } else if (m2 == kJointMotionLimited && m1 == kJointMotionLocked) {
        const float l = swing2Limit.value;
        jointDrawArc(renderer, kJointDrawArcSegments, origin, axes[0], axes[1], limit, -l, l, kJointDrawRed);
    } else if (m1 == kJointMotionLimited && m2 == kJointMotionLimited) {
        // The elliptical cone: its rim, and spokes from the apex.
        const float t1 = std::tan(swing1Limit.value);
        // Tangents, because the direction below is x plus an offset in the y-z plane: an offset of
        // tan(angle) tilts x by just that angle.
        const float t2 = std::tan(swing2Limit.value);
        Vector3 previous;
        for (uint32_t i = 0; i <= kJointDrawArcSegments; ++i) {
            const float angle = 2.0f * kJointDrawPi * float(i) / float(kJointDrawArcSegments);
            // With swing 1 at 45 degrees and swing 2 at 30, angle 0 offsets x by 0.577 along y, a
            // tilt of 30 degrees, and a quarter turn offsets it by 1 along -z, a tilt of 45.
            Vector3 direction =
                jointDrawPlus(axes[0], jointDrawPlus(jointDrawScaled(axes[1], t2 * std::cos(angle)),
                                                     jointDrawScaled(negatedZ, t1 * std::sin(angle))));
            // Brings the rim to one distance from the origin, so it lies on a sphere of the limit
            // size and the spokes are equally long.
            direction.normalize();
            const Vector3 rim = jointDrawPlus(origin, jointDrawScaled(direction, limit));
            // Skipping the first point leaves the spoke at angle 0 to the closing point, which
            // coincides with it, so none is drawn twice.
            if (i > 0) {
                jointDrawLine(renderer, previous, rim, kJointDrawRed);
                jointDrawLine(renderer, origin, rim, kJointDrawRed);
            }
            previous = rim;
        }
    } else if ((m1 == kJointMotionLimited && m2 == kJointMotionFree) ||
               (m2 == kJointMotionLimited && m1 == kJointMotionFree)) {
        // The twist axis keeps out of two cones about the axis the limited swing tilts it towards.
        const bool firstLimited = m1 == kJointMotionLimited;
        const float l = std::fabs(firstLimited ? swing1Limit.value : swing2Limit.value);
        // A tilt of at most l away from x leaves the complement, 90 degrees minus l, as the
        // half-angle of the forbidden cone: a limit of 30 degrees gives cones of 60.
        const float half = 0.5f * kJointDrawPi - l;
        // Swing 1 tilts x towards z and swing 2 towards y, so that is the axis the cones stand on;
        // the remaining two axes span the circles.
        const Vector3& towards = firstLimited ? axes[2] : axes[1];
        const Vector3& planeFirst = axes[0];
        const Vector3& planeSecond = firstLimited ? axes[1] : axes[2];
        for (float side : {1.0f, -1.0f}) {
            // Cosine and sine of the half-angle put the circle on the sphere of the limit size.
            // With a size of 1 and a half-angle of 60 degrees, the centres lie 0.5 either side of
            // the origin and the radius is 0.866; at a limit of 90 degrees the circles shrink to
            // points.
            const Vector3 centre =
                jointDrawPlus(origin, jointDrawScaled(towards, side * limit * std::cos(half)));
            jointDrawCircle(renderer, kJointDrawArcSegments, centre, planeFirst, planeSecond,
                            limit * std::sin(half), kJointDrawRed);
        }
    }
}

} // namespace vireo::physicssdk
