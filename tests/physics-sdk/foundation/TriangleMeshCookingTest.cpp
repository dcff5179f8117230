// Triangle mesh cooking and the MESH writer: cook, load and write again gives the same bytes for native
// and byte-swapped targets; the chunk's items lie where the layout puts them; index widths follow the
// largest index (bytes to 255, 16-bit to 65,535, else 32-bit); the flip flag reverses the winding; a
// description without triangles takes every three vertices as one; a height axis drops flag 4 and the
// patch pass and caps the bounds; region ids are written unswapped; the mass of a closed box matches its
// closed form, an open mesh and one whose inertia passes the float range carry the no-mass marker and load
// as "no mass"; the description checks of cookTriangleMesh and isValidMeshDescription, and no cooking
// without cooking started.
#include "TriangleMeshTestSupport.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/TriangleMeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vireo::physicssdk {

namespace {

// The corners of a triangle as positions, sorted, for comparisons that do not depend on corner order.
std::array<std::array<float, 3>, 3> cookingTestCorners(const Vector3* vertices, const uint32_t* triangle) {
    // The sort is by x, then y, then z, and the floats are compared exactly. Since corner order is
    // dropped, a triangle with reversed winding compares equal, so winding needs a check of its
    // own.
    std::array<std::array<float, 3>, 3> corners;
    for (int k = 0; k < 3; ++k) {
        const Vector3& v = vertices[triangle[k]];
        corners[k] = {v.x, v.y, v.z};
    }
    std::sort(corners.begin(), corners.end());
    return corners;
}

// The cross product is left unnormalized, with a length of twice the area, because the caller uses
// only the sign of a dot product with it. Swapping two corners reverses it.
Vector3 cookingTestNormal(const Vector3* vertices, const uint32_t* t) {
    const Vector3 &a = vertices[t[0]], &b = vertices[t[1]], &c = vertices[t[2]];
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return Vector3{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// vertexCount vertices in consecutive triples, each triple a triangle of its own (a last partial triple
// shares the previous triangle's last two vertices), so every vertex is used and the largest index is
// vertexCount - 1. Each triangle is its own patch, which keeps cooking quick.
MeshCookingInput cookingTestScattered(uint32_t vertexCount) {
    MeshCookingInput mesh;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint32_t k = i / 3, r = i % 3;
        // Triple k covers x from 2k to 2k + 1, which leaves a gap of one before the next. Vertex 4
        // has k = 1 and r = 1 and lies at (3, 0, 0); vertex 5 lies at (2, 0, 1).
        mesh.vertices.push_back(Vector3{static_cast<float>(2 * k + (r == 1)), 0.0f, r == 2 ? 1.0f : 0.0f});
    }
    for (uint32_t i = 0; i + 2 < vertexCount; i += 3) {
        // Taking the third vertex before the second turns the normal of these triangles in the y =
        // 0 plane towards +y.
        mesh.triangles.insert(mesh.triangles.end(), {i, i + 2, i + 1});
    }
    // Covers the vertices left after the last full triple: 256 vertices end with {253, 254, 255}
    // and 200 with {197, 198, 199}. The count must be at least 3, since the unsigned subtraction
    // would wrap below that.
    if (vertexCount % 3 != 0) {
        mesh.triangles.insert(mesh.triangles.end(), {vertexCount - 3, vertexCount - 2, vertexCount - 1});
    }
    return mesh;
}

} // namespace

using TriangleMeshCookingTest = TriangleMeshFixture;

TEST_F(TriangleMeshCookingTest, CookLoadAndWriteAgainGivesTheSameBytesInBothByteOrders) {
    std::mt19937 random(102);
    const MeshCookingInput meshes[] = {meshTestBox(1.0f, 2.0f, 3.0f), meshTestGrid(20, &random),
                                       meshTestSphere(12, 16, 2.0f)};
    for (const MeshCookingInput& mesh : meshes) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << mesh.vertices.size() << " vertices, big-endian " << bigEndian);
            const std::vector<uint8_t> cooked = cook(mesh.description(), bigEndian);
            // The checks below read three words of four bytes: the tag with its byte-order mark,
            // the chunk name and the version.
            ASSERT_GT(cooked.size(), 12u);
            // Only the first three characters are compared. The fourth byte differs between
            // targets and is checked separately as 0 for big-endian and 1 otherwise.
            EXPECT_EQ(std::memcmp(cooked.data(), "ZEBMESH", 3), 0);
            EXPECT_EQ(std::memcmp(cooked.data() + 4, "MESH", 4), 0);
            EXPECT_EQ(cooked[3], bigEndian ? 0 : 1);
            const MeshChunkImage image = meshTestWalk(cooked);
            EXPECT_EQ(image.u32(cooked, 8), kMeshCookedVersion);
            // The walk steps from item to item by the layout, so ending exactly at the size means
            // that no item is missing, too long or left over.
            EXPECT_EQ(image.end, cooked.size()) << "every item where the layout puts it";

