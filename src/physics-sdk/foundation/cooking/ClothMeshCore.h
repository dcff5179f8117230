#pragma once
// The cloth mesh core: one cooked cloth mesh (a CLTH chunk read into ClothMeshData) as the SDK root keeps
// it for the cloths made on it, with its load state and the shared object that owns it. A load that
// refuses its stream leaves the core unloaded (state kClothMeshCoreEmpty), so a reader can tell it holds
// nothing usable.

#include "physics-sdk/foundation/cooking/ClothMeshData.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsClothMesh;
class PhysicsStream;

// What getState answers.
inline constexpr uint32_t kClothMeshCoreEmpty = 0;
inline constexpr uint32_t kClothMeshCoreLoaded = 1;

class ClothMeshCore {
public:
    ClothMeshCore() = default;
    ~ClothMeshCore() = default;
    ClothMeshCore(const ClothMeshCore&) = delete;
    ClothMeshCore& operator=(const ClothMeshCore&) = delete;

    // Reads one CLTH chunk (ClothMeshData::load, which reports what it refuses); the state follows the
    // result.
    bool load(PhysicsStream& stream) {
        m_state = m_data.load(stream) ? kClothMeshCoreLoaded : kClothMeshCoreEmpty;
        return m_state == kClothMeshCoreLoaded;
    }
    uint32_t getState() const { return m_state; }
    void setOwner(PhysicsClothMesh* owner) { m_owner = owner; }
    PhysicsClothMesh* getOwner() const { return m_owner; }
    const ClothMeshData& data() const { return m_data; }

private:
    ClothMeshData m_data;
    uint32_t m_state = kClothMeshCoreEmpty;
    PhysicsClothMesh* m_owner = nullptr;
};

} // namespace vireo::physicssdk
