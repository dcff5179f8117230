// The sweep drivers: per swept pair, the linear and the rotational part of the step's motion swept in the
// scene's order, each skeleton loaded at the pass's pose, and the bodies clamped back to the earliest time
// of impact. A body's sweep state is its swept motion record: the start pose of the step
// (previousMassPose), its end pose (massPose), the motion rates and the smallest clamp of the step.
#include "physics-sdk/simulation/ContinuousCollision.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/SweptPairs.h"
#include "physics-sdk/simulation/SweepVectorMath.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

// Motions and angles at or below these are not swept.
constexpr float kSweepMotionThreshold = 1.0e-6f;
// Both thresholds are compared with a motion already scaled by the time step and the budget, so a
// body with little of its step left can fall below them even at a high rate.
constexpr float kSweepAngleThreshold = 1.0e-5f;
// A clamp below this fraction counts as stopped at once.
constexpr float kVelocityFixThreshold = 1.0e-3f;
// The share of the slower body's turn about the faster one's axis that the relative turn leaves out.
constexpr float kRelativeRotationShare = 1.0f;
constexpr int32_t kPhysicsTagSweepContext = 104;
constexpr int32_t kPhysicsTagSweepTarget = 105;
// Widening of a swept region beyond the skin.
constexpr float kSweptRegionMargin = 1.0e-3f;
// The colours of the drawn sweeps: a rotational pass's turning box and its swept region, and the mesh
// triangles a pass tests.
constexpr uint32_t kSweepColourTurningBox = 0x00FF00u;
constexpr uint32_t kSweepColourRegion = 0x00FFFFu;
constexpr uint32_t kSweepColourTriangle = 0xFFFF00FFu;
// Two listed triangles meeting flatter than this cosine share their averaged edge normal.
constexpr float kTargetFlatEdgeCosine = 0.999f;

float sweepSkin() {
    return getSdkParameter(kSdkParameterSweepSkin);
}

// The order comes from one bit of the scene's step stamp, so the shapes swept in one scene at the
// same stamp agree on which part of the motion comes first. The pair drivers rely on this when
// they ask just one shape.
bool sweepsRotationFirst(const ShapeCore& shape) {
    return (shape.scene->stepStamp & kSweepRotationFirst) != 0;
}

// A body with motion this step: awake (a sleeping body's rates are those of its last step awake). A
// kinematic body moves too, though no sweep clamps it.
bool bodyMoves(const RigidBodyCore* body) {
    return body != nullptr && body->isAwake();
}

// Rate times step time times budget: the stretch of the step still to be swept. At 30 units per
// second, a step of 0.02 and a budget of 0.5 the motion is 0.3. Impact times found along it are
// therefore fractions of this stretch, not of the step, and must be multiplied by the budget
// before they clamp a body.
Vector3 linearMotion(const ShapeCore& shape, float budget) {
    const RigidBodyCore* body = shape.body;
    if (!bodyMoves(body)) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return scale(body->sweepLinear, shape.scene->timeStep * budget);
}

Vector3 angularMotion(const ShapeCore& shape, float budget) {
    const RigidBodyCore* body = shape.body;
    if (!bodyMoves(body)) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return scale(body->sweepAngular, shape.scene->timeStep * budget);
}

bool hasBodyFlag(const ShapeCore& shape, uint32_t flag) {
    return shape.body != nullptr && shape.body->hasStateFlag(flag);
}

Matrix3x4 poseMatrix(const RigidPose& pose) {
    Matrix3x4 out;
    out.rotation.fromQuaternion(pose.rotation);
    out.translation = pose.position;
    return out;
}

// The shape's world pose with its body's mass frame at the given pose (a shape without a body: where it
// stands, its local pose).
RigidPose shapePoseAt(const ShapeCore& shape, const Vector3& position, const Quaternion& orientation) {
    const RigidBodyCore* body = shape.body;
    if (body == nullptr) {
        return shape.localPose;
    }
    // Builds the inverse of the mass frame by hand: the conjugate rotation, and the negated
    // position turned by it. Composed with the local pose this gives the shape as seen from the
    // mass frame. With a mass frame at x = 1 and a shape at x = 3, both unturned, the shape sits
    // at 2 in the mass frame, so a mass position of x = 10 puts it at 12.
    RigidPose inverseMassLocal;
    body->massLocalPose.rotation.conjugateInto(inverseMassLocal.rotation);
    inverseMassLocal.rotation.rotateInto(inverseMassLocal.position, neg(body->massLocalPose.position));
    RigidPose shapeInMass;
    inverseMassLocal.composeInto(shapeInMass, shape.localPose);
    RigidPose mass;
    mass.set(orientation, position);
    RigidPose world;
    mass.composeInto(world, shapeInMass);
    return world;
}

