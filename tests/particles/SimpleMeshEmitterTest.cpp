// The older mesh emitter: where it places particles on a test mesh (vertices in order and at random,
// points of list and strip triangles, a degenerate strip triangle skipped), the speed along the normal and
// a non-uniform scale, the order of its draws from its own generator, and damaged meshes (no mesh, indices
// past the vertices or past the index buffer, lists and strips without a whole triangle, other topologies),
// none of which reads past the mesh's data or leaves the search without an end.
#include "particles/simple/SimpleMeshEmitter.h"
#include "ParticleTestWorld.h"
#include "gfx/mesh/MeshRenderers.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

bool nearVector(const Vector3& a, const Vector3& b, float tolerance = 1.0e-5f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// The unit square in the z = 0 plane, its normals all +z.
const std::vector<Vector3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

} // namespace

class SimpleMeshEmitterTest : public ParticleTestWorld {
protected:
    void SetUp() override {
        ParticleTestWorld::SetUp();
        seedSimpleParticleRandoms();
    }

    static Mesh* makeMesh(const std::vector<Vector3>& positions, const std::vector<uint16_t>& indices,
                          int32_t topology, bool withNormals = false) {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        EXPECT_TRUE(mesh->setVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        if (withNormals) {
            const std::vector<Vector3> normals(positions.size(), Vector3{0.0f, 0.0f, 1.0f});
            EXPECT_TRUE(mesh->setNormals(normals.data(), static_cast<uint32_t>(normals.size())));
        }
        if (!indices.empty()) {
            EXPECT_TRUE(mesh->setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, topology,
                                         kIndices16Bit));
        }
        return mesh;
    }

    // A local-space emitter with no velocities: a particle lands exactly on its mesh point.
    SimpleMeshEmitter* makeEmitter(Mesh* mesh, Entity* entity = nullptr) {
        if (entity == nullptr) {
            entity = makeEntity({5.0f, 6.0f, 7.0f});
        }
        auto* emitter = static_cast<SimpleMeshEmitter*>(
            produceObject(SimpleMeshEmitter::kClassId, 0, kMemLabelObject, kCreateRegistered));
        emitter->reset();
        emitter->worldSpace = 0;
        emitter->setMesh(ObjectReference{mesh != nullptr ? mesh->getInstanceId() : 0});
        entity->attachComponent(emitter);
        emitter->awake(0);
        return emitter;
    }

    static std::vector<Vector3> positions(const SimpleMeshEmitter& emitter, size_t from = 0) {
        std::vector<Vector3> out;
        for (size_t i = from; i < emitter.particles.size(); ++i) {
            out.push_back(emitter.particles[i].position);
        }
        return out;
    }

    // True when p lies in triangle (a, b, c) of the z = 0 plane.
    static bool inTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
        const auto cross = [](const Vector3& o, const Vector3& u, const Vector3& v) {
            return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
        };
        const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        const float e = 1.0e-5f;
        const bool hasNegative = d1 < -e || d2 < -e || d3 < -e;
        const bool hasPositive = d1 > e || d2 > e || d3 > e;
        return std::fabs(p.z) < e && !(hasNegative && hasPositive);
    }
};

