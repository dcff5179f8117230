/*
 * Keeps a triangle mesh as triangles, unique edges and vertices in one memory block, and feeds it
 * to swept volumes and the debug renderer. Either build, from a plain triangle descriptor, or
 * load, from a block that save wrote, fills it; both release the old contents first and leave the
 * mesh empty on failure. Triangles hold no vertex numbers: each names three edges with a direction
 * bit, and cornerVertex turns those back into corners. The exported index list and the append
 * scratch are made on demand, live outside the block and are freed with it.
 */
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"

#include <atomic>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Memory tags of the skeleton's block and its build scratch.
constexpr int32_t kSkeletonTagBlock = 266;
constexpr int32_t kSkeletonTagScratch = 265;

void* skeletonAllocate(size_t bytes, int32_t tag) {
    return getSecondaryAllocator()->allocateTagged(bytes, tag, __FILE__, __LINE__, 0);
}
// Accepts null so that error paths and release can pass pointers that were never filled.
void skeletonFree(void* memory) {
    if (memory != nullptr) {
        getSecondaryAllocator()->free(memory);
    }
}

Vector3 skeletonSub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 skeletonCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 skeletonUnit(Vector3 v) {
    v.normalize();
    return v;
}

// The descriptor's triangle indices as 32-bit words, three per triangle, in winding order.
bool skeletonReadIndices(const SimpleTriangleMeshDescriptor& descriptor, uint32_t* out) {
    const bool small = (descriptor.flags & kSimpleMeshIndices16) != 0;
    // Flipping swaps the last two corners, so (0, 1, 2) is read as (0, 2, 1) and the face normal
    // turns round.
    const bool flip = (descriptor.flags & kSimpleMeshFlipWinding) != 0;
    const auto* bytes = static_cast<const uint8_t*>(descriptor.triangles);
    for (uint32_t i = 0; i < descriptor.triangleCount; ++i) {
        const uint8_t* at = bytes + static_cast<size_t>(i) * descriptor.triangleStride;
        uint32_t corner[3];
        for (uint32_t k = 0; k < 3; ++k) {
            if (small) {
                uint16_t value;
                // Copied bytewise because the caller's stride may leave an index unaligned.
                std::memcpy(&value, at + 2 * k, sizeof(value));
                corner[k] = value;
            } else {
                std::memcpy(&corner[k], at + 4 * k, sizeof(uint32_t));
            }
            // Everything after this indexes the vertices without a check, so one bad corner
            // refuses the whole mesh.
            if (corner[k] >= descriptor.vertexCount) {
                return false;
            }
        }
        out[3 * i] = corner[0];
        out[3 * i + 1] = flip ? corner[2] : corner[1];
        out[3 * i + 2] = flip ? corner[1] : corner[2];
    }
    return true;
}

// Looks at indices only: a triangle with three different vertices on one line does not count as
// degenerate.
bool skeletonDegenerate(const uint32_t* t) {
    return t[0] == t[1] || t[1] == t[2] || t[2] == t[0];
}

// The last content stamp taken by any skeleton (skeletons are built on any thread).
std::atomic<uint64_t> g_skeletonContentStamps{0};

