// The geometry mirror's regions and meshes over a source scene, a client and region callbacks of the
// test's own: the triangle buffer (a fixed one of 6 vertices takes two triangles and flags the third, a
// growable one takes them all); a mesh copy of a 3,000-triangle mesh holds every triangle, is built once
// per source, and a refused heightfield copy leaves nothing; regions shared by callback and minimum corner
// (reference counts, release), a region mesh of the triangles in the box (3,000 wanted: one warning and
// 2,730 built), no mesh for an empty box, kind-5 clients receiving mesh sources whole, the group and flag
// tests, spare meshes reused and freed 100 at a time, the shape filter's table, and the velocity exchange;
// mirrored actors: a mesh entering a region gets a client actor whose shape is a copy of all 3,000 of its
// triangles, a shape leaving during the step changes nothing until the queue is processed, a refused
// client actor leaves no record, and a source that falls asleep is followed two more steps; removal: a
// removed source actor takes its mirrored actor, record and queued notifications (kind-5 callbacks told of
// its shapes with an empty box), a released source shape takes only its own client shape, pruning releases
// what the shape filter now refuses; change refresh: actor changes by their bits (the reset only with
// another, the solver setting for kind 1 only) and shape changes (a moved or resized source shape); a
// kind-1 client's mesh triangles inside a region are switched on, last first, past a refused one; a
// kind-4 client gets each static mesh and heightfield in a region as a shape of its own, once; an actor of
// several shapes is mirrored as a compound whose parts go one by one, or all with it; the region operations
// are timed in their zones of the profiler; bounds proxies follow an awake source per client, go while it
// sleeps and go with a removed source; client objects shared by use count, made only of the types they can
// be made of, following their source and going with it; the velocity exchange over every mirrored body
// (clients of kind 1 aside) and client object; a removed callback taking its mirrored actors and their mesh
// uses; kind-4 entries going once shapeless, other entries with their last use; a released region taking
// the notifications queued for its placeholder; a placeholder noted on a found region of one reference
// only; client objects released with their source shape or the mesh data they are made over.
#include "physics-sdk/objects/GeometryMirror.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/SceneProfileZones.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Three world-space corners. It stays an aggregate so that mirrorTestRow can fill it from a nested
// brace list, and the sinks receive its corners one by one in this order.
struct MirrorTestTriangle {
    Vector3 v[3];
};

// The arguments are the whole minimum corner first, then the whole maximum corner, not pairs per
// axis. Nothing sorts them here, so the caller keeps each minimum at or below its maximum.
MinMaxBox mirrorTestBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    MinMaxBox box;
    box.set(x0, y0, z0, x1, y1, z1);
    return box;
}

// Growing from the empty box lets the first corner set both ends, so no false origin enters the
// bounds. A row triangle i at height y gets [i, i + 0.5] along x, a zero thickness at y, and [0,
// 0.5] along z; a query box must therefore span y to meet it.
MinMaxBox mirrorTestBoundsOf(const MirrorTestTriangle& t) {
    MinMaxBox box;
    box.clearToEmpty();
    for (const Vector3& v : t.v) {
        box.includePoint(v);
    }
    return box;
}

// n small triangles in a row along x from x = 0, one unit apart, at height y.
std::vector<MirrorTestTriangle> mirrorTestRow(uint32_t n, float y) {
    std::vector<MirrorTestTriangle> out;
    for (uint32_t i = 0; i < n; ++i) {
        // Whole numbers up to the few thousand used here are exact in a float, as are their
        // halves, which is why the tests can compare these coordinates with plain equality.
        const float x = float(i);
        // The legs are 0.5 long while the step is 1, so half a unit stays free between neighbours.
        // A box along x from i - 0.1 to i + 0.6 therefore meets triangle i alone: i - 1 ends at i
        // - 0.5, and i + 1 starts at i + 1.
        out.push_back({{Vector3(x, y, 0.0f), Vector3(x + 0.5f, y, 0.0f), Vector3(x, y, 0.5f)}});
    }
    return out;
}

// A source shape whose answers come straight from public fields, so a test can change one between
// two steps and see what the mirror makes of it. Its triangles are already in world space; pose
// and radius are separate values that do not move or resize them.
class FakeSourceShape final : public MirrorSourceShape {
public:
    FakeSourceShape(uint32_t shapeType, std::vector<MirrorTestTriangle> tris)
        : kind(shapeType), triangles(std::move(tris)) {}
    uint32_t type() const override { return kind; }
    uint32_t shapeFlags() const override { return flags; }
    uint32_t mirrorFlags() const override { return mirror; }
    uint16_t collisionGroup() const override { return group; }
    const uint32_t* groupsMask() const override { return mask; }
    bool actorQueryEight() const override { return queryEight; }
    // The object's own address stands for its mesh data, so two separate fakes never share data.
    // Wrapping one fake in two ActorShape objects is how a test gets two shapes over the same
    // data.
    const void* meshData() const override { return this; }
    void getWorldBounds(MinMaxBox& out) const override {
        out.clearToEmpty();
        for (const MirrorTestTriangle& t : triangles) {
            out.include(mirrorTestBoundsOf(t));
        }
    }
    // Selection is by each triangle's bounds, not by its exact surface. A matching triangle is
    // offered whatever the sink did with the one before, so a buffer that has filled up still sees
    // the surplus. The call is counted, which lets a test prove that a client's path asked for no
    // triangles.
    void queryWorldTriangles(const MinMaxBox& box, MirrorTriangleSink& sink) const override {
        ++queries;
        for (const MirrorTestTriangle& t : triangles) {
            if (MinMaxBox::overlaps(mirrorTestBoundsOf(t), box)) {
                sink.addTriangle(t.v[0], t.v[1], t.v[2]);
            }
        }
    }
    // Hands over the whole mesh without a box and leaves the query count alone, so queries tells
    // only of box queries.
    void allWorldTriangles(MirrorTriangleSink& sink) const override {
        for (const MirrorTestTriangle& t : triangles) {
            sink.addTriangle(t.v[0], t.v[1], t.v[2]);
        }
    }

    void getLocalPose(Matrix3x4& out) const override { out = pose; }
    // Only the radius is written. That makes it a marker: a descriptor holding this shape's radius
    // went through describeKind, and one whose radius is still 0 did not.
    void describeKind(MirrorShapeDescriptor& out) const override { out.radius = radius; }

    uint32_t kind;
    std::vector<MirrorTestTriangle> triangles;
    Matrix3x4 pose = Matrix3x4().initOptionalIdentity(1);
    float radius = 0.5f;
    uint32_t flags = 0;
    uint32_t mirror = 0;
    uint16_t group = 0;
    const uint32_t* mask = nullptr;
    bool queryEight = false;
    // Mutable because the query that counts itself is const in the interface.
    mutable int queries = 0;
};

// A scene that is a plain list of borrowed shapes. It deletes none of them, so a test that adds
// shapes of its own has to clear the list, or be done with the mirror, before those shapes go out
// of scope.
class FakeSourceScene final : public MirrorSourceScene {
public:
    uint32_t gatherCount() const override { return shapes.empty() ? 0u : 1u; }
    // The high count less the low one is the number of shapes: with three shapes they are 8 and 5.
    // Neither count is the number of shapes by itself.
    uint32_t shapeCountHigh() const override { return uint32_t(shapes.size()) + 5; }
    uint32_t shapeCountLow() const override { return 5; }
    // Results come in the order in which shapes were added, which the tests rely on when they
    // index what a callback was handed. Past the capacity matching shapes are dropped without a
    // sign, so the answer never exceeds it. The last argument, unnamed, plays no part in the
    // selection.
    uint32_t overlapBox(const MinMaxBox& box, uint32_t capacity, MirrorSourceShape** out,
                        const uint32_t*) override {
        uint32_t n = 0;
        for (MirrorSourceShape* shape : shapes) {
            MinMaxBox bounds;
            shape->getWorldBounds(bounds);
            if (n < capacity && MinMaxBox::overlaps(bounds, box)) {
                out[n++] = shape;
            }
        }
        return n;
    }
    // Only the ordered pair (3, 4) is refused; (4, 3) collides. Tests that expect a refusal give
    // the callback group 3 and the shape group 4, so they also fix the argument order: callback
    // first, shape second.
    bool groupsCollide(uint16_t a, uint16_t b) const override { return !(a == 3 && b == 4); }
    // The null check on the shape's mask comes first and ends the test, so the callback's mask is
    // not read for an unmasked shape. A callback whose own mask is null works for that reason, as
    // long as the shapes it meets have none. Only the first word counts: 0x2 against 0x1 shares no
    // bit and fails.
    bool groupsMaskPasses(const uint32_t* callbackMask, const uint32_t* shapeMask) const override {
        return shapeMask == nullptr || (callbackMask[0] & shapeMask[0]) != 0;
    }
    // Handles count up from 1, so 0 is never given out, and the counter is at the same time the
    // number of placeholders made so far. Releases are counted apart, without checking which
    // handle came back.
    uint32_t createPlaceholder(const MinMaxBox&) override { return ++placeholders; }
    void releasePlaceholder(uint32_t) override { ++releasedPlaceholders; }
    uint32_t flags() const override { return sceneFlags; }

    std::vector<MirrorSourceShape*> shapes;
    uint32_t placeholders = 0;
    uint32_t releasedPlaceholders = 0;
    uint32_t sceneFlags = 0;
};

// A client shape that records each refresh and deletes itself on release. The release count lives
// in the client that made it, because nothing in the shape can be read afterwards.
class FakeClientShape final : public MirrorClientShape {
public:
    explicit FakeClientShape(int* releasedCounter) : released(releasedCounter) {}
    // One past the compound's type, so code that branches on the type does not take this shape for
    // a compound and look for parts in it.
    uint32_t type() const override { return kMirrorShapeCompound + 1; }
    void refresh(uint32_t changes, const MirrorShapeDescriptor& descriptor) override {
        refreshes.push_back(changes);
        last = descriptor;
    }
    std::vector<uint32_t> refreshes;
    MirrorShapeDescriptor last;
    // The shape leaves its compound's part list before it is deleted, which is what allows the
    // compound to check that its parts went first. The list belongs to the compound, so the
    // compound has to be alive at this moment, and the shape must still be in the list for the
    // erase to be valid.
    void release() override {
        ++*released;
        if (compoundParts != nullptr) {
            compoundParts->erase(std::find(compoundParts->begin(), compoundParts->end(), this));
        }
        delete this;
    }
    int* released;
    // The parts of the compound the shape belongs to, if any.
    std::vector<MirrorClientShape*>* compoundParts = nullptr;
};

// A client actor's compound: the shapes the actor makes after it are its parts.
class CompoundClientShape final : public MirrorClientShape {
public:
    // The holder is the address of the making actor's compound field. The shape keeps it so that
    // its release can clear that field.
    CompoundClientShape(int* releasedCounter, CompoundClientShape** holder)
        : released(releasedCounter), m_holder(holder) {}
    uint32_t type() const override { return kMirrorShapeCompound; }
    uint32_t partCount() const override { return uint32_t(parts.size()); }
    MirrorClientShape* partAt(uint32_t i) const override { return parts[i]; }
    // The order of release is part of the contract: parts first, compound last, since each part
    // reaches into this object's list when it goes. Clearing the holder stops the actor from
    // adding later shapes to a compound that has been deleted.
    void release() override {
        EXPECT_TRUE(parts.empty()) << "a compound released before its parts";
        ++*released;
        *m_holder = nullptr;
        delete this;
    }
    std::vector<MirrorClientShape*> parts;
    int* released;

private:
    CompoundClientShape** m_holder;
};

// A client mesh: the triangles it was built from.
struct FakeClientMesh {
    // Three consecutive entries per triangle, so corner k of triangle i is at 3 * i + k.
    std::vector<Vector3> vertices;
    uint32_t triangleCount;
};

// A client's bounds proxy: the bounds it was last given and its source actor.
struct FakeProxy {
    MinMaxBox bounds;
    MirrorSourceActor* source;
};

// The client owns the meshes and proxies it hands out as opaque pointers, and keeps them in lists
// so that a release of something it did not make is reported as a test failure. Switches let a
// test make it refuse meshes or shapes, and the counters survive what they count.
class FakeClient final : public MirrorClient {
public:
    explicit FakeClient(uint32_t clientKind) : m_kind(clientKind) {}
    // Frees what was not handed back. These deletions do not touch the release counters, so the
    // counters speak only of what the mirror released itself.
    ~FakeClient() override {
        for (FakeClientMesh* mesh : live) {
            delete mesh;
        }
        for (FakeProxy* proxy : proxies) {
            delete proxy;
        }
    }
    void* createBoundsProxy(const MinMaxBox& bounds, MirrorSourceActor* source) override {
        proxies.push_back(new FakeProxy{bounds, source});
        return proxies.back();
    }
    void updateBoundsProxy(void* proxy, const MinMaxBox& bounds) override {
        static_cast<FakeProxy*>(proxy)->bounds = bounds;
    }
    // The fatal assertion matters here: it leaves the function before the end iterator could be
    // dereferenced and erased. Removing the entry also means that a second release of the same
    // proxy is caught.
    void releaseBoundsProxy(void* proxy) override {
        auto at = std::find(proxies.begin(), proxies.end(), static_cast<FakeProxy*>(proxy));
        ASSERT_NE(at, proxies.end()) << "released a proxy the client did not make";
        delete *at;
        proxies.erase(at);
    }
    uint32_t kind() const override { return m_kind; }
    uint32_t flagByte() const override { return firstMode ? 1u : 0u; }
    // The request is recorded before the refusal is decided, so descriptors tells how often the
    // client was asked, not how many shapes it made.
    MirrorClientShape* createShape(const MirrorShapeDescriptor& descriptor) override {
        descriptors.push_back(descriptor);
        shapeMeshes.push_back(descriptor.clientMesh);
        return refuseShapes ? nullptr : new FakeClientShape(&releasedShapes);
    }
    // A refused build is counted too, so builds is the number of attempts. The corners are copied,
    // three per triangle, so the mesh does not depend on the caller's buffer after the call.
    void* buildMesh(const Vector3* vertices, uint32_t triangleCount, const MinMaxBox&, MirrorRegion*,
                    const MinMaxBox*, MirrorRegionCallback*, uint32_t) override {
        ++builds;
        if (refuse) {
            return nullptr;
        }
        auto* mesh =
            new FakeClientMesh{std::vector<Vector3>(vertices, vertices + 3 * triangleCount), triangleCount};
        live.push_back(mesh);
        return mesh;
    }
    // The counter goes up before the search, and the mesh leaves the live list when found. A
    // second release of the same mesh therefore finds nothing and fails the test instead of
    // deleting twice.
    void releaseMesh(void* mesh) override {
        ++releasedMeshes;
        for (size_t i = 0; i < live.size(); ++i) {
            if (live[i] == mesh) {
                delete live[i];
                live.erase(live.begin() + long(i));
                return;
            }
        }
        ADD_FAILURE() << "released a mesh the client did not build";
    }

