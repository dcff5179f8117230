/*
 * Keeps a material's values in step in three places: the material core, the scene's material table
 * and the remote debugger. The core is written first, and both the debugger mirror and the
 * single-value table refresh read back from it. Changes run under the scene write guard and do
 * nothing when it is not obtained. A whole descriptor is validated before it is applied, while the
 * single-value setters pass their value straight on.
 */
#include "physics-sdk/objects/MaterialObject.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"

#include <cstdio>
#include <new>

namespace vireo::physicssdk {
namespace {

// Property names on the debugger side. The setters and mirrorToDebugger share these constants, so
// a single update reaches the property that was created under the same name.
constexpr const char* kMaterialParamDynamic = "dynamicFriction";
constexpr const char* kMaterialParamStatic = "staticFriction";
constexpr const char* kMaterialParamRestitution = "restitution";
constexpr const char* kMaterialParamDynamicAlong = "dynamicFrictionV";
constexpr const char* kMaterialParamStaticAlong = "staticFrictionV";
constexpr const char* kMaterialParamDirection = "dirOfAnisotropy";
constexpr const char* kMaterialParamFlags = "flags";
constexpr const char* kMaterialParamFrictionMix = "frictionCombineMode";
constexpr const char* kMaterialParamRestitutionMix = "restitutionCombineMode";
constexpr const char* kMaterialParamIndex = "index";

// mirrorToDebugger passes the entry count as a literal 1, so a further entry here needs that count
// raised as well.
constexpr DebuggerFlagName kMaterialFlagNames[] = {{kMaterialFlagDirectionalFriction, "anisotropic"}};

// Zero passes; negative values, NaN and infinities do not.
bool materialNonNegative(float value) {
    return isFiniteValue(value) && value >= 0.0f;
}

} // namespace

bool MaterialDescriptor::isValid() const {
    if (!materialNonNegative(dynamicFriction) || !materialNonNegative(staticFriction)) {
        return false;
    }
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // Both ends are allowed: 1.0 passes and 1.01 does not.
    if (!(restitution >= 0.0f && restitution <= 1.0f)) {
        return false;
    }
    // The direction and its two coefficients count only with this flag set; without it they may
    // hold anything, and the descriptor can still be valid.
    if ((materialFlags & kMaterialFlagDirectionalFriction) != 0) {
        const float squared = frictionDirection.lengthSquared();
        // The limits are compared with the squared length, without a square root: a direction of
        // length 2 is tested as 4. The negated form also refuses a NaN component.
        if (!(squared >= kMaterialDirectionLengthMin && squared <= kMaterialDirectionLengthMax)) {
            return false;
        }
        if (!materialNonNegative(dynamicFrictionAlongDirection) ||
            !materialNonNegative(staticFrictionAlongDirection)) {
            return false;
        }
    }
    return frictionMixMode < kMaterialMixModeCount && restitutionMixMode < kMaterialMixModeCount;
}

// The core and the scene are used at once, so neither may be null. The mirror comes last and reads
// its values from the core, so what the core holds at this point is what a connected debugger
// first shows. The scene's table is not written here.
MaterialObjectImpl::MaterialObjectImpl(MaterialCoreInterface* core, uint16_t index, MaterialScene* scene)
    : m_core(core), m_index(index), m_scene(scene) {
    m_core->setOwner(this);
    setSceneWriteLock(scene->getWriteLock());
    setSceneIdentity(scene->getIdentity());
    mirrorToDebugger(true);
}

MaterialObjectImpl::~MaterialObjectImpl() {
    // The cast gives the same interface address that served as identity when the object was
    // created in the debugger; the address of another base could differ and match nothing. The
    // core is not released here.
    objectDebuggerLink()->removeObject(static_cast<PhysicsMaterialObject*>(this), kMaterialDebugGroup);
}

void MaterialObjectImpl::applyDescriptor(const MaterialDescriptor& descriptor) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsMaterialObject::applyDescriptor");
    if (!guard.isLocked()) {
        return;
    }
    // Tested before the first write, so a refused descriptor leaves the core, the debugger and the
    // table as they were.
    if (!descriptor.isValid()) {
        VIREO_REFUSE_ARGUMENT("PhysicsMaterialObject::applyDescriptor", "the material descriptor is invalid");
        return;
    }
    m_core->loadDescriptor(descriptor);
    // Has to follow loadDescriptor, because the mirror sends what the core holds rather than the
    // descriptor passed in.
    mirrorToDebugger(false);
    m_scene->storeMaterialValues(m_index, descriptor);
}

