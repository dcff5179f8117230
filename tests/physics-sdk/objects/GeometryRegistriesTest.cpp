// The SDK root's shared geometry registries: a triangle mesh, convex mesh, height field, hull mesh (from a
// description and from a saved block) and cloth mesh each created, counted, found through their cores'
// owner links, walked by the convex-mesh iteration, released down to the blocks held before, and the ones
// left freed with the root; the first triangle mesh reserving 64 entries and the 65th growing the registry;
// with SDK parameter 96 at 0 every create and release refused with code 2 during a threaded step (nothing
// made, nothing released), with 96 at 1 each allowed, and the shared objects' own operations on their
// geometry (core access, reload, descriptor copy, sample rewrite) refused with code 2 during the step
// whatever 96 says and run after it; an object in use refused with code 2 and the count
// unchanged, a second release of a released object refused with code 2 (a cloth mesh silently); the hull
// description rules (64 points accepted, 65 and a point stride of 8 refused with code 1, 16-bit indices at
// stride 6 valid and 32-bit ones not); a cloth stream that does not load giving null, code 4 and nothing
// registered; the geometry upload of a connected debugger (a two-triangle mesh sends 76 bytes: the count
// word 76 and the corners of the two triangles), the objects linked under the root's group objects, a
// convex accessor for sub-part 1 warning once and still answering; the mass record of a cooked cube (the
// solid's closed form) and of an open quad (the no-mass record); and the damaged-input rows of the
// triangle, convex, cloth and hull-memory entry points (header damage, a cut at every byte, a saved hull
// block with offsets past its bytes or indices out of range), each giving null and nothing registered.
#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/LowLevelSdk.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/CookedDamageTable.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

// The length handed to simulate by runDuringThreadedStep, which starts a single step with it; the
// tests that start no step do not use it.
constexpr float kRegistryStep = 1.0f / 60.0f;

// The quad y = 0 over [0, 1] x [0, 1] as two triangles.
const std::vector<Vector3> kRegistryQuadVertices{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
// Both triangles share the diagonal 0-2 and turn the same way: (v2 - v0) x (v1 - v0) = (0, 1, 0)
// for the first and (v3 - v0) x (v2 - v0) = (0, 1, 0) for the second, so the quad faces +y. The
// debugger test compares uploaded corners in this winding, so reordering an index here changes
// what it expects.
const std::vector<uint32_t> kRegistryQuadTriangles{0, 2, 1, 0, 3, 2};

// Holds the cooked bytes in standard vectors, so they outlive the allocator and the streams that
// cooking worked with. The tests damage or load copies of them and leave these as they are.
struct RegistryCookedChunks {
    std::vector<uint8_t> quadMesh;
    std::vector<uint8_t> cubeHull;
    std::vector<uint8_t> clothGrid;
};

// Cooks the quad from 32-bit indices, hence 12 bytes per triangle. The function returns a value,
// so it can use EXPECT but not ASSERT, which needs a void function: when cooking fails the test is
// marked failed and whatever bytes were written are still returned.
std::vector<uint8_t> registryCookTriangleMesh() {
    MeshDescription d;
    d.vertexCount = static_cast<uint32_t>(kRegistryQuadVertices.size());
    d.triangleCount = static_cast<uint32_t>(kRegistryQuadTriangles.size() / 3);
    d.pointStride = sizeof(Vector3);
    d.triangleStride = 12;
    d.points = kRegistryQuadVertices.data();
    d.triangles = kRegistryQuadTriangles.data();
    PhysicsByteStream stream;
    EXPECT_TRUE(cookTriangleMesh(d, stream));
    return stream.bytes;
}

std::vector<uint8_t> registryCookCube() {
    std::vector<Vector3> corners;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so i = 5 gives (1, -1, 1) and the eight
    // values give each corner of [-1, 1]^3 once.
    for (int i = 0; i < 8; ++i) {
        corners.push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    }
    MeshDescription d;
    d.vertexCount = 8;
    d.pointStride = sizeof(Vector3);
    d.points = corners.data();
    // The description holds points and no triangles, so this flag is what asks cooking to build
    // the faces. The tests later count 12 triangles on the loaded mesh, two for each face of the
    // cube.
    d.flags = kConvexFlagComputeHull;
    PhysicsByteStream stream;
    EXPECT_TRUE(cookConvexMesh(d, stream));
    return stream.bytes;
}

// A 3 x 3 grid of cloth vertices, two triangles per cell.
std::vector<uint8_t> registryCookCloth() {
    // Vertices are pushed row by row along z, so the vertex at (x, z) has index 3 * z + x. The
    // triangle loop below relies on that order.
    std::vector<Vector3> positions;
    for (uint32_t z = 0; z < 3; ++z) {
        for (uint32_t x = 0; x < 3; ++x) {
            positions.push_back(Vector3{float(x), 0.0f, float(z)});
        }
    }
    std::vector<uint32_t> triangles;
    for (uint32_t z = 0; z < 2; ++z) {
        for (uint32_t x = 0; x < 2; ++x) {
            // The cell's lowest corner; a + 1 is its neighbour in x and a + 3 its neighbour in z.
            // The two triangles share the diagonal from a + 1 to a + 3: the cell x = 1, z = 1 has
            // a = 4 and gives (4, 7, 5) and (5, 7, 8). Four cells make eight triangles.
            const uint32_t a = 3 * z + x;
            triangles.insert(triangles.end(), {a, a + 3, a + 1, a + 1, a + 3, a + 4});
        }
    }
    ClothMeshDescription d;
    d.vertexCount = static_cast<uint32_t>(positions.size());
    d.positionStride = sizeof(Vector3);
    d.positions = positions.data();
    d.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    d.triangleStride = 12;
    d.triangles = triangles.data();
    PhysicsByteStream stream;
    EXPECT_TRUE(cookClothMesh(d, stream));
    return stream.bytes;
}

// Cooked before the root exists, on cooking's own services.
RegistryCookedChunks registryCookAll() {
    // Cooking is handed the addresses of these two locals, so it must be closed again before they
    // go out of scope.
    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    RegistryCookedChunks chunks;
    EXPECT_TRUE(initPhysicsCooking(&allocator, &stream));
    chunks.quadMesh = registryCookTriangleMesh();
    chunks.cubeHull = registryCookCube();
    chunks.clothGrid = registryCookCloth();
    // Ends cooking's use of the local allocator and stream while both still exist. The chunks
    // returned below own their bytes and do not depend on cooking staying open.
    closePhysicsCooking();
    return chunks;
}

const RegistryCookedChunks& registryChunks() {
    // A function-local static, so cooking is opened and closed once per process, on the first
    // call, and later calls return the same bytes. A test that wants other bytes has to copy a
    // chunk first, as the reference is const.
    static const RegistryCookedChunks chunks = registryCookAll();
    return chunks;
}

// A 4 x 3 grid of samples: height = row + column.
struct RegistryHeightGrid {
    // The descriptor points into this vector, so the samples must stay alive and in place while
    // the descriptor is used. A copied grid would own new samples, but its descriptor would still
    // point at those of the first one, which is why the grid is passed on by reference or shared
    // pointer.
    std::vector<uint32_t> samples;
    HeightFieldDescriptor descriptor;

    RegistryHeightGrid() {
        for (uint32_t row = 0; row < 4; ++row) {
            for (uint32_t column = 0; column < 3; ++column) {
                samples.push_back(row + column);
            }
        }
        // The stride is one 32-bit sample and rows follow one another, so row 2, column 1 is
        // sample 2 * 3 + 1 = 7 and holds 2 + 1 = 3.
        descriptor.rowCount = 4;
        descriptor.columnCount = 3;
        descriptor.sampleStride = 4;
        descriptor.samples = samples.data();
    }
    // The byte length passed along with the descriptor: 12 samples of 4 bytes, 48 in all.
    size_t bytes() const { return samples.size() * sizeof(uint32_t); }
};

// A fan of triangles (0, i, i + 1) over n points on a circle.
struct RegistryHullFan {
    std::vector<Vector3> points;
    std::vector<uint32_t> triangles;
    HullMeshDescriptor descriptor;

    // Builds the points and triangles first and takes their addresses last, since push_back and
    // insert may move the storage while the vectors grow. The points lie in the plane y = 0, so
    // the result is a flat sheet and not a closed solid.
    explicit RegistryHullFan(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            const float angle = 6.2831853f * float(i) / float(n);
            points.push_back(Vector3{std::cos(angle), 0.0f, std::sin(angle)});
        }
        // Gives n - 2 triangles: for n = 6 these are (0, 1, 2), (0, 2, 3), (0, 3, 4) and (0, 4,
        // 5). The test is written as i + 1 < n because n - 1 would wrap for n = 0; below three
        // points the loop adds nothing.
        for (uint32_t i = 1; i + 1 < n; ++i) {
            triangles.insert(triangles.end(), {0, i, i + 1});
        }
        descriptor.pointCount = n;
        descriptor.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        descriptor.pointStride = sizeof(Vector3);
        descriptor.triangleStride = 12;
        descriptor.points = points.data();
        descriptor.triangles = triangles.data();
    }
};

} // namespace

class GeometryRegistriesTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        // Called for its side effect. On the first test it opens and closes cooking, which has to
        // be over before the base class sets up the SDK root; on later tests it does nothing more.
        registryChunks();
        SdkSceneFixture::SetUp();
    }
    void TearDown() override {
        // A test that installs a debugger link keeps it on its own stack, so the link is gone by
        // now. It is taken out before the base class tears down, because releasing objects also
        // reports to an installed link.
        installObjectDebuggerLink(nullptr);
        SdkSceneFixture::TearDown();
    }

    // Like the two helpers below it, this feeds the bytes through a stream that ends with the
    // call, so the created object must not go on reading from it. Null is handed back unchanged,
    // and the tests decide whether that is expected.
    PhysicsTriangleMesh* createTriangleMesh(const std::vector<uint8_t>& bytes) {
        PhysicsByteStream stream;
        stream.bytes = bytes;
        return m_root->createTriangleMesh(stream);
    }
    PhysicsConvexMesh* createConvexMesh(const std::vector<uint8_t>& bytes) {
        PhysicsByteStream stream;
        stream.bytes = bytes;
        return m_root->createConvexMesh(stream);
    }
    PhysicsClothMesh* createClothMesh(const std::vector<uint8_t>& bytes) {
        PhysicsByteStream stream;
        stream.bytes = bytes;
        return m_root->createClothMesh(stream);
    }
    // The saved block of a built skeleton (the fan of n points).
    std::vector<uint8_t> savedHullBlock(uint32_t n) {
        // Builds a real mesh through the root, saves it and releases it again, so the hull count
        // is the same before and after. This creates and releases, so it must be called while no
        // step holds a scene's lock unless parameter 96 lets such calls through.
        RegistryHullFan fan(n);
        PhysicsHullMesh* mesh = m_root->createHullMesh(fan.descriptor);
        EXPECT_NE(mesh, nullptr);
        std::vector<uint8_t> block(mesh != nullptr ? mesh->getSavedSize() : 0);
        if (mesh != nullptr) {
            // The buffer has the size the mesh asked for, and the save must report that same
            // number of bytes. After a failed create the block stays empty, which callers check
            // before they read from it.
            EXPECT_EQ(mesh->saveToMemory(block.data(), static_cast<uint32_t>(block.size())), block.size());
            m_root->releaseHullMesh(mesh);
        }
        return block;
    }
    uint32_t totalCount() const {
        // A sum is enough to spot a refused operation that still took effect, because one table
        // row makes or releases at most one object and no second change can cancel it out.
        return m_root->getTriangleMeshCount() + m_root->getConvexMeshCount() + m_root->getHeightFieldCount() +
               m_root->getHullMeshCount() + m_root->getClothMeshCount();
    }
};

// ---- creation, listing and release ----

TEST_F(GeometryRegistriesTest, EveryKindIsListedFoundThroughItsCoreAndReleasedDownToTheBlocksBefore) {
    // Read after SetUp, so the blocks the root already holds are in the baseline and the
    // comparison at the end sees what the five objects added.
    const size_t blocksBefore = m_allocator.liveBlocks();
    PhysicsTriangleMesh* triangles = createTriangleMesh(registryChunks().quadMesh);
    PhysicsConvexMesh* convex = createConvexMesh(registryChunks().cubeHull);
    RegistryHeightGrid grid;
    PhysicsHeightField* heightField = m_root->createHeightField(grid.descriptor, grid.bytes());
    RegistryHullFan fan(6);
    PhysicsHullMesh* hull = m_root->createHullMesh(fan.descriptor);
    PhysicsClothMesh* cloth = createClothMesh(registryChunks().clothGrid);
    ASSERT_NE(triangles, nullptr);
    ASSERT_NE(convex, nullptr);
    ASSERT_NE(heightField, nullptr);
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(cloth, nullptr);

    EXPECT_EQ(m_root->getTriangleMeshCount(), 1u);
    EXPECT_EQ(m_root->getConvexMeshCount(), 1u);
    EXPECT_EQ(m_root->getHeightFieldCount(), 1u);
    EXPECT_EQ(m_root->getHullMeshCount(), 1u);
    EXPECT_EQ(m_root->getClothMeshCount(), 1u);
    // What loaded, against what was cooked.
    EXPECT_EQ(triangles->getCount(0, kMeshArrayTriangles), kRegistryQuadTriangles.size() / 3);
    // The object points at its core and the core points back. The back link is what leads from a
    // core to the public object, and each kind reaches it by its own field or getter, so each one
    // is checked separately.
    EXPECT_EQ(triangles->core->getUserMesh(), triangles);
    EXPECT_EQ(convex->getCore()->userObject, convex);
    // The second argument picks the array: 1 counts the vertices and 0 the triangles. A cube has 8
    // corners and 6 faces of two triangles, which makes 12.
    EXPECT_EQ(convex->getCount(0, 1), 8u);
    EXPECT_EQ(convex->getCount(0, 0), 12u);
    EXPECT_EQ(heightField->getCore()->getUserObject(), heightField);
    EXPECT_EQ(heightField->getRowCount(), 4u);
    // The position lies exactly on the sample at row 2, column 1, so the answer is the stored 2 +
    // 1 = 3 with nothing mixed in from its neighbours.
    EXPECT_EQ(heightField->getHeight(2.0f, 1.0f), 3.0f);
    EXPECT_EQ(hull->core->getOwner(), hull);
    EXPECT_EQ(hull->internal.skeleton->vertexCount(), 6u);
    EXPECT_EQ(hull->internal.skeleton->triangleCount(), 4u);
    // Six edges run round the rim and three diagonals leave point 0 for points 2, 3 and 4, which
    // makes 9 = 2 * 6 - 3. A skeleton that stored each shared diagonal twice would count 12.
    EXPECT_EQ(hull->internal.skeleton->edgeCount(), 5u + 4u) << "a fan of n points has 2n - 3 edges";
    EXPECT_EQ(cloth->getCore()->getState(), kClothMeshCoreLoaded);
    EXPECT_EQ(cloth->getCore()->getOwner(), cloth);
    EXPECT_EQ(cloth->getCore()->data().positions.size(), 9u);
    EXPECT_EQ(m_root->getClothMeshes()[0], cloth);

    // The walk goes begin, next until null, then finish. It is finished before the releases below
    // change the list being walked.
    ConvexMeshIterator iterator;
    m_root->beginConvexMeshIteration(iterator);
    EXPECT_EQ(iterator.next(), convex);
    EXPECT_EQ(iterator.next(), nullptr);
    iterator.finish();

    // No shape or cloth uses these objects, so their use counts are zero and each release takes
    // effect at once; one still in use would stay listed and fail both checks at the end.
    m_root->releaseTriangleMesh(triangles);
    m_root->releaseConvexMesh(convex);
    m_root->releaseHeightField(heightField);
    m_root->releaseHullMesh(hull);
    m_root->releaseClothMesh(cloth);
    EXPECT_EQ(totalCount(), 0u);
    EXPECT_EQ(m_allocator.liveBlocks(), blocksBefore);
}

