#pragma once
// What the 3D physics binding sources share: the thunk templates of the plain getter / setter pairs, the
// checks of script values, the direction rule of the ray casts and sweeps, and the conversion of hit
// records into the managed hit structure.
//
// Every thunk resolves its receiver first (a null or dead one raises the managed null-reference
// exception), then checks and converts its arguments. A float, vector, rotation or record from a script
// that is not finite is refused with one error naming the member it was for, and nothing changes: the
// components store what they are given, and a NaN would stay in the stored scene. Ints that choose a mode
// are checked against the modes' range the same way.
//
// Managed structures that hold a reference (the hit, the wheel's ground contact) are written field by
// field at the offsets the runtime gives for their fields, never copied as the native record: the
// managed element's size and field places depend on the runtime's reference size and layout.

#include "core/containers/DynamicArray.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics/JointRecords.h"
#include "physics/SuspensionWheelCollider.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vireo {

class Collider;
struct PhysicsHit;

// A member name as a template argument, so that a templated setter's refusal can name what it was for.
template <size_t N> struct PhysicsBindingName {
    constexpr PhysicsBindingName(const char (&text)[N]) {
        for (size_t i = 0; i < N; ++i) {
            value[i] = text[i];
        }
    }
    char value[N];
};

// ---- checks of script values ----

// True for a finite value; else the refusal is reported as "<what>: ... not finite".
bool physicsBindingFinite(float value, const char* what);
bool physicsBindingFinite(const Vector3& value, const char* what);
bool physicsBindingFinite(const Quaternion& value, const char* what);
// Every float member of a record (the joints' limit, drive, motor and spring records, the wheel's curves
// and suspension); a record's integer members are not looked at.
bool physicsBindingFiniteRecord(float value, const char* what);
bool physicsBindingFiniteRecord(const Vector3& value, const char* what);
bool physicsBindingFiniteRecord(const Quaternion& value, const char* what);
bool physicsBindingFiniteRecord(const AxisLimit& value, const char* what);
bool physicsBindingFiniteRecord(const AxisDrive& value, const char* what);
bool physicsBindingFiniteRecord(const HingeAngleLimits& value, const char* what);
bool physicsBindingFiniteRecord(const HingeSpringSettings& value, const char* what);
bool physicsBindingFiniteRecord(const HingeMotorSettings& value, const char* what);
bool physicsBindingFiniteRecord(const physicssdk::SpringRecord& value, const char* what);
bool physicsBindingFiniteRecord(const TyreCurveValues& value, const char* what);

// A direction shorter than this is no direction: the ray casts and sweeps answer nothing for it.
inline constexpr float kMinimumRayDirectionLength = 1.0e-5f;
// The unit direction of a script's direction; false (nothing to cast along) when its length is not above
// kMinimumRayDirectionLength or is not a number.
bool physicsBindingUnitDirection(const Vector3& direction, Vector3& unit);

// ---- the managed hit structure ----

// Where the fields of the managed hit structure lie inside one unboxed value, and its element size.
struct PhysicsScriptHitLayout {
    ManagedClass* hitClass = nullptr;
    size_t elementSize = 0;
    size_t point = 0;
    size_t normal = 0;
    size_t feature = 0;
    size_t distance = 0;
    size_t barycentric = 0;
    size_t collider = 0;
};
// False, with a report, when the engine assembly has no hit structure with every field.
bool physicsScriptHitLayout(PhysicsScriptHitLayout& layout);
// Writes one record into an unboxed hit value, the collider as its wrapper (null stays null). owner is the
// array holding the value (stores then go through its write barrier), or null for a value elsewhere.
void physicsWriteScriptHit(char* value, const PhysicsHit& hit, const PhysicsScriptHitLayout& layout,
                           ManagedArray* owner);
// A new managed array of the hit structure with one element per record; an empty list gives an empty array.
// Null only when the structure or the array cannot be made.
ManagedArray* hitsToScriptArray(const DynamicArray<PhysicsHit>& hits);
// The single-hit form's out record: the found record, or an empty one (no collider) when found is false.
void physicsWriteScriptHitOut(char* value, const PhysicsHit& hit, bool found);