// Rewrites the material's whole table entry from the core, even when one value changed. It must
// run after the core write, or the table would be given the old value again.
void MaterialObjectImpl::refreshSceneTable() const {
    MaterialDescriptor values;
    m_core->fillDescriptor(values);
    m_scene->storeMaterialValues(m_index, values);
}

// The false marks an update of an existing property, in the same position where mirrorToDebugger
// passes create. The value comes by reference and its address is passed on, so it must stay alive
// for the call.
void MaterialObjectImpl::sendFloatChange(const float& value, const char* name) const {
    objectDebuggerLink()->sendFloat(&value, static_cast<const PhysicsMaterialObject*>(this), false, name,
                                    kMaterialDebugGroup);
}

// Flags arrive here converted from unsigned with their bits kept, so a word with the top bit set
// is sent as a negative number.
void MaterialObjectImpl::sendIntegerChange(int32_t value, const char* name) const {
    objectDebuggerLink()->sendInteger(&value, static_cast<const PhysicsMaterialObject*>(this), false, name,
                                      kMaterialDebugGroup);
}

// Every setter: the lock, the value to the core unchecked, the value as passed to the debugger, then the
// scene's table.
#define VIREO_MATERIAL_SETTER(operation, write, send, name)                                                  \
    VIREO_SCENE_WRITE_GUARD(guard, *this, operation);                                                        \
    if (!guard.isLocked()) {                                                                                 \
        return;                                                                                              \
    }                                                                                                        \
    m_core->write(value);                                                                                    \
    send(value, name);                                                                                       \
    refreshSceneTable()

// The macro refers to the parameter by the name value, so each function using it must keep that
// name. The guard it declares lasts to the end of the function and so covers the table refresh as
// well.
void MaterialObjectImpl::setDynamicFriction(float value) {
    VIREO_MATERIAL_SETTER("PhysicsMaterialObject::setDynamicFriction", writeDynamicCoefficient,
                          sendFloatChange, kMaterialParamDynamic);
}

void MaterialObjectImpl::setStaticFriction(float value) {
    VIREO_MATERIAL_SETTER("PhysicsMaterialObject::setStaticFriction", writeStaticCoefficient, sendFloatChange,
                          kMaterialParamStatic);
}

// The 0 to 1 range is tested only for a whole descriptor, so keeping to it here is up to the
// caller.
void MaterialObjectImpl::setRestitution(float value) {
    VIREO_MATERIAL_SETTER("PhysicsMaterialObject::setRestitution", writeRestitution, sendFloatChange,
                          kMaterialParamRestitution);
}

// Written whether or not the directional friction flag is set; the flags are not consulted.
void MaterialObjectImpl::setDynamicFrictionAlongDirection(float value) {
    VIREO_MATERIAL_SETTER("PhysicsMaterialObject::setDynamicFrictionAlongDirection",
                          writeDirectionalDynamicCoefficient, sendFloatChange, kMaterialParamDynamicAlong);
}

void MaterialObjectImpl::setStaticFrictionAlongDirection(float value) {
    VIREO_MATERIAL_SETTER("PhysicsMaterialObject::setStaticFrictionAlongDirection",
                          writeDirectionalStaticCoefficient, sendFloatChange, kMaterialParamStaticAlong);
}

// Follows the macro's steps by hand, since neither send helper takes a vector. The direction is
// passed on as given, neither normalised nor measured.
void MaterialObjectImpl::setFrictionDirection(const Vector3& value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsMaterialObject::setFrictionDirection");
    if (!guard.isLocked()) {
        return;
    }
    m_core->writeFrictionDirection(value);
    objectDebuggerLink()->sendVector(&value, static_cast<const PhysicsMaterialObject*>(this), false,
                                     kMaterialParamDirection, kMaterialDebugGroup);
    refreshSceneTable();
}