            TriangleMeshBuilder reloaded;
            PhysicsByteStream in;
            in.bytes = cooked;
            ASSERT_TRUE(reloaded.loadCookedTriangleMesh(in));
            // The loader has to consume the whole chunk; a field read at the wrong width would
            // leave the cursor elsewhere.
            EXPECT_EQ(in.cursor, cooked.size());
            // The target byte order is a setting outside the builder and affects writing. The
            // loader is not told the order; it gets both kinds of chunk through the same call. The
            // setting goes back to native after the write so that the next cook starts from the
            // default.
            setBigEndianTarget(bigEndian);
            PhysicsByteStream out;
            ASSERT_TRUE(reloaded.writeCooked(out));
            setBigEndianTarget(false);
            // Equal bytes show that loading dropped nothing the writer needs and that swapping on
            // load and swapping on write undo each other.
            EXPECT_EQ(out.bytes, cooked);
        }
    }
    EXPECT_TRUE(m_stream.reports.empty());
}

TEST_F(TriangleMeshCookingTest, TheLoadedMeshKeepsTheUsersTrianglesAndBounds) {
    std::mt19937 random(7);
    const MeshCookingInput mesh = meshTestGrid(12, &random);
    std::vector<uint16_t> materials(mesh.triangleCount());
    for (size_t i = 0; i < materials.size(); ++i) {
        // Each triangle gets a different material, so a material attached to the wrong triangle
        // after reordering cannot go unnoticed.
        materials[i] = static_cast<uint16_t>(1000 + i);
    }
    MeshDescription description = mesh.description();
    description.materialIndices = materials.data();
    // The stride is in bytes, here the size of one 16-bit material index.
    description.materialIndexStride = 2;
    for (bool bigEndian : {false, true}) {
        const std::vector<uint8_t> cooked = cook(description, bigEndian);
        TriangleMesh loaded;
        PhysicsByteStream in;
        in.bytes = cooked;
        ASSERT_TRUE(loaded.loadCookedTriangleMesh(in));
        const TriangleMeshData& data = loaded.data();
        ASSERT_EQ(data.triangleCount, mesh.triangleCount());
        ASSERT_NE(data.faceRemap, nullptr) << "the collision model reorders the triangles";
        ASSERT_NE(data.materialIndices, nullptr);
        // The cooked and user counts are equal, so remap values that are in range and never repeat
        // prove that the remap is a permutation: no triangle is lost and none is doubled.
        std::vector<bool> seen(mesh.triangleCount(), false);
        for (uint32_t t = 0; t < data.triangleCount; ++t) {
            // The remap goes from the cooked position to the user's triangle number. Materials are
            // stored in cooked order, so they are read with t on the loaded side and with user on
            // the source side.
            const uint32_t user = data.faceRemap[t];
            ASSERT_LT(user, mesh.triangleCount());
            EXPECT_FALSE(seen[user]);
            seen[user] = true;
            EXPECT_EQ(data.materialIndices[t], materials[user]);
            EXPECT_EQ(cookingTestCorners(data.vertices, data.triangles + 3 * t),
                      cookingTestCorners(mesh.vertices.data(), mesh.triangles.data() + 3 * user));
        }
        // The box starts inverted so that the first vertex replaces both ends. The loaded bounds
        // are compared for exact equality, because taking minima and maxima does no rounding.
        Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
        for (const Vector3& v : mesh.vertices) {
            low.set(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
            high.set(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
        }
        EXPECT_EQ(loaded.bounds().minimum.x, low.x);
        EXPECT_EQ(loaded.bounds().minimum.y, low.y);
        EXPECT_EQ(loaded.bounds().maximum.y, high.y);
        EXPECT_EQ(loaded.bounds().maximum.z, high.z);
        // The expected tolerance scales the largest coordinate of the box maximum; the minimum
        // corner plays no part in it.
        EXPECT_FLOAT_EQ(loaded.tolerance(), std::max(high.x, std::max(high.y, high.z)) * kToleranceFactor);
        for (const Vector3& v : mesh.vertices) {
            const float dx = v.x - loaded.sphereCentre().x, dy = v.y - loaded.sphereCentre().y,
                        dz = v.z - loaded.sphereCentre().z;
            // The small factor allows for rounding in the distance and in the stored radius, so a
            // vertex lying on the sphere still passes.
            EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), loaded.sphereRadius() * 1.0001f);
        }
        EXPECT_NE(data.triangleFlags, nullptr);
        EXPECT_NE(data.triangleGroupIds, nullptr);
    }
}

