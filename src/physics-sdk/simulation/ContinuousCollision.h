#pragma once
// Continuous collision of fast bodies: each step the swept collision pass sweeps the sweep skeleton of a
// fast body's shape along the step's motion against the other shape's skeleton and, at the earliest time
// of impact, clamps the body back to that fraction of its step. The motion is split into its linear part
// (translation from the start to the end position) and its rotational part (turning about the body's
// centre of mass); each is swept on its own, in the order the scene's sweep-order bit gives, the second
// pass only when the first one found nothing.
//
// The skeletons are loaded into working sets (one grow-only block each, faces, then edges, then vertices)
// through the skeleton's swept-volume builder interface. Lines are kept in Plucker coordinates: the
// linear search solves where a moving line meets a fixed one, the rotational one where a turning feature
// reaches the sweep skin, as a quadratic in the tangent of the half angle.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include <cstdint>

namespace vireo::physicssdk {

class RigidBodyCore;
class SceneCore;
class ShapeCore;

// The answer of a sweep that hit nothing: the largest float.
inline constexpr float kSweepNoHit = 3.40282347e+38f;

// ---- Plucker lines ----

// The line through p along d: (d.x, d.y, d.y p.x - p.y d.x, d.z, d.z p.x - d.x p.z, p.y d.z - d.y p.z).
struct PluckerLine {
    float c[6];
};
PluckerLine makePluckerLine(const Vector3& point, const Vector3& direction);
// The line of the segment from start to end (direction end - start).
PluckerLine makeSegmentLine(const Vector3& start, const Vector3& end);
// The permuted inner product: its sign tells on which side one line passes the other, 0 when they meet.
float pluckerSide(const PluckerLine& a, const PluckerLine& b);
Vector3 pluckerDirection(const PluckerLine& line);

// ---- working sets ----

// Bits 0-30 of an edge reference: the edge number; bit 31: the edge runs against the face's winding.
inline constexpr uint32_t kSweepEdgeReversed = 0x80000000u;
inline constexpr uint32_t kSweepEdgeNumberMask = 0x7FFFFFFFu;
// A swept edge's first vertex word: the vertex number in bits 0-23, bit 24 marks an edge that takes no part.
inline constexpr uint32_t kSweptVertexNumberMask = 0x00FFFFFFu;
inline constexpr uint32_t kSweptEdgeSkipped = 0x01000000u;

struct SweepFace {
    Vector3 normal;
    float offset; // signed distance = normal . p + offset
    uint32_t edges[3];
};
struct SweptEdge {
    PluckerLine line;
    Vector3 normal;
    uint32_t vertex0;
    uint32_t vertex1;
};
struct SweptVertex {
    PluckerLine path; // along the motion
    Vector3 position;
};
struct SweepEdge {
    uint32_t vertex0;
    uint32_t vertex1;
    PluckerLine line;
    Vector3 normal; // outward
    uint32_t participation;
};
struct SweepVertex {
    Vector3 position;
    uint32_t participation;
};

enum class SweepSetKind : uint32_t { Plain = 0, Swept = 1 };

// The features of one skeleton at one pose. The plain kind holds every face, edge and vertex; the swept
// kind the faces that face the sweep direction with their edges, then every other vertex, each vertex with
// the line of its path along the motion. Filled through the skeleton's builder interface; appends past the
// reserved counts are dropped.
class SweepWorkingSet final : public SweptVolumeBuilder {
public:
    SweepWorkingSet() = default;
    ~SweepWorkingSet() override;
    SweepWorkingSet(const SweepWorkingSet&) = delete;
    SweepWorkingSet& operator=(const SweepWorkingSet&) = delete;

    // Room for the counts (the block grows, never shrinks; no copy), every array emptied, both
    // participation counters 0. False when the block cannot be had.
    bool reservePlain(uint32_t faces, uint32_t edges, uint32_t vertices);
    bool reserveSwept(uint32_t faces, uint32_t edges, uint32_t vertices);
    // The rotation applied to the edge normals appendLine receives (the skeleton hands them unturned).
    void setEdgeNormalRotation(const Matrix3x3& rotation) { m_edgeRotation = rotation; }
    // Fills the set as a plain set with all of the skeleton's features at the pose, unless this is what it
    // was last filled with (the same skeleton features, by their content stamp, at a bit-equal pose): a
    // static reference met by many fast bodies in a step is loaded once. False when the block cannot be
    // had. Any reserve or append makes the set forget what it holds.
    bool loadPlainSkeleton(const SkeletonMesh& skeleton, const Matrix3x4& pose);
    // The same with a shape's swept skeleton at a pose (its rotation matrix made from the quaternion), the
    // features handed over by the shape.
    bool loadShapeSkeleton(const ShapeCore& shape, const RigidPose& pose);

    SweepSetKind kind() const { return m_kind; }
    uint32_t faceCount() const { return m_faceCount; }
    uint32_t edgeCount() const { return m_edgeCount; }
    uint32_t vertexCount() const { return m_vertexCount; }
    // The sums of the edges' and of the vertices' participation words.
    uint32_t edgeParticipation() const { return m_edgeParticipation; }
    uint32_t vertexParticipation() const { return m_vertexParticipation; }