TEST_F(GeometryRegistriesTest, ObjectsStillListedAreFreedWithTheRoot) {
    ASSERT_NE(createTriangleMesh(registryChunks().quadMesh), nullptr);
    ASSERT_NE(createConvexMesh(registryChunks().cubeHull), nullptr);
    RegistryHeightGrid grid;
    ASSERT_NE(m_root->createHeightField(grid.descriptor, grid.bytes()), nullptr);
    RegistryHullFan fan(5);
    ASSERT_NE(m_root->createHullMesh(fan.descriptor), nullptr);
    ASSERT_NE(createClothMesh(registryChunks().clothGrid), nullptr);
    // Five tags for the cores and five for the objects that own them. Counting by tag tells which
    // kind of block stayed behind, where a total would only say that something did.
    const int32_t tags[] = {kLowLevelTagTriangleMeshCore, kLowLevelTagConvexMeshCore,
                            kLowLevelTagHeightFieldCore,  kPhysicsTagHullCore,
                            kPhysicsTagClothMeshCore,     kPhysicsTagTriangleMeshObject,
                            kPhysicsTagConvexMeshObject,  kPhysicsTagHeightFieldObject,
                            kPhysicsTagHullMesh,          kPhysicsTagClothMesh};
    for (const int32_t tag : tags) {
        // One block per tag before the release shows that the tags are the ones these objects are
        // allocated under; without this the zeros below could come from a tag nothing uses.
        EXPECT_EQ(m_allocator.liveBlocksTagged(tag), 1u) << tag;
    }
    m_root->release();
    // The root is freed here, so the fixture's pointer is cleared to keep the teardown from
    // releasing it a second time.
    m_root = nullptr;
    for (const int32_t tag : tags) {
        EXPECT_EQ(m_allocator.liveBlocksTagged(tag), 0u) << tag;
    }
}

TEST_F(GeometryRegistriesTest, TheFirstTriangleMeshReservesSixtyFourEntriesAndTheSixtyFifthGrows) {
    std::vector<PhysicsTriangleMesh*> meshes;
    meshes.push_back(createTriangleMesh(registryChunks().quadMesh));
    ASSERT_NE(meshes.back(), nullptr);
    EXPECT_EQ(m_root->getTriangleMeshCapacity(), kGeometryRegistryFirstReserve);
    // Adds 63 more, so the list is exactly full at 64 and the capacity must not have moved yet.
    // The results are not checked inside the loop; a null among them would show up in the count of
    // 65 below.
    while (meshes.size() < kGeometryRegistryFirstReserve) {
        meshes.push_back(createTriangleMesh(registryChunks().quadMesh));
    }
    EXPECT_EQ(m_root->getTriangleMeshCapacity(), kGeometryRegistryFirstReserve);
    meshes.push_back(createTriangleMesh(registryChunks().quadMesh));
    ASSERT_NE(meshes.back(), nullptr);
    EXPECT_EQ(m_root->getTriangleMeshCount(), kGeometryRegistryFirstReserve + 1);
    // With n = 64 the new capacity is 2 * 64 + 2 = 130. The + 2 lets the same rule grow a list
    // whose capacity is zero.
    EXPECT_EQ(m_root->getTriangleMeshCapacity(), 2 * kGeometryRegistryFirstReserve + 2) << "grown to 2n + 2";
    // A set drops repeats, so equal sizes mean that 65 different objects came back and no pointer
    // was handed out twice.
    EXPECT_EQ(std::set<PhysicsTriangleMesh*>(meshes.begin(), meshes.end()).size(), meshes.size());
}

// ---- refusals ----

namespace {

// One create or release through the root: true when it made (or released) its object.
struct RegistryOperation {
    const char* name;
    // A refused row leaves its object as it was. A release row that succeeds uses up the object it
    // captured, so it must not be run again; runDuringThreadedStep builds a new table for its
    // second pass.
    std::function<bool(GeometryRegistriesTest&, SdkRoot*)> run;
};

} // namespace