// fetch_add returns the value before the addition, so the first stamp is 1. Relaxed order is
// enough because the stamp only has to be unique and guards no other data.
uint64_t skeletonNextContentStamp() {
    return g_skeletonContentStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

// Returns the mesh to its empty state, and may be called on an empty one. The new stamp makes any
// stamp read earlier differ, so a change of contents shows even if the next block lands at the
// same address.
void SkeletonMesh::release() {
    skeletonFree(m_block);
    skeletonFree(m_exported);
    skeletonFree(m_scratch);
    m_block = nullptr;
    m_exported = nullptr;
    m_scratch = nullptr;
    m_scratchCapacity = 0;
    m_blockSize = 0;
    m_triangles = nullptr;
    m_edges = nullptr;
    m_vertices = nullptr;
    m_triangleCount = m_edgeCount = m_vertexCount = 0;
    m_contentStamp = skeletonNextContentStamp();
}

// Lays the block out as triangles, then edges, then vertices, and points the three arrays into it.
// It does not free an earlier block, so callers release first. The contents are left for the
// caller to write.
bool SkeletonMesh::allocateBlock(uint32_t triangles, uint32_t edges, uint32_t vertices) {
    // Summed in 64 bits so that large counts cannot wrap; the limit leaves room for the saved
    // header, so header and block together still fit a 32-bit size.
    const uint64_t size = uint64_t{triangles} * kSkeletonTriangleBytes +
                          uint64_t{edges} * kSkeletonEdgeBytes + uint64_t{vertices} * kSkeletonVertexBytes;
    if (size > 0xFFFFFFFFull - kSkeletonSavedHeaderBytes) {
        return false;
    }
    // An empty mesh still gets one byte, because the readers take a null block to mean that
    // nothing was built or loaded. The recorded block size stays 0.
    m_block =
        static_cast<uint8_t*>(skeletonAllocate(static_cast<size_t>(size == 0 ? 1 : size), kSkeletonTagBlock));
    if (m_block == nullptr) {
        return false;
    }
    m_contentStamp = skeletonNextContentStamp();
    m_blockSize = static_cast<uint32_t>(size);
    m_triangleCount = triangles;
    m_edgeCount = edges;
    m_vertexCount = vertices;
    m_triangles = reinterpret_cast<SkeletonTriangle*>(m_block);
    m_edges = reinterpret_cast<SkeletonEdge*>(m_block + size_t{triangles} * kSkeletonTriangleBytes);
    m_vertices = reinterpret_cast<Vector3*>(m_block + size_t{triangles} * kSkeletonTriangleBytes +
                                            size_t{edges} * kSkeletonEdgeBytes);
    return true;
}

// ---- build ----

uint32_t SkeletonMesh::build(const SimpleTriangleMeshDescriptor& descriptor) {
    // From here on a failed build leaves the mesh empty, not with its former contents.
    release();
    const uint32_t count = descriptor.triangleCount;
    // A descriptor without triangles is accepted and gives a mesh of vertices alone.
    if (count > 0 && (descriptor.triangles == nullptr || descriptor.vertices == nullptr)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "skeleton mesh: the descriptor has no vertices or triangles");
        return 0;
    }
    // Three 32-bit indices take 12 bytes per triangle; the extra 12 keep the request above zero
    // when there are none.
    auto* indices = static_cast<uint32_t*>(skeletonAllocate(size_t{count} * 12 + 12, kSkeletonTagScratch));
    if (indices == nullptr) {
        return 0;
    }
    if (!skeletonReadIndices(descriptor, indices)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "skeleton mesh: a triangle names a vertex past the %u given",
                           descriptor.vertexCount);
        skeletonFree(indices);
        return 0;
    }
    TriangleEdgeList list;
    const bool built = count == 0 || list.buildEdgeFaces(count, indices, nullptr);
    // Unique edges, the degenerate ones (both ends one vertex) left out.
    uint32_t* number = nullptr;
    uint32_t edges = 0;
    if (built && list.edgeCount > 0) {
        number = static_cast<uint32_t*>(skeletonAllocate(size_t{list.edgeCount} * 4, kSkeletonTagScratch));
        for (uint32_t e = 0; number != nullptr && e < list.edgeCount; ++e) {
            // Maps the list's edge numbers to the skeleton's, closing the gaps that degenerate
            // edges leave. List edges (0,1), (2,2), (1,2) get 0, the mask value as a skip mark,
            // and 1.
            number[e] = list.edges[e].first == list.edges[e].second ? kSkeletonEdgeNumberMask : edges++;
        }
    }
    // Gathers three failures: the edge list, the number table and the edge limit. Only the limit
    // is reported here.
    if (!built || (list.edgeCount > 0 && number == nullptr) || edges > kSkeletonMaxEdges) {
        if (built && edges > kSkeletonMaxEdges) {
            reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                               "skeleton mesh: %u edges, more than %u", edges, kSkeletonMaxEdges);
        }
        skeletonFree(number);
        skeletonFree(indices);
        return 0;
    }
    // Counted before anything is written, since the block is allocated at its exact size.
    uint32_t triangles = 0;
    for (uint32_t i = 0; i < count; ++i) {
        triangles += skeletonDegenerate(indices + 3 * i) ? 0 : 1;
    }
    if (!allocateBlock(triangles, edges, descriptor.vertexCount)) {
        release();
        skeletonFree(number);
        skeletonFree(indices);
        return 0;
    }
    // The vertices go in first because the normals below are computed from them. Unused vertices
    // are kept too, so the descriptor's indices stay valid.
    copyStrided(descriptor.vertices, m_vertices, descriptor.vertexCount, sizeof(Vector3),
                descriptor.vertexStride);
    for (uint32_t e = 0; e < list.edgeCount; ++e) {
        if (number[e] == kSkeletonEdgeNumberMask) {
            continue;
        }
        SkeletonEdge& edge = m_edges[number[e]];
        // Marks the edge as having no normal yet. The mark is a bit pattern, so it is written and
        // compared as bits and not as a float.
        std::memcpy(&edge.normal.x, &kSkeletonNormalUnset, sizeof(float));
        edge.normal.y = edge.normal.z = 0.0f;
        edge.vertex0 = list.edges[e].first & kSkeletonVertexIndexMask;
        edge.vertex1 = list.edges[e].second;
    }
    // Follows the winding already applied to the indices: corners (0,0,0), (1,0,0), (0,1,0) give
    // (0, 0, 1).
    const auto faceNormal = [&](uint32_t face) {
        const uint32_t* t = indices + 3 * face;
        return skeletonUnit(skeletonCross(skeletonSub(m_vertices[t[1]], m_vertices[t[0]]),
                                          skeletonSub(m_vertices[t[2]], m_vertices[t[0]])));
    };
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* t = indices + 3 * i;
        if (skeletonDegenerate(t)) {
            continue;
        }
        SkeletonTriangle& out = m_triangles[written++];
        out.normal = faceNormal(i);
        // Chosen so that dot(normal, p) + d is 0 on the face; a face at z = 2 with normal (0, 0,
        // 1) gets d = -2.
        out.d = -out.normal.dot(m_vertices[t[0]]);
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t listEdge = maskedWordAt(list.triangleEdges, 3 * size_t{i} + k);
            // The number is never the skip mark here, because a triangle with three different
            // corners has no edge whose ends coincide.
            SkeletonEdge& edge = m_edges[number[listEdge]];
            uint32_t marker;
            std::memcpy(&marker, &edge.normal.x, sizeof(marker));
            // The first kept triangle to reach an edge settles its normal for good; later
            // triangles on that edge only refer to it.
            if (marker == kSkeletonNormalUnset) {
                // The edge's first other non-degenerate triangle, if any.
                const EdgeDescriptor& faces = list.edgeDescriptors[listEdge];
                // Wider than a face number, so that -1 cannot be mistaken for one.
                int64_t other = -1;
                for (uint32_t f = 0; f < faces.faceCount; ++f) {
                    const uint32_t face = list.edgeFaces[faces.firstFace + f];
                    // Stops at the first match, so on an edge shared by three or more triangles
                    // the rest have no say in its normal.
                    if (face != i && !skeletonDegenerate(indices + 3 * face)) {
                        other = face;
                        break;
                    }
                }
                // A border edge has no neighbour to blend with and takes its triangle's own
                // normal.
                if (other < 0) {
                    edge.normal = out.normal;
                } else {
                    const Vector3 m = faceNormal(static_cast<uint32_t>(other));
                    // Where the two faces bend little, the edge normal is the unit vector halfway
                    // between theirs.
                    if (out.normal.dot(m) > kSmoothEdgeCosine) {
                        edge.normal =
                            skeletonUnit(Vector3{out.normal.x + m.x, out.normal.y + m.y, out.normal.z + m.z});
                    } else {
                        const Vector3& v0 = m_vertices[edge.vertex0 & kSkeletonVertexIndexMask];
                        const Vector3& v1 = m_vertices[edge.vertex1];
                        // At a sharp edge the normal lies in the other triangle's plane, at right
                        // angles to the edge. With that triangle at (0,0,0), (1,0,0), (0,1,0) and
                        // the edge from its first corner to its second, the cross product gives
                        // (0, -1, 0), which already points outwards. Stored the other way round,
                        // the edge gives (0, 1, 0) and the test below turns it.
                        Vector3 n = skeletonUnit(skeletonCross(skeletonSub(v1, v0), m));
                        // Turned away from the other triangle's interior.
                        const uint32_t* o = indices + 3 * other;
                        const Vector3 centroid{
                            (m_vertices[o[0]].x + m_vertices[o[1]].x + m_vertices[o[2]].x) / 3.0f,
                            (m_vertices[o[0]].y + m_vertices[o[1]].y + m_vertices[o[2]].y) / 3.0f,
                            (m_vertices[o[0]].z + m_vertices[o[1]].z + m_vertices[o[2]].z) / 3.0f};
                        const Vector3 mid{0.5f * (v0.x + v1.x), 0.5f * (v0.y + v1.y), 0.5f * (v0.z + v1.z)};
                        const Vector3 probe = skeletonSub(centroid, mid);
                        if (n.dot(Vector3{probe.x * kEdgeTestScale, probe.y * kEdgeTestScale,
                                          probe.z * kEdgeTestScale}) > 0.0f) {
                            n.negateInPlace();
                        }
                        edge.normal = n;
                    }
                }
            }
            // An edge is stored once but its triangles may run along it in opposite directions. If
            // the edge is stored as (5, 2) and this corner is 2, the bit is set and cornerVertex
            // reads the second end.
            const bool reversed = (edge.vertex0 & kSkeletonVertexIndexMask) != t[k];
            out.edges[k] = number[listEdge] | (reversed ? kSkeletonReversedEdge : 0u);
        }
    }
    skeletonFree(number);
    skeletonFree(indices);
    return 1;
}

