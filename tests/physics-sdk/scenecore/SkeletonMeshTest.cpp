// The skeleton mesh: a tetrahedron builds 4 triangles, 6 edges and 4 vertices with every edge used by two
// triangles once in each direction, flipping the winding flips every edge reference's direction bit, the
// exported triangles are the input ones up to their starting corner, save and load give back the same
// block, and building with a vertex index equal to the vertex count answers 0. Damaged saved blocks (a
// table: 7 bytes, a position past the size, the edge area after the vertex area, areas that are not whole
// records, an edge vertex or a triangle's edge reference out of range, 257 edges) load as 0 and keep no data,
// so exportTriangles, appendAll and draw then produce nothing. The features facing a direction (a table of
// directions), moved by a turned and shifted pose: exactly the input triangles whose normal meets the
// direction, each on the moved plane of its corners, its entries walking the moved corners in winding order;
// each of their edges once with its rotated normal; every vertex once as a point swept along the motion.
#include "support/PhysicsSdkTestSupport.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace vireo::physicssdk {
namespace {

// The outward normals, before scaling to unit length, are (0, 0, -1), (0, -1, 0), (-1, 0, 0) and
// (1, 1, 1) in triangle order. Four triangles with three sides each, every side shared by two,
// make 4 * 3 / 2 = 6 edges.
const Vector3 kTetraVertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Wound outward.
const uint32_t kTetraTriangles[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// The descriptor points at the constant arrays above and owns nothing, so it can be returned by
// value and reused. A test that wants other indices must replace the pointer with its own array
// and keep that alive during the build.
SimpleTriangleMeshDescriptor tetrahedron(uint32_t flags = 0) {
    SimpleTriangleMeshDescriptor d;
    d.vertexCount = 4;
    d.triangleCount = 4;
    d.vertexStride = sizeof(Vector3);
    d.triangleStride = 12;
    d.vertices = kTetraVertices;
    d.triangles = kTetraTriangles;
    d.flags = flags;
    return d;
}

// Counts per kind of feature, whichever append variant delivers it, so it suits tests that care
// how much arrives and not where.
class CountingBuilder final : public SweptVolumeBuilder {
public:
    uint32_t pointCount() const override { return points; }
    uint32_t lineCount() const override { return lines; }
    uint32_t appendWeightedPoint(const Vector3&, float) override { return points++; }
    uint32_t appendLine(uint32_t, uint32_t, const Vector3&, float) override { return lines++; }
    uint32_t appendFace(uint32_t, uint32_t, uint32_t) override { return faces++; }
    uint32_t appendSweptPoint(const Vector3&, const Vector3&) override { return points++; }
    uint32_t appendSweptEdge(uint32_t, uint32_t, const Vector3&, float) override { return lines++; }
    uint32_t appendFaceWithPlane(const Vector3&, float, uint32_t, uint32_t, uint32_t) override {
        return faces++;
    }
    uint32_t points = 0, lines = 0, faces = 0;
};

// Keeps what appendFacing hands over: swept points, swept edges and faces on given planes.
class SweptRecordingBuilder final : public SweptVolumeBuilder {
public:
    struct SweptPoint {
        Vector3 point, motion;
    };
    // point0 and point1 are indices returned by appendSweptPoint, in order of arrival. They
    // needn't equal the mesh's vertex numbers, so the facing test maps them back.
    struct SweptEdge {
        uint32_t point0, point1;
        Vector3 normal;
    };
    struct Face {
        Vector3 normal;
        float d;
        // Each entry packs an edge index with the reversed bit that says in which direction the
        // face runs along that edge.
        uint32_t entries[3];
    };
    uint32_t pointCount() const override { return static_cast<uint32_t>(points.size()); }
    uint32_t lineCount() const override { return static_cast<uint32_t>(edges.size()); }
    // The plain variants are not part of the swept path. A call to any of the three raises
    // unexpected, which the test requires to stay 0, so a feature sent the wrong way can't just
    // vanish from the recording.
    uint32_t appendWeightedPoint(const Vector3&, float) override { return unexpected++; }
    uint32_t appendLine(uint32_t, uint32_t, const Vector3&, float) override { return unexpected++; }
    uint32_t appendFace(uint32_t, uint32_t, uint32_t) override { return unexpected++; }
    uint32_t appendSweptPoint(const Vector3& point, const Vector3& motion) override {
        points.push_back({point, motion});
        return static_cast<uint32_t>(points.size() - 1);
    }
    uint32_t appendSweptEdge(uint32_t point0, uint32_t point1, const Vector3& normal, float) override {
        edges.push_back({point0, point1, normal});
        return static_cast<uint32_t>(edges.size() - 1);
    }
    uint32_t appendFaceWithPlane(const Vector3& normal, float d, uint32_t e0, uint32_t e1,
                                 uint32_t e2) override {
        faces.push_back({normal, d, {e0, e1, e2}});
        return static_cast<uint32_t>(faces.size() - 1);
    }
    std::vector<SweptPoint> points;
    std::vector<SweptEdge> edges;
    std::vector<Face> faces;
    uint32_t unexpected = 0;
};

// Circles count as lines here, so a damaged mesh that drew either one would make the total
// nonzero.
class CountingRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3&, const Vector3&, uint32_t) override { ++lines; }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override { ++lines; }
    uint32_t lines = 0;
};