// Describes the calls as table rows, so the same ones can run while a step holds the lock and
// again after it. The tables are public because each test body belongs to a class derived from
// this one and forms the member pointer through this class's name, which C++ does not allow for a
// protected member.
class GeometryRegistriesGuardTest : public GeometryRegistriesTest {
public:
    // Every create once, and every release of an object made beforehand.
    std::vector<RegistryOperation> operations() {
        // Building the table makes objects through the root, so it has to happen while nothing
        // refuses that. The create rows are only stored here and do their work when they are run.
        std::vector<RegistryOperation> out;
        out.push_back({"createTriangleMesh", [](GeometryRegistriesTest&, SdkRoot* root) {
                           const uint32_t before = root->getTriangleMeshCount();
                           PhysicsByteStream s;
                           s.bytes = registryChunks().quadMesh;
                           return root->createTriangleMesh(s) != nullptr &&
                                  root->getTriangleMeshCount() == before + 1;
                       }});
        out.push_back({"createConvexMesh", [](GeometryRegistriesTest&, SdkRoot* root) {
                           PhysicsByteStream s;
                           s.bytes = registryChunks().cubeHull;
                           return root->createConvexMesh(s) != nullptr;
                       }});
        out.push_back({"createHeightField", [](GeometryRegistriesTest&, SdkRoot* root) {
                           RegistryHeightGrid grid;
                           return root->createHeightField(grid.descriptor, grid.bytes()) != nullptr;
                       }});
        out.push_back({"createHullMesh", [](GeometryRegistriesTest&, SdkRoot* root) {
                           RegistryHullFan fan(4);
                           return root->createHullMesh(fan.descriptor) != nullptr;
                       }});
        // Saved now because making the block needs a create and a release of its own, which would
        // be refused during the step. The lambda holds a copy, so the bytes live as long as the
        // row.
        const std::vector<uint8_t> block = savedHullBlock(5);
        out.push_back({"createHullMeshFromMemory", [block](GeometryRegistriesTest&, SdkRoot* root) {
                           return root->createHullMeshFromMemory(
                                      block.data(), static_cast<uint32_t>(block.size())) != nullptr;
                       }});
        out.push_back({"createClothMesh", [](GeometryRegistriesTest&, SdkRoot* root) {
                           PhysicsByteStream s;
                           s.bytes = registryChunks().clothGrid;
                           return root->createClothMesh(s) != nullptr;
                       }});
        // One object per kind for the release rows below. They are made before the step starts;
        // with creation refused during the step there would otherwise be nothing to release.
        PhysicsTriangleMesh* triangles = createTriangleMesh(registryChunks().quadMesh);
        PhysicsConvexMesh* convex = createConvexMesh(registryChunks().cubeHull);
        RegistryHeightGrid grid;
        PhysicsHeightField* heightField = m_root->createHeightField(grid.descriptor, grid.bytes());
        RegistryHullFan fan(4);
        PhysicsHullMesh* hull = m_root->createHullMesh(fan.descriptor);
        PhysicsClothMesh* cloth = createClothMesh(registryChunks().clothGrid);
        EXPECT_TRUE(triangles && convex && heightField && hull && cloth);
        out.push_back({"releaseTriangleMesh", [triangles](GeometryRegistriesTest&, SdkRoot* root) {
                           // A release returns nothing, so success is read from the count. If the
                           // list were empty, before - 1 would wrap to 0xFFFFFFFF, the comparison
                           // would fail and the row would report that nothing was released.
                           const uint32_t before = root->getTriangleMeshCount();
                           root->releaseTriangleMesh(triangles);
                           return root->getTriangleMeshCount() == before - 1;
                       }});
        out.push_back({"releaseConvexMesh", [convex](GeometryRegistriesTest&, SdkRoot* root) {
                           const uint32_t before = root->getConvexMeshCount();
                           root->releaseConvexMesh(convex);
                           return root->getConvexMeshCount() == before - 1;
                       }});
        out.push_back({"releaseHeightField", [heightField](GeometryRegistriesTest&, SdkRoot* root) {
                           const uint32_t before = root->getHeightFieldCount();
                           root->releaseHeightField(heightField);
                           return root->getHeightFieldCount() == before - 1;
                       }});
        out.push_back({"releaseHullMesh", [hull](GeometryRegistriesTest&, SdkRoot* root) {
                           const uint32_t before = root->getHullMeshCount();
                           root->releaseHullMesh(hull);
                           return root->getHullMeshCount() == before - 1;
                       }});
        out.push_back({"releaseClothMesh", [cloth](GeometryRegistriesTest&, SdkRoot* root) {
                           const uint32_t before = root->getClothMeshCount();
                           root->releaseClothMesh(cloth);
                           return root->getClothMeshCount() == before - 1;
                       }});
        return out;
    }

    // The operations of the shared objects that lock every scene whatever parameter 96 says.
    std::vector<RegistryOperation> lockingOperations() {
        std::vector<RegistryOperation> out;
        PhysicsTriangleMesh* triangles = createTriangleMesh(registryChunks().quadMesh);
        PhysicsConvexMesh* convex = createConvexMesh(registryChunks().cubeHull);
        // Shared with the loadFromDescriptor row, which runs after this function has returned. The
        // pointer keeps the samples alive, and since the grid itself is not copied, its descriptor
        // still points at the right ones.
        auto grid = std::make_shared<RegistryHeightGrid>();
        PhysicsHeightField* heightField = m_root->createHeightField(grid->descriptor, grid->bytes());
        EXPECT_TRUE(triangles && convex && heightField);
        out.push_back(
            {"PhysicsTriangleMesh::getInternalMesh", [triangles](GeometryRegistriesTest&, SdkRoot*) {
                 // Compares with the core field instead of testing for null, so a refused call
                 // must hand back something other than the core for the row to count as refused.
                 return triangles->getInternalMesh() == triangles->core;
             }});
        out.push_back({"PhysicsTriangleMesh::reload", [triangles](GeometryRegistriesTest&, SdkRoot*) {
                           PhysicsByteStream s;
                           s.bytes = registryChunks().quadMesh;
                           return triangles->reload(s);
                       }});
        out.push_back({"PhysicsConvexMesh::copyDescriptor", [convex](GeometryRegistriesTest&, SdkRoot*) {
                           HullMeshDescriptor d;
                           // The point count is read only after the copy succeeded; a refused call
                           // leaves the && at its first operand. The cooked cube has 8 corners.
                           return convex->copyDescriptor(d) && d.pointCount == 8;
                       }});
        out.push_back({"PhysicsConvexMesh::reload", [convex](GeometryRegistriesTest&, SdkRoot*) {
                           PhysicsByteStream s;
                           s.bytes = registryChunks().cubeHull;
                           return convex->reload(s);
                       }});
        out.push_back({"PhysicsHeightField::loadFromDescriptor",
                       [heightField, grid](GeometryRegistriesTest&, SdkRoot*) {
                           return heightField->loadFromDescriptor(grid->descriptor, grid->bytes());
                       }});
        out.push_back({"PhysicsHeightField::modifySamples", [heightField](GeometryRegistriesTest&, SdkRoot*) {
                           // Rewrites a block of one row and one column at the origin. The grid
                           // holds 0 + 0 = 0 there, so reading back 9 shows that the new sample
                           // was stored and is the one the height query uses.
                           const uint32_t sample = 9;
                           return heightField->modifySamples(0, 0, 1, 1, 4, &sample) &&
                                  heightField->getHeight(0.0f, 0.0f) == 9.0f;
                       }});
        return out;
    }

