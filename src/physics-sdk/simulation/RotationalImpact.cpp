// The rotational time of impact of a turning skeleton against a fixed one. In the rotation frame (origin
// at the centre, z along the axis) a turning feature's distance to a fixed one at angle phi has the form
// A cos phi + B sin phi + C; with tau = tan(phi / 2) its zero is a quadratic in tau. Arc bounds of the
// turning points cull the feature pairs that cannot meet.
#include "physics-sdk/simulation/ContinuousCollision.h"
#include "physics-sdk/simulation/SweepVectorMath.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

// Widening of the arc bounds beyond the skin.
constexpr float kArcMargin = 1.0e-3f;
// The extremum quadratic's constant: its roots are the turning points of A cos phi + B sin phi + C.
constexpr float kExtremumConstant = -2.0f;

float arcSignOf(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}

// The coefficients of f(phi) = A cos phi + B sin phi + C from its values at 0, pi / 2 and pi.
struct ArcCoefficients {
    float a;
    float b;
    float c;
};
ArcCoefficients arcCoefficients(float at0, float atQuarter, float atHalf) {
    const float c = 0.5f * (at0 + atHalf);
    return ArcCoefficients{0.5f * (at0 - atHalf), atQuarter - c, c};
}

// A point of the frame turned by a quarter and a half turn (exact).
Vector3 arcQuarterTurn(const Vector3& p) {
    return Vector3{-p.y, p.x, p.z};
}
Vector3 arcHalfTurn(const Vector3& p) {
    return Vector3{-p.x, -p.y, p.z};
}

// The first tau in [0, tauMax] at which f, positive (or negative) at 0 and keeping that sign, first
// reaches 0; -1 when it does not.
float firstRootInRange(const ArcCoefficients& k, float tauMax) {
    float r1 = 0.0f;
    float r2 = 0.0f;
    const uint32_t roots = solveQuadratic(k.c - k.a, 2.0f * k.b, k.c + k.a, r1, r2);
    if (roots == 1) {
        return r1 >= 0.0f && r1 <= tauMax ? r1 : -1.0f;
    }
    if (roots == 2) {
        if (r1 > tauMax || r2 < 0.0f) {
            return -1.0f;
        }
        if (r1 >= 0.0f) {
            return r1;
        }
        return r2 <= tauMax ? r2 : -1.0f;
    }
    return -1.0f;
}

// Started within the skin and leaving it: the tau where it comes back (the larger root when the smaller is
// not negative), else the turning point of f (the extremum quadratic); -1 when none lies in range.
float returnRootInRange(const ArcCoefficients& k, float tauMax, bool largerStrictlyPositive) {
    float r1 = 0.0f;
    float r2 = 0.0f;
    const uint32_t roots = solveQuadratic(k.c - k.a, 2.0f * k.b, k.c + k.a, r1, r2);
    float tau = -1.0f;
    if (roots == 2) {
        if (r1 >= 0.0f) {
            tau = r2;
        }
    } else if (solveQuadratic(-k.b, k.a * kExtremumConstant, k.b, r1, r2) == 2) {
        if (r1 > 0.0f) {
            tau = r1;
        } else if (largerStrictlyPositive ? r2 > 0.0f : r2 >= 0.0f) {
            tau = r2;
        }
    }
    return tau >= 0.0f && tau <= tauMax ? tau : -1.0f;
}

