#pragma once
// Meshes and a services scope for the cooking building blocks' tests: a unit cube of 12 outward triangles,
// flat grids, closed sphere-like meshes (a subdivided octahedron pushed onto a sphere, with random vertex
// numbering, triangle order and corner rotation), open meshes made from them by dropping triangles, and a
// scope that creates the physics services with a recording stream (the report path needs them).

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

struct CookingTestMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles; // three corners per triangle
    uint32_t triangleCount() const { return static_cast<uint32_t>(triangles.size() / 3); }
};

// The physics services for one test, reports recorded in stream.
class CookingServicesScope {
public:
    CookingServicesScope() {
        int32_t error = 0;
        services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &error);
    }
    ~CookingServicesScope() {
        if (services != nullptr) {
            services->release();
        }
    }
    CookingServicesScope(const CookingServicesScope&) = delete;
    CookingServicesScope& operator=(const CookingServicesScope&) = delete;

    // The lines of the reports so far, in order.
    std::vector<int32_t> reportLines() const {
        std::vector<int32_t> lines;
        for (const auto& r : stream.reports) {
            lines.push_back(r.line);
        }
        return lines;
    }

    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    PhysicsServices* services = nullptr;
};

// The unit cube [0,1]^3, two outward (counter-clockwise from outside) triangles per face.
inline CookingTestMesh cookingUnitCube() {
    CookingTestMesh m;
    for (uint32_t i = 0; i < 8; ++i) {
        m.vertices.push_back(Vector3{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    }
    // Each face as four corners counter-clockwise seen from outside.
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        m.triangles.insert(m.triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
    return m;
}

// An nx x ny grid of unit squares in the plane z = 0, two counter-clockwise (normal +z) triangles each.
inline CookingTestMesh cookingFlatGrid(uint32_t nx, uint32_t ny) {
    CookingTestMesh m;
    for (uint32_t y = 0; y <= ny; ++y) {
        for (uint32_t x = 0; x <= nx; ++x) {
            m.vertices.push_back(Vector3{float(x), float(y), 0.0f});
        }
    }
    const auto at = [&](uint32_t x, uint32_t y) { return y * (nx + 1) + x; };
    for (uint32_t y = 0; y < ny; ++y) {
        for (uint32_t x = 0; x < nx; ++x) {
            m.triangles.insert(m.triangles.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            m.triangles.insert(m.triangles.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return m;
}

// A closed, outward-wound sphere-like mesh: the octahedron with every triangle split into 4^levels,
// vertices pushed onto spheres of random radius in [0.8, 1.2], renumbered, reordered and corner-rotated
// at random.
inline CookingTestMesh cookingRandomClosedMesh(std::mt19937& random, uint32_t levels) {
    CookingTestMesh m;
    m.vertices = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    m.triangles = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    for (uint32_t level = 0; level < levels; ++level) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        const auto middle = [&](uint32_t a, uint32_t b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto found = middles.find(key);
            if (found != middles.end()) {
                return found->second;
            }
            const Vector3& p = m.vertices[a];
            const Vector3& q = m.vertices[b];
            m.vertices.push_back(Vector3{0.5f * (p.x + q.x), 0.5f * (p.y + q.y), 0.5f * (p.z + q.z)});
            return middles[key] = uint32_t(m.vertices.size() - 1);
        };
        std::vector<uint32_t> next;
        for (size_t t = 0; t < m.triangles.size(); t += 3) {
            const uint32_t a = m.triangles[t], b = m.triangles[t + 1], c = m.triangles[t + 2];
            const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            next.insert(next.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
        }
        m.triangles = next;
    }
    std::uniform_real_distribution<float> radius(0.8f, 1.2f);
    for (Vector3& v : m.vertices) {
        const float scale = radius(random) / v.length();
        v.scaleInPlace(scale);
    }
    std::vector<uint32_t> renumber(m.vertices.size());
    std::iota(renumber.begin(), renumber.end(), 0u);
    std::shuffle(renumber.begin(), renumber.end(), random);
    std::vector<Vector3> moved(m.vertices.size());
    for (size_t i = 0; i < renumber.size(); ++i) {
        moved[renumber[i]] = m.vertices[i];
    }
    m.vertices = moved;
    std::vector<uint32_t> order(m.triangleCount());
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<uint32_t> shuffled;
    for (uint32_t t : order) {
        const uint32_t turn = random() % 3;
        for (uint32_t k = 0; k < 3; ++k) {
            shuffled.push_back(renumber[m.triangles[3 * t + (k + turn) % 3]]);
        }
    }
    m.triangles = shuffled;
    return m;
}

// The closed mesh with about the given fraction of its triangles dropped at random.
inline CookingTestMesh cookingRandomOpenMesh(std::mt19937& random, uint32_t levels, double dropFraction) {
    CookingTestMesh m = cookingRandomClosedMesh(random, levels);
    std::bernoulli_distribution drop(dropFraction);
    std::vector<uint32_t> kept;
    for (size_t t = 0; t < m.triangles.size(); t += 3) {
        if (!drop(random)) {
            kept.insert(kept.end(), m.triangles.begin() + t, m.triangles.begin() + t + 3);
        }
    }
    m.triangles = kept;
    return m;
}

} // namespace vireo::physicssdk