// The pose of a linear pass: the start position, with the start orientation in the first pass and the end
// orientation in the second (the rotation is then already done).
RigidPose linearPassPose(const ShapeCore& shape, bool secondPass) {
    const RigidBodyCore* body = shape.body;
    if (body == nullptr) {
        // The position and orientation are placeholders here, since shapePoseAt returns the local
        // pose before reading them when there is no body.
        return shapePoseAt(shape, Vector3{}, Quaternion{});
    }
    return shapePoseAt(shape, body->previousMassPose.position,
                       secondPass ? body->massPose.rotation : body->previousMassPose.rotation);
}

// The pose of a rotational pass: the start orientation, at the start position in the first pass and the
// end position in the second.
RigidPose rotationalPassPose(const ShapeCore& shape, bool secondPass, Vector3& centre) {
    const RigidBodyCore* body = shape.body;
    if (body == nullptr) {
        const RigidPose pose = shapePoseAt(shape, Vector3{}, Quaternion{});
        centre = pose.position;
        return pose;
    }
    // The centre handed back is the body's mass position, not the shape's origin, because the body
    // turns about its mass centre. The sweep has to use the same centre the pose was built with,
    // or the skeleton would circle a point the body does not turn about.
    centre = secondPass ? body->massPose.position : body->previousMassPose.position;
    return shapePoseAt(shape, centre, body->previousMassPose.rotation);
}

bool loadPlainSkeleton(SweepWorkingSet& set, const ShapeCore& shape, const RigidPose& pose) {
    return set.loadShapeSkeleton(shape, pose);
}

// The skeleton at the pose with each vertex's path along the motion (world), keeping the faces that face
// the motion's direction.
bool loadTranslatingSkeleton(SweepWorkingSet& set, const ShapeCore& shape, const RigidPose& pose,
                             const Vector3& motion) {
    // Room is reserved from the shape's own counts before the query fills the set. On failure
    // nothing is queried, and the callers treat the pass as having no hit.
    uint32_t counts[3];
    shape.getSweptSkeletonCounts(counts);
    if (!set.reserveSwept(counts[0], counts[1], counts[2])) {
        return false;
    }
    // The facing test needs the direction in the shape's own frame, hence the transposed rotation,
    // while the vertex paths need the motion in world space. The motion must not be zero, as it is
    // normalised here; both callers have already turned away motions at or below the threshold.
    Vector3 direction = unit(motion);
    Vector3 local;
    poseMatrix(pose).rotation.transposeTransformInto(direction, local);
    shape.querySweptSkeleton(set, pose, local, motion);
    return true;
}

// False means that no clamp took effect, either because there is no body or because the body
// declined it. The sweeps use this result to decide whether a velocity fix may follow.
bool clampLinear(ShapeCore& shape, float fraction) {
    return shape.body != nullptr && shape.body->advanceLinearToImpact(fraction);
}

bool clampRotational(ShapeCore& shape, float fraction) {
    return shape.body != nullptr && shape.body->advanceAngularToImpact(fraction);
}

// A kinematic body keeps its velocity. In a pair the other body can still receive its own fix, as
// each is handled by a separate call.
void fixVelocity(ShapeCore& shape, float fraction, const Vector3& normal) {
    if (shape.body != nullptr && !shape.body->isKinematic()) {
        applySweepVelocityFix(*shape.body, fraction, normal);
    }
}

// The larger of the two budgets is swept, so the body with more motion left is covered to its end.
// If one body is already stopped at 0.4 of the first part and the other is free, the pair is swept
// over 1.0. A shape without a body counts as having its full budget.
float pairBudget(const ShapeCore& a, const ShapeCore& b, bool rotationFirst, bool rotational) {
    const float first = a.body != nullptr ? getSweepBudget(*a.body, rotationFirst, rotational) : 1.0f;
    const float second = b.body != nullptr ? getSweepBudget(*b.body, rotationFirst, rotational) : 1.0f;
    return first > second ? first : second;
}

// The lists hold the context as an untyped pointer, so this function, stored beside it, is what
// knows the real type. The destructor runs first to release what the context owns, then the block
// itself is freed.
void releaseSweepContext(void* context) {
    static_cast<SweepContext*>(context)->~SweepContext();
    physicsFree(context);
}

// The context is created on first use and then kept in the scene's lists, so its working sets are
// reused from pair to pair and step to step. The release function is stored only once the
// allocation has succeeded; null is returned otherwise and the next call tries again.
SweepContext* sceneSweepContext(SweptPairLists& lists) {
    if (lists.sweepContext == nullptr) {
        lists.sweepContext = sdkNew<SweepContext>(kPhysicsTagSweepContext);
        if (lists.sweepContext == nullptr) {
            return nullptr;
        }
        lists.releaseContext = &releaseSweepContext;
    }
    return static_cast<SweepContext*>(lists.sweepContext);
}

