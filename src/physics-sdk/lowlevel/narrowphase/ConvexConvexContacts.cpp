/*
 * Decides whether two convex polyhedra, hulls or boxes, touch and reports their contacts, trying
 * the cheaper answers first. A record kept with the pair holds the last separating axis, the last
 * polygon pair and a relative pose, so a pair that hardly moved can skip the axis search.
 * Otherwise the face axes are tested and the best polygons clipped. If that gives no contact, a
 * second pass adds the cross products of candidate edges, then all edge pairs are tried, and at
 * last one contact is made at a deepest vertex. Each exit has to leave the record and the pair
 * word in a state that the next call can start from.
 */
#include "physics-sdk/lowlevel/narrowphase/ConvexConvexContacts.h"

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/KernelFrames.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

// Shape A's pose seen from shape B: position first, then the quaternion. It does not change when
// both shapes move together, which is why cached polygons can outlive a common motion. The
// conjugate serves as the inverse, so rotationB must have unit length.
KernelRelativePose kernelRelativePose(const Vector3& positionA, const Quaternion& rotationA,
                                      const Vector3& positionB, const Quaternion& rotationB) {
    Quaternion inverseB;
    rotationB.conjugateInto(inverseB);
    Vector3 offset;
    positionA.subtractInto(offset, positionB);
    const Vector3 position = inverseB.rotateVector(offset);
    Quaternion rotation;
    inverseB.multiplyInto(rotation, rotationA);
    return KernelRelativePose{
        {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w}};
}

// The largest difference of the seven components, lengths and quaternion parts measured alike. A
// quaternion and its negative are the same rotation but differ here, which costs a full test and
// nothing more.
float kernelPoseDifference(const float (&stored)[7], const KernelRelativePose& current) {
    float largest = 0.0f;
    for (int i = 0; i < 7; ++i) {
        const float d = std::fabs(stored[i] - current.values[i]);
        largest = d > largest ? d : largest;
    }
    return largest;
}

// Gives the unit cross product of two edge directions, or false with axis untouched when all its
// components are within the tolerance. Nearly parallel edges would give a direction made mostly of
// rounding noise. The capsule's axis test uses it too.
bool kernelEdgeAxis(const Vector3& a, const Vector3& b, Vector3& axis) {
    const Vector3 c = kernelCross(a, b);
    if (std::fabs(double{c.x}) <= kEdgeParallelTolerance &&
        std::fabs(double{c.y}) <= kEdgeParallelTolerance &&
        std::fabs(double{c.z}) <= kEdgeParallelTolerance) {
        return false;
    }
    axis = kernelUnitOrZero(c);
    return true;
}

