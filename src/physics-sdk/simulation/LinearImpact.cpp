// The linear time of impact of a translating skeleton against a fixed one: vertices of the moving skeleton
// against the reference's faces, the reference's vertices against the moving skeleton's leading faces, and
// edge against edge, each stopping the skin short of the contact.
#include "physics-sdk/simulation/ContinuousCollision.h"
#include "physics-sdk/simulation/SweepVectorMath.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

enum class LinearFeature { None, EdgeEdge, VertexFace, FaceVertex };

// Below this sine between an edge and the plane a moving line sweeps, the two count as parallel.
constexpr float kSweptPlaneParallel = 1.0e-5f;

// The distance between the segments a0-a1 and b0-b1 (the closest points by clamped parameters).
float impactSegmentDistance(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1) {
    const Vector3 d1 = sub(a1, a0);
    const Vector3 d2 = sub(b1, b0);
    const Vector3 r = sub(a0, b0);
    const float a = dot(d1, d1);
    const float e = dot(d2, d2);
    const float f = dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= 0.0f && e <= 0.0f) {
        return sub(a0, b0).length();
    }
    if (a <= 0.0f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = dot(d1, r);
        if (e <= 0.0f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = dot(d1, d2);
            const float denominator = a * e - b * b;
            s = denominator > 0.0f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return sub(madd(a0, d1, s), madd(b0, d2, t)).length();
}

// The bounds of the points, widened by margin. The bounds are kept in scalars (an array of them would go
// through memory on every point).
template <size_t N> void impactBoxOf(MinMaxBox& box, const Vector3 (&points)[N], float margin) {
    float lowX = kCoordinateMax, lowY = kCoordinateMax, lowZ = kCoordinateMax;
    float highX = kCoordinateMin, highY = kCoordinateMin, highZ = kCoordinateMin;
    for (const Vector3& p : points) {
        lowX = std::min(lowX, p.x - margin);
        lowY = std::min(lowY, p.y - margin);
        lowZ = std::min(lowZ, p.z - margin);
        highX = std::max(highX, p.x + margin);
        highY = std::max(highY, p.y + margin);
        highZ = std::max(highZ, p.z + margin);
    }
    box.minimum.set(lowX, lowY, lowZ);
    box.maximum.set(highX, highY, highZ);
}

// The bounds of every moving vertex's path along the motion.
MinMaxBox impactBoxOfPaths(const SweepWorkingSet& moving, const Vector3& motion) {
    float lowX = kCoordinateMax, lowY = kCoordinateMax, lowZ = kCoordinateMax;
    float highX = kCoordinateMin, highY = kCoordinateMin, highZ = kCoordinateMin;
    for (uint32_t v = 0; v < moving.vertexCount(); ++v) {
        const Vector3& p = moving.sweptVertex(v).position;
        const Vector3 ends[2] = {p, add(p, motion)};
        for (const Vector3& end : ends) {
            lowX = std::min(lowX, end.x);
            lowY = std::min(lowY, end.y);
            lowZ = std::min(lowZ, end.z);
            highX = std::max(highX, end.x);
            highY = std::max(highY, end.y);
            highZ = std::max(highZ, end.z);
        }
    }
    MinMaxBox box;
    box.minimum.set(lowX, lowY, lowZ);
    box.maximum.set(highX, highY, highZ);
    return box;
}

bool impactBoxesOverlap(const MinMaxBox& a, const MinMaxBox& b) {
    return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y &&
           b.minimum.y <= a.maximum.y && a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
}

} // namespace

