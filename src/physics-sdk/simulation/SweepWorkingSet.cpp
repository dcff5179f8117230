// The sweep working sets, filled from a skeleton through its builder interface, and the Plucker line
// helpers the impact searches share.
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/simulation/ContinuousCollision.h"
#include "physics-sdk/simulation/SweepVectorMath.h"

#include <cstring>
#include <initializer_list>

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

constexpr int32_t kPhysicsTagSweepWorkingSet = 103;

// The two kinds keep records of different sizes, so the layout of the block depends on the kind it
// was reserved for.
size_t sweepEdgeBytes(SweepSetKind kind) {
    return kind == SweepSetKind::Plain ? sizeof(SweepEdge) : sizeof(SweptEdge);
}
size_t sweepVertexBytes(SweepSetKind kind) {
    return kind == SweepSetKind::Plain ? sizeof(SweepVertex) : sizeof(SweptVertex);
}

} // namespace

// Slots 0, 1 and 3 hold the direction d; slots 5, 4 and 2 hold the moment p x d, with its y part
// negated in slot 4. Whichever point of the line is passed as p, the six numbers are the same but
// for rounding.
PluckerLine makePluckerLine(const Vector3& p, const Vector3& d) {
    return PluckerLine{{d.x, d.y, d.y * p.x - p.y * d.x, d.z, d.z * p.x - d.x * p.z, p.y * d.z - d.y * p.z}};
}

PluckerLine makeSegmentLine(const Vector3& start, const Vector3& end) {
    return makePluckerLine(start, sub(end, start));
}

// Expands to a's direction dotted with b's moment plus b's direction dotted with a's moment: 0
// when the lines meet or are parallel, otherwise signed by the side on which they pass. With a
// along +z through the origin and b along +y through (1, 0, 0), only b.c[2] * a.c[3] = 1 remains.
float pluckerSide(const PluckerLine& a, const PluckerLine& b) {
    return b.c[0] * a.c[5] - b.c[1] * a.c[4] + b.c[2] * a.c[3] + b.c[3] * a.c[2] - b.c[4] * a.c[1] +
           b.c[5] * a.c[0];
}

Vector3 pluckerDirection(const PluckerLine& line) {
    return Vector3{line.c[0], line.c[1], line.c[3]};
}

// The top bit of a reference says that the face walks that edge backwards, which flips the sign
// expected of it. The line must pass all three edges on the negative side as the face walks them,
// so it counts only when it runs against the normal given by the winding; the same line reversed
// is rejected.
bool lineCrossesFace(const PluckerLine& line, const PluckerLine* const edgeLines[3],
                     const uint32_t references[3]) {
    for (int k = 0; k < 3; ++k) {
        // Reading the sign bit instead of comparing with 0 gives a side of exactly 0 a definite
        // answer: of two faces that walk a shared edge in opposite senses, one accepts the value
        // and the other rejects it.
        const uint32_t negative = sdkFloatBits(pluckerSide(line, *edgeLines[k])) >> 31;
        const uint32_t reversed = references[k] >> 31;
        if (negative == reversed) {
            return false;
        }
    }
    return true;
}

// ---- working sets ----

SweepWorkingSet::~SweepWorkingSet() {
    physicsFree(m_block);
}

bool SweepWorkingSet::reservePlain(uint32_t faces, uint32_t edges, uint32_t vertices) {
    return reserve(SweepSetKind::Plain, faces, edges, vertices);
}

bool SweepWorkingSet::reserveSwept(uint32_t faces, uint32_t edges, uint32_t vertices) {
    return reserve(SweepSetKind::Swept, faces, edges, vertices);
}

bool SweepWorkingSet::holdsSkeletonAt(const SkeletonMesh& skeleton, const Matrix3x4& pose) const {
    // The poses are compared byte by byte, so 0 and -0 count as different and merely cause a
    // reload.
    return m_holdsSkeleton && m_skeletonStamp == skeleton.contentStamp() &&
           std::memcmp(&m_skeletonPose, &pose, sizeof(Matrix3x4)) == 0;
}

void SweepWorkingSet::rememberSkeleton(const SkeletonMesh& skeleton, const Matrix3x4& pose) {
    m_holdsSkeleton = true;
    m_skeletonStamp = skeleton.contentStamp();
    m_skeletonPose = pose;
}