// ---- saved blocks ----

uint32_t SkeletonMesh::save(void* out, uint32_t capacity) const {
    // Returns the bytes written, or 0 when the buffer is null or too small, in which case nothing
    // is written.
    const uint32_t size = savedSize();
    if (out == nullptr || capacity < size) {
        return 0;
    }
    // The header holds where the edges and the vertices begin, measured from the end of the
    // header. No counts are saved; load derives them from the sizes of the three areas. Everything
    // is copied in the machine's own byte order.
    const uint32_t positions[2] = {m_triangleCount * kSkeletonTriangleBytes,
                                   m_triangleCount * kSkeletonTriangleBytes +
                                       m_edgeCount * kSkeletonEdgeBytes};
    std::memcpy(out, positions, sizeof(positions));
    if (m_blockSize > 0) {
        std::memcpy(static_cast<uint8_t*>(out) + kSkeletonSavedHeaderBytes, m_block, m_blockSize);
    }
    return size;
}

// The readers index edges and vertices without checks of their own, so load runs this before it
// accepts a block. vertex0 and the edge references are masked first because their upper bits are
// not part of the number.
bool SkeletonMesh::blockIsConsistent() const {
    for (uint32_t e = 0; e < m_edgeCount; ++e) {
        if ((m_edges[e].vertex0 & kSkeletonVertexIndexMask) >= m_vertexCount ||
            m_edges[e].vertex1 >= m_vertexCount) {
            return false;
        }
    }
    for (uint32_t i = 0; i < m_triangleCount; ++i) {
        for (uint32_t reference : m_triangles[i].edges) {
            if ((reference & kSkeletonEdgeNumberMask) >= m_edgeCount) {
                return false;
            }
        }
    }
    return true;
}

