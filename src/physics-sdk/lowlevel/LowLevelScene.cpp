#include "physics-sdk/lowlevel/LowLevelScene.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"

#include <new>

namespace vireo {

LowLevelScene::LowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag, uint32_t dynamicsArgument0,
                             uint32_t dynamicsArgument1)
    : m_slot(slot), m_broadPhaseKind(broadPhaseKind), m_flag(flag) {
    m_broadPhase = createBroadPhase(this, broadPhaseKind);
    void* world = VIREO_LOWLEVEL_ALLOCATE(sizeof(DynamicsWorld));
    m_dynamics = new (world) DynamicsWorld(this, dynamicsArgument0, dynamicsArgument1);
}

LowLevelScene::~LowLevelScene() {
    if (m_broadPhase != nullptr) {
        m_broadPhase->destroy();
    }
    m_dynamics->~DynamicsWorld();
    VIREO_LOWLEVEL_FREE(m_dynamics);
    m_dirtyProxies.release();
}

bool LowLevelScene::release() {
    this->~LowLevelScene();
    VIREO_LOWLEVEL_FREE(this);
    return true;
}

LowLevelScene* createLowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag,
                                   uint32_t dynamicsArgument0, uint32_t dynamicsArgument1) {
    void* memory = VIREO_LOWLEVEL_ALLOCATE(sizeof(LowLevelScene));
    if (memory == nullptr) {
        return nullptr;
    }
    return new (memory) LowLevelScene(slot, broadPhaseKind, flag, dynamicsArgument0, dynamicsArgument1);
}

} // namespace vireo