// The value is the complete flag word, not bits to add, so a caller changing one flag has to
// combine it with the others first.
void MaterialObjectImpl::setFlags(uint32_t value) {
    VIREO_MATERIAL_SETTER("PhysicsMaterialObject::setFlags", writeMaterialFlags, sendIntegerChange,
                          kMaterialParamFlags);
}

void MaterialObjectImpl::setFrictionMixMode(int32_t value) {
    VIREO_MATERIAL_SETTER("PhysicsMaterialObject::setFrictionMixMode", writeFrictionMixMode,
                          sendIntegerChange, kMaterialParamFrictionMix);
}

void MaterialObjectImpl::setRestitutionMixMode(int32_t value) {
    VIREO_MATERIAL_SETTER("PhysicsMaterialObject::setRestitutionMixMode", writeRestitutionMixMode,
                          sendIntegerChange, kMaterialParamRestitutionMix);
}

#undef VIREO_MATERIAL_SETTER

// With create true it makes the debugger object and then its ten properties; with false it updates
// those same ten. The object has to be created before anything is attached to its identity.
void MaterialObjectImpl::mirrorToDebugger(bool create) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    const void* identity = static_cast<const PhysicsMaterialObject*>(this);
    MaterialDescriptor values;
    // Read only after the connection test, so an unconnected debugger costs no copy of the values.
    m_core->fillDescriptor(values);
    if (create) {
        char text[32];
        // The longest text is "material 65535", 14 characters and the terminator, so the 32 bytes
        // suffice for every 16-bit index.
        std::snprintf(text, sizeof(text), "material %u", static_cast<unsigned>(m_index));
        link->createObject(identity, kMaterialDebugType, text, kMaterialDebugGroup);
        // Declared under the same property name that the flags value is sent with below, which
        // ties the names to that property.
        link->declareFlagNames(kMaterialParamFlags, identity, kMaterialFlagNames, 1, kMaterialDebugGroup);
    }
    const int32_t flags = static_cast<int32_t>(values.materialFlags);
    // sendInteger is given an address, so the 16-bit index is widened into a full integer first;
    // passing the member's own address would not match the width. 65535 stays positive.
    const int32_t index = m_index;
    link->sendVector(&values.frictionDirection, identity, create, kMaterialParamDirection,
                     kMaterialDebugGroup);
    link->sendFloat(&values.dynamicFriction, identity, create, kMaterialParamDynamic, kMaterialDebugGroup);
    link->sendFloat(&values.dynamicFrictionAlongDirection, identity, create, kMaterialParamDynamicAlong,
                    kMaterialDebugGroup);
    link->sendInteger(&flags, identity, create, kMaterialParamFlags, kMaterialDebugGroup);
    link->sendInteger(&values.frictionMixMode, identity, create, kMaterialParamFrictionMix,
                      kMaterialDebugGroup);
    link->sendFloat(&values.restitution, identity, create, kMaterialParamRestitution, kMaterialDebugGroup);
    link->sendInteger(&values.restitutionMixMode, identity, create, kMaterialParamRestitutionMix,
                      kMaterialDebugGroup);
    link->sendFloat(&values.staticFriction, identity, create, kMaterialParamStatic, kMaterialDebugGroup);
    link->sendFloat(&values.staticFrictionAlongDirection, identity, create, kMaterialParamStaticAlong,
                    kMaterialDebugGroup);
    // No setter changes the index, so later mirrors repeat the same number.
    link->sendInteger(&index, identity, create, kMaterialParamIndex, kMaterialDebugGroup);
}

// On failure the null return leaves the core unowned by any material object and not released, so
// it remains the caller's to deal with.
MaterialObjectImpl* createMaterialObject(MaterialCoreInterface* core, uint16_t index, MaterialScene* scene) {
    auto* made = sdkNew<MaterialObjectImpl>(kPhysicsTagMaterialObject, core, index, scene);
    if (made == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "createMaterial: the material object cannot be allocated");
        return nullptr;
    }
    return made;
}

// Null is accepted and ignored. Deleting runs the destructor, which takes the material off the
// debugger; the core and the scene's table entry are left alone.
void destroyMaterialObject(MaterialObjectImpl* material) {
    if (material == nullptr) {
        return;
    }
    sdkDelete(material);
}

} // namespace vireo::physicssdk