// Reports need the SDK's services; the stream keeps them.
class SkeletonServices {
protected:
    // The services receive the addresses of the allocator and the stream. Both are members of the
    // fixture, so they outlive the services as long as stopServices runs in TearDown, before the
    // fixture is destroyed.
    void startServices() {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void stopServices() { m_services->release(); }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

class SkeletonMeshTest : public testing::Test, protected SkeletonServices {
protected:
    void SetUp() override { startServices(); }
    void TearDown() override { stopServices(); }
};

Matrix3x4 identityPose() {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.setZero();
    return pose;
}

TEST_F(SkeletonMeshTest, ATetrahedronHasFourTrianglesSixEdgesAndFourVerticesEachEdgeSharedBothWays) {
    SkeletonMesh mesh;
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    EXPECT_EQ(mesh.triangleCount(), 4u);
    EXPECT_EQ(mesh.edgeCount(), 6u);
    EXPECT_EQ(mesh.vertexCount(), 4u);
    // Two tallies per edge. Side 0-1, for example, is run from 1 to 0 by triangle {0, 2, 1} on its
    // closing side and from 0 to 1 by {0, 1, 3}, so a closed and consistently wound mesh leaves
    // exactly one in each.
    std::vector<int> forward(6, 0), backward(6, 0);
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t reference : mesh.triangles()[i].edges) {
            const uint32_t e = reference & kSkeletonEdgeNumberMask;
            // Stops the test before e is used as an index into the six-element tallies.
            ASSERT_LT(e, 6u);
            ++((reference & kSkeletonReversedEdge) != 0 ? backward : forward)[e];
        }
    }
    for (uint32_t e = 0; e < 6; ++e) {
        EXPECT_EQ(forward[e], 1) << e;
        EXPECT_EQ(backward[e], 1) << e;
        // A crease normal is a unit vector.
        EXPECT_NEAR(mesh.edges()[e].normal.length(), 1.0f, 1e-5f);
    }
}

TEST_F(SkeletonMeshTest, FlippedWindingGivesTheSameEdgesWithOppositeDirectionBits) {
    SkeletonMesh plain, flipped;
    ASSERT_EQ(plain.build(tetrahedron()), 1u);
    ASSERT_EQ(flipped.build(tetrahedron(kSimpleMeshFlipWinding)), 1u);
    ASSERT_EQ(plain.edgeCount(), flipped.edgeCount());
    // Edge numbering and stored endpoints must not depend on the winding. The loop below relies on
    // this, as it takes equal edge numbers in both meshes to be the same edge.
    for (uint32_t e = 0; e < plain.edgeCount(); ++e) {
        EXPECT_EQ(plain.edges()[e].vertex0, flipped.edges()[e].vertex0);
        EXPECT_EQ(plain.edges()[e].vertex1, flipped.edges()[e].vertex1);
    }
    // Per edge, the triangle that ran along it now runs against it.
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t a = plain.triangles()[i].edges[k];
            bool matched = false;
            for (uint32_t j = 0; j < 4; ++j) {
                for (uint32_t reference : flipped.triangles()[j].edges) {
                    // The triangle number must agree but the slot k may differ, since flipping can
                    // change the order in which a triangle lists its edges. The direction bit is
                    // masked off for the match and then compared by itself.
                    if ((reference & kSkeletonEdgeNumberMask) == (a & kSkeletonEdgeNumberMask) && j == i) {
                        EXPECT_NE(reference & kSkeletonReversedEdge, a & kSkeletonReversedEdge);
                        matched = true;
                    }
                }
            }
            // Without this, an edge missing from the flipped triangle would skip the direction
            // check unnoticed.
            EXPECT_TRUE(matched);
        }
    }
}