    // Runs every operation of the table while the scene's step holds its write lock on the scene's own
    // thread.
    void runDuringThreadedStep(float skipGeometryLock, bool expectAllowed,
                               std::vector<RegistryOperation> (GeometryRegistriesGuardTest::*makeTable)()) {
        // Set before the step starts and kept for the rest of the test, so the second pass after
        // the step runs under the same value.
        ASSERT_TRUE(m_root->setParameter(kSdkParameterSkipGeometryLock, skipGeometryLock));
        SceneDescriptor descriptor;
        // With a thread of its own the scene lets simulate return while the step is still going,
        // which leaves the test's thread free to make the calls that should meet the lock.
        descriptor.flags = kSceneFlagOwnStepThread;
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        addSphereBody(scene->getLowLevelScene(), Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
        // Built before simulate, because the objects in the rows could not be created once the
        // step holds the lock and creation is refused.
        std::vector<RegistryOperation> table = (this->*makeTable)();
        // Holds the step inside the controller from entered until released is set. The scene keeps
        // its address, so it is detached again below before this local ends.
        HoldingStepController controller;
        scene->getLowLevelScene()->setStepController(&controller);
        scene->simulate(kRegistryStep);
        // Waits for the step thread to arrive in the controller. Without the wait the first rows
        // could run before the lock is taken and be allowed for the wrong reason.
        while (!controller.entered.load()) {
        }
        ASSERT_FALSE(scene->isWriteAvailable());
        for (const RegistryOperation& row : table) {
            const size_t reports = reportCount();
            const uint32_t count = totalCount();
            const bool done = row.run(*this, m_root);
            EXPECT_EQ(done, expectAllowed) << row.name;
            // A refusal must give exactly one report, the right code and an unchanged total. When
            // the calls are allowed, the rows themselves check what was made or released.
            if (!expectAllowed) {
                EXPECT_EQ(reportCount(), reports + 1) << row.name;
                EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation) << row.name;
                EXPECT_EQ(totalCount(), count) << row.name;
            }
        }
        // Must come before completeStep: the step thread stays in the controller until this is
        // set, so the step could not finish first.
        controller.released.store(true);
        EXPECT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
        scene->getLowLevelScene()->setStepController(nullptr);
        // Once the step is over, every one of them runs.
        for (const RegistryOperation& row : (this->*makeTable)()) {
            EXPECT_TRUE(row.run(*this, m_root)) << row.name << " after the step";
        }
    }
};

TEST_F(GeometryRegistriesGuardTest,
       WithParameterNinetySixAtZeroEveryCreateAndReleaseDuringAThreadedStepGivesCodeTwo) {
    runDuringThreadedStep(0.0f, false, &GeometryRegistriesGuardTest::operations);
}

TEST_F(GeometryRegistriesGuardTest, WithParameterNinetySixAtOneEveryCreateAndReleaseDuringAThreadedStepRuns) {
    runDuringThreadedStep(1.0f, true, &GeometryRegistriesGuardTest::operations);
}

TEST_F(GeometryRegistriesGuardTest,
       TheObjectsOperationsOnTheirGeometryGiveCodeTwoDuringAThreadedStepWhatever96Says) {
    // Run at 1, the value under which the root's creates and releases are let through, so a
    // refusal here must come from the lock the object's own operation takes.
    runDuringThreadedStep(1.0f, false, &GeometryRegistriesGuardTest::lockingOperations);
}

TEST_F(GeometryRegistriesTest, AnObjectInUseIsNotReleasedAndASecondReleaseIsRefused) {
    RegistryHeightGrid grid;
    RegistryHullFan fan(4);
    PhysicsTriangleMesh* triangles = createTriangleMesh(registryChunks().quadMesh);
    PhysicsConvexMesh* convex = createConvexMesh(registryChunks().cubeHull);
    PhysicsHeightField* heightField = m_root->createHeightField(grid.descriptor, grid.bytes());
    PhysicsHullMesh* hull = m_root->createHullMesh(fan.descriptor);
    PhysicsClothMesh* cloth = createClothMesh(registryChunks().clothGrid);
    ASSERT_TRUE(triangles && convex && heightField && hull && cloth);
    struct Row {
        const char* name;
        // A pointer to the counter, because its place differs: a cloth mesh keeps it in its
        // internal part and the other kinds keep it in the object itself.
        uint32_t* uses;
        std::function<void()> release;
        std::function<uint32_t()> count;
        bool refusesTheSecond; // a cloth mesh that is not listed is ignored silently
    };
    const Row rows[] = {
        {"triangle mesh", &triangles->referenceCount, [&] { m_root->releaseTriangleMesh(triangles); },
         [&] { return m_root->getTriangleMeshCount(); }, true},
        {"convex mesh", &convex->referenceCount, [&] { m_root->releaseConvexMesh(convex); },
         [&] { return m_root->getConvexMeshCount(); }, true},
        {"height field", &heightField->referenceCount, [&] { m_root->releaseHeightField(heightField); },
         [&] { return m_root->getHeightFieldCount(); }, true},
        {"hull mesh", &hull->referenceCount, [&] { m_root->releaseHullMesh(hull); },
         [&] { return m_root->getHullMeshCount(); }, true},
        {"cloth mesh", &cloth->internal.referenceCount, [&] { m_root->releaseClothMesh(cloth); },
         [&] { return m_root->getClothMeshCount(); }, false},
    };
    for (const Row& row : rows) {
        // A shape (or cloth) counts its use of the object.
        *row.uses = 1;
        const size_t reports = reportCount();
        // Refused while the count is 1: one report, and the object stays listed, so the same
        // pointer can be released again once the use is dropped.
        row.release();
        EXPECT_EQ(reportCount(), reports + 1) << row.name;
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation) << row.name;
        EXPECT_EQ(row.count(), 1u) << row.name;
        *row.uses = 0;
        // This one succeeds and frees the object together with the counter that row.uses points
        // at, so nothing after it may touch row.uses. The report count below stays at + 1, as a
        // release that works says nothing.
        row.release();
        EXPECT_EQ(row.count(), 0u) << row.name;
        EXPECT_EQ(reportCount(), reports + 1) << row.name;
    }
    // Released objects are no longer listed: their pointers are only compared.
    const size_t reports = reportCount();
    m_root->releaseTriangleMesh(triangles);
    m_root->releaseConvexMesh(convex);
    m_root->releaseHeightField(heightField);
    m_root->releaseHullMesh(hull);
    // One report from each of the four kinds. The cloth mesh is released after this check, so its
    // silence shows as the same figure of + 4 further down.
    EXPECT_EQ(reportCount(), reports + 4);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    m_root->releaseClothMesh(cloth);
    EXPECT_EQ(reportCount(), reports + 4) << "an unlisted cloth mesh is ignored";
}

// ---- hull meshes ----

TEST_F(GeometryRegistriesTest, HullDescriptionsAreCheckedByTheirRules) {
    // Sixty-four is the largest accepted point count, and the other rows change one part of this
    // valid description. The row with 65 raises the number alone while the array still holds 64
    // points, so the count has to be refused before the points are read.
    RegistryHullFan fan(64);
    struct Row {
        const char* name;
        std::function<void(HullMeshDescriptor&)> change;
        bool created;
    };
    const Row rows[] = {
        {"64 points", [](HullMeshDescriptor&) {}, true},
        {"65 points", [](HullMeshDescriptor& d) { d.pointCount = 65; }, false},
        {"point stride 8", [](HullMeshDescriptor& d) { d.pointStride = 8; }, false},
        {"no points", [](HullMeshDescriptor& d) { d.points = nullptr; }, false},
        {"32-bit indices at stride 6", [](HullMeshDescriptor& d) { d.triangleStride = 6; }, false},
        {"32-bit indices at stride 11", [](HullMeshDescriptor& d) { d.triangleStride = 11; }, false},
        {"no triangles, any stride",
         [](HullMeshDescriptor& d) {
             // With no triangles there is no index to step over, so a stride of 0 is accepted.
             // With 32-bit indices present a triangle takes 3 * 4 = 12 bytes, which is why strides
             // 6 and 11 are both refused.
             d.triangles = nullptr;
             d.triangleCount = 0;
             d.triangleStride = 0;
         },
         true},
    };
    for (const Row& row : rows) {
        // A new copy for each row, so one row's change does not reach the next. The copy still
        // points at the fan's own arrays.
        HullMeshDescriptor d = fan.descriptor;
        row.change(d);
        const size_t reports = reportCount();
        PhysicsHullMesh* mesh = m_root->createHullMesh(d);
        EXPECT_EQ(mesh != nullptr, row.created) << row.name;
        if (!row.created) {
            EXPECT_EQ(reportCount(), reports + 1) << row.name;
            EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter) << row.name;
        }
        // Called with null after a refused row. The reports are compared before this line and read
        // afresh for the next row, so nothing said here can upset a later check.
        m_root->releaseHullMesh(mesh);
    }
    EXPECT_EQ(m_root->getHullMeshCount(), 0u);
}

