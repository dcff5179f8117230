// Script access to the human skeleton's catalogue and to an avatar's human data. Ids outside the catalogue
// answer -1, false or 0, as the catalogue does, and a bone the avatar does not map answers the neutral
// values (0, the identity, the default axis signs, false); the name lists are copied into new managed
// arrays on every call, so a script that changes one never changes the lists themselves.

#include "scripting/bindings/HumanSkeletonBindings.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarBuilder.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// Answers script calls by passing them on to the human bone catalogue or to an avatar asset, and
// puts the results into forms a script can receive. Catalogue rows forward bare ids; avatar rows
// first resolve the managed receiver, and the rotations and vectors among their results go back
// through an output pointer. The two build rows make an avatar, resolve the entity, copy the
// script's description into native records, build, wake and then wrap the result. Nothing is kept
// here between calls except constant row tables, and each of the three registration functions
// publishes one of them.
int32_t humanSkeletonBindingDofForBone(int32_t bone, int32_t axis) {
    return dofIndexOfBoneAxis(bone, axis);
}
int32_t humanSkeletonBindingBoneForDof(int32_t dof) {
    return boneIndexOfDof(dof);
}
bool humanSkeletonBindingIsRequiredBone(int32_t bone) {
    return isRequiredBodyBone(bone);
}
int32_t humanSkeletonBindingRequiredBoneCount() {
    return countRequiredBodyBones();
}
float humanSkeletonBindingDofDefaultMinimum(int32_t dof) {
    return dofDefaultMinimum(dof);
}
float humanSkeletonBindingDofDefaultMaximum(int32_t dof) {
    return dofDefaultMaximum(dof);
}
// Each call makes a native copy of the list and then a managed array from it, so a script that
// needs the names in a loop should keep the first result.
ManagedArray* humanSkeletonBindingDofNames() {
    return stringVectorToManagedArray(copyDofNameList());
}
ManagedArray* humanSkeletonBindingBoneNames() {
    return stringVectorToManagedArray(copyBoneNameList());
}

// The instance rows dereference this result at once without a test, so it must be a live avatar
// whenever it returns. Entities passed as arguments go through avatarBindingEntity instead, which
// does test.
AvatarAsset* avatarBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<AvatarAsset>(self);
}
// Copies the components in order without normalising, so a rotation reaches the script with
// exactly the length the avatar gave it.
Quaternion avatarBindingQuaternion(const Float4& value) {
    return Quaternion{value.x, value.y, value.z, value.w};
}
Float4 avatarBindingFloat4(const Quaternion& value) {
    return Float4{value.x, value.y, value.z, value.w};
}

bool avatarBindingHasData(ManagedObject* self) {
    return avatarBindingSelf(self)->hasConstant();
}
// Forwarded as given: which dof ids and which ranges are accepted is decided in
// AvatarAsset::setDofRange, not here.
void avatarBindingSetDofRange(ManagedObject* self, int32_t dof, float minimum, float maximum) {
    avatarBindingSelf(self)->setDofRange(dof, minimum, maximum);
}
void avatarBindingSetHumanParameter(ManagedObject* self, int32_t parameter, float value) {
    avatarBindingSelf(self)->setHumanParameter(parameter, value);
}
// What scripts call the axis length is the avatar's bone length.
float avatarBindingGetAxisLength(ManagedObject* self, int32_t bone) {
    return avatarBindingSelf(self)->getBoneLength(bone);
}
// The rotation is written through a pointer rather than returned, as in the other rows that yield
// a structure, so the caller must supply storage for it.
void avatarBindingGetPreRotation(ManagedObject* self, int32_t bone, Quaternion* out) {
    *out = avatarBindingQuaternion(avatarBindingSelf(self)->getBonePreRotation(bone));
}
void avatarBindingGetPostRotation(ManagedObject* self, int32_t bone, Quaternion* out) {
    *out = avatarBindingQuaternion(avatarBindingSelf(self)->getBonePostRotation(bone));
}
void avatarBindingGetFrameRotation(ManagedObject* self, int32_t bone, const Quaternion* a,
                                   const Quaternion* b, Quaternion* out) {
    *out = avatarBindingQuaternion(avatarBindingSelf(self)->getBoneSwingRotation(
        bone, avatarBindingFloat4(*a), avatarBindingFloat4(*b)));
}
// The three dofs travel in x, y and z of a four-component value whose w is filled with 0, so (10,
// 20, 30) goes in as (10, 20, 30, 0).
void avatarBindingGetRollRotation(ManagedObject* self, int32_t bone, const Vector3* dofs, Quaternion* out) {
    *out = avatarBindingQuaternion(
        avatarBindingSelf(self)->getBoneRotationFromDof(bone, Float4{dofs->x, dofs->y, dofs->z, 0.0f}));
}
void avatarBindingGetLimitSign(ManagedObject* self, int32_t bone, Vector3* out) {
    // The avatar answers four components, of which the script receives the first three; w is
    // dropped.
    const Float4 sign = avatarBindingSelf(self)->getBoneAxisSign(bone);
    *out = Vector3{sign.x, sign.y, sign.z};
}
bool avatarBindingIsBoneMapped(ManagedObject* self, int32_t bone) {
    // Only -1 means unmapped. Node index 0 is a valid mapping, so the test must not become a check
    // for a non-zero or positive index.
    return avatarBindingSelf(self)->getBoneNodeIndex(bone) != -1;
}