    uint32_t m_kind;
    bool firstMode = false;
    bool refuse = false;
    bool refuseShapes = false;
    int builds = 0;
    int releasedMeshes = 0;
    int releasedShapes = 0;
    std::vector<MirrorShapeDescriptor> descriptors;
    std::vector<void*> shapeMeshes;
    std::vector<FakeClientMesh*> live;
    std::vector<FakeProxy*> proxies;
};

// A region callback that writes down what it is given. Shapes made by the client and source shapes
// handed over whole go to separate lists, on arrival and on removal, so a test can tell which way
// a shape took.
class FakeCallback final : public MirrorRegionCallback {
public:
    FakeCallback(uint32_t callbackKind, MirrorClient* owner) : m_kind(callbackKind), m_client(owner) {}
    uint32_t kind() const override { return m_kind; }
    MirrorClient* client() const override { return m_client; }
    uint16_t collisionGroup() const override { return group; }
    const uint32_t* groupsMask() const override { return mask; }
    bool acceptsMesh(void*) const override { return true; }
    void receiveShape(MirrorClientShape* shape, MirrorRegion*) override { received.push_back(shape); }
    void receiveSourceShape(MirrorSourceShape* shape, const MinMaxBox&) override { handed.push_back(shape); }
    // An empty box has its minimum above its maximum. The flag can only fall: one removal with a
    // real box makes it false for good. It is also true when nothing was removed, so a test has to
    // check the number of removals beside it.
    void removeShape(MirrorClientShape* shape, const MinMaxBox& box) override {
        removedShapes.push_back(shape);
        removalBoxesEmpty &= box.minimum.x > box.maximum.x;
    }
    void removeSourceShape(MirrorSourceShape* shape, const MinMaxBox& box) override {
        removedSources.push_back(shape);
        removalBoxesEmpty &= box.minimum.x > box.maximum.x;
    }

    uint32_t m_kind;
    MirrorClient* m_client;
    uint16_t group = 0;
    const uint32_t* mask = nullptr;
    std::vector<MirrorClientShape*> received;
    std::vector<MirrorSourceShape*> handed;
    std::vector<MirrorClientShape*> removedShapes;
    std::vector<MirrorSourceShape*> removedSources;
    bool removalBoxesEmpty = true;
};

// The common ground of the tests: services, a scene, one client of kind 2 and one callback of kind
// 1. The mirror is created after all of these and destroyed before them, because it hands its
// shapes and meshes back to the client as it goes.
class GeometryMirrorTest : public testing::Test {
protected:
    // The services have to exist before the mirror is made and outlive it. The fatal assertion
    // ends the set-up if they could not be created, before the mirror is constructed.
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        m_mirror = std::make_unique<GeometryMirror>();
        m_mirror->setSourceScene(&m_scene);
    }
    // The order is fixed: the mirror goes while the scene, client and services are still there,
    // then the services, and only then are the allocator's blocks counted. Counted any earlier,
    // blocks still in rightful use would look like leaks. Each test using this fixture is thereby
    // a leak test as well.
    void TearDown() override {
        m_mirror.reset();
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    // The reference stays good after further calls. When the vector grows it moves the owning
    // pointers, not the shapes they point to.
    FakeSourceShape& addSource(uint32_t type, std::vector<MirrorTestTriangle> triangles) {
        m_sources.push_back(std::make_unique<FakeSourceShape>(type, std::move(triangles)));
        m_scene.shapes.push_back(m_sources.back().get());
        return *m_sources.back();
    }
    // Counts the reports with the warning code alone; an invalid operation, for example, does not
    // show up here.
    size_t warnings() const {
        size_t n = 0;
        for (const auto& r : m_stream.reports) {
            n += r.code == kPhysicsErrorWarning ? 1 : 0;
        }
        return n;
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    FakeSourceScene m_scene;
    std::vector<std::unique_ptr<FakeSourceShape>> m_sources;
    FakeClient m_client{2};
    FakeCallback m_callback{1, &m_client};
    std::unique_ptr<GeometryMirror> m_mirror;
};

// Six vertices are room for exactly two triangles. The overflow flag rises with the first refused
// triangle and not when the buffer becomes full, which is why it is tested both before and after
// the third.
TEST_F(GeometryMirrorTest, AFixedBufferOfSixVerticesTakesTwoTrianglesAndAGrowableOneTakesThemAll) {
    const std::vector<MirrorTestTriangle> row = mirrorTestRow(3000, 0.0f);
    TriangleBuffer fixed;
    ASSERT_TRUE(fixed.reserve(6));
    EXPECT_TRUE(fixed.addTriangle(row[0].v[0], row[0].v[1], row[0].v[2]));
    EXPECT_TRUE(fixed.addTriangle(row[1].v[0], row[1].v[1], row[1].v[2]));
    EXPECT_FALSE(fixed.overflowed());
    EXPECT_FALSE(fixed.addTriangle(row[2].v[0], row[2].v[1], row[2].v[2]));
    EXPECT_TRUE(fixed.overflowed());
    // The refused triangle must leave no trace. The vertex count stays at 2 x 3 = 6, and the
    // bounds end at 1 + 0.5 = 1.5; had the third triangle been included before it was refused,
    // they would end at 2.5.
    EXPECT_EQ(fixed.usedCount(), 6u);
    EXPECT_EQ(fixed.bounds().maximum.x, 1.5f);
    TriangleBuffer growable(true);
    ASSERT_TRUE(growable.reserve(6));
    for (const MirrorTestTriangle& t : row) {
        EXPECT_TRUE(growable.addTriangle(t.v[0], t.v[1], t.v[2]));
    }
    EXPECT_FALSE(growable.overflowed());
    ASSERT_EQ(growable.triangleCount(), 3000u);
    // Index 3 * 2999 + 1 = 8998 is the second corner of the last triangle, at x = 2999.5. Starting
    // from room for six vertices, this shows that growth kept the order and position of what was
    // added.
    EXPECT_EQ(growable.vertices()[3 * 2999 + 1].x, row[2999].v[1].x);
    EXPECT_EQ(growable.bounds().maximum.x, 2999.5f);
}

TEST_F(GeometryMirrorTest, AMeshCopyOfAThreeThousandTriangleMeshHoldsEveryTriangle) {
    FakeSourceShape& source = addSource(kMirrorShapeTriangleMesh, mirrorTestRow(3000, 1.0f));
    MirrorRegion* region = m_mirror->addRegion(&m_callback, mirrorTestBox(-1, -1, -1, 1, 1, 1), 0);
    ASSERT_NE(region, nullptr);
    // Adding the region may have built a region mesh of its own, so the count is taken after it.
    // The two requests for a copy below must then add exactly one build between them.
    const int buildsBefore = m_client.builds;
    // The region's box covers only the start of the row, yet the copy holds the entire mesh: it is
    // made from all the source's triangles and does not depend on the region's box.
    MirrorMesh* copy = m_mirror->meshCopyOfTriangleMesh(&source, region);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, kMirrorMeshTriangleCopy);
    // Making a copy takes no use of it. A use is counted when a mirrored shape is made over the
    // copy, so a copy that was merely asked for stands at zero.
    EXPECT_EQ(copy->useCount, 0u);
    const auto* mesh = static_cast<const FakeClientMesh*>(copy->clientMesh);
    ASSERT_EQ(mesh->triangleCount, 3000u);
    for (uint32_t i = 0; i < 3000; ++i) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(mesh->vertices[3 * i + k].x, source.triangles[i].v[k].x) << i;
            ASSERT_EQ(mesh->vertices[3 * i + k].z, source.triangles[i].v[k].z) << i;
        }
    }
    // The mesh is larger than a region's fixed buffer could take, so the lack of a warning shows
    // that copies do not go through that limit.
    EXPECT_EQ(warnings(), 0u);
    // The same source answers the same copy without building again.
    EXPECT_EQ(m_mirror->meshCopyOfTriangleMesh(&source, region), copy);
    EXPECT_EQ(m_client.builds, buildsBefore + 1);
}

TEST_F(GeometryMirrorTest, AHeightfieldCopyTakesItsTrianglesAndARefusedOneLeavesNothing) {
    FakeSourceShape& field = addSource(kMirrorShapeHeightfield, mirrorTestRow(4000, 0.0f));
    MirrorRegion* region = m_mirror->addRegion(&m_callback, mirrorTestBox(-1, -1, -1, 1, 1, 1), 0);
    // Taken after the region was added, so a mesh built for the region is already in the number
    // and only the copy can change it.
    const uint32_t inUse = m_mirror->meshesInUseCount();
    // The client answers null to the build. The entry prepared for the copy must then be gone from
    // the list in use, and the refusal must not be remembered: the same request succeeds once the
    // client builds again.
    m_client.refuse = true;
    EXPECT_EQ(m_mirror->meshCopyOfHeightfield(&field, region), nullptr);
    EXPECT_EQ(m_mirror->meshesInUseCount(), inUse);
    m_client.refuse = false;
    MirrorMesh* copy = m_mirror->meshCopyOfHeightfield(&field, region);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, kMirrorMeshHeightfieldCopy);
    EXPECT_EQ(static_cast<const FakeClientMesh*>(copy->clientMesh)->triangleCount, 4000u);
}

// A region is found by its callback and the minimum corner of its box; the maximum corner takes no
// part. Two requests differing only there share one region, which lives until it has been released
// as often as it was added.
TEST_F(GeometryMirrorTest, ARegionOfTheSameCallbackAndMinimumCornerIsSharedUntilBothReleases) {
    addSource(kMirrorShapeTriangleMesh, mirrorTestRow(10, 0.0f));
    const MinMaxBox box = mirrorTestBox(-1, -1, -1, 4, 1, 1);
    MirrorRegion* first = m_mirror->addRegion(&m_callback, box, 11);
    ASSERT_NE(first, nullptr);
    MirrorRegion* second = m_mirror->addRegion(&m_callback, mirrorTestBox(-1, -1, -1, 9, 9, 9), 22);
    EXPECT_EQ(second, first);
    // The second request raises the count to 2 and replaces the user word, 11 by 22. It hands no
    // shape to the callback again, as the single entry in received shows further down.
    EXPECT_EQ(first->referenceCount, 2u);
    EXPECT_EQ(first->userWord, 22u);
    EXPECT_EQ(m_mirror->findRegion(&m_callback, mirrorTestBox(-1, -1, -1, 0, 0, 0), nullptr), first);
    // Another callback's region of the same box is a region of its own.
    FakeCallback other(1, &m_client);
    MirrorRegion* third = m_mirror->addRegion(&other, box, 0);
    EXPECT_NE(third, first);
    ASSERT_EQ(m_callback.received.size(), 1u);
    // One client shape for each distinct region: the shared one and the other callback's. The
    // second request for the shared region added none.
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 2u);
    // The first release takes the count from 2 to 1, and neither the region nor its client shape
    // may go. The second one ends both, while the other callback's region at the same corner
    // stays.
    m_mirror->releaseRegion(&m_callback, box);
    EXPECT_EQ(m_mirror->findRegion(&m_callback, box, nullptr), first);
    EXPECT_EQ(m_client.releasedShapes, 0);
    m_mirror->releaseRegion(&m_callback, box);
    EXPECT_EQ(m_mirror->findRegion(&m_callback, box, nullptr), nullptr);
    EXPECT_EQ(m_client.releasedShapes, 1);
    EXPECT_EQ(m_mirror->findRegion(&other, box, nullptr), third);
    // Releasing it again is an invalid operation.
    m_mirror->releaseRegion(&m_callback, box);
    // The list is checked for being non-empty with a fatal assertion because back() on an empty
    // vector is undefined.
    ASSERT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInvalidOperation);
}

