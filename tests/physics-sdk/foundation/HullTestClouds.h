#pragma once
// The point clouds the hull tests share: random clouds in a box, in a ball and on a sphere (each with its
// own scale per axis and its own offset), the table of 200 of them that every hull stage is checked on,
// and the corners of an axis-aligned cube.

#include "physics-sdk/foundation/SdkMath.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vireo::physicssdk {

struct HullTestCloud {
    const char* name;
    std::vector<Vector3> points;
};

// Kind 0 fills a box, 1 a ball, 2 the ball's surface.
inline std::vector<Vector3> hullTestRandomCloud(std::mt19937& random, int kind, uint32_t count) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3> out;
    const float sx = 0.1f + (unit(random) + 1.0f) * 5.0f;
    const float sy = 0.1f + (unit(random) + 1.0f) * 5.0f;
    const float sz = 0.1f + (unit(random) + 1.0f) * 5.0f;
    const float ox = unit(random) * 100.0f, oy = unit(random) * 100.0f, oz = unit(random) * 100.0f;
    while (out.size() < count) {
        float x = unit(random), y = unit(random), z = unit(random);
        const float r2 = x * x + y * y + z * z;
        if (kind >= 1 && (r2 > 1.0f || r2 < 1e-4f)) {
            continue;
        }
        if (kind == 2) {
            const float r = std::sqrt(r2);
            x /= r;
            y /= r;
            z /= r;
        }
        out.push_back(Vector3{ox + x * sx, oy + y * sy, oz + z * sz});
    }
    return out;
}

// 200 clouds of 5 to 304 points, the kinds in turn.
inline std::vector<HullTestCloud> hullTestRandomClouds() {
    static const char* const kinds[3] = {"box", "ball", "sphere"};
    std::mt19937 random(20261230);
    std::vector<HullTestCloud> clouds;
    for (int i = 0; i < 200; ++i) {
        const int kind = i % 3;
        const uint32_t count = 5 + static_cast<uint32_t>(random() % 300);
        clouds.push_back({kinds[kind], hullTestRandomCloud(random, kind, count)});
    }
    return clouds;
}

inline std::vector<Vector3> hullTestCubeCorners(float size) {
    std::vector<Vector3> out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(Vector3{(i & 1) ? size : 0.0f, (i & 2) ? size : 0.0f, (i & 4) ? size : 0.0f});
    }
    return out;
}

} // namespace vireo::physicssdk
