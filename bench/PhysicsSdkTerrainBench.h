#pragma once
// The terrain both terrain benchmarks drop their hulls on (as a heightfield and as a triangle mesh; the
// sweeps benchmark sweeps against the mesh): 128 x 128 samples of y = 2 sin(0.21 x) cos(0.17 z) a metre
// apart, stored as 16-bit samples of 1 cm, each cell cut by the diagonal from (r, c + 1) to (r + 1, c); the
// 14-point hull (a cube of half size 0.4 with its six face centres pushed out to 0.55, mass 1 with the
// inertia of its box), the 10 x 20 grid of starts 3 m apart and 2 m over the terrain's top, and the outcome
// (hulls below the surface under them, mean height over it).

#include "physics-sdk/foundation/SdkMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vireo::physicssdk {

inline constexpr uint32_t kTerrainBenchSide = 128;
inline constexpr float kTerrainBenchHeightStep = 0.01f; // metres per sample unit
inline constexpr uint32_t kTerrainBenchHullRows = 10;
inline constexpr uint32_t kTerrainBenchHullColumns = 20;
inline constexpr uint32_t kTerrainBenchSteps = 600;
inline constexpr float kTerrainBenchStep = 1.0f / 60.0f;
inline constexpr float kTerrainBenchGravity = -9.81f;
inline constexpr float kTerrainBenchFriction = 0.5f;
inline constexpr uint32_t kTerrainBenchPasses = 10;
inline constexpr float kTerrainBenchCubeHalf = 0.4f;
inline constexpr float kTerrainBenchFaceTip = 0.55f;
inline constexpr float kTerrainBenchMass = 1.0f;
inline constexpr float kTerrainBenchSpacing = 3.0f;
inline constexpr float kTerrainBenchDropGap = 2.0f;
inline constexpr float kTerrainBenchContactDistance = 0.02f;

// The terrain's samples: height (row, column) at x = row, z = column.
inline std::vector<int16_t> terrainBenchHeights() {
    std::vector<int16_t> heights(kTerrainBenchSide * kTerrainBenchSide);
    for (uint32_t row = 0; row < kTerrainBenchSide; ++row) {
        for (uint32_t column = 0; column < kTerrainBenchSide; ++column) {
            const float h = 2.0f * std::sin(0.21f * row) * std::cos(0.17f * column);
            heights[row * kTerrainBenchSide + column] =
                static_cast<int16_t>(std::lround(h / kTerrainBenchHeightStep));
        }
    }
    return heights;
}

// The surface height at (x, z) on the unsplit cells both terrains use (diagonal from (r, c + 1) to
// (r + 1, c)).
inline float terrainBenchSurface(const std::vector<int16_t>& heights, float x, float z) {
    const float gx = std::clamp(x, 0.0f, kTerrainBenchSide - 1.001f);
    const float gz = std::clamp(z, 0.0f, kTerrainBenchSide - 1.001f);
    const uint32_t r = static_cast<uint32_t>(gx);
    const uint32_t c = static_cast<uint32_t>(gz);
    const float fx = gx - r;
    const float fz = gz - c;
    const auto h = [&](uint32_t dr, uint32_t dc) {
        return heights[(r + dr) * kTerrainBenchSide + c + dc] * kTerrainBenchHeightStep;
    };
    return fx + fz < 1.0f ? h(0, 0) + (h(0, 1) - h(0, 0)) * fz + (h(1, 0) - h(0, 0)) * fx
                          : h(1, 1) + (h(1, 0) - h(1, 1)) * (1.0f - fz) + (h(0, 1) - h(1, 1)) * (1.0f - fx);
}

inline std::vector<Vector3> terrainBenchHullPoints() {
    std::vector<Vector3> points;
    for (int k = 0; k < 8; ++k) {
        points.push_back(Vector3{(k & 4) ? kTerrainBenchCubeHalf : -kTerrainBenchCubeHalf,
                                 (k & 2) ? kTerrainBenchCubeHalf : -kTerrainBenchCubeHalf,
                                 (k & 1) ? kTerrainBenchCubeHalf : -kTerrainBenchCubeHalf});
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 tip{0, 0, 0};
            *tip.componentAt(axis) = sign * kTerrainBenchFaceTip;
            points.push_back(tip);
        }
    }
    return points;
}

// The hulls' inertia: the box of their extents, the same about every axis.
inline constexpr float kTerrainBenchInertia =
    kTerrainBenchMass * (2.0f * kTerrainBenchFaceTip) * (2.0f * kTerrainBenchFaceTip) / 6.0f;

struct TerrainBenchStart {
    float x, y, z;
};

inline std::vector<TerrainBenchStart> terrainBenchStarts(const std::vector<int16_t>& heights) {
    const float top = *std::max_element(heights.begin(), heights.end()) * kTerrainBenchHeightStep;
    std::vector<TerrainBenchStart> starts;
    for (uint32_t i = 0; i < kTerrainBenchHullRows; ++i) {
        for (uint32_t j = 0; j < kTerrainBenchHullColumns; ++j) {
            starts.push_back({30.0f + i * kTerrainBenchSpacing,
                              top + kTerrainBenchDropGap + 0.2f * float(j % 3),
                              25.0f + j * kTerrainBenchSpacing});
        }
    }
    (void)heights;
    return starts;
}

// The hulls that ended below the surface under them, and their mean height over it.
struct TerrainBenchOutcome {
    uint32_t fellThrough = 0;
    double meanHeight = 0.0;
};

inline TerrainBenchOutcome terrainBenchOutcome(const std::vector<int16_t>& heights,
                                               const std::vector<Vector3>& ends) {
    TerrainBenchOutcome out;
    for (const Vector3& p : ends) {
        const float over = p.y - terrainBenchSurface(heights, p.x, p.z);
        out.fellThrough += over < 0.0f ? 1 : 0;
        out.meanHeight += over;
    }
    out.meanHeight /= ends.empty() ? 1.0 : double(ends.size());
    return out;
}

// The terrain as a triangle mesh: vertex (row, column) at x = row, z = column, two upward triangles a cell
// on the heightfield's diagonal; 32-bit indices and the int indices Bullet's mesh arrays take.
struct TerrainBenchMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<int> bulletIndices;

    explicit TerrainBenchMesh(const std::vector<int16_t>& heights) {
        const uint32_t n = kTerrainBenchSide;
        for (uint32_t row = 0; row < n; ++row) {
            for (uint32_t column = 0; column < n; ++column) {
                vertices.push_back(
                    Vector3{float(row), heights[row * n + column] * kTerrainBenchHeightStep, float(column)});
            }
        }
        for (uint32_t row = 0; row + 1 < n; ++row) {
            for (uint32_t column = 0; column + 1 < n; ++column) {
                const uint32_t a = row * n + column, b = a + 1, c = a + n, d = c + 1;
                triangles.insert(triangles.end(), {a, b, c, b, d, c});
            }
        }
        bulletIndices.assign(triangles.begin(), triangles.end());
    }
};

} // namespace vireo::physicssdk
