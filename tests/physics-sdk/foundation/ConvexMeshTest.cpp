// Cooked convex meshes: cook, load and cook again gives the same CVXM bytes for the native and the swapped
// target, the loaded mesh holds the hull of the points with the closed-form mass, box and sphere of a
// cube; the description rows cookConvexMesh refuses (and refusal while cooking is stopped); a hull of 32
// vertices carries no support map and one of 33 does, 256 vertices fail with code 4; a 16-bit description
// with the hull flag cooks; scaling by 2 doubles lengths, multiplies inertia by 4 and keeps the mass; a
// mass that is not finite is written as the no-mass marker and loads as "no mass"; and one table of
// damaged chunks (magic, tag, byte-order byte, versions, counts of all ones, wrapping and oversized counts,
// cuts at every byte, indices equal to the vertex count and with the high bit, non-finite floats, a
// negative mass) is refused with a code 4 report where the loader reports, the mesh reset and no
// allocation beyond what the input could describe.
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "CookingTestFixture.h"
#include "HullTestClouds.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/cooking/ConvexHullBuilder.h"
#include "physics-sdk/foundation/cooking/ConvexMeshBuilder.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/HullLibrary.h"
#include "physics-sdk/foundation/cooking/SupportMap.h"
#include "support/CookedDamageTable.h"
#include "support/PhysicsByteStream.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace vireo::physicssdk {

namespace {

// n points spread evenly over a sphere of radius r: every one is a hull vertex.
std::vector<Vector3> convexTestSpherePoints(uint32_t n, float r) {
    // Spiral of points: the height falls in n equal steps while the angle advances by the golden
    // angle, so neighbours never line up in columns.
    std::vector<Vector3> out;
    const double golden = 3.14159265358979 * (3.0 - std::sqrt(5.0));
    for (uint32_t i = 0; i < n; ++i) {
        // The half step keeps points off the poles, where the ring radius would be 0. For n = 32
        // the heights run from 0.96875 down to -0.96875.
        const double y = 1.0 - 2.0 * (i + 0.5) / n;
        const double radius = std::sqrt(1.0 - y * y);
        const double phi = golden * i;
        out.push_back(
            Vector3{float(r * radius * std::cos(phi)), float(r * y), float(r * radius * std::sin(phi))});
    }
    return out;
}

// Describes a bare point cloud whose triangles the cooker must compute. The description only
// borrows the vector's storage, so the vector must outlive the cook; a temporary passed within the
// same full expression does.
MeshDescription convexTestPoints(const std::vector<Vector3>& points) {
    MeshDescription d;
    d.vertexCount = static_cast<uint32_t>(points.size());
    d.pointStride = sizeof(Vector3);
    d.points = points.data();
    d.flags = kConvexFlagComputeHull;
    return d;
}

// Cooks for the target that is currently set. A failed cook is recorded but does not stop the
// test, so the caller goes on with whatever bytes were written.
std::vector<uint8_t> convexTestCook(const MeshDescription& d) {
    PhysicsByteStream stream;
    EXPECT_TRUE(cookConvexMesh(d, stream));
    return stream.bytes;
}

// Each load gets a fresh stream with its own copy of the bytes, so reading starts at the first
// byte and the caller's image can be loaded again.
bool convexTestLoad(ConvexMesh& mesh, const std::vector<uint8_t>& bytes) {
    PhysicsByteStream stream;
    stream.bytes = bytes;
    return loadCookedConvexMesh(mesh, stream);
}

// Loads into a builder, which can also write, and cooks again from the loaded state alone. Equal
// bytes then show that loading kept everything the format stores. The target must be the one the
// input was cooked for, or the byte order would differ.
std::vector<uint8_t> convexTestRewrite(const std::vector<uint8_t>& bytes) {
    ConvexMeshBuilder builder;
    EXPECT_TRUE(convexTestLoad(builder, bytes));
    PhysicsByteStream out;
    EXPECT_TRUE(builder.writeCooked(out, false));
    return out.bytes;
}

// Compares axis by axis, not by distance. A tolerance of 0 demands equal coordinates, and a NaN on
// either side makes the result false.
bool convexTestNear(const Vector3& a, const Vector3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

} // namespace

// Adds nothing to the shared fixture; it gives these tests their suite name, while the streams,
// allocators and target switch come from the base.
class ConvexMeshTest : public CookingTestFixture {};

// Runs three clouds of different shape through both byte orders. The generator has a fixed seed
// and is drawn from once, outside the target loop, so both targets see the same points.
TEST_F(ConvexMeshTest, CookLoadAndCookAgainGiveTheSameBytesForBothTargets) {
    std::mt19937 random(77);
    const std::vector<std::vector<Vector3>> clouds = {
        hullTestCubeCorners(2.0f), hullTestRandomCloud(random, 0, 80), convexTestSpherePoints(60, 3.0f)};
    for (int32_t target : {kTestNativeTarget, kTestSwappedTarget}) {
        setTarget(target);
        for (size_t c = 0; c < clouds.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "cloud " << c << " target " << target);
            const std::vector<uint8_t> cooked = convexTestCook(convexTestPoints(clouds[c]));
            // Magic, tag and version fill the first 12 bytes, so anything useful is longer;
            // stopping here also keeps the index 3 below in range.
            ASSERT_GT(cooked.size(), 12u);
            // The fourth byte of the magic carries the byte order of all that follows, so it must
            // follow the target and not the machine.
            EXPECT_EQ(cooked[3],
                      target == kTestSwappedTarget ? kCookedByteOrderSwapped : kCookedByteOrderNative);
            EXPECT_EQ(convexTestRewrite(cooked), cooked);
            ConvexMesh mesh;
            ASSERT_TRUE(convexTestLoad(mesh, cooked));
            // Every hull vertex is one of the points, and every point lies inside the hull.
            for (uint32_t v = 0; v < mesh.hull.vertexCount; ++v) {
                // A linear search, because the hull may store its vertices in another order than
                // the input and may drop interior points.
                bool found = false;
                for (const Vector3& p : clouds[c]) {
                    found = found || convexTestNear(p, mesh.hull.vertices[v], 1e-4f);
                }
                EXPECT_TRUE(found) << "vertex " << v;
            }
            Vector3 low{}, high{};
            computePointBounds(low, high, uint32_t(clouds[c].size()), clouds[c].data());
            // The longest side of the cloud's box. The distance allowed below grows with it, so
            // one check fits the cube of side 2 and the sphere of radius 3 alike.
            const float extent = std::fmax(high.x - low.x, std::fmax(high.y - low.y, high.z - low.z));
            for (const Vector3& p : clouds[c]) {
                // A point is inside a convex hull when it is behind every face plane; a positive
                // value of normal.p + d is the distance outside.
                for (uint32_t q = 0; q < mesh.hull.polygonCount; ++q) {
                    const Plane& plane = mesh.hull.polygons[q].plane;
                    // Within the computation's weld distance of the surface.
                    EXPECT_LE(plane.normal.dot(p) + plane.d, 3.0f * kHullEpsilonScale * extent);
                }
            }
            // The map exists exactly above 32 vertices: the cube with 8 has none, the sphere with
            // 60 has one.
            EXPECT_EQ(mesh.supportMap != nullptr, mesh.hull.vertexCount > 32);
            EXPECT_EQ(mesh.collisionModel.triangleLimit() <= mesh.hull.triangleCount, true);
        }
    }
}