bool shapeIsFast(const ShapeCore& shape) {
    return hasBodyFlag(shape, kBodyStateFastLinear | kBodyStateFastAngular);
}

// ---- static mesh targets ----

class SweepTriangleList final : public MeshTriangleReport {
public:
    explicit SweepTriangleList(RecordArray<uint32_t, kPhysicsTagSweepTarget>& out) : m_out(out) {}
    // Appends rather than replaces, so a query that reports its triangles in several batches still
    // yields one complete list.
    void reportTriangles(uint32_t count, const uint32_t* indices) override {
        for (uint32_t i = 0; i < count; ++i) {
            m_out.pushBack(indices[i]);
        }
    }

private:
    RecordArray<uint32_t, kPhysicsTagSweepTarget>& m_out;
};

// The mesh triangles under the world box.
bool queryMeshWithSweptBox(TriangleMeshShape& mesh, const MinMaxBox& region,
                           RecordArray<uint32_t, kPhysicsTagSweepTarget>& out) {
    // The list is emptied first, so a result never mixes with an earlier query. A region from
    // (0,0,0) to (4,2,2) becomes centre (2,1,1) with half extents (2,1,1). With the identity
    // rotation the row and column conventions for boxes coincide. An empty result returns false,
    // which ends the caller's pass.
    out.clear();
    OrientedBox box;
    box.centre = scale(add(region.minimum, region.maximum), 0.5f);
    box.extents = scale(sub(region.maximum, region.minimum), 0.5f);
    box.rotation.setIdentity();
    SweepTriangleList list(out);
    mesh.overlapBoxTriangles(box, kBoxTrianglesWorldSpace, list);
    return out.size() > 0;
}

// The box starts inside out, minimum at the top of the range and maximum at the bottom, so the
// first point grown into it replaces both. Starting from zero would drag the origin into each
// region.
void sweepEmptyRegion(MinMaxBox& box) {
    box.minimum.set(kCoordinateMax, kCoordinateMax, kCoordinateMax);
    box.maximum.set(kCoordinateMin, kCoordinateMin, kCoordinateMin);
}

void sweepGrowRegion(MinMaxBox& box, const Vector3& p, float margin) {
    for (int i = 0; i < 3; ++i) {
        *box.minimum.componentAt(i) = std::min(box.minimum[i], p[i] - margin);
        *box.maximum.componentAt(i) = std::max(box.maximum[i], p[i] + margin);
    }
}