TEST_F(TriangleMeshCookingTest, IndexWidthFollowsTheLargestIndex) {
    struct Case {
        uint32_t vertexCount;
        uint32_t widthFlag;
        uint32_t width;
    };
    // The cases sit on both sides of each limit. 256 vertices have 255 as their largest index,
    // which still fits a byte, and 257 need two. 65,536 vertices end at 65,535, and one more moves
    // to four bytes, for which neither width flag is set.
    const Case cases[] = {{200, kMeshChunkByteIndices, 1},   {256, kMeshChunkByteIndices, 1},
                          {257, kMeshChunkWordIndices, 2},   {300, kMeshChunkWordIndices, 2},
                          {65536, kMeshChunkWordIndices, 2}, {65537, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertexCount);
        const MeshCookingInput mesh = cookingTestScattered(c.vertexCount);
        const std::vector<uint8_t> cooked = cook(mesh.description(), false);
        const MeshChunkImage image = meshTestWalk(cooked);
        EXPECT_EQ(image.flags & (kMeshChunkByteIndices | kMeshChunkWordIndices), c.widthFlag);
        EXPECT_EQ(image.indexWidth, c.width);
        EXPECT_EQ(image.end, cooked.size());
        EXPECT_EQ(image.vertexCount, c.vertexCount);
        uint32_t largest = 0;
        for (uint32_t i = 0; i < 3 * image.triangleCount; ++i) {
            const size_t at = image.indices + i * image.indexWidth;
            // The two-byte case puts the low byte first, which fits only a chunk that is not
            // swapped; a swapped one would give 0 and fail the comparison below.
            const uint32_t index = c.width == 1   ? cooked[at]
                                   : c.width == 2 ? (image.swap ? 0u : cooked[at] | cooked[at + 1] << 8)
                                                  : image.u32(cooked, at);
            largest = std::max(largest, index);
        }
        // Had the last index been cut to a narrower width, the maximum would come out smaller: 256
        // stored in one byte becomes 0.
        EXPECT_EQ(largest, c.vertexCount - 1);
    }
}

TEST_F(TriangleMeshCookingTest, TheFlipFlagReversesEveryTriangle) {
    const MeshCookingInput box = meshTestBox(1.0f, 1.0f, 1.0f);
    for (bool flip : {false, true}) {
        MeshDescription description = box.description();
        description.flags = flip ? kMeshFlagFlipNormals : 0;
        TriangleMeshBuilder builder;
        ASSERT_TRUE(builder.loadDescriptor(description));
        const TriangleMeshData& data = builder.data();
        ASSERT_EQ(data.triangleCount, 12u);
        for (uint32_t t = 0; t < 12; ++t) {
            const Vector3 n = cookingTestNormal(data.vertices, data.triangles + 3 * t);
            const Vector3& corner = data.vertices[data.triangles[3 * t]];
            // The box is centred on the origin, so for an outward normal the dot product with any
            // corner of the same face is positive. The sign therefore gives the winding without
            // knowing which face the triangle belongs to.
            const float outward = n.x * corner.x + n.y * corner.y + n.z * corner.z;
            EXPECT_EQ(outward < 0.0f, flip) << "triangle " << t;
        }
        // An inside-out box has its mass corrected, so both give the same positive mass.
        const MeshMassBlock* mass = builder.computeMassProperties();
        ASSERT_NE(mass, nullptr);
        // The arguments of the box are half extents, so it measures 2 by 2 by 2 and has a mass of
        // 8 at unit density.
        EXPECT_NEAR(mass->mass, 8.0f, 1e-4f);
    }
}