TEST_F(SimpleMeshEmitterTest, SequentialVerticesAreVisitedInOrderAcrossFrames) {
    SimpleMeshEmitter* emitter = makeEmitter(makeMesh(kSquare, {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles));
    emitter->sequentialVertices = 1;
    emitter->interpolateTriangles = 1; // the sequential mode takes precedence
    const int expected[3][3] = {{0, 1, 2}, {3, 0, 1}, {2, 3, 0}};
    for (const auto& frameVertices : expected) {
        const size_t first = emitter->particles.size();
        emitter->scriptEmit(3);
        const std::vector<Vector3> placed = positions(*emitter, first);
        ASSERT_EQ(placed.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(
                nearVector(placed[static_cast<size_t>(i)], kSquare[static_cast<size_t>(frameVertices[i])]))
                << "frame from particle " << first << ", particle " << i;
        }
    }
    // The emitter's bounds take in every placed particle.
    EXPECT_TRUE(nearVector(emitter->state.bounds.min, {0, 0, 0}));
    EXPECT_TRUE(nearVector(emitter->state.bounds.max, {1, 1, 0}));
}

// A random vertex is drawn before the lifetime, both from the mesh emitter's generator (seed 4).
TEST_F(SimpleMeshEmitterTest, RandomVerticesDrawTheVertexBeforeTheLifetime) {
    SimpleMeshEmitter* emitter = makeEmitter(makeMesh(kSquare, {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles));
    emitter->minLifetime = 1.0f;
    emitter->maxLifetime = 3.0f;
    emitter->scriptEmit(8);
    RandomGenerator reference;
    reference.seed(4);
    ASSERT_EQ(emitter->particles.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const int32_t vertex = reference.rangeInt(0, 4);
        const float lifetime = reference.rangeFloat(3.0f, 1.0f);
        // time offset, travel, speed, three random-velocity steps, angular velocity, size
        for (int step = 0; step < 8; ++step) {
            reference.nextUInt32();
        }
        EXPECT_TRUE(nearVector(emitter->particles[i].position, kSquare[static_cast<size_t>(vertex)]));
        EXPECT_FLOAT_EQ(emitter->particles[i].startLifetime, lifetime);
    }
}

// Triangle points: a list draws its triangle and barycentric weights; a strip skips a degenerate
// triangle. Each point lies in the triangle the test's own draws pick.
TEST_F(SimpleMeshEmitterTest, TrianglePointsLieInTheDrawnTriangle) {
    struct Case {
        const char* name;
        std::vector<uint16_t> indices;
        int32_t topology;
    };
    const std::vector<Case> cases = {
        {"list", {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles},
        {"strip with a degenerate first triangle", {0, 0, 1, 2}, kMeshTopologyTriangleStrip},
        {"strip", {0, 1, 3, 2}, kMeshTopologyTriangleStrip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedSimpleParticleRandoms();
        SimpleMeshEmitter* emitter = makeEmitter(makeMesh(kSquare, c.indices, c.topology));
        emitter->interpolateTriangles = 1;
        emitter->scriptEmit(40);
        ASSERT_EQ(emitter->particles.size(), 40u);
        RandomGenerator reference;
        reference.seed(4);
        for (size_t i = 0; i < 40; ++i) {
            reference.rangeFloat(emitter->maxLifetime, emitter->minLifetime);
            size_t first = 0;
            if (c.topology == kMeshTopologyTriangles) {
                first = 3 * static_cast<size_t>(reference.rangeInt(0, 2));
            } else {
                int32_t k = reference.rangeInt(2, 4);
                const auto degenerate = [&](int32_t at) {
                    const uint16_t a = c.indices[at - 2], b = c.indices[at - 1], d = c.indices[at];
                    return a == b || b == d || a == d;
                };
                while (degenerate(k)) {
                    do {
                        k = reference.rangeInt(2, 4);
                        while (k < 4 && degenerate(k)) {
                            ++k;
                        }
                    } while (k >= 4);
                }
                first = static_cast<size_t>(k - 2);
            }
            const Vector3 w = reference.inTriangle();
            for (int step = 0; step < 8; ++step) {
                reference.nextUInt32();
            }
            const Vector3 a = kSquare[c.indices[first]], b = kSquare[c.indices[first + 1]],
                          d = kSquare[c.indices[first + 2]];
            const Vector3 expected = a * w.x + b * w.y + d * w.z;
            EXPECT_TRUE(nearVector(emitter->particles[i].position, expected)) << "particle " << i;
            EXPECT_TRUE(inTriangle(emitter->particles[i].position, a, b, d)) << "particle " << i;
        }
    }
}

// Normals push particles along the surface; a mesh without normals gives no normal speed; a non-uniform
// scale scales the point before the rotation and keeps the normal perpendicular to the scaled surface.
TEST_F(SimpleMeshEmitterTest, NormalSpeedAndNonUniformScale) {
    SimpleMeshEmitter* withNormals =
        makeEmitter(makeMesh(kSquare, {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles, true));
    SimpleMeshEmitter* withoutNormals =
        makeEmitter(makeMesh(kSquare, {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles));
    for (SimpleMeshEmitter* e : {withNormals, withoutNormals}) {
        e->minNormalSpeed = e->maxNormalSpeed = 2.0f;
        e->scriptEmit(4);
        ASSERT_EQ(e->particles.size(), 4u);
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(nearVector(withNormals->particles[i].velocity, {0.0f, 0.0f, 2.0f}));
        EXPECT_TRUE(nearVector(withoutNormals->particles[i].velocity, {0.0f, 0.0f, 0.0f}));
    }

    // A slanted face x + y = 1 with its normal (1, 1, 0) / sqrt 2, under a world-space emitter scaled
    // (2, 1, 1) and turned a quarter about z.
    const std::vector<Vector3> slant = {{1, 0, 0}, {0, 1, 0}, {1, 0, 1}};
    auto* mesh = makeMesh(slant, {0, 1, 2}, kMeshTopologyTriangles);
    const float h = std::sqrt(0.5f);
    const std::vector<Vector3> normals(3, Vector3{h, h, 0.0f});
    ASSERT_TRUE(mesh->setNormals(normals.data(), 3));
    Entity* entity = makeEntity({10.0f, 0.0f, 0.0f});
    auto* transform = static_cast<Transform*>(entity->getTransform());
    transform->setLocalScale({2.0f, 1.0f, 1.0f});
    transform->setWorldRotation(Quaternion{0.0f, 0.0f, h, h});
    SimpleMeshEmitter* scaled = makeEmitter(mesh, entity);
    scaled->worldSpace = 1;
    scaled->emitterVelocityFactor = 0.0f;
    scaled->sequentialVertices = 1;
    scaled->minNormalSpeed = scaled->maxNormalSpeed = 1.0f;
    scaled->scriptEmit(3);
    ASSERT_EQ(scaled->particles.size(), 3u);
    // Scale first, then the quarter turn about z: (x, y, z) -> (2x, y, z) -> (-y, 2x, z).
    const auto place = [](const Vector3& p) { return Vector3{10.0f - p.y, 2.0f * p.x, p.z}; };
    // The scaled face is x / 2 + y = 1, normal (1, 2, 0) / sqrt 5, turned to (-2, 1, 0) / sqrt 5.
    const float r5 = std::sqrt(5.0f);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(nearVector(scaled->particles[i].position, place(slant[i]), 1.0e-4f));
        EXPECT_TRUE(nearVector(scaled->particles[i].velocity, {-2.0f / r5, 1.0f / r5, 0.0f}, 1.0e-4f));
    }
}

// Damaged or unusable meshes: nothing reads past the data; particles that have nowhere to go on the mesh
// start at the emitter with a drawn lifetime (or, for a topology without triangles, stay as added).
TEST_F(SimpleMeshEmitterTest, DamagedMeshesNeverReadPastTheirData) {
    enum class Expect { AtEmitter, OnFirstTriangle, Untouched };
    struct Case {
        const char* name;
        std::vector<Vector3> positions;
        std::vector<uint16_t> indices;
        int32_t topology;
        uint8_t interpolate;
        // Applied to the mesh after it is built (null: none).
        void (*damage)(Mesh&);
        Expect expect;
    };
    const std::vector<Case> cases = {
        {"no mesh", {}, {}, kMeshTopologyTriangles, 0, nullptr, Expect::AtEmitter},
        {"no indices", kSquare, {}, kMeshTopologyTriangles, 0, nullptr, Expect::AtEmitter},
        {"a list index past the vertices",
         kSquare,
         {0, 1, 2},
         kMeshTopologyTriangles,
         1,
         [](Mesh& m) {
             const uint16_t bad[3] = {0, 1, 900};
             std::memcpy(m.indexBuffer.data(), bad, sizeof(bad));
         },
         Expect::AtEmitter},
        {"a strip index past the vertices",
         kSquare,
         {0, 1, 2},
         kMeshTopologyTriangleStrip,
         1,
         [](Mesh& m) {
             const uint16_t bad[3] = {0, 700, 2};
             std::memcpy(m.indexBuffer.data(), bad, sizeof(bad));
         },
         Expect::AtEmitter},
        {"a list of two indices",
         kSquare,
         {0, 1, 2},
         kMeshTopologyTriangles,
         1,
         [](Mesh& m) { m.subMeshes[0].indexCount = 2; },
         Expect::AtEmitter},
        {"a strip of two indices",
         kSquare,
         {0, 1},
         kMeshTopologyTriangleStrip,
         1,
         nullptr,
         Expect::AtEmitter},
        {"a strip of degenerate triangles only",
         kSquare,
         {0, 0, 1, 1, 2, 2},
         kMeshTopologyTriangleStrip,
         1,
         nullptr,
         Expect::AtEmitter},
        {"an index count past the index buffer",
         kSquare,
         {0, 1, 2},
         kMeshTopologyTriangles,
         1,
         [](Mesh& m) { m.subMeshes[0].indexCount = 3000; },
         Expect::OnFirstTriangle},
        {"indices starting inside an index",
         kSquare,
         {0, 1, 2},
         kMeshTopologyTriangles,
         1,
         [](Mesh& m) { m.subMeshes[0].firstByte = 1; },
         Expect::AtEmitter},
        {"lines in the triangle mode", kSquare, {0, 1}, kMeshTopologyLines, 1, nullptr, Expect::Untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh* mesh = c.positions.empty() ? nullptr : makeMesh(c.positions, c.indices, c.topology);
        if (mesh != nullptr && c.damage != nullptr) {
            c.damage(*mesh);
        }
        SimpleMeshEmitter* emitter = makeEmitter(mesh);
        emitter->interpolateTriangles = c.interpolate;
        emitter->minNormalSpeed = emitter->maxNormalSpeed = 3.0f;
        emitter->scriptEmit(12);
        ASSERT_EQ(emitter->particles.size(), 12u);
        for (const SimpleParticle& p : emitter->particles) {
            if (c.expect == Expect::OnFirstTriangle) {
                // The one whole triangle the buffer holds.
                EXPECT_TRUE(inTriangle(p.position, kSquare[0], kSquare[1], kSquare[2]));
                EXPECT_GT(p.startLifetime, 0.0f);
            } else if (c.expect == Expect::AtEmitter) {
                EXPECT_TRUE(nearVector(p.position, {0.0f, 0.0f, 0.0f}));
                EXPECT_TRUE(nearVector(p.velocity, {0.0f, 0.0f, 0.0f}));
                EXPECT_FLOAT_EQ(p.startLifetime, emitter->maxLifetime);
            } else {
                EXPECT_EQ(p.startLifetime, 0.0f);
                EXPECT_EQ(p.color.a, 0);
            }
        }
    }
}

// The entity's mesh link hands its mesh to the mesh emitter.
TEST_F(SimpleMeshEmitterTest, TheMeshLinkSetsTheEmittersMesh) {
    Mesh* mesh = makeMesh(kSquare, {0, 1, 2}, kMeshTopologyTriangles);
    Entity* entity = makeEntity();
    SimpleMeshEmitter* emitter = makeEmitter(nullptr, entity);
    auto* link =
        static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
    link->reset();
    entity->attachComponent(link);
    link->setMeshFromObject(mesh);
    EXPECT_EQ(emitter->mesh.instanceId, mesh->getInstanceId());
    EXPECT_EQ(emitter->getMesh(), mesh);
}

// The stored form: the two mode bytes follow the base's three trailing bytes, one alignment after the five,
// then the normal speeds and the mesh; what is written reads back.
TEST_F(SimpleMeshEmitterTest, TheStoredFormAlignsAfterTheFiveBytesAndReadsBack) {
    Mesh* mesh = makeMesh(kSquare, {0, 1, 2}, kMeshTopologyTriangles);
    SimpleMeshEmitter* emitter = makeEmitter(mesh);
    emitter->randomRotation = emitter->worldSpace = emitter->singleBurst = 1;
    emitter->interpolateTriangles = emitter->sequentialVertices = 1;
    emitter->minNormalSpeed = 1234.5f;
    emitter->maxNormalSpeed = -6.25f;
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    writer.cursor.open(&sink);
    emitter->transferStreamWrite(writer);
    ASSERT_TRUE(writer.cursor.finish());

    uint8_t pattern[16] = {1, 1, 1, 1, 1, 0, 0, 0};
    std::memcpy(pattern + 8, &emitter->minNormalSpeed, 4);
    std::memcpy(pattern + 12, &emitter->maxNormalSpeed, 4);
    const std::vector<uint8_t> stored(bytes.begin(), bytes.end());
    const auto found = std::search(stored.begin(), stored.end(), std::begin(pattern), std::end(pattern));
    ASSERT_NE(found, stored.end());
    // The three base bytes start on a word: the speeds after the padding do too.
    EXPECT_EQ((found - stored.begin()) % 4, 0);

    SimpleMeshEmitter* copy = makeEmitter(nullptr);
    ByteArrayPagedInput source(&bytes);
    StreamReader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    copy->transferStreamRead(reader);
    EXPECT_FALSE(reader.cursor.hasFailed());
    EXPECT_EQ(copy->interpolateTriangles, 1);
    EXPECT_EQ(copy->sequentialVertices, 1);
    EXPECT_EQ(copy->singleBurst, 1);
    EXPECT_EQ(copy->minNormalSpeed, 1234.5f);
    EXPECT_EQ(copy->maxNormalSpeed, -6.25f);
    EXPECT_EQ(copy->mesh.instanceId, mesh->getInstanceId());
}

} // namespace vireo
