#pragma once
// A shape placed in a low-level scene: its local pose, the body that carries it (null when static), a user
// value, a change stamp and the broad-phase proxies built for it. Collision objects are type-5 records of the
// scene's collision-object pool; pair records join two of them.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/ProxyIndexList.h"

#include <cstdint>

namespace vireo {

class LowLevelBody;
class LowLevelScene;
class ShapeRecord;

class CollisionObject {
public:
    CollisionObject(LowLevelScene* owner, uint32_t poolIndex) : scene(owner), index(poolIndex) {}
    virtual ~CollisionObject() { proxies.release(); }
    CollisionObject(const CollisionObject&) = delete;
    CollisionObject& operator=(const CollisionObject&) = delete;

    uint32_t poolIndex() const { return index; }
    LowLevelHandle handle() const;

    LowLevelScene* scene;
    uint32_t index;
    LowLevelBody* body = nullptr; // null: static, the local pose is in the world
    ShapeRecord* shape = nullptr;
    uint32_t userValue = 0;
    uint32_t changeStamp = 0; // the scene's change stamp at the last change of pose or body
    Vector3 localPosition{0, 0, 0};
    Quaternion localOrientation{0, 0, 0, 1};
    ProxyIndexList proxies;
};

} // namespace vireo