TEST_F(TriangleMeshCookingTest, SixteenBitIndicesWithAStrideAreRead) {
    const MeshCookingInput box = meshTestBox(1.0f, 1.0f, 1.0f);
    // Each triangle takes four 16-bit values, three indices and one filler, so the next one starts
    // 8 bytes later. A reader that ignored the stride would take the filler for an index.
    std::vector<uint16_t> padded;
    for (uint32_t t = 0; t < box.triangleCount(); ++t) {
        for (int k = 0; k < 3; ++k) {
            padded.push_back(static_cast<uint16_t>(box.triangles[3 * t + k]));
        }
        padded.push_back(0xBEEF); // padding: stride 8
    }
    MeshDescription description = box.description();
    description.triangles = padded.data();
    description.triangleStride = 8;
    description.flags = kMeshFlag16BitIndices;
    TriangleMeshBuilder sixteen;
    ASSERT_TRUE(sixteen.loadDescriptor(description));
    TriangleMeshBuilder plain;
    ASSERT_TRUE(plain.loadDescriptor(box.description()));
    ASSERT_EQ(sixteen.data().triangleCount, plain.data().triangleCount);
    // Both builders get the same triangles and so reorder them alike, which allows a plain byte
    // comparison without the remap. The loaded indices are 32-bit in both, 12 bytes per triangle.
    EXPECT_EQ(std::memcmp(sixteen.data().triangles, plain.data().triangles, 12 * plain.data().triangleCount),
              0);
}

TEST_F(TriangleMeshCookingTest, WithoutTrianglesEveryThreeVerticesMakeOne) {
    MeshCookingInput pair;
    pair.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    TriangleMeshBuilder builder;
    ASSERT_TRUE(builder.loadDescriptor(pair.description()));
    const TriangleMeshData& data = builder.data();
    ASSERT_EQ(data.triangleCount, 2u);
    const uint32_t generated[6] = {0, 1, 2, 3, 4, 5};
    for (uint32_t t = 0; t < 2; ++t) {
        // The remap may be absent here, and then the cooked order is the user's order.
        const uint32_t user = data.faceRemap != nullptr ? data.faceRemap[t] : t;
        EXPECT_EQ(cookingTestCorners(data.vertices, data.triangles + 3 * t),
                  cookingTestCorners(pair.vertices.data(), generated + 3 * user));
    }
    EXPECT_TRUE(m_stream.reports.empty());

    // Seven vertices do not divide into triples. Loading the descriptor directly reports this,
    // whereas cookTriangleMesh turns away a count of 10 without a report in the refusal test
    // below.
    pair.vertices.push_back(Vector3{9, 9, 9});
    TriangleMeshBuilder seven;
    EXPECT_FALSE(seven.loadDescriptor(pair.description()));
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidParameter);
    EXPECT_EQ(m_stream.reports[0].line, kMeshDescriptionRefusedLine);
}