bool SweepWorkingSet::loadPlainSkeleton(const SkeletonMesh& skeleton, const Matrix3x4& pose) {
    if (holdsSkeletonAt(skeleton, pose)) {
        return true;
    }
    if (!reservePlain(skeleton.triangleCount(), skeleton.edgeCount(), skeleton.vertexCount())) {
        return false;
    }
    // The order matters: reserve puts the edge rotation back to identity, so it is set afterwards,
    // and each append clears the held mark, so rememberSkeleton comes last.
    setEdgeNormalRotation(pose.rotation);
    skeleton.appendAll(*this, pose);
    rememberSkeleton(skeleton, pose);
    return true;
}

bool SweepWorkingSet::loadShapeSkeleton(const ShapeCore& shape, const RigidPose& pose) {
    // The shape must have a swept skeleton, since the pointer is followed without a test.
    const SkeletonMesh& skeleton = *shape.sweptSkeleton;
    Matrix3x4 matrix;
    matrix.rotation.fromQuaternion(pose.rotation);
    matrix.translation = pose.position;
    if (holdsSkeletonAt(skeleton, matrix)) {
        return true;
    }
    uint32_t counts[3];
    shape.getSweptSkeletonCounts(counts);
    if (!reservePlain(counts[0], counts[1], counts[2])) {
        return false;
    }
    setEdgeNormalRotation(matrix.rotation);
    shape.transformSweptSkeleton(*this, pose);
    rememberSkeleton(skeleton, matrix);
    return true;
}

// Lays out faces, then edges, then vertices in one block that is replaced only when it is too
// small. Whatever the set held is dropped, even when the block is reused.
bool SweepWorkingSet::reserve(SweepSetKind kind, uint32_t faces, uint32_t edges, uint32_t vertices) {
    m_holdsSkeleton = false;
    const size_t faceBytes = size_t{faces} * sizeof(SweepFace);
    const size_t edgeBytes = size_t{edges} * sweepEdgeBytes(kind);
    const size_t needed = faceBytes + edgeBytes + size_t{vertices} * sweepVertexBytes(kind);
    // Zeroed before the allocation can fail, so that after a failure the appends find no room and
    // store nothing.
    m_faceCount = m_edgeCount = m_vertexCount = 0;
    m_edgeParticipation = m_vertexParticipation = 0;
    m_faceCapacity = m_edgeCapacity = m_vertexCapacity = 0;
    m_kind = kind;
    m_edgeRotation.setIdentity();
    if (needed > m_blockSize) {
        physicsFree(m_block);
        m_blockSize = 0;
        m_block = static_cast<uint8_t*>(physicsAllocate(needed, kPhysicsTagSweepWorkingSet));
        if (m_block == nullptr) {
            return false;
        }
        m_blockSize = needed;
    }
    m_faces = reinterpret_cast<SweepFace*>(m_block);
    m_edges = m_block + faceBytes;
    m_vertices = m_block + faceBytes + edgeBytes;
    m_faceCapacity = faces;
    m_edgeCapacity = edges;
    m_vertexCapacity = vertices;
    return true;
}

const Vector3& SweepWorkingSet::vertexPosition(uint32_t i) const {
    return m_kind == SweepSetKind::Plain ? plainVertex(i).position : sweptVertex(i).position;
}

uint32_t SweepWorkingSet::vertexOfEdgeEnd(uint32_t reference, bool end) const {
    const uint32_t e = reference & kSweepEdgeNumberMask;
    if (m_kind == SweepSetKind::Plain) {
        return end ? plainEdge(e).vertex1 : plainEdge(e).vertex0;
    }
    // Swept vertex numbers share their word with flag bits such as the skip mark, hence the masks.
    return end ? sweptEdge(e).vertex1 & kSweptVertexNumberMask
               : sweptEdge(e).vertex0 & kSweptVertexNumberMask;
}

// Corner k is where the walk along edge k begins: vertex0 of a forward edge, vertex1 of a reversed
// one.
uint32_t SweepWorkingSet::cornerVertex(const SweepFace& face, uint32_t corner) const {
    const uint32_t reference = face.edges[corner];
    return vertexOfEdgeEnd(reference, (reference & kSweepEdgeReversed) != 0);
}

// A refused append stores nothing and returns the current count, a number that no stored record
// has yet; the other appends do the same. The weight matters only as zero or not zero.
uint32_t SweepWorkingSet::appendWeightedPoint(const Vector3& point, float weight) {
    m_holdsSkeleton = false;
    if (m_kind != SweepSetKind::Plain || m_vertexCount >= m_vertexCapacity) {
        return m_vertexCount;
    }
    const uint32_t participation = weight != 0.0f ? 1u : 0u;
    static_cast<SweepVertex*>(m_vertices)[m_vertexCount] = SweepVertex{point, participation};
    m_vertexParticipation += participation;
    return m_vertexCount++;
}