// The script forms of a skeleton bone, a human bone and a human description, field for field.
struct ScriptSkeletonBoneRecord {
    ManagedString* name;
    float position[3];
    float rotation[4];
    float scale[3];
    // A four-byte flag in which any non-zero value counts as set; see avatarBindingRigBone.
    int32_t transformModified;
};
// The elements are read in place from a managed array, so order, types and padding must match the
// script structure exactly. With eight-byte pointers the fields take 8 + 8 + 12 + 12 + 12 + 4 + 4
// = 60 bytes, and alignment rounds the stride to 64.
struct ScriptHumanBoneRecord {
    ManagedString* boneName;
    ManagedString* humanName;
    float limitMinimum[3];
    float limitMaximum[3];
    float limitCentre[3];
    float axisLength;
    int32_t useDefaultLimits;
};
// The two arrays may be null, which counts as empty; avatarBindingElements handles that.
struct ScriptHumanDescriptionRecord {
    ManagedArray* human;
    ManagedArray* skeleton;
    // Copied as one block, so each value is known only by its position, and the order must agree
    // with AvatarBuildDescription.
    float parameters[7];
};

// The copy sizes come from the destination arrays, so those must not be longer than the arrays in
// the script record, or the copy would read into the next field.
RigBoneEntry avatarBindingRigBone(const ScriptSkeletonBoneRecord& record) {
    RigBoneEntry entry;
    managedStringToString(entry.name, record.name);
    std::memcpy(entry.position, record.position, sizeof(entry.position));
    std::memcpy(entry.rotation, record.rotation, sizeof(entry.rotation));
    std::memcpy(entry.scale, record.scale, sizeof(entry.scale));
    // Reduces the flag to 0 or 1: a stored 5 becomes 1.
    entry.apply = record.transformModified != 0 ? 1 : 0;
    return entry;
}

HumanBoneMapping avatarBindingHumanBone(const ScriptHumanBoneRecord& record) {
    HumanBoneMapping mapping;
    managedStringToString(mapping.boneName, record.boneName);
    managedStringToString(mapping.humanName, record.humanName);
    std::memcpy(mapping.limitMinimum, record.limitMinimum, sizeof(mapping.limitMinimum));
    std::memcpy(mapping.limitMaximum, record.limitMaximum, sizeof(mapping.limitMaximum));
    std::memcpy(mapping.limitCentre, record.limitCentre, sizeof(mapping.limitCentre));
    mapping.axisLength = record.axisLength;
    // The sense is turned round, and only exactly 1 selects the defaults: 1 gives customLimits 0,
    // while 0 and 2 both give 1.
    mapping.customLimits = record.useDefaultLimits != 1 ? 1 : 0;
    return mapping;
}