TEST_F(ConvexMeshTest, ACubeLoadsWithItsClosedFormMassBoxAndSphere) {
    // With side 2 the expected values are mass 8, moment 8 * 8 / 12 = 5.333 and centre (1, 1, 1).
    const float side = 2.0f;
    ConvexMesh mesh;
    ASSERT_TRUE(convexTestLoad(mesh, convexTestCook(convexTestPoints(hullTestCubeCorners(side)))));
    EXPECT_EQ(mesh.hull.vertexCount, 8u);
    ASSERT_TRUE(mesh.hasMass());
    // The mass equals the volume, which means the cooker computes with a density of 1.
    const float mass = side * side * side;
    EXPECT_NEAR(mesh.massBlock.mass, mass, 1e-4f);
    // A solid cube about its centre: m (a^2 + a^2) / 12 on the diagonal, nothing off it.
    const float moment = mass * (2.0f * side * side) / 12.0f;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(mesh.massBlock.inertia[3 * r + c], r == c ? moment : 0.0f, 1e-4f) << r << c;
        }
        // The cube has a corner at the origin, so its centre lies at half a side. The inertia
        // above is taken about this centre; about the origin the off-diagonal terms would not
        // vanish.
        EXPECT_NEAR(mesh.massBlock.centreOfMass[r], side / 2.0f, 1e-5f);
    }
    // The corners are exactly representable, so the box must match with no tolerance at all.
    EXPECT_TRUE(convexTestNear(mesh.bounds.minimum, Vector3{0, 0, 0}, 0.0f));
    EXPECT_TRUE(convexTestNear(mesh.bounds.maximum, Vector3{side, side, side}, 0.0f));
    // Half the space diagonal: 2 * 1.7320508 / 2 = 1.732 for this side.
    EXPECT_NEAR(mesh.boundingSphere.radius, side * std::sqrt(3.0f) / 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(mesh.tolerance, side * kToleranceFactor);
}

