// Script access to the human skeleton's catalogue. Ids outside the catalogue answer -1, false or 0, as the
// catalogue does; the name lists are copied into new managed arrays on every call, so a script that
// changes one never changes the lists themselves.

#include "scripting/bindings/HumanSkeletonBindings.h"
#include "animation/avatar/HumanBoneCatalogue.h"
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

const BindingEntry kHumanSkeletonNameRows[] = {
    {"VireoEngine.HumanSkeleton::get_DofNames", humanSkeletonBindingFunction(&humanSkeletonBindingDofNames)},
    {"VireoEngine.HumanSkeleton::get_BoneNames",
     humanSkeletonBindingFunction(&humanSkeletonBindingBoneNames)},
};

} // namespace

void registerAnimationBindings3() {
    registerBindingRows<kHumanSkeletonQueryRows>();
}

void registerAvatarBindings2() {
    registerBindingRows<kHumanSkeletonNameRows>();
}

} // namespace vireo
