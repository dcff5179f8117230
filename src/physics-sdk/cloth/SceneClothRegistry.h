#pragma once
// The cloths of one scene core: it creates them from descriptors, steps all of them in five phases
// (gather, predict, sweep, iterate, finish), publishes their results and tells them when a shape goes.
// The step runs on the thread that steps the scene (a compartment's worker for a compartment's scene);
// no phase takes a lock, so the user operations run while the scene is not stepping.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/SceneClothClient.h"

#include <cstdint>

namespace vireo::physicssdk {

class CoreCloth;
class SceneCore;
class ShapeCore;
struct CoreClothDescriptor;
struct MinMaxBox;

// What a compartment offers the cloths that live in its scene: mirrors of the primary scene's shapes and
// the paging cells the cloths occupy. Implemented by the compartment; absent in a primary scene.
class ClothCompartmentMirror {
public:
    virtual ~ClothCompartmentMirror() = default;
    virtual ShapeCore* acquireMirror(CoreCloth* cloth, ShapeCore* shape) = 0;
    virtual ShapeCore* findMirror(CoreCloth* cloth, ShapeCore* shape) = 0;
    virtual void releaseMirror(CoreCloth* cloth, ShapeCore* shape) = 0;
    virtual void reportCells(CoreCloth* cloth, const MinMaxBox* removed, uint32_t removedCount,
                             const MinMaxBox* added, uint32_t addedCount) = 0;
};

// A registry made for a scene core that has none yet becomes that scene core's cloth client: the scene
// core's sub-steps then step its cloths, its fetch publishes them and its shape releases reach them.
class SceneClothRegistry final : public SceneClothClient {
public:
    explicit SceneClothRegistry(SceneCore* scene);
    ~SceneClothRegistry();
    SceneClothRegistry(const SceneClothRegistry&) = delete;
    SceneClothRegistry& operator=(const SceneClothRegistry&) = delete;

    // A new cloth, or null: nothing for a descriptor with kClothRefused, code 1 when the set-up refuses
    // it, null without a report when memory fails.
    CoreCloth* createCloth(const CoreClothDescriptor& descriptor);
    void releaseCloth(CoreCloth* cloth);
    // One step of every cloth: the five phases in order.
    void step(float dt);
    // Every cloth publishes its results, then its broad-phase proxy is made or brought up to date.
    void publishResults();
    // Every cloth lets go of the shape (holds, contacts, nearby lists and a core made of it).
    void onShapeReleased(ShapeCore* shape);

    void stepCloths(float dt) override { step(dt); }
    void publishCloths() override { publishResults(); }
    void clothShapeReleased(ShapeCore* shape) override { onShapeReleased(shape); }

    SceneCore* getScene() const { return m_scene; }
    float getStepLength() const { return m_stepLength; }
    Vector3 getGravity() const;
    // 1 with shape collision (the scene flag bit the gather pass reads).
    uint32_t getSceneFlags() const { return m_sceneFlags; }
    void setSceneFlags(uint32_t flags) { m_sceneFlags = flags; }
    ClothCompartmentMirror* getMirror() const { return m_mirror; }
    void setMirror(ClothCompartmentMirror* mirror) { m_mirror = mirror; }
    uint32_t getClothCount() const { return m_cloths.size(); }
    CoreCloth* getCloth(uint32_t i) const { return static_cast<CoreCloth*>(m_cloths.begin()[i]); }
    // The default sleep speed when a descriptor asks for it (the square root of SDK parameter 2).
    float getDefaultSleepSpeed() const { return m_defaultSleepSpeed; }
    void setDefaultSleepSpeed(float value) { m_defaultSleepSpeed = value; }

private:
    SceneCore* m_scene;
    PointerArray m_cloths;
    float m_stepLength = 0.0f;
    uint32_t m_sceneFlags = 1;
    ClothCompartmentMirror* m_mirror = nullptr;
    float m_defaultSleepSpeed = 0.15f;
};

} // namespace vireo::physicssdk