// One way to spoil a sound cube description. The change may also replace the points or point the
// description at the triangle bytes; both buffers belong to the loop that runs the row and stay
// alive until the cook returns.
struct ConvexValidationRow {
    const char* name;
    std::function<void(MeshDescription&, std::vector<Vector3>&, std::vector<uint8_t>&)> change;
};

TEST_F(ConvexMeshTest, RefusedDescriptionsReturnFalseWithoutAReport) {
    // Each row starts from the same accepted description and breaks one rule, so a refusal can be
    // traced to that rule.
    const ConvexValidationRow rows[] = {
        {"two vertices", [](MeshDescription& d, auto&, auto&) { d.vertexCount = 2; }},
        {"70,000 vertices with 16-bit indices",
         [](MeshDescription& d, std::vector<Vector3>& p, auto&) {
             // Resizing may move the storage, so the pointer has to be taken again afterwards.
             // 70,000 exceeds the 65,536 values a 16-bit index can name.
             p.resize(70000, Vector3{1, 2, 3});
             d.points = p.data();
             d.vertexCount = 70000;
             d.flags |= kMeshFlag16BitIndices;
         }},
        {"points without triangles or the hull flag", [](MeshDescription& d, auto&, auto&) { d.flags = 0; }},
        {"no points", [](MeshDescription& d, auto&, auto&) { d.points = nullptr; }},
        {"a point stride of 8", [](MeshDescription& d, auto&, auto&) { d.pointStride = 8; }},
        {"one triangle",
         [](MeshDescription& d, auto&, std::vector<uint8_t>& t) {
             // The hull flag is still set in the triangle rows, so the triangle fields are checked
             // even when the cooker would compute its own triangles. The stride of 12 is right for
             // three 32-bit indices; only the count is wrong.
             d.triangles = t.data();
             d.triangleCount = 1;
             d.triangleStride = 12;
         }},
        {"a 16-bit triangle stride of 4",
         [](MeshDescription& d, auto&, std::vector<uint8_t>& t) {
             // Three 16-bit indices need 6 bytes, so a stride of 4 would make consecutive
             // triangles overlap.
             d.triangles = t.data();
             d.triangleCount = 12;
             d.triangleStride = 4;
             d.flags |= kMeshFlag16BitIndices;
         }},
        {"a 32-bit triangle stride of 10",
         [](MeshDescription& d, auto&, std::vector<uint8_t>& t) {
             // Three 32-bit indices need 12 bytes, so 10 is too few.
             d.triangles = t.data();
             d.triangleCount = 12;
             d.triangleStride = 10;
         }},
    };
    for (const ConvexValidationRow& row : rows) {
        // Points and triangles are rebuilt for every row because a row may resize or repoint them.
        std::vector<Vector3> points = hullTestCubeCorners(1.0f);
        // Room for 12 triangles of 12 bytes, the largest layout the rows describe, so a read
        // within the stated counts stays inside the buffer.
        std::vector<uint8_t> triangles(12 * 12, 0);
        MeshDescription d = convexTestPoints(points);
        row.change(d, points, triangles);
        PhysicsByteStream stream;
        EXPECT_FALSE(cookConvexMesh(d, stream)) << row.name;
        // The refusal must come before the first byte is written, so a caller never holds half a
        // chunk.
        EXPECT_TRUE(stream.bytes.empty()) << row.name;
    }
    // Checked once after the loop: bad descriptions are signalled by the return value alone, with
    // no report from any row.
    EXPECT_TRUE(m_stream.reports.empty());
    // A sound description is refused while cooking is stopped.
    const std::vector<Vector3> points = hullTestCubeCorners(1.0f);
    EXPECT_FALSE(closePhysicsCooking()); // the last level: none remains
    PhysicsByteStream stream;
    EXPECT_FALSE(cookConvexMesh(convexTestPoints(points), stream));
    // Cooking is started again with both allocators. The same points then cook into the same
    // stream, which shows that only the stopped state caused the refusal.
    ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    setSecondaryAllocator(&m_scratch);
    EXPECT_TRUE(cookConvexMesh(convexTestPoints(points), stream));
}

