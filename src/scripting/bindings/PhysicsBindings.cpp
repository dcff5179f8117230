// The 3D physics as scripts reach it, part one: the physics settings and the scene queries (static calls
// of the managed Physics class), the collider base, the collider kinds, the suspension wheel and the
// physics material. The rigid body and steady force (PhysicsBodyBindings.cpp), the joints
// (PhysicsJointBindings.cpp) and the cloth components (ClothBindings.cpp) add their tables after this one;
// registerPhysicsBindings registers all of them. The character mover and the collision objects have units
// of their own.
//
// Every receiver is resolved to a live engine object of the operation's class (a null or dead one raises
// the managed null-reference exception); the native operation of the physics library runs and its
// result is converted. Hits cross as the managed RaycastHit structure, written field by field.

#include "core/log/Log.h"
#include "core/objects/ObjectReference.h"
#include "core/strings/StringUtilities.h"
#include "gfx/mesh/Mesh.h"
#include "math/Intersection.h"
#include "physics/Collider.h"
#include "physics/HeightfieldCollider.h"
#include "physics/MeshCollider.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsModule.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/SuspensionWheelCollider.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingArguments.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/PhysicsBindingSupport.h"
#include "terrain/TerrainDataAsset.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vireo {

// ---- checks of script values ----