TEST(HullMeshDescriptorTest, SixteenBitIndicesNeedAStrideOfSixAndThirtyTwoBitOnesTwelve) {
    // A single point and a single triangle back counts of up to 65536, so isValid must judge the
    // fields without reading the arrays. It also accepts 0xFFFF points, which shows that the limit
    // of 64 belongs to createHullMesh and not to the description.
    const Vector3 point{};
    const uint16_t triangle[3] = {0, 0, 0};
    struct Row {
        uint32_t flags;
        uint32_t pointCount;
        uint32_t triangleStride;
        bool valid;
    };
    // Three 16-bit indices need 3 * 2 = 6 bytes and three 32-bit ones 12, so 5 and 6 are the first
    // strides too short. The point limit for 16-bit indices lies between 65535 and 65536 and does
    // not apply to 32-bit ones.
    const Row rows[] = {
        {kHullMeshIndices16, 3, 6, true},
        {kHullMeshIndices16, 3, 5, false},
        {0, 3, 6, false},
        {0, 3, 12, true},
        {kHullMeshIndices16, 0xFFFF, 6, true},
        {kHullMeshIndices16, 0x10000, 6, false},
        {0, 0x10000, 12, true},
    };
    for (const Row& row : rows) {
        HullMeshDescriptor d;
        d.pointCount = row.pointCount;
        d.pointStride = 12;
        d.points = &point;
        d.triangles = triangle;
        d.triangleCount = 1;
        d.triangleStride = row.triangleStride;
        d.flags = row.flags;
        EXPECT_EQ(d.isValid(), row.valid) << row.flags << " " << row.pointCount << " " << row.triangleStride;
    }
}