TEST_F(ConvexMeshTest, OnlyHullsOfMoreThan32VerticesCarryASupportMapAndOf256NoneCook) {
    // The two sides of the limit: 32 is the last count without a map, 33 the first with one.
    for (uint32_t n : {32u, 33u}) {
        ConvexMesh mesh;
        ASSERT_TRUE(convexTestLoad(mesh, convexTestCook(convexTestPoints(convexTestSpherePoints(n, 1.0f)))));
        // If the hull dropped or merged a point, the test would no longer stand on the boundary,
        // so the count is required before the map is checked.
        ASSERT_EQ(mesh.hull.vertexCount, n);
        EXPECT_EQ(mesh.supportMap != nullptr, n == 33) << n;
    }
    const std::vector<Vector3> many = convexTestSpherePoints(256, 1.0f);
    PhysicsByteStream stream;
    EXPECT_FALSE(cookConvexMesh(convexTestPoints(many), stream));
    // A closed triangulated hull of 256 vertices has 2 * 256 - 4 = 508 triangles, so the polygon
    // limit can be met before the vertex limit. Either report is accepted, told apart by its line,
    // as both share the code.
    bool limitReported = false;
    for (const auto& r : m_stream.reports) {
        limitReported =
            limitReported || (r.code == kPhysicsErrorInternal &&
                              (r.line == kConvexTooManyPolygonsLine || r.line == kConvexTooManyVerticesLine));
    }
    EXPECT_TRUE(limitReported);
}

TEST_F(ConvexMeshTest, AHullOfSixteenBitTrianglesWithTheHullFlagCooksFromItsPoints) {
    // The description's 16-bit triangles are replaced by the hull's 32-bit ones.
    const std::vector<Vector3> points = hullTestCubeCorners(1.0f);
    // These two triangles cover a single face and enclose no volume. The 12 triangles and the mass
    // of 1 expected below can therefore only come from the computed hull.
    const uint16_t triangles[6] = {0, 1, 2, 1, 3, 2};
    MeshDescription d = convexTestPoints(points);
    d.triangles = triangles;
    d.triangleCount = 2;
    // Three 16-bit indices take exactly 6 bytes, so the description passes the stride check while
    // the 16-bit flag is set.
    d.triangleStride = 6;
    d.flags |= kMeshFlag16BitIndices;
    ConvexMesh mesh;
    ASSERT_TRUE(convexTestLoad(mesh, convexTestCook(d)));
    EXPECT_EQ(mesh.hull.vertexCount, 8u);
    EXPECT_EQ(mesh.hull.triangleCount, 12u);
    EXPECT_NEAR(mesh.massBlock.mass, 1.0f, 1e-5f);
}

// Inertia goes with mass times length squared. With the mass kept, a factor of 2 on lengths gives
// 2 * 2 = 4 on inertia. Both byte orders run, since scaling has to read and write the stored
// floats in the chunk's own order.
TEST_F(ConvexMeshTest, ScalingByTwoDoublesLengthsQuadruplesInertiaAndKeepsTheMass) {
    for (int32_t target : {kTestNativeTarget, kTestSwappedTarget}) {
        setTarget(target);
        const std::vector<uint8_t> cooked =
            convexTestCook(convexTestPoints(convexTestSpherePoints(40, 1.5f)));
        ConvexMesh before;
        ASSERT_TRUE(convexTestLoad(before, cooked));
        PhysicsByteStream input;
        input.bytes = cooked;
        PhysicsByteStream output;
        ASSERT_TRUE(scaleCookedConvexMesh(input, 2.0f, output));
        ConvexMesh after;
        ASSERT_TRUE(convexTestLoad(after, output.bytes));
        ASSERT_EQ(after.hull.vertexCount, before.hull.vertexCount);
        for (uint32_t v = 0; v < before.hull.vertexCount; ++v) {
            Vector3 doubled;
            before.hull.vertices[v].scaledInto(doubled, 2.0f);
            // Doubling a binary float only changes its exponent, so the scaled vertices must match
            // exactly and in the same order.
            EXPECT_TRUE(convexTestNear(after.hull.vertices[v], doubled, 0.0f)) << v;
        }
        EXPECT_EQ(after.bounds.maximum.x, 2.0f * before.bounds.maximum.x);
        EXPECT_EQ(after.bounds.minimum.y, 2.0f * before.bounds.minimum.y);
        EXPECT_EQ(after.boundingSphere.radius, 2.0f * before.boundingSphere.radius);
        EXPECT_EQ(after.massBlock.mass, before.massBlock.mass);
        for (int i = 0; i < 9; ++i) {
            EXPECT_FLOAT_EQ(after.massBlock.inertia[i], 4.0f * before.massBlock.inertia[i]);
        }
        // With 40 vertices the hull is above the limit of 32, so the scaled chunk must still carry
        // its support map.
        EXPECT_EQ(after.supportMap != nullptr, true);
        // The first input has already been read, so the refused factors get a new stream. Zero and
        // infinity must both fail with nothing written.
        PhysicsByteStream again;
        again.bytes = cooked;
        PhysicsByteStream refused;
        EXPECT_FALSE(scaleCookedConvexMesh(again, 0.0f, refused));
        EXPECT_FALSE(scaleCookedConvexMesh(again, std::numeric_limits<float>::infinity(), refused));
        EXPECT_TRUE(refused.bytes.empty());
    }
}