    const SweepFace& face(uint32_t i) const { return m_faces[i]; }
    const SweepEdge& plainEdge(uint32_t i) const { return static_cast<const SweepEdge*>(m_edges)[i]; }
    const SweepVertex& plainVertex(uint32_t i) const {
        return static_cast<const SweepVertex*>(m_vertices)[i];
    }
    const SweptEdge& sweptEdge(uint32_t i) const { return static_cast<const SweptEdge*>(m_edges)[i]; }
    const SweptVertex& sweptVertex(uint32_t i) const {
        return static_cast<const SweptVertex*>(m_vertices)[i];
    }
    // The position of vertex i of either kind.
    const Vector3& vertexPosition(uint32_t i) const;
    // The first vertex of the face's corner k (the edge's start, or its end for a reversed edge).
    uint32_t cornerVertex(const SweepFace& face, uint32_t corner) const;

    // SweptVolumeBuilder
    uint32_t pointCount() const override { return m_vertexCount; }
    uint32_t lineCount() const override { return m_edgeCount; }
    uint32_t appendWeightedPoint(const Vector3& point, float weight) override;
    uint32_t appendLine(uint32_t point0, uint32_t point1, const Vector3& normal, float weight) override;
    uint32_t appendFace(uint32_t entry0, uint32_t entry1, uint32_t entry2) override;
    uint32_t appendSweptPoint(const Vector3& point, const Vector3& motion) override;
    uint32_t appendSweptEdge(uint32_t point0, uint32_t point1, const Vector3& normal, float weight) override;
    uint32_t appendFaceWithPlane(const Vector3& normal, float d, uint32_t entry0, uint32_t entry1,
                                 uint32_t entry2) override;

private:
    bool reserve(SweepSetKind kind, uint32_t faces, uint32_t edges, uint32_t vertices);
    uint32_t vertexOfEdgeEnd(uint32_t reference, bool end) const;