namespace {

// The interval test of two projections: false when apart, else the overlap.
bool kernelOverlap(float min0, float max0, float min1, float max1, float& overlap) {
    // Intervals that just touch count as overlapping by 0. For 0 to 4 against 3 to 5, a is 1 and b
    // is 5, so the overlap is 1.
    if (min1 > max0 || min0 > max1) {
        return false;
    }
    const float a = max0 - min1;
    const float b = max1 - min0;
    overlap = a < b ? a : b;
    return true;
}

// The record of the pair, in its own storage; a local one (not kept) when the pair has none.
ConvexPairRecord* convexPairRecordOf(PairCacheRef& cache, ConvexPairRecord& local) {
    bool fresh = false;
    auto* record = static_cast<ConvexPairRecord*>(cache.ownedRecord(sizeof(ConvexPairRecord), fresh));
    if (record == nullptr) {
        record = &local;
        fresh = true;
    }
    if (fresh) {
        // Zeroing also clears the axis, and a zero axis is read later as none stored. The polygon
        // numbers need their own mark, because 0 is a valid polygon.
        std::memset(record, 0, sizeof(ConvexPairRecord));
        record->polygon0 = kNoConvexPolygon;
        record->polygon1 = kNoConvexPolygon;
    }
    return record;
}

// Steps 8 to 11 of one pass: orient the axis, choose the polygons and the reference, clip.
bool clipConvexPair(const ConvexPolyhedron& hull0, const ConvexPolyhedron& hull1, const ConvexPairFrames& f,
                    ConvexAxisResult& result, bool reuse, ConvexPairRecord& record, ContactSink& sink) {
    // On reuse the polygons and the reference side come from the record and result is not read, so
    // the caller may pass one that was never filled. Otherwise the choices made here are written
    // to the record for later calls.
    if (!reuse) {
        // From here on the axis points from shape 0 towards shape 1, so hull 0 is searched along
        // it and hull 1 against it.
        if (result.axis.dot(f.centreOffset) < 0.0f) {
            result.axis = kernelNegate(result.axis);
        }
        float unused = 0.0f;
        uint32_t p0 = 0;
        uint32_t p1 = 0;
        // A face axis already names the polygon of its own hull, and only the other hull's facing
        // polygon has to be looked up. An edge axis names none, so both are looked up in the last
        // branch.
        if (result.kind == 0 && result.polygon0 >= 0) {
            p0 = static_cast<uint32_t>(result.polygon0);
            p1 = hull1.findSupportPolygonEx(kernelNegate(result.axis), f.frame1, unused);
        } else if (result.kind == 1 && result.polygon1 >= 0) {
            p0 = hull0.findSupportPolygonEx(result.axis, f.frame0, unused);
            p1 = static_cast<uint32_t>(result.polygon1);
        } else {
            p0 = hull0.findSupportPolygonEx(result.axis, f.frame0, unused);
            p1 = hull1.findSupportPolygonEx(kernelNegate(result.axis), f.frame1, unused);
        }
        record.polygon0 = static_cast<uint16_t>(p0);
        record.polygon1 = static_cast<uint16_t>(p1);
    }
    const ConvexPolygon& polygon0 = *hull0.polygon(record.polygon0);
    const ConvexPolygon& polygon1 = *hull1.polygon(record.polygon1);
    const Vector3 normal0 = frameRotateOut(f.frame0, polygon0.normal);
    const Vector3 normal1 = frameRotateOut(f.frame1, polygon1.normal);
    if (!reuse) {
        // The polygon whose normal lies closer to the axis becomes the reference: 0.99 against
        // 0.95 picks shape 0, and a tie picks shape 1. The choice depends on the axis, so a reused
        // pair keeps the stored one.
        record.referenceIsShape0 =
            std::fabs(normal0.dot(result.axis)) > std::fabs(normal1.dot(result.axis)) ? 1 : 0;
    }
    if (record.referenceIsShape0 != 0) {
        return clipPolygonPair(polygon0.vertexCount, hull0.vertices(), polygon0.vertexIndices, f.frame0,
                               polygon0.normal, polygon1.vertexCount, hull1.vertices(),
                               polygon1.vertexIndices, f.frame1, polygon1.normal, normal0, f.zeroInOne,
                               f.oneInZero, 0, 0, sink, true);
    }
    // The roles are swapped here: polygon 1 clips polygon 0, and both relative frames change
    // places with them. The last argument tells clipPolygonPair that normal1 already points from
    // shape 1 to shape 0.
    return clipPolygonPair(polygon1.vertexCount, hull1.vertices(), polygon1.vertexIndices, f.frame1,
                           polygon1.normal, polygon0.vertexCount, hull0.vertices(), polygon0.vertexIndices,
                           f.frame0, polygon0.normal, normal1, f.oneInZero, f.zeroInOne, 0, 0, sink, false);
}

// The face result of the two sides: kind 0 with shape 0's overlap unless shape 1's is smaller.
void chooseFaceKind(float best0, const Vector3& axis0, int index0, float best1, const Vector3& axis1,
                    int index1, ConvexAxisResult& result) {
    // Both face numbers are kept, whichever side wins, but clipConvexPair uses only the one that
    // kind selects.
    result.polygon0 = index0;
    result.polygon1 = index1;
    if (best0 > best1) {
        result.kind = 1;
        result.overlap = best1;
        result.axis = axis1;
    } else {
        result.kind = 0;
        result.overlap = best0;
        result.axis = axis0;
    }
}

// Uses the context's workspace, or makes one on the heap and returns it through local as well.
// local must start as null and be handed to releaseLocalWorkspace on each way out.
ContactWorkspace& workspaceOf(const NarrowPhaseContext& workContext, ContactWorkspace*& local) {
    if (ContactWorkspace* workspace = workContext.workspace()) {
        return *workspace;
    }
    local = sdkNewFrom<ContactWorkspace>(LowLevelHeap{});
    return *local;
}

void releaseLocalWorkspace(ContactWorkspace* local) {
    if (local != nullptr) {
        sdkDeleteFrom(LowLevelHeap{}, local);
    }
}

// Every distinct edge of the hull's polygons, as world directions.
void collectAllEdges(const ConvexPolyhedron& hull, const AxisFrame& frame, LowLevelArray<Vector3>& out) {
    const int edgeCount = hull.edgeCount();
    // One bit per 16-bit edge id, so that an edge shared by two polygons is listed once. Just the
    // bytes in use are cleared: 12 edges need (12 + 7) / 8 = 2 bytes.
    uint8_t seen[65536 / 8];
    std::memset(seen, 0, (static_cast<uint32_t>(edgeCount > 0 ? edgeCount : 0) + 7) / 8);
    const Vector3* vertices = hull.vertices();
    for (int i = 0; i < hull.polygonCount(); ++i) {
        const ConvexPolygon& polygon = *hull.polygon(i);
        for (uint32_t j = 0; j < polygon.vertexCount; ++j) {
            const uint32_t id = polygon.edgeIds[j];
            // The range check must come first, because bits beyond the edge count were not
            // cleared. Id 10 is found in byte 1, bit 2.
            if (id >= static_cast<uint32_t>(edgeCount) || (seen[id >> 3] & (1u << (id & 7))) != 0) {
                continue;
            }
            seen[id >> 3] = static_cast<uint8_t>(seen[id >> 3] | (1u << (id & 7)));
            const Vector3& p = vertices[polygon.vertexIndices[j]];
            const Vector3& q = vertices[polygon.vertexIndices[(j + 1) % polygon.vertexCount]];
            out.pushBack(kernelUnitOrZero(frameRotateOut(frame, kernelSub(p, q))));
        }
    }
}

// True with the axis when some cross product of an edge of each hull separates them.
bool findAnySeparatingEdgeAxis(const ConvexPolyhedron& hull0, const ConvexPolyhedron& hull1,
                               const ConvexPairFrames& f, const NarrowPhaseContext& workContext,
                               Vector3& axis) {
    // The work grows with the product of both edge counts, and each pair needs two projections;
    // the caller therefore leaves this to the end.
    ContactWorkspace* local = nullptr;
    ContactWorkspace& workspace = workspaceOf(workContext, local);
    LowLevelArray<Vector3>& edges0 = workspace.edgeDirectionsA;
    LowLevelArray<Vector3>& edges1 = workspace.edgeDirectionsB;
    edges0.count = 0;
    edges1.count = 0;
    collectAllEdges(hull0, f.frame0, edges0);
    collectAllEdges(hull1, f.frame1, edges1);
    bool found = false;
    // The break below leaves just the inner loop; found ends the outer one. Leaving by the flag
    // instead of a return keeps a single place where the workspace is released.
    for (uint32_t a = 0; a < edges0.count && !found; ++a) {
        for (uint32_t b = 0; b < edges1.count; ++b) {
            Vector3 c;
            if (!kernelEdgeAxis(edges0.data[a], edges1.data[b], c)) {
                continue;
            }
            float lo0, hi0, lo1, hi1;
            hull0.project(c, f.frame0, workContext, lo0, hi0);
            hull1.project(c, f.frame1, workContext, lo1, hi1);
            if (lo1 > hi0 || lo0 > hi1) {
                axis = c;
                found = true;
                break;
            }
        }
    }
    releaseLocalWorkspace(local);
    return found;
}

// One contact at shape 0's vertex furthest along the axis (the axis points from shape 0 towards shape 1),
// with the normal from shape 1 towards shape 0 and the overlap as its depth.
bool reportDeepestVertex(const ConvexPolyhedron& hull0, const ConvexPairFrames& f,
                         const ConvexAxisResult& result, ContactSink& sink) {
    Vector3 axis = result.axis;
    // The negated test refuses a NaN axis along with one that is not of unit length.
    if (!(std::fabs(axis.lengthSquared() - 1.0f) <= kConvexNormalTolerance) ||
        !std::isfinite(result.overlap)) {
        return false; // no usable axis (a degenerate shape)
    }
    if (axis.dot(f.centreOffset) < 0.0f) {
        axis = kernelNegate(axis);
    }
    // Turning the axis into the hull's frame once saves turning each vertex out to world space.
    const Vector3 local = frameRotateIn(f.frame0, axis);
    const Vector3* vertices = hull0.vertices();
    int deepest = 0;
    float furthest = -kUnlimitedValue;
    for (int v = 0; v < hull0.vertexCount(); ++v) {
        const float d = local.dot(vertices[v]);
        if (d > furthest) {
            furthest = d;
            deepest = v;
        }
    }
    sink.addContact(f.frame0.pointToWorld(vertices[deepest]), kernelNegate(axis), -result.overlap, 0, 0);
    return true;
}

} // namespace

