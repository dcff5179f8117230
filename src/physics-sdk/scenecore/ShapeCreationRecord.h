#pragma once
// The internal record a shape is made from: the actor interface fills it before the scene creates the
// shape, and the shape's constructor reads it.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/ShapeTypes.h"

#include <cstdint>

namespace vireo::physicssdk {

class HeightFieldData;
class RigidBodyCore;
class SkeletonMesh;
class TriangleMesh;
struct WheelCoreDescriptor;
class ConvexMeshData;

struct ShapeCreationRecord {
    uint32_t kind = 0;
    RigidBodyCore* body = nullptr; // null for a static shape
    void* ownerPart = nullptr;     // the shape-owner part of an existing actor record, or null
    SkeletonMesh* sweptSkeleton = nullptr;
    uint32_t creationValue = 0;
    const char* name = nullptr;
    void* userData = nullptr;
    // The owner's settings: A its collision group, B its dominance group, C its group mask word, D its
    // actor flags.
    uint16_t ownerSettingA = 0;
    uint16_t ownerSettingB = 0;
    uint32_t ownerSettingC = 0;
    uint32_t ownerSettingD = 0;
    Vector3 localPosition{0.0f, 0.0f, 0.0f};
    Quaternion localOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    uint16_t group = 0;
    uint16_t materialIndex = 0;
    uint32_t shapeFlags = 0; // bit 0x4000 becomes the shape's query flag
    float skinWidth = 0.0f;
    uint32_t groupMask[4] = {0, 0, 0, 0};
    uint32_t creationValue2 = 0;
    void* attachObject = nullptr; // kind 9 only
    // The kind's dimensions: a sphere's or capsule's radius, a capsule's half height and flags, a box's half
    // extents, a plane's normal and distance (dot(normal, p) + distance = 0 on the plane).
    float radius = 0.0f;
    float halfHeight = 0.0f;
    uint32_t capsuleFlags = 0;
    Vector3 halfExtents{0.0f, 0.0f, 0.0f};
    Vector3 planeNormal{0.0f, 1.0f, 0.0f};
    float planeDistance = 0.0f;
    // A wheel's own settings (kind 4 only; a wheel record without them is refused).
    const WheelCoreDescriptor* wheel = nullptr;
    // A heightfield's grid (kind 7 only; shared, not owned), its height, row and column scales, the
    // material bits above a triangle's seven, the hole material and the flags (bit 0: smoothed normals).
    const HeightFieldData* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    uint16_t materialIndexHighBits = 0;
    uint16_t holeMaterial = 0;
    uint32_t heightfieldFlags = 0;
    // A convex shape's mesh data (kind 5; not owned, it outlives the shape), its flag word (stored only)
    // and the word whose bit 0 sets the low-level geometry's flag.
    const ConvexMeshData* convexMesh = nullptr;
    uint32_t convexMeshFlags = 0;
    uint32_t convexLowLevelWord = 0;
    // A triangle mesh's settings (kind 6 only; a record without its mesh is refused): the shared cooked
    // mesh (not owned), its mesh flag word and its paging mode.
    TriangleMesh* triangleMesh = nullptr;
    uint32_t meshFlags = 0;
    uint32_t meshPagingMode = 0;
};

} // namespace vireo::physicssdk