TEST_F(GeometryMirrorTest, ARegionMeshHoldsTheTrianglesInItsBox) {
    addSource(kMirrorShapeTriangleMesh, mirrorTestRow(50, 0.0f));
    // Triangle 9 ends at 9.5, short of 9.9, and triangle 21 starts beyond 20.1. That leaves 10 to
    // 20, eleven triangles; the loop below derives the same number from the bounds.
    MirrorRegion* region = m_mirror->addRegion(&m_callback, mirrorTestBox(9.9f, -1, -1, 20.1f, 1, 1), 0);
    ASSERT_NE(region, nullptr);
    ASSERT_NE(region->mesh, nullptr);
    EXPECT_EQ(region->mesh->kind, kMirrorMeshRegion);
    EXPECT_EQ(region->mesh->useCount, 1u);
    // The triangles whose bounds [i, i + 0.5] along x meet the box's [9.9, 20.1].
    uint32_t expected = 0;
    for (uint32_t i = 0; i < 50; ++i) {
        expected += (float(i) + 0.5f >= 9.9f && float(i) <= 20.1f) ? 1 : 0;
    }
    EXPECT_EQ(static_cast<const FakeClientMesh*>(region->mesh->clientMesh)->triangleCount, expected);
    // The region's mesh reaches the client a second time as the mesh of one client shape. Both
    // must be the same object, since the shape is made over the region's mesh and not over a copy
    // of it.
    ASSERT_EQ(m_client.shapeMeshes.size(), 1u);
    EXPECT_EQ(m_client.shapeMeshes[0], region->mesh->clientMesh);
}

TEST_F(GeometryMirrorTest, AnEmptyBoxGetsNoRegionMesh) {
    addSource(kMirrorShapeTriangleMesh, mirrorTestRow(5, 0.0f));
    MirrorRegion* region = m_mirror->addRegion(&m_callback, mirrorTestBox(100, 100, 100, 101, 101, 101), 0);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->mesh, nullptr);
    // Populating again answers false because the box still meets no source. A region as such is
    // still made for an empty box; it just has no mesh, and the client is never asked to build
    // one.
    EXPECT_FALSE(m_mirror->populateRegion(region));
    EXPECT_EQ(m_client.builds, 0);
}

TEST_F(GeometryMirrorTest, ARegionMeshOfThreeThousandTrianglesWarnsOnceAndKeepsWhatFits) {
    addSource(kMirrorShapeTriangleMesh, mirrorTestRow(3000, 0.0f));
    // The box spans the entire row, so all 3,000 triangles are offered to the region's buffer. The
    // 270 beyond its 2,730 are turned away, but the overflow is reported once for the region and
    // not once for each of them.
    MirrorRegion* region = m_mirror->addRegion(&m_callback, mirrorTestBox(-1, -1, -1, 3001, 1, 1), 0);
    ASSERT_NE(region->mesh, nullptr);
    EXPECT_EQ(static_cast<const FakeClientMesh*>(region->mesh->clientMesh)->triangleCount,
              kMirrorRegionBufferVertices / 3);
    EXPECT_EQ(warnings(), 1u);
}

// For this kind of client the mesh and heightfield sources go to receiveSourceShape as they are.
// No triangle query is made, nothing is built, and the region keeps no mesh. The order of handed
// is the order in which the sources were added to the scene.
TEST_F(GeometryMirrorTest, AKindFiveClientReceivesMeshSourcesWholeAndGathersNoTriangles) {
    FakeClient client(5);
    FakeCallback callback(1, &client);
    FakeSourceShape& mesh = addSource(kMirrorShapeTriangleMesh, mirrorTestRow(5, 0.0f));
    FakeSourceShape& field = addSource(kMirrorShapeHeightfield, mirrorTestRow(5, 0.0f));
    MirrorRegion* region = m_mirror->addRegion(&callback, mirrorTestBox(-1, -1, -1, 10, 1, 1), 0);
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(callback.handed.size(), 2u);
    EXPECT_EQ(callback.handed[0], &mesh);
    EXPECT_EQ(callback.handed[1], &field);
    EXPECT_EQ(mesh.queries, 0);
    EXPECT_EQ(region->mesh, nullptr);
    EXPECT_EQ(client.builds, 0);
}

TEST_F(GeometryMirrorTest, GroupsFlagsAndConvexKindsDecideWhichShapesAreGathered) {
    // The callback carries 0x2. A shape with 0x1 shares no bit with it and fails the scene's mask
    // test, while a shape without a mask passes whatever the callback has.
    const uint32_t callbackMask[4] = {0x2, 0, 0, 0};
    const uint32_t missMask[4] = {0x1, 0, 0, 0};
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t flags;
        uint16_t group;
        const uint32_t* mask;
        bool queryEight;
        uint32_t callbackKind;
        bool gathered;
    };
    const Case cases[] = {
        {"plain mesh", kMirrorShapeTriangleMesh, 0, 0, nullptr, false, 1, true},
        {"groups that do not collide", kMirrorShapeTriangleMesh, 0, 4, nullptr, false, 1, false},
        {"a groups mask that fails", kMirrorShapeTriangleMesh, 0, 0, missMask, false, 1, false},
        {"a never-gathered flag", kMirrorShapeTriangleMesh, 0x10, 0, nullptr, false, 1, false},
        {"heightfield", kMirrorShapeHeightfield, 0, 0, nullptr, false, 1, true},
        {"convex, callback kind 1", kMirrorShapeConvex, 0, 0, nullptr, false, 1, false},
        {"convex, callback kind 2", kMirrorShapeConvex, 0, 0, nullptr, false, 2, true},
        {"convex, callback kind 3", kMirrorShapeConvex, 0, 0, nullptr, false, 3, true},
        {"convex with flag 0x400", kMirrorShapeConvex, kMirrorShapeFlagNoConvexGather, 0, nullptr, false, 2,
         false},
        {"mesh with flag 0x400, callback kind 1", kMirrorShapeTriangleMesh, kMirrorShapeFlagNoConvexGather, 0,
         nullptr, false, 1, true},
        {"convex whose actor answers query 8", kMirrorShapeConvex, 0, 0, nullptr, true, 3, false},
        {"box", kMirrorShapeBox, 0, 0, nullptr, false, 2, false},
    };
    // Each case gets a scene, client and mirror of its own holding a single shape, so whether the
    // region has a mesh depends on that shape alone. The callback's group and mask are set before
    // the region is added, because the gathering happens during that call.
    for (const Case& c : cases) {
        FakeSourceScene scene;
        FakeSourceShape shape(c.type, mirrorTestRow(3, 0.0f));
        shape.flags = c.flags;
        shape.group = c.group;
        shape.mask = c.mask;
        shape.queryEight = c.queryEight;
        scene.shapes.push_back(&shape);
        FakeClient client(2);
        FakeCallback callback(c.callbackKind, &client);
        // The mirror goes first, releasing its shapes while the client is still there.
        GeometryMirror mirror;
        mirror.setSourceScene(&scene);
        callback.group = 3;
        callback.mask = callbackMask;
        MirrorRegion* region = mirror.addRegion(&callback, mirrorTestBox(-1, -1, -1, 5, 1, 1), 0);
        ASSERT_NE(region, nullptr) << c.name;
        EXPECT_EQ(region->mesh != nullptr, c.gathered) << c.name;
    }
}

TEST_F(GeometryMirrorTest, TheShapeFilterFollowsTheClientKindAndMode) {
    struct Case {
        uint32_t mirrorFlags;
        uint32_t clientKind;
        bool firstMode;
        bool passes;
    };
    // The table amounts to one rule per kind. Kind 0 is refused by 0x2 in its first mode and by
    // 0x1 otherwise; kind 1 by 0x8 or 0x4 in the same way; kind 2 by 0x20 or 0x80 in its first
    // mode and by 0x10 or 0x40 otherwise. Bits belonging to another kind or mode have no effect,
    // and kind 3 passes even with 0xFF.
    const Case cases[] = {
        {0, 0, false, true},     {0, 1, true, true},      {0, 2, false, true},    {0xFF, 3, false, true},
        {0x2, 0, true, false},   {0x2, 0, false, true},   {0x1, 0, false, false}, {0x1, 0, true, true},
        {0x8, 1, true, false},   {0x4, 1, false, false},  {0x4, 1, true, true},   {0x8, 1, false, true},
        {0x20, 2, true, false},  {0x10, 2, false, false}, {0x10, 2, true, true},  {0x80, 2, true, false},
        {0x40, 2, false, false}, {0x40, 2, true, true},   {0x20, 2, false, true}, {0x1, 2, false, true},
    };
    FakeSourceShape shape(kMirrorShapeBox, {});
    for (const Case& c : cases) {
        FakeClient client(c.clientKind);
        client.firstMode = c.firstMode;
        shape.mirror = c.mirrorFlags;
        EXPECT_EQ(m_mirror->shapePassesFilter(shape, client), c.passes)
            << c.mirrorFlags << " " << c.clientKind << " " << c.firstMode;
    }
}

TEST_F(GeometryMirrorTest, ARegionMeshNoRegionHoldsBecomesSpareIsReusedAndSpareOnesGoAHundredAtATime) {
    addSource(kMirrorShapeTriangleMesh, mirrorTestRow(300, 0.0f));
    // This box meets triangle 0 alone, which ends at 0.5 before the box ends at 0.6.
    const MinMaxBox box = mirrorTestBox(-0.1f, -1, -1, 0.6f, 1, 1);
    m_mirror->addRegion(&m_callback, box, 0);
    m_mirror->releaseRegion(&m_callback, box);
    // Releasing the region takes the mesh's last use but does not move it. It stays in the list in
    // use until the next step sorts out the unused ones, so two checks around a step are needed to
    // see it become spare.
    EXPECT_EQ(m_mirror->meshesInUseCount(), 1u);
    m_mirror->beforeStep();
    EXPECT_TRUE(m_mirror->isStepping());
    m_mirror->afterStep();
    EXPECT_EQ(m_mirror->meshesInUseCount(), 0u);
    EXPECT_EQ(m_mirror->spareMeshCount(), 1u);
    // The region comes back: its spare mesh is taken, nothing is built.
    const int builds = m_client.builds;
    MirrorRegion* again = m_mirror->addRegion(&m_callback, box, 0);
    EXPECT_EQ(m_client.builds, builds);
    ASSERT_NE(again->mesh, nullptr);
    EXPECT_EQ(again->mesh->useCount, 1u);
    EXPECT_EQ(m_mirror->spareMeshCount(), 0u);
    // 250 meshes built ahead, one per triangle's box, then freed 100, 100 and 50 at a time.
    for (uint32_t i = 1; i <= 250; ++i) {
        ASSERT_TRUE(m_mirror->prebuildRegionMesh(
            &m_client, &m_callback, mirrorTestBox(float(i) - 0.1f, -1, -1, float(i) + 0.6f, 1, 1)));
    }
    EXPECT_EQ(m_mirror->spareMeshCount(), 250u);
    // This is the box of i = 1 once more. A spare mesh for it exists already, so the call succeeds
    // without building a second one and the count stays at 250.
    EXPECT_TRUE(
        m_mirror->prebuildRegionMesh(&m_client, &m_callback, mirrorTestBox(0.9f, -1, -1, 1.6f, 1, 1)));
    EXPECT_EQ(m_mirror->spareMeshCount(), 250u);
    // At most a hundred go per call: 250 becomes 150, then 50, and the last call takes the
    // remaining 50. A call that finds nothing to release answers false, so a caller can loop until
    // then.
    const uint32_t expectedLeft[] = {150, 50, 0};
    for (uint32_t left : expectedLeft) {
        EXPECT_TRUE(m_mirror->releaseSpareMeshes(&m_client));
        EXPECT_EQ(m_mirror->spareMeshCount(), left);
    }
    EXPECT_FALSE(m_mirror->releaseSpareMeshes(&m_client));
    // 251 meshes were built in all, the first of them for the region that came back. That region
    // still uses its mesh, so it is not spare and only the 250 built ahead are released.
    EXPECT_EQ(m_client.releasedMeshes, 250);
}

TEST_F(GeometryMirrorTest, APlaceholderRegionTakesItsKindFromTheCallbackAndReleasesItWithTheRegion) {
    addSource(kMirrorShapeTriangleMesh, mirrorTestRow(3, 0.0f));
    const uint32_t callbackKinds[] = {2, 1, 4, 7};
    // Read in pairs with the array above: callback kind 2 gives placeholder kind 1, kind 1 gives
    // 3, kind 4 gives 5, and a kind without a mapping, here 7, gives 0.
    const uint32_t placeholderKinds[] = {1, 3, 5, 0};
    for (int i = 0; i < 4; ++i) {
        FakeCallback callback(callbackKinds[i], &m_client);
        const MinMaxBox box = mirrorTestBox(-1, -1, -1, 2, 1, 1);
        MirrorRegion* region = m_mirror->addRegionWithPlaceholder(&callback, box, 0);
        ASSERT_NE(region, nullptr);
        ASSERT_NE(region->placeholder, nullptr);
        EXPECT_EQ(region->placeholder->kind, placeholderKinds[i]);
        EXPECT_EQ(region->placeholder->region, region);
        EXPECT_EQ(m_mirror->placeholderCount(), 1u);
        // The callback lives for one pass of the loop only, while the mirror lives on, so its
        // region has to go here. The scene's placeholder goes with the region.
        m_mirror->releaseRegion(&callback, box);
        EXPECT_EQ(m_mirror->placeholderCount(), 0u);
    }
    EXPECT_EQ(m_scene.releasedPlaceholders, 4u);
}