// For a side of 1e9 the mass, 1e27, still fits a float, but the moment, about 1e27 * 1e18 / 6 =
// 1.7e44, passes the limit of about 3.4e38. One overflowing moment is enough to drop the whole
// mass block.
TEST_F(ConvexMeshTest, AMassThatIsNotFiniteIsWrittenAsTheNoMassMarkerAndLoadsAsNoMass) {
    // A cube this large has moments of inertia beyond the largest float.
    const std::vector<uint8_t> cooked = convexTestCook(convexTestPoints(hullTestCubeCorners(1e9f)));
    ConvexMesh mesh;
    ASSERT_TRUE(convexTestLoad(mesh, cooked));
    EXPECT_FALSE(mesh.hasMass());
    EXPECT_EQ(mesh.massBlock.mass, kNoMassMarker);
    // The marker is the last word: nothing of the mass block follows it (8 vertices, no support map).
    float last;
    // Copied bytewise because the offset need not be aligned for a float. No swap is applied, so
    // the comparison holds for a chunk in the machine's own byte order.
    std::memcpy(&last, &cooked[cooked.size() - 4], 4);
    EXPECT_EQ(last, kNoMassMarker);
    // The marker survives another cycle: a mesh loaded without mass writes the marker again and
    // not a computed mass.
    EXPECT_EQ(convexTestRewrite(cooked), cooked);
}

// ---- damaged chunks ----