namespace {

// The %s takes the member name that a setter carries as its template argument, for example
// "BoxCollider.Size", so a script author can tell which assignment was refused.
constexpr char kPhysicsNotFiniteError[] = "%s: the value from the script is not finite; nothing changes";
// Has no placeholder, so it is reported as it stands, without going through formatString. The
// three drive inputs of the wheel share it, which is why it lists them all.
constexpr char kWheelDriveNotFiniteError[] = "SuspensionWheelCollider: a drive torque, braking torque or "
                                             "steering angle must be finite; the wheel keeps "
                                             "its value";

// Formats into a local String and reports it before returning. `what` must be a terminated string,
// because it fills a %s.
void physicsReportNotFinite(const char* what) {
    String message;
    formatString(message, kPhysicsNotFiniteError, what);
    VIREO_REPORT_ERROR(message.c_str());
}

// std::isfinite is false for NaN and for both infinities, so one such value anywhere in the list
// makes the answer false. The loop stops at the first one found. An empty list counts as finite.
bool physicsFloatsFinite(std::initializer_list<float> values) {
    for (const float value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// Common end of the finite checks below: it tests the whole list first and reports once, however
// many components are bad. A vector of three NaNs therefore gives one error, not three. Callers
// use the result to decide whether to store, so the report and the refusal stay together.
bool physicsFloatsAccepted(std::initializer_list<float> values, const char* what) {
    if (physicsFloatsFinite(values)) {
        return true;
    }
    physicsReportNotFinite(what);
    return false;
}

} // namespace

bool physicsBindingFinite(float value, const char* what) {
    return physicsFloatsAccepted({value}, what);
}
bool physicsBindingFinite(const Vector3& value, const char* what) {
    return physicsFloatsAccepted({value.x, value.y, value.z}, what);
}
// Looks at finiteness alone. The length is not tested and nothing is normalised here, so a
// quaternion that is not of unit length goes on to the setter as the script gave it.
bool physicsBindingFinite(const Quaternion& value, const char* what) {
    return physicsFloatsAccepted({value.x, value.y, value.z, value.w}, what);
}
// The three overloads for float, Vector3 and Quaternion only forward. They exist so that
// physicsSetValue and physicsSetField can call one function name for whatever value type they are
// instantiated with. A new record type used with those templates needs an overload of its own,
// listing its float members.
bool physicsBindingFiniteRecord(float value, const char* what) {
    return physicsBindingFinite(value, what);
}
bool physicsBindingFiniteRecord(const Vector3& value, const char* what) {
    return physicsBindingFinite(value, what);
}
bool physicsBindingFiniteRecord(const Quaternion& value, const char* what) {
    return physicsBindingFinite(value, what);
}
// All four members must be finite, so an infinite limit value is refused here, unlike the force
// limit of a drive. A float member added to the record goes unchecked until it is listed here.
bool physicsBindingFiniteRecord(const AxisLimit& value, const char* what) {
    return physicsFloatsAccepted({value.value, value.coefficient, value.stiffness, value.damping}, what);
}
// maxForce is tested apart from the other members because physicsFloatsAccepted would also refuse
// infinity. With maxForce infinite, stiffness 100 and damping 1 the record is accepted; with
// stiffness infinite it is refused.
bool physicsBindingFiniteRecord(const AxisDrive& value, const char* what) {
    // The force limit may be unbounded: only NaN is refused there.
    if (std::isnan(value.maxForce)) {
        physicsReportNotFinite(what);
        // Returning here keeps it to one report, even when stiffness or damping is bad as well.
        return false;
    }
    return physicsFloatsAccepted({value.stiffness, value.damping}, what);
}
// Checks both ends of the hinge range, three floats each. Whether lowAngle lies below highAngle is
// not looked at here; the setter receives the pair as given.
bool physicsBindingFiniteRecord(const HingeAngleLimits& value, const char* what) {
    return physicsFloatsAccepted({value.lowAngle, value.lowCoefficient1, value.lowCoefficient2,
                                  value.highAngle, value.highCoefficient1, value.highCoefficient2},
                                 what);
}
bool physicsBindingFiniteRecord(const HingeSpringSettings& value, const char* what) {
    return physicsFloatsAccepted({value.stiffness, value.damping, value.targetAngle}, what);
}
// Follows the rule of AxisDrive: maxForce may be infinite but not NaN, while targetVelocity must
// be finite. Keep maxForce out of the list below, or a motor without a force limit could no longer
// be set.
bool physicsBindingFiniteRecord(const HingeMotorSettings& value, const char* what) {
    if (std::isnan(value.maxForce)) {
        physicsReportNotFinite(what);
        return false;
    }
    return physicsFloatsAccepted({value.targetVelocity}, what);
}
bool physicsBindingFiniteRecord(const physicssdk::SpringRecord& value, const char* what) {
    return physicsFloatsAccepted({value.stiffness, value.damping, value.springTarget}, what);
}
// Covers the two slip and value points of the curve and its scale. The order of the slips is not
// checked, only that each number is finite.
bool physicsBindingFiniteRecord(const TyreCurveValues& value, const char* what) {
    return physicsFloatsAccepted(
        {value.firstSlip, value.firstValue, value.secondSlip, value.secondValue, value.curveScale}, what);
}

// Both ends belong to the range. The capsule direction, for instance, accepts kCapsuleAxisX to
// kCapsuleAxisZ inclusive. It is a plain function so that the physicsSetMode template in the
// header needs just this declaration.
bool physicsBindingModeInRange(int32_t value, int32_t minimum, int32_t maximum, const char* what) {
    return bindingIntInRange(value, minimum, maximum, what);
}

// Divides the direction by its length: {0, 3, 4} has length 5 and gives {0, 0.6, 0.8}. On false,
// unit is left unwritten, so callers must not read it; they chain this call with && before the
// cast that uses it. Nothing is reported, because a direction that is too short counts as a miss
// and not as an error.
bool physicsBindingUnitDirection(const Vector3& direction, Vector3& unit) {
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negated "greater than" so that NaN is caught too: every comparison with NaN is
    // false, so the negation is true. The form length <= kMinimumRayDirectionLength would let NaN
    // through. A direction of {0, 0, 0.000001} has length 1e-6, below the limit of 1e-5, and also
    // ends here, which keeps the division below away from zero.
    if (!(length > kMinimumRayDirectionLength)) {
        return false;
    }
    unit = {direction.x / length, direction.y / length, direction.z / length};
    return true;
}

// ---- the managed hit structure ----

namespace {

// Must match the name of the managed structure exactly, since the class is looked up by this
// string at run time. The field names in physicsScriptHitLayout are bound to the managed source in
// the same way.
constexpr char kPhysicsHitClassName[] = "RaycastHit";
constexpr char kPhysicsHitLayoutError[] =
    "The engine's script assembly has no usable RaycastHit structure; the query answers nothing";

// Gives null when there is no script manager, so callers have to test the result before they use
// the class.
ManagedClass* physicsEngineClass(const char* name) {
    ScriptManager* scripts = getScriptManager();
    return scripts != nullptr ? scripts->findEngineNamespaceClass(name, true) : nullptr;
}

// Takes the null case out before bindingWrapperResult is called, so a missing collider, material
// or mesh reaches the script as a managed null.
ManagedObject* physicsWrapper(Object* object) {
    return object != nullptr ? bindingWrapperResult(object) : nullptr;
}

// A reference into a managed value: through the array's barrier inside an array, else the runtime's
// barrier for any address (the value may lie in a managed object as well as on the stack).
void physicsStoreReference(char* slot, ManagedObject* value, ManagedArray* owner) {
    // The garbage collector has to learn of a reference stored in managed memory, so the slot is
    // written through the runtime and never by plain assignment or memcpy. With an owner, slot
    // must lie inside that array's elements.
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    if (owner != nullptr) {
        api.writeBarrierSetArrayElement(owner, slot, value);
    } else {
        api.writeBarrierStore(slot, value);
    }
}

} // namespace

// Looks the field up by name each time and caches nothing. On false, offset keeps its former
// value, so it may be used only after a true result.
bool physicsValueFieldOffset(ManagedClass* valueClass, const char* name, size_t& offset) {
    ManagedField* field = findManagedField(valueClass, name);
    if (field == nullptr) {
        return false;
    }
    // A value type's field offsets count from a boxed object's start.
    offset = managedFieldOffset(field) - kManagedObjectHeaderSize;
    return true;
}

// Fills the layout that physicsWriteScriptHit relies on. Callers must stop on false, because some
// offsets may then still be 0, which is also a valid offset. Each call does the lookups anew, so
// hitsToScriptArray calls it once for a whole list and not once per hit.
bool physicsScriptHitLayout(PhysicsScriptHitLayout& layout) {
    layout.hitClass = physicsEngineClass(kPhysicsHitClassName);
    if (layout.hitClass == nullptr) {
        VIREO_REPORT_ERROR(kPhysicsHitLayoutError);
        return false;
    }
    // The size comes from the one-dimensional array class of the structure, because it is the
    // distance between neighbouring elements that matters, padding included. The same number is
    // used to create the array and to step through it, so the two cannot disagree.
    layout.elementSize =
        static_cast<size_t>(managedArrayClassElementSize(managedArrayClass(layout.hitClass, 1)));
    // The chain stops at the first field that is not found and leaves the later offsets at their
    // defaults. A renamed managed field therefore disables the hit structure as a whole, instead
    // of leaving one member unfilled.
    const bool complete = physicsValueFieldOffset(layout.hitClass, "Point", layout.point) &&
                          physicsValueFieldOffset(layout.hitClass, "Normal", layout.normal) &&
                          physicsValueFieldOffset(layout.hitClass, "TriangleIndex", layout.feature) &&
                          physicsValueFieldOffset(layout.hitClass, "Distance", layout.distance) &&
                          physicsValueFieldOffset(layout.hitClass, "Barycentric", layout.barycentric) &&
                          physicsValueFieldOffset(layout.hitClass, "Collider", layout.collider);
    if (!complete) {
        VIREO_REPORT_ERROR(kPhysicsHitLayoutError);
        // Clears the class so that a layout that failed cannot be mistaken for a usable one by a
        // test of hitClass.
        layout.hitClass = nullptr;
    }
    return complete;
}

// The layout must come from a successful physicsScriptHitLayout, and value must point at the start
// of a bare structure. The number fields are copied bytewise at their offsets, with sizes taken
// from the native members, so each managed field must have the same size and representation as its
// native counterpart.
void physicsWriteScriptHit(char* value, const PhysicsHit& hit, const PhysicsScriptHitLayout& layout,
                           ManagedArray* owner) {
    std::memcpy(value + layout.point, &hit.point, sizeof(hit.point));
    std::memcpy(value + layout.normal, &hit.normal, sizeof(hit.normal));
    std::memcpy(value + layout.feature, &hit.feature, sizeof(hit.feature));
    std::memcpy(value + layout.distance, &hit.distance, sizeof(hit.distance));
    // The native record keeps the two coordinates as separate members, while the managed structure
    // has one two-float field. They are gathered here in the order u, v and copied in one go.
    const float barycentric[2] = {hit.u, hit.v};
    std::memcpy(value + layout.barycentric, barycentric, sizeof(barycentric));
    // The reference is the one field that must not be copied as bytes: the native pointer is first
    // turned into a wrapper, then stored through a write barrier.
    physicsStoreReference(value + layout.collider, physicsWrapper(hit.collider), owner);
}

// Looks up the layout once, creates an array of exactly hits.size() elements and writes each
// record in place, so the script sees the hits in the order of the list.
ManagedArray* hitsToScriptArray(const DynamicArray<PhysicsHit>& hits) {
    PhysicsScriptHitLayout layout;
    if (!physicsScriptHitLayout(layout)) {
        return nullptr;
    }
    ManagedArray* array =
        newManagedArray(layout.hitClass, static_cast<int32_t>(layout.elementSize), hits.size());
    // The null test sits in the loop condition, so when the array could not be made no element is
    // touched and the null is returned as it is.
    for (size_t i = 0; array != nullptr && i < hits.size(); ++i) {
        // The array is passed as owner because the slot lies inside it; physicsStoreReference then
        // uses the array form of the barrier.
        physicsWriteScriptHit(managedArrayElementAddress(array, i, layout.elementSize), hits[i], layout,
                              array);
    }
    return array;
}

// Writes on a miss as well, so the script's variable does not keep the point or collider of an
// earlier hit. Nothing is written when value is null or the layout is not available; the Boolean
// result of the query is separate and still tells whether something was hit.
void physicsWriteScriptHitOut(char* value, const PhysicsHit& hit, bool found) {
    PhysicsScriptHitLayout layout;
    if (value != nullptr && physicsScriptHitLayout(layout)) {
        // No owner is given, since the out value is not known to be an array element; the general
        // barrier handles any address.
        physicsWriteScriptHit(value, found ? hit : PhysicsHit{}, layout, nullptr);
    }
}

namespace {

// ---- settings ----

void physicsSettingsGravity(Vector3* out) {
    PhysicsManager* manager = getPhysicsManager();
    *out = manager != nullptr ? manager->getGravity() : Vector3{0.0f, 0.0f, 0.0f};
}

void physicsSettingsSetGravity(const Vector3* value) {
    if (PhysicsManager* manager = getPhysicsManager()) {
        manager->setGravity(*value);
    }
}

// The getter is a template argument, so each setting gets a plain function of its own with no
// receiver, as a static managed call needs. Without a physics manager the answer is 0.
template <float (PhysicsManager::*Get)() const> float physicsSettingsFloat() {
    PhysicsManager* manager = getPhysicsManager();
    return manager != nullptr ? (manager->*Get)() : 0.0f;
}

template <void (PhysicsManager::*Set)(float), PhysicsBindingName What>
void physicsSettingsSetFloat(float value) {
    PhysicsManager* manager = getPhysicsManager();
    // The manager is tested first, so without one even a NaN passes silently: there is nothing to
    // change and nothing to report.
    if (manager != nullptr && physicsBindingFinite(value, What.value)) {
        (manager->*Set)(value);
    }
}

// Falls back to the default pass count, not to 0 as the float settings do, when there is no
// manager.
int32_t physicsSettingsSolverPasses() {
    PhysicsManager* manager = getPhysicsManager();
    return manager != nullptr ? manager->getSolverPassCount() : kPhysicsSolverPassesDefault;
}

void physicsSettingsSetSolverPasses(int32_t value) {
    if (PhysicsManager* manager = getPhysicsManager()) {
        manager->setSolverPassCount(value);
    }
}

void physicsSettingsIgnoreLayers(int32_t layerA, int32_t layerB, uint32_t ignore) {
    if (PhysicsManager* manager = getPhysicsManager()) {
        manager->setLayerCollisionIgnored(layerA, layerB, bindingBoolArgument(ignore));
    }
}

uint8_t physicsSettingsLayersIgnored(int32_t layerA, int32_t layerB) {
    PhysicsManager* manager = getPhysicsManager();
    return bindingBoolResult(manager != nullptr && manager->isLayerCollisionIgnored(layerA, layerB));
}

// ---- scene queries ----

uint32_t physicsQueryMask(int32_t layerMask) {
    return static_cast<uint32_t>(layerMask);
}

uint8_t physicsQueryAnyInSphere(const Vector3* centre, float radius, int32_t layerMask) {
    PhysicsManager* manager = getPhysicsManager();
    return bindingBoolResult(manager != nullptr &&
                             manager->anyColliderInSphere(*centre, radius, physicsQueryMask(layerMask)));
}

uint8_t physicsQueryAnyInCapsule(const Vector3* point0, const Vector3* point1, float radius,
                                 int32_t layerMask) {
    PhysicsManager* manager = getPhysicsManager();
    return bindingBoolResult(
        manager != nullptr &&
        manager->anyColliderInCapsule(*point0, *point1, radius, physicsQueryMask(layerMask)));
}

// The hit parameter sits before distance because the order of parameters has to follow the managed
// declaration, not the native call. RaycastAnyByRef leaves the hit out and uses
// physicsQueryRaycast instead.
uint8_t physicsQueryRaycastClosest(const Vector3* origin, const Vector3* direction, char* hit, float distance,
                                   int32_t layerMask) {
    PhysicsManager* manager = getPhysicsManager();
    PhysicsHit found;
    Vector3 unit;
    // The order of the && chain matters: the manager must exist before it is used, and unit is
    // filled before the ray is built from it. The distance is passed on unscaled: a direction of
    // {0, 0, 10} with distance 5 becomes {0, 0, 1} with distance 5, not 50.
    const bool hitSomething =
        manager != nullptr && physicsBindingUnitDirection(*direction, unit) &&
        manager->raycastClosest(Ray{*origin, unit}, distance, found, physicsQueryMask(layerMask));
    // Runs after a miss too, and after a direction that was refused; found is then ignored and an
    // empty record is written.
    physicsWriteScriptHitOut(hit, found, hitSomething);
    return bindingBoolResult(hitSomething);
}

uint8_t physicsQueryCastCapsule(const Vector3* point0, const Vector3* point1, float radius,
                                const Vector3* direction, char* hit, float distance, int32_t layerMask) {
    PhysicsManager* manager = getPhysicsManager();
    PhysicsHit found;
    Vector3 unit;
    // Same chain as in the closest ray cast: the sweep starts only with a manager and a usable
    // direction, and it receives the unit vector, so the length of the script's vector has no
    // influence on the reach.
    const bool hitSomething =
        manager != nullptr && physicsBindingUnitDirection(*direction, unit) &&
        manager->castCapsule(*point0, *point1, radius, unit, distance, found, physicsQueryMask(layerMask));
    physicsWriteScriptHitOut(hit, found, hitSomething);
    return bindingBoolResult(hitSomething);
}

uint8_t physicsQueryRaycast(const Vector3* origin, const Vector3* direction, float distance,
                            int32_t layerMask) {
    PhysicsManager* manager = getPhysicsManager();
    Vector3 unit;
    return bindingBoolResult(manager != nullptr && physicsBindingUnitDirection(*direction, unit) &&
                             manager->raycast(Ray{*origin, unit}, distance, physicsQueryMask(layerMask)));
}

ManagedArray* physicsQueryRaycastEvery(const Vector3* origin, const Vector3* direction, float distance,
                                       int32_t layerMask) {
    PhysicsManager* manager = getPhysicsManager();
    Vector3 unit;
    if (manager == nullptr || !physicsBindingUnitDirection(*direction, unit)) {
        // An empty list goes through the same conversion as a real one, so a script gets an array
        // of length 0 that it can loop over, not null.
        return hitsToScriptArray(DynamicArray<PhysicsHit>(kMemLabelTemp));
    }
    return hitsToScriptArray(
        manager->raycastEvery(Ray{*origin, unit}, distance, physicsQueryMask(layerMask)));
}

ManagedArray* physicsQueryCastCapsuleAll(const Vector3* point0, const Vector3* point1, float radius,
                                         const Vector3* direction, float distance, int32_t layerMask) {
    PhysicsManager* manager = getPhysicsManager();
    Vector3 unit;
    if (manager == nullptr || !physicsBindingUnitDirection(*direction, unit)) {
        // As for the ray form, a direction that is too short gives an empty array and no error.
        return hitsToScriptArray(DynamicArray<PhysicsHit>(kMemLabelTemp));
    }
    return hitsToScriptArray(
        manager->castCapsuleAll(*point0, *point1, radius, unit, distance, physicsQueryMask(layerMask)));
}

// Returns the colliders themselves and not hit records, so the hit layout plays no part. Without a
// manager the list stays empty and is still turned into an array.
ManagedArray* physicsQueryCollidersInSphere(const Vector3* centre, float radius, int32_t layerMask) {
    DynamicArray<Object*> objects(kMemLabelTemp);
    if (PhysicsManager* manager = getPhysicsManager()) {
        for (Collider* collider : manager->collidersInSphere(*centre, radius, physicsQueryMask(layerMask))) {
            // Each Collider pointer is widened to Object here because newWrapperArray takes a list
            // of plain objects; the class id handed over with it names the kind.
            objects.pushBack(collider);
        }
    }
    return newWrapperArray(Collider::kClassId, objects);
}

// ---- the physics material ----

// A material made by a script: a new object with a run-time instance id, set up as every new object is,
// named, and bound to the script's object.
void physicsMaterialCreate(ManagedObject* self, ManagedString* name) {
    // The cast is not checked at run time; it holds because the object is requested with the class
    // id of PhysicsMaterial. The two must be changed together.
    auto* material = static_cast<PhysicsMaterial*>(
        produceObject(PhysicsMaterial::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // On failure the script's object stays unbound, since the binding is the last step below.
    if (material == nullptr) {
        return;
    }
    // reset, afterReset and awake run in this order before anything is set. The name comes after
    // them so that no set-up step can overwrite it, and the script's object is bound last, when
    // the material is complete.
    material->reset();
    material->afterReset();
    material->awake(kAwakeDefault);
    String text;
    // A null name is allowed: text stays empty and setName still runs.
    if (name != nullptr) {
        managedStringToString(text, name);
    }
    material->setName(text.c_str());
    bindScriptWrapper(asScriptWrapper(self), material);
}

void physicsMaterialSetFrictionMixMode(ManagedObject* self, int32_t mode) {
    resolveBindingReceiver<PhysicsMaterial>(self)->setFrictionMixMode(static_cast<uint32_t>(mode));
}

void physicsMaterialSetRestitutionMixMode(ManagedObject* self, int32_t mode) {
    resolveBindingReceiver<PhysicsMaterial>(self)->setRestitutionMixMode(static_cast<uint32_t>(mode));
}

// ---- colliders ----

void colliderBindingHitTextureCoordinate(ManagedObject* colliderWrapper, const Vector3* point,
                                         const Vector2* barycentric, uint32_t triangle, int32_t coordinateSet,
                                         Vector2* out) {
    const auto* collider = resolveBindingArgument<Collider>(colliderWrapper);
    *out = computeHitTextureCoordinate(collider, *point, *barycentric, triangle, coordinateSet);
}

// Both colliders must be live: either one null or gone raises the null-reference exception.
void colliderBindingIgnorePair(ManagedObject* first, ManagedObject* second, uint32_t ignore) {
    // Both receivers are resolved before the manager is asked for, so a null or dead collider
    // raises its exception even when there is no manager to carry out the request.
    Collider* a = resolveBindingReceiver<Collider>(first);
    Collider* b = resolveBindingReceiver<Collider>(second);
    if (PhysicsManager* manager = getPhysicsManager()) {
        manager->ignoreColliderPair(*a, *b, bindingBoolArgument(ignore));
    }
}

// The collider's own material: its shared one when that is already its instance, else a new instance,
// kept as the collider's material from now on.
ManagedObject* colliderBindingOwnMaterial(ManagedObject* self) {
    Collider* collider = resolveBindingReceiver<Collider>(self);
    auto* shared =
        static_cast<PhysicsMaterial*>(collider->getMaterial().resolveChecked(PhysicsMaterial::kClassId));
    // The collider's instance id tells getInstanceFor whose instance is wanted, which is how it
    // can tell an own material from one shared with other colliders. shared may be null at this
    // point, when the reference resolves to no material.
    PhysicsMaterial* own = PhysicsMaterial::getInstanceFor(shared, collider->getInstanceId());
    // Stores only when a different material came back. Were this skipped, the script would edit an
    // instance that the collider does not use.
    if (own != nullptr && own != shared) {
        ObjectReference reference;
        reference.instanceId = own->getInstanceId();
        collider->setMaterial(reference);
    }
    return physicsWrapper(own);
}

// Reads without making an instance, so changes made through the result reach every collider that
// refers to the same material.
ManagedObject* colliderBindingSharedMaterial(ManagedObject* self) {
    Collider* collider = resolveBindingReceiver<Collider>(self);
    return physicsWrapper(collider->getMaterial().resolveChecked(PhysicsMaterial::kClassId));
}

void colliderBindingSetSharedMaterial(ManagedObject* self, ManagedObject* material) {
    Collider* collider = resolveBindingReceiver<Collider>(self);
    const Object* native = resolveBindingArgument(material, PhysicsMaterial::kClassId);
    ObjectReference reference;
    // The collider keeps an instance id and not a pointer. A null material gives id 0, which
    // clears the reference.
    reference.instanceId = native != nullptr ? native->getInstanceId() : 0;
    collider->setMaterial(reference);
}

void colliderBindingNearestPointOnBounds(ManagedObject* self, const Vector3* point, Vector3* out) {
    Collider* collider = resolveBindingReceiver<Collider>(self);
    *out = Vector3{0.0f, 0.0f, 0.0f};
    float squaredDistance = 0.0f;
    // The call needs a place for the squared distance, but the managed method returns just the
    // point, so that value is dropped. *out is set to zero beforehand and thus holds a defined
    // value even if the call leaves it alone.
    collider->nearestPointOnBounds(*point, *out, squaredDistance);
}

// The box is copied whole, without offsets looked up by name, so the managed bounds structure must
// have the same memory layout as CenterExtentBox.
void colliderBindingWorldBounds(ManagedObject* self, CenterExtentBox* out) {
    *out = resolveBindingReceiver<Collider>(self)->getWorldBounds();
}

// The collider's own ray test; the hit names this collider's wrapper. A ray whose values are not finite
// is refused; one too short to have a direction hits nothing.
uint8_t colliderBindingRaycast(ManagedObject* self, const Ray* ray, char* hit, float distance) {
    Collider* collider = resolveBindingReceiver<Collider>(self);
    PhysicsHit found;
    Vector3 unit;
    bool hitSomething = false;
    // Origin and direction are checked one after the other, and a bad origin ends the chain, so a
    // ray gives at most one report. A NaN distance is a silent miss, while an infinite one is
    // allowed and means no limit on the script's side.
    if (physicsBindingFinite(ray->origin, "Collider.Raycast") &&
        physicsBindingFinite(ray->direction, "Collider.Raycast") &&
        physicsBindingUnitDirection(ray->direction, unit) && !std::isnan(distance)) {
        hitSomething = collider->raycast(ray->origin, unit, distance, found);
    }
    // Set after the test, so it holds whatever raycast wrote into the record. On a miss it has no
    // effect, because physicsWriteScriptHitOut then writes an empty record.
    found.collider = collider;
    physicsWriteScriptHitOut(hit, found, hitSomething);
    return bindingBoolResult(hitSomething);
}

// ---- collider kinds ----

ManagedObject* meshColliderBindingMesh(ManagedObject* self) {
    return physicsWrapper(resolveBindingReceiver<MeshCollider>(self)->resolveMesh());
}

void meshColliderBindingSetMesh(ManagedObject* self, ManagedObject* mesh) {
    MeshCollider* collider = resolveBindingReceiver<MeshCollider>(self);
    const Object* native = resolveBindingArgument(mesh, Mesh::kClassId);
    ObjectReference reference;
    // Works like the shared material: the id is stored, and 0 stands for no mesh. The getter above
    // turns the reference back into an object through resolveMesh.
    reference.instanceId = native != nullptr ? native->getInstanceId() : 0;
    collider->setMesh(reference);
}

// Pairs with the setter below: the setter stores an id, and getTerrainAsset gives back the object
// that is wrapped here.
ManagedObject* heightfieldColliderBindingTerrainData(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<HeightfieldCollider>(self)->getTerrainAsset());
}

// The data's instance id (0 for null) is what the collider stores.
void heightfieldColliderBindingSetTerrainData(ManagedObject* self, ManagedObject* data) {
    HeightfieldCollider* collider = resolveBindingReceiver<HeightfieldCollider>(self);
    const Object* native = resolveBindingArgument(data, TerrainDataAsset::kClassId);
    ObjectReference reference;
    reference.instanceId = native != nullptr ? native->getInstanceId() : 0;
    collider->setTerrainAsset(reference);
}

// ---- the suspension wheel ----

// The wheel's drive inputs keep their own refusal text.
template <void (SuspensionWheelCollider::*Set)(float)>
void wheelBindingSetDriveInput(ManagedObject* self, float value) {
    SuspensionWheelCollider* wheel = resolveBindingReceiver<SuspensionWheelCollider>(self);
    if (std::isfinite(value)) {
        (wheel->*Set)(value);
    } else {
        VIREO_REPORT_ERROR(kWheelDriveNotFiniteError);
    }
}

constexpr char kWheelHitClassName[] = "WheelHit";

// The ground contact into the managed WheelHit value, its collider as its wrapper; false without one.
uint8_t wheelBindingGroundContact(ManagedObject* self, char* out) {
    SuspensionWheelCollider* wheel = resolveBindingReceiver<SuspensionWheelCollider>(self);
    WheelGroundContact contact;
    const bool touching = wheel->getGroundContact(contact);
    ManagedClass* hitClass = physicsEngineClass(kWheelHitClassName);
    size_t point = 0, normal = 0, forward = 0, sideways = 0, force = 0, forwardSlip = 0, sidewaysSlip = 0,
           collider = 0;
    // Every offset must be found before the first write; the chain stops at the first missing
    // field. Unlike physicsScriptHitLayout, this lookup makes no report of its own.
    const bool complete = hitClass != nullptr && physicsValueFieldOffset(hitClass, "Point", point) &&
                          physicsValueFieldOffset(hitClass, "Normal", normal) &&
                          physicsValueFieldOffset(hitClass, "ForwardDirection", forward) &&
                          physicsValueFieldOffset(hitClass, "SidewaysDirection", sideways) &&
                          physicsValueFieldOffset(hitClass, "Force", force) &&
                          physicsValueFieldOffset(hitClass, "ForwardSlip", forwardSlip) &&
                          physicsValueFieldOffset(hitClass, "SidewaysSlip", sidewaysSlip) &&
                          physicsValueFieldOffset(hitClass, "Collider", collider);
    // With the class or a field missing, or no place to write, the script still learns whether the
    // wheel touches the ground, and its structure is left unchanged.
    if (!complete || out == nullptr) {
        return bindingBoolResult(touching);
    }
    // Without contact the record is replaced by an empty one, so neither values left by
    // getGroundContact nor the script's own older values remain in the out structure.
    if (!touching) {
        contact = WheelGroundContact{};
    }
    // The copy sizes are those of the managed fields, three floats or one, so the members of
    // WheelGroundContact must keep these types.
    std::memcpy(out + point, &contact.point, sizeof(Vector3));
    std::memcpy(out + normal, &contact.normal, sizeof(Vector3));
    std::memcpy(out + forward, &contact.longitudinalDirection, sizeof(Vector3));
    std::memcpy(out + sideways, &contact.lateralDirection, sizeof(Vector3));
    std::memcpy(out + force, &contact.force, sizeof(float));
    std::memcpy(out + forwardSlip, &contact.longitudinalSlip, sizeof(float));
    std::memcpy(out + sidewaysSlip, &contact.lateralSlip, sizeof(float));
    // The wheel's hit is an out value and not an array element, hence no owner. An empty contact
    // stores null here, which also releases the collider of an earlier contact.
    physicsStoreReference(out + collider, physicsWrapper(contact.collider), nullptr);
    return bindingBoolResult(touching);
}

// ---- the table ----

#define VIREO_PHYSICS_FLOAT(cls, prop, getter, setter)                                                       \
    VIREO_PHYSICS_ROW(#cls "::get_" prop, (physicsGetFloat<cls, &cls::getter>)),                             \
        VIREO_PHYSICS_ROW(#cls "::set_" prop, (physicsSetFloat<cls, &cls::setter, #cls "." prop>))
// Makes two rows for one property: Collider with "IsTrigger" gives
// VireoEngine.Collider::get_IsTrigger and set_IsTrigger. No member name goes to the setter,
// because a bool has no value to refuse. prop must be a string literal, as the parts are joined by
// the compiler, and the parentheses around the template keep its commas from splitting the macro's
// arguments.
#define VIREO_PHYSICS_BOOL(cls, prop, getter, setter)                                                        \
    VIREO_PHYSICS_ROW(#cls "::get_" prop, (physicsGetBool<cls, &cls::getter>)),                              \
        VIREO_PHYSICS_ROW(#cls "::set_" prop, (physicsSetBool<cls, &cls::setter>))
// Structures travel by pointer, so the rows are named Read and Write instead of get_ and set_.
// BoxCollider with "Center" gives BoxCollider::ReadCenter and WriteCenter, and a refused value is
// reported under "BoxCollider.Center". The type must have a physicsBindingFiniteRecord overload,
// or the setter does not compile.
#define VIREO_PHYSICS_VALUE(cls, prop, type, getter, setter)                                                 \
    VIREO_PHYSICS_ROW(#cls "::Read" prop, (physicsGetValue<cls, type, &cls::getter>)),                       \
        VIREO_PHYSICS_ROW(#cls "::Write" prop, (physicsSetValue<cls, type, &cls::setter, #cls "." prop>))
// For the static settings: no class argument, since both thunks ask for the manager themselves.
// The getter and setter must be members of PhysicsManager that take or return a float.
#define VIREO_PHYSICS_SETTING(prop, getter, setter)                                                          \
    VIREO_PHYSICS_ROW("Physics::get_" prop, physicsSettingsFloat<&PhysicsManager::getter>),                  \
        VIREO_PHYSICS_ROW("Physics::set_" prop,                                                              \
                          (physicsSettingsSetFloat<&PhysicsManager::setter, "Physics." prop>))

// Ties the name of each managed method to a native function. The function is stored as an untyped
// pointer, so the compiler cannot compare its parameters with the managed declaration: their
// order, types and by-reference passing must be kept equal by hand. A misspelt name is not noticed
// at compile time either.
const BindingEntry kPhysicsBindingRows[] = {
    // settings
    VIREO_PHYSICS_ROW("Physics::ReadGravity", physicsSettingsGravity),
    VIREO_PHYSICS_ROW("Physics::WriteGravity", physicsSettingsSetGravity),
    VIREO_PHYSICS_SETTING("ContactTolerance", getParameter1, setParameter1),
    VIREO_PHYSICS_SETTING("NegatedParameter4", getNegatedParameter4, setNegatedParameter4),
    VIREO_PHYSICS_SETTING("RestSpeed", getRestSpeed, setRestSpeed),
    VIREO_PHYSICS_SETTING("RestAngularSpeed", getRestAngularSpeed, setRestAngularSpeed),
    VIREO_PHYSICS_SETTING("AngularSpeedLimit", getAngularSpeedLimit, setAngularSpeedLimit),
    VIREO_PHYSICS_ROW("Physics::get_SolverIterationCount", physicsSettingsSolverPasses),
    VIREO_PHYSICS_ROW("Physics::set_SolverIterationCount", physicsSettingsSetSolverPasses),
    VIREO_PHYSICS_ROW("Physics::IgnoreLayerCollision", physicsSettingsIgnoreLayers),
    VIREO_PHYSICS_ROW("Physics::IsLayerCollisionIgnored", physicsSettingsLayersIgnored),
    // queries
    VIREO_PHYSICS_ROW("Physics::CheckSphereByRef", physicsQueryAnyInSphere),
    VIREO_PHYSICS_ROW("Physics::CheckCapsuleByRef", physicsQueryAnyInCapsule),
    VIREO_PHYSICS_ROW("Physics::RaycastClosestByRef", physicsQueryRaycastClosest),
    VIREO_PHYSICS_ROW("Physics::CapsuleCastByRef", physicsQueryCastCapsule),
    VIREO_PHYSICS_ROW("Physics::RaycastAnyByRef", physicsQueryRaycast),
    VIREO_PHYSICS_ROW("Physics::RaycastAllByRef", physicsQueryRaycastEvery),
    VIREO_PHYSICS_ROW("Physics::CapsuleCastAllByRef", physicsQueryCastCapsuleAll),
    VIREO_PHYSICS_ROW("Physics::OverlapSphereByRef", physicsQueryCollidersInSphere),
    // the physics material
    VIREO_PHYSICS_ROW("PhysicsMaterial::CreateNative", physicsMaterialCreate),
    VIREO_PHYSICS_FLOAT(PhysicsMaterial, "DynamicFriction", getDynamicFriction, setDynamicFriction),
    VIREO_PHYSICS_FLOAT(PhysicsMaterial, "StaticFriction", getStaticFriction, setStaticFriction),
    VIREO_PHYSICS_FLOAT(PhysicsMaterial, "Restitution", getRestitution, setRestitution),
    VIREO_PHYSICS_VALUE(PhysicsMaterial, "FrictionDirection", Vector3, getFrictionDirection,
                        setFrictionDirection),
    VIREO_PHYSICS_FLOAT(PhysicsMaterial, "DynamicFrictionAlongDirection", getDynamicFrictionAlongDirection,
                        setDynamicFrictionAlongDirection),
    VIREO_PHYSICS_FLOAT(PhysicsMaterial, "StaticFrictionAlongDirection", getStaticFrictionAlongDirection,
                        setStaticFrictionAlongDirection),
    VIREO_PHYSICS_ROW("PhysicsMaterial::get_FrictionMixMode",
                      (physicsGetInt<PhysicsMaterial, &PhysicsMaterial::getFrictionMixMode>)),
    VIREO_PHYSICS_ROW("PhysicsMaterial::set_FrictionMixMode", physicsMaterialSetFrictionMixMode),
    VIREO_PHYSICS_ROW("PhysicsMaterial::get_RestitutionMixMode",
                      (physicsGetInt<PhysicsMaterial, &PhysicsMaterial::getRestitutionMixMode>)),
    VIREO_PHYSICS_ROW("PhysicsMaterial::set_RestitutionMixMode", physicsMaterialSetRestitutionMixMode),
    // the collider base
    VIREO_PHYSICS_ROW("Collider::ComputeHitTextureCoordinateByRef", colliderBindingHitTextureCoordinate),
    VIREO_PHYSICS_ROW("Collider::IgnoreCollision", colliderBindingIgnorePair),
    VIREO_PHYSICS_BOOL(Collider, "Enabled", isEnabled, setEnabled),
    VIREO_PHYSICS_ROW("Collider::get_AttachedRigidBody",
                      (physicsGetObject<Collider, &Collider::getOwningRigidBody>)),
    VIREO_PHYSICS_BOOL(Collider, "IsTrigger", isTrigger, setTriggerMode),
    VIREO_PHYSICS_ROW("Collider::get_Material", colliderBindingOwnMaterial),
    VIREO_PHYSICS_ROW("Collider::NearestPointOnBoundsByRef", colliderBindingNearestPointOnBounds),
    VIREO_PHYSICS_ROW("Collider::get_SharedMaterial", colliderBindingSharedMaterial),
    VIREO_PHYSICS_ROW("Collider::set_SharedMaterial", colliderBindingSetSharedMaterial),
    VIREO_PHYSICS_ROW("Collider::ReadBounds", colliderBindingWorldBounds),
    VIREO_PHYSICS_ROW("Collider::RaycastByRef", colliderBindingRaycast),
    // the collider kinds
    VIREO_PHYSICS_VALUE(BoxCollider, "Center", Vector3, getCenter, setCenter),
    VIREO_PHYSICS_VALUE(BoxCollider, "Size", Vector3, getSize, setSize),
    VIREO_PHYSICS_VALUE(SphereCollider, "Center", Vector3, getCenter, setCenter),
    VIREO_PHYSICS_FLOAT(SphereCollider, "Radius", getRadius, setRadius),
    VIREO_PHYSICS_ROW("MeshCollider::get_Mesh", meshColliderBindingMesh),
    VIREO_PHYSICS_ROW("MeshCollider::set_Mesh", meshColliderBindingSetMesh),
    VIREO_PHYSICS_BOOL(MeshCollider, "Convex", getBuildConvex, setBuildConvex),
    VIREO_PHYSICS_BOOL(MeshCollider, "MeshShapeFlag", getMeshShapeFlag, setMeshShapeFlag),
    VIREO_PHYSICS_VALUE(CapsuleCollider, "Center", Vector3, getCenter, setCenter),
    VIREO_PHYSICS_FLOAT(CapsuleCollider, "Radius", getRadius, setRadius),
    VIREO_PHYSICS_FLOAT(CapsuleCollider, "Height", getHeight, setHeight),
    VIREO_PHYSICS_ROW("CapsuleCollider::get_Direction",
                      (physicsGetInt<CapsuleCollider, &CapsuleCollider::getAxis>)),
    VIREO_PHYSICS_ROW("CapsuleCollider::set_Direction",
                      (physicsSetMode<CapsuleCollider, &CapsuleCollider::setAxis, kCapsuleAxisX,
                                      kCapsuleAxisZ, "CapsuleCollider.Direction">)),
    VIREO_PHYSICS_VALUE(SegmentCollider, "Center", Vector3, getCenter, setCenter),
    VIREO_PHYSICS_FLOAT(SegmentCollider, "Length", getLength, setLength),
    VIREO_PHYSICS_ROW("HeightfieldCollider::get_TerrainData", heightfieldColliderBindingTerrainData),
    VIREO_PHYSICS_ROW("HeightfieldCollider::set_TerrainData", heightfieldColliderBindingSetTerrainData),
    // the suspension wheel
    VIREO_PHYSICS_VALUE(SuspensionWheelCollider, "Center", Vector3, getCenter, setCenter),
    VIREO_PHYSICS_FLOAT(SuspensionWheelCollider, "Radius", getRadius, setRadius),
    VIREO_PHYSICS_FLOAT(SuspensionWheelCollider, "SuspensionDistance", getSuspensionRange,
                        setSuspensionRange),
    VIREO_PHYSICS_VALUE(SuspensionWheelCollider, "SuspensionSpring", physicssdk::SpringRecord, getSuspension,
                        setSuspension),
    VIREO_PHYSICS_FLOAT(SuspensionWheelCollider, "Mass", getWheelMass, setWheelMass),
    VIREO_PHYSICS_VALUE(SuspensionWheelCollider, "ForwardFriction", TyreCurveValues, getLongitudinalCurve,
                        setLongitudinalCurve),
    VIREO_PHYSICS_VALUE(SuspensionWheelCollider, "SidewaysFriction", TyreCurveValues, getLateralCurve,
                        setLateralCurve),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::get_DriveTorque",
                      (physicsGetFloat<SuspensionWheelCollider, &SuspensionWheelCollider::getDriveTorque>)),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::set_DriveTorque",
                      wheelBindingSetDriveInput<&SuspensionWheelCollider::setDriveTorque>),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::get_BrakingTorque",
                      (physicsGetFloat<SuspensionWheelCollider, &SuspensionWheelCollider::getBrakingTorque>)),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::set_BrakingTorque",
                      wheelBindingSetDriveInput<&SuspensionWheelCollider::setBrakingTorque>),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::get_SteeringAngle",
                      (physicsGetFloat<SuspensionWheelCollider, &SuspensionWheelCollider::getSteeringAngle>)),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::set_SteeringAngle",
                      wheelBindingSetDriveInput<&SuspensionWheelCollider::setSteeringAngle>),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::get_IsGrounded",
                      (physicsGetBool<SuspensionWheelCollider, &SuspensionWheelCollider::hasGroundContact>)),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::GetGroundHitByRef", wheelBindingGroundContact),
    VIREO_PHYSICS_ROW("SuspensionWheelCollider::get_Rpm",
                      (physicsGetFloat<SuspensionWheelCollider, &SuspensionWheelCollider::getRotationRate>)),
};

#undef VIREO_PHYSICS_SETTING
#undef VIREO_PHYSICS_VALUE
#undef VIREO_PHYSICS_BOOL
#undef VIREO_PHYSICS_FLOAT

} // namespace

void registerPhysicsBindings() {
    // The table itself is the template argument, which works because it is a constant with static
    // storage. It is private to this source, as are the helpers it points to, so the other sources
    // are reached through their register functions.
    registerBindingRows<kPhysicsBindingRows>();
    registerPhysicsBodyBindingRows();
    registerPhysicsJointBindingRows();
    registerClothBindingRows();
}

} // namespace vireo