// The listed triangles of the mesh, in world space, into the plain set: each distinct vertex and edge
// once, an edge's normal from its listed triangles (averaged when they are nearly flat, else across the
// edge in the second triangle's plane, away from it).
bool buildTargetFromTriangles(SweepContext& context, TriangleMeshShape& mesh,
                              const RecordArray<uint32_t, kPhysicsTagSweepTarget>& listed) {
    // The reservations cover the worst case, in which no two triangles share a corner or an edge:
    // three of each per triangle. Both are made before anything is appended, since the appends
    // below do no checking of their own here.
    const uint32_t count = listed.size();
    SweepTargetScratch& scratch = context.targetScratch;
    SweepWorkingSet& set = context.targetSet;
    if (!scratch.reserve(count) || !set.reservePlain(count, 3 * count, 3 * count)) {
        return false;
    }
    const TriangleMeshData& data = mesh.meshData();
    uint32_t vertexCount = 0;
    uint32_t edgeCount = 0;
    Vector3 corners[3];
    // Corners are matched by mesh vertex number, not by position. The number returned is also the
    // vertex's index in the plain set, so scratch.vertices and the set must grow together, one
    // append for one new number. The search is linear, which makes the cost grow with the square
    // of the listed triangles.
    const auto vertexNumber = [&](uint32_t meshVertex, const Vector3& position) {
        for (uint32_t v = 0; v < vertexCount; ++v) {
            if (scratch.vertices[v] == meshVertex) {
                return v;
            }
        }
        scratch.vertices[vertexCount] = meshVertex;
        set.appendWeightedPoint(position, 1.0f);
        return vertexCount++;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t triangle = listed[i];
        mesh.worldTriangle(triangle, corners);
        const uint32_t* meshCorners = data.triangles + 3 * triangle;
        const Vector3 normal = unit(cross(sub(corners[1], corners[0]), sub(corners[2], corners[0])));
        const Vector3 centre = scale(add(add(corners[0], corners[1]), corners[2]), 1.0f / 3.0f);
        uint32_t setCorners[3];
        for (int k = 0; k < 3; ++k) {
            setCorners[k] = vertexNumber(meshCorners[k], corners[k]);
        }
        for (int k = 0; k < 3; ++k) {
            const uint32_t m0 = meshCorners[k];
            const uint32_t m1 = meshCorners[(k + 1) % 3];
            // The key is the vertex pair in sorted order, so neighbouring triangles that run along
            // a shared edge in opposite directions find the same record.
            const uint32_t lower = std::min(m0, m1);
            const uint32_t higher = std::max(m0, m1);
            uint32_t e = 0;
            while (e < edgeCount && (scratch.edges[e].lower != lower || scratch.edges[e].higher != higher)) {
                ++e;
            }
            if (e == edgeCount) {
                // A new edge keeps the direction in which its first triangle runs along it, and
                // that triangle's normal. The second triangle fills the other slot; a third on the
                // same edge changes nothing, as the count is then already 2.
                scratch.edges[edgeCount++] = SweepTargetScratch::Edge{
                    lower, higher, setCorners[k], setCorners[(k + 1) % 3], normal, normal, centre, 1};
            } else if (scratch.edges[e].count == 1) {
                scratch.edges[e].otherNormal = normal;
                scratch.edges[e].otherCentre = centre;
                scratch.edges[e].count = 2;
            }
            // The flag tells a face that it runs along the stored edge backwards. For triangles
            // (0,1,2) and (2,1,3), edge 1 is stored as 1 to 2; the second triangle walks it from 2
            // to 1, so its first entry is edge 1 with the flag set. Together the two give four
            // vertices and five edges.
            const bool reversed = scratch.edges[e].first != setCorners[k];
            scratch.faceEdges[3 * i + k] = e | (reversed ? kSweepEdgeReversed : 0u);
        }
    }
    // Edges are appended only after the loop over the triangles, because an edge's normal may
    // depend on a second triangle that comes late in the list. An edge with one listed triangle
    // keeps that triangle's normal.
    for (uint32_t e = 0; e < edgeCount; ++e) {
        const SweepTargetScratch::Edge& edge = scratch.edges[e];
        Vector3 normal = edge.normal;
        if (edge.count == 2) {
            if (dot(normal, edge.otherNormal) > kTargetFlatEdgeCosine) {
                normal = unit(add(normal, edge.otherNormal));
            } else {
                // The sign of the cross product depends on the edge's stored direction, so the
                // second triangle's centre settles it. For an edge from the origin along +y and a
                // second triangle with normal +x rising towards +z, the product is (0,0,-1); the
                // centre lies on the +z side, the dot product is negative and the normal stays,
                // pointing away from that triangle.
                const Vector3& start = set.plainVertex(edge.first).position;
                const Vector3& end = set.plainVertex(edge.second).position;
                normal = unit(cross(sub(end, start), edge.otherNormal));
                if (dot(normal, sub(edge.otherCentre, start)) > 0.0f) {
                    normal = neg(normal);
                }
            }
        }
        set.appendLine(edge.first, edge.second, normal, 1.0f);
    }
    // Faces go in last because they refer to edges by number, and those numbers are the order of
    // the appends just above.
    for (uint32_t i = 0; i < count; ++i) {
        set.appendFace(scratch.faceEdges[3 * i], scratch.faceEdges[3 * i + 1], scratch.faceEdges[3 * i + 2]);
    }
    return true;
}

bool sweepsDrawn() {
    // The product is zero when either parameter is zero, so both have to be set before anything is
    // drawn.
    return getSdkParameter(kSdkParameterSweepDrawing) * getSdkParameter(kSdkParameterVisualizationScale) !=
           0.0f;
}

void drawSweepTriangles(SceneCore& scene, TriangleMeshShape& mesh,
                        const RecordArray<uint32_t, kPhysicsTagSweepTarget>& listed) {
    Vector3 corners[3];
    for (uint32_t i = 0; i < listed.size(); ++i) {
        mesh.worldTriangle(listed[i], corners);
        scene.debugRenderable.addTriangle(corners[0], corners[1], corners[2], kSweepColourTriangle);
    }
}

// The skeleton's box at the pose, and the swept region.
void drawTurningSweep(SceneCore& scene, const SkeletonMesh& skeleton, const Matrix3x4& pose,
                      const MinMaxBox& region) {
    // The bounds are taken in the skeleton's own frame and only their centre is moved by the pose.
    // The drawn box therefore turns with the shape, unlike the region box, which stays aligned
    // with the world axes.
    MinMaxBox local;
    sweepEmptyRegion(local);
    for (uint32_t v = 0; v < skeleton.vertexCount(); ++v) {
        sweepGrowRegion(local, skeleton.vertices()[v], 0.0f);
    }
    Vector3 centre;
    pose.transformPointInto(scale(add(local.minimum, local.maximum), 0.5f), centre);
    scene.debugRenderable.addBox(centre, scale(sub(local.maximum, local.minimum), 0.5f), pose.rotation,
                                 kSweepColourTurningBox);
    Matrix3x3 identity;
    identity.setIdentity();
    scene.debugRenderable.addBox(scale(add(region.minimum, region.maximum), 0.5f),
                                 scale(sub(region.maximum, region.minimum), 0.5f), identity,
                                 kSweepColourRegion);
}