namespace {

// A cooked chunk with the places the damage rows patch. Offsets count from the start of the bytes.
// At a sub-chunk's offset the tag follows after 4 bytes, the version after 8 and the first field
// after 12.
struct ConvexImage {
    std::vector<uint8_t> bytes;
    bool swap = false;
    size_t clhl = 0, cvhl = 0, vale = 0, model = 0, kvo = 0, hbm = 0, bounds = 0, mass = 0, supm = 0,
           gaus = 0;
    // Also serves as the smallest invalid vertex index: with 40 vertices, 0 to 39 are valid and 40
    // is not.
    uint32_t vertices = 0;
};

// Finds each section by tag or by walking the sizes before it. The input must be a sound chunk
// with byte-sized valencies and a support map, because the counts read here are used without
// checks.
ConvexImage convexTestImage(std::vector<uint8_t> bytes, bool swap, uint32_t vertexCount) {
    ConvexImage image;
    image.bytes = std::move(bytes);
    image.swap = swap;
    image.vertices = vertexCount;
    image.clhl = testFindSubChunk(image.bytes, "CLHL");
    image.cvhl = testFindSubChunk(image.bytes, "CVHL");
    image.vale = testFindSubChunk(image.bytes, "VALE");
    // VALE: header, vertex count, adjacency count, largest, byte valencies, neighbour bytes.
    const uint32_t adjacency = testGet32(image.bytes, image.vale + 16, swap);
    // The 24 bytes of fixed fields are followed by one byte per vertex and one byte per neighbour,
    // so with 40 vertices the model size word lies at vale + 64 + adjacency.
    image.model = image.vale + 24 + vertexCount + adjacency;
    image.kvo = image.model + 4;
    const uint32_t modelSize = testGet32(image.bytes, image.model, swap);
    // The tree table lies inside the model section, so the search stops at that section's end. The
    // last match is kept; with no match the offset stays 0, which the test using it rules out.
    for (size_t i = image.kvo; i + 3 < image.kvo + modelSize; ++i) {
        if (std::memcmp(&image.bytes[i], "HBM", 3) == 0) {
            image.hbm = i;
        }
    }
    image.bounds = image.kvo + modelSize;
    // The bounds are eleven floats, 44 bytes: the tolerance at 0, sphere centre at 4, sphere
    // radius at 16, box minimum at 20 and box maximum at 32.
    image.mass = image.bounds + 44;
    // Searching from the mass block on keeps bytes of the earlier sections from matching the tag.
    image.supm = testFindSubChunk(image.bytes, "SUPM", image.mass);
    image.gaus = testFindSubChunk(image.bytes, "GAUS", image.mass);
    return image;
}

// One damage done to a copy of a sound image. It goes through the image, not plain bytes, so one
// row works for both byte orders and finds its offsets by name.
struct ConvexDamage {
    const char* name;
    // False for a wrong magic or tag, where the loader refuses without having to report. In that
    // case the test does not look at the reports.
    bool reported; // a code 4 report is expected
    std::function<void(ConvexImage&)> apply;
};

// Each row breaks one rule and leaves the rest of the chunk sound, so that the check for that rule
// has to catch it. Rows that need two fields changed do so to get past an earlier check.
const ConvexDamage kConvexDamages[] = {
    {"wrong magic", false, [](ConvexImage& m) { m.bytes[0] = 'X'; }},
    {"right magic, wrong tag", false, [](ConvexImage& m) { m.bytes[7] = 'X'; }},
    {"byte-order byte with bit 0 flipped", true, [](ConvexImage& m) { m.bytes[3] ^= 1; }},
    {"version 0", true, [](ConvexImage& m) { testPut32(m.bytes, 8, 0, m.swap); }},
    {"below the oldest version", true,
     [](ConvexImage& m) { testPut32(m.bytes, 8, kConvexOldestVersion - 1, m.swap); }},
    {"above the newest version", true,
     [](ConvexImage& m) { testPut32(m.bytes, 8, kConvexCookedVersion + 1, m.swap); }},
    {"container tag", true, [](ConvexImage& m) { m.bytes[m.clhl + 4] = 'X'; }},
    {"hull vertex count of all ones", true,
     [](ConvexImage& m) { testPut32(m.bytes, m.cvhl + 12, 0xFFFFFFFFu, m.swap); }},
    {"valency version 1", true, [](ConvexImage& m) { testPut32(m.bytes, m.vale + 8, 1, m.swap); }},
    {"valency vertex count of all ones", true,
     [](ConvexImage& m) { testPut32(m.bytes, m.vale + 12, 0xFFFFFFFFu, m.swap); }},
    {"valency vertex count one below the hull's", true,
     [](ConvexImage& m) { testPut32(m.bytes, m.vale + 12, m.vertices - 1, m.swap); }},
    {"valency neighbour count past the bytes left", true,
     [](ConvexImage& m) { testPut32(m.bytes, m.vale + 16, 0x40000000u, m.swap); }},
    {"a valency passing the neighbour count", true, [](ConvexImage& m) { m.bytes[m.vale + 24] += 1; }},
    {"a neighbour equal to the vertex count", true,
     [](ConvexImage& m) { m.bytes[m.vale + 24 + m.vertices] = uint8_t(m.vertices); }},
    {"a neighbour with the high bit", true, [](ConvexImage& m) { m.bytes[m.vale + 24 + m.vertices] = 0x80; }},
    {"model size of all ones", true,
     [](ConvexImage& m) { testPut32(m.bytes, m.model, 0xFFFFFFFFu, m.swap); }},
    {"model size one short", true,
     [](ConvexImage& m) { testPut32(m.bytes, m.model, testGet32(m.bytes, m.model, m.swap) - 1, m.swap); }},
    {"tree section version 0", true, [](ConvexImage& m) { testPut32(m.bytes, m.kvo + 4, 0, m.swap); }},
    {"tree table count of all ones", true,
     [](ConvexImage& m) { testPut32(m.bytes, m.hbm + 8, 0xFFFFFFFFu, m.swap); }},
    {"NaN tolerance", true,
     [](ConvexImage& m) {
         // The tolerance is the first float of the bounds.
         testPutFloat(m.bytes, m.bounds, std::numeric_limits<float>::quiet_NaN(), m.swap);
     }},
    {"infinite sphere radius", true,
     [](ConvexImage& m) {
         testPutFloat(m.bytes, m.bounds + 16, std::numeric_limits<float>::infinity(), m.swap);
     }},
    {"infinite box corner", true,
     [](ConvexImage& m) {
         // Offset 40 is the last of the eleven floats, the z of the box maximum, so the check has
         // to reach the end of the bounds.
         testPutFloat(m.bytes, m.bounds + 40, -std::numeric_limits<float>::infinity(), m.swap);
     }},
    {"NaN mass", true,
     [](ConvexImage& m) { testPutFloat(m.bytes, m.mass, std::numeric_limits<float>::quiet_NaN(), m.swap); }},
    {"negative mass other than the marker", true,
     [](ConvexImage& m) { testPutFloat(m.bytes, m.mass, -2.0f, m.swap); }},
    {"infinite inertia", true,
     [](ConvexImage& m) {
         // The first inertia entry follows the mass, which stays valid here; a good mass alone
         // must not let the block through.
         testPutFloat(m.bytes, m.mass + 4, std::numeric_limits<float>::infinity(), m.swap);
     }},
    {"support map tag", true, [](ConvexImage& m) { m.bytes[m.supm + 4] = 'X'; }},
    {"support subdivision of all ones", true,
     [](ConvexImage& m) { testPut32(m.bytes, m.gaus + 12, 0xFFFFFFFFu, m.swap); }},
    {"support subdivision whose 6 n^2 wraps 32 bits", true,
     [](ConvexImage& m) {
         // 6 * 65536 * 65536 is a multiple of 2^32, so in 32 bits the product is 0 and would agree
         // with the stored count of 0. Only a wider product or a limit on the subdivision refuses
         // it.
         testPut32(m.bytes, m.gaus + 12, 0x10000u, m.swap);
         testPut32(m.bytes, m.gaus + 16, 0u, m.swap);
     }},
    {"support sample count not 6 n^2", true,
     [](ConvexImage& m) {
         // The sound chunk has a subdivision of 16 and 6 * 16 * 16 = 1536 samples; this row stores
         // 1535.
         testPut32(m.bytes, m.gaus + 16, testGet32(m.bytes, m.gaus + 16, m.swap) - 1, m.swap);
     }},
    {"support sample count past the bytes left", true,
     [](ConvexImage& m) {
         // 6 * 100 * 100 = 60000, so the two fields agree with each other and only the comparison
         // with the bytes left can refuse them.
         testPut32(m.bytes, m.gaus + 12, 100, m.swap);
         testPut32(m.bytes, m.gaus + 16, 60000, m.swap);
     }},
    {"support index equal to the vertex count", true,
     [](ConvexImage& m) { m.bytes[m.gaus + 20] = uint8_t(m.vertices); }},
    {"support index with the high bit", true, [](ConvexImage& m) { m.bytes[m.bytes.size() - 1] = 0xF0; }},
};

} // namespace