// The same test without the list of facing polygons. Note the turned sense: true means that no
// tested axis separates the hulls.
bool testPolygonAxes(const ConvexPolyhedron& hull, const AxisFrame& frame, const ConvexPolyhedron& otherHull,
                     const AxisFrame& otherRelative, const Vector3& direction, float& best, Vector3& axis,
                     int& bestIndex, const NarrowPhaseContext& workContext) {
    bool separated = false;
    testFacingPolygonAxes(hull, frame, otherHull, otherRelative, direction, best, axis, bestIndex,
                          workContext, nullptr, separated);
    return !separated;
}

// Tests the normals of one hull's polygons as separating axes and returns how many faced the other
// hull. direction is given in this hull's frame and leads towards the other hull. best is both
// input and output: an axis has to beat the caller's value, and bestIndex stays -1 when none does.
// If facing is given, it needs room for all polygons of the hull.
uint32_t testFacingPolygonAxes(const ConvexPolyhedron& hull, const AxisFrame& frame,
                               const ConvexPolyhedron& otherHull, const AxisFrame& otherRelative,
                               const Vector3& direction, float& best, Vector3& axis, int& bestIndex,
                               const NarrowPhaseContext& workContext, uint16_t* facing, bool& separated) {
    separated = false;
    bestIndex = -1;
    uint32_t listed = 0;
    const int count = hull.polygonCount();
    for (int i = 0; i < count; ++i) {
        const ConvexPolygon& polygon = *hull.polygon(i);
        // Polygons turned away from the other hull are skipped; one exactly at right angles to
        // direction is still tested.
        if (polygon.normal.dot(direction) < 0.0f) {
            continue;
        }
        if (facing != nullptr) {
            facing[listed] = static_cast<uint16_t>(i);
        }
        ++listed;
        float minOther = 0.0f;
        float maxOther = 0.0f;
        // A polygon stores its own hull's extent along its normal, so only the other hull is
        // projected, through its pose relative to this one.
        otherHull.project(polygon.normal, otherRelative, workContext, minOther, maxOther);
        float overlap = 0.0f;
        if (!kernelOverlap(polygon.minimumProjection, polygon.maximumProjection, minOther, maxOther,
                           overlap)) {
            // The search ends at the first separating axis, and the list then covers just the
            // polygons seen so far. Both callers that pass a flag give up the search in that case.
            // The axis is handed out in world space.
            axis = frameRotateOut(frame, polygon.normal);
            separated = true;
            return listed;
        }
        // Among equal overlaps the first polygon is kept.
        if (overlap < best) {
            best = overlap;
            axis = frameRotateOut(frame, polygon.normal);
            bestIndex = i;
        }
    }
    return listed;
}