TEST_F(TriangleMeshCookingTest, AHeightAxisDropsTheMeshFlagAndThePatchPassAndCapsTheBounds) {
    std::mt19937 random(3);
    const MeshCookingInput grid = meshTestGrid(8, &random);
    MeshDescription description = grid.description();
    description.flags = kMeshDataMeshFlag;
    // The first cook has no height axis and serves as the control: it shows that the flag and the
    // patch groups are there to be dropped.
    const MeshChunkImage plain = meshTestWalk(cook(description, false));
    EXPECT_NE(plain.flags & kMeshChunkMeshFlag, 0u);
    EXPECT_NE(plain.groupCount, 0u);

    // Axis 1 is y. The box is stored as six floats, minimum first, so the y minimum lies at byte 4
    // and the y maximum at byte 16.
    description.heightAxis = 1;
    description.heightLimit = -2.0f;
    const std::vector<uint8_t> cooked = cook(description, false);
    const MeshChunkImage capped = meshTestWalk(cooked);
    EXPECT_EQ(capped.flags & kMeshChunkMeshFlag, 0u);
    // Groups and regions both come from the patch pass, so skipping it leaves both counts at zero.
    EXPECT_EQ(capped.groupCount, 0u);
    EXPECT_EQ(capped.regionCount, 0u);
    EXPECT_EQ(capped.u32(cooked, capped.heightAxis), 1u);
    EXPECT_EQ(capped.f32(cooked, capped.box + 4), -2.0f) << "a negative limit replaces the box minimum";
    TriangleMesh loaded;
    PhysicsByteStream in;
    in.bytes = cooked;
    ASSERT_TRUE(loaded.loadCookedTriangleMesh(in));
    EXPECT_EQ(loaded.heightAxis(), 1u);
    EXPECT_EQ(loaded.heightMode(), 1u) << "the limit lies at the box minimum";

    // Only the sign of the limit changes which end of the box is replaced; the axis and the mesh
    // stay as they were.
    description.heightLimit = 5.0f;
    const std::vector<uint8_t> above = cook(description, false);
    const MeshChunkImage aboveImage = meshTestWalk(above);
    EXPECT_EQ(aboveImage.f32(above, aboveImage.box + 16), 5.0f)
        << "a non-negative limit replaces the maximum";
}

TEST_F(TriangleMeshCookingTest, RegionIdsAreWrittenUnswapped) {
    const MeshCookingInput box = meshTestBox(1.0f, 1.0f, 1.0f);
    TriangleMeshBuilder builder;
    ASSERT_TRUE(builder.loadDescriptor(box.description()));
    TriangleMeshData& data = builder.data();
    // A thousand regions: two bytes per triangle, stored as the writer holds them.
    data.triangleRegionCount = 1000;
    // The builder's array is sized for its former ids, so it is released and replaced by one with
    // two bytes per triangle from the same allocator.
    physicsFreeIfSet(data.triangleRegionIds);
    data.triangleRegionIds = static_cast<uint8_t*>(physicsAllocate(2 * data.triangleCount, 275));
    for (uint32_t t = 0; t < data.triangleCount; ++t) {
        // The two bytes of each id differ, with 0x0102 for the first triangle and 0x0203 for the
        // second, so a swap in the writer or the loader would show in every id.
        const uint16_t id = static_cast<uint16_t>(0x0102 + 0x0101 * t);
        std::memcpy(data.triangleRegionIds + 2 * t, &id, 2);
    }
    std::vector<uint8_t> written[2];
    for (bool bigEndian : {false, true}) {
        setBigEndianTarget(bigEndian);
        PhysicsByteStream out;
        ASSERT_TRUE(builder.writeCooked(out));
        // The bool serves as the index: element 0 is the native chunk and element 1 the swapped
        // one.
        written[bigEndian] = out.bytes;
    }
    setBigEndianTarget(false);
    const MeshChunkImage native = meshTestWalk(written[0]);
    const MeshChunkImage swapped = meshTestWalk(written[1]);
    ASSERT_EQ(native.regionCount, 1000u);
    ASSERT_EQ(swapped.regionCount, 1000u);
    // The comparison goes byte by byte, because comparing 16-bit values read in the chunk's own
    // order would hide a swap.
    for (uint32_t i = 0; i < 2 * data.triangleCount; ++i) {
        EXPECT_EQ(written[0][native.regionIds + i], data.triangleRegionIds[i]);
        EXPECT_EQ(written[1][swapped.regionIds + i], data.triangleRegionIds[i]);
    }
    // And the byte-swapped chunk loads them back as they were.
    TriangleMesh loaded;
    PhysicsByteStream in;
    in.bytes = written[1];
    ASSERT_TRUE(loaded.loadCookedTriangleMesh(in));
    EXPECT_EQ(std::memcmp(loaded.data().triangleRegionIds, data.triangleRegionIds, 2 * data.triangleCount),
              0);
}