Vector3 arcTurnByTau(const Vector3& p, float tau) {
    const float t2 = tau * tau;
    const float c = (1.0f - t2) / (1.0f + t2);
    const float s = 2.0f * tau / (1.0f + t2);
    return Vector3{p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

bool arcBoxContains(const MinMaxBox& box, const Vector3& p) {
    return p.x >= box.minimum.x && p.x <= box.maximum.x && p.y >= box.minimum.y && p.y <= box.maximum.y &&
           p.z >= box.minimum.z && p.z <= box.maximum.z;
}

bool arcBoxesOverlap(const MinMaxBox& a, const MinMaxBox& b) {
    return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y &&
           b.minimum.y <= a.maximum.y && a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
}

void arcEmptyBox(MinMaxBox& box) {
    box.minimum.set(kCoordinateMax, kCoordinateMax, kCoordinateMax);
    box.maximum.set(kCoordinateMin, kCoordinateMin, kCoordinateMin);
}

void arcIncludeBox(MinMaxBox& box, const MinMaxBox& other) {
    for (int i = 0; i < 3; ++i) {
        *box.minimum.componentAt(i) = std::min(box.minimum[i], other.minimum[i]);
        *box.maximum.componentAt(i) = std::max(box.maximum[i], other.maximum[i]);
    }
}

void arcSegmentBox(MinMaxBox& box, const Vector3& a, const Vector3& b) {
    box.minimum.set(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    box.maximum.set(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// The closest point between two lines (their crossing when they meet).
Vector3 arcLineCrossing(const Vector3& a, const Vector3& da, const Vector3& b, const Vector3& db) {
    const Vector3 r = sub(a, b);
    const float aa = dot(da, da);
    const float ab = dot(da, db);
    const float bb = dot(db, db);
    const float denominator = aa * bb - ab * ab;
    if (!(denominator > 0.0f)) {
        return a;
    }
    const float s = (ab * dot(db, r) - bb * dot(da, r)) / denominator;
    const float t = (aa * dot(db, r) - ab * dot(da, r)) / denominator;
    return scale(add(madd(a, da, s), madd(b, db, t)), 0.5f);
}

} // namespace

// ---- quadratic ----

uint32_t solveQuadratic(float a, float b, float c, float& r1, float& r2) {
    if (a == 0.0f) {
        if (b == 0.0f) {
            return 0;
        }
        r1 = r2 = -c / b;
        return 1;
    }
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f) {
        return 0;
    }
    if (discriminant == 0.0f) {
        r1 = r2 = -b / (2.0f * a);
        return 1;
    }
    const float q = -0.5f * (b + arcSignOf(b) * std::sqrt(discriminant));
    const float first = q / a;
    const float second = c / q;
    r1 = std::min(first, second);
    r2 = std::max(first, second);
    return 2;
}

// ---- frames and bounds ----

Vector3 RotationFrame::toFrame(const Vector3& p) const {
    return turnToFrame(sub(p, origin));
}
Vector3 RotationFrame::turnToFrame(const Vector3& v) const {
    return Vector3{dot(v, axisX), dot(v, axisY), dot(v, axisZ)};
}
Vector3 RotationFrame::turnToWorld(const Vector3& v) const {
    return add(add(scale(axisX, v.x), scale(axisY, v.y)), scale(axisZ, v.z));
}

RotationFrame makeRotationFrame(const Vector3& centre, const Vector3& axis) {
    RotationFrame frame;
    frame.origin = centre;
    frame.axisZ = unit(axis);
    Vector3 u;
    Vector3 v;
    buildPerpendicularAxes(frame.axisZ, u, v);
    frame.axisX = unit(u);
    frame.axisY = cross(frame.axisZ, frame.axisX);
    return frame;
}

Vector3 turnAboutFrameAxis(const Vector3& p, float phi) {
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    return Vector3{p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

void boundRotatingPoint(MinMaxBox& bounds, const Vector3& centre, const Vector3& point, const Vector3& axis,
                        float margin) {
    const Vector3 foot = madd(centre, axis, dot(axis, sub(point, centre)));
    const float reach = sub(point, foot).length() + margin;
    bounds.minimum.set(foot.x - reach, foot.y - reach, foot.z - reach);
    bounds.maximum.set(foot.x + reach, foot.y + reach, foot.z + reach);
}

// ---- feature tests ----

float rotationalVertexFaceImpact(const Vector3& normal, float offset, const PluckerLine* const edgeLines[3],
                                 const uint32_t references[3], const Vector3& vertex, float angleLimit,
                                 float skin, Vector3& point) {
    const float s0 = dot(normal, vertex) + offset;
    if (s0 < 0.0f) {
        return kSweepNoHit;
    }
    const auto distanceLessSkin = [&](const Vector3& p) { return dot(normal, p) + offset - skin; };
    const ArcCoefficients k =
        arcCoefficients(distanceLessSkin(vertex), distanceLessSkin(arcQuarterTurn(vertex)),
                        distanceLessSkin(arcHalfTurn(vertex)));
    const float tauMax = std::tan(0.5f * angleLimit);
    float tau = -1.0f;
    if (s0 > skin) {
        tau = firstRootInRange(k, tauMax);
    } else if (!(k.b > 0.0f)) {
        tau = 0.0f; // within the skin and not leaving it
    } else {
        tau = returnRootInRange(k, tauMax, false);
    }
    if (tau < 0.0f) {
        return kSweepNoHit;
    }
    const Vector3 turned = arcTurnByTau(vertex, tau);
    // The line through the turned vertex against the normal must pass inside the face.
    if (!lineCrossesFace(makePluckerLine(turned, neg(normal)), edgeLines, references)) {
        return kSweepNoHit;
    }
    point = turned;
    return 2.0f * std::atan(tau);
}

float rotationalEdgeEdgeImpact(const Vector3& start, const Vector3& end, const Vector3& edgeNormal,
                               const Vector3& fixedStart, const Vector3& fixedEnd, float angleLimit,
                               float skin, Vector3& normal, Vector3& point) {
    const Vector3 offset = scale(edgeNormal, skin);
    const Vector3 offsetStart = add(start, offset);
    const Vector3 offsetEnd = add(end, offset);
    const PluckerLine fixedLine = makeSegmentLine(fixedStart, fixedEnd);
    const auto sideAt = [&](const Vector3& a, const Vector3& b) {
        return pluckerSide(fixedLine, makeSegmentLine(a, b));
    };
    const float edgeSide = sideAt(start, end);
    const float offsetSide = sideAt(offsetStart, offsetEnd);
    const ArcCoefficients k =
        arcCoefficients(offsetSide, sideAt(arcQuarterTurn(offsetStart), arcQuarterTurn(offsetEnd)),
                        sideAt(arcHalfTurn(offsetStart), arcHalfTurn(offsetEnd)));
    const float tauMax = std::tan(0.5f * angleLimit);
    float tau = -1.0f;
    if (edgeSide * offsetSide > 0.0f) {
        tau = firstRootInRange(k, tauMax);
    } else if (!(k.b * edgeSide > 0.0f)) {
        tau = 0.0f; // within the skin band and not leaving it
    } else {
        tau = returnRootInRange(k, tauMax, true);
    }
    if (tau < 0.0f) {
        return kSweepNoHit;
    }
    const Vector3 a = arcTurnByTau(offsetStart, tau);
    const Vector3 b = arcTurnByTau(offsetEnd, tau);
    const Vector3 turnedDirection = sub(b, a);
    const Vector3 fixedDirection = sub(fixedEnd, fixedStart);
    Vector3 n = cross(fixedDirection, turnedDirection);
    if (n.lengthSquared() <= 0.0f) {
        return kSweepNoHit;
    }
    n = unit(n);
    const PluckerLine turnedLine = makeSegmentLine(a, b);
    if (pluckerSide(makePluckerLine(fixedStart, n), turnedLine) *
                pluckerSide(makePluckerLine(fixedEnd, n), turnedLine) >
            0.0f ||
        pluckerSide(makePluckerLine(a, n), fixedLine) * pluckerSide(makePluckerLine(b, n), fixedLine) >
            0.0f) {
        return kSweepNoHit;
    }
    point = arcLineCrossing(fixedStart, fixedDirection, a, turnedDirection);
    // The turning edge approaches along its point's velocity about the z axis; the normal opposes it.
    const Vector3 velocity{-point.y, point.x, 0.0f};
    if (dot(n, velocity) > 0.0f) {
        n = neg(n);
    }
    normal = n;
    return 2.0f * std::atan(tau);
}

// ---- between two skeletons ----

void rotationalImpactBetweenSkeletons(SweepContext& context, float skin, float& result, Vector3& point,
                                      Vector3& normal) {
    const SweepWorkingSet& target = context.targetSet;
    const SweepWorkingSet& moving = context.movingSet;
    const float amount = context.sweepAmount;
    if (!(amount > 0.0f)) {
        return;
    }
    const RotationFrame forward = makeRotationFrame(context.rotationCentre, context.rotationAxis);
    const RotationFrame reverse = makeRotationFrame(context.rotationCentre, neg(context.rotationAxis));
    const Vector3& centre = context.rotationCentre;
    const Vector3 axis = forward.axisZ;
    const float margin = skin + kArcMargin;
    float bestAngle = result < 1.0f ? result * amount : amount;
    bool found = false;
    const auto take = [&](float angle, const Vector3& framePoint, const RotationFrame& frame,
                          const Vector3& n) {
        if (angle < bestAngle || (!found && angle <= bestAngle)) {
            bestAngle = angle;
            found = true;
            point = add(frame.turnToWorld(framePoint), frame.origin);
            normal = n;
        }
    };
    const auto faceBounds = [&](const SweepWorkingSet& set, const SweepFace& face, MinMaxBox& bounds) {
        arcEmptyBox(bounds);
        for (uint32_t k = 0; k < 3; ++k) {
            MinMaxBox one;
            boundRotatingPoint(one, centre, set.vertexPosition(set.cornerVertex(face, k)), axis, margin);
            arcIncludeBox(bounds, one);
        }
    };
    // A face of one set, fixed, against the vertices of the other turning in the frame.
    const auto facesAgainstVertices = [&](const SweepWorkingSet& faces, const SweepWorkingSet& vertices,
                                          const RotationFrame& frame, bool negateNormal) {
        for (uint32_t f = 0; f < faces.faceCount(); ++f) {
            const SweepFace& face = faces.face(f);
            MinMaxBox bounds;
            faceBounds(faces, face, bounds);
            const Vector3 frameNormal = frame.turnToFrame(face.normal);
            const float frameOffset = face.offset + dot(face.normal, frame.origin);
            PluckerLine lines[3];
            const PluckerLine* linePointers[3];
            for (int k = 0; k < 3; ++k) {
                const SweepEdge& edge = faces.plainEdge(face.edges[k] & kSweepEdgeNumberMask);
                lines[k] = makeSegmentLine(frame.toFrame(faces.plainVertex(edge.vertex0).position),
                                           frame.toFrame(faces.plainVertex(edge.vertex1).position));
                linePointers[k] = &lines[k];
            }
            for (uint32_t v = 0; v < vertices.vertexCount(); ++v) {
                const SweepVertex& vertex = vertices.plainVertex(v);
                if (vertex.participation == 0 || dot(face.normal, vertex.position) + face.offset < 0.0f ||
                    !arcBoxContains(bounds, vertex.position)) {
                    continue;
                }
                Vector3 hit;
                const float angle =
                    rotationalVertexFaceImpact(frameNormal, frameOffset, linePointers, face.edges,
                                               frame.toFrame(vertex.position), bestAngle, skin, hit);
                if (angle != kSweepNoHit) {
                    take(angle, hit, frame, negateNormal ? neg(face.normal) : face.normal);
                }
            }
        }
    };
    // The moving set's vertices turn forward against the target's faces; the target's vertices turn
    // backward against the moving set's faces (their normal taken from the target toward the moving set).
    facesAgainstVertices(target, moving, forward, false);
    facesAgainstVertices(moving, target, reverse, true);

    if (target.edgeParticipation() > 0 && moving.edgeParticipation() > 0) {
        for (uint32_t m = 0; m < moving.edgeCount(); ++m) {
            const SweepEdge& edge = moving.plainEdge(m);
            if (edge.participation == 0) {
                continue;
            }
            const Vector3& a = moving.plainVertex(edge.vertex0).position;
            const Vector3& b = moving.plainVertex(edge.vertex1).position;
            MinMaxBox bounds;
            boundRotatingPoint(bounds, centre, a, axis, margin);
            MinMaxBox other;
            boundRotatingPoint(other, centre, b, axis, margin);
            arcIncludeBox(bounds, other);
            const Vector3 frameStart = forward.toFrame(a);
            const Vector3 frameEnd = forward.toFrame(b);
            const Vector3 frameNormal = forward.turnToFrame(edge.normal);
            for (uint32_t t = 0; t < target.edgeCount(); ++t) {
                const SweepEdge& fixed = target.plainEdge(t);
                if (fixed.participation == 0) {
                    continue;
                }
                const Vector3& c = target.plainVertex(fixed.vertex0).position;
                const Vector3& d = target.plainVertex(fixed.vertex1).position;
                MinMaxBox segment;
                arcSegmentBox(segment, c, d);
                if (!arcBoxesOverlap(bounds, segment)) {
                    continue;
                }
                Vector3 frameNormalOut;
                Vector3 hit;
                const float angle =
                    rotationalEdgeEdgeImpact(frameStart, frameEnd, frameNormal, forward.toFrame(c),
                                             forward.toFrame(d), bestAngle, skin, frameNormalOut, hit);
                if (angle != kSweepNoHit) {
                    take(angle, hit, forward, forward.turnToWorld(frameNormalOut));
                }
            }
        }
    }
    if (found) {
        result = bestAngle / amount;
    }
}

} // namespace vireo::physicssdk