TEST_F(SkeletonMeshTest, ExportedTrianglesAreTheInputOnesUpToTheirStartingCorner) {
    SkeletonMesh mesh;
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    SimpleTriangleMeshDescriptor out;
    ASSERT_EQ(mesh.exportTriangles(out), 4u);
    EXPECT_EQ(out.vertexCount, 4u);
    EXPECT_EQ(out.vertexStride, 12u);
    EXPECT_EQ(out.triangleStride, 12u);
    const auto* exported = static_cast<const uint32_t*>(out.triangles);
    for (uint32_t i = 0; i < 4; ++i) {
        // Steps by three packed indices per triangle, which holds because the stride was checked
        // to be 12 bytes.
        const uint32_t* t = exported + 3 * i;
        const uint32_t* in = kTetraTriangles[i];
        // Accepts the three rotations, which keep the winding, and rejects mirrored orders. For
        // {0, 2, 1} these are 0 2 1, 2 1 0 and 1 0 2, while 0 1 2 would turn the face inside out.
        const bool rotated = (t[0] == in[0] && t[1] == in[1] && t[2] == in[2]) ||
                             (t[0] == in[1] && t[1] == in[2] && t[2] == in[0]) ||
                             (t[0] == in[2] && t[1] == in[0] && t[2] == in[1]);
        EXPECT_TRUE(rotated) << i;
    }
}

struct FacingCase {
    const char* name;
    // In the mesh's own space: the test compares it with normals of the unmoved triangles.
    Vector3 direction;
};

class SkeletonFacingTest : public testing::TestWithParam<FacingCase>, protected SkeletonServices {
protected:
    void SetUp() override { startServices(); }
    void TearDown() override { stopServices(); }
};

