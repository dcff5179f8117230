#pragma once
// The scene's two-body link objects: the descriptor the scene's createLinkObject and createTypedObject take,
// the PhysicsLinkObject interface the application holds, and the object behind it, built around a scene
// core's link core (scenecore/LinkCore.h) and found again from it (the core's owner). The core keeps the
// scene core's actors of the two bodies with an attachment point each, and the descriptor's two parameter
// sets; a released body drops out of it. Neither is simulated: the step reads none of it.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/scenecore/LinkCore.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsActor;
class PhysicsMutex;
class SdkScene;

// The type every link object reports.
inline constexpr uint32_t kLinkObjectType = 0;
// The one descriptor subtype the scene builds (as a link object).
inline constexpr uint32_t kLinkObjectSubtype = 0;
// Memory tag of a link object.
inline constexpr int32_t kPhysicsTagLinkObject = 161;

struct LinkObjectDescriptor {
    virtual ~LinkObjectDescriptor() = default;
    // At least one body, two different bodies when both are given, and finite attachment points and
    // parameters. createTypedObject refuses an invalid descriptor; createLinkObject takes it as it is.
    virtual bool isValid() const;

    uint32_t subtype = kLinkObjectSubtype;
    // Named through the object name table when not null (the text must outlive the name).
    const char* name = nullptr;
    PhysicsActor* bodyA = nullptr;
    PhysicsActor* bodyB = nullptr;
    // Each body's attachment point, in that body's frame.
    Vector3 attachmentA{0.0f, 0.0f, 0.0f};
    Vector3 attachmentB{0.0f, 0.0f, 0.0f};
    float parametersA[kLinkParameterCountA] = {};
    float parametersB[kLinkParameterCountB] = {};
};

class PhysicsLinkObject {
public:
    virtual ~PhysicsLinkObject() = default;
    // kLinkObjectType.
    virtual uint32_t getType() const = 0;
    // The two bodies and their attachment points, each in its body's frame (either body may be null; a
    // body that is not an actor of the link's scene is kept as none). A checked operation: code 2, nothing
    // changed, while another thread holds the scene write lock.
    virtual void setAttachment(PhysicsActor* bodyA, const Vector3& attachmentA, PhysicsActor* bodyB,
                               const Vector3& attachmentB) = 0;
    // A body released since it was set reads as null.
    virtual void getAttachment(PhysicsActor*& bodyA, Vector3& attachmentA, PhysicsActor*& bodyB,
                               Vector3& attachmentB) const = 0;
    // Through the object name table (null clears); a checked operation.
    virtual void setName(const char* name) = 0;
    virtual const char* getName() const = 0;
};

class LinkObject final : public PhysicsLinkObject, public SceneObjectBase {
public:
    // Around the core, its bodies resolved through the scene.
    LinkObject(LinkCore* core, const SdkScene* scene) : m_core(core), m_scene(scene) {}
    // Clears the object's name; the scene releases the core.
    ~LinkObject() override;

    uint32_t getType() const override { return kLinkObjectType; }
    void setAttachment(PhysicsActor* bodyA, const Vector3& attachmentA, PhysicsActor* bodyB,
                       const Vector3& attachmentB) override;
    void getAttachment(PhysicsActor*& bodyA, Vector3& attachmentA, PhysicsActor*& bodyB,
                       Vector3& attachmentB) const override;
    void setName(const char* name) override;
    const char* getName() const override;

    LinkCore* getCore() const { return m_core; }
    // The scene's two locks: the auxiliary one (which no link operation takes) and the write lock.
    void setLockHolders(PhysicsMutex* auxiliaryLock, PhysicsMutex* writeLock);
    PhysicsMutex* getAuxiliaryLock() const { return m_auxiliaryLock; }
    // The key of the object's name in the name table: its public interface.
    const void* nameKey() const { return static_cast<const PhysicsLinkObject*>(this); }

private:
    LinkCore* m_core;
    const SdkScene* m_scene;
    PhysicsMutex* m_auxiliaryLock = nullptr;
    // The bodies as set; each is answered only while the core still holds its scene core actor.
    PhysicsActor* m_bodies[2] = {nullptr, nullptr};
};

// The link object in front of the core (its owner), or null.
inline LinkObject* linkObjectOfCore(const LinkCore* core) {
    return core != nullptr ? static_cast<LinkObject*>(core->getOwner()) : nullptr;
}

} // namespace vireo::physicssdk
