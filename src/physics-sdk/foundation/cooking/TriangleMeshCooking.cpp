// The triangle-mesh cooking call and the description check shared by the cooking calls.
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/TriangleMeshBuilder.h"

#include <new>

namespace vireo::physicssdk {

bool cookTriangleMesh(const MeshDescription& description, PhysicsStream& stream) {
    if (!isCookingStarted() || !isCookableTriangleMeshDescription(description)) {
        return false;
    }
    auto* builder = sdkNew<TriangleMeshBuilder>(kPhysicsTagTriangleMeshBuilder);
    if (builder == nullptr) {
        return false;
    }
    // The && keeps the order: a description that loadDescriptor refuses never reaches writeCooked,
    // so nothing is written for it. The builder is destroyed after either outcome.
    const bool cooked = builder->loadDescriptor(description) && builder->writeCooked(stream);
    TriangleMesh::destroy(builder);
    return cooked;
}

bool isValidMeshDescription(const MeshDescription& d) {
    const bool sixteenBit = (d.flags & kMeshFlag16BitIndices) != 0;
    // A stride must cover one whole element: 12 bytes for three floats or three 32-bit indices, 6
    // for three 16-bit ones. With 16-bit indices 65535 vertices pass and 65536 are refused. A null
    // triangle pointer passes whatever its stride.
    return !(sixteenBit && d.vertexCount > 0xFFFF) && d.points != nullptr && d.pointStride >= 12 &&
           (d.triangles == nullptr || d.triangleStride >= (sixteenBit ? 6u : 12u));
}

} // namespace vireo::physicssdk