TEST_P(SkeletonFacingTest, OnlyFacingTrianglesTheirEdgesOnceAndEveryVertexOnceAreAppendedMoved) {
    const Vector3 direction = GetParam().direction;
    SkeletonMesh mesh;
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    Matrix3x4 pose;
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    pose.rotation.setIdentity();
    // The columns are where the x and y axes go under a turn of 0.7 radians about z. The third
    // column keeps its identity value, so z is unchanged. An angle that is no quarter turn mixes x
    // and y, so mistakes in the rotation can't hide behind zeros.
    pose.rotation.setColumn(0, Vector3{c, s, 0}).setColumn(1, Vector3{-s, c, 0});
    pose.translation.set(2.0f, -1.0f, 0.5f);
    const auto moved = [&](const Vector3& p) {
        Vector3 out;
        pose.transformPointInto(p, out);
        return out;
    };
    const Vector3 motion{0.3f, -2.0f, 0.25f};
    SweptRecordingBuilder builder;
    mesh.appendFacing(builder, pose, direction, motion);
    EXPECT_EQ(builder.unexpected, 0u);

    // The facing input triangles and their edges, from the input itself.
    std::vector<uint32_t> facing;
    std::vector<std::pair<uint32_t, uint32_t>> facingEdges;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t* t = kTetraTriangles[i];
        Vector3 e0, e1, n;
        kTetraVertices[t[1]].subtractInto(e0, kTetraVertices[t[0]]);
        kTetraVertices[t[2]].subtractInto(e1, kTetraVertices[t[0]]);
        e0.crossInto(n, e1);
        // Just the sign matters, so the normal isn't normalized. Edge-on triangles count as
        // facing: "Down" gives 0, 1, 0 and -1, so triangles 0, 1 and 2 are expected, and "Tilted"
        // gives -0.9, 0.5, -0.2 and 0.6, so 1 and 3.
        if (n.dot(direction) >= 0.0f) {
            facing.push_back(i);
            for (uint32_t k = 0; k < 3; ++k) {
                // Stored smaller index first, so the two triangles sharing an edge produce equal
                // pairs although they run along it in opposite directions.
                facingEdges.push_back(std::minmax(t[k], t[(k + 1) % 3]));
            }
        }
    }
    std::sort(facingEdges.begin(), facingEdges.end());
    // unique removes just adjacent duplicates, hence the sort before it. For "Tilted", triangles
    // {0, 1, 3} and {1, 2, 3} contribute six sides and share 1-3, leaving five edges.
    facingEdges.erase(std::unique(facingEdges.begin(), facingEdges.end()), facingEdges.end());

    // Every vertex once, moved, swept along the motion.
    ASSERT_EQ(builder.points.size(), 4u);
    // Maps each appended point back to the mesh vertex it came from, so the checks below don't
    // depend on the order in which vertices are handed over. -1 means no vertex found yet.
    std::vector<int> vertexOfPoint(4, -1);
    for (uint32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(builder.points[p].motion.y, motion.y);
        for (uint32_t v = 0; v < 4; ++v) {
            Vector3 offset;
            builder.points[p].point.subtractInto(offset, moved(kTetraVertices[v]));
            if (offset.length() < 1e-5f) {
                EXPECT_EQ(vertexOfPoint[p], -1);
                vertexOfPoint[p] = static_cast<int>(v);
            }
        }
        // Fatal, because the entries are used as unsigned vertex numbers from here on and a
        // leftover -1 would become a huge index.
        ASSERT_GE(vertexOfPoint[p], 0) << p;
    }
    std::vector<uint32_t> seen(vertexOfPoint.begin(), vertexOfPoint.end());
    std::sort(seen.begin(), seen.end());
    // Four points that map to four different vertices: none was appended twice and none left out.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 2, 3}));

    // The facing triangles' edges once each, with the skeleton's edge normal turned by the pose.
    std::vector<std::pair<uint32_t, uint32_t>> appendedEdges;
    for (const auto& edge : builder.edges) {
        // Both point indices are checked before they are looked up in the four-element map.
        ASSERT_LT(edge.point0, 4u);
        ASSERT_LT(edge.point1, 4u);
        const uint32_t a = vertexOfPoint[edge.point0], b = vertexOfPoint[edge.point1];
        appendedEdges.push_back(std::minmax(a, b));
        for (uint32_t e = 0; e < mesh.edgeCount(); ++e) {
            // The first vertex word can carry more than the index, so it is masked before the
            // comparison. minmax returns references and the masked value is a temporary, so the
            // comparison has to stay within this one expression; storing the pair with auto would
            // leave it dangling.
            if (std::minmax(mesh.edges()[e].vertex0 & kSkeletonVertexIndexMask, mesh.edges()[e].vertex1) ==
                std::minmax(a, b)) {
                Vector3 turned;
                // A normal is a direction, so the rotation alone is applied and the translation
                // left out. What the builder receives is also scaled by kEdgeNormalScale.
                pose.rotation.transformInto(mesh.edges()[e].normal, turned);
                EXPECT_NEAR(edge.normal.x, turned.x * kEdgeNormalScale, 1e-5f);
                EXPECT_NEAR(edge.normal.y, turned.y * kEdgeNormalScale, 1e-5f);
                EXPECT_NEAR(edge.normal.z, turned.z * kEdgeNormalScale, 1e-5f);
            }
        }
    }
    std::sort(appendedEdges.begin(), appendedEdges.end());
    // The appended list is sorted but not stripped of duplicates, so an edge handed over once for
    // each of its two facing triangles would fail here.
    EXPECT_EQ(appendedEdges, facingEdges);

    // Each facing triangle on the moved plane of its corners, its entries starting at its corners in order.
    ASSERT_EQ(builder.faces.size(), facing.size());
    for (size_t f = 0; f < facing.size(); ++f) {
        // Faces are paired with the expected triangles by position, so facing triangles have to be
        // appended in ascending triangle order.
        const auto& face = builder.faces[f];
        const uint32_t* t = kTetraTriangles[facing[f]];
        for (uint32_t k = 0; k < 3; ++k) {
            // The plane form is normal . p + d = 0, with the pose already applied to both normal
            // and d. All three corners have to satisfy it.
            EXPECT_NEAR(face.normal.dot(moved(kTetraVertices[t[k]])) + face.d, 0.0f, 1e-5f) << f;
        }
        // A zero normal with d = 0 would satisfy the plane equation for any point; requiring unit
        // length rules that out and makes the value above a true distance.
        EXPECT_NEAR(face.normal.length(), 1.0f, 1e-5f);
        uint32_t starts[3];
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t entry = face.entries[k];
            ASSERT_LT(entry & kSkeletonEdgeNumberMask, builder.edges.size());
            const auto& edge = builder.edges[entry & kSkeletonEdgeNumberMask];
            // A reversed entry runs its edge from point1 to point0, so its walk starts at point1.
            // Taking the start of each of the three entries recovers the corners in the order the
            // face visits them.
            starts[k] = vertexOfPoint[(entry & kSkeletonReversedEdge) != 0 ? edge.point1 : edge.point0];
        }
        // The face may begin at any of its corners. For triangle {1, 2, 3} with starts 2, 3, 1,
        // first is 1 and the loop compares against t[1], t[2], t[0]. If the vertex isn't in the
        // triangle, find stops at the end and first is 3, which the assertion catches.
        const uint32_t first = static_cast<uint32_t>(std::find(t, t + 3, starts[0]) - t);
        ASSERT_LT(first, 3u) << f;
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(starts[k], t[(first + k) % 3]) << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, SkeletonFacingTest,
                         testing::Values(FacingCase{"Down", Vector3{0, -1, 0}},
                                         FacingCase{"Up", Vector3{0, 1, 0}},
                                         FacingCase{"Diagonal", Vector3{1, 1, 1}},
                                         FacingCase{"AwayFromTheDiagonal", Vector3{-1, -1, -1}},
                                         FacingCase{"Tilted", Vector3{0.2f, -0.5f, 0.9f}}),
                         [](const testing::TestParamInfo<FacingCase>& info) { return info.param.name; });