// Sets count on every path, so a null or empty array gives nullptr with count 0 and the caller's
// loop does not run. The address of element 0 is asked for only when there is one. Record is also
// the stride, so a wrong type would misread every element after the first.
template <typename Record> const Record* avatarBindingElements(ManagedArray* array, uint32_t& count) {
    count = array != nullptr ? managedArrayLength(array) : 0;
    return count != 0 ? reinterpret_cast<const Record*>(managedArrayElementAddress(array, 0, sizeof(Record)))
                      : nullptr;
}

// A new avatar for a script: registered and reset before its entity is looked at, so that it stays
// registered when the entity argument raises.
AvatarAsset* avatarBindingNewAvatar() {
    auto* avatar = VIREO_NEW(AvatarAsset, kMemLabelAnimation, kMemLabelAnimation, kCreateRegistered);
    registerObjectInstance(avatar);
    avatar->reset();
    return avatar;
}

Entity& avatarBindingEntity(ManagedObject* entity) {
    Entity* resolved = resolveBindingArgument<Entity>(entity);
    if (resolved == nullptr) {
        // Raising leaves the function here, so the dereference below is reached only with a live
        // entity.
        raiseNullReferenceError();
    }
    return *resolved;
}

// Builds the avatar from the entity's hierarchy; a failure is reported and the avatar is kept as built.
void avatarBindingBuild(AvatarAsset& avatar, Entity& entity, const AvatarBuildDescription& description,
                        int32_t kind, const uint8_t flags[2]) {
    // The error text is the only sign of failure used here: empty means the build succeeded.
    String error;
    buildAvatarFromDescription(error, avatar, entity, description, kind, flags);
    if (!error.empty()) {
        VIREO_REPORT(error.c_str(), kDiagnosticError, avatar.getInstanceId());
    }
    // Runs after a failed build too, and has to follow the build so that the avatar wakes with its
    // new data in place.
    avatar.awake(kAwakeFieldsCopied);
}

void avatarBindingBuildGenericFrom(AvatarAsset& avatar, Entity& entity, ManagedString* rootBoneName) {
    AvatarBuildDescription description;
    managedStringToString(description.rootMotionBoneName, rootBoneName);
    // The generic build passes {0, 0} and the human build {0, 1}, so only the second byte differs
    // between the two kinds.
    const uint8_t flags[2] = {0, 0};
    avatarBindingBuild(avatar, entity, description, kAvatarBuildGeneric, flags);
}

void avatarBindingBuildHumanFrom(AvatarAsset& avatar, Entity& entity,
                                 const ScriptHumanDescriptionRecord& record) {
    AvatarBuildDescription description;
    uint32_t count = 0;
    const ScriptHumanBoneRecord* human = avatarBindingElements<ScriptHumanBoneRecord>(record.human, count);
    for (uint32_t i = 0; i < count; ++i) {
        description.human.pushBack(avatarBindingHumanBone(human[i]));
    }
    // The call overwrites count with the skeleton's length, so the loop over the human bones must
    // be finished by now. Both loops append in array order.
    const ScriptSkeletonBoneRecord* skeleton =
        avatarBindingElements<ScriptSkeletonBoneRecord>(record.skeleton, count);
    for (uint32_t i = 0; i < count; ++i) {
        description.skeleton.pushBack(avatarBindingRigBone(skeleton[i]));
    }
    std::memcpy(description.parameters, record.parameters, sizeof(description.parameters));
    const uint8_t flags[2] = {0, 1};
    avatarBindingBuild(avatar, entity, description, kAvatarBuildHuman, flags);
}

// The build entries hold nothing with a destructor where the entity argument may raise.
ManagedObject* avatarBindingBuildGeneric(ManagedObject* entity, ManagedString* rootBoneName) {
    AvatarAsset* avatar = avatarBindingNewAvatar();
    // The entity is resolved while the arguments are evaluated, before the callee creates its
    // description and strings, so a raise skips no destructor of theirs.
    avatarBindingBuildGenericFrom(*avatar, avatarBindingEntity(entity), rootBoneName);
    // The avatar is handed back even when the build reported an error, so getting an object does
    // not tell a script that the build worked.
    return bindingWrapperResult(avatar);
}
ManagedObject* avatarBindingBuildHuman(ManagedObject* entity,
                                       const ScriptHumanDescriptionRecord* description) {
    AvatarAsset* avatar = avatarBindingNewAvatar();
    avatarBindingBuildHumanFrom(*avatar, avatarBindingEntity(entity), *description);
    return bindingWrapperResult(avatar);
}