TEST_F(GeometryMirrorTest, ANotedRegionOfOneReferenceGetsOnePlaceholderAndASharedOrUnknownOneNone) {
    addSource(kMirrorShapeTriangleMesh, mirrorTestRow(3, 0.0f));
    const MinMaxBox box = mirrorTestBox(-1, -1, -1, 2, 1, 1);
    // No region of this callback exists yet. The answer is null and nothing is created, which the
    // scene's count of one placeholder further down confirms.
    EXPECT_EQ(m_mirror->notePlaceholder(&m_callback, box), nullptr);
    MirrorRegion* region = m_mirror->addRegion(&m_callback, box, 0);
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(region->placeholder, nullptr);
    // Found with one reference and no placeholder: one is made, of the callback kind's placeholder kind (1
    // gives 3), and a second note keeps it.
    MirrorPlaceholder* placeholder = m_mirror->notePlaceholder(&m_callback, box);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(region->placeholder, placeholder);
    EXPECT_EQ(placeholder->region, region);
    EXPECT_EQ(placeholder->kind, 3u);
    // The box differs in its maximum corner only, so it finds the same region. The placeholder
    // already noted is returned, and the scene is not asked for a second one.
    EXPECT_EQ(m_mirror->notePlaceholder(&m_callback, mirrorTestBox(-1, -1, -1, 5, 5, 5)), placeholder);
    EXPECT_EQ(m_mirror->placeholderCount(), 1u);
    EXPECT_EQ(m_scene.placeholders, 1u);
    m_mirror->releaseRegion(&m_callback, box);
    EXPECT_EQ(m_mirror->placeholderCount(), 0u);
    EXPECT_EQ(m_scene.releasedPlaceholders, 1u);
    // A region of two references gets none.
    FakeCallback other(2, &m_client);
    MirrorRegion* shared = m_mirror->addRegion(&other, box, 0);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(m_mirror->addRegion(&other, box, 0), shared);
    EXPECT_EQ(m_mirror->notePlaceholder(&other, box), nullptr);
    EXPECT_EQ(shared->placeholder, nullptr);
    EXPECT_EQ(m_mirror->placeholderCount(), 0u);
    // The region has two references, so it takes two releases to end it before the local callback
    // goes out of scope.
    m_mirror->releaseRegion(&other, box);
    m_mirror->releaseRegion(&other, box);
}

// A body whose velocity is given by fields. Velocity changes are summed apart from the velocity
// itself, so a test reads exactly what was handed over, even after several exchanges.
class FakeBody final : public MirrorBodyAccess {
public:
    Vector3 linearVelocity() const override { return linear; }
    Vector3 angularVelocity() const override { return angular; }
    void setLinearVelocity(const Vector3& v) override { linear = v; }
    void setAngularVelocity(const Vector3& v) override { angular = v; }
    // Adds to the change fields only; linear and angular stay as they were. A body that should
    // have received nothing is recognised by a change that is still zero.
    void addVelocityChange(const Vector3& l, const Vector3& a) override {
        linearChange.addInPlace(l);
        angularChange.addInPlace(a);
    }
    bool isKinematic() const override { return kinematic; }
    float sleepLinearVelocity() const override { return 0.5f; }
    float sleepAngularVelocity() const override { return 0.5f; }
    void wake() override { ++wakes; }

    Vector3 linear{0.0f, 0.0f, 0.0f};
    Vector3 angular{0.0f, 0.0f, 0.0f};
    Vector3 linearChange{0.0f, 0.0f, 0.0f};
    Vector3 angularChange{0.0f, 0.0f, 0.0f};
    bool kinematic = false;
    int wakes = 0;
};

TEST_F(GeometryMirrorTest, AQuarterOfTheSourceVelocityGoesToTheMirroredBody) {
    FakeBody source;
    FakeBody mirrored;
    source.linear.set(4.0f, 0.0f, 0.0f);
    // The exchange is a transfer: a quarter of 4 is 1, which the mirrored body gains and the
    // source loses, leaving 3. The receiving body is woken once. The angular part is zero on the
    // source and stays zero on the receiver.
    m_mirror->exchangeVelocity(source, mirrored, 0.25f);
    EXPECT_EQ(mirrored.linearChange.x, 1.0f);
    EXPECT_EQ(source.linear.x, 3.0f);
    EXPECT_EQ(mirrored.wakes, 1);
    EXPECT_TRUE(mirrored.angularChange.isZero());
    FakeBody kinematic;
    // A kinematic body takes no velocity, and the source must not pay for it either. Its 3 from
    // the first exchange is left untouched; taking a share away without delivering it would lose
    // momentum.
    kinematic.kinematic = true;
    m_mirror->exchangeVelocity(source, kinematic, 0.25f);
    EXPECT_EQ(source.linear.x, 3.0f);
    EXPECT_TRUE(kinematic.linearChange.isZero());
}

// A source actor described by public fields. The mirror stores its record in the actor through
// setMirrorRecord, so a null record is how the tests see that an actor is not mirrored, or no
// longer is.
class FakeSourceActor final : public MirrorSourceActor {
public:
    uint32_t shapeCount() const override { return uint32_t(shapes.size()); }
    MirrorSourceShape* shapeAt(uint32_t index) const override { return shapes[index]; }
    bool hasBody() const override { return body; }
    bool isAwake() const override { return awake; }
    Vector3 position() const override { return at; }
    Quaternion orientation() const override { return Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }
    Vector3 linearVelocity() const override { return velocity; }
    Vector3 angularVelocity() const override { return Vector3(0.0f, 0.0f, 0.0f); }
    float wakeCounter() const override { return counter; }
    // The flags given here go into the client's body descriptor at creation. The copy in settings
    // is a separate value and is used when changes are refreshed, so a test of refreshes sets that
    // one.
    uint32_t bodyFlags() const override { return 0x4; }
    MirrorActorRecord* mirrorRecord() const override { return record; }
    void setMirrorRecord(MirrorActorRecord* r) override { record = r; }
    void getSettings(MirrorActorSettings& out) const override { out = settings; }
    void getWorldBounds(MinMaxBox& out) const override { out = worldBounds; }
    MirrorBodyAccess* bodyAccess() const override { return bodyVelocities; }

    MirrorActorSettings settings;
    // Null until a test points it at a FakeBody, so by default the actor has no velocities for an
    // exchange to take.
    MirrorBodyAccess* bodyVelocities = nullptr;
    MinMaxBox worldBounds = mirrorTestBox(0, 0, 0, 1, 1, 1);
    std::vector<MirrorSourceShape*> shapes;
    bool body = true;
    bool awake = true;
    Vector3 at{1.0f, 2.0f, 3.0f};
    Vector3 velocity{2.0f, 0.0f, 0.0f};
    float counter = 0.4f;
    MirrorActorRecord* record = nullptr;
};

// Puts an owning actor around a FakeSourceShape, which has none of its own, and forwards the rest.
// Both pointers are borrowed, so the inner shape and the actor must outlive the wrapper.
class ActorShape final : public MirrorSourceShape {
public:
    explicit ActorShape(FakeSourceShape* inner, MirrorSourceActor* owner) : m_inner(inner), m_owner(owner) {}
    uint32_t type() const override { return m_inner->type(); }
    uint32_t shapeFlags() const override { return m_inner->shapeFlags(); }
    uint32_t mirrorFlags() const override { return m_inner->mirrorFlags(); }
    uint16_t collisionGroup() const override { return m_inner->collisionGroup(); }
    const uint32_t* groupsMask() const override { return nullptr; }
    bool actorQueryEight() const override { return false; }
    // Answers the inner shape and not this wrapper. Two wrappers over one inner shape thus have
    // the same mesh data, which is what makes them share one mesh copy.
    const void* meshData() const override { return m_inner; }
    void getWorldBounds(MinMaxBox& out) const override { m_inner->getWorldBounds(out); }
    void queryWorldTriangles(const MinMaxBox& box, MirrorTriangleSink& sink) const override {
        m_inner->queryWorldTriangles(box, sink);
    }
    void allWorldTriangles(MirrorTriangleSink& sink) const override { m_inner->allWorldTriangles(sink); }
    MirrorSourceActor* actor() const override { return m_owner; }
    void getLocalPose(Matrix3x4& out) const override { m_inner->getLocalPose(out); }
    void describeKind(MirrorShapeDescriptor& out) const override { m_inner->describeKind(out); }

private:
    FakeSourceShape* m_inner;
    MirrorSourceActor* m_owner;
};

// A client's triangle-mesh shape: the source row's triangles in its own frame, placed in the world by a
// quarter turn about y and a shift, each triangle off until switched on.
class TriangleClientShape final : public MirrorClientShape {
public:
    explicit TriangleClientShape(uint32_t n) : triangles(mirrorTestRow(n, 0.0f)), enabled(n, false) {}
    uint32_t type() const override { return kMirrorShapeTriangleMesh; }
    void getWorldPose(Matrix3x4& out) const override {
        // Row-major, so a local point (x, y, z) lands at (z + 5, y + 1, -x) once the shift is
        // added. The row that runs along local x therefore runs along negative world z, and a test
        // that left out the pose would pick other triangles.
        const float quarterTurnAboutY[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
        for (int i = 0; i < 9; ++i) {
            out.rotation.m[i] = quarterTurnAboutY[i];
        }
        out.translation.set(5.0f, 1.0f, 0.0f);
    }
    uint32_t triangleCount() const override { return uint32_t(triangles.size()); }
    void getTriangleBounds(uint32_t t, MinMaxBox& out) const override {
        out = mirrorTestBoundsOf(triangles[t]);
    }
    // The visit is noted before the refusal, so visited holds the complete walk in its order,
    // including a triangle that could not be switched. A refused triangle keeps the state it had.
    bool setTriangleEnabled(uint32_t t, bool on) override {
        visited.push_back(t);
        if (t == refused) {
            return false;
        }
        enabled[t] = on;
        return true;
    }
    // Deletes without counting. Shapes of this class do not appear in the client's number of
    // released shapes.
    void release() override { delete this; }

    std::vector<MirrorTestTriangle> triangles;
    std::vector<bool> enabled;
    std::vector<uint32_t> visited;
    // The largest index, which no triangle here has, so nothing is refused until a test sets it.
    uint32_t refused = ~0u;
};

// A client actor that records the poses, wake counters and refreshes it is given. Its compound
// field is written by the compound itself on release, so the actor must not move in memory while a
// compound exists; ActorClient holds it through a unique_ptr for this.
class FakeClientActor final : public MirrorClientActor {
public:
    explicit FakeClientActor(int* releasedShapes) : m_releasedShapes(releasedShapes) {}
    // The compound has to be requested before its parts, since a shape is attached only if a
    // compound exists at that moment. A triangle-mesh request gets twenty triangles whatever the
    // source holds, while a mesh copy is a different kind and becomes an ordinary FakeClientShape.
    MirrorClientShape* createShape(const MirrorShapeDescriptor& descriptor) override {
        made.push_back(descriptor);
        if (descriptor.kind == kMirrorShapeCompound) {
            compound = new CompoundClientShape(m_releasedShapes, &compound);
            return compound;
        }
        if (descriptor.kind == kMirrorShapeTriangleMesh) {
            return new TriangleClientShape(20);
        }
        auto* shape = new FakeClientShape(m_releasedShapes);
        if (compound != nullptr) {
            shape->compoundParts = &compound->parts;
            compound->parts.push_back(shape);
        }
        return shape;
    }
    CompoundClientShape* compound = nullptr;
    void setPose(const Vector3& position, const Quaternion&) override { poses.push_back(position); }
    // Goes into the same list as setPose, so poses tells where the actor was sent and not by which
    // of the two calls.
    void setKinematicTarget(const Vector3& position, const Quaternion&) override {
        poses.push_back(position);
    }
    void setWakeCounter(float c) override { counters.push_back(c); }
    void refresh(uint32_t changes, const MirrorActorSettings& settings) override {
        refreshes.push_back(changes);
        lastSettings = settings;
    }
    // Only counts. The object stays with the client that made it, so a test may still read its
    // poses and descriptors after the mirror has let go of it.
    void release() override { ++*released; }
    MirrorBodyAccess* bodyAccess() const override { return body; }

    FakeBody* body = nullptr;
    std::vector<uint32_t> refreshes;
    MirrorActorSettings lastSettings;
    std::vector<MirrorShapeDescriptor> made;
    std::vector<Vector3> poses;
    std::vector<float> counters;
    int* released = nullptr;

private:
    int* m_releasedShapes;
};

// A client that can make actors. Shapes and meshes are passed on to an inner FakeClient, whose
// counters and refusal switches therefore apply here too; the inner one's kind is not what the
// mirror sees, since kind() answers clientKind.
class ActorClient final : public MirrorClient {
public:
    uint32_t kind() const override { return clientKind; }
    uint32_t flagByte() const override { return 0; }
    MirrorClientShape* createShape(const MirrorShapeDescriptor& d) override { return meshes.createShape(d); }
    void* buildMesh(const Vector3* v, uint32_t n, const MinMaxBox& b, MirrorRegion* r, const MinMaxBox* box,
                    MirrorRegionCallback* c, uint32_t f) override {
        return meshes.buildMesh(v, n, b, r, box, c, f);
    }
    void releaseMesh(void* mesh) override { meshes.releaseMesh(mesh); }
    // The body is recorded before the refusal, which lets a test tell a client that said no from
    // one that was never asked.
    MirrorClientActor* createActor(const MirrorBodyDescriptor& body) override {
        bodies.push_back(body);
        if (refuseActors) {
            return nullptr;
        }
        actors.push_back(std::make_unique<FakeClientActor>(&meshes.releasedShapes));
        actors.back()->released = &releasedActors;
        return actors.back().get();
    }
    // Half a unit of time: an actor with velocity 2 is expected one unit ahead of its present
    // position.
    float stepLength() const override { return 0.5f; }
    float velocityFraction() const override { return fraction; }