// Returns the size it was given on success and 0 on failure. The caller's block is copied, so it
// need not outlive the call.
uint32_t SkeletonMesh::load(const void* block, uint32_t size) {
    release();
    // Also keeps the subtraction of the header size below from wrapping.
    if (block == nullptr || size < kSkeletonSavedHeaderBytes) {
        return 0;
    }
    uint32_t positions[2];
    std::memcpy(positions, block, sizeof(positions));
    const uint32_t bytes = size - kSkeletonSavedHeaderBytes;
    const uint32_t edgeAt = positions[0];
    const uint32_t vertexAt = positions[1];
    // The first two comparisons must stay in front: they ensure that the differences after them do
    // not wrap. The remainder tests then require each area to hold whole records.
    if (edgeAt > vertexAt || vertexAt > bytes || edgeAt % kSkeletonTriangleBytes != 0 ||
        (vertexAt - edgeAt) % kSkeletonEdgeBytes != 0 || (bytes - vertexAt) % kSkeletonVertexBytes != 0 ||
        (vertexAt - edgeAt) / kSkeletonEdgeBytes > kSkeletonMaxEdges) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "skeleton mesh: the saved block's areas do not fit its %u bytes", bytes);
        return 0;
    }
    // Since each area divides evenly, the counts multiply back to exactly the saved bytes, and the
    // copy below fills the new block to its end.
    if (!allocateBlock(edgeAt / kSkeletonTriangleBytes, (vertexAt - edgeAt) / kSkeletonEdgeBytes,
                       (bytes - vertexAt) / kSkeletonVertexBytes)) {
        release();
        return 0;
    }
    if (bytes > 0) {
        std::memcpy(m_block, static_cast<const uint8_t*>(block) + kSkeletonSavedHeaderBytes, bytes);
    }
    // Checked on the copy, once the array pointers and counts are in place; a refused block is
    // released again.
    if (!blockIsConsistent()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "skeleton mesh: the saved block names a vertex or edge it does not hold");
        release();
        return 0;
    }
    return size;
}

