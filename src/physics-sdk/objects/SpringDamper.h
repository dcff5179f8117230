#pragma once
// The spring-damper effector: a scene object that couples two actors through a linear spring and a linear
// damper acting between one attachment point on each. The object is a thin front over the scene core's
// effector (scenecore/SpringDamperEffector.h), which the scene core applies at every step; the front
// checks the scene write lock, keeps the actors it was last given and names itself in the SDK name table.
// The scene creates and releases it (PhysicsScene::createSpringDamper and releaseSpringDamper).

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/ObjectLayer.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsActor;
class PhysicsScene;
class SpringDamperEffector;

// Allocation tag of a spring-damper object.
inline constexpr int32_t kPhysicsTagSpringDamper = 79;
// The change kinds the scene sends for a spring-damper's creation and release (those of the scene's
// two-body objects).
inline constexpr uint32_t kSceneChangeSpringDamperCreated = 4;
inline constexpr uint32_t kSceneChangeSpringDamperReleased = 20;
// The debugger's group word of the name.
inline constexpr uint32_t kSpringDamperDebugGroup = 1;
// The number of spring values (compression saturation distance, rest distance, stretch saturation
// distance, largest compression force, largest stretch force) and of damper values (compression
// saturation speed, stretch saturation speed, largest compression damping, largest stretch damping).
inline constexpr uint32_t kSpringDamperSpringValueCount = 5;
inline constexpr uint32_t kSpringDamperDamperValueCount = 4;

struct SpringDamperDescriptor {
    // Three words that creation does not read and writeDescriptor leaves as they are.
    uint32_t leadingWords[3] = {0, 0, 0};
    // Entered in the SDK name table at creation (kept by reference, not copied).
    const char* name = nullptr;
    PhysicsActor* actor0 = nullptr;
    PhysicsActor* actor1 = nullptr;
    // The attachment points in world space.
    Vector3 point0{0.0f, 0.0f, 0.0f};
    Vector3 point1{0.0f, 0.0f, 0.0f};
    float springValues[kSpringDamperSpringValueCount] = {};
    float damperValues[kSpringDamperDamperValueCount] = {};
};

class PhysicsSpringDamper {
public:
    virtual ~PhysicsSpringDamper() = default;
    // The points (in world space, where the bodies now carry them) and the nine values from the core, then
    // the actors last given to setBodies.
    virtual void writeDescriptor(SpringDamperDescriptor& out) const = 0;
    // A checked operation. Each actor stands for its body (none for the world or a static actor) and each
    // point is in world space; the effector then holds every point where its body carries it. An actor of
    // another scene, or one simulated apart from the scene's own scene core (in a compartment), is refused
    // with code 1 and nothing changes.
    virtual void setBodies(PhysicsActor* actor0, const Vector3& point0, PhysicsActor* actor1,
                           const Vector3& point1) = 0;
    // Checked operations; the values go to the core unchanged.
    virtual void setLinearSpring(float compressSaturateDistance, float restDistance,
                                 float stretchSaturateDistance, float maxCompressForce,
                                 float maxStretchForce) = 0;
    virtual void getLinearSpring(float& compressSaturateDistance, float& restDistance,
                                 float& stretchSaturateDistance, float& maxCompressForce,
                                 float& maxStretchForce) const = 0;
    virtual void setLinearDamper(float compressSaturateSpeed, float stretchSaturateSpeed,
                                 float maxCompressDamping, float maxStretchDamping) = 0;
    virtual void getLinearDamper(float& compressSaturateSpeed, float& stretchSaturateSpeed,
                                 float& maxCompressDamping, float& maxStretchDamping) const = 0;
    virtual PhysicsScene* getScene() const = 0;
    // A checked operation: the name table's entry of the object (null removes it), and the name to the
    // debugger.
    virtual void setName(const char* name) = 0;
    virtual const char* getName() const = 0;

    uint32_t userData = 0;
    uint32_t reservedWord = 0;
};

class SpringDamperObject final : public SceneObjectBase, public PhysicsSpringDamper {
public:
    SpringDamperObject(SpringDamperEffector* core, PhysicsScene* scene) : m_core(core), m_scene(scene) {}
    // Releases the core and drops the object's name, so that a later object at this address does not
    // inherit it.
    ~SpringDamperObject() override;

    void writeDescriptor(SpringDamperDescriptor& out) const override;
    void setBodies(PhysicsActor* actor0, const Vector3& point0, PhysicsActor* actor1,
                   const Vector3& point1) override;
    void setLinearSpring(float compressSaturateDistance, float restDistance, float stretchSaturateDistance,
                         float maxCompressForce, float maxStretchForce) override;
    void getLinearSpring(float& compressSaturateDistance, float& restDistance, float& stretchSaturateDistance,
                         float& maxCompressForce, float& maxStretchForce) const override;
    void setLinearDamper(float compressSaturateSpeed, float stretchSaturateSpeed, float maxCompressDamping,
                         float maxStretchDamping) override;
    void getLinearDamper(float& compressSaturateSpeed, float& stretchSaturateSpeed, float& maxCompressDamping,
                         float& maxStretchDamping) const override;
    PhysicsScene* getScene() const override { return m_scene; }
    void setName(const char* name) override;
    const char* getName() const override;

    SpringDamperEffector* getCore() const { return m_core; }
    PhysicsActor* getActor(uint32_t index) const { return m_actors[index & 1]; }
    // The name table's key of the object.
    const void* nameKey() const { return static_cast<const SceneObjectBase*>(this); }

private:
    SpringDamperEffector* m_core;
    PhysicsScene* m_scene;
    PhysicsActor* m_actors[2] = {nullptr, nullptr};
};

// The object behind the interface, or null for null.
inline SpringDamperObject* springDamperObjectOf(PhysicsSpringDamper* damper) {
    return damper != nullptr ? static_cast<SpringDamperObject*>(damper) : nullptr;
}

} // namespace vireo::physicssdk