    uint8_t* m_block = nullptr;
    size_t m_blockSize = 0;
    SweepSetKind m_kind = SweepSetKind::Plain;
    SweepFace* m_faces = nullptr;
    void* m_edges = nullptr;
    void* m_vertices = nullptr;
    uint32_t m_faceCapacity = 0;
    uint32_t m_edgeCapacity = 0;
    uint32_t m_vertexCapacity = 0;
    uint32_t m_faceCount = 0;
    uint32_t m_edgeCount = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_edgeParticipation = 0;
    uint32_t m_vertexParticipation = 0;
    Matrix3x3 m_edgeRotation{};
    bool holdsSkeletonAt(const SkeletonMesh& skeleton, const Matrix3x4& pose) const;
    void rememberSkeleton(const SkeletonMesh& skeleton, const Matrix3x4& pose);
    // What loadPlainSkeleton last filled the set with, while nothing else has changed it.
    bool m_holdsSkeleton = false;
    uint64_t m_skeletonStamp = 0;
    Matrix3x4 m_skeletonPose{};
};

// A static mesh's listed triangles as a sweep target: their distinct vertices and edges (by the mesh's
// vertex numbers), grown on demand.
struct SweepTargetScratch {
    struct Edge {
        uint32_t lower;
        uint32_t higher;
        uint32_t first; // the set's vertex numbers, in the first triangle's order
        uint32_t second;
        Vector3 normal;      // of the first triangle
        Vector3 otherNormal; // of a second triangle, when count is 2
        Vector3 otherCentre;
        uint32_t count;
    };
    ~SweepTargetScratch();
    bool reserve(uint32_t triangles);
    Edge* edges = nullptr;
    uint32_t* vertices = nullptr;  // mesh vertex numbers
    uint32_t* faceEdges = nullptr; // three references per triangle
    uint32_t capacity = 0;         // in triangles
};

// One per scene core: the sets a sweep fills, and the current rotational sweep.
struct SweepContext {
    SweepWorkingSet linearSet;        // the moving skeleton of a linear sweep, with its path lines
    SweepWorkingSet movingSet;        // the turning skeleton of a rotational sweep
    SweepWorkingSet targetSet;        // the target of a rotational sweep, or a linear pair's reference
    Vector3 motion{0.0f, 0.0f, 0.0f}; // the rotation vector of the current rotational sweep
    Vector3 rotationCentre{0.0f, 0.0f, 0.0f};
    Vector3 rotationAxis{0.0f, 0.0f, 1.0f}; // unit
    float sweepAmount = 0.0f;               // its angle
    SweepTargetScratch targetScratch;       // a static mesh target's distinct features
};

// ---- time of impact ----

// The real roots of a x^2 + b x + c = 0: their number (0, 1 or 2), the roots in r1 and r2 (r1 <= r2). The
// two roots come from q = -(b + sign(b) sqrt(b^2 - 4ac)) / 2 as q / a and c / q, which keeps both accurate
// when b^2 is much larger than 4ac and gives 0 and -b / a when c is 0.
uint32_t solveQuadratic(float a, float b, float c, float& r1, float& r2);

// Does the line pass inside the face? True when, for each edge k, the sign of pluckerSide(line, edge k)
// differs from the reversal bit of the face's reference k (a line crossing the face against its normal).
bool lineCrossesFace(const PluckerLine& line, const PluckerLine* const edgeLines[3],
                     const uint32_t references[3]);

// The moving skeleton (swept set, path lines along the motion m) translating by m against the fixed
// reference skeleton (plain set): the smallest fraction of m at which it comes within skin of the
// reference (1 when nothing is hit), with the contact normal pointing from the reference toward the
// moving skeleton and the contact point.
float linearImpactBetweenSkeletons(const SweepWorkingSet& moving, const SweepWorkingSet& reference,
                                   const Vector3& motion, float skin, Vector3& point, Vector3& normal);

// The context's moving set turning by sweepAmount about rotationAxis through rotationCentre against its
// target set: the smallest fraction of the angle at which it comes within skin (result keeps what the
// caller put there, the largest float, when nothing is hit); normal from the target toward the moving set.
void rotationalImpactBetweenSkeletons(SweepContext& context, float skin, float& result, Vector3& point,
                                      Vector3& normal);

// The rotation frame of a rotational sweep: origin at the centre, z along the axis.
struct RotationFrame {
    Vector3 origin;
    Vector3 axisX;
    Vector3 axisY;
    Vector3 axisZ;
    Vector3 toFrame(const Vector3& p) const;     // a point into the frame
    Vector3 turnToFrame(const Vector3& v) const; // a direction into the frame
    Vector3 turnToWorld(const Vector3& v) const;
};
RotationFrame makeRotationFrame(const Vector3& centre, const Vector3& axis);
// A point of the frame turned by phi about its z axis.
Vector3 turnAboutFrameAxis(const Vector3& p, float phi);

// A vertex (in the frame) turning about the frame's z axis against a fixed face plane (normal and offset in
// the frame, the face's edges as lines in the frame): the angle, at most angleLimit, at which it first
// comes within skin of the plane while inside the face, or kSweepNoHit. point gets the vertex there.
float rotationalVertexFaceImpact(const Vector3& normal, float offset, const PluckerLine* const edgeLines[3],
                                 const uint32_t references[3], const Vector3& vertex, float angleLimit,
                                 float skin, Vector3& point);
// A turning edge (start, end and outward normal in the frame) against a fixed edge: the angle, at most
// angleLimit, at which the turning edge moved out by the skin first meets the fixed one, or kSweepNoHit;
// the normal (in the frame) points from the fixed edge toward the turning one.
float rotationalEdgeEdgeImpact(const Vector3& start, const Vector3& end, const Vector3& edgeNormal,
                               const Vector3& fixedStart, const Vector3& fixedEnd, float angleLimit,
                               float skin, Vector3& normal, Vector3& point);

// The bounds of a point turning all the way about the axis through the centre, widened by margin.
void boundRotatingPoint(MinMaxBox& bounds, const Vector3& centre, const Vector3& point, const Vector3& axis,
                        float margin);

// ---- drivers ----

// Bit 0 of the scene's sweep-order word: the rotational part of the motion is swept first.
inline constexpr uint32_t kSweepRotationFirst = 1u;

// The share of the step's motion a pass may still use: for the pass that runs first, the body's
// sweepFraction when it is below 1, else 1; for the second, sweepFraction - 1 when it lies in (1, 2),
// else 1.
float getSweepBudget(const RigidBodyCore& body, bool rotationFirst, bool rotational);
// The linear or rotational sweep of a pair of shapes with skeletons; the fraction of the whole step
// clamped to, or kSweepNoHit.
float sweepLinearPair(SweepContext& context, ShapeCore& a, ShapeCore& b, float budget, bool secondPass);
float sweepRotationalPair(SweepContext& context, ShapeCore& a, ShapeCore& b, float budget, bool secondPass);
// Both passes of a pair, in the scene's order; nothing unless both shapes have skeletons.
void sweepShapePair(SweepContext& context, ShapeCore& a, ShapeCore& b);
// A moving shape's skeleton against the triangles of a static triangle mesh: the same passes, the
// target the mesh triangles under the pass's swept region.
void sweepAgainstStaticMesh(SweepContext& context, ShapeCore& moving, ShapeCore& mesh);
float sweepLinearAgainstMesh(SweepContext& context, ShapeCore& moving, ShapeCore& mesh, float budget,
                             bool secondPass);
float sweepRotationalAgainstMesh(SweepContext& context, ShapeCore& moving, ShapeCore& mesh, float budget,
                                 bool secondPass);
// A body stopped almost at once in two sweeps running gets its approach speed along the normal removed
// and one unit of speed away along it.
void applySweepVelocityFix(RigidBodyCore& body, float fraction, const Vector3& normal);
void removeApproachVelocity(RigidBodyCore& body, const Vector3& normal);

// The scene's swept collision pass over its swept pair lists (installed into the scene core's step).
void runSweptCollisionPass(SceneCore& scene);
// Installs the pass into the scene core's step.
void installContinuousCollision();

} // namespace vireo::physicssdk
