/*
 * Ties a shape, and optionally a body, to a scene and keeps three proxy lists in step: the
 * object's own, its body's and its shape's. setUp resolves the handles, addProxy and removeProxy
 * edit the lists together, setBody carries the proxies from one body to another, and release
 * undoes the links before the record goes back to its pool. Later changes of pose or body mark the
 * proxies in the scene's dirty set and take the scene's change stamp. The two free functions at
 * the end derive the world pose and the world box from these fields.
 */
#include "physics-sdk/lowlevel/CollisionObject.h"

#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

namespace vireo::physicssdk {

namespace {

// a times b (a applied after b).
Quaternion collisionObjectMultiply(const Quaternion& a, const Quaternion& b) {
    // Hamilton product, so the order of the factors matters. Two quarter turns about z, each (0,
    // 0, 0.707, 0.707), give z = 0.5 + 0.5 = 1 and w = 0.5 - 0.5 = 0, a half turn.
    return Quaternion{
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

} // namespace

LowLevelHandle CollisionObject::handle() const {
    return makeLowLevelHandle(scene->slot(), kLowLevelTypeCollisionObject, index);
}

bool CollisionObject::setUp(const CollisionObjectDescriptor& descriptor) {
    // The shape is looked up before any field is written, so a rejected descriptor leaves the
    // object as it was.
    ShapeRecord* found = scene->findShape(descriptor.shape);
    if (found == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "collision object: handle %x names no shape", descriptor.shape);
        return false;
    }
    shape = found;
    body = descriptor.body != 0 ? scene->dynamics()->findBody(descriptor.body) : nullptr;
    userValue = descriptor.userValue;
    localPosition.set(descriptor.pose[0], descriptor.pose[1], descriptor.pose[2]);
    localOrientation =
        Quaternion{descriptor.pose[3], descriptor.pose[4], descriptor.pose[5], descriptor.pose[6]};
    changeStamp = scene->changeStamp();
    return true;
}

uint32_t CollisionObject::release() {
    // The object's own list says which entries to take out of the other two, so it is cleared only
    // after both have been left.
    if (body != nullptr) {
        body->proxies.removeAll(proxies);
    }
    if (shape != nullptr) {
        shape->proxies.removeAll(proxies);
    }
    proxies.clear();
    body = nullptr;
    shape = nullptr;
    return scene->collisionObjects().release(this);
}

void CollisionObject::setLocalPose(const float (&pose)[7]) {
    localPosition.set(pose[0], pose[1], pose[2]);
    localOrientation = Quaternion{pose[3], pose[4], pose[5], pose[6]};
    markProxiesDirty();
    changeStamp = scene->changeStamp();
}

void CollisionObject::setBody(LowLevelBody* newBody) {
    // The proxies must leave while body still names the old body. A null newBody makes the object
    // static, and its local pose is then read as a world pose.
    if (body != nullptr) {
        body->proxies.removeAll(proxies);
    }
    if (shape != nullptr) {
        shape->proxies.removeAll(proxies);
    }
    body = newBody;
    if (body != nullptr) {
        body->proxies.addAll(proxies);
    }
    if (shape != nullptr) {
        shape->proxies.addAll(proxies);
    }
    markProxiesDirty();
    changeStamp = scene->changeStamp();
}

void CollisionObject::addProxy(uint16_t proxy) {
    proxies.add(proxy);
    // A body attached later still receives this proxy, because setBody adds the whole own list to
    // it.
    if (body != nullptr) {
        body->proxies.add(proxy);
    }
    if (shape != nullptr) {
        shape->proxies.add(proxy);
    }
}

void CollisionObject::removeProxy(uint16_t proxy) {
    proxies.remove(proxy);
    if (body != nullptr) {
        body->proxies.remove(proxy);
    }
    if (shape != nullptr) {
        shape->proxies.remove(proxy);
    }
}

void CollisionObject::markProxiesDirty() {
    BitSet& dirty = scene->dirtyProxies();
    proxies.forEach([&](uint16_t proxy) { dirty.set(proxy); });
}

void composeCollisionObjectPose(const CollisionObject& object, Vector3& position, Quaternion& orientation) {
    if (object.body == nullptr) {
        position = object.localPosition;
        orientation = object.localOrientation;
        return;
    }
    Matrix3x3 bodyRotation;
    bodyRotation.fromQuaternion(object.body->orientation);
    Vector3 offset;
    // The local offset is turned by the body before the body's position is added: with the body at
    // (1, 0, 0) turned a quarter about z, a local (1, 0, 0) becomes (0, 1, 0) and the result is
    // (1, 1, 0).
    bodyRotation.transformInto(object.localPosition, offset);
    object.body->position.addInto(position, offset);
    orientation = collisionObjectMultiply(object.body->orientation, object.localOrientation);
}

bool computeShapeWorldBounds(const CollisionObject& object, Vector3& centre, Vector3& extents) {
    if (object.shape == nullptr) {
        return false;
    }
    Vector3 position;
    Quaternion orientation;
    composeCollisionObjectPose(object, position, orientation);
    return object.shape->computeWorldBounds(position, orientation, centre, extents);
}

} // namespace vireo::physicssdk