TEST_F(TriangleMeshCookingTest, AClosedBoxCarriesItsMassAndAnOpenMeshTheNoMassMarker) {
    // Three different half extents give three different moments, so exchanged axes cannot pass.
    // The mass is 8 * 1 * 2 * 0.5 = 8.
    const float hx = 1.0f, hy = 2.0f, hz = 0.5f;
    const std::vector<uint8_t> cooked = cook(meshTestBox(hx, hy, hz).description(), true);
    const MeshChunkImage image = meshTestWalk(cooked);
    const float mass = 8.0f * hx * hy * hz;
    EXPECT_NEAR(image.mass, mass, 1e-4f);
    ASSERT_NE(image.inertia, 0u);
    // A solid box has the moment m / 3 times the sum of the squares of the other two half extents.
    // With these numbers that is 8 / 3 * 4.25 = 11.33, 8 / 3 * 1.25 = 3.33 and 8 / 3 * 5 = 13.33.
    const float expected[3] = {mass / 3.0f * (hy * hy + hz * hz), mass / 3.0f * (hx * hx + hz * hz),
                               mass / 3.0f * (hx * hx + hy * hy)};
    // The nine floats form a 3 by 3 matrix. Its diagonal lies at 0, 4 and 8, where i % 4 is 0 and
    // i / 4 is the axis; the products of inertia vanish because the box is symmetric about the
    // origin.
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(image.f32(cooked, image.inertia + 4 * i), i % 4 == 0 ? expected[i / 4] : 0.0f, 1e-4f);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(image.f32(cooked, image.centre + 4 * i), 0.0f, 1e-6f);
    }
    TriangleMesh loaded;
    PhysicsByteStream in;
    in.bytes = cooked;
    ASSERT_TRUE(loaded.loadCookedTriangleMesh(in));
    ASSERT_NE(loaded.massProperties(), nullptr);
    EXPECT_NEAR(loaded.massProperties()->mass, mass, 1e-4f);

    // The grid is a surface with a border and encloses no volume, so no mass can be given for it.
    const std::vector<uint8_t> open = cook(meshTestGrid(4, nullptr).description(), false);
    const MeshChunkImage openImage = meshTestWalk(open);
    EXPECT_EQ(openImage.mass, kNoMassMarker);
    EXPECT_EQ(openImage.inertia, 0u) << "no inertia or centre after the marker";
    // The flag count follows the four bytes of the mass directly. A reader must therefore look at
    // the marker before it expects an inertia, or it would read all later items from the wrong
    // place.
    EXPECT_EQ(openImage.flagCountAt, openImage.massAt + 4);
    TriangleMesh openLoaded;
    PhysicsByteStream openIn;
    openIn.bytes = open;
    ASSERT_TRUE(openLoaded.loadCookedTriangleMesh(openIn));
    EXPECT_EQ(openLoaded.massProperties(), nullptr) << "loads as no mass";
}

TEST_F(TriangleMeshCookingTest, AnInertiaBeyondTheFloatRangeCarriesTheNoMassMarker) {
    // A cube of half extent 1e9: its mass 8e27 is a float, its moments (2/3) 8e27 1e18 are not.
    const float h = 1.0e9f;
    // The leading 8.0 is a double, so the whole product is computed in double precision.
    const double mass = 8.0 * h * h * h;
    ASSERT_LT(mass, static_cast<double>(std::numeric_limits<float>::max()));
    // The moment is about 5.3e45, while the largest float is about 3.4e38. These two assertions
    // make sure that the inertia alone is out of range and that the mass is not the cause of the
    // marker.
    ASSERT_GT(mass * 2.0 * h * h / 3.0, static_cast<double>(std::numeric_limits<float>::max()));
    const std::vector<uint8_t> cooked = cook(meshTestBox(h, h, h).description(), false);
    const MeshChunkImage image = meshTestWalk(cooked);
    EXPECT_EQ(image.mass, kNoMassMarker);
    EXPECT_EQ(image.end, cooked.size());
    TriangleMesh loaded;
    PhysicsByteStream in;
    in.bytes = cooked;
    // The marker keeps infinite moments out of the chunk, and the mesh stays usable without mass
    // properties.
    EXPECT_TRUE(loaded.loadCookedTriangleMesh(in)) << "the cooker's own chunk loads";
    EXPECT_EQ(loaded.massProperties(), nullptr);
}