float linearImpactBetweenSkeletons(const SweepWorkingSet& moving, const SweepWorkingSet& reference,
                                   const Vector3& motion, float skin, Vector3& point, Vector3& normal) {
    float best = 1.0f;
    LinearFeature kind = LinearFeature::None;

    // Vertices of the moving skeleton against the reference's faces that oppose the motion.
    for (uint32_t f = 0; f < reference.faceCount(); ++f) {
        const SweepFace& face = reference.face(f);
        const float g = dot(face.normal, motion);
        if (!(g < 0.0f)) {
            continue;
        }
        const PluckerLine* lines[3];
        for (int k = 0; k < 3; ++k) {
            lines[k] = &reference.plainEdge(face.edges[k] & kSweepEdgeNumberMask).line;
        }
        for (uint32_t v = 0; v < moving.vertexCount(); ++v) {
            const SweptVertex& vertex = moving.sweptVertex(v);
            const float s = dot(face.normal, vertex.position) + face.offset;
            if (s < 0.0f) {
                continue;
            }
            // The time is known before the path is tested against the face: a vertex that would come too
            // late is not tested.
            const float fraction = s < skin ? 0.0f : (s - skin) / -g;
            if (!(fraction <= best) || !lineCrossesFace(vertex.path, lines, face.edges)) {
                continue;
            }
            best = fraction;
            kind = LinearFeature::VertexFace;
            normal = face.normal;
            point = madd(vertex.position, motion, fraction);
        }
    }

    // The reference's vertices against the moving skeleton's leading faces: each vertex moves along -m
    // relative to them.
    const Vector3 backwards = neg(motion);
    for (uint32_t f = 0; f < moving.faceCount(); ++f) {
        const SweepFace& face = moving.face(f);
        const float g = dot(face.normal, motion);
        if (!(g > 0.0f)) {
            continue;
        }
        const PluckerLine* lines[3];
        for (int k = 0; k < 3; ++k) {
            lines[k] = &moving.sweptEdge(face.edges[k] & kSweepEdgeNumberMask).line;
        }
        for (uint32_t w = 0; w < reference.vertexCount(); ++w) {
            const SweepVertex& vertex = reference.plainVertex(w);
            if (vertex.participation == 0) {
                continue;
            }
            const float s = dot(face.normal, vertex.position) + face.offset;
            if (s < 0.0f) {
                continue;
            }
            // As above, a vertex that would come too late is not tested against the face.
            const float fraction = s < skin ? 0.0f : (s - skin) / g;
            if (!(fraction <= best) ||
                !lineCrossesFace(makePluckerLine(vertex.position, backwards), lines, face.edges)) {
                continue;
            }
            if (fraction < best || (fraction == best && kind != LinearFeature::VertexFace)) {
                best = fraction;
                kind = LinearFeature::FaceVertex;
                // From the reference toward the moving skeleton.
                normal = neg(face.normal);
                point = vertex.position;
            }
        }
    }

    const float motionLength = motion.length();
    // The boxes each moving edge sweeps through: an edge pair whose boxes are apart cannot meet. They are
    // built when the first reference edge comes near the box every moving vertex sweeps through, which
    // holds them all: a reference edge apart from that box meets none of them.
    MinMaxBox sweptEdgeBoxes[kSkeletonMaxEdges];
    const uint32_t boxedEdges = std::min(moving.edgeCount(), kSkeletonMaxEdges);
    const bool everyEdgeBoxed = boxedEdges == moving.edgeCount();
    bool edgeBoxesBuilt = false;
    const MinMaxBox allSweptVertices = impactBoxOfPaths(moving, motion);
    // Edges: the moving skeleton's line L, moved along m, meets the reference edge's line T at
    // t = side(T, L) / ((dL x m) . dT) and its skin-offset line E at s, computed the same way.
    for (uint32_t e = 0; e < reference.edgeCount(); ++e) {
        const SweepEdge& edge = reference.plainEdge(e);
        if (edge.participation == 0) {
            continue;
        }
        const Vector3& a = reference.plainVertex(edge.vertex0).position;
        const Vector3& b = reference.plainVertex(edge.vertex1).position;
        const Vector3 offset = scale(edge.normal, skin);
        const Vector3 offsetStart = add(a, offset);
        const Vector3 offsetEnd = add(b, offset);
        MinMaxBox edgeBox;
        const Vector3 edgeCorners[4] = {a, b, offsetStart, offsetEnd};
        impactBoxOf(edgeBox, edgeCorners, skin);
        if (everyEdgeBoxed && !impactBoxesOverlap(allSweptVertices, edgeBox)) {
            continue;
        }
        if (!edgeBoxesBuilt) {
            for (uint32_t q = 0; q < boxedEdges; ++q) {
                const SweptEdge& swept = moving.sweptEdge(q);
                const Vector3& q0 = moving.sweptVertex(swept.vertex0 & kSweptVertexNumberMask).position;
                const Vector3& q1 = moving.sweptVertex(swept.vertex1 & kSweptVertexNumberMask).position;
                const Vector3 corners[4] = {q0, q1, add(q0, motion), add(q1, motion)};
                impactBoxOf(sweptEdgeBoxes[q], corners, 0.0f);
            }
            edgeBoxesBuilt = true;
        }
        const PluckerLine offsetLine = makeSegmentLine(offsetStart, offsetEnd);
        const PluckerLine startPath = makePluckerLine(offsetStart, motion);
        const PluckerLine endPath = makePluckerLine(offsetEnd, motion);
        const Vector3 edgeDirection = sub(b, a);
        for (uint32_t q = 0; q < moving.edgeCount(); ++q) {
            const SweptEdge& swept = moving.sweptEdge(q);
            if ((swept.vertex0 & kSweptEdgeSkipped) != 0 ||
                (q < boxedEdges && !impactBoxesOverlap(sweptEdgeBoxes[q], edgeBox))) {
                continue;
            }
            const Vector3 lineDirection = pluckerDirection(swept.line);
            const float denominator = dot(cross(lineDirection, motion), edgeDirection);
            // The plane the moving line sweeps holds the edge's direction: the lines never cross there (a
            // touch along it is a vertex's), and the rounding left in the two sides gives no time.
            if (!(std::fabs(denominator) >
                  kSweptPlaneParallel * lineDirection.length() * motionLength * edgeDirection.length())) {
                continue;
            }
            const float t = pluckerSide(edge.line, swept.line) / denominator;
            const float s = pluckerSide(offsetLine, swept.line) / denominator;
            if (!(t >= 0.0f) || !(s <= t) || !(s <= best) || !std::isfinite(t)) {
                continue;
            }
            if (pluckerSide(startPath, swept.line) * pluckerSide(endPath, swept.line) > 0.0f) {
                continue;
            }
            const PluckerLine& path0 = moving.sweptVertex(swept.vertex0 & kSweptVertexNumberMask).path;
            const PluckerLine& path1 = moving.sweptVertex(swept.vertex1 & kSweptVertexNumberMask).path;
            if (pluckerSide(path0, offsetLine) * pluckerSide(path1, offsetLine) > 0.0f) {
                continue;
            }
            float fraction = s;
            if (s < 0.0f) {
                // Already past the offset line: a touch now only when the edges are within the skin;
                // otherwise the line's own meeting time bounds the motion.
                const Vector3 q0 = moving.sweptVertex(swept.vertex0 & kSweptVertexNumberMask).position;
                const Vector3 q1 = moving.sweptVertex(swept.vertex1 & kSweptVertexNumberMask).position;
                fraction = impactSegmentDistance(a, b, q0, q1) <= 2.0f * skin ? 0.0f : t;
                if (!(fraction <= best)) {
                    continue;
                }
            }
            best = fraction;
            kind = LinearFeature::EdgeEdge;
            Vector3 n = unit(cross(lineDirection, edgeDirection));
            if (dot(n, motion) > 0.0f) {
                n = neg(n);
            }
            normal = n;
            const Vector3 q0 = moving.sweptVertex(swept.vertex0 & kSweptVertexNumberMask).position;
            point = madd(q0, motion, fraction);
        }
    }
    return kind == LinearFeature::None ? 1.0f : best;
}

} // namespace vireo::physicssdk