TEST_F(GeometryRegistriesTest, ASavedHullBlockLoadsBackTheSameSkeleton) {
    // The mesh that was saved is already released when the block comes back, so the count of 1
    // below belongs to the loaded mesh.
    const std::vector<uint8_t> block = savedHullBlock(7);
    ASSERT_FALSE(block.empty());
    PhysicsHullMesh* mesh =
        m_root->createHullMeshFromMemory(block.data(), static_cast<uint32_t>(block.size()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(m_root->getHullMeshCount(), 1u);
    HullMeshDescriptor exported;
    // Returns the number of triangles, 7 - 2 = 5, and fills the descriptor with pointers to the
    // points, which are then read at the stride it gives.
    EXPECT_EQ(mesh->exportTriangles(exported), 5u);
    EXPECT_EQ(exported.pointCount, 7u);
    RegistryHullFan fan(7);
    for (uint32_t i = 0; i < exported.pointCount; ++i) {
        const auto* p = reinterpret_cast<const Vector3*>(static_cast<const uint8_t*>(exported.points) +
                                                         i * exported.pointStride);
        // Compared bit for bit and in order: the block stores the floats themselves, so saving and
        // loading must neither round a coordinate nor move a point. The new fan computes the same
        // values again from the same formula.
        EXPECT_EQ(std::memcmp(p, &fan.points[i], sizeof(Vector3)), 0) << i;
    }
    const size_t reports = reportCount();
    // A null pointer with a size and a real block with size 0 are refused separately, with one
    // report each, and the mesh loaded above stays listed.
    EXPECT_EQ(m_root->createHullMeshFromMemory(nullptr, 16), nullptr);
    EXPECT_EQ(m_root->createHullMeshFromMemory(block.data(), 0), nullptr);
    EXPECT_EQ(reportCount(), reports + 2);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(m_root->getHullMeshCount(), 1u);
}

// ---- cloth meshes ----

TEST_F(GeometryRegistriesTest, AClothStreamThatDoesNotLoadGivesNullCodeFourAndNothingRegistered) {
    const size_t blocks = m_allocator.liveBlocks();
    std::vector<uint8_t> damaged = registryChunks().clothGrid;
    // Half a chunk keeps its header and loses data, so loading fails after it has begun. Equal
    // block counts at the end show that what had been allocated by then was given back.
    damaged.resize(damaged.size() / 2);
    const size_t reports = reportCount();
    EXPECT_EQ(createClothMesh(damaged), nullptr);
    // More than one report is allowed, since the reader may name its own trouble first; the last
    // one has to be code 4.
    EXPECT_GT(reportCount(), reports);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInternal);
    EXPECT_EQ(m_root->getClothMeshCount(), 0u);
    EXPECT_EQ(m_allocator.liveBlocks(), blocks);
    // A stream of another chunk kind is refused the same way.
    EXPECT_EQ(createClothMesh(registryChunks().quadMesh), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInternal);
    EXPECT_EQ(m_root->getClothMeshCount(), 0u);
}

TEST_F(GeometryRegistriesTest, TheMassRecordIsTheCookedSolidsAndAMeshWithoutOneAnswersTheNoMassRecord) {
    PhysicsConvexMesh* convex = createConvexMesh(registryChunks().cubeHull);
    PhysicsTriangleMesh* quad = createTriangleMesh(registryChunks().quadMesh);
    ASSERT_TRUE(convex && quad);
    float mass = 0.0f;
    Matrix3x3 inertia;
    // Starts away from the expected answer, as does the mass, so a call that wrote nothing would
    // fail the checks.
    Vector3 centre{1, 1, 1};
    // The cube [-1, 1]^3 at unit density: mass 8, inertia 8 (2^2 + 2^2) / 12 about each axis.
    convex->getMassInformation(mass, inertia, centre);
    EXPECT_NEAR(mass, 8.0f, 1e-4f);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The formula gives 8 * (4 + 4) / 12 = 64 / 12 = 16 / 3 on the diagonal. The products
            // of inertia vanish because the cube is symmetric about its centre.
            EXPECT_NEAR(inertia.at(row, column), row == column ? 16.0f / 3.0f : 0.0f, 1e-4f) << row << column;
        }
    }
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.z, 0.0f, 1e-6f);
    // An open quad encloses no volume.
    quad->getMassInformation(mass, inertia, centre);
    // A negative mass marks a mesh that has no mass record. The variables still hold the cube's
    // answer, so the identity matrix checked below must have been written by this call; entries 0,
    // 4 and 8 are its diagonal.
    EXPECT_LT(mass, 0.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(inertia.m[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(centre.x + centre.y + centre.z, 0.0f);
}

// ---- the debugger ----

TEST_F(GeometryRegistriesTest, AConnectedDebuggerGetsEachObjectUnderItsGroupAndTheMeshTriangles) {
    // Installed before anything is created, because the objects are announced, linked and uploaded
    // during their creation.
    RecordingDebuggerLink link;
    installObjectDebuggerLink(&link);
    PhysicsTriangleMesh* mesh = createTriangleMesh(registryChunks().quadMesh);
    ASSERT_NE(mesh, nullptr);
    // The group objects are known to the debugger by the root's address plus a small offset: 1 for
    // triangle meshes, 2 for height fields and 3 for convex meshes. These addresses are compared
    // as identities and not read.
    const auto* rootBytes = reinterpret_cast<const uint8_t*>(m_root);
    // Finds the first recorded call of that name that mentions the object in either place, since
    // attachObject carries the group as identity and the object as other. A result should be used
    // before the next SDK call, which may add to link.calls and invalidate it.
    auto find = [&](const char* operation, const void* identity) {
        return std::find_if(link.calls.begin(), link.calls.end(), [&](const RecordingDebuggerLink::Call& c) {
            return c.operation == operation && (c.identity == identity || c.other == identity);
        });
    };
    auto announced = find("createObject", mesh);
    ASSERT_NE(announced, link.calls.end());
    EXPECT_EQ(announced->typeCode, kMeshDebugKind);
    auto linked = find("attachObject", mesh);
    ASSERT_NE(linked, link.calls.end());
    EXPECT_EQ(linked->identity, rootBytes + 1);
    auto upload = find("sendBuffer", mesh);
    ASSERT_NE(upload, link.calls.end());
    // A count word of 4 bytes and two triangles of 3 corners * 3 floats * 4 bytes = 36 each: 4 +
    // 72 = 76. An ASSERT, because the copies below read that far.
    ASSERT_EQ(upload->bytes.size(), 76u);
    uint32_t count = 0;
    std::memcpy(&count, upload->bytes.data(), 4);
    EXPECT_EQ(count, 76u);
    // Each uploaded triangle is one of the quad's, its corners in their winding from some corner.
    std::set<std::array<float, 9>> expected;
    for (uint32_t t = 0; t < 2; ++t) {
        // Each triangle is entered from its three starting corners, so (0, 2, 1) is accepted as
        // (2, 1, 0) or (1, 0, 2) too. The reverse order (0, 1, 2) is missing from the set, so an
        // upload that flipped the winding would fail.
        for (uint32_t start = 0; start < 3; ++start) {
            std::array<float, 9> corners{};
            for (uint32_t j = 0; j < 3; ++j) {
                const Vector3& v = kRegistryQuadVertices[kRegistryQuadTriangles[3 * t + (start + j) % 3]];
                corners[3 * j] = v.x;
                corners[3 * j + 1] = v.y;
                corners[3 * j + 2] = v.z;
            }
            expected.insert(corners);
        }
    }
    std::set<std::array<float, 9>> seen;
    for (uint32_t t = 0; t < 2; ++t) {
        std::array<float, 9> corners{};
        // Skips the count word, so the triangles start at bytes 4 and 40 and the second ends at
        // 76.
        std::memcpy(corners.data(), upload->bytes.data() + 4 + 36 * t, 36);
        EXPECT_EQ(expected.count(corners), 1u) << "triangle " << t;
        seen.insert(corners);
    }
    // Two different entries, so the upload did not send the same nine floats twice.
    EXPECT_EQ(seen.size(), 2u);

    PhysicsConvexMesh* convex = createConvexMesh(registryChunks().cubeHull);
    RegistryHeightGrid grid;
    PhysicsHeightField* heightField = m_root->createHeightField(grid.descriptor, grid.bytes());
    ASSERT_TRUE(convex && heightField);
    EXPECT_EQ(find("attachObject", convex)->identity, rootBytes + 3);
    EXPECT_EQ(find("attachObject", heightField)->identity, rootBytes + 2);
    EXPECT_EQ(find("createObject", heightField)->typeCode, kHeightFieldDebugKind);
    EXPECT_EQ(find("sendBuffer", heightField), link.calls.end()) << "height fields upload nothing";
    auto convexUpload = find("sendBuffer", convex);
    ASSERT_NE(convexUpload, link.calls.end());
    // The same layout as for the triangle mesh, with 12 triangles: 4 + 36 * 12 = 436 bytes.
    EXPECT_EQ(convexUpload->bytes.size(), 4u + 36u * convex->getCount(0, 0));
    m_root->releaseTriangleMesh(mesh);
    // The mesh is gone here, so its pointer serves only as the identity to look for among the
    // recorded calls.
    EXPECT_NE(find("removeObject", mesh), link.calls.end());
}

TEST_F(GeometryRegistriesTest, AnAccessorAskedForSubPartOneWarnsOnceAndStillAnswers) {
    PhysicsConvexMesh* convex = createConvexMesh(registryChunks().cubeHull);
    PhysicsTriangleMesh* triangles = createTriangleMesh(registryChunks().quadMesh);
    ASSERT_TRUE(convex && triangles);
    size_t reports = reportCount();
    // These meshes have a single part, number 0. A request for part 1 is answered with a count of
    // 0 and a warning, and the checks on part 0 show that a correct request adds no report.
    EXPECT_EQ(convex->getCount(1, 0), 0u);
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
    EXPECT_EQ(convex->getCount(0, 0), 12u);
    EXPECT_EQ(reportCount(), reports + 1) << "part 0 does not warn";
    reports = reportCount();
    EXPECT_EQ(triangles->getCount(1, kMeshArrayTriangles), 0u);
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
}

// ---- damaged input through the entry points ----

namespace {

// The header rows and a cut at every byte of a cooked chunk.
std::vector<CookedDamageCase> registryStreamDamage(const std::vector<uint8_t>& good, uint32_t oldest,
                                                   uint32_t newest) {
    // The version range is the caller's, since each kind of chunk has its own oldest and newest
    // version that its reader accepts; the header rows are built against it.
    CookedChunkFacts facts;
    facts.oldestVersion = oldest;
    facts.newestVersion = newest;
    std::vector<CookedDamageCase> cases = cookedHeaderDamage(good, facts);
    std::vector<size_t> everyByte;
    // Runs from 0, where nothing is left, to one byte short of the end. The full size is left out
    // because that cut would be the good chunk itself.
    for (size_t b = 0; b < good.size(); ++b) {
        everyByte.push_back(b);
    }
    // Moved and not copied, because there is one case per byte of the chunk and each case holds
    // its own bytes.
    for (CookedDamageCase& c : cookedCuts(good, everyByte)) {
        cases.push_back(std::move(c));
    }
    return cases;
}

} // namespace

TEST_F(GeometryRegistriesTest, DamagedCookedStreamsGiveNullAndRegisterNothing) {
    struct Entry {
        const char* name;
        std::vector<uint8_t> good;
        uint32_t oldest;
        uint32_t newest;
        // The three kinds share no type here, so objects travel as void pointers. Each row's
        // release must cast back to the type its own create returned.
        std::function<void*(const std::vector<uint8_t>&)> create;
        std::function<void(void*)> release;
        std::function<uint32_t()> count;
    };
    const Entry entries[] = {
        {"triangle mesh", registryChunks().quadMesh, kMeshOldestCookedVersion, kMeshCookedVersion,
         [&](const std::vector<uint8_t>& b) -> void* { return createTriangleMesh(b); },
         [&](void* o) { m_root->releaseTriangleMesh(static_cast<PhysicsTriangleMesh*>(o)); },
         [&] { return m_root->getTriangleMeshCount(); }},
        {"convex mesh", registryChunks().cubeHull, kConvexOldestVersion, kConvexCookedVersion,
         [&](const std::vector<uint8_t>& b) -> void* { return createConvexMesh(b); },
         [&](void* o) { m_root->releaseConvexMesh(static_cast<PhysicsConvexMesh*>(o)); },
         [&] { return m_root->getConvexMeshCount(); }},
        {"cloth mesh", registryChunks().clothGrid, kClothOldestChunkVersion, kClothChunkVersion,
         [&](const std::vector<uint8_t>& b) -> void* { return createClothMesh(b); },
         [&](void* o) { m_root->releaseClothMesh(static_cast<PhysicsClothMesh*>(o)); },
         [&] { return m_root->getClothMeshCount(); }},
    };
    for (const Entry& entry : entries) {
        const size_t blocks = m_allocator.liveBlocks();
        // Some rows are expected to load. Their objects are kept to the end of the table, so the
        // count climbs by one for each and a refused row that was registered anyway would stand
        // out.
        std::vector<void*> loaded;
        for (const CookedDamageCase& c : registryStreamDamage(entry.good, entry.oldest, entry.newest)) {
            const uint32_t before = entry.count();
            const size_t reports = reportCount();
            void* made = entry.create(c.bytes);
            // The damage table says for each row whether the chunk should still load, so this
            // fails both for damage that was accepted and for a valid variant that was refused.
            EXPECT_EQ(made != nullptr, c.loads) << entry.name << ": " << c.name;
            EXPECT_EQ(entry.count(), before + (made != nullptr ? 1 : 0)) << entry.name << ": " << c.name;
            // Every refused stream is reported, ending with code 4, also a wrong magic or tag and a stream
            // too short to hold them, which the chunk readers take for another kind of chunk.
            if (made == nullptr) {
                EXPECT_GT(reportCount(), reports) << entry.name << ": " << c.name << " is reported";
                EXPECT_EQ(lastReportCode(), kPhysicsErrorInternal) << entry.name << ": " << c.name;
            }
            if (made != nullptr) {
                loaded.push_back(made);
            }
        }
        // Once the accepted rows are released, the refused ones have left no block behind.
        EXPECT_EQ(entry.count(), loaded.size()) << entry.name;
        for (void* object : loaded) {
            entry.release(object);
        }
        EXPECT_EQ(entry.count(), 0u) << entry.name;
        EXPECT_EQ(m_allocator.liveBlocks(), blocks) << entry.name;
        // Loads the undamaged chunk after all the refusals, to show that they left the registry
        // and the reader able to work.
        void* good = entry.create(entry.good);
        EXPECT_NE(good, nullptr) << entry.name << ": the good chunk still loads";
        entry.release(good);
    }
}

TEST_F(GeometryRegistriesTest, DamagedSavedHullBlocksGiveNullAndRegisterNothing) {
    const std::vector<uint8_t> good = savedHullBlock(5);
    // Checked first because the two offsets are read from the first 8 bytes.
    ASSERT_GE(good.size(), 8u);
    uint32_t edgeAt = 0;
    uint32_t vertexAt = 0;
    std::memcpy(&edgeAt, good.data(), 4);
    std::memcpy(&vertexAt, good.data() + 4, 4);
    // The block is two offsets followed by one area, and the offsets count from the start of that
    // area, byte 8. Triangles come first, edges lie from edgeAt to vertexAt and vertices from
    // there to the end, so dividing each span by the record size gives the counts: 5 vertices and
    // 2 * 5 - 3 = 7 edges for this fan.
    const uint32_t areaBytes = static_cast<uint32_t>(good.size()) - 8;
    const uint32_t vertexCount = (areaBytes - vertexAt) / kSkeletonVertexBytes;
    const uint32_t edgeCount = (vertexAt - edgeAt) / kSkeletonEdgeBytes;
    std::vector<CookedDamageCase> cases;
    std::vector<size_t> boundaries{0, 4, 8};
    // Cuts at each 4-byte step through the area, so they fall inside records as well as between
    // them. The last is 4 bytes short of the end, and the cut at 0 leaves an empty block.
    for (uint32_t at = 0; at < areaBytes; at += 4) {
        boundaries.push_back(8 + at);
    }
    cases = cookedCuts(good, boundaries);
    // This puts the edges one record beyond the vertices, so vertexAt - edgeAt would be negative
    // and wrap to a huge unsigned edge count if the order of the offsets were not checked. The
    // next row does the same to the vertex count.
    cases.push_back(
        cookedWithU32(good, 0, vertexAt + kSkeletonEdgeBytes, false, "edge offset past the vertices"));
    cases.push_back(
        cookedWithU32(good, 4, areaBytes + kSkeletonVertexBytes, false, "vertex offset past the bytes"));
    // Adding the 8 header bytes to this offset in 32 bits wraps to 7, back inside the block, so
    // the offset has to be checked before it is added to anything.
    cases.push_back(cookedWithU32(good, 0, 0xFFFFFFFFu, false, "edge offset all ones"));
    // One byte past the edge offset is less than a whole edge record, so the span between the two
    // offsets is not a multiple of the record size.
    cases.push_back(cookedWithU32(good, 4, edgeAt + 1, false, "vertex offset inside an edge"));
    // The first edge's first vertex equal to the vertex count, and its second past it.
    const size_t firstEdge = 8 + edgeAt;
    cases.push_back(
        cookedWithU32(good, firstEdge + 12, vertexCount, false, "edge vertex equal to the count"));
    cases.push_back(cookedWithU32(good, firstEdge + 16, 255, false, "edge vertex 255"));
    // The first triangle's first edge reference past the edges.
    cases.push_back(cookedWithU32(good, 8 + 16, edgeCount, false, "edge reference equal to the count"));
    const size_t blocks = m_allocator.liveBlocks();
    // None of these rows may load, so null is expected without looking at the row's own verdict.
    // The hull count is compared with 0 because savedHullBlock has released the mesh it saved
    // from.
    for (const CookedDamageCase& c : cases) {
        EXPECT_EQ(m_root->createHullMeshFromMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
                  nullptr)
            << c.name;
        EXPECT_EQ(m_root->getHullMeshCount(), 0u) << c.name;
    }
    EXPECT_EQ(m_allocator.liveBlocks(), blocks);
    // The unchanged block still loads after the refusals. The mesh is left listed and is freed
    // with the root.
    EXPECT_NE(m_root->createHullMeshFromMemory(good.data(), static_cast<uint32_t>(good.size())), nullptr);
}

} // namespace vireo::physicssdk
