#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"

#include "physics-sdk/lowlevel/LowLevelScene.h"

namespace vireo {

DynamicsWorld::DynamicsWorld(LowLevelScene* scene, uint32_t argument0, uint32_t argument1)
    : m_scene(scene), m_argument0(static_cast<uint8_t>(argument0)),
      m_argument1(static_cast<uint8_t>(argument1)) {}

DynamicsWorld::~DynamicsWorld() {
    m_listedBodies.release();
}

uint32_t DynamicsWorld::stepStamp() const {
    return m_scene->dynamicsStamp();
}

void DynamicsWorld::insertListedBody(LowLevelBody* body) {
    m_listedBodies.pushBack(body);
}

void DynamicsWorld::removeListedBody(LowLevelBody* body) {
    for (uint32_t i = 0; i < m_listedBodies.count; ++i) {
        if (m_listedBodies.data[i] == body) {
            m_listedBodies.data[i] = m_listedBodies.data[--m_listedBodies.count];
            return;
        }
    }
}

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