// Holds the one check that every damaged chunk goes through, whether it comes from the local
// table, the shared rows or the cuts.
class ConvexMeshDamageTest : public CookingTestFixture {
protected:
    // Loads the bytes into a new mesh and requires failure, the empty state in every part, no
    // block left behind and no outsized request. Reports and requests are cleared first so that
    // nothing from an earlier row counts.
    void expectRefused(const std::vector<uint8_t>& damaged, bool reported, const std::string& what) {
        ConvexMesh mesh;
        m_stream.reports.clear();
        m_allocator.clearRequests();
        // Taken after the mesh is constructed and compared while it is still alive, so the failed
        // load itself has to free its blocks; the destructor cannot hide a leftover.
        const size_t live = m_allocator.liveBlocks();
        EXPECT_FALSE(convexTestLoad(mesh, damaged)) << what;
        if (reported) {
            EXPECT_GE(reportsOf(kPhysicsErrorInternal), 1u) << what;
        }
        EXPECT_EQ(mesh.hull.vertexCount, 0u) << what;
        EXPECT_EQ(mesh.hull.loadedBlock, nullptr) << what;
        EXPECT_EQ(mesh.valencies.loadedBlock, nullptr) << what;
        EXPECT_EQ(mesh.supportMap, nullptr) << what;
        EXPECT_EQ(mesh.collisionModel.tree(), nullptr) << what;
        EXPECT_EQ(mesh.massBlock.mass, kNoMassMarker) << what;
        EXPECT_EQ(m_allocator.liveBlocks(), live) << what;
        // No more than the stored bytes could describe: a hull block is at most a few bytes per stored
        // byte, plus fixed headers.
        EXPECT_LE(largestRequest(), 8 * damaged.size() + 4096) << what;
    }
};

