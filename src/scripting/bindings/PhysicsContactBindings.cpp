// The script form of the 3D physics' collision messages: the collision object (Contact) that script
// methods taking a collision message receive, built on demand from the message's contact report for the
// side it is delivered to. It describes the other party: its velocity minus the receiver's, its rigid body
// and first collider, and one contact point per sample (the normal turned for the second party of the
// pair, the receiver's collider first). Installed into the scripting bridge by this unit's registration,
// with the maker of the character mover's hit object (ControllerHit) that its hit messages carry.
#include "physics/CharacterMover.h"
#include "physics/Collider.h"
#include "physics/PhysicsReports.h"
#include "physics/RigidBody.h"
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
constexpr char kPhysicsContactPointClassName[] = "ContactPoint";

// The managed field names of the collision object and of a contact point.
constexpr char kPhysicsContactVelocityField[] = "RelativeVelocity";
constexpr char kPhysicsContactBodyField[] = "RigidBody";
constexpr char kPhysicsContactColliderField[] = "Collider";
constexpr char kPhysicsContactPointsField[] = "Contacts";
constexpr char kPhysicsPointPositionField[] = "Point";
constexpr char kPhysicsPointNormalField[] = "Normal";
constexpr char kPhysicsPointThisField[] = "ThisCollider";
constexpr char kPhysicsPointOtherField[] = "OtherCollider";

// The managed class of a character mover's hit and its fields.
constexpr char kPhysicsControllerHitClassName[] = "ControllerHit";
constexpr char kPhysicsHitMoverField[] = "Mover";
constexpr char kPhysicsHitColliderField[] = "Collider";
constexpr char kPhysicsHitPointField[] = "Point";
constexpr char kPhysicsHitNormalField[] = "Normal";
constexpr char kPhysicsHitDirectionField[] = "MoveDirection";
constexpr char kPhysicsHitLengthField[] = "MoveLength";

ManagedObject* physicsContactWrapperOf(Object* native) {
    return native != nullptr ? asManagedObject(getOrCreateScriptWrapper(native)) : nullptr;
}

// The byte offset of a field inside an object (object classes) or inside an unboxed value (value types:
// the runtime counts their offsets from a boxed object's start).
uint32_t physicsContactFieldOffset(ManagedClass* managedClass, const char* name, uint32_t boxHeader) {
    ManagedField* field = findManagedField(managedClass, name);
    return field != nullptr ? managedFieldOffset(field) - boxHeader : 0;
}

struct PhysicsContactPointLayout {
    ManagedClass* pointClass;
    uint32_t boxHeader;
    int32_t elementSize;
};

void physicsContactFillPoint(ManagedArray* array, char* element, const PhysicsContactPointLayout& layout,
                             const ContactSample& sample, bool secondSide) {
    const Vector3 normal =
        secondSide ? Vector3{-sample.normal.x, -sample.normal.y, -sample.normal.z} : sample.normal;
    std::memcpy(
        element + physicsContactFieldOffset(layout.pointClass, kPhysicsPointPositionField, layout.boxHeader),
        &sample.point, sizeof(sample.point));
    std::memcpy(element +
                    physicsContactFieldOffset(layout.pointClass, kPhysicsPointNormalField, layout.boxHeader),
                &normal, sizeof(normal));
    Collider* own = secondSide ? sample.collider1 : sample.collider0;
    Collider* other = secondSide ? sample.collider0 : sample.collider1;
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    api.writeBarrierSetArrayElement(
        array,
        element + physicsContactFieldOffset(layout.pointClass, kPhysicsPointThisField, layout.boxHeader),
        physicsContactWrapperOf(own));
    api.writeBarrierSetArrayElement(
        array,
        element + physicsContactFieldOffset(layout.pointClass, kPhysicsPointOtherField, layout.boxHeader),
        physicsContactWrapperOf(other));
}

ManagedArray* physicsContactPoints(const ContactReport& report, ManagedClass* pointClass) {
    PhysicsContactPointLayout layout{pointClass, 0, 0};
    layout.elementSize = managedArrayClassElementSize(managedArrayClass(pointClass, 1));
    layout.boxHeader = static_cast<uint32_t>(managedInstanceSize(pointClass) - layout.elementSize);
    const size_t count = report.points.size();
    ManagedArray* points = newManagedArray(pointClass, layout.elementSize, count);
    for (size_t i = 0; points != nullptr && i < count; ++i) {
        physicsContactFillPoint(
            points, managedArrayElementAddress(points, i, static_cast<size_t>(layout.elementSize)), layout,
            report.points[i], report.side == 1);
    }
    return points;
}

