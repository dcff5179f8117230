#pragma once
// What the cloth fuzz targets share: a cloth registry without a scene (the step runs without shapes), the
// seed sheet's cooked mesh, and a cloth made on a mesh whose every particle stays finite through a few
// steps.

#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"

#include <cmath>
#include <vector>

namespace vireo::physicssdk {

// A 4 x 4 sheet of 0.1 cells, two triangles a cell.
inline bool clothFuzzCookSheet(ClothMeshData& mesh) {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    for (uint32_t r = 0; r <= 4; ++r) {
        for (uint32_t c = 0; c <= 4; ++c) {
            vertices.push_back(Vector3{0.1f * float(c), 1.0f, 0.1f * float(r)});
        }
    }
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t a = r * 5 + c, b = a + 1, d = a + 5, e = d + 1;
            triangles.insert(triangles.end(), {a, d, b, b, d, e});
        }
    }
    ClothMeshDescription d;
    d.vertexCount = uint32_t(vertices.size());
    d.positionStride = sizeof(Vector3);
    d.positions = vertices.data();
    d.triangleCount = uint32_t(triangles.size() / 3);
    d.triangleStride = 12;
    d.triangles = triangles.data();
    return mesh.cook(d);
}

inline CoreCloth* clothFuzzMakeCloth(SceneClothRegistry& registry, const ClothMeshData& mesh) {
    CoreClothDescriptor descriptor;
    descriptor.kind = mesh.kind;
    descriptor.clothMesh = &mesh;
    descriptor.softBodyMesh = &mesh;
    descriptor.flags = kClothGravity | kClothBending | kClothDamping;
    descriptor.sleepLinearVelocity = 0.0f;
    return registry.createCloth(descriptor);
}

// A few steps and a publication; traps when a particle leaves the finite numbers.
inline void clothFuzzStep(SceneClothRegistry& registry, CoreCloth& cloth) {
    for (int i = 0; i < 3; ++i) {
        registry.step(1.0f / 60.0f);
    }
    registry.publishResults();
    for (const ClothParticle& p : cloth.particles) {
        if ((p.flags & kParticleRemoved) == 0 && cloth.kind == kClothKindCloth &&
            !(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z))) {
            __builtin_trap();
        }
    }
}

} // namespace vireo::physicssdk
