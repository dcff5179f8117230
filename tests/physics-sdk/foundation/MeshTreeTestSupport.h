/*
 * Gives each test a working set of SDK services, builds repeatable meshes from seeds or formulas,
 * and carries a model to bytes and back. The fixture installs the services before the recording
 * allocator and removes them in the opposite order. A mesh owns its arrays, while the view handed
 * to the SDK only points into them, so it has to be bound again after a copy or a change in size.
 * For a round trip, a model is written into a cooking buffer, flattened to a byte vector and
 * opened again through a reader placed at the start.
 */
#pragma once
// Shared by the box-tree, collision-model and ray-collider tests: random meshes and rays, a fixture with
// the SDK's services and a secondary allocator that records its largest request and its live blocks, and
// a model's section bytes.

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace vireo::physicssdk {

// Passes requests on to the C heap and keeps two records: largest only ever grows, and live maps
// each block still held to the size asked for. The map has no lock, so calls must not overlap
// between threads.
class RecordingSecondaryAllocator final : public SecondaryAllocator {
public:
    void* allocate(size_t size, uint32_t) override {
        largest = size > largest ? size : largest;
        // malloc(0) may return null, which a caller could take for a failure; one byte avoids
        // that, while the map still records the requested 0.
        void* p = std::malloc(size == 0 ? 1 : size);
        live[p] = size;
        return p;
    }
    void* reallocate(void* pointer, size_t size) override {
        largest = size > largest ? size : largest;
        void* p = std::realloc(pointer, size == 0 ? 1 : size);
        // The old entry goes first: realloc may return the same address, and erasing afterwards
        // would remove the new entry.
        live.erase(pointer);
        live[p] = size;
        return p;
    }
    void* allocateTagged(size_t size, int32_t, const char*, int32_t, int32_t) override {
        // Tagged requests take the same path, so they count in both records; the tag arguments are
        // ignored.
        return allocate(size, 0);
    }
    void free(void* pointer) override {
        if (pointer != nullptr) {
            live.erase(pointer);
        }
        std::free(pointer);
    }
    size_t largest = 0;
    std::map<void*, size_t> live;
};

class MeshTreeFixture : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        setSecondaryAllocator(&m_secondary);
    }
    void TearDown() override {
        // The allocator is a member of the fixture, so the SDK must stop pointing to it before the
        // fixture is destroyed.
        setSecondaryAllocator(nullptr);
        m_services->release();
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    RecordingSecondaryAllocator m_secondary;
};

struct TestMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    MeshView view;

    // Call again after copying the mesh or resizing its arrays; until then the view points to the
    // source's or the old storage.
    void bind() {
        view.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        view.vertexCount = static_cast<uint32_t>(vertices.size());
        view.triangles = triangles.data();
        view.vertices = vertices.data();
    }
};

// Separate triangles of size about 1 scattered through [-10, 10]^3, plus copies of one triangle (all with
// the same centre) so that some leaves cannot be split.
inline TestMesh makeSoupMesh(uint32_t count, uint32_t copies, uint32_t seed) {
    TestMesh mesh;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> place(-10.0f, 10.0f);
    std::uniform_real_distribution<float> corner(-1.0f, 1.0f);
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3 c{place(rng), place(rng), place(rng)};
        for (int k = 0; k < 3; ++k) {
            // The index is taken before its vertex is added, so scattered triangle i uses vertices
            // 3i, 3i + 1 and 3i + 2 and shares none with its neighbours.
            mesh.triangles.push_back(static_cast<uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back(Vector3{c.x + corner(rng), c.y + corner(rng), c.z + corner(rng)});
        }
    }
    // Each copy names vertices 0, 1 and 2 again, the first scattered triangle, so copies need a
    // count of at least 1.
    for (uint32_t i = 0; i < copies; ++i) {
        for (int k = 0; k < 3; ++k)
            mesh.triangles.push_back(static_cast<uint32_t>(k));
    }
    mesh.bind();
    return mesh;
}

// A bumpy height grid of n x n quads with shared corners.
inline TestMesh makeGridMesh(uint32_t n) {
    TestMesh mesh;
    for (uint32_t z = 0; z <= n; ++z)
        for (uint32_t x = 0; x <= n; ++x)
            mesh.vertices.push_back(Vector3{static_cast<float>(x) - n * 0.5f,
                                            std::sin(x * 0.7f) * std::cos(z * 0.4f) * 2.0f,
                                            static_cast<float>(z) - n * 0.5f});
    for (uint32_t z = 0; z < n; ++z) {
        for (uint32_t x = 0; x < n; ++x) {
            // A row holds n + 1 vertices. For n = 8, x = 0 and z = 1 the corners are a = 9, b =
            // 10, c = 18 and d = 19.
            const uint32_t a = z * (n + 1) + x;
            const uint32_t b = a + 1;
            const uint32_t c = a + n + 1;
            const uint32_t d = c + 1;
            // Both triangles share the diagonal from b to c and wind the same way, with their
            // normals towards +y, so culling treats the whole surface alike.
            mesh.triangles.insert(mesh.triangles.end(), {a, c, b, b, c, d});
        }
    }
    mesh.bind();
    return mesh;
}

inline std::vector<uint8_t> bufferBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> out(buffer.totalSize());
    if (!out.empty()) {
        buffer.contiguousCopy(out.data());
    }
    return out;
}

inline std::vector<uint8_t> modelBytes(const MeshCollisionModel& model, bool swap) {
    CookingBuffer buffer(256, nullptr);
    // EXPECT rather than ASSERT, because an ASSERT can only return from a function without a
    // result.
    EXPECT_TRUE(model.writeModel(swap, buffer));
    return bufferBytes(buffer);
}

// A reader over exactly these bytes.
class ByteReader {
public:
    explicit ByteReader(const std::vector<uint8_t>& bytes)
        : buffer(static_cast<uint32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data()) {
        buffer.seek(0);
    }
    CookingBuffer buffer;
};

} // namespace vireo::physicssdk
