// Script access to the human skeleton's catalogue and to an avatar's human data. Ids outside the catalogue
// answer -1, false or 0, as the catalogue does, and a bone the avatar does not map answers the neutral
// values (0, the identity, the default axis signs, false); the name lists are copied into new managed
// arrays on every call, so a script that changes one never changes the lists themselves.

#include "scripting/bindings/HumanSkeletonBindings.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "scripting/bindings/BindingFramework.h"

namespace vireo {

namespace {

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
ManagedArray* humanSkeletonBindingDofNames() {
    return stringVectorToManagedArray(copyDofNameList());
}
ManagedArray* humanSkeletonBindingBoneNames() {
    return stringVectorToManagedArray(copyBoneNameList());
}

AvatarAsset* avatarBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<AvatarAsset>(self);
}
Quaternion avatarBindingQuaternion(const Float4& value) {
    return Quaternion{value.x, value.y, value.z, value.w};
}
Float4 avatarBindingFloat4(const Quaternion& value) {
    return Float4{value.x, value.y, value.z, value.w};
}

bool avatarBindingHasData(ManagedObject* self) {
    return avatarBindingSelf(self)->hasConstant();
}
void avatarBindingSetDofRange(ManagedObject* self, int32_t dof, float minimum, float maximum) {
    avatarBindingSelf(self)->setDofRange(dof, minimum, maximum);
}
void avatarBindingSetHumanParameter(ManagedObject* self, int32_t parameter, float value) {
    avatarBindingSelf(self)->setHumanParameter(parameter, value);
}
float avatarBindingGetAxisLength(ManagedObject* self, int32_t bone) {
    return avatarBindingSelf(self)->getBoneLength(bone);
}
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
void avatarBindingGetRollRotation(ManagedObject* self, int32_t bone, const Vector3* dofs, Quaternion* out) {
    *out = avatarBindingQuaternion(
        avatarBindingSelf(self)->getBoneRotationFromDof(bone, Float4{dofs->x, dofs->y, dofs->z, 0.0f}));
}
void avatarBindingGetLimitSign(ManagedObject* self, int32_t bone, Vector3* out) {
    const Float4 sign = avatarBindingSelf(self)->getBoneAxisSign(bone);
    *out = Vector3{sign.x, sign.y, sign.z};
}
bool avatarBindingIsBoneMapped(ManagedObject* self, int32_t bone) {
    return avatarBindingSelf(self)->getBoneNodeIndex(bone) != -1;
}

template <typename Function> const void* humanSkeletonBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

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

void registerAnimationBindings3() {
    registerBindingRows<kHumanSkeletonQueryRows>();
}

void registerAvatarBindings2() {
    registerBindingRows<kAvatarBindingRows>();
}

} // namespace vireo
