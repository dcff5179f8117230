#pragma once
// A shape placed in a low-level scene: its local pose, the body that carries it (null when static), a user
// value, a change stamp and the broad-phase proxies built for it. Collision objects are type-5 records of the
// scene's collision-object pool; pair records join two of them.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/ProxyIndexList.h"

#include <cstdint>

namespace vireo::physicssdk {

class LowLevelBody;
class LowLevelScene;
class ShapeRecord;

// A collision-object descriptor: the kind word (10), the user value, the body's handle (0 for none), the
// shape's handle, then the local pose (position, then the quaternion x, y, z, w).
struct CollisionObjectDescriptor {
    uint32_t kind = 0;
    uint32_t userValue = 0;
    LowLevelHandle body = 0;
    LowLevelHandle shape = 0;
    float pose[7] = {0, 0, 0, 0, 0, 0, 1};
};

class CollisionObject {
public:
    CollisionObject(LowLevelScene* owner, uint32_t poolIndex) : scene(owner), index(poolIndex) {}
    virtual ~CollisionObject() { proxies.release(); }
    CollisionObject(const CollisionObject&) = delete;
    CollisionObject& operator=(const CollisionObject&) = delete;

    uint32_t poolIndex() const { return index; }
    // (scene slot << 26) + 0x500000 + index.
    LowLevelHandle handle() const;

    // Resolves the shape and (when non-zero) the body handle through the scene, copies the user value and
    // the pose and stamps the object. False, with a level-1 line, when the shape handle names no shape.
    bool setUp(const CollisionObjectDescriptor& descriptor);
    // Takes its proxies out of its body's and its shape's lists, empties its own, clears body and shape
    // and gives the record back to the pool; the pool's answer.
    uint32_t release();
    // Copies the pose (position, quaternion x, y, z, w), marks the proxies dirty and stamps the object.
    void setLocalPose(const float (&pose)[7]);
    // Moves the proxies from the old body's list to the new one's (leaving and rejoining the shape's),
    // then marks and stamps.
    void setBody(LowLevelBody* newBody);
    // A proxy enters or leaves the object's own list, its body's and its shape's.
    void addProxy(uint16_t proxy);
    void removeProxy(uint16_t proxy);
    void markProxiesDirty();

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

// The world box of a collision object's shape: its world pose is its body's pose times its local pose
// (or the local pose when it has no body), bounded by the shape's geometry. False, outputs untouched, when
// the object has no shape or the shape's kind has no bounds.
bool computeShapeWorldBounds(const CollisionObject& object, Vector3& centre, Vector3& extents);
// The world pose of a collision object (position and orientation), as computeShapeWorldBounds uses it.
void composeCollisionObjectPose(const CollisionObject& object, Vector3& position, Quaternion& orientation);

} // namespace vireo::physicssdk
