// The scene core's registries: materials by 16-bit index with a free list of released indices, the joint
// and pending-joint lists and the spring-damper effector list.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include <new>

namespace vireo::physicssdk {

// ---- materials ----

MaterialCore* SceneCore::createMaterial(const MaterialCoreDescriptor& descriptor, uint16_t& outIndex) {
    if (materialFreeHead != 0) {
        auto* material = static_cast<MaterialCore*>(materials.at(materialFreeHead));
        outIndex = materialFreeHead;
        materialFreeHead = material->nextFree;
        material->nextFree = 0;
        material->resetDescriptor();
        material->loadDescriptor(descriptor);
        return material;
    }
    if (materials.size() >= kSceneMaterialLimit) {
        return nullptr;
    }
    const auto index = static_cast<uint16_t>(materials.size());
    outIndex = index;
    auto* material = sdkNew<MaterialCore>(kPhysicsTagMaterial, index);
    if (material == nullptr) {
        return nullptr;
    }
    if (!materials.pushBack(material)) {
        sdkDelete(material);
        return nullptr;
    }
    material->loadDescriptor(descriptor);
    return material;
}

void SceneCore::releaseMaterial(MaterialCore* material) {
    if (material == nullptr || material->materialIndex == 0) {
        return;
    }
    // A second release would link the index to itself and hand the same record out twice.
    if (material->materialIndex >= materials.size() || materials.at(material->materialIndex) != material ||
        material->isReleased()) {
        reportInvalidOperation("the material is not a live material of this scene", __FILE__, __LINE__);
        return;
    }
    material->descriptor.flags |= kMaterialFlagReleased;
    material->nextFree = materialFreeHead;
    materialFreeHead = material->materialIndex;
}

MaterialCore* SceneCore::getMaterial(uint16_t index) {
    auto* material = static_cast<MaterialCore*>(materials.at(index < materials.size() ? index : 0));
    return material->isReleased() ? nullptr : material;
}

const MaterialCoreDescriptor* SceneCore::getMaterialParameters(uint16_t index) {
    auto* material = static_cast<MaterialCore*>(materials.at(index < materials.size() ? index : 0));
    return material != nullptr ? &material->descriptor : nullptr;
}

uint32_t SceneCore::getMaterials(MaterialCore** out, uint32_t capacity, uint32_t& iterator) {
    uint32_t written = 0;
    while (written < capacity && iterator < materials.size()) {
        auto* material = static_cast<MaterialCore*>(materials.at(iterator++));
        if (!material->isReleased()) {
            out[written++] = material->getInterface();
        }
    }
    return written;
}

// ---- joints ----

void SceneCore::addJoint(JointCore* joint) {
    if ((joint->state & kJointStateRegistered) != 0) {
        reportInvalidOperation("the joint is already registered", __FILE__, __LINE__);
        return;
    }
    joint->state |= kJointStateRegistered;
    joint->next = jointListHead;
    jointListHead = joint;
    newJoints.pushBack(joint);
    // The first body lists the joint (the scene's removal makes it forget it), so that the pair filter
    // finds the joints between two bodies.
    if (RigidBodyCore* body = joint->firstBody()) {
        body->rememberJoint(joint);
    }
    noteFilterChanged();
    // The joint's scene, with its interaction object between the two actors.
    joint->setScene(this);
    ++jointCount;
}

namespace {

// Unlinks the joint from a list through the joints' next links; false when it is not on the list.
bool sceneUnlinkJoint(JointCore*& head, JointCore* joint) {
    for (JointCore** link = &head; *link != nullptr; link = &(*link)->next) {
        if (*link == joint) {
            *link = joint->next;
            return true;
        }
    }
    return false;
}

// The island of body loses the joint's edge: the island is taken apart and joined again from its other
// edges, so that no island edge or joint tree keeps a joint that left the scene.
void sceneIslandWithout(RigidBodyCore& body, JointCore* joint) {
    RigidBodyCore* root = body.islandRoot();
    if (root->islandCount <= 1 && body.firstEdges == nullptr && body.secondEdges == nullptr) {
        return;
    }
    PointerArray edges;
    body.dissolveIsland(joint, edges);
    for (uint32_t i = 0; i < edges.size(); ++i) {
        auto* edge = static_cast<JointCore*>(edges.at(i));
        if (RigidBodyCore* first = edge->firstBody()) {
            first->addEdge(edge);
        }
    }
    for (uint32_t i = 0; i < edges.size(); ++i) {
        auto* edge = static_cast<JointCore*>(edges.at(i));
        if (RigidBodyCore* first = edge->firstBody()) {
            first->requestJointTreeRebuild();
        }
    }
}

} // namespace

void SceneCore::removeJoint(JointCore* joint) {
    if ((joint->state & kJointStateRegistered) == 0) {
        if (!sceneUnlinkJoint(pendingJointListHead, joint)) {
            reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                               "the joint is not on the pending joint list");
        }
        return;
    }
    // Found first, so that a joint of another list changes neither the count nor its body.
    if (!sceneUnlinkJoint(jointListHead, joint)) {
        reportInvalidOperation("the joint is not on the scene's joint list", __FILE__, __LINE__);
        return;
    }
    --jointCount;
    if (RigidBodyCore* body = joint->firstBody()) {
        body->forgetJoint(joint);
        sceneIslandWithout(*body, joint);
    }
    noteFilterChanged();
    newJoints.removeSwapLast(joint, nullptr);
    joint->next = nullptr;
    // Clears the registered bit too, so that the joint can be added again or removed from the pending list.
    joint->setScene(nullptr);
}

void SceneCore::pushPendingJoint(JointCore* joint) {
    joint->next = pendingJointListHead;
    pendingJointListHead = joint;
}

// ---- effectors ----

SpringDamperEffector* SceneCore::createEffector() {
    auto* effector = sdkNew<SpringDamperEffector>(kPhysicsTagEffector);
    if (effector == nullptr) {
        return nullptr;
    }
    effector->scene = this;
    addEffector(effector);
    return effector;
}

EffectorBase* SceneCore::addEffector(EffectorBase* effector) {
    effector->next = effectorListHead;
    effectorListHead = effector;
    ++effectorCount;
    return effector;
}

void SceneCore::removeEffector(EffectorBase* effector) {
    for (EffectorBase** link = &effectorListHead; *link != nullptr; link = &(*link)->next) {
        if (*link == effector) {
            *link = effector->next;
            effector->next = nullptr;
            --effectorCount;
            return;
        }
    }
    reportInvalidOperation("the effector is not on the scene's effector list", __FILE__, __LINE__);
}

} // namespace vireo::physicssdk
