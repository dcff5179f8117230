// Mesh-mode particles on the recording device: batches stop before a 16-bit index would wrap, so every
// index of a chunk addresses the copy of its own particle; a copy is placed at its particle, turned about
// its normalised axis (the default axis for a zero one), scaled by its size, its normals turned and its
// vertex colours tinted by the particle colour; the mesh of a particle is picked among the set slots only;
// the renderer's cached triangle lists leave out triangles that name missing vertices, follow a change of
// the mesh and let a destroyed mesh go; and merging the pending store fills the arrays it lacks.
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/VertexChannels.h"
#include "math/VertexInputBindings.h"
#include "particles/ParticleMeshes.h"
#include "particles/ParticleTestWorld.h"
#include "particles/ParticleVertices.h"
#include "support/RecordingGraphicsDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Absolute, for positions and normals alike. In the batch test x reaches 1391, where neighbouring
// floats lie about 0.00012 apart, so at that end the comparison amounts to exact equality.
constexpr float kMeshTolerance = 1e-4f;

// Reads the position from the start of a recorded vertex. It copies bytes because the buffer need
// not be aligned for a Vector3, and it checks no bounds, so the caller must first know that vertex
// is below the chunk's vertexCount.
Vector3 meshTestPosition(const RecordedChunkDraw& chunk, uint32_t stride, uint32_t vertex) {
    Vector3 p;
    std::memcpy(&p, chunk.vertices.data() + static_cast<size_t>(vertex) * stride, sizeof(Vector3));
    return p;
}

// Appends a particle at the start of its life, white and of size 1. The seed comes from the
// store's size before the append, so particles added in a row to one store get 5, 6, 7 and so on;
// two stores filled this way repeat the same seeds.
void meshTestAdd(ParticleStore& store, const Vector3& position, float rotation = 0.0f) {
    ParticleRecord r{};
    r.position = position;
    r.rotation = rotation;
    r.size = 1.0f;
    r.color = 0xFFFFFFFFu;
    r.randomSeed = 5u + static_cast<uint32_t>(store.size());
    r.startLifetime = 10.0f;
    r.lifetime = 10.0f;
    store.appendParticle(r);
}

} // namespace

// Puts a recording device in place of the global graphics device for the length of a test, with
// identity view and model matrices, so recorded positions equal world positions until a test moves
// one of the matrices.
class ParticleMeshTest : public ParticleTestWorld {
protected:
    void SetUp() override {
        ParticleTestWorld::SetUp();
        device = createRecordingGraphicsDevice();
        setGraphicsDevice(device);
        parameters.view.setIdentity();
        parameters.inverseView.setIdentity();
        parameters.renderMode = kRenderMesh;
        model.setIdentity();
    }
    void TearDown() override {
        // The global pointer is cleared before the device is deleted, so that it does not point at
        // freed memory while the base class tears down.
        setGraphicsDevice(nullptr);
        VIREO_DELETE(device, kMemLabelGfxDevice);
        ParticleTestWorld::TearDown();
    }
    // Builds a registered mesh that the calling test must delete with deleteObject. The checks are
    // EXPECT, not ASSERT, because a fatal assertion can stand only in a function returning void.
    static Mesh* makeMesh(const std::vector<Vector3>& positions, const std::vector<uint16_t>& triangles) {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        EXPECT_TRUE(mesh->setVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        EXPECT_TRUE(mesh->setIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0,
                                     kMeshTopologyTriangles, kIndices16Bit));
        return mesh;
    }
    // Draws with the render colours and sizes copied straight from the store, so a test sets a
    // particle's look by writing store.colors and store.sizes before this call.
    void draw(const ParticleStore& store, const ParticleMeshEntry* entries, int32_t count) {
        ParticleRenderValues values;
        values.resize(store.size(), false);
        for (size_t i = 0; i < store.size(); ++i) {
            values.colors[i] = store.colors[i];
            values.sizes[i] = store.sizes[i];
        }
        drawMeshParticles(parameters, entries, count, model, store, values, VertexInputBindings{});
    }

    // Created in SetUp and deleted in TearDown; the chunks it records are read by the tests after
    // draw.
    RecordingGraphicsDevice* device = nullptr;
    ParticleDrawParameters parameters;
    Matrix4x4 model;
};

