#include "physics-sdk/lowlevel/LowLevelScene.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"

#include <new>

namespace vireo {

LowLevelScene::LowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag)
    : m_slot(slot), m_broadPhaseKind(broadPhaseKind), m_flag(flag) {
    m_broadPhase = createBroadPhase(this, broadPhaseKind);
}

LowLevelScene::~LowLevelScene() {
    if (m_broadPhase != nullptr) {
        m_broadPhase->destroy();
    }
    m_updatedProxies.release();
}

bool LowLevelScene::release() {
    this->~LowLevelScene();
    VIREO_LOWLEVEL_FREE(this);
    return true;
}

LowLevelScene* createLowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag, uint32_t, uint32_t) {
    void* memory = VIREO_LOWLEVEL_ALLOCATE(sizeof(LowLevelScene));
    if (memory == nullptr) {
        return nullptr;
    }
    return new (memory) LowLevelScene(slot, broadPhaseKind, flag);
}

} // namespace vireo