// The byte offset of a named field inside an unboxed value of a managed value type; false when the class
// has no such field.
bool physicsValueFieldOffset(ManagedClass* valueClass, const char* name, size_t& offset);

// ---- the getter / setter thunks ----
// Get and Set are member functions or fields of T (a field getter reads what the setter stores).

template <typename T, auto Get> float physicsGetFloat(ManagedObject* self) {
    return static_cast<float>(std::invoke(Get, *resolveBindingReceiver<T>(self)));
}
template <typename T, auto Set, PhysicsBindingName What>
void physicsSetFloat(ManagedObject* self, float value) {
    T* object = resolveBindingReceiver<T>(self);
    if (physicsBindingFinite(value, What.value)) {
        std::invoke(Set, *object, value);
    }
}
template <typename T, auto Get> uint8_t physicsGetBool(ManagedObject* self) {
    return bindingBoolResult(std::invoke(Get, *resolveBindingReceiver<T>(self)));
}
template <typename T, auto Set> void physicsSetBool(ManagedObject* self, uint32_t value) {
    std::invoke(Set, *resolveBindingReceiver<T>(self), bindingBoolArgument(value));
}
template <typename T, auto Get> int32_t physicsGetInt(ManagedObject* self) {
    return static_cast<int32_t>(std::invoke(Get, *resolveBindingReceiver<T>(self)));
}
template <typename T, auto Set> void physicsSetInt(ManagedObject* self, int32_t value) {
    std::invoke(Set, *resolveBindingReceiver<T>(self), value);
}
// An int that chooses one of the modes Minimum..Maximum; others are refused with a report.
bool physicsBindingModeInRange(int32_t value, int32_t minimum, int32_t maximum, const char* what);
template <typename T, auto Set, int32_t Minimum, int32_t Maximum, PhysicsBindingName What>
void physicsSetMode(ManagedObject* self, int32_t value) {
    T* object = resolveBindingReceiver<T>(self);
    if (physicsBindingModeInRange(value, Minimum, Maximum, What.value)) {
        std::invoke(Set, *object, value);
    }
}
// Vectors, rotations and records go by reference.
template <typename T, typename V, auto Get> void physicsGetValue(ManagedObject* self, V* out) {
    *out = std::invoke(Get, *resolveBindingReceiver<T>(self));
}
template <typename T, typename V, auto Set, PhysicsBindingName What>
void physicsSetValue(ManagedObject* self, const V* value) {
    T* object = resolveBindingReceiver<T>(self);
    if (physicsBindingFiniteRecord(*value, What.value)) {
        std::invoke(Set, *object, *value);
    }
}
// A field of T written as it stands (the steady force's vectors), refused when not finite.
template <typename T, typename V, V T::*Field, PhysicsBindingName What>
void physicsSetField(ManagedObject* self, const V* value) {
    T* object = resolveBindingReceiver<T>(self);
    if (physicsBindingFiniteRecord(*value, What.value)) {
        object->*Field = *value;
    }
}
// An engine object result as its wrapper (null stays null).
template <typename T, auto Get> ManagedObject* physicsGetObject(ManagedObject* self) {
    return bindingWrapperResult(std::invoke(Get, *resolveBindingReceiver<T>(self)));
}
template <typename T, auto Call> void physicsCall(ManagedObject* self) {
    std::invoke(Call, *resolveBindingReceiver<T>(self));
}

#define VIREO_PHYSICS_ROW(name, function)                                                                    \
    BindingEntry {                                                                                           \
        "VireoEngine." name, reinterpret_cast<const void*>(&function)                                        \
    }

// ---- the tables of the other physics binding sources ----
// registerPhysicsBindings (PhysicsBindings.cpp) registers its own table, then these in this order.

void registerPhysicsBodyBindingRows();  // PhysicsBodyBindings.cpp: rigid bodies and steady forces
void registerPhysicsJointBindingRows(); // PhysicsJointBindings.cpp: the joint kinds
void registerClothBindingRows();        // ClothBindings.cpp: the cloth components and their renderer

} // namespace vireo
