// cookClothMesh: the cloth cooking call of the cooking library.
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"

namespace vireo::physicssdk {

namespace {

// The call's own checks of the public description, before cooking checks it again as triangles.
bool clothEntryDescriptionSound(const ClothMeshDescription& d) {
    const bool sixteenBit = (d.flags & kClothMesh16BitIndices) != 0;
    const bool hasPrimitives = d.triangles != nullptr;
    return !(d.masses != nullptr && d.massStride < 4) &&
           !(d.vertexFlags != nullptr && d.vertexFlagStride < 4) &&
           d.levelCount <= uint32_t(kClothMaxLevelCount) && d.weldTolerance >= 0.0f &&
           !(sixteenBit && d.vertexCount > 0xFFFF) && d.positions != nullptr && d.positionStride >= 12 &&
           !(hasPrimitives && d.triangleStride < (sixteenBit ? 6u : 12u));
}

} // namespace

bool cookClothMesh(const ClothMeshDescription& description, PhysicsStream& stream) {
    if (!isCookingStarted() || !clothEntryDescriptionSound(description)) {
        return false;
    }
    ClothMeshDescription working = description;
    working.kind = kClothPrimitiveTriangles;
    ClothMeshData mesh;
    if (!mesh.cook(working)) {
        return false;
    }
    return mesh.save(stream, isBigEndianTarget());
}

} // namespace vireo::physicssdk