    uint32_t clientKind = 2;
    float fraction = 0.25f;
    FakeClient meshes{2};
    std::vector<MirrorBodyDescriptor> bodies;
    std::vector<std::unique_ptr<FakeClientActor>> actors;
    bool refuseActors = false;
    int releasedActors = 0;
};

constexpr uint32_t kMirrorClientStaticShapesForTest = 4;

// Adds one source actor with a large mesh and a callback whose client can make actors. The region
// lies far from the shapes, and the scene's list starts empty, so nothing is mirrored by adding
// the region. Shapes come in only through the notifications a test sends.
class GeometryMirrorActorFixture : public GeometryMirrorTest {
protected:
    void SetUp() override {
        // The base part comes first because it creates the mirror that the last lines of this
        // set-up use.
        GeometryMirrorTest::SetUp();
        m_meshSource = std::make_unique<FakeSourceShape>(kMirrorShapeTriangleMesh, mirrorTestRow(3000, 0.0f));
        m_shape = std::make_unique<ActorShape>(m_meshSource.get(), &m_actor);
        m_actor.shapes.push_back(m_shape.get());
        m_region = m_mirror->addRegionWithPlaceholder(&m_actorCallback,
                                                      mirrorTestBox(500, 500, 500, 501, 501, 501), 0);
        ASSERT_NE(m_region, nullptr);
    }

    // A further shape of the actor, made from a source of the given type.
    ActorShape& addActorShape(uint32_t type) {
        m_extraSources.push_back(std::make_unique<FakeSourceShape>(type, mirrorTestRow(2, 0.0f)));
        m_extraShapes.push_back(std::make_unique<ActorShape>(m_extraSources.back().get(), &m_actor));
        m_actor.shapes.push_back(m_extraShapes.back().get());
        return *m_extraShapes.back();
    }
    // The kind-6 mesh copies in use and their total use count.
    uint32_t meshCopyUses() const {
        // A copy stays in the list in use with a count of zero until a step makes it spare. A sum
        // of zero therefore means that no shape uses a copy, not that the list holds none. Region
        // meshes are left out of the sum.
        uint32_t uses = 0;
        for (uint32_t i = 0; i < m_mirror->meshesInUseCount(); ++i) {
            const MirrorMesh* mesh = m_mirror->meshInUseAt(i);
            uses += mesh->kind == kMirrorMeshTriangleCopy ? mesh->useCount : 0;
        }
        return uses;
    }

    // These members are destroyed before those of the base fixture, which include the mirror. That
    // is harmless only because TearDown runs before either and resets the mirror while this client
    // and this actor still exist.
    ActorClient m_actorClient;
    FakeCallback m_actorCallback{1, &m_actorClient};
    std::vector<std::unique_ptr<FakeSourceShape>> m_extraSources;
    std::vector<std::unique_ptr<ActorShape>> m_extraShapes;
    FakeSourceActor m_actor;
    std::unique_ptr<FakeSourceShape> m_meshSource;
    std::unique_ptr<ActorShape> m_shape;
    MirrorRegion* m_region = nullptr;
};

TEST_F(GeometryMirrorActorFixture, AMeshEnteringARegionGetsAClientActorWithACopyOfEveryTriangle) {
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    ASSERT_EQ(m_actorClient.actors.size(), 1u);
    // The client's actor gets the source's flags with the kinematic one added: it is moved after
    // its source and not simulated on its own.
    EXPECT_EQ(m_actorClient.bodies[0].bodyFlags, 0x4u | kMirrorBodyFlagKinematic);
    EXPECT_EQ(m_actorClient.bodies[0].sourceActor, &m_actor);
    const FakeClientActor& clientActor = *m_actorClient.actors[0];
    ASSERT_EQ(clientActor.made.size(), 1u);
    EXPECT_EQ(clientActor.made[0].kind, kMirrorShapeMeshCopy);
    EXPECT_EQ(clientActor.made[0].shapeFlags & kMirrorShapeFlagMirrored, kMirrorShapeFlagMirrored);
    const auto* copy = static_cast<const FakeClientMesh*>(clientActor.made[0].clientMesh);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->triangleCount, 3000u);
    ASSERT_NE(m_actor.record, nullptr);
    MirroredActor* mirrored = m_mirror->findMirroredActor(m_actor.record, &m_actorCallback, nullptr);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->useCount, 1u);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 1u);
    // Leaving the region outside a step removes the mirrored actor and its record.
    m_mirror->onShapeLeftRegion(m_region->placeholder, m_shape.get());
    EXPECT_EQ(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->recordCount(), 0u);
    EXPECT_EQ(m_actorClient.releasedActors, 1);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 0u);
}

TEST_F(GeometryMirrorActorFixture, AShapeLeavingDuringTheStepChangesNothingUntilTheQueueIsProcessed) {
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    // From here on notifications are queued. Without this call the shape leaving would act at
    // once, as it does outside a step. The record and the client actor must both be intact until
    // the queue is processed, and processing it also ends the stepping state.
    m_mirror->beforeStep();
    m_mirror->onShapeLeftRegion(m_region->placeholder, m_shape.get());
    EXPECT_EQ(m_mirror->pendingNotificationCount(), 1u);
    EXPECT_NE(m_actor.record, nullptr);
    EXPECT_EQ(m_actorClient.releasedActors, 0);
    m_mirror->processPendingNotifications();
    EXPECT_FALSE(m_mirror->isStepping());
    EXPECT_EQ(m_mirror->pendingNotificationCount(), 0u);
    EXPECT_EQ(m_actor.record, nullptr);
    EXPECT_EQ(m_actorClient.releasedActors, 1);
}

TEST_F(GeometryMirrorActorFixture, AClientThatRefusesTheActorLeavesNoMirroredActor) {
    m_actorClient.refuseActors = true;
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    // One body was recorded, so the client was asked and refused. The record made for the source
    // has no other entry, so it must go too, and the source actor is left as if it had never been
    // mirrored.
    EXPECT_EQ(m_actorClient.bodies.size(), 1u);
    EXPECT_EQ(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->recordCount(), 0u);
}

TEST_F(GeometryMirrorActorFixture, ASourceThatFallsAsleepIsFollowedTwoMoreSteps) {
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    ASSERT_EQ(m_actorClient.actors.size(), 1u);
    const FakeClientActor& clientActor = *m_actorClient.actors[0];
    // Awake: each step moves the client actor half a step ahead (velocity 2 x step length 0.5).
    m_mirror->beforeStep();
    m_mirror->afterStep();
    ASSERT_EQ(clientActor.poses.size(), 1u);
    // The position 1 plus velocity 2 times the step length 0.5 gives 2. The wake counter is passed
    // on unchanged while the source is awake.
    EXPECT_EQ(clientActor.poses[0].x, 2.0f);
    EXPECT_EQ(clientActor.counters.back(), 0.4f);
    m_actor.awake = false;
    m_actor.counter = 0.0f;
    // Four steps are run although only two should have an effect, so the last two show that
    // following really stops. One pose from the waking step and two more make three.
    for (int step = 0; step < 4; ++step) {
        m_mirror->beforeStep();
        m_mirror->afterStep();
    }
    // Two more follows after the source fell asleep, each with the sleep request, then none.
    ASSERT_EQ(clientActor.poses.size(), 3u);
    ASSERT_EQ(clientActor.counters.size(), 3u);
    // A sleeping source has the counter 0 here, but the client actor gets the sleep request in its
    // place, with each of the two closing poses.
    EXPECT_EQ(clientActor.counters[1], kMirrorSleepRequest);
    EXPECT_EQ(clientActor.counters[2], kMirrorSleepRequest);
}

TEST_F(GeometryMirrorActorFixture, ARemovedSourceActorTakesItsMirroredActorRecordAndQueuedNotifications) {
    addActorShape(kMirrorShapeBox);
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    ASSERT_EQ(m_actorClient.actors.size(), 1u);
    // A compound of two parts.
    ASSERT_EQ(m_actorClient.actors[0]->made.size(), 3u);
    EXPECT_EQ(m_actorClient.actors[0]->made[0].kind, kMirrorShapeCompound);
    EXPECT_EQ(m_actorClient.actors[0]->made[0].partCount, 2u);
    EXPECT_EQ(m_actorClient.actors[0]->made[0].shapeFlags, kMirrorShapeFlagsCompound);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 3u);
    EXPECT_EQ(meshCopyUses(), 1u);
    m_mirror->beforeStep();
    m_mirror->onShapeLeftRegion(m_region->placeholder, m_shape.get());
    ASSERT_EQ(m_mirror->pendingNotificationCount(), 1u);
    // The removal acts at once, even in the middle of a step, and takes the queued notification
    // with it. Left in the queue, that entry would lead to a shape that may be gone by the time
    // the queue is processed, which the lines below bring about.
    m_mirror->onSourceActorRemoved(&m_actor);
    EXPECT_EQ(m_mirror->pendingNotificationCount(), 0u);
    EXPECT_EQ(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->recordCount(), 0u);
    EXPECT_EQ(m_actorClient.releasedActors, 1);
    EXPECT_EQ(m_actorClient.meshes.releasedShapes, 3);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 0u);
    EXPECT_EQ(meshCopyUses(), 0u);
    // The source's shapes are gone before the queue is processed: nothing may reach them.
    m_actor.shapes.clear();
    m_shape.reset();
    m_extraShapes.clear();
    m_mirror->processPendingNotifications();
    EXPECT_EQ(m_mirror->recordCount(), 0u);
}

TEST_F(GeometryMirrorActorFixture, KindFiveCallbacksAreToldOfTheShapesOfARemovedSource) {
    struct Case {
        const char* name;
        uint32_t type;
        bool clientShapeMade;
    };
    const Case cases[] = {
        {"a box becomes a client shape", kMirrorShapeBox, true},
        {"a mesh is handed over whole", kMirrorShapeTriangleMesh, false},
    };
    for (const Case& c : cases) {
        ActorClient client;
        client.clientKind = 5;
        FakeCallback callback(1, &client);
        FakeSourceActor actor;
        FakeSourceShape inner(c.type, mirrorTestRow(2, 0.0f));
        ActorShape shape(&inner, &actor);
        actor.shapes.push_back(&shape);
        GeometryMirror mirror;
        mirror.setSourceScene(&m_scene);
        MirrorRegion* region =
            mirror.addRegionWithPlaceholder(&callback, mirrorTestBox(700, 700, 700, 701, 701, 701), 0);
        // Which path the shape takes is decided here: a box becomes a client shape, and a mesh is
        // handed over as a source shape. The removal has to follow the same path, so one of the
        // two removal lists must have one entry and the other must be empty.
        mirror.onShapeEnteredRegion(region->placeholder, &shape);
        ASSERT_NE(actor.record, nullptr) << c.name;
        mirror.onSourceActorRemoved(&actor);
        EXPECT_EQ(actor.record, nullptr) << c.name;
        EXPECT_EQ(mirror.recordCount(), 0u) << c.name;
        EXPECT_EQ(callback.removedShapes.size(), c.clientShapeMade ? 1u : 0u) << c.name;
        EXPECT_EQ(callback.removedSources.size(), c.clientShapeMade ? 0u : 1u) << c.name;
        if (!c.clientShapeMade && !callback.removedSources.empty()) {
            EXPECT_EQ(callback.removedSources[0], &shape) << c.name;
        }
        EXPECT_TRUE(callback.removalBoxesEmpty) << c.name;
        EXPECT_EQ(mirror.mirroredShapeCount(), 0u) << c.name;
    }
}

TEST_F(GeometryMirrorActorFixture, AReleasedSourceShapeTakesOnlyItsOwnClientShapeUntilTheLastGoes) {
    ActorShape& box = addActorShape(kMirrorShapeBox);
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    ASSERT_EQ(m_actorClient.actors.size(), 1u);
    MirroredActor* mirrored = m_mirror->findMirroredActor(m_actor.record, &m_actorCallback, nullptr);
    ASSERT_NE(mirrored, nullptr);
    ASSERT_EQ(mirrored->shapes.size(), 2u);
    // The compound is held as the first shape and is not in the list of shapes, which has only the
    // two parts. The list of sources runs parallel to it: entry i is the source of shape i.
    MirrorClientShape* compound = mirrored->firstShape;
    ASSERT_EQ(compound->type(), kMirrorShapeCompound);
    EXPECT_EQ(compound->partCount(), 2u);
    // Only the mesh part goes: the list shrinks to one, the compound stays with one part, and the
    // use of the mesh copy is given back. Two mirrored shapes remain, the compound and the box.
    // Releasing the box's source then leaves nothing to mirror, so the compound, the client actor
    // and the record follow.
    m_mirror->onSourceShapeReleased(m_shape.get());
    ASSERT_NE(m_actor.record, nullptr);
    EXPECT_EQ(mirrored->shapes.size(), 1u);
    EXPECT_EQ(mirrored->firstShape, compound);
    EXPECT_EQ(compound->partCount(), 1u);
    EXPECT_EQ(mirrored->shapeSources.at(0), &box);
    EXPECT_EQ(meshCopyUses(), 0u);
    EXPECT_EQ(m_actorClient.releasedActors, 0);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 2u);
    m_mirror->onSourceShapeReleased(&box);
    EXPECT_EQ(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->recordCount(), 0u);
    EXPECT_EQ(m_actorClient.releasedActors, 1);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 0u);
}

