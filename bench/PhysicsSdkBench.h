#pragma once
// What the physics SDK's benchmarks share: an allocator straight over malloc (the references allocate
// through malloc too), a report stream that drops everything, and the wavy grid mesh the mesh benchmarks
// build on both sides.

#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vireo::physicssdk {

class PhysicsBenchAllocator final : public PhysicsAllocator {
public:
    void* allocate(size_t size, int32_t) override { return std::malloc(size == 0 ? 1 : size); }
    void* reallocate(void* pointer, size_t size) override { return std::realloc(pointer, size); }
    void free(void* pointer) override { std::free(pointer); }
};

class PhysicsBenchOutput final : public PhysicsOutputStream {
public:
    void report(int32_t, const char*, const char*, int32_t) override {}
    int32_t assertionFailed(const char*, const char*, int32_t) override { return 0; }
    void print(const char*) override {}
};

// side x side quads of a height field y = 4 sin(0.21 x) cos(0.17 z) centred on the origin, two triangles
// each, as 32-bit indices and as the int indices Bullet's mesh arrays take.
struct PhysicsBenchWavyGrid {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<int> bulletIndices;

    explicit PhysicsBenchWavyGrid(uint32_t side) {
        const uint32_t n = side;
        for (uint32_t z = 0; z <= n; ++z)
            for (uint32_t x = 0; x <= n; ++x)
                vertices.push_back(
                    Vector3{x - n * 0.5f, std::sin(x * 0.21f) * std::cos(z * 0.17f) * 4.0f, z - n * 0.5f});
        for (uint32_t z = 0; z < n; ++z) {
            for (uint32_t x = 0; x < n; ++x) {
                const uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
        bulletIndices.assign(triangles.begin(), triangles.end());
    }
};

} // namespace vireo::physicssdk
