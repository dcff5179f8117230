// The penetration-map cooking calls (a mesh's map cooked into a block the caller owns, and its release)
// and the triangle mesh's operations on its attached map.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kPmapCookingFirstBlock = 4096;

// attachPenetrationMap stores this function beside the map, so the sdkNew there is matched by
// sdkDelete when the map is replaced later.
void pmapCookingDestroy(PenetrationMap* map) {
    if (map != nullptr) {
        sdkDelete(map);
    }
}

} // namespace

// The map is built in a local object and its bytes gather in a temporary buffer. The block is
// written only after the build and the allocation have both succeeded, so on false it keeps its
// earlier contents. Data the block already held is overwritten, not freed: release it first.
bool cookToMemory(CookedMemoryBlock& block, const TriangleMesh* mesh, uint32_t n,
                  PhysicsOutputStream* errorStream) {
    CookingBuffer buffer(kPmapCookingFirstBlock, nullptr);
    PenetrationMap map;
    if (!map.buildForMesh(mesh, n, nullptr, &buffer, false, errorStream)) {
        return false;
    }
    const uint32_t size = buffer.totalSize();
    // An empty result still asks for one byte, so a null pointer can only mean a failed
    // allocation; block.size stays 0.
    void* data = physicsAllocate(size == 0 ? 1 : size, kPhysicsTagCookedMemory);
    if (data == nullptr) {
        return false;
    }
    buffer.contiguousCopy(data);
    block.size = size;
    block.data = data;
    return true;
}

// Nulling the pointer makes a second call do nothing. The size is left as it was, so test data,
// not size, to see whether a block is held.
bool releaseCookedMemory(CookedMemoryBlock& block) {
    if (block.data != nullptr) {
        physicsFree(block.data);
        block.data = nullptr;
    }
    return true;
}

// ---- the triangle mesh's attached map ----

uint32_t TriangleMesh::penetrationMapDensity() const {
    return m_penetrationMap != nullptr ? m_penetrationMap->n : 0;
}

uint32_t TriangleMesh::penetrationMapSize() const {
    if (m_penetrationMap == nullptr) {
        return 0;
    }
    CookingBuffer buffer(kPenetrationMapWriteBlock, nullptr);
    // The size comes from a full save into a temporary buffer, so each call costs a serialisation.
    // A failed save gives 0, the same answer as no map.
    return m_penetrationMap->save(nullptr, &buffer) ? buffer.totalSize() : 0;
}

bool TriangleMesh::copyPenetrationMap(uint32_t size, void* data) const {
    if (m_penetrationMap == nullptr || data == nullptr) {
        return false;
    }
    CookingBuffer buffer(kPenetrationMapWriteBlock, nullptr);
    // The map is saved afresh and its length must equal size exactly; a larger destination is
    // refused too. Nothing reaches data before this check passes.
    if (!m_penetrationMap->save(nullptr, &buffer) || buffer.totalSize() != size) {
        return false;
    }
    buffer.contiguousCopy(data);
    return true;
}

bool TriangleMesh::attachPenetrationMap(uint32_t size, const void* data) {
    if (data == nullptr || size == 0) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, kAttachMapNoDataLine, nullptr,
                                  "no penetration map to attach");
    }
    // The old map goes before the new one is loaded, so a failed load leaves the mesh with no map.
    // Only the argument check above returns with the old one still attached.
    if (m_penetrationMap != nullptr && m_destroyPenetrationMap != nullptr) {
        m_destroyPenetrationMap(m_penetrationMap);
    }
    m_penetrationMap = nullptr;
    m_destroyPenetrationMap = nullptr;
    auto* map = sdkNew<PenetrationMap>(kPhysicsTagPenetrationMap);
    if (map == nullptr) {
        return false;
    }
    CookingBuffer buffer(size, data);
    buffer.seek(0);
    if (!map->buildForMesh(this, 0, nullptr, &buffer, true, nullptr)) {
        pmapCookingDestroy(map);
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, kAttachMapLoadFailedLine, nullptr,
                                  "the penetration map cannot be attached");
    }
    // The pointer and its destroy function are set together, once the load has succeeded, so the
    // mesh never refers to a half-built map.
    m_penetrationMap = map;
    m_destroyPenetrationMap = pmapCookingDestroy;
    return true;
}

} // namespace vireo::physicssdk