// ---- readers ----

uint32_t SkeletonMesh::cornerVertex(const SkeletonTriangle& triangle, uint32_t corner) const {
    // A triangle's edge k starts at its corner k when walked in the triangle's direction, so a
    // reversed edge yields its second end.
    const uint32_t reference = triangle.edges[corner];
    const SkeletonEdge& edge = m_edges[reference & kSkeletonEdgeNumberMask];
    return (reference & kSkeletonReversedEdge) != 0 ? edge.vertex1 : edge.vertex0 & kSkeletonVertexIndexMask;
}

// The descriptor points into the mesh's own memory, so it stays valid only until the next release,
// build or load. Degenerate source triangles are absent, and the count may be lower than the one
// build was given.
uint32_t SkeletonMesh::exportTriangles(SimpleTriangleMeshDescriptor& out) {
    out = SimpleTriangleMeshDescriptor{};
    if (m_block == nullptr || m_triangleCount == 0) {
        return 0;
    }
    // The index list is made on the first export and reused until release drops it.
    if (m_exported == nullptr) {
        m_exported =
            static_cast<uint32_t*>(skeletonAllocate(size_t{m_triangleCount} * 12, kSkeletonTagBlock));
        if (m_exported == nullptr) {
            return 0;
        }
        for (uint32_t i = 0; i < m_triangleCount; ++i) {
            for (uint32_t k = 0; k < 3; ++k) {
                m_exported[3 * i + k] = cornerVertex(m_triangles[i], k);
            }
        }
    }
    out.vertexCount = m_vertexCount;
    out.triangleCount = m_triangleCount;
    out.vertexStride = 12;
    out.triangleStride = 12;
    out.vertices = m_vertices;
    out.triangles = m_exported;
    out.flags = 0;
    return m_triangleCount;
}

void SkeletonMesh::appendAll(SweptVolumeBuilder& builder, const Matrix3x4& pose) const {
    if (m_block == nullptr) {
        return;
    }
    // Taken before anything is appended, since the builder may already hold other shapes. If it
    // holds 8 points, vertex 3 of this mesh becomes point 11; edges are offset by the line count
    // in the same way.
    const uint32_t points = builder.pointCount();
    const uint32_t lines = builder.lineCount();
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        Vector3 moved;
        pose.transformPointInto(m_vertices[v], moved);
        builder.appendWeightedPoint(moved, 1.0f);
    }
    for (uint32_t e = 0; e < m_edgeCount; ++e) {
        builder.appendLine(points + (m_edges[e].vertex0 & kSkeletonVertexIndexMask),
                           points + m_edges[e].vertex1, m_edges[e].normal, 1.0f);
    }
    for (uint32_t i = 0; i < m_triangleCount; ++i) {
        const uint32_t* r = m_triangles[i].edges;
        // The direction bit stays in the reference and passes through the addition, so the builder
        // receives it along with the line number.
        builder.appendFace(lines + r[0], lines + r[1], lines + r[2]);
    }
}