TEST_F(ConvexMeshDamageTest, EveryDamagedChunkIsRefusedWithTheMeshReset) {
    for (int32_t target : {kTestNativeTarget, kTestSwappedTarget}) {
        setTarget(target);
        const bool swap = target == kTestSwappedTarget;
        // 40 vertices are enough for a support map, so the rows that damage it have something to
        // patch.
        const std::vector<uint8_t> good = convexTestCook(convexTestPoints(convexTestSpherePoints(40, 1.0f)));
        {
            // The undamaged chunk must load with its map, or the refusals below would prove
            // nothing.
            ConvexMesh check;
            ASSERT_TRUE(convexTestLoad(check, good));
            ASSERT_NE(check.supportMap, nullptr);
        }
        const ConvexImage image = convexTestImage(good, swap, 40);
        ASSERT_NE(image.supm, std::string::npos);
        ASSERT_NE(image.hbm, 0u);
        // The support samples end the chunk: 20 bytes of fields, then 2 * 6 * 16 * 16 = 3072
        // bytes. Matching the total size confirms the offsets, and the row that patches the
        // chunk's last byte relies on it.
        ASSERT_EQ(image.gaus + 20 + 2 * 6 * 16 * 16, good.size());
        for (const ConvexDamage& d : kConvexDamages) {
            // Every row damages its own copy, so damages do not add up.
            ConvexImage damaged = image;
            d.apply(damaged);
            expectRefused(damaged.bytes, d.reported, std::string(d.name) + (swap ? " swapped" : ""));
        }
        // The shared rows: the header, and the counts of the hull, the valencies and the model.
        CookedChunkFacts facts;
        facts.swapped = swap;
        facts.oldestVersion = kConvexOldestVersion;
        facts.newestVersion = kConvexCookedVersion;
        std::vector<CookedDamageCase> shared = cookedHeaderDamage(good, facts);
        for (auto rows : {cookedCountDamage(good, image.cvhl + 12, 12, swap, "hull vertex count"),
                          cookedCountDamage(good, image.vale + 12, 1, swap, "valency vertex count"),
                          cookedCountDamage(good, image.vale + 16, 1, swap, "valency neighbour count"),
                          cookedCountDamage(good, image.model, 1, swap, "model size"),
                          cookedNonFiniteDamage(good, image.bounds + 20, swap, "box minimum x"),
                          cookedNonFiniteDamage(good, image.mass, swap, "mass")}) {
            shared.insert(shared.end(), rows.begin(), rows.end());
        }
        for (const CookedDamageCase& c : shared) {
            // The shared rows also include values the format accepts; those must load, which
            // guards against checks that are too strict.
            if (c.loads) {
                ConvexMesh mesh;
                EXPECT_TRUE(convexTestLoad(mesh, c.bytes)) << c.name;
            } else {
                // The exceptions are matched by name, so these two strings must equal the names in
                // the shared table.
                expectRefused(c.bytes, c.name != "wrong magic" && c.name != "wrong tag",
                              c.name + (swap ? " swapped" : ""));
            }
        }
        // A byte-order byte of 0x03 reads as 0x01 and 0x02 as 0x00: only bit 0 counts.
        std::vector<uint8_t> otherBits = good;
        otherBits[3] |= 0x02;
        ConvexMesh same;
        EXPECT_TRUE(convexTestLoad(same, otherBits));
        // A cut at every byte.
        for (size_t cut = 0; cut < good.size(); ++cut) {
            // Magic and tag take the first 8 bytes. A shorter cut cannot be recognised as this
            // chunk, so no report is required; from 8 on the version or something later is missing
            // and a report is.
            expectRefused(std::vector<uint8_t>(good.begin(), good.begin() + cut), cut >= 8,
                          "cut at " + std::to_string(cut));
        }
    }
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

// Uses the hull builder directly, without cooking a whole mesh, to show that the valencies are
// made by the first write and kept for the next.
TEST_F(ConvexMeshTest, WritingAMeshHullCreatesItsValenciesOnceAndReusesThem) {
    const std::vector<Vector3> corners = hullTestCubeCorners(1.0f);
    // Each row walks round one face of the cube, so consecutive corners share an edge.
    const uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    std::vector<uint32_t> triangles;
    for (const auto& f : faces) {
        // Splits each face into a fan from its first corner: 0, 2, 6, 4 becomes 0, 2, 6 and 0, 6,
        // 4. That gives the 12 triangles passed to the build.
        triangles.insert(triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
    ConvexHullData hull;
    // The builder works on the hull through a pointer, so the hull is declared first and outlives
    // it.
    ConvexHullBuilder builder(&hull);
    ASSERT_TRUE(builder.buildFromMesh(8, corners.data(), 12, triangles.data()));
    // Building alone leaves the valencies unset; they appear only when the chunks are written.
    EXPECT_EQ(builder.valencies, nullptr);
    PhysicsByteStream first;
    ASSERT_TRUE(builder.writeHullChunks(first));
    ASSERT_NE(builder.valencies, nullptr);
    const HullValencies* made = builder.valencies;
    // Three polygon edges meet at every corner of a cube.
    for (uint32_t v = 0; v < 8; ++v) {
        // Face diagonals must not count. Corner 0 starts three fans here, so counting triangle
        // edges would give it 6 instead of 3.
        EXPECT_EQ(made->valencyRecords[v].count, 3u);
    }
    PhysicsByteStream second;
    ASSERT_TRUE(builder.writeHullChunks(second));
    // The same pointer shows reuse; equal bytes alone would also result from building the
    // valencies a second time.
    EXPECT_EQ(builder.valencies, made);
    EXPECT_EQ(first.bytes, second.bytes);
    // Offset 0 means the container opens the output, with no header of the whole mesh before it.
    EXPECT_EQ(testFindSubChunk(first.bytes, "CLHL"), 0u);
    EXPECT_LT(testFindSubChunk(first.bytes, "CVHL"), testFindSubChunk(first.bytes, "VALE"));
}

} // namespace vireo::physicssdk