// The collision object for the report's current side.
ManagedObject* physicsMakeScriptCollision(uintptr_t contactData) {
    const auto* report = reinterpret_cast<const ContactReport*>(contactData);
    ScriptManager* scripts = getScriptManager();
    if (report == nullptr || scripts == nullptr) {
        return nullptr;
    }
    ManagedClass* collisionClass = scripts->eventClasses().physicsContactClass;
    ManagedClass* pointClass = scripts->findEngineNamespaceClass(kPhysicsContactPointClassName, true);
    if (collisionClass == nullptr || pointClass == nullptr) {
        return nullptr;
    }
    ManagedObject* collision = newManagedObject(collisionClass);
    if (collision == nullptr) {
        return nullptr;
    }
    // The other party is the half the receiver is not.
    const int other = report->side == 1 ? 0 : 1;
    const Vector3& stored = report->relativeVelocity;
    const Vector3 velocity = report->side == 1 ? stored : Vector3{-stored.x, -stored.y, -stored.z};
    char* base = reinterpret_cast<char*>(collision);
    std::memcpy(base + physicsContactFieldOffset(collisionClass, kPhysicsContactVelocityField, 0), &velocity,
                sizeof(velocity));
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    api.writeBarrierSetField(collision,
                             base + physicsContactFieldOffset(collisionClass, kPhysicsContactBodyField, 0),
                             physicsContactWrapperOf(report->bodies[other]));
    api.writeBarrierSetField(
        collision, base + physicsContactFieldOffset(collisionClass, kPhysicsContactColliderField, 0),
        physicsContactWrapperOf(report->firstColliders[other]));
    api.writeBarrierSetField(collision,
                             base + physicsContactFieldOffset(collisionClass, kPhysicsContactPointsField, 0),
                             reinterpret_cast<ManagedObject*>(physicsContactPoints(*report, pointClass)));
    return collision;
}

// The hit object of one shape a character mover's move touched.
void* physicsMakeScriptControllerHit(CharacterMover& mover, const ControllerHitRecord& hit) {
    ScriptManager* scripts = getScriptManager();
    ManagedClass* hitClass = scripts != nullptr
                                 ? scripts->findEngineNamespaceClass(kPhysicsControllerHitClassName, true)
                                 : nullptr;
    if (hitClass == nullptr) {
        return nullptr;
    }
    // A class without one of the fields would have it written over the object's header.
    for (const char* field : {kPhysicsHitMoverField, kPhysicsHitColliderField, kPhysicsHitPointField,
                              kPhysicsHitNormalField, kPhysicsHitDirectionField, kPhysicsHitLengthField}) {
        if (findManagedField(hitClass, field) == nullptr) {
            return nullptr;
        }
    }
    ManagedObject* object = newManagedObject(hitClass);
    if (object == nullptr) {
        return nullptr;
    }
    char* base = reinterpret_cast<char*>(object);
    const auto at = [hitClass, base](const char* field) {
        return base + physicsContactFieldOffset(hitClass, field, 0);
    };
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    api.writeBarrierSetField(object, at(kPhysicsHitMoverField), physicsContactWrapperOf(&mover));
    api.writeBarrierSetField(object, at(kPhysicsHitColliderField), physicsContactWrapperOf(hit.collider));
    std::memcpy(at(kPhysicsHitPointField), &hit.point, sizeof(hit.point));
    std::memcpy(at(kPhysicsHitNormalField), &hit.normal, sizeof(hit.normal));
    std::memcpy(at(kPhysicsHitDirectionField), &hit.moveDirection, sizeof(hit.moveDirection));
    std::memcpy(at(kPhysicsHitLengthField), &hit.moveLength, sizeof(hit.moveLength));
    return object;
}

} // namespace

void registerPhysicsContactBindings() {
    setPhysicsContactScriptConverter(physicsMakeScriptCollision);
    setControllerHitScriptMaker(physicsMakeScriptControllerHit);
}

} // namespace vireo