TEST_F(GeometryMirrorActorFixture, PruningReleasesTheShapesTheFilterNowRefusesAndAnEmptiedRecord) {
    ActorShape& box = addActorShape(kMirrorShapeBox);
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    MirrorActorRecord* record = m_actor.record;
    ASSERT_NE(record, nullptr);
    // A kind-2 client without its first mode refuses shapes with mirror flag 0x10.
    m_extraSources[0]->mirror = 0x10;
    ASSERT_FALSE(m_mirror->shapePassesFilter(box, m_actorClient));
    // Setting the flag alone changes nothing. The next step reads it, prunes and clears it, which
    // is why a pair of step calls follows.
    record->changeFlags = kMirrorChangePrune;
    m_mirror->beforeStep();
    m_mirror->afterStep();
    MirroredActor* mirrored = m_mirror->findMirroredActor(record, &m_actorCallback, nullptr);
    ASSERT_NE(mirrored, nullptr);
    ASSERT_EQ(mirrored->shapes.size(), 1u);
    EXPECT_EQ(mirrored->shapeSources.at(0), m_shape.get());
    EXPECT_EQ(record->changeFlags, 0u);
    EXPECT_EQ(m_actorClient.meshes.releasedShapes, 1);
    // Now the remaining part is refused too. An entry without shapes goes, and then the record
    // without entries, so the local record pointer must not be read after this step; the check
    // goes through the actor.
    m_meshSource->mirror = 0x10;
    record->changeFlags = kMirrorChangePrune;
    m_mirror->beforeStep();
    m_mirror->afterStep();
    EXPECT_EQ(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->recordCount(), 0u);
    EXPECT_EQ(m_actorClient.releasedActors, 1);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 0u);
}

TEST_F(GeometryMirrorActorFixture, ActorChangesReachTheClientActorByTheirBits) {
    struct Case {
        uint32_t changes;
        uint32_t clientKind;
        bool refreshed;
        uint32_t delivered;
    };
    const Case cases[] = {
        {kMirrorChangeCollisionGroup | kMirrorChangeBodyFlags, 2, true,
         kMirrorChangeCollisionGroup | kMirrorChangeBodyFlags},
        // The reset alone starts no refresh; with another change it comes along.
        {kMirrorChangeActorReset, 2, false, 0},
        {kMirrorChangeActorReset | kMirrorChangeDominanceGroup, 2, true,
         kMirrorChangeActorReset | kMirrorChangeDominanceGroup},
        // The solver setting reaches clients of kind 1 only.
        {kMirrorChangeSolverSetting | kMirrorChangeCreationValue, 2, true, kMirrorChangeCreationValue},
        {kMirrorChangeSolverSetting | kMirrorChangeCreationValue, 1, true,
         kMirrorChangeSolverSetting | kMirrorChangeCreationValue},
        // Shape changes alone leave the actor as it is.
        {kMirrorChangeShapeFlags, 2, false, 0},
    };
    for (const Case& c : cases) {
        ActorClient client;
        client.clientKind = c.clientKind;
        FakeCallback callback(1, &client);
        FakeSourceActor actor;
        FakeSourceShape inner(kMirrorShapeBox, {});
        ActorShape shape(&inner, &actor);
        actor.shapes.push_back(&shape);
        // Values that can be recognised in the refresh: the group must arrive as it is, and the
        // flags with the kinematic one added, as they were at creation.
        actor.settings.collisionGroup = 7;
        actor.settings.bodyFlags = 0x4;
        GeometryMirror mirror;
        mirror.setSourceScene(&m_scene);
        MirrorRegion* region =
            mirror.addRegionWithPlaceholder(&callback, mirrorTestBox(700, 700, 700, 701, 701, 701), 0);
        mirror.onShapeEnteredRegion(region->placeholder, &shape);
        ASSERT_EQ(client.actors.size(), 1u) << c.changes;
        actor.record->changeFlags = c.changes;
        mirror.beforeStep();
        mirror.afterStep();
        const FakeClientActor& clientActor = *client.actors[0];
        ASSERT_EQ(clientActor.refreshes.size(), c.refreshed ? 1u : 0u) << c.changes;
        if (c.refreshed) {
            EXPECT_EQ(clientActor.refreshes[0], c.delivered) << c.changes;
            EXPECT_EQ(clientActor.lastSettings.collisionGroup, 7u) << c.changes;
            EXPECT_EQ(clientActor.lastSettings.bodyFlags, 0x4u | kMirrorBodyFlagKinematic) << c.changes;
        }
        // The flags are cleared whether or not a refresh came of them. Bits kept back, such as a
        // lone reset, are used up and do not come along with a later change.
        EXPECT_EQ(actor.record->changeFlags, 0u) << c.changes;
        mirror.onSourceActorRemoved(&actor);
    }
}

TEST_F(GeometryMirrorActorFixture, AMovedSourceShapeMovesTheClientShapeMadeFromIt) {
    ActorShape& ball = addActorShape(kMirrorShapeSphere);
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    MirroredActor* mirrored = m_mirror->findMirroredActor(m_actor.record, &m_actorCallback, nullptr);
    ASSERT_NE(mirrored, nullptr);
    ASSERT_EQ(mirrored->shapes.size(), 2u);
    FakeSourceShape& ballSource = *m_extraSources[0];
    ballSource.pose.translation.set(3.0f, -2.0f, 0.5f);
    ballSource.radius = 1.25f;
    m_actor.record->changeFlags = kMirrorChangeLocalPose | kMirrorChangeDimensions;
    m_mirror->beforeStep();
    m_mirror->afterStep();
    for (uint32_t i = 0; i < 2; ++i) {
        // The cast holds because the list has only parts, and the parts made for this client are
        // all FakeClientShape objects. The compound, a different class, is not among them.
        const auto* client = static_cast<const FakeClientShape*>(mirrored->shapes.at(i));
        const auto* source = static_cast<const MirrorSourceShape*>(mirrored->shapeSources.at(i));
        Matrix3x4 expected;
        source->getLocalPose(expected);
        ASSERT_EQ(client->refreshes.size(), 1u) << i;
        // The changes are noted per actor, not per shape. Both parts are refreshed with the same
        // bits although only the ball has moved, and each gets the values of its own source.
        EXPECT_EQ(client->refreshes[0], kMirrorChangeLocalPose | kMirrorChangeDimensions) << i;
        EXPECT_EQ(client->last.localPose.translation.x, expected.translation.x) << i;
        EXPECT_EQ(client->last.localPose.translation.y, expected.translation.y) << i;
        EXPECT_EQ(client->last.shapeFlags & kMirrorShapeFlagMirrored, kMirrorShapeFlagMirrored) << i;
        if (source == &ball) {
            EXPECT_EQ(client->last.radius, 1.25f);
            EXPECT_EQ(client->last.localPose.translation.x, 3.0f);
        }
    }
    // The mesh setting reaches clients of kind 1 only: this kind-2 client's shapes do not see it.
    m_actor.record->changeFlags = kMirrorChangeMeshSetting | kMirrorChangeMaterial;
    m_mirror->beforeStep();
    m_mirror->afterStep();
    const auto* first = static_cast<const FakeClientShape*>(mirrored->shapes.at(0));
    // The mesh setting is taken out before delivery and the material change remains, so this is a
    // second refresh with one bit. Had the mesh setting come alone, nothing would have been left
    // to deliver.
    ASSERT_EQ(first->refreshes.size(), 2u);
    EXPECT_EQ(first->refreshes[1], kMirrorChangeMaterial);
}

TEST_F(GeometryMirrorActorFixture, AKindOneClientSwitchesOnTheMeshTrianglesInsideTheRegion) {
    ActorClient client;
    client.clientKind = 1;
    FakeCallback callback(1, &client);
    // Triangle t covers [-t - 0.5, -t] along world z. Triangle 8 starts the overlap, since -8 lies
    // above -8.2, and 4 ends it, since -4.5 lies below -3.7; 3 reaches only to -3.5 and stays out.
    // World x in [5, 5.5] and y = 1 are inside, so triangles 8, 7, 6, 5 and 4 are expected.
    const MinMaxBox box = mirrorTestBox(4.0f, 0.0f, -8.2f, 6.0f, 2.0f, -3.7f);
    MirrorRegion* region = m_mirror->addRegionWithPlaceholder(&callback, box, 0);
    ASSERT_NE(region, nullptr);
    // The shape's first switch is refused; the walk goes on past it.
    m_mirror->onShapeEnteredRegion(region->placeholder, m_shape.get());
    MirroredActor* mirrored = m_mirror->findMirroredActor(m_actor.record, &callback, nullptr);
    ASSERT_NE(mirrored, nullptr);
    auto* shape = static_cast<TriangleClientShape*>(mirrored->firstShape);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->type(), kMirrorShapeTriangleMesh);
    // The triangles whose world bounds meet the box: a quarter turn about y takes local (x, y, z) to
    // (z + 5, y + 1, -x), which keeps axis-aligned bounds axis-aligned.
    std::vector<uint32_t> expected;
    // Counts from 19 down to 0, because the order of the visits is compared as well and the mirror
    // walks from the last triangle to the first.
    for (uint32_t t = 20; t-- != 0;) {
        MinMaxBox world;
        world.clearToEmpty();
        for (const Vector3& v : shape->triangles[t].v) {
            world.includePoint(Vector3(v.z + 5.0f, v.y + 1.0f, -v.x));
        }
        if (MinMaxBox::overlaps(world, box)) {
            expected.push_back(t);
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(shape->visited, expected);
    for (uint32_t t = 0; t < 20; ++t) {
        const bool inside = std::find(expected.begin(), expected.end(), t) != expected.end();
        EXPECT_EQ(shape->enabled[t], inside) << t;
    }
    EXPECT_EQ(warnings(), 0u);
    // A refused switch is a warning and the rest are still switched.
    shape->visited.clear();
    // The second in the walk is triangle 7. Switching off reaches 8, 6, 5 and 4, while 7 is
    // visited, refuses and remains on, so the only enabled triangle left among the expected ones
    // is the refused one.
    shape->refused = expected[1];
    m_mirror->setTrianglesEnabled(box, mirrored, false);
    EXPECT_EQ(shape->visited, expected);
    EXPECT_EQ(warnings(), 1u);
    for (uint32_t t : expected) {
        EXPECT_EQ(shape->enabled[t], t == expected[1]) << t;
    }
    // The client and its callback are local to this test, whereas the mirror lives until TearDown.
    // What was mirrored for them has to be released before they go.
    m_mirror->onSourceActorRemoved(&m_actor);
}

TEST_F(GeometryMirrorActorFixture, AKindFourClientGetsEachStaticMeshAndHeightfieldAsAShapeOfItsOwn) {
    struct Source {
        uint32_t type;
        bool body;
        uint16_t group;
        bool mirrored;
    };
    // The callback's group 3 does not collide with group 4 in the test scene's table.
    const Source sources[] = {
        {kMirrorShapeTriangleMesh, false, 0, true},  {kMirrorShapeHeightfield, false, 0, true},
        {kMirrorShapeTriangleMesh, true, 0, false},  {kMirrorShapeBox, false, 0, false},
        {kMirrorShapeTriangleMesh, false, 4, false},
    };
    std::vector<std::unique_ptr<FakeSourceActor>> actors;
    std::vector<std::unique_ptr<FakeSourceShape>> inners;
    std::vector<std::unique_ptr<ActorShape>> shapes;
    uint32_t expectedShapes = 0;
    // Each source is an actor with a single shape, so whether the actor has a record tells whether
    // that shape was mirrored. Two of the five qualify: a body, a box and a group that does not
    // collide rule out the others.
    for (const Source& source : sources) {
        actors.push_back(std::make_unique<FakeSourceActor>());
        actors.back()->body = source.body;
        actors.back()->awake = false;
        inners.push_back(std::make_unique<FakeSourceShape>(source.type, mirrorTestRow(5, 0.0f)));
        inners.back()->group = source.group;
        shapes.push_back(std::make_unique<ActorShape>(inners.back().get(), actors.back().get()));
        actors.back()->shapes.push_back(shapes.back().get());
        m_scene.shapes.push_back(shapes.back().get());
        expectedShapes += source.mirrored ? 1 : 0;
    }
    ActorClient client;
    client.clientKind = kMirrorClientStaticShapesForTest;
    FakeCallback callback(1, &client);
    callback.group = 3;
    const MinMaxBox box = mirrorTestBox(-1, -1, -1, 10, 1, 1);
    MirrorRegion* region = m_mirror->addRegion(&callback, box, 0);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->mesh, nullptr);
    ASSERT_EQ(callback.received.size(), size_t(expectedShapes));
    EXPECT_EQ(m_mirror->mirroredShapeCount(), expectedShapes);
    EXPECT_EQ(m_mirror->kindFourRecordCount(), expectedShapes);
    // The shapes are made by the client itself and given to the callback. No client actor is
    // created for a static source, so no body descriptor was ever recorded.
    EXPECT_TRUE(client.bodies.empty());
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(actors[i]->record != nullptr, sources[i].mirrored) << i;
    }
    // The region again: the shapes made before are handed over again, none is made anew.
    m_mirror->addRegion(&callback, box, 0);
    ASSERT_EQ(callback.received.size(), size_t(2 * expectedShapes));
    for (uint32_t i = 0; i < expectedShapes; ++i) {
        EXPECT_EQ(callback.received[expectedShapes + i], callback.received[i]) << i;
    }
    EXPECT_EQ(m_mirror->mirroredShapeCount(), expectedShapes);
    // A box with no static mesh in it mirrors nothing.
    MirrorRegion* empty = m_mirror->addRegion(&callback, mirrorTestBox(50, 50, 50, 51, 51, 51), 0);
    EXPECT_FALSE(m_mirror->populateRegion(empty));
    // A removed static source takes its record out of the kind-4 list.
    m_mirror->onSourceActorRemoved(actors[0].get());
    EXPECT_EQ(m_mirror->kindFourRecordCount(), expectedShapes - 1);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), expectedShapes - 1);
    // The mirror goes before the local client and callback it still refers to, and the scene's
    // list is emptied because the shapes in it are about to be destroyed.
    m_mirror.reset();
    m_scene.shapes.clear();
}