// The first, cheaper pass, with face normals alone. False means separated, and then just
// result.axis is filled; on true, result holds the smaller of both hulls' least overlaps.
bool findConvexFaceAxis(const ConvexPolyhedron& hull0, const ConvexPolyhedron& hull1,
                        const ConvexPairFrames& f, const NarrowPhaseContext& workContext,
                        ConvexAxisResult& result) {
    float best0 = kUnlimitedValue;
    float best1 = kUnlimitedValue;
    Vector3 axis0{0, 0, 0};
    Vector3 axis1{0, 0, 0};
    int index0 = -1;
    int index1 = -1;
    if (!testPolygonAxes(hull0, f.frame0, hull1, f.oneInZero, frameRotateIn(f.frame0, f.centreOffset), best0,
                         axis0, index0, workContext)) {
        result.axis = axis0;
        return false;
    }
    if (!testPolygonAxes(hull1, f.frame1, hull0, f.zeroInOne,
                         frameRotateIn(f.frame1, kernelNegate(f.centreOffset)), best1, axis1, index1,
                         workContext)) {
        result.axis = axis1;
        return false;
    }
    chooseFaceKind(best0, axis0, index0, best1, axis1, index1, result);
    return true;
}

// The second pass: it repeats the face tests, this time collecting the facing polygons, and then
// tries cross products of edges from those polygons. False means separated, with the axis in
// result.axis.
bool findConvexSeparatingAxis(const ConvexPolyhedron& hull0, const ConvexPolyhedron& hull1,
                              const ConvexPairFrames& f, const NarrowPhaseContext& workContext,
                              ConvexAxisResult& result) {
    float best0 = kUnlimitedValue;
    float best1 = kUnlimitedValue;
    Vector3 axis0{0, 0, 0};
    Vector3 axis1{0, 0, 0};
    int index0 = -1;
    int index1 = -1;
    uint16_t facing0[kConvexMostPolygons];
    uint16_t facing1[kConvexMostPolygons];
    bool separated = false;
    const uint32_t count0 =
        testFacingPolygonAxes(hull0, f.frame0, hull1, f.oneInZero, frameRotateIn(f.frame0, f.centreOffset),
                              best0, axis0, index0, workContext, facing0, separated);
    if (separated) {
        result.axis = axis0;
        return false;
    }
    const uint32_t count1 = testFacingPolygonAxes(hull1, f.frame1, hull0, f.zeroInOne,
                                                  frameRotateIn(f.frame1, kernelNegate(f.centreOffset)),
                                                  best1, axis1, index1, workContext, facing1, separated);
    if (separated) {
        result.axis = axis1;
        return false;
    }
    chooseFaceKind(best0, axis0, index0, best1, axis1, index1, result);
    // Without a best face on both sides there are no planes to sort edges by, so the face result
    // stands as it is.
    if (index0 < 0 || index1 < 0) {
        return true;
    }
    // Each hull's best face plane in the other hull's coordinates, and both local boxes.
    Vector3 plane1InZero;
    float distance1InZero = 0.0f;
    const ConvexPolygon& best1Polygon = *hull1.polygon(index1);
    // Each hull's edges are filtered in that hull's own coordinates, so the other hull's best
    // plane is carried over there.
    kernelPlaneInto(f.oneInZero, best1Polygon.normal, best1Polygon.distance, plane1InZero, distance1InZero);
    Vector3 plane0InOne;
    float distance0InOne = 0.0f;
    const ConvexPolygon& best0Polygon = *hull0.polygon(index0);
    kernelPlaneInto(f.zeroInOne, best0Polygon.normal, best0Polygon.distance, plane0InOne, distance0InOne);
    Vector3 min0, max0, min1, max1;
    hull0.localBounds(min0, max0);
    hull1.localBounds(min1, max1);
    ContactWorkspace* local = nullptr;
    ContactWorkspace& workspace = workspaceOf(workContext, local);
    LowLevelArray<Vector3>& edgesA = workspace.edgeDirectionsA;
    LowLevelArray<Vector3>& edgesB = workspace.edgeDirectionsB;
    edgesA.count = 0;
    edgesB.count = 0;
    // The filter keeps the edges that reach behind the other hull's best face and into its local
    // box, which holds down the number of pairs in the double loop.
    collectCandidateEdges(hull0, edgesA, facing0, count0, f.frame0, f.zeroInOne, plane1InZero,
                          distance1InZero, min1, max1);
    collectCandidateEdges(hull1, edgesB, facing1, count1, f.frame1, f.oneInZero, plane0InOne, distance0InOne,
                          min0, max0);
    bool apart = false;
    for (uint32_t a = 0; a < edgesA.count && !apart; ++a) {
        for (uint32_t b = 0; b < edgesB.count; ++b) {
            Vector3 c;
            if (!kernelEdgeAxis(edgesA.data[a], edgesB.data[b], c)) {
                continue;
            }
            float lo0, hi0, lo1, hi1;
            hull0.project(c, f.frame0, workContext, lo0, hi0);
            hull1.project(c, f.frame1, workContext, lo1, hi1);
            float overlap = 0.0f;
            if (!kernelOverlap(lo0, hi0, lo1, hi1, overlap)) {
                result.axis = c;
                apart = true;
                break;
            }
            // result.overlap still holds the face result, so an edge axis is taken only when it is
            // strictly shallower. Kind 2 makes clipConvexPair look up the support polygons of both
            // hulls.
            if (overlap < result.overlap) {
                result.overlap = overlap;
                result.axis = c;
                result.kind = 2;
            }
        }
    }
    // Reached on both outcomes, since the loops end by the apart flag and not by a return.
    releaseLocalWorkspace(local);
    return !apart;
}