TriangleMeshShape* sweepMeshOf(ShapeCore& shape) {
    return shape.getKind() == static_cast<uint32_t>(kShapeTriangleMesh)
               ? static_cast<TriangleMeshShape*>(&shape)
               : nullptr;
}

} // namespace

SweepTargetScratch::~SweepTargetScratch() {
    physicsFree(edges);
    physicsFree(vertices);
    physicsFree(faceEdges);
}

// The buffers only grow, and their old contents are not kept, since each target is built afresh.
// After room for 10 triangles a request for 4 returns at once, while one for 12 reallocates.
// Capacity is zeroed before the new allocations, so a failure part way leaves it at zero and the
// next real request starts over instead of using missing buffers.
bool SweepTargetScratch::reserve(uint32_t triangles) {
    if (triangles <= capacity) {
        return true;
    }
    physicsFree(edges);
    physicsFree(vertices);
    physicsFree(faceEdges);
    capacity = 0;
    edges = static_cast<Edge*>(physicsAllocate(sizeof(Edge) * 3 * size_t{triangles}, kPhysicsTagSweepTarget));
    vertices = static_cast<uint32_t*>(
        physicsAllocate(sizeof(uint32_t) * 3 * size_t{triangles}, kPhysicsTagSweepTarget));
    faceEdges = static_cast<uint32_t*>(
        physicsAllocate(sizeof(uint32_t) * 3 * size_t{triangles}, kPhysicsTagSweepTarget));
    if (edges == nullptr || vertices == nullptr || faceEdges == nullptr) {
        return false;
    }
    capacity = triangles;
    return true;
}

// Treats the mesh as standing still: only the moving shape's motion is swept. Returns the fraction
// of this part of the step at which it hits, or kSweepNoHit when the pass does not apply, a load
// fails or nothing is struck.
float sweepLinearAgainstMesh(SweepContext& context, ShapeCore& moving, ShapeCore& meshShape, float budget,
                             bool secondPass) {
    TriangleMeshShape* mesh = sweepMeshOf(meshShape);
    const Vector3 motion = linearMotion(moving, budget);
    if (mesh == nullptr || motion.length() <= kSweepMotionThreshold ||
        !hasBodyFlag(moving, kBodyStateFastLinear)) {
        return kSweepNoHit;
    }
    if (!loadTranslatingSkeleton(context.linearSet, moving, linearPassPose(moving, secondPass), motion)) {
        return kSweepNoHit;
    }
    const float skin = sweepSkin();
    MinMaxBox region;
    sweepEmptyRegion(region);
    // Along a straight path a vertex stays within the box of its two ends, so growing by the start
    // and the end covers the whole sweep. The margin goes beyond the skin so that triangles the
    // impact test could reach within the skin are listed.
    for (uint32_t v = 0; v < context.linearSet.vertexCount(); ++v) {
        const Vector3& p = context.linearSet.sweptVertex(v).position;
        sweepGrowRegion(region, p, skin + kSweptRegionMargin);
        sweepGrowRegion(region, add(p, motion), skin + kSweptRegionMargin);
    }
    RecordArray<uint32_t, kPhysicsTagSweepTarget> listed;
    if (!queryMeshWithSweptBox(*mesh, region, listed) || !buildTargetFromTriangles(context, *mesh, listed)) {
        return kSweepNoHit;
    }
    if (sweepsDrawn()) {
        drawSweepTriangles(*moving.scene, *mesh, listed);
    }
    Vector3 point;
    Vector3 normal{0.0f, 0.0f, 0.0f};
    const float t =
        linearImpactBetweenSkeletons(context.linearSet, context.targetSet, motion, skin, point, normal);
    // Written as a negated comparison so that a time that is not a number is rejected too, along
    // with times at or past the end of the motion.
    if (!(t < 1.0f)) {
        return kSweepNoHit;
    }
    // The impact time runs along the budgeted motion, so it is scaled back: a hit at 0.4 with a
    // budget of 0.5 lies at 0.2 of the part. The clamp receives a value from 0 to 1 in the second
    // pass as well, even though getSweepBudget reads that part from the range 1 to 2.
    const float fraction = budget * t;
    if (clampLinear(moving, fraction) && !secondPass) {
        fixVelocity(moving, fraction, normal);
    }
    return fraction;
}