TEST_F(SkeletonMeshTest, SaveThenLoadGivesBackTheSameBlock) {
    SkeletonMesh mesh, copy;
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    std::vector<uint8_t> saved(mesh.savedSize());
    // One byte too few must be refused with 0; the exact size then succeeds and returns the number
    // of bytes written.
    EXPECT_EQ(mesh.save(saved.data(), static_cast<uint32_t>(saved.size()) - 1), 0u);
    ASSERT_EQ(mesh.save(saved.data(), static_cast<uint32_t>(saved.size())), saved.size());
    ASSERT_EQ(copy.load(saved.data(), static_cast<uint32_t>(saved.size())), saved.size());
    std::vector<uint8_t> again(copy.savedSize());
    ASSERT_EQ(copy.save(again.data(), static_cast<uint32_t>(again.size())), again.size());
    // Comparing the second save byte for byte covers all areas of the block at once. The counts
    // below then show that the loaded copy also works as a mesh.
    EXPECT_EQ(saved, again);
    CountingBuilder builder;
    copy.appendAll(builder, identityPose());
    EXPECT_EQ(builder.points, 4u);
    EXPECT_EQ(builder.lines, 6u);
    EXPECT_EQ(builder.faces, 4u);
}

TEST_F(SkeletonMeshTest, BuildingWithAnIndexEqualToTheVertexCountAnswersZeroAndKeepsNothing) {
    uint32_t triangles[4][3];
    // Works on a copy, as the constant table is shared by the other tests.
    std::memcpy(triangles, kTetraTriangles, sizeof(triangles));
    // Valid indices are 0 to 3, so 4 is the smallest illegal one and catches a bounds check that
    // is off by one.
    triangles[2][1] = 4;
    SimpleTriangleMeshDescriptor d = tetrahedron();
    d.triangles = triangles;
    SkeletonMesh mesh;
    EXPECT_EQ(mesh.build(d), 0u);
    // Fatal, since back() on an empty list of reports is undefined.
    ASSERT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(m_stream.reports.back().code, 1);
    EXPECT_EQ(mesh.triangleCount(), 0u);
    // With no triangles, edges or vertices left, a saved block consists of its header alone.
    EXPECT_EQ(mesh.savedSize(), kSkeletonSavedHeaderBytes);
}