TEST_F(ParticleMeshTest, BatchesEndBeforeAnIndexWouldWrapSoEveryTriangleIsItsOwnParticles) {
    // 1000 vertices, one triangle on the last three: from the 66th particle on, 16-bit indices pass 65535.
    std::vector<Vector3> positions(1000, Vector3{0.0f, 0.0f, 0.0f});
    positions[997] = {0.0f, 0.0f, 0.0f};
    // The one vertex in the mesh with a non-zero x. The loop below reads it to tell whose copy a
    // triangle landed on.
    positions[998] = {1.0f, 0.0f, 0.0f};
    positions[999] = {0.0f, 1.0f, 0.0f};
    Mesh* mesh = makeMesh(positions, {997, 998, 999});
    DynamicArray<uint16_t> indices;
    ASSERT_TRUE(buildParticleMeshIndices(*mesh, indices));
    ParticleStore store;
    // A 16-bit index reaches 65536 vertices, which is 65 whole copies of 1000. Two batches hold at
    // most 130 particles, so 140 need at least three.
    constexpr int kParticles = 140;
    for (int k = 0; k < kParticles; ++k) {
        meshTestAdd(store, {10.0f * static_cast<float>(k), 0.0f, 0.0f});
    }
    // The entry holds a bare pointer into indices, so that array must stay alive and unchanged
    // until the draw is done.
    const ParticleMeshEntry entry{mesh, indices.data(), static_cast<uint32_t>(indices.size())};
    draw(store, &entry, 1);
    const auto& chunks = device->getDrawnChunks();
    ASSERT_GE(chunks.size(), 3u);
    // Position, colour and texture coordinate.
    const uint32_t stride = 12 + 4 + 8;
    // Runs on across the chunks without a reset. With one triangle per particle, drawn in store
    // order, it is also the number of the particle.
    int triangle = 0;
    uint32_t vertices = 0;
    for (const RecordedChunkDraw& chunk : chunks) {
        EXPECT_EQ(chunk.topology, kParticleMeshTopology);
        EXPECT_LE(chunk.vertexCount, kParticleMeshBatchMaxVertices);
        vertices += chunk.vertexCount;
        ASSERT_EQ(chunk.indices.size() % 3, 0u);
        for (size_t t = 0; t < chunk.indices.size(); t += 3, ++triangle) {
            for (int k = 0; k < 3; ++k) {
                // Fatal, because the next read takes the vertex from the recorded bytes without a
                // bounds check.
                ASSERT_LT(chunk.indices[t + static_cast<size_t>(k)], chunk.vertexCount);
            }
            // The second corner is mesh vertex 998, at x = 10k + 1 for particle k. Were batches
            // not split, particle 65 would need index 65998, which wraps to 462: a vertex of the
            // first copy with x = 0 instead of 651.
            const Vector3 corner = meshTestPosition(chunk, stride, chunk.indices[t + 1]);
            EXPECT_NEAR(corner.x, 10.0f * static_cast<float>(triangle) + 1.0f, kMeshTolerance) << triangle;
        }
    }
    // Together the two totals show that no particle was dropped or drawn twice at a batch
    // boundary, and that whole copies are written, including the 997 vertices no triangle names.
    EXPECT_EQ(triangle, kParticles);
    EXPECT_EQ(vertices, 1000u * kParticles);
    deleteObject(mesh);
}

