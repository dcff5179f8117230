#pragma once
// The ray of the shape and scene raycasts and the result a shape's raycast fills, with the bits that say
// which of its fields are valid. Shared by every shape kind and the scene's raycasts; the object layer's
// ray is the same record.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// ---- the raycast result ----

// Which fields of a RaycastHit are valid; a raycast's hint flags ask for the optional ones.
inline constexpr uint32_t kHitShape = 0x1;
inline constexpr uint32_t kHitImpact = 0x2;
inline constexpr uint32_t kHitSmoothNormal = 0x4;
inline constexpr uint32_t kHitFaceIndex = 0x8;
inline constexpr uint32_t kHitDistance = 0x10;
inline constexpr uint32_t kHitBarycentric = 0x20;
inline constexpr uint32_t kHitFaceNormal = 0x40;
inline constexpr uint32_t kHitMaterial = 0x80;
// Every primitive hit carries these.
inline constexpr uint32_t kHitPrimitiveFields = kHitShape | kHitImpact | kHitDistance;
inline constexpr uint32_t kHitNormals = kHitSmoothNormal | kHitFaceNormal;

struct RaycastHit {
    void* shape = nullptr; // the user-facing shape
    Vector3 impactPoint{0.0f, 0.0f, 0.0f};
    Vector3 impactNormal{0.0f, 0.0f, 0.0f};
    uint32_t faceIndex = 0;
    uint32_t meshTriangleIndex = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint16_t materialIndex = 0;
    uint32_t flags = 0;
};

// direction is of unit length.
struct Ray {
    Vector3 origin;
    Vector3 direction;
};

} // namespace vireo::physicssdk