// ---- damaged saved blocks ----

std::vector<uint8_t> savedTetrahedron() {
    SkeletonMesh mesh;
    mesh.build(tetrahedron());
    std::vector<uint8_t> saved(mesh.savedSize());
    mesh.save(saved.data(), static_cast<uint32_t>(saved.size()));
    return saved;
}

void putWord(std::vector<uint8_t>& block, size_t at, uint32_t value) {
    // Copied bytewise, so the offset need not be aligned for a 32-bit access. The caller must
    // leave four bytes from it inside the block.
    std::memcpy(&block[at], &value, 4);
}
uint32_t word(const std::vector<uint8_t>& block, size_t at) {
    uint32_t value;
    std::memcpy(&value, &block[at], 4);
    return value;
}

// The byte of edge e's word k (0-2 normal, 3 first vertex, 4 second) and of triangle i's word k.
size_t edgeWord(const std::vector<uint8_t>& b, uint32_t e, uint32_t k) {
    // The block is header, triangles, edges, vertices. Word 0 is where the edges start and word 1,
    // at byte 4, where the vertices start, both counted from the end of the header. As word 0 is
    // read from the block, this has to be called before that word is damaged.
    return kSkeletonSavedHeaderBytes + word(b, 0) + e * kSkeletonEdgeBytes + 4 * k;
}
size_t triangleWord(uint32_t i, uint32_t k) {
    // Triangles follow the header directly, so no offset needs to be read.
    return kSkeletonSavedHeaderBytes + i * kSkeletonTriangleBytes + 4 * k;
}

struct DamagedSkeletonCase {
    const char* name;
    // Receives an intact saved tetrahedron and changes it in place; it may also shorten or replace
    // the block, as the size passed to load is taken afterwards.
    std::function<void(std::vector<uint8_t>&)> damage;
};

class DamagedSkeletonTest : public testing::TestWithParam<DamagedSkeletonCase>, protected SkeletonServices {
protected:
    void SetUp() override { startServices(); }
    void TearDown() override { stopServices(); }
};

TEST_P(DamagedSkeletonTest, TheBlockLoadsAsZeroAndNothingIsKeptOrRead) {
    std::vector<uint8_t> block = savedTetrahedron();
    GetParam().damage(block);
    SkeletonMesh mesh;
    // A mesh with data before the load must lose it too.
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    EXPECT_EQ(mesh.load(block.data(), static_cast<uint32_t>(block.size())), 0u);
    EXPECT_EQ(mesh.triangleCount(), 0u);
    EXPECT_EQ(mesh.edgeCount(), 0u);
    EXPECT_EQ(mesh.vertexCount(), 0u);
    SimpleTriangleMeshDescriptor out;
    // A value that can't be the answer, so the zero checked below must have been written by
    // exportTriangles.
    out.triangleCount = 99;
    EXPECT_EQ(mesh.exportTriangles(out), 0u);
    EXPECT_EQ(out.triangleCount, 0u);
    EXPECT_EQ(out.triangles, nullptr);
    CountingBuilder builder;
    mesh.appendAll(builder, identityPose());
    EXPECT_EQ(builder.points + builder.lines + builder.faces, 0u);
    CountingRenderer renderer;
    mesh.draw(renderer, identityPose(), 1.0f);
    EXPECT_EQ(renderer.lines, 0u);
}