TEST_F(ParticleMeshTest, ACopyIsPlacedTurnedAboutItsAxisScaledAndTinted) {
    Mesh* mesh = makeMesh({{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, {0, 1, 2});
    // The normals equal the positions, so one table of turned vectors serves for both. They must
    // come out with unit length even for the particle of size 2, and unmoved by the translations.
    const Vector3 normals[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    ASSERT_TRUE(mesh->setNormals(normals, 3));
    const uint32_t colours[3] = {0xFFFFFFFFu, 0x00000000u, 0x80402010u};
    ASSERT_TRUE(mesh->setColors32(colours, 3));
    DynamicArray<uint16_t> indices;
    ASSERT_TRUE(buildParticleMeshIndices(*mesh, indices));
    ParticleStore store;
    store.enableRotationAxes();
    meshTestAdd(store, {1.0f, 2.0f, 3.0f}, 3.14159265f / 2.0f);
    meshTestAdd(store, {-5.0f, 0.0f, 0.0f}, 3.14159265f / 2.0f);
    // The length of 4 is deliberate: an axis used without normalising would not give a clean
    // quarter turn.
    store.rotationAxes[0] = {0.0f, 0.0f, 4.0f}; // a quarter turn about +z: x to y, y to -x
    store.rotationAxes[1] = {0.0f, 0.0f, 0.0f}; // no axis: the default one, +z as well
    store.sizes[0] = 2.0f;
    store.colors[0] = 0x80FF4020u;
    // The view moves everything by (0, 0, -10); the model by (0, 1, 0).
    parameters.view.setTranslationRotation({0.0f, 0.0f, -10.0f}, kQuaternionIdentity);
    // Particle 0 at (1, 2, 3) goes to (1, 3, 3) by the model and to (1, 3, -7) by the view, the
    // first of the centres below; recorded positions are thus in view space.
    model.setTranslationRotation({0.0f, 1.0f, 0.0f}, kQuaternionIdentity);
    const ParticleMeshEntry entry{mesh, indices.data(), static_cast<uint32_t>(indices.size())};
    draw(store, &entry, 1);
    ASSERT_EQ(device->getDrawnChunks().size(), 1u);
    const RecordedChunkDraw& chunk = device->getDrawnChunks()[0];
    // Position, normal, colour and texture coordinate.
    const uint32_t stride = 12 + 12 + 4 + 8;
    ASSERT_EQ(chunk.vertexCount, 6u);
    const Vector3 turned[3] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const Vector3 centres[2] = {{1.0f, 3.0f, -7.0f}, {-5.0f, 1.0f, -10.0f}};
    const float sizes[2] = {2.0f, 1.0f};
    for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t v = 0; v < 3; ++v) {
            const uint32_t at = p * 3 + v;
            const Vector3 got = meshTestPosition(chunk, stride, at);
            // Size scales the turned vertex about the particle's centre, not the centre itself:
            // vertex 0 of particle 0 lands at (1, 3, -7) + 2 x (0, 1, 0) = (1, 5, -7).
            const Vector3 want = centres[p] + turned[v] * sizes[p];
            EXPECT_NEAR(got.x, want.x, kMeshTolerance) << at;
            EXPECT_NEAR(got.y, want.y, kMeshTolerance) << at;
            EXPECT_NEAR(got.z, want.z, kMeshTolerance) << at;
            Vector3 normal;
            // The normal follows the 12 bytes of the position.
            std::memcpy(&normal, chunk.vertices.data() + at * stride + 12, sizeof(Vector3));
            EXPECT_NEAR(normal.x, turned[v].x, kMeshTolerance) << at;
            EXPECT_NEAR(normal.y, turned[v].y, kMeshTolerance) << at;
            EXPECT_NEAR(normal.z, turned[v].z, kMeshTolerance) << at;
        }
    }
    // (mesh channel + 1) x particle channel / 256, byte by byte.
    const uint32_t particle = 0x80FF4020u;
    // These are the three vertices of the first copy, whose particle has the tint; the colour lies
    // at byte 24, after position and normal.
    for (uint32_t v = 0; v < 3; ++v) {
        uint32_t got = 0;
        std::memcpy(&got, chunk.vertices.data() + v * stride + 24, sizeof(uint32_t));
        uint32_t want = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Adding 1 lets a full mesh channel keep the particle's value: 256 x 0x40 >> 8 = 0x40.
            // A zero channel gives 255 >> 8 = 0 at most, and 0x10 with 0x20 gives 17 x 32 >> 8 =
            // 2. The largest product, 256 x 255, still shifts down to 255, so no channel spills
            // into the next.
            want |= ((((colours[v] >> shift) & 0xFFu) + 1u) * ((particle >> shift) & 0xFFu) >> 8) << shift;
        }
        EXPECT_EQ(got, want) << v;
    }
    // The second copy's indices are raised by the three vertices of the first.
    const std::vector<uint16_t> wantIndices = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(chunk.indices, wantIndices);
    deleteObject(mesh);
}