// Appends the triangles that face along direction, with the edges and vertices they use, each
// once. The direction is compared with the stored normals before the pose is applied, so it must
// be given in the mesh's own space. The scratch belongs to the mesh, so two calls on one mesh must
// not overlap.
void SkeletonMesh::appendFacing(SweptVolumeBuilder& builder, const Matrix3x4& pose, const Vector3& direction,
                                const Vector3& motion) {
    if (m_block == nullptr) {
        return;
    }
    const uint32_t needed = m_vertexCount + m_edgeCount;
    // The scratch only grows between releases. If growing fails, the old one is kept and nothing
    // is appended.
    if (needed > m_scratchCapacity) {
        auto* grown = static_cast<uint32_t*>(skeletonAllocate(size_t{needed} * 4, kSkeletonTagScratch));
        if (grown == nullptr) {
            return;
        }
        skeletonFree(m_scratch);
        m_scratch = grown;
        m_scratchCapacity = needed;
    }
    uint32_t* vertexEntry = m_scratch;
    uint32_t* edgeEntry = m_scratch + m_vertexCount;
    // Entries are stored plus one, so zero means not appended yet: builder entry 0 is kept as 1.
    std::memset(m_scratch, 0, size_t{needed} * 4);
    const auto sweptPoint = [&](uint32_t v) {
        if (vertexEntry[v] == 0) {
            Vector3 moved;
            pose.transformPointInto(m_vertices[v], moved);
            vertexEntry[v] = builder.appendSweptPoint(moved, motion) + 1;
        }
        return vertexEntry[v] - 1;
    };
    for (uint32_t i = 0; i < m_triangleCount; ++i) {
        const SkeletonTriangle& triangle = m_triangles[i];
        // A face exactly edge-on to the direction gives 0 and is kept.
        if (triangle.normal.dot(direction) < 0.0f) {
            continue;
        }
        uint32_t entries[3];
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t e = triangle.edges[k] & kSkeletonEdgeNumberMask;
            if (edgeEntry[e] == 0) {
                const SkeletonEdge& edge = m_edges[e];
                // Both ends are appended before the edge, which refers to them by entry.
                const uint32_t p0 = sweptPoint(edge.vertex0 & kSkeletonVertexIndexMask);
                const uint32_t p1 = sweptPoint(edge.vertex1);
                const Vector3 scaled{edge.normal.x * kEdgeNormalScale, edge.normal.y * kEdgeNormalScale,
                                     edge.normal.z * kEdgeNormalScale};
                Vector3 turned;
                // A normal is a direction, so it takes the pose's rotation without its
                // translation.
                pose.rotation.transformInto(scaled, turned);
                edgeEntry[e] = builder.appendSweptEdge(p0, p1, turned, 1.0f) + 1;
            }
            // The direction bit comes from this triangle and not from the shared entry, because a
            // neighbour may use the same edge the other way.
            entries[k] = (edgeEntry[e] - 1) | (triangle.edges[k] & kSkeletonReversedEdge);
        }
        Vector3 normal;
        pose.rotation.transformInto(triangle.normal, normal);
        // Moves the plane with the pose: a face with d = -2 and normal (0, 0, 1), shifted by (0,
        // 0, 3), gets -2 - 3 = -5, the plane z = 5.
        builder.appendFaceWithPlane(normal, triangle.d - pose.translation.dot(normal), entries[0], entries[1],
                                    entries[2]);
    }
    // Adds the vertices that no facing triangle reached; the ones already entered are skipped.
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        sweptPoint(v);
    }
}

// The scale sets the size of the point marks and the length of the normals; the mesh itself is
// drawn at its posed size.
void SkeletonMesh::draw(DebugRenderer& renderer, const Matrix3x4& pose, float scale) const {
    if (m_block == nullptr) {
        return;
    }
    const auto moved = [&](const Vector3& p) {
        Vector3 out;
        pose.transformPointInto(p, out);
        return out;
    };
    const auto turned = [&](const Vector3& v) {
        Vector3 out;
        pose.rotation.transformInto(v, out);
        return Vector3{out.x * scale, out.y * scale, out.z * scale};
    };
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        renderer.addPoint(moved(m_vertices[v]), kSkeletonPointRadius * scale, kSkeletonColourPoint);
    }
    for (uint32_t e = 0; e < m_edgeCount; ++e) {
        const Vector3& a = m_vertices[m_edges[e].vertex0 & kSkeletonVertexIndexMask];
        const Vector3& b = m_vertices[m_edges[e].vertex1];
        // The midpoint is taken in mesh space and then posed, so the normal's line starts on the
        // drawn edge.
        const Vector3 mid = moved(Vector3{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)});
        const Vector3 n = turned(m_edges[e].normal);
        renderer.addLine(mid, Vector3{mid.x + n.x, mid.y + n.y, mid.z + n.z}, kSkeletonColourEdgeNormal);
    }
    for (uint32_t i = 0; i < m_triangleCount; ++i) {
        // The corners come back in winding order through the edge references, already posed, so
        // their centroid needs no further transform.
        const Vector3 a = moved(m_vertices[cornerVertex(m_triangles[i], 0)]);
        const Vector3 b = moved(m_vertices[cornerVertex(m_triangles[i], 1)]);
        const Vector3 c = moved(m_vertices[cornerVertex(m_triangles[i], 2)]);
        const Vector3 centroid{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        const Vector3 n = turned(m_triangles[i].normal);
        renderer.addLine(centroid, Vector3{centroid.x + n.x, centroid.y + n.y, centroid.z + n.z},
                         kSkeletonColourFaceNormal);
        renderer.addTriangle(a, b, c, kSkeletonColourTriangle);
    }
}

} // namespace vireo::physicssdk