float sweepRotationalAgainstMesh(SweepContext& context, ShapeCore& moving, ShapeCore& meshShape, float budget,
                                 bool secondPass) {
    TriangleMeshShape* mesh = sweepMeshOf(meshShape);
    // The motion, amount, axis and centre travel in the context, where the rotational impact test
    // gets them, so they must be set for this shape before that call. The negated comparison below
    // also stops a zero or invalid amount from reaching the division that forms the axis.
    context.motion = angularMotion(moving, budget);
    context.sweepAmount = context.motion.length();
    if (mesh == nullptr || !(context.sweepAmount > kSweepAngleThreshold) ||
        !hasBodyFlag(moving, kBodyStateFastAngular)) {
        return kSweepNoHit;
    }
    context.rotationAxis = scale(context.motion, 1.0f / context.sweepAmount);
    const RigidPose pose = rotationalPassPose(moving, secondPass, context.rotationCentre);
    if (!loadPlainSkeleton(context.movingSet, moving, pose)) {
        return kSweepNoHit;
    }
    const float skin = sweepSkin();
    MinMaxBox region;
    sweepEmptyRegion(region);
    // The bounding call is given the axis and centre but not the angle, so the region does not
    // shrink for a small turn. The margin is already inside each arc box, which is why its two
    // corners are merged with a margin of zero.
    for (uint32_t v = 0; v < context.movingSet.vertexCount(); ++v) {
        MinMaxBox arc;
        boundRotatingPoint(arc, context.rotationCentre, context.movingSet.plainVertex(v).position,
                           context.rotationAxis, skin + kSweptRegionMargin);
        sweepGrowRegion(region, arc.minimum, 0.0f);
        sweepGrowRegion(region, arc.maximum, 0.0f);
    }
    const bool drawn = sweepsDrawn();
    if (drawn) {
        // Dereferencing the skeleton relies on sweepAgainstStaticMesh having turned away shapes
        // that have none.
        drawTurningSweep(*moving.scene, *moving.sweptSkeleton, poseMatrix(pose), region);
    }
    RecordArray<uint32_t, kPhysicsTagSweepTarget> listed;
    if (!queryMeshWithSweptBox(*mesh, region, listed) || !buildTargetFromTriangles(context, *mesh, listed)) {
        return kSweepNoHit;
    }
    if (drawn && !secondPass) {
        drawSweepTriangles(*moving.scene, *mesh, listed);
    }
    // Starting at kSweepNoHit means that an impact test which writes no time reads as a miss.
    float t = kSweepNoHit;
    Vector3 point;
    Vector3 normal{0.0f, 0.0f, 0.0f};
    rotationalImpactBetweenSkeletons(context, skin, t, point, normal);
    if (!(t >= 0.0f && t < 1.0f)) {
        return kSweepNoHit;
    }
    const float fraction = budget * t;
    if (clampRotational(moving, fraction) && !secondPass) {
        fixVelocity(moving, fraction, normal);
    }
    return fraction;
}

void sweepAgainstStaticMesh(SweepContext& context, ShapeCore& moving, ShapeCore& mesh) {
    if (moving.sweptSkeleton == nullptr || moving.body == nullptr || sweepMeshOf(mesh) == nullptr) {
        return;
    }
    const RigidBodyCore& body = *moving.body;
    const bool rotationFirst = sweepsRotationFirst(moving);
    const float firstBudget = getSweepBudget(body, rotationFirst, rotationFirst);
    const float first = rotationFirst ? sweepRotationalAgainstMesh(context, moving, mesh, firstBudget, false)
                                      : sweepLinearAgainstMesh(context, moving, mesh, firstBudget, false);
    // The second part of the motion begins where the first one ends, so it is swept only if the
    // first ran its full length without a hit. A body already stopped at 0.4 of the first part
    // never reaches the second. The exact comparison works because a miss returns the constant
    // itself.
    if (firstBudget >= 1.0f && first == kSweepNoHit) {
        const float secondBudget = getSweepBudget(body, rotationFirst, !rotationFirst);
        if (rotationFirst) {
            sweepLinearAgainstMesh(context, moving, mesh, secondBudget, true);
        } else {
            sweepRotationalAgainstMesh(context, moving, mesh, secondBudget, true);
        }
    }
}

float getSweepBudget(const RigidBodyCore& body, bool rotationFirst, bool rotational) {
    const float f = body.timeOfImpact;
    if (rotational == rotationFirst) {
        return f < 1.0f ? f : 1.0f;
    }
    return f > 1.0f && f < 2.0f ? f - 1.0f : 1.0f;
}

