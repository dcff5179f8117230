// The script form of the 2D physics' collision messages: the collision object (Contact2D) that script
// methods taking a collision message receive, built on demand from the event's contact record for the side
// the message is delivered to. Installed into the scripting bridge by this unit's registration.
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarContactListener.h"
#include "physics2d/PlanarRigidBody.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingUnits.h"

#include <cstring>

namespace vireo {

namespace {

// The managed class of one contact point (a value type).
constexpr char kPlanarContactPointClassName[] = "PlanarContactPoint";

// The managed field names of the collision object and of a contact point.
constexpr char kContactRigidBodyField[] = "RigidBody";
constexpr char kContactColliderField[] = "Collider";
constexpr char kContactPointsField[] = "Contacts";
constexpr char kContactRelativeVelocityField[] = "RelativeVelocity";
constexpr char kPointPositionField[] = "Point";
constexpr char kPointNormalField[] = "Normal";
constexpr char kPointColliderField[] = "Collider";
constexpr char kPointOtherColliderField[] = "OtherCollider";

ManagedObject* physics2DWrapperOf(Object* native) {
    return native != nullptr ? asManagedObject(getOrCreateScriptWrapper(native)) : nullptr;
}

// The byte offset of a field inside an object (object classes) or inside an unboxed value (value types:
// the runtime counts their offsets from a boxed object's start).
uint32_t physics2DFieldOffset(ManagedClass* managedClass, const char* name, uint32_t boxHeader) {
    ManagedField* field = findManagedField(managedClass, name);
    return field != nullptr ? managedFieldOffset(field) - boxHeader : 0;
}

void physics2DStoreReference(ManagedObject* holder, char* address, ManagedObject* value) {
    getManagedRuntimeApi().writeBarrierSetField(holder, address, value);
}

void physics2DFillPoint(ManagedArray* array, char* element, ManagedClass* pointClass, uint32_t boxHeader,
                        const Vector2& point, const Vector2& normal, ManagedObject* collider,
                        ManagedObject* other) {
    std::memcpy(element + physics2DFieldOffset(pointClass, kPointPositionField, boxHeader), &point,
                sizeof(point));
    std::memcpy(element + physics2DFieldOffset(pointClass, kPointNormalField, boxHeader), &normal,
                sizeof(normal));
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    api.writeBarrierSetArrayElement(
        array, element + physics2DFieldOffset(pointClass, kPointColliderField, boxHeader), collider);
    api.writeBarrierSetArrayElement(
        array, element + physics2DFieldOffset(pointClass, kPointOtherColliderField, boxHeader), other);
}

// The collision object for the record's current side: flipped, it describes side B to a receiver on side A.
ManagedObject* physics2DMakeScriptCollision(uintptr_t contactData) {
    const auto* record = reinterpret_cast<const PlanarContactRecord*>(contactData);
    ScriptManager* scripts = getScriptManager();
    if (record == nullptr || scripts == nullptr) {
        return nullptr;
    }
    ManagedClass* collisionClass = scripts->eventClasses().physics2DContactClass;
    ManagedClass* pointClass = scripts->findEngineNamespaceClass(kPlanarContactPointClassName, true);
    if (collisionClass == nullptr || pointClass == nullptr) {
        return nullptr;
    }
    const bool flipped = record->flipped;
    const float sign = flipped ? -1.0f : 1.0f;
    ManagedObject* body = physics2DWrapperOf(flipped ? record->bodyB : record->bodyA);
    ManagedObject* collider = physics2DWrapperOf(flipped ? record->colliderB : record->colliderA);
    ManagedObject* other = physics2DWrapperOf(flipped ? record->colliderA : record->colliderB);
    const Vector2 normal{record->normal.x * sign, record->normal.y * sign};
    const Vector2 relative{record->relativeVelocity.x * sign, record->relativeVelocity.y * sign};

    ManagedObject* collision = newManagedObject(collisionClass);
    if (collision == nullptr) {
        return nullptr;
    }
    const int32_t elementSize = managedArrayClassElementSize(managedArrayClass(pointClass, 1));
    const uint32_t boxHeader = static_cast<uint32_t>(managedInstanceSize(pointClass) - elementSize);
    const uint32_t count = static_cast<uint32_t>(record->pointCount < 0   ? 0
                                                 : record->pointCount > 2 ? 2
                                                                          : record->pointCount);
    ManagedArray* points = newManagedArray(pointClass, elementSize, count);
    for (uint32_t i = 0; points != nullptr && i < count; ++i) {
        physics2DFillPoint(points, managedArrayElementAddress(points, i, static_cast<size_t>(elementSize)),
                           pointClass, boxHeader, record->points[i], normal, collider, other);
    }
    char* base = reinterpret_cast<char*>(collision);
    physics2DStoreReference(collision, base + physics2DFieldOffset(collisionClass, kContactRigidBodyField, 0),
                            body);
    physics2DStoreReference(collision, base + physics2DFieldOffset(collisionClass, kContactColliderField, 0),
                            collider);
    physics2DStoreReference(collision, base + physics2DFieldOffset(collisionClass, kContactPointsField, 0),
                            reinterpret_cast<ManagedObject*>(points));
    std::memcpy(base + physics2DFieldOffset(collisionClass, kContactRelativeVelocityField, 0), &relative,
                sizeof(relative));
    return collision;
}

} // namespace

void registerPhysics2DContactBindings() {
    setPhysics2DContactScriptConverter(physics2DMakeScriptCollision);
}

} // namespace vireo