uint32_t SweepWorkingSet::appendLine(uint32_t point0, uint32_t point1, const Vector3& normal, float weight) {
    m_holdsSkeleton = false;
    // Both end points must already be stored, because the line is computed from their positions
    // here. Vertices therefore go in before edges, and edges before faces.
    if (m_kind != SweepSetKind::Plain || m_edgeCount >= m_edgeCapacity || point0 >= m_vertexCount ||
        point1 >= m_vertexCount) {
        return m_edgeCount;
    }
    const uint32_t participation = weight != 0.0f ? 1u : 0u;
    Vector3 turned;
    // Only the normal is turned here; the points are used in the space in which they were
    // appended.
    m_edgeRotation.transformInto(normal, turned);
    static_cast<SweepEdge*>(m_edges)[m_edgeCount] =
        SweepEdge{point0, point1, makeSegmentLine(plainVertex(point0).position, plainVertex(point1).position),
                  turned, participation};
    m_edgeParticipation += participation;
    return m_edgeCount++;
}

uint32_t SweepWorkingSet::appendFace(uint32_t entry0, uint32_t entry1, uint32_t entry2) {
    m_holdsSkeleton = false;
    const uint32_t entries[3] = {entry0, entry1, entry2};
    if (m_faceCount >= m_faceCapacity) {
        return m_faceCount;
    }
    for (uint32_t reference : entries) {
        if ((reference & kSweepEdgeNumberMask) >= m_edgeCount) {
            return m_faceCount;
        }
    }
    SweepFace& face = m_faces[m_faceCount];
    face.edges[0] = entry0;
    face.edges[1] = entry1;
    face.edges[2] = entry2;
    const Vector3& a = vertexPosition(cornerVertex(face, 0));
    const Vector3& b = vertexPosition(cornerVertex(face, 1));
    const Vector3& c = vertexPosition(cornerVertex(face, 2));
    // The normal follows the order in which the edges are walked. Corners on one line give a zero
    // normal, which unit leaves as it is.
    face.normal = unit(cross(sub(b, a), sub(c, a)));
    // Points x of the plane satisfy dot(normal, x) + offset = 0: a normal of (0, 0, 1) through (0,
    // 0, 2) gives an offset of -2.
    face.offset = -dot(face.normal, a);
    return m_faceCount++;
}

uint32_t SweepWorkingSet::appendSweptPoint(const Vector3& point, const Vector3& motion) {
    m_holdsSkeleton = false;
    if (m_kind != SweepSetKind::Swept || m_vertexCount >= m_vertexCapacity) {
        return m_vertexCount;
    }
    // The line runs along the vertex's motion. With zero motion all six coordinates are 0, and so
    // is its side against any finite line.
    static_cast<SweptVertex*>(m_vertices)[m_vertexCount] = SweptVertex{makePluckerLine(point, motion), point};
    m_vertexParticipation += 1;
    return m_vertexCount++;
}

uint32_t SweepWorkingSet::appendSweptEdge(uint32_t point0, uint32_t point1, const Vector3& normal,
                                          float weight) {
    m_holdsSkeleton = false;
    if (m_kind != SweepSetKind::Swept || m_edgeCount >= m_edgeCapacity || point0 >= m_vertexCount ||
        point1 >= m_vertexCount) {
        return m_edgeCount;
    }
    // An edge of weight 0 is still stored, marked as skipped, so that edge numbers stay in step
    // and faces can refer to it. Its normal is not turned, unlike in appendLine.
    const uint32_t first = (point0 & kSweptVertexNumberMask) | (weight == 0.0f ? kSweptEdgeSkipped : 0u);
    static_cast<SweptEdge*>(m_edges)[m_edgeCount] =
        SweptEdge{makeSegmentLine(sweptVertex(point0).position, sweptVertex(point1).position), normal, first,
                  point1 & kSweptVertexNumberMask};
    m_edgeParticipation += weight != 0.0f ? 1u : 0u;
    return m_edgeCount++;
}

uint32_t SweepWorkingSet::appendFaceWithPlane(const Vector3& normal, float d, uint32_t entry0,
                                              uint32_t entry1, uint32_t entry2) {
    m_holdsSkeleton = false;
    if (m_faceCount >= m_faceCapacity) {
        return m_faceCount;
    }
    for (uint32_t reference : {entry0, entry1, entry2}) {
        if ((reference & kSweepEdgeNumberMask) >= m_edgeCount) {
            return m_faceCount;
        }
    }
    // The plane is taken as given, not derived from the corners, and either kind of set accepts
    // it.
    m_faces[m_faceCount] = SweepFace{normal, d, {entry0, entry1, entry2}};
    return m_faceCount++;
}

} // namespace vireo::physicssdk