// A separating-axis test of a segment against a box, the segment first carried by frame into the
// box's coordinates. Touching counts as overlap.
bool segmentOverlapsBox(const AxisFrame& frame, const Vector3& p, const Vector3& q, const Vector3& boxMin,
                        const Vector3& boxMax) {
    // Everything doubled: m2 = p + q (twice the midpoint), h2 = q - p (twice the half vector).
    const Vector3 pb = frame.pointToWorld(p);
    const Vector3 qb = frame.pointToWorld(q);
    const Vector3 m2 = kernelSub(kernelAdd(pb, qb), kernelAdd(boxMin, boxMax));
    const Vector3 h2 = kernelSub(qb, pb);
    const Vector3 size = kernelSub(boxMax, boxMin);
    for (int k = 0; k < 3; ++k) {
        // With a box from 0 to 2 and a segment from 3 to 5 on this axis, m2 is 8 - 2 = 6, h2 is 2
        // and size is 2; 6 exceeds 4, so they are apart.
        if (std::fabs(m2[k]) > std::fabs(h2[k]) + size[k]) {
            return false;
        }
    }
    // The three cross axes h x e_k: the box's radius against the distance of the (doubled) midpoint.
    const float ax = std::fabs(h2.x);
    const float ay = std::fabs(h2.y);
    const float az = std::fabs(h2.z);
    // On such an axis the segment shrinks to a point. Both sides are products of two doubled
    // values, so the common factor of four drops out.
    if (std::fabs(m2.y * h2.z - m2.z * h2.y) > size.y * az + size.z * ay) {
        return false;
    }
    if (std::fabs(m2.z * h2.x - m2.x * h2.z) > size.x * az + size.z * ax) {
        return false;
    }
    if (std::fabs(m2.x * h2.y - m2.y * h2.x) > size.x * ay + size.y * ax) {
        return false;
    }
    return true;
}