TEST_F(GeometryMirrorTest, RegionOperationsAreTimedInTheirZonesOfTheProfiler) {
    ProfileZoneTable profiler;
    ASSERT_TRUE(profiler.setZoneCount(kMirrorZoneEnteredShapes + 1));
    // Declared after the profiler it writes to, so it is destroyed before it.
    GeometryMirror mirror(&profiler);
    mirror.setSourceScene(&m_scene);
    const MinMaxBox box = mirrorTestBox(-1, -1, -1, 1, 1, 1);
    mirror.addRegion(&m_callback, box, 0);
    mirror.addRegion(&m_callback, box, 0);
    mirror.releaseRegion(&m_callback, box);
    MirrorRegion* placeholderRegion = mirror.addRegionWithPlaceholder(&m_callback, box, 0);
    FakeSourceShape loose(kMirrorShapeBox, {});
    mirror.onShapeEnteredRegion(placeholderRegion->placeholder, &loose);
    mirror.removeCallback(&m_callback);
    // Six calls were made on the mirror after its scene was set, and the counts add up to six: 4 +
    // 1 + 1. The last zone is the one for entered shapes. Zones with 0 confirm that region work is
    // not booked anywhere else.
    const uint32_t expected[] = {0, 0, 0, 0, 4, 1, 1};
    for (uint32_t zone = 0; zone <= kMirrorZoneEnteredShapes; ++zone) {
        const SceneZoneRecord* record = profiler.threadRecord(zone);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->count, expected[zone]) << zone;
    }
}

TEST_F(GeometryMirrorActorFixture, BoundsProxiesFollowAnAwakeSourceAndGoWhileItSleeps) {
    FakeClient first(2);
    FakeClient second(2);
    MirrorClient* clients[] = {&first, &second};
    // A proxy is made for each client at once, without waiting for an update, because the actor is
    // awake.
    ASSERT_TRUE(m_mirror->addProxyHolder(&m_actor, clients, 2));
    EXPECT_EQ(m_mirror->proxyHolderCount(), 1u);
    // A fatal assertion inside the lambda leaves the lambda only, which still protects the access
    // to the first proxy. The minimum along x is enough to tell the positions apart; it is ignored
    // when no proxy is expected.
    const auto expectProxies = [&](FakeClient& client, size_t count, float minimumX) {
        ASSERT_EQ(client.proxies.size(), count);
        if (count != 0) {
            EXPECT_EQ(client.proxies[0]->source, &m_actor);
            EXPECT_EQ(client.proxies[0]->bounds.minimum.x, minimumX);
        }
    };
    expectProxies(first, 1, 0.0f);
    expectProxies(second, 1, 0.0f);
    // The actor moves: its proxies follow once it is noted.
    m_actor.worldBounds = mirrorTestBox(4, 0, 0, 5, 1, 1);
    // The update looks only at actors that have been noted, so the moved actor keeps its old
    // bounds at 0 here. Whoever moves an actor, or puts it to sleep or wakes it, has to note it
    // for the next update to act.
    m_mirror->updateBoundsProxies();
    expectProxies(first, 1, 0.0f);
    m_mirror->noteProxyOwner(&m_actor);
    m_mirror->updateBoundsProxies();
    expectProxies(first, 1, 4.0f);
    expectProxies(second, 1, 4.0f);
    // Asleep: the proxies go; awake again: new ones where it is now.
    m_actor.awake = false;
    m_mirror->noteProxyOwner(&m_actor);
    m_mirror->updateBoundsProxies();
    expectProxies(first, 0, 0.0f);
    expectProxies(second, 0, 0.0f);
    m_actor.awake = true;
    m_actor.worldBounds = mirrorTestBox(7, 0, 0, 8, 1, 1);
    m_mirror->noteProxyOwner(&m_actor);
    m_mirror->updateBoundsProxies();
    expectProxies(first, 1, 7.0f);
    // A new client gets its pair at once.
    FakeClient third(2);
    m_mirror->addClientProxies(&third);
    expectProxies(third, 1, 7.0f);
    m_mirror->removeProxyHolder(&m_actor);
    EXPECT_EQ(m_mirror->proxyHolderCount(), 0u);
    expectProxies(first, 0, 0.0f);
    expectProxies(second, 0, 0.0f);
    expectProxies(third, 0, 0.0f);
    // A removed source actor takes its holder with it.
    ASSERT_TRUE(m_mirror->addProxyHolder(&m_actor, clients, 2));
    m_mirror->noteProxyOwner(&m_actor);
    m_mirror->onSourceActorRemoved(&m_actor);
    EXPECT_EQ(m_mirror->proxyHolderCount(), 0u);
    expectProxies(first, 0, 0.0f);
    // The actor was noted just before it was removed. This update must leave that note without
    // effect, since there is no holder left to follow.
    m_mirror->updateBoundsProxies();
}

TEST_F(GeometryMirrorActorFixture, AClientObjectIsSharedByItsUsersFollowsItsSourceAndGoesWithTheLastUse) {
    ActorShape& box = addActorShape(kMirrorShapeBox);
    MirrorClientShape* object = m_mirror->acquireClientObject(&m_actorClient, &box);
    ASSERT_NE(object, nullptr);
    // The second request answers the same object and raises its use count to 2; only one client
    // actor is made. Two releases are needed further down for that reason, and the object can
    // still be found between them.
    EXPECT_EQ(m_mirror->acquireClientObject(&m_actorClient, &box), object);
    ASSERT_EQ(m_actorClient.actors.size(), 1u);
    EXPECT_EQ(m_actorClient.bodies[0].bodyFlags, 0x4u | kMirrorBodyFlagKinematic);
    EXPECT_EQ(m_mirror->findClientObject(&m_actorClient, &box), object);
    EXPECT_EQ(m_mirror->findClientObject(&m_actorClient, m_shape.get()), nullptr);
    // Before the step its actor is moved after the source: position + velocity x step length.
    m_mirror->beforeStep();
    m_mirror->afterStep();
    const FakeClientActor& actor = *m_actorClient.actors[0];
    ASSERT_FALSE(actor.poses.empty());
    // In numbers: 1 + 2 x 0.5 = 2 along x, while y stays at 2 because the source does not move
    // that way.
    EXPECT_EQ(actor.poses[0].x, m_actor.at.x + m_actor.velocity.x * m_actorClient.stepLength());
    EXPECT_EQ(actor.poses[0].y, m_actor.at.y);
    EXPECT_EQ(actor.counters[0], m_actor.counter);
    m_mirror->releaseClientObject(object);
    EXPECT_EQ(m_mirror->findClientObject(&m_actorClient, &box), object);
    EXPECT_EQ(m_actorClient.releasedActors, 0);
    m_mirror->releaseClientObject(object);
    EXPECT_EQ(m_mirror->findClientObject(&m_actorClient, &box), nullptr);
    EXPECT_EQ(m_mirror->clientObjectCount(), 0u);
    EXPECT_EQ(m_actorClient.releasedActors, 1);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 0u);
    // A removed source takes the objects made from its shapes, whatever their use counts.
    ASSERT_NE(m_mirror->acquireClientObject(&m_actorClient, &box), nullptr);
    ASSERT_NE(m_mirror->acquireClientObject(&m_actorClient, m_shape.get()), nullptr);
    EXPECT_EQ(m_mirror->clientObjectCount(), 2u);
    m_mirror->onSourceActorRemoved(&m_actor);
    EXPECT_EQ(m_mirror->clientObjectCount(), 0u);
    // One actor was released with the earlier object's last use and two go with the source, one
    // for each of its two objects.
    EXPECT_EQ(m_actorClient.releasedActors, 3);
}

TEST_F(GeometryMirrorActorFixture, ClientObjectsOfASourceGoWithItOrWithTheMeshDataTheyAreMadeOver) {
    // Two box shapes over one source's data and a sphere over another's, each with an object for the client.
    ActorShape& first = addActorShape(kMirrorShapeBox);
    // Built before the sphere is added, because back() still means the first box's source at this
    // point. Afterwards it would be the sphere's, and the two boxes would no longer share their
    // data.
    ActorShape second(m_extraSources.back().get(), &m_actor);
    ActorShape& sphere = addActorShape(kMirrorShapeSphere);
    ASSERT_NE(m_mirror->acquireClientObject(&m_actorClient, &first), nullptr);
    // A second use of the first box's object, not a further object: four requests give three
    // objects. It shows below that a release by mesh data does not wait for the uses to end.
    ASSERT_NE(m_mirror->acquireClientObject(&m_actorClient, &first), nullptr);
    ASSERT_NE(m_mirror->acquireClientObject(&m_actorClient, &second), nullptr);
    ASSERT_NE(m_mirror->acquireClientObject(&m_actorClient, &sphere), nullptr);
    ASSERT_EQ(m_mirror->clientObjectCount(), 3u);
    // The shape itself: only its object goes, whatever its use count.
    m_mirror->releaseClientObjectsOfMeshes(&sphere);
    EXPECT_EQ(m_mirror->clientObjectCount(), 2u);
    EXPECT_EQ(m_mirror->findClientObject(&m_actorClient, &sphere), nullptr);
    // The data both boxes are made over: both objects go.
    m_mirror->releaseClientObjectsOfMeshes(first.meshData());
    EXPECT_EQ(m_mirror->clientObjectCount(), 0u);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 0u);
}

TEST_F(GeometryMirrorActorFixture, AClientObjectTakesItsSourcesChangesAndGoesWhenItNoLongerPassesTheFilter) {
    ActorShape& box = addActorShape(kMirrorShapeBox);
    ASSERT_NE(m_mirror->acquireClientObject(&m_actorClient, &box), nullptr);
    ASSERT_EQ(m_actorClient.actors.size(), 1u);
    FakeClientActor& actor = *m_actorClient.actors[0];
    ASSERT_EQ(actor.made.size(), 1u);
    auto* object = static_cast<FakeClientShape*>(m_mirror->findClientObject(&m_actorClient, &box));
    // A client of kind 2: every shape bit but the mesh setting, every actor bit but the solver setting;
    // the actor's settings carry the kinematic flag.
    m_actor.settings.collisionGroup = 7;
    // All sixteen low bits are passed in. The prune bit among them is acted on by the mirror and
    // never delivered; the object survives it because its source's mirror flags are still 0.
    m_mirror->refreshClientObjectsOfActor(&m_actor, 0xFFFFu);
    ASSERT_EQ(object->refreshes.size(), 1u);
    EXPECT_EQ(object->refreshes[0],
              kMirrorShapeRefreshMask & ~kMirrorChangePrune & ~kMirrorChangeMeshSetting);
    EXPECT_EQ(object->last.kind, kMirrorShapeBox);
    ASSERT_EQ(actor.refreshes.size(), 1u);
    EXPECT_EQ(actor.refreshes[0], kMirrorActorRefreshMask & ~kMirrorChangeSolverSetting);
    EXPECT_EQ(actor.lastSettings.collisionGroup, 7u);
    EXPECT_NE(actor.lastSettings.bodyFlags & kMirrorBodyFlagKinematic, 0u);
    // Only the bits given, and nothing for another actor's objects.
    m_mirror->refreshClientObjectsOfActor(&m_actor, kMirrorChangeDimensions);
    ASSERT_EQ(object->refreshes.size(), 2u);
    EXPECT_EQ(object->refreshes[1], kMirrorChangeDimensions);
    // A change of dimensions concerns the shape alone, so the actor keeps the single refresh it
    // had from the first call.
    EXPECT_EQ(actor.refreshes.size(), 1u);
    FakeSourceActor other;
    m_mirror->refreshClientObjectsOfActor(&other, 0xFFFFu);
    EXPECT_EQ(object->refreshes.size(), 2u);
    // A prune keeps an object that still passes (mirror flags 0 pass every client), then releases it
    // once its source's mirror flags refuse the client (kind 2 without its first mode: flag 0x10).
    m_mirror->refreshClientObjectsOfActor(&m_actor, kMirrorChangePrune);
    EXPECT_EQ(m_mirror->clientObjectCount(), 1u);
    // The box's source was the last one added, so back() is the right one to change. The object is
    // released by the next prune, and the pointer to it must not be used from then on.
    m_extraSources.back()->mirror = 0x10;
    m_mirror->refreshClientObjectsOfActor(&m_actor, kMirrorChangePrune);
    EXPECT_EQ(m_mirror->clientObjectCount(), 0u);
    EXPECT_EQ(m_actorClient.releasedActors, 1);
}