TEST_F(TriangleMeshCookingTest, RefusedDescriptionsCookNothing) {
    const MeshCookingInput box = meshTestBox(1.0f, 1.0f, 1.0f);
    // All points coincide, which does not matter because these descriptions are turned away on
    // their counts, pointers and strides.
    std::vector<Vector3> many(70000, Vector3{0, 0, 0});
    const uint16_t materials[12] = {};
    struct Case {
        const char* name;
        MeshDescription description;
        // The two answers are recorded separately because a description can pass
        // isValidMeshDescription and still not be cooked; cookTriangleMesh has to refuse every
        // case in the list.
        bool valid; // what isValidMeshDescription answers
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the valid box description and changes only what its
    // name says. The descriptions keep pointers to the arrays above, which therefore have to
    // outlive the loop.
    auto add = [&](const char* name, bool valid, auto change) {
        MeshDescription d = box.description();
        change(d);
        cases.push_back({name, d, valid});
    };
    add("2 vertices", true, [](MeshDescription& d) {
        d.vertexCount = 2;
        d.triangles = nullptr;
    });
    // 16-bit indices cannot reach all of 70,000 vertices. The stride is set to 6, the size of
    // three such indices, so that the vertex count is the only thing wrong.
    add("70,000 vertices with 16-bit indices", false, [&](MeshDescription& d) {
        d.vertexCount = 70000;
        d.points = many.data();
        d.flags = kMeshFlag16BitIndices;
        d.triangleStride = 6;
    });
    // The count passes the validity check, but 10 vertices leave one over after three triples, so
    // cooking refuses.
    add("10 vertices without triangles", true, [&](MeshDescription& d) {
        d.vertexCount = 10;
        d.points = many.data();
        d.triangles = nullptr;
    });
    add("no points", false, [](MeshDescription& d) { d.points = nullptr; });
    // A point takes three floats, 12 bytes, and a smaller stride would make neighbouring points
    // overlap. The same reasoning gives 12 bytes for a 32-bit triangle and 6 for a 16-bit one.
    add("a point stride of 8", false, [](MeshDescription& d) { d.pointStride = 8; });
    add("a 32-bit triangle stride of 8", false, [](MeshDescription& d) { d.triangleStride = 8; });
    add("a 16-bit triangle stride of 4", false, [](MeshDescription& d) {
        d.flags = kMeshFlag16BitIndices;
        d.triangleStride = 4;
    });
    // Material indices are 16-bit, so a stride of one byte is too small; only cooking objects to
    // it.
    add("a material stride of 1", true, [&](MeshDescription& d) {
        d.materialIndices = materials;
        d.materialIndexStride = 1;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsByteStream out;
        EXPECT_FALSE(cookTriangleMesh(c.description, out));
        // The refusal must come before the header is written, so that a caller never finds the
        // start of a chunk in its stream.
        EXPECT_TRUE(out.bytes.empty());
        EXPECT_EQ(isValidMeshDescription(c.description), c.valid);
    }
    EXPECT_TRUE(m_stream.reports.empty()) << "refused without a report";
    EXPECT_TRUE(isValidMeshDescription(box.description()));
    MeshDescription sixteen = box.description();
    // The largest vertex count tried with 16-bit indices, the counterpart of the refused 70,000.
    sixteen.vertexCount = 65535;
    sixteen.points = many.data();
    sixteen.flags = kMeshFlag16BitIndices;
    sixteen.triangleStride = 6;
    EXPECT_TRUE(isValidMeshDescription(sixteen));
}

// A plain TEST is used because the fixture would have cooking started. The assertion on
// isCookingStarted guards the premise: if an earlier test left cooking running, this one would
// prove nothing.
TEST(TriangleMeshCookingWithoutServicesTest, NothingIsCookedBeforeCookingStarts) {
    const MeshCookingInput box = meshTestBox(1.0f, 1.0f, 1.0f);
    ASSERT_FALSE(isCookingStarted());
    PhysicsByteStream out;
    EXPECT_FALSE(cookTriangleMesh(box.description(), out));
    EXPECT_TRUE(out.bytes.empty());
}

} // namespace vireo::physicssdk