// Adds to out without clearing it, so the caller must empty the array first. The edges are tested
// in the hull's own coordinates, with planeNormal and planeDistance given there, and written as
// world directions.
void collectCandidateEdges(const ConvexPolyhedron& hull, LowLevelArray<Vector3>& out, const uint16_t* facing,
                           uint32_t facingCount, const AxisFrame& frame, const AxisFrame& toOther,
                           const Vector3& planeNormal, float planeDistance, const Vector3& otherMin,
                           const Vector3& otherMax) {
    const int edgeCount = hull.edgeCount();
    if (edgeCount <= 0) {
        return;
    }
    // Edge ids are 16-bit: at most 65,536 bits.
    uint8_t seen[65536 / 8];
    std::memset(seen, 0, (static_cast<uint32_t>(edgeCount) + 7) / 8);
    const Vector3* vertices = hull.vertices();
    for (uint32_t f = 0; f < facingCount; ++f) {
        const ConvexPolygon& polygon = *hull.polygon(facing[f]);
        for (uint32_t j = 0; j < polygon.vertexCount; ++j) {
            const uint32_t id = polygon.edgeIds[j];
            // Ids outside the count are skipped before the bit array is read, since its remaining
            // bytes are uninitialised.
            if (id >= static_cast<uint32_t>(edgeCount)) {
                continue;
            }
            if ((seen[id >> 3] & (1u << (id & 7))) != 0) {
                continue;
            }
            // Marked before the tests below: they would give the same answer again when the
            // neighbouring polygon lists the edge.
            seen[id >> 3] = static_cast<uint8_t>(seen[id >> 3] | (1u << (id & 7)));
            uint8_t a = polygon.vertexIndices[j];
            uint8_t b = polygon.vertexIndices[(j + 1) % polygon.vertexCount];
            // Two polygons can list a shared edge in opposite directions; putting the lower vertex
            // number first makes its direction independent of which one comes first.
            if (a > b) {
                const uint8_t t = a;
                a = b;
                b = t;
            }
            const Vector3& p = vertices[a];
            const Vector3& q = vertices[b];
            // One end on or behind the other hull's face is enough. The plane test is the cheaper
            // one and spares many edges the box test.
            const bool behind =
                planeNormal.dot(p) + planeDistance <= 0.0f || planeNormal.dot(q) + planeDistance <= 0.0f;
            if (behind && segmentOverlapsBox(toOther, p, q, otherMin, otherMax)) {
                out.pushBack(kernelUnitOrZero(frameRotateOut(frame, kernelSub(p, q))));
            }
        }
    }
}