TEST_F(ParticleMeshTest, CachedTrianglesLeaveOutMissingVerticesAndFollowTheMesh) {
    Mesh* mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2});
    // A damaged triangle list: the second triangle names vertex 7 of four.
    const uint16_t damaged[6] = {0, 1, 2, 0, 2, 7};
    mesh->setSubMeshIndicesRaw(0, 6, damaged, kMeshTopologyTriangles, kIndices16Bit);
    Mesh* strip = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2});
    const uint16_t stripIndices[4] = {0, 1, 2, 3};
    // Replaces the triangle list from makeMesh. Four strip indices make two triangles, hence the
    // six list indices expected from the cache below.
    ASSERT_TRUE(strip->setIndices(stripIndices, 4, 0, kMeshTopologyTriangleStrip, kIndices16Bit));
    Entity* entity = makeEntity({}, false);
    auto* renderer = static_cast<ParticleRenderComponent*>(
        produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    renderer->reset();
    entity->attachComponent(renderer);
    ASSERT_NE(renderer, nullptr);
    // Slots 0 and 2 are set and slot 1 stays empty, to show that cached meshes keep their slot
    // numbers instead of closing up.
    renderer->meshes[0].instanceId = mesh->getInstanceId();
    renderer->meshes[2].instanceId = strip->getInstanceId();
    renderer->cacheMeshes();
    EXPECT_EQ(renderer->cachedMeshes[0], mesh);
    EXPECT_EQ(renderer->cachedMeshes[1], nullptr);
    EXPECT_EQ(renderer->cachedMeshes[2], strip);
    const std::vector<uint16_t> kept(renderer->meshIndices[0].begin(), renderer->meshIndices[0].end());
    EXPECT_EQ(kept, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(renderer->meshIndices[2].size(), 6u);
    // A change of the mesh's data takes its triangles again.
    const uint16_t both[6] = {0, 1, 2, 0, 2, 3};
    // cacheMeshes is not called again: changing the mesh must itself bring the renderer's list up
    // to date, here from one triangle to two.
    ASSERT_TRUE(mesh->setIndices(both, 6, 0, kMeshTopologyTriangles, kIndices16Bit));
    EXPECT_EQ(renderer->meshIndices[0].size(), 6u);
    // The renderer holds plain pointers, so deleting a mesh must clear its slot and triangles at
    // once, and leave the slot of the other mesh alone.
    deleteObject(mesh);
    EXPECT_EQ(renderer->cachedMeshes[0], nullptr);
    EXPECT_TRUE(renderer->meshIndices[0].empty());
    EXPECT_EQ(renderer->cachedMeshes[2], strip);
    deleteObject(strip);
    EXPECT_EQ(renderer->cachedMeshes[2], nullptr);
    deleteObject(entity);
}

TEST(ParticleMeshChoiceTest, ParticlesPickAmongTheMeshesInUseByTheirRandomNumber) {
    int picked[2] = {0, 0};
    for (uint32_t seed = 0; seed < 400; ++seed) {
        const float r = particleRandom(seed, kParticleMeshRandomSalt);
        const int32_t slot = chooseParticleMesh(seed, 2);
        // Recomputes the random number with the same salt, which pins down both the salt and the
        // boundary: exactly 0.5 still goes to the first mesh.
        ASSERT_EQ(slot, r <= 0.5f ? 0 : 1) << seed;
        ++picked[slot];
    }
    // An even split gives about 200 each. The seeds are fixed, so the counts are the same on every
    // run and the wide margin hides no chance failures.
    EXPECT_GT(picked[0], 100);
    EXPECT_GT(picked[1], 100);
    // With no meshes the answer is -1, which must not be used as an index.
    EXPECT_EQ(chooseParticleMesh(3, 0), -1);
}

TEST_F(ParticleMeshTest, MergingThePendingStoreGivesTheArraysItLacksTheirDefaults) {
    Entity* entity = makeEntity();
    ParticleSystemComponent* system =
        makeSystem(entity, [](ParticleSystemComponent& s) { s.emissionModule.enabled = false; });
    // The main store gets optional arrays that the pending one lacks, so the merge has no source
    // values for them and must fill them in to keep the arrays as long as the particle count.
    system->particles.enableRotationAxes();
    system->particles.enableAngularVelocities();
    system->particles.ensureAuxiliaryArrays(2);
    meshTestAdd(system->particles, {1.0f, 0.0f, 0.0f});
    system->particles.rotationAxes[0] = {1.0f, 0.0f, 0.0f};
    // The x values 2 and 3 match the places these particles take after the merge, behind the one
    // already there: index i holds x = i + 1.
    meshTestAdd(system->pendingParticles, {2.0f, 0.0f, 0.0f});
    meshTestAdd(system->pendingParticles, {3.0f, 0.0f, 0.0f});
    ASSERT_EQ(system->pendingParticles.hasRotationAxes, 0);
    system->mergeSecondaryStore();
    ASSERT_EQ(system->particles.size(), 3u);
    // The pending store must be left empty, or the next merge would add the same particles again.
    EXPECT_TRUE(system->pendingParticles.empty());
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(system->particles.positions[i].x, static_cast<float>(i + 1));
        // The filled-in axis is the default one, while the other arrays get zero.
        EXPECT_EQ(system->particles.rotationAxes[i], kParticleDefaultRotationAxis);
        EXPECT_EQ(system->particles.angularVelocities[i], 0.0f);
        EXPECT_EQ(system->particles.auxiliary1[i], 0.0f);
    }
    system->clear(false);
}

} // namespace vireo