// The out-of-range cases include the smallest illegal values, vertex 4 of 4 and edge 6 of 6, next
// to much larger ones. Moving the edge start past the vertex start would make the edge area's
// length negative, which wraps to a huge number in unsigned arithmetic. Cutting 4 bytes leaves 44
// bytes of vertices, three whole ones of 12 and a rest.
INSTANTIATE_TEST_SUITE_P(
    Blocks, DamagedSkeletonTest,
    testing::Values(
        DamagedSkeletonCase{"SevenBytes", [](std::vector<uint8_t>& b) { b.resize(7); }},
        DamagedSkeletonCase{"VertexAreaPastTheSize",
                            [](std::vector<uint8_t>& b) { putWord(b, 4, static_cast<uint32_t>(b.size())); }},
        DamagedSkeletonCase{
            "EdgeAreaAfterTheVertexArea",
            [](std::vector<uint8_t>& b) { putWord(b, 0, word(b, 4) + kSkeletonTriangleBytes); }},
        DamagedSkeletonCase{"TriangleAreaNotWholeRecords",
                            [](std::vector<uint8_t>& b) { putWord(b, 0, word(b, 0) - 4); }},
        DamagedSkeletonCase{"EdgeAreaNotWholeRecords",
                            [](std::vector<uint8_t>& b) { putWord(b, 4, word(b, 4) - 8); }},
        DamagedSkeletonCase{"VertexAreaNotWholeRecords",
                            [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }},
        DamagedSkeletonCase{"EdgeFirstVertexOutOfRange",
                            [](std::vector<uint8_t>& b) { putWord(b, edgeWord(b, 2, 3), 4); }},
        DamagedSkeletonCase{"EdgeSecondVertexOutOfRange",
                            [](std::vector<uint8_t>& b) { putWord(b, edgeWord(b, 5, 4), 0x7FFFFFFF); }},
        DamagedSkeletonCase{"EdgeReferenceOutOfRange",
                            [](std::vector<uint8_t>& b) { putWord(b, triangleWord(3, 5), 6); }},
        DamagedSkeletonCase{
            "ReversedEdgeReferenceOutOfRange",
            [](std::vector<uint8_t>& b) { putWord(b, triangleWord(1, 4), kSkeletonReversedEdge | 100); }},
        DamagedSkeletonCase{"TwoHundredFiftySevenEdges",
                            [](std::vector<uint8_t>& b) {
                                // No triangles, 257 well-formed edges over two vertices.
                                std::vector<uint8_t> block(kSkeletonSavedHeaderBytes);
                                // One more than the limit. The areas are whole records and the
                                // indices in range, so the edge count is the one thing that load
                                // can object to.
                                const uint32_t edges = kSkeletonMaxEdges + 1;
                                putWord(block, 0, 0);
                                putWord(block, 4, edges * kSkeletonEdgeBytes);
                                // The zero fill supplies the normals, each edge's first vertex 0
                                // and the two vertices of 12 bytes each.
                                block.resize(kSkeletonSavedHeaderBytes + edges * kSkeletonEdgeBytes + 2 * 12,
                                             0);
                                for (uint32_t e = 0; e < edges; ++e) {
                                    // Byte 16 of an edge is its word 4, the second vertex, so each
                                    // edge runs from vertex 0 to vertex 1, the last valid index.
                                    putWord(block, kSkeletonSavedHeaderBytes + e * kSkeletonEdgeBytes + 16,
                                            1);
                                }
                                // Replaces the tetrahedron's block entirely; nothing of the
                                // original is reused.
                                b = block;
                            }}),
    [](const testing::TestParamInfo<DamagedSkeletonCase>& info) { return std::string(info.param.name); });

// The accepted side of the limit: the same layout as the 257-edge block with one edge less.
// Together they pin the bound exactly, and they show that a mesh with edges but no triangles is a
// valid block.
TEST_F(SkeletonMeshTest, TwoHundredFiftySixEdgesStillLoad) {
    std::vector<uint8_t> block(kSkeletonSavedHeaderBytes);
    const uint32_t edges = kSkeletonMaxEdges;
    putWord(block, 0, 0);
    putWord(block, 4, edges * kSkeletonEdgeBytes);
    block.resize(kSkeletonSavedHeaderBytes + edges * kSkeletonEdgeBytes + 2 * 12, 0);
    for (uint32_t e = 0; e < edges; ++e) {
        putWord(block, kSkeletonSavedHeaderBytes + e * kSkeletonEdgeBytes + 16, 1);
    }
    SkeletonMesh mesh;
    // Success is reported as the full block size, so a load that stopped partway would not pass.
    EXPECT_EQ(mesh.load(block.data(), static_cast<uint32_t>(block.size())), block.size());
    EXPECT_EQ(mesh.edgeCount(), kSkeletonMaxEdges);
}

} // namespace
} // namespace vireo::physicssdk
