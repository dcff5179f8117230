#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"

namespace vireo {

DynamicsWorld::DynamicsWorld(LowLevelScene* scene, uint32_t, uint32_t) : m_scene(scene) {}

DynamicsWorld::~DynamicsWorld() = default;

LowLevelBody* DynamicsWorld::createBody(const LowLevelBodyDescriptor& descriptor) {
    LowLevelBody* body = m_bodies.acquire();
    if (body != nullptr) {
        body->loadFromDescriptor(descriptor);
    }
    return body;
}

LowLevelBody* DynamicsWorld::findBody(LowLevelHandle handle) const {
    if (handle == 0) {
        return nullptr;
    }
    return m_bodies.find(handle);
}

} // namespace vireo