// Takes out the velocity component that runs against the normal, then adds the normal itself,
// whether or not there was an approach. With a normal of (0,1,0), a velocity of (3,-5,0) becomes
// (3,0,0) and then (3,1,0); the sliding part is kept.
void removeApproachVelocity(RigidBodyCore& body, const Vector3& normal) {
    Vector3 velocity = body.linearVelocity;
    const float approach = dot(velocity, normal);
    if (approach < 0.0f) {
        velocity = madd(velocity, normal, -approach);
    }
    body.setLinearVelocity(add(velocity, normal));
}

// Acts only on a body stopped almost at the start of its motion and still marked with a pending
// impact. A fraction of 0.0005 qualifies, while 0.2 leaves both the velocity and the flags alone.
void applySweepVelocityFix(RigidBodyCore& body, float fraction, const Vector3& normal) {
    if (fraction < kVelocityFixThreshold && body.hasStateFlag(kBodyStateImpactPending)) {
        body.setStateFlag(kBodyStateImpactPassTwo);
        removeApproachVelocity(body, normal);
    }
}

float sweepLinearPair(SweepContext& context, ShapeCore& a, ShapeCore& b, float budget, bool secondPass) {
    // The names are provisional until the swap below; on equal lengths b stays the fast one. The
    // motions are swapped together with the shapes so that each keeps its own.
    ShapeCore* slow = &a;
    ShapeCore* fast = &b;
    Vector3 m0 = linearMotion(*slow, budget);
    Vector3 m1 = linearMotion(*fast, budget);
    const float l0 = m0.length();
    const float l1 = m1.length();
    if (l0 <= kSweepMotionThreshold && l1 <= kSweepMotionThreshold) {
        return kSweepNoHit;
    }
    if (l1 < l0) {
        std::swap(slow, fast);
        std::swap(m0, m1);
    }
    // The slower shape is held still and the faster one carries the difference. Motions of (1,0,0)
    // and (-4,0,0) give a sweep of (-5,0,0). Two bodies moving alike have no relative motion and
    // are skipped, however fast they go.
    const Vector3 relative = sub(m1, m0);
    if (relative.length() <= kSweepMotionThreshold ||
        !(hasBodyFlag(*slow, kBodyStateFastLinear) || hasBodyFlag(*fast, kBodyStateFastLinear))) {
        return kSweepNoHit;
    }
    if (!loadTranslatingSkeleton(context.linearSet, *fast, linearPassPose(*fast, secondPass), relative) ||
        !loadPlainSkeleton(context.targetSet, *slow, linearPassPose(*slow, secondPass))) {
        return kSweepNoHit;
    }
    Vector3 point;
    Vector3 normal{0.0f, 0.0f, 0.0f};
    const float t = linearImpactBetweenSkeletons(context.linearSet, context.targetSet, relative, sweepSkin(),
                                                 point, normal);
    if (!(t < 1.0f)) {
        return kSweepNoHit;
    }
    const float fraction = t * budget;
    // Each clamp runs in its own statement so that both bodies are stopped at the same fraction.
    // Folded into the condition below, the second would be skipped whenever the first succeeded.
    // The normal serves the fast body as it is and the slow one negated, so each is pushed away
    // from the other.
    const bool slowClamped = clampLinear(*slow, fraction);
    const bool fastClamped = clampLinear(*fast, fraction);
    if ((slowClamped || fastClamped) && !secondPass) {
        fixVelocity(*slow, fraction, neg(normal));
        fixVelocity(*fast, fraction, normal);
    }
    return fraction;
}