TEST_F(GeometryMirrorTest, AClientObjectTakesTheKindsOwnValuesOfTheTypesItCanBeMadeOf) {
    struct Case {
        uint32_t type;
        uint32_t clientKind;
        bool made;
        bool kindValues;
    };
    const Case cases[] = {
        {kMirrorShapePlane, 2, true, true},
        {kMirrorShapeSphere, 2, true, true},
        {kMirrorShapeBox, 2, true, true},
        {kMirrorShapeCapsule, 2, true, true},
        {kMirrorShapeConvex, 2, true, true},
        // A triangle mesh's data goes to clients of kind 4, and whole to clients of kind 1 as their direct
        // routine gives it; a heightfield is made for clients of kind 1 only.
        {kMirrorShapeTriangleMesh, 2, true, false},
        {kMirrorShapeTriangleMesh, 4, true, true},
        {kMirrorShapeTriangleMesh, 1, true, true},
        {kMirrorShapeHeightfield, 2, false, false},
        {kMirrorShapeHeightfield, 4, false, false},
        {kMirrorShapeHeightfield, 1, true, true},
        {kMirrorShapeWheel, 2, false, false},
    };
    for (const Case& c : cases) {
        FakeClient client(c.clientKind);
        FakeSourceShape source(c.type, {});
        // A value that differs from the descriptor's initial 0, so the radius found in it tells
        // whether the source's describeKind was used.
        source.radius = 2.5f;
        source.flags = 0x1;
        MirrorClientShape* object = m_mirror->acquireClientObject(&client, &source);
        EXPECT_EQ(object != nullptr, c.made) << c.type << " " << c.clientKind;
        if (object == nullptr) {
            // A type that cannot be made is turned down before the client is asked at all, so no
            // descriptor was recorded.
            EXPECT_TRUE(client.descriptors.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(client.descriptors.size(), 1u);
        EXPECT_EQ(client.descriptors[0].kind, c.type);
        EXPECT_EQ(client.descriptors[0].shapeFlags, 0x1u | kMirrorShapeFlagMirrored);
        // The mesh for a client of kind 2 is the case apart: an object is made, but from a
        // descriptor without the kind's own values, so the radius stays at 0.
        EXPECT_EQ(client.descriptors[0].radius, c.kindValues ? 2.5f : 0.0f) << c.type << " " << c.clientKind;
        // The client lasts for one pass of the loop, so its object has to be released here. One
        // use was taken, hence one release ends it.
        m_mirror->releaseClientObject(object);
        EXPECT_EQ(client.releasedShapes, 1);
    }
    EXPECT_EQ(m_mirror->clientObjectCount(), 0u);
}

TEST_F(GeometryMirrorActorFixture,
       MirroredBodiesTakeTheirClientsShareOfTheSourceVelocityAndClientObjectsTheRest) {
    FakeBody source;
    source.linear.set(4.0f, 0.0f, 0.0f);
    source.angular.set(0.0f, 0.0f, 8.0f);
    m_actor.bodyVelocities = &source;
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    ASSERT_EQ(m_actorClient.actors.size(), 1u);
    FakeBody mirroredBody;
    // The body is attached after the client actor was made, which works because the actor is asked
    // for it at the time of the exchange.
    m_actorClient.actors[0]->body = &mirroredBody;
    // A kind-1 client of the same source has its poses set directly: its body takes nothing.
    ActorClient direct;
    direct.clientKind = 1;
    FakeCallback directCallback(1, &direct);
    MirrorRegion* directRegion =
        m_mirror->addRegionWithPlaceholder(&directCallback, mirrorTestBox(600, 600, 600, 601, 601, 601), 0);
    ASSERT_NE(directRegion, nullptr);
    m_mirror->onShapeEnteredRegion(directRegion->placeholder, m_shape.get());
    ASSERT_EQ(direct.actors.size(), 1u);
    FakeBody directBody;
    direct.actors[0]->body = &directBody;
    // A client object of another shape of the source, with a body of its own.
    ActorShape& box = addActorShape(kMirrorShapeBox);
    ASSERT_NE(m_mirror->acquireClientObject(&m_actorClient, &box), nullptr);
    ASSERT_EQ(m_actorClient.actors.size(), 2u);
    FakeBody objectBody;
    m_actorClient.actors[1]->body = &objectBody;

    m_mirror->exchangeAllVelocities();
    // A quarter of (4, 0, 0) and (0, 0, 8) to the mirrored body, then all that is left to the object's.
    EXPECT_EQ(mirroredBody.linearChange.x, 1.0f);
    EXPECT_EQ(mirroredBody.angularChange.z, 2.0f);
    EXPECT_TRUE(directBody.linearChange.isZero());
    EXPECT_TRUE(directBody.angularChange.isZero());
    EXPECT_EQ(objectBody.linearChange.x, 3.0f);
    EXPECT_EQ(objectBody.angularChange.z, 6.0f);
    EXPECT_TRUE(source.linear.isZero());
    EXPECT_TRUE(source.angular.isZero());
    // A source without a body hands nothing over.
    m_actor.body = false;
    source.linear.set(4.0f, 0.0f, 0.0f);
    m_mirror->exchangeAllVelocities();
    EXPECT_EQ(source.linear.x, 4.0f);
    EXPECT_EQ(mirroredBody.linearChange.x, 1.0f);
    EXPECT_EQ(objectBody.linearChange.x, 3.0f);
    // The mirror still refers to the local client, callback and bodies, so it is reset while they
    // exist.
    m_mirror.reset();
}

TEST_F(GeometryMirrorActorFixture, ARemovedCallbackTakesItsMirroredActorsAndEveryMeshUseTheyHeld) {
    // A second mesh shape over the same mesh data: both parts of the compound use its one copy.
    m_extraShapes.push_back(std::make_unique<ActorShape>(m_meshSource.get(), &m_actor));
    m_actor.shapes.push_back(m_extraShapes.back().get());
    // A second actor whose one mesh shape has data of its own.
    FakeSourceActor other;
    FakeSourceShape otherMesh(kMirrorShapeTriangleMesh, mirrorTestRow(4, 0.0f));
    ActorShape otherShape(&otherMesh, &other);
    other.shapes.push_back(&otherShape);
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    m_mirror->onShapeEnteredRegion(m_region->placeholder, &otherShape);
    // A second callback of the same client mirrors the first actor too, sharing its copy.
    FakeCallback second(1, &m_actorClient);
    MirrorRegion* secondRegion =
        m_mirror->addRegionWithPlaceholder(&second, mirrorTestBox(700, 700, 700, 701, 701, 701), 0);
    ASSERT_NE(secondRegion, nullptr);
    m_mirror->onShapeEnteredRegion(secondRegion->placeholder, m_shape.get());
    // One client actor for each pair of callback and source: both actors for the first callback,
    // and the first actor again for the second.
    ASSERT_EQ(m_actorClient.actors.size(), 3u);
    ASSERT_EQ(m_mirror->meshesInUseCount(), 2u);
    // Two parts and one shape for the first callback, and two parts for the second, make five
    // uses. Only two meshes lie behind them, because a copy is shared by all shapes over the same
    // data for this client, across callbacks.
    EXPECT_EQ(meshCopyUses(), 5u);
    // A compound and two parts for each mirror of the first actor, one shape for the second.
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 7u);

    // Takes away 2 + 1 of the five uses, leaving two, and four of the seven shapes, leaving one
    // compound with its two parts. The first actor's record stays because the second callback
    // still has an entry in it.
    m_mirror->removeCallback(&m_actorCallback);
    EXPECT_EQ(meshCopyUses(), 2u) << "the second callback's two parts";
    EXPECT_EQ(other.record, nullptr) << "an emptied record is deleted";
    ASSERT_NE(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->findMirroredActor(m_actor.record, &m_actorCallback, nullptr), nullptr);
    EXPECT_NE(m_mirror->findMirroredActor(m_actor.record, &second, nullptr), nullptr);
    EXPECT_EQ(m_mirror->recordCount(), 1u);
    EXPECT_EQ(m_actorClient.releasedActors, 2);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 3u);
    EXPECT_EQ(m_mirror->placeholderCount(), 1u);
    // At the next step the copy that only the removed callback used becomes spare.
    m_mirror->beforeStep();
    m_mirror->afterStep();
    // Only the other actor's copy has lost its last use. The shared one still has two and must
    // stay in use, although the callback that first asked for it has gone.
    EXPECT_EQ(m_mirror->meshesInUseCount(), 1u);
    EXPECT_EQ(m_mirror->spareMeshCount(), 1u);
    m_mirror->removeCallback(&second);
    EXPECT_EQ(meshCopyUses(), 0u);
    EXPECT_EQ(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->recordCount(), 0u);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 0u);
    EXPECT_EQ(m_actorClient.releasedActors, 3);
}

TEST_F(GeometryMirrorActorFixture, KindFourEntriesGoOnceShapelessAndOtherEntriesWithTheirLastUse) {
    // Two bodiless static meshes, at heights 0 and 20, for a kind-4 client.
    FakeSourceActor made;
    FakeSourceActor refused;
    // The two meshes lie 20 apart in height, so each region's box meets exactly one. That allows
    // the client to accept the first and refuse the second.
    FakeSourceShape madeMesh(kMirrorShapeTriangleMesh, mirrorTestRow(3, 0.0f));
    FakeSourceShape refusedMesh(kMirrorShapeTriangleMesh, mirrorTestRow(3, 20.0f));
    ActorShape madeShape(&madeMesh, &made);
    ActorShape refusedShape(&refusedMesh, &refused);
    for (FakeSourceActor* actor : {&made, &refused}) {
        actor->body = false;
        actor->awake = false;
    }
    made.shapes.push_back(&madeShape);
    refused.shapes.push_back(&refusedShape);
    m_scene.shapes = {&madeShape, &refusedShape};
    ActorClient client;
    client.clientKind = kMirrorClientStaticShapesForTest;
    FakeCallback callback(1, &client);
    MirrorRegion* madeRegion = m_mirror->addRegion(&callback, mirrorTestBox(-1, -1, -1, 5, 1, 1), 0);
    ASSERT_NE(madeRegion, nullptr);
    // The client refuses the second mesh's shape: its entry has none.
    client.meshes.refuseShapes = true;
    MirrorRegion* refusedRegion = m_mirror->addRegion(&callback, mirrorTestBox(-1, 19, -1, 5, 21, 1), 0);
    ASSERT_NE(refusedRegion, nullptr);
    ASSERT_NE(made.record, nullptr);
    ASSERT_NE(refused.record, nullptr);
    EXPECT_EQ(m_mirror->kindFourRecordCount(), 2u);
    // Both sources have a record, yet only one shape exists. The refused source's entry stays
    // without a shape until the pruning below, unlike a refused client actor, which leaves no
    // record behind.
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 1u);

    // Pruning takes the shapeless entry and its record, detached from its actor.
    m_mirror->pruneKindFourRecords();
    EXPECT_EQ(refused.record, nullptr);
    EXPECT_EQ(m_mirror->kindFourRecordCount(), 1u);
    EXPECT_EQ(m_mirror->recordCount(), 1u);
    // A kind-4 entry counts no uses: while it has its shape, neither leaving a region nor a use less
    // takes it.
    MirrorPlaceholder placeholder;
    // The region was added without a placeholder, so one is put together here, with just the
    // region that releaseRecord needs to find the callback.
    placeholder.region = madeRegion;
    EXPECT_FALSE(m_mirror->releaseRecord(&placeholder, made.record));
    m_mirror->decrementActorUse(&callback);
    m_mirror->pruneKindFourRecords();
    ASSERT_NE(made.record, nullptr);
    EXPECT_NE(m_mirror->findMirroredActor(made.record, &callback, nullptr), nullptr);
    EXPECT_EQ(m_mirror->mirroredShapeCount(), 1u);

    // Another client's entry goes with its last use: two entered notes, two uses less.
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    ASSERT_NE(m_actor.record, nullptr);
    // The second note finds the entry already there and only raises its use count, so a single
    // client actor exists and a single release is counted at the end.
    EXPECT_EQ(m_mirror->findMirroredActor(m_actor.record, &m_actorCallback, nullptr)->useCount, 2u);
    m_mirror->decrementActorUse(&m_actorCallback);
    ASSERT_NE(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->findMirroredActor(m_actor.record, &m_actorCallback, nullptr)->useCount, 1u);
    m_mirror->decrementActorUse(&m_actorCallback);
    EXPECT_EQ(m_actor.record, nullptr);
    EXPECT_EQ(m_actorClient.releasedActors, 1);
    EXPECT_EQ(m_mirror->recordCount(), 1u) << "the kind-4 record is untouched";
    // The mirror still holds the kind-4 entry of the local source, so it goes first. The scene's
    // list follows, since it points to shapes of this function.
    m_mirror.reset();
    m_scene.shapes.clear();
}

TEST_F(GeometryMirrorActorFixture, AReleasedRegionTakesTheNotificationsQueuedForItsPlaceholder) {
    FakeCallback other(1, &m_actorClient);
    MirrorRegion* otherRegion =
        m_mirror->addRegionWithPlaceholder(&other, mirrorTestBox(800, 800, 800, 801, 801, 801), 0);
    ASSERT_NE(otherRegion, nullptr);
    // Needed so that the two notifications are queued and not carried out at once.
    m_mirror->beforeStep();
    m_mirror->onShapeEnteredRegion(m_region->placeholder, m_shape.get());
    m_mirror->onShapeEnteredRegion(otherRegion->placeholder, m_shape.get());
    ASSERT_EQ(m_mirror->pendingNotificationCount(), 2u);
    // Released while the step runs: its placeholder goes, and so does what was queued for it.
    m_mirror->releaseRegion(&m_actorCallback, mirrorTestBox(500, 500, 500, 501, 501, 501));
    EXPECT_EQ(m_mirror->pendingNotificationCount(), 1u);
    m_mirror->processPendingNotifications();
    ASSERT_NE(m_actor.record, nullptr);
    EXPECT_EQ(m_mirror->findMirroredActor(m_actor.record, &m_actorCallback, nullptr), nullptr);
    EXPECT_NE(m_mirror->findMirroredActor(m_actor.record, &other, nullptr), nullptr);
    // The second callback is local and still has a region and a mirrored actor, so the mirror is
    // reset before it goes out of scope.
    m_mirror.reset();
}

} // namespace
} // namespace vireo::physicssdk