// Erases the function's type to fit a table row. The compiler can no longer compare a signature
// with the script's declaration, so a change to a row's parameters must be made on both sides by
// hand.
template <typename Function> const void* humanSkeletonBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

// The table itself is a template argument at registration, so it must stay a named object with
// static storage.
const BindingEntry kHumanSkeletonQueryRows[] = {
    {"VireoEngine.HumanSkeleton::DofForBone", humanSkeletonBindingFunction(&humanSkeletonBindingDofForBone)},
    {"VireoEngine.HumanSkeleton::BoneForDof", humanSkeletonBindingFunction(&humanSkeletonBindingBoneForDof)},
    {"VireoEngine.HumanSkeleton::IsRequiredBone",
     humanSkeletonBindingFunction(&humanSkeletonBindingIsRequiredBone)},
    {"VireoEngine.HumanSkeleton::get_RequiredBoneCount",
     humanSkeletonBindingFunction(&humanSkeletonBindingRequiredBoneCount)},
    {"VireoEngine.HumanSkeleton::DofDefaultMinimum",
     humanSkeletonBindingFunction(&humanSkeletonBindingDofDefaultMinimum)},
    {"VireoEngine.HumanSkeleton::DofDefaultMaximum",
     humanSkeletonBindingFunction(&humanSkeletonBindingDofDefaultMaximum)},
};

const BindingEntry kAvatarBuildRows[] = {
    {"VireoEngine.Avatar::BuildGeneric", humanSkeletonBindingFunction(&avatarBindingBuildGeneric)},
    {"VireoEngine.Avatar::BuildHuman", humanSkeletonBindingFunction(&avatarBindingBuildHuman)},
};

// Besides the avatar's instance rows this table carries the two name lists of HumanSkeleton, which
// therefore become available with registerAvatarBindings2 and not with the other catalogue
// queries.
const BindingEntry kAvatarBindingRows[] = {
    {"VireoEngine.Avatar::get_HasData", humanSkeletonBindingFunction(&avatarBindingHasData)},
    {"VireoEngine.Avatar::SetDofRange", humanSkeletonBindingFunction(&avatarBindingSetDofRange)},
    {"VireoEngine.Avatar::SetHumanParameter", humanSkeletonBindingFunction(&avatarBindingSetHumanParameter)},
    {"VireoEngine.Avatar::GetAxisLength", humanSkeletonBindingFunction(&avatarBindingGetAxisLength)},
    {"VireoEngine.Avatar::GetPreRotation", humanSkeletonBindingFunction(&avatarBindingGetPreRotation)},
    {"VireoEngine.Avatar::GetPostRotation", humanSkeletonBindingFunction(&avatarBindingGetPostRotation)},
    {"VireoEngine.Avatar::GetFrameRotation", humanSkeletonBindingFunction(&avatarBindingGetFrameRotation)},
    {"VireoEngine.Avatar::GetRollRotation", humanSkeletonBindingFunction(&avatarBindingGetRollRotation)},
    {"VireoEngine.Avatar::GetLimitSign", humanSkeletonBindingFunction(&avatarBindingGetLimitSign)},
    {"VireoEngine.Avatar::IsBoneMapped", humanSkeletonBindingFunction(&avatarBindingIsBoneMapped)},
    {"VireoEngine.HumanSkeleton::get_DofNames", humanSkeletonBindingFunction(&humanSkeletonBindingDofNames)},
    {"VireoEngine.HumanSkeleton::get_BoneNames",
     humanSkeletonBindingFunction(&humanSkeletonBindingBoneNames)},
};

} // namespace

// Publishes the id and limit queries only.
void registerAnimationBindings3() {
    registerBindingRows<kHumanSkeletonQueryRows>();
}

void registerAvatarBindings1() {
    registerBindingRows<kAvatarBuildRows>();
}

void registerAvatarBindings2() {
    registerBindingRows<kAvatarBindingRows>();
}

} // namespace vireo