float sweepRotationalPair(SweepContext& context, ShapeCore& a, ShapeCore& b, float budget, bool secondPass) {
    ShapeCore* slow = &a;
    ShapeCore* fast = &b;
    Vector3 w0 = angularMotion(*slow, budget);
    Vector3 w1 = angularMotion(*fast, budget);
    const float l0 = w0.length();
    const float l1 = w1.length();
    if (l0 <= kSweepAngleThreshold && l1 <= kSweepAngleThreshold) {
        return kSweepNoHit;
    }
    if (l1 < l0) {
        std::swap(slow, fast);
        std::swap(w0, w1);
    }
    // The share is the cosine between the two turns, or zero when one body does not turn, which
    // avoids dividing by zero. Turns of 0.2 and 0.5 the same way about one axis give a share of 1
    // and a relative turn of 0.3; at right angles the share is 0 and the fast turn is swept whole.
    const float lengths = w0.length() * w1.length();
    const float share = lengths > 0.0f ? dot(w0, w1) / lengths * kRelativeRotationShare : 0.0f;
    context.motion = sub(w1, scale(w0, share));
    context.sweepAmount = context.motion.length();
    if (!(context.sweepAmount > kSweepAngleThreshold) ||
        !(hasBodyFlag(*slow, kBodyStateFastAngular) || hasBodyFlag(*fast, kBodyStateFastAngular))) {
        return kSweepNoHit;
    }
    context.rotationAxis = scale(context.motion, 1.0f / context.sweepAmount);
    // The slow shape's centre is not read afterwards. The sweep turns the fast skeleton about its
    // own centre, which the next call writes into the context.
    Vector3 slowCentre;
    const RigidPose slowPose = rotationalPassPose(*slow, secondPass, slowCentre);
    const RigidPose fastPose = rotationalPassPose(*fast, secondPass, context.rotationCentre);
    if (!loadPlainSkeleton(context.movingSet, *fast, fastPose) ||
        !loadPlainSkeleton(context.targetSet, *slow, slowPose)) {
        return kSweepNoHit;
    }
    float t = kSweepNoHit;
    Vector3 point;
    Vector3 normal{0.0f, 0.0f, 0.0f};
    rotationalImpactBetweenSkeletons(context, sweepSkin(), t, point, normal);
    if (!(t >= 0.0f && t < 1.0f)) {
        return kSweepNoHit;
    }
    const float fraction = t * budget;
    const bool slowClamped = clampRotational(*slow, fraction);
    const bool fastClamped = clampRotational(*fast, fraction);
    if ((slowClamped || fastClamped) && !secondPass) {
        fixVelocity(*slow, fraction, neg(normal));
        fixVelocity(*fast, fraction, normal);
    }
    return fraction;
}

void sweepShapePair(SweepContext& context, ShapeCore& a, ShapeCore& b) {
    if (a.sweptSkeleton == nullptr || b.sweptSkeleton == nullptr) {
        return;
    }
    const bool rotationFirst = sweepsRotationFirst(a);
    const float firstBudget = pairBudget(a, b, rotationFirst, rotationFirst);
    const float first = rotationFirst ? sweepRotationalPair(context, a, b, firstBudget, false)
                                      : sweepLinearPair(context, a, b, firstBudget, false);
    // A hit in the first part, or a budget that ends inside it, rules out the second, as in the
    // mesh driver. The second budget is read afresh from both bodies.
    if (firstBudget >= 1.0f && first == kSweepNoHit) {
        const float secondBudget = pairBudget(a, b, rotationFirst, !rotationFirst);
        if (rotationFirst) {
            sweepLinearPair(context, a, b, secondBudget, true);
        } else {
            sweepRotationalPair(context, a, b, secondBudget, true);
        }
    }
}

void runSweptCollisionPass(SceneCore& scene) {
    // A pair the broad phase found before its body became fast is listed now (listing is idempotent).
    if (ScenePairManager* pairs = scene.stepPairManager) {
        for (uint32_t i = 0; i < pairs->interactionCount(); ++i) {
            PairInteraction* pair = pairs->interactionAt(i);
            ShapeCore* a = pair->shapes[0];
            ShapeCore* b = pair->shapes[1];
            if (a != nullptr && b != nullptr && (shapeIsFast(*a) || shapeIsFast(*b)) &&
                (a->hasSweptCapability() || b->hasSweptCapability())) {
                scene.registerSweptPair(a, b);
            }
        }
    }
    // Read after the loop above, so that pairs registered there are swept in this same step.
    SweptPairLists* lists = scene.sweptPairLists;
    if (lists == nullptr || (lists->movingPairs.size() == 0 && lists->staticPairs.size() == 0)) {
        return;
    }
    SweepContext* context = sceneSweepContext(*lists);
    if (context == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < lists->movingPairs.size(); ++i) {
        // A listed pair may hold shapes that are not fast in this step, so the test is repeated
        // here before any skeleton is loaded. Moving pairs are swept before mesh pairs, and clamps
        // made by earlier pairs shorten the budgets that later ones read.
        const SweptPair pair = lists->movingPairs[i];
        if (shapeIsFast(*pair.moving) || shapeIsFast(*pair.other)) {
            sweepShapePair(*context, *pair.moving, *pair.other);
        }
    }
    for (uint32_t i = 0; i < lists->staticPairs.size(); ++i) {
        const SweptPair pair = lists->staticPairs[i];
        if (shapeIsFast(*pair.moving)) {
            sweepAgainstStaticMesh(*context, *pair.moving, *pair.other);
        }
    }
}

// Hands the pass over as a function pointer, so it has to be called before a step that is meant to
// use these sweeps.
void installContinuousCollision() {
    setSweptCollisionPass(&runSweptCollisionPass);
}

} // namespace vireo::physicssdk