// Runs the stages from cheap to costly and returns true when at least one contact was reported.
// The pair word is 1 after a call with contacts and 0 after one without.
bool generateConvexConvexContacts(const ConvexPolyhedron& hull0, const ConvexPolyhedron& hull1,
                                  const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                  const NarrowPhaseContext& workContext) {
    ConvexPairFrames f;
    f.frame0 = axisFrameOf(pose0);
    f.frame1 = axisFrameOf(pose1);
    const Vector3 c0 = f.frame0.pointToWorld(*hull0.localCentre());
    const Vector3 c1 = f.frame1.pointToWorld(*hull1.localCentre());
    f.centreOffset = kernelSub(c1, c0);

    PairCacheRef unused;
    PairCacheRef& cache = workContext.pairCache != nullptr ? *workContext.pairCache : unused;
    ConvexPairRecord localRecord;
    ConvexPairRecord& record = *convexPairRecordOf(cache, localRecord);

    // Pairs that had no contact last time often still have none, so one axis is tried first: the
    // stored one, or else the line between the centres. That line has no unit length, which does
    // not matter here, as the intervals are only compared.
    if (cache.pairWord == 0) {
        const bool cachedAxis = record.axis.x != 0.0f || record.axis.y != 0.0f || record.axis.z != 0.0f;
        const Vector3 axis = cachedAxis ? record.axis : f.centreOffset;
        float min0, max0, min1, max1;
        hull0.project(axis, f.frame0, workContext, min0, max0);
        hull1.project(axis, f.frame1, workContext, min1, max1);
        if (min1 > max0 || min0 > max1) {
            // Dropping the polygons keeps a later call from reusing a choice made before the
            // shapes parted.
            record.polygon0 = kNoConvexPolygon;
            return false;
        }
    }
    // Cleared up front, so the returns without contact below need not do it themselves.
    cache.pairWord = 0;

    const KernelRelativePose relative =
        kernelRelativePose(pose0.position, pose0.orientation, pose1.position, pose1.orientation);
    f.oneInZero = frameRelativeTo(f.frame0, f.frame1);
    f.zeroInOne = frameRelativeTo(f.frame1, f.frame0);

    bool reuse = false;
    if (record.polygon0 != kNoConvexPolygon) {
        // The pose must be nearly the stored one, and the polygon numbers must fit the hulls
        // passed in now, as they index their polygon lists.
        reuse = kernelPoseDifference(record.relativePose, relative) < kPoseCacheTolerance &&
                record.polygon0 < hull0.polygonCount() && record.polygon1 < hull1.polygonCount();
        if (!reuse) {
            // The pose is replaced only when reuse is refused. Slow drift therefore adds up
            // against the stored pose until it passes the tolerance, instead of being forgiven at
            // each call.
            std::memcpy(record.relativePose, relative.values, sizeof(record.relativePose));
        }
    }

    ConvexAxisResult result{kUnlimitedValue, {0, 0, 0}, 0, -1, -1};
    if (!reuse) {
        if (!findConvexFaceAxis(hull0, hull1, f, workContext, result)) {
            // The axis is kept for the quick test at the start of the next call.
            record.axis = result.axis;
            record.polygon0 = kNoConvexPolygon;
            return false;
        }
    }
    // A contact from this pass ends the work, so edge axes are not tried for pairs whose faces
    // already meet.
    if (clipConvexPair(hull0, hull1, f, result, reuse, record, sink)) {
        cache.pairWord = 1;
        return true;
    }

    // Reached when the clipping left no point, after a reused choice as well as after a fresh one.
    // A new result is filled from scratch, and reuse is passed as false so that the polygons are
    // chosen again.
    ConvexAxisResult second{kUnlimitedValue, {0, 0, 0}, 0, -1, -1};
    if (!findConvexSeparatingAxis(hull0, hull1, f, workContext, second)) {
        record.axis = second.axis;
        record.polygon0 = kNoConvexPolygon;
        return false;
    }
    if (clipConvexPair(hull0, hull1, f, second, false, record, sink)) {
        cache.pairWord = 1;
        return true;
    }
    // The hulls overlap on every axis, yet neither polygon pair clips to a point below its reference plane
    // (a deep overlap whose support polygons miss each other's side planes). Leaving it without contacts
    // would let the shapes pass through each other: one contact at shape 0's deepest vertex along the
    // axis, as deep as the overlap.
    // The edge pass looks only at candidate edges, so before calling it an overlap every edge pair is
    // tried; a separating one is kept as the pair's axis like any other.
    Vector3 separating;
    if (findAnySeparatingEdgeAxis(hull0, hull1, f, workContext, separating)) {
        record.axis = separating;
        record.polygon0 = kNoConvexPolygon;
        return false;
    }
    // No axis separates this pair, so none is kept, and the polygon pair that failed to clip must
    // not be reused by the next call.
    record.axis.set(0, 0, 0);
    record.polygon0 = kNoConvexPolygon;
    if (!reportDeepestVertex(hull0, f, second, sink)) {
        return false;
    }
    cache.pairWord = 1;
    return true;
}

// Both hulls are wrapped as polyhedra, so that boxes and hulls share one routine. A geometry that
// is not a convex one gives false.
bool collideConvexConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                         const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    const ConvexGeometry* convex0 = convexGeometryOf(geometry0);
    const ConvexGeometry* convex1 = convexGeometryOf(geometry1);
    if (convex0 == nullptr || convex1 == nullptr) {
        return false;
    }
    const HullPolyhedron hull0(*convex0);
    const HullPolyhedron hull1(*convex1);
    return generateConvexConvexContacts(hull0, hull1, pose0, pose1, sink, workContext);
}

// Expects the box as shape 0, so contact normals point from the hull towards the box.
bool collideBoxConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                      const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    const ConvexGeometry* convex1 = convexGeometryOf(geometry1);
    if (geometry0.kind != kShapeKindBox || convex1 == nullptr) {
        return false;
    }
    const BoxPolyhedron box(boxGeometryOf(geometry0));
    const HullPolyhedron hull1(*convex1);
    return generateConvexConvexContacts(box, hull1, pose0, pose1, sink, workContext);
}

} // namespace vireo::physicssdk
