/*
 * Holds the surface values of a physics material asset and mirrors them in an SDK material made in
 * the main scene. After a load or a reset, awake builds a descriptor from the fields, creates or
 * updates the SDK material and then applies the friction direction, which the descriptor does not
 * carry. Later changes go through setters that store the value first and pass it on if an SDK
 * material exists. If the asset is the project's default material, its SDK values are also copied
 * to the scene's default. A collider that needs values of its own gets a separate instance, and
 * the remaining code describes the stored fields and registers the class.
 */
#include "physics/PhysicsMaterial.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScenes.h"
#include "physics/sdk/SdkScenes.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ValueTypeTransfers.h"

#include <cmath>

namespace vireo {

namespace {

// The type-tree flag of the first three values.
constexpr uint32_t kMaterialLeadingValueFlags = 2048;

// The largest combine mode of the SDK's numbering.
constexpr uint32_t kMaterialLastCombineMode = 3;

constexpr char kMaterialDynamicFrictionFormat[] =
    "The dynamic friction of the physics material '%s' must be a number of 0 or more (%g); 0 is used";
constexpr char kMaterialStaticFrictionFormat[] =
    "The static friction of the physics material '%s' must be a number of 0 or more (%g); 0 is used";
constexpr char kMaterialRestitutionFormat[] =
    "The restitution of the physics material '%s' must be a number in 0-1 (%g); the nearer bound is used "
    "(0 for one that is not a number)";
constexpr char kMaterialDynamicAlongFormat[] =
    "The dynamic friction along the friction direction of the physics "
    "material '%s' must be a number of 0 or more (%g); 0 is used";
constexpr char kMaterialStaticAlongFormat[] =
    "The static friction along the friction direction of the physics "
    "material '%s' must be a number of 0 or more (%g); 0 is used";
// The last mode is spelled out in the text, so it has to change together with
// kMaterialLastCombineMode.
constexpr char kMaterialCombineModeFormat[] =
    "The stored %s combine mode of the physics material '%s' is %u, past the last mode 3; 0 is used";
constexpr char kMaterialDirectionFormat[] =
    "The stored friction direction of the physics material '%s' is not "
    "finite (%g, %g, %g); the zero direction (no directional friction) "
    "is used";
constexpr char kMaterialCreationFailedFormat[] = "The physics material '%s' could not be made in the physics "
                                                 "scene; its colliders use the default material";

// A format passed here must take the name first and then at most one double; the creation failure
// message uses the name alone. The line comes from the caller, so the report points at the failed
// check and not at this helper.
void materialReport(const char* format, const char* name, double value, int line) {
    String text;
    formatString(text, format, name, value);
    reportDiagnostic(text.c_str(), nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

// A stored combine mode past the last one: reported, 0.
uint32_t materialCheckStoredMode(uint32_t mode, const char* which, const char* name) {
    // The mode is unsigned, so one upper bound is enough: a stored -1 reads as 4294967295 and is
    // replaced by 0.
    if (mode <= kMaterialLastCombineMode) {
        return mode;
    }
    String text;
    formatString(text, kMaterialCombineModeFormat, which, name, mode);
    reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, 0, 0);
    return 0;
}

physicssdk::Vector3 materialToSdk(const Vector3& v) {
    return {v.x, v.y, v.z};
}

Object* createPhysicsMaterialObject(MemoryLabel label, ObjectCreationMode mode) {
    // The first label is for the allocation; the second one and the mode are the constructor's
    // arguments.
    return VIREO_NEW(PhysicsMaterial, label, label, mode);
}

void materialRegisterFormerNames() {
    // Data saved under the former name is read into this field. The last string must stay equal to
    // the name used in transfer.
    registerRenamedField(PhysicsMaterial::kClassName, PhysicsMaterial::kFormerRestitutionName, "restitution");
}

} // namespace

// Modes 1 and 2 change places, 3 stays, and anything else, such as 7, becomes 0. The fields hold
// the mapped number, so mapping a stored mode again would turn 2 back into 1.
uint32_t mapPhysicsCombineMode(uint32_t mode) {
    switch (mode) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

PhysicsMaterial::PhysicsMaterial(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), frictionDirection{0.0f, 0.0f, 0.0f} {}

PhysicsMaterial::~PhysicsMaterial() {
    releaseSdkMaterial();
}

// Only the fields change here. An existing SDK material keeps its old values until awake is
// called.
void PhysicsMaterial::reset() {
    NamedAsset::reset();
    frictionDirection = {0.0f, 0.0f, 0.0f};
    frictionMixMode = 0;
    restitutionMixMode = 0;
    dynamicFriction = kDefaultFriction;
    staticFriction = kDefaultFriction;
    restitution = 0.0f;
    dynamicFrictionAlongDirection = 0.0f;
    staticFrictionAlongDirection = 0.0f;
}

float PhysicsMaterial::checkFriction(float value, const char* format) const {
    // NaN fails the first comparison and infinity the second test, so both are reported and become
    // 0, as does -0.5. There is no upper limit: 3.0 is kept.
    if (value >= 0.0f && std::isfinite(value)) {
        return value;
    }
    materialReport(format, getName(), static_cast<double>(value), __LINE__);
    return 0.0f;
}

float PhysicsMaterial::checkRestitution(float value) const {
    if (value >= 0.0f && value <= 1.0f) {
        return value;
    }
    materialReport(kMaterialRestitutionFormat, getName(), static_cast<double>(value), __LINE__);
    // A value of 1.5 or positive infinity becomes 1 and -0.2 becomes 0. NaN fails this comparison
    // too and ends as 0.
    return value > 1.0f ? 1.0f : 0.0f;
}

// Each bad value is reported and replaced in its field, so a second call finds nothing more to
// report.
void PhysicsMaterial::validate() {
    dynamicFriction = checkFriction(dynamicFriction, kMaterialDynamicFrictionFormat);
    staticFriction = checkFriction(staticFriction, kMaterialStaticFrictionFormat);
    restitution = checkRestitution(restitution);
    dynamicFrictionAlongDirection = checkFriction(dynamicFrictionAlongDirection, kMaterialDynamicAlongFormat);
    staticFrictionAlongDirection = checkFriction(staticFrictionAlongDirection, kMaterialStaticAlongFormat);
    // One component that is not finite discards the whole direction, because the others alone
    // would point somewhere else.
    if (!std::isfinite(frictionDirection.x) || !std::isfinite(frictionDirection.y) ||
        !std::isfinite(frictionDirection.z)) {
        String text;
        formatString(text, kMaterialDirectionFormat, getName(), static_cast<double>(frictionDirection.x),
                     static_cast<double>(frictionDirection.y), static_cast<double>(frictionDirection.z));
        reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, 0, 0);
        frictionDirection = {0.0f, 0.0f, 0.0f};
    }
    // Stored modes are already in the SDK's numbering, so they are range-checked here and not sent
    // through mapPhysicsCombineMode.
    frictionMixMode = materialCheckStoredMode(frictionMixMode, "friction", getName());
    restitutionMixMode = materialCheckStoredMode(restitutionMixMode, "restitution", getName());
}

void PhysicsMaterial::buildDescriptor(physicssdk::MaterialDescriptor& out) const {
    out.setToDefault();
    out.dynamicFriction = dynamicFriction;
    out.staticFriction = staticFriction;
    // Restitution is clamped again without a report, so a field that has not been through validate
    // still gives 0 to 1; NaN fails both comparisons and gives 0.
    out.restitution = restitution > 1.0f ? 1.0f : (restitution >= 0.0f ? restitution : 0.0f);
    out.dynamicFrictionAlongDirection = dynamicFrictionAlongDirection;
    out.staticFrictionAlongDirection = staticFrictionAlongDirection;
    // The directional friction flag is not decided here. applyFrictionDirection sets or clears it
    // on the finished SDK material, so it has to run after this descriptor is applied.
    out.materialFlags = 0;
    out.frictionMixMode = static_cast<int32_t>(frictionMixMode);
    out.restitutionMixMode = static_cast<int32_t>(restitutionMixMode);
}

void PhysicsMaterial::awake(int32_t mode) {
    NamedAsset::awake(mode);
    physicssdk::MaterialDescriptor descriptor;
    buildDescriptor(descriptor);
    if (sdkMaterial != nullptr) {
        // An existing material is updated in place, so its pointer and sdkIndex stay as they are.
        sdkMaterial->applyDescriptor(descriptor);
    } else if (physicssdk::PhysicsScene* scene = getMainPhysicsScene()) {
        sdkMaterial = scene->createMaterial(descriptor);
        if (sdkMaterial == nullptr) {
            materialReport(kMaterialCreationFailedFormat, getName(), 0.0, __LINE__);
            // With sdkMaterial null there is no index to read and nothing to receive a direction
            // or be copied to the scene.
            return;
        }
        sdkIndex = static_cast<int32_t>(sdkMaterial->getMaterialIndex());
    }
    // The direction goes in before the copy, because copyToSceneDefault reads the SDK material
    // back and would otherwise miss it.
    applyFrictionDirection();
    copyToSceneDefaultWhenProjectDefault();
}

// ---- values ----

void PhysicsMaterial::setDynamicFriction(float value) {
    // The checked value is what gets stored, so the field and the SDK material agree even when the
    // caller passed a bad number.
    dynamicFriction = checkFriction(value, kMaterialDynamicFrictionFormat);
    if (sdkMaterial != nullptr) {
        sdkMaterial->setDynamicFriction(dynamicFriction);
    }
}

void PhysicsMaterial::setStaticFriction(float value) {
    staticFriction = checkFriction(value, kMaterialStaticFrictionFormat);
    if (sdkMaterial != nullptr) {
        sdkMaterial->setStaticFriction(staticFriction);
    }
}

void PhysicsMaterial::setRestitution(float value) {
    restitution = checkRestitution(value);
    if (sdkMaterial != nullptr) {
        sdkMaterial->setRestitution(restitution);
    }
    // The copy comes after the SDK setter because it reads from the SDK material, not from the
    // fields.
    copyToSceneDefaultWhenProjectDefault();
}

void PhysicsMaterial::setDynamicFrictionAlongDirection(float value) {
    dynamicFrictionAlongDirection = checkFriction(value, kMaterialDynamicAlongFormat);
    if (sdkMaterial != nullptr) {
        sdkMaterial->setDynamicFrictionAlongDirection(dynamicFrictionAlongDirection);
    }
    copyToSceneDefaultWhenProjectDefault();
}

void PhysicsMaterial::setStaticFrictionAlongDirection(float value) {
    staticFrictionAlongDirection = checkFriction(value, kMaterialStaticAlongFormat);
    if (sdkMaterial != nullptr) {
        sdkMaterial->setStaticFrictionAlongDirection(staticFrictionAlongDirection);
    }
    copyToSceneDefaultWhenProjectDefault();
}

void PhysicsMaterial::setFrictionMixMode(uint32_t mode) {
    // The caller's numbering differs from the stored one: passing 1 stores 2. The SDK setter below
    // gets the stored number.
    frictionMixMode = mapPhysicsCombineMode(mode);
    if (sdkMaterial != nullptr) {
        sdkMaterial->setFrictionMixMode(static_cast<int32_t>(frictionMixMode));
    }
    copyToSceneDefaultWhenProjectDefault();
}

void PhysicsMaterial::setRestitutionMixMode(uint32_t mode) {
    restitutionMixMode = mapPhysicsCombineMode(mode);
    if (sdkMaterial != nullptr) {
        sdkMaterial->setRestitutionMixMode(static_cast<int32_t>(restitutionMixMode));
    }
    copyToSceneDefaultWhenProjectDefault();
}

void PhysicsMaterial::setFrictionDirection(const Vector3& direction) {
    // The direction is kept as given, length included; applyFrictionDirection normalises just what
    // it hands to the SDK.
    frictionDirection = direction;
    applyFrictionDirection();
    copyToSceneDefaultWhenProjectDefault();
}

// ---- the SDK material ----

void PhysicsMaterial::applyFrictionDirection() {
    if (sdkMaterial == nullptr) {
        return;
    }
    const float length = lengthVector3(frictionDirection);
    // The current flags are read first so that both branches change the directional bit alone and
    // keep the others.
    const uint32_t flags = sdkMaterial->getFlags();
    // A direction that is not finite switches directional friction off like a short one.
    if (!(length >= kMinimumDirectionLength) || !std::isfinite(length)) {
        sdkMaterial->setFrictionDirection({0.0f, 0.0f, 0.0f});
        sdkMaterial->setFlags(flags & ~physicssdk::kMaterialFlagDirectionalFriction);
        return;
    }
    // The SDK gets a unit vector: (3, 0, 4) has length 5 and is passed as (0.6, 0, 0.8). The
    // length test above also keeps this from dividing by zero.
    sdkMaterial->setFrictionDirection(materialToSdk(frictionDirection / length));
    sdkMaterial->setFlags(flags | physicssdk::kMaterialFlagDirectionalFriction);
}

void PhysicsMaterial::copyToSceneDefault() {
    if (sdkMaterial == nullptr || getMainPhysicsScene() == nullptr) {
        return;
    }
    physicssdk::MaterialDescriptor descriptor;
    // The descriptor is read back from the SDK material, since buildDescriptor writes no friction
    // direction and sets the flags to 0.
    sdkMaterial->writeDescriptor(descriptor);
    loadMainSceneDefaultMaterial(descriptor);
}

void PhysicsMaterial::copyToSceneDefaultWhenProjectDefault() {
    if (isProjectDefault()) {
        copyToSceneDefault();
    }
}

bool PhysicsMaterial::isProjectDefault() const {
    const PhysicsManager* manager = getPhysicsManager();
    // An instance id of 0 means that no default is set. Without this test, a material whose own id
    // is 0 would match the empty reference.
    return manager != nullptr && manager->defaultMaterial.instanceId != 0 &&
           manager->defaultMaterial.instanceId == getInstanceId();
}

bool PhysicsMaterial::releaseSdkMaterial() {
    if (sdkMaterial != nullptr) {
        // The scene that made the material has to release it. If there is no main scene the
        // pointer is just dropped, and a second call finds null and does nothing.
        if (physicssdk::PhysicsScene* scene = getMainPhysicsScene()) {
            scene->releaseMaterial(sdkMaterial);
        }
        sdkMaterial = nullptr;
    }
    return true;
}

// From here on the material belongs to this object, whose destructor releases it. A pointer held
// before is overwritten without a release, so the caller has to deal with that one first.
void PhysicsMaterial::adoptSdkMaterial(physicssdk::PhysicsMaterialObject* material) {
    sdkMaterial = material;
    sdkIndex = material != nullptr ? static_cast<int32_t>(material->getMaterialIndex()) : 0;
}

PhysicsMaterial* PhysicsMaterial::getInstanceFor(PhysicsMaterial* shared, int32_t colliderInstanceId) {
    // A material already made for this collider is returned unchanged. If collider 12 passes a
    // shared asset it gets a new instance, and passing that instance back returns it again;
    // collider 20 passing it would get a copy of its own.
    if (shared != nullptr && shared->instanceOwner == colliderInstanceId) {
        return shared;
    }
    auto* instance =
        static_cast<PhysicsMaterial*>(produceObject(kClassId, 0, kMemLabelObject, kCreateRegistered));
    if (instance == nullptr) {
        return nullptr;
    }
    // The defaults are set first, and they are what remains when there is no shared material to
    // copy from.
    instance->reset();
    if (shared != nullptr) {
        String name;
        // The suffix is added to whatever name the source has, so a copy of an instance carries it
        // twice.
        formatString(name, "%s%s", shared->getName(), kInstanceNameSuffix);
        instance->setName(name.c_str());
        // Fields are copied directly and not through the setters, which would map the combine
        // modes a second time and turn a stored 1 into 2. The SDK material is not shared; awake
        // makes one for the instance.
        instance->frictionDirection = shared->frictionDirection;
        instance->frictionMixMode = shared->frictionMixMode;
        instance->restitutionMixMode = shared->restitutionMixMode;
        instance->dynamicFriction = shared->dynamicFriction;
        instance->staticFriction = shared->staticFriction;
        instance->restitution = shared->restitution;
        instance->dynamicFrictionAlongDirection = shared->dynamicFrictionAlongDirection;
        instance->staticFrictionAlongDirection = shared->staticFrictionAlongDirection;
    } else {
        instance->setName(kColliderOwnMaterialName);
    }
    instance->instanceOwner = colliderInstanceId;
    // This comes last because awake builds the SDK material from the fields filled in above.
    instance->awake(kAwakeDefault);
    return instance;
}

// ---- transfer ----

template <typename Kind> void PhysicsMaterial::transfer(Kind& kind) {
    // The names given here identify the values in stored data, so renaming one needs an entry like
    // the one in materialRegisterFormerNames for older data to be read.
    NamedAsset::transfer(kind);
    kind.transfer(dynamicFriction, "dynamicFriction", kMaterialLeadingValueFlags);
    kind.transfer(staticFriction, "staticFriction", kMaterialLeadingValueFlags);
    kind.transfer(restitution, "restitution", kMaterialLeadingValueFlags);
    // Both modes are stored in the SDK's numbering, exactly as the fields hold them, so no mapping
    // takes place when they are read.
    kind.transfer(frictionMixMode, "frictionMixMode");
    kind.transfer(restitutionMixMode, "restitutionMixMode");
    transferValueField(kind, frictionDirection, "frictionDirection");
    kind.transfer(dynamicFrictionAlongDirection, "dynamicFrictionAlongDirection");
    kind.transfer(staticFrictionAlongDirection, "staticFrictionAlongDirection");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PhysicsMaterial, PhysicsMaterial::kClassName);

void registerPhysicsMaterialClass() {
    // The base class needs its record before this class can name it as parent. The test keeps it
    // from being registered again if another class got there first.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(PhysicsMaterial::kClassId, NamedAsset::kClassId, PhysicsMaterial::kClassName,
                   static_cast<int32_t>(sizeof(PhysicsMaterial)), createPhysicsMaterialObject, false);
}

void registerPhysicsMaterialCallbacks() {
    registerClassCallbacks(PhysicsMaterial::kClassId, registerPhysicsMaterialClass,
                           materialRegisterFormerNames, nullptr, nullptr);
}

} // namespace vireo
