// The penetration-map cooking calls: a mesh's map cooked into a block the caller owns, and its release.
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"

namespace vireo::physicssdk {

namespace {
constexpr uint32_t kPmapCookingFirstBlock = 4096;
} // namespace

bool cookToMemory(CookedMemoryBlock& block, const MeshView* mesh, uint32_t n,
                  PhysicsOutputStream* errorStream) {
    CookingBuffer buffer(kPmapCookingFirstBlock, nullptr);
    PenetrationMap map;
    if (!map.build(mesh, n, nullptr, &buffer, false, errorStream)) {
        return false;
    }
    const uint32_t size = buffer.totalSize();
    void* data = physicsAllocate(size == 0 ? 1 : size, kPhysicsTagCookedMemory);
    if (data == nullptr) {
        return false;
    }
    buffer.contiguousCopy(data);
    block.size = size;
    block.data = data;
    return true;
}

bool releaseCookedMemory(CookedMemoryBlock& block) {
    if (block.data != nullptr) {
        physicsFree(block.data);
        block.data = nullptr;
    }
    return true;
}

} // namespace vireo::physicssdk
