/*
 * Gives skinned renderers the bone matrices of an animator. A mesh's bone hashes are first mapped
 * to skeleton node indices, and those indices later pick transforms out of a pose, either through
 * a direct call with the animator or in a job that holds only a pose handle. Both ways share one
 * bounds-checked conversion, but only the direct call falls back to the avatar's reference pose;
 * the job writes identity matrices instead. The installed interface is kept in a module-wide
 * pointer, so that clean-up removes this module's object and no other.
 */
#include "animation/component/AnimatorSkinning.h"

#include "animation/animator/ClipSetRecords.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/SkeletonPose.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "math/ModuleInterfaceSlots.h"
#include "serialize/ConvertingReader.h"
#include "world/Transform.h"

#include <immintrin.h>

#include <cstdio>

namespace vireo {

namespace {

// The reference poses built for animators without an evaluated pose come from here.
LabeledAnimationAllocator g_skinningPoseAllocator{kMemLabelAnimation};
// The interface this module installed (the slot may hold another module's).
AnimationSkinningInterface* g_installedSkinningInterface = nullptr;

// Compares the exact class id, so any other class gives null, and the virtual entry points then
// answer false or null.
AnimatorComponent* skinningAnimatorOf(Object& object) {
    return object.getClassId() == AnimatorComponent::kClassId ? static_cast<AnimatorComponent*>(&object)
                                                              : nullptr;
}

// Goes through separate position, rotation and scale because the pose keeps them as four-lane
// values, while the matrix is built from vector and quaternion types.
Matrix4x4 skinningMatrixOfPoseTransform(const PoseTransform& transform) {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    decomposePoseTransform(transform, position, rotation, scale);
    Matrix4x4 matrix;
    matrix.setTranslationRotationScale(position, rotation, scale);
    return matrix;
}

// False, with nothing written, when an index lies outside the pose.
bool skinningMatricesOfPose(const BonePoseArray& pose, const uint16_t* indices, uint32_t count,
                            Matrix4x4* out) {
    // Every index is checked before the first write, so a failing call leaves the output
    // untouched: with 3 transforms, the indices 0, 2, 3 fail at the last one and no matrix is
    // written. A count of 0 succeeds.
    for (uint32_t i = 0; i < count; ++i) {
        if (indices[i] >= pose.transforms.count) {
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = skinningMatrixOfPoseTransform(pose.transforms[indices[i]]);
    }
    return true;
}

// The animator's own definition wins; the avatar asset is resolved only without one, and its
// constant may itself be null. mapBoneHashesToNodes uses the first source alone.
const AvatarRootRecord* skinningDefinitionOf(AnimatorComponent& animator) {
    if (const AvatarRootRecord* definition = animator.getAvatarDefinition()) {
        return definition;
    }
    AvatarAsset* avatar = animator.resolveAvatar();
    return avatar != nullptr ? avatar->constant : nullptr;
}

// Without an owner transform the root keeps the place the reference pose gives it.
void skinningPlaceRootAtOwner(AnimatorComponent& animator, PoseTransform& root) {
    Transform* transform = animator.getOwnerTransform();
    if (transform == nullptr) {
        return;
    }
    const Vector3 position = transform->getWorldPosition();
    const Quaternion rotation = transform->getWorldRotation();
    const Vector3 scale = transform->getApproximateWorldScale();
    root.translation = Float4{position.x, position.y, position.z, 0.0f};
    root.rotation = Float4{rotation.x, rotation.y, rotation.z, rotation.w};
    root.scale = Float4{scale.x, scale.y, scale.z, 1.0f};
}

// The definition's reference pose with its root at the owner's world transform, in global space. A
// definition without a skeleton node has no root to place: false, nothing written.
bool skinningReferencePoseMatrices(AnimatorComponent& animator, const AvatarRootRecord& definition,
                                   const uint16_t* indices, uint32_t count, Matrix4x4* out) {
    const Skeleton* skeleton = definition.skeleton.get();
    const BonePoseArray* reference = definition.secondaryPose.get();
    if (skeleton == nullptr || skeleton->nodeCount == 0 || reference == nullptr) {
        return false;
    }
    BonePoseArray* pose = createNodePoseSet(skeleton, g_skinningPoseAllocator);
    // Both failures leave through the destroy call, which is therefore also reached with a null
    // pose.
    if (pose == nullptr || pose->transforms.count == 0) {
        destroyBonePoseArray(pose, g_skinningPoseAllocator);
        return false;
    }
    // Works on a copy because the next two steps overwrite transforms, and the avatar's reference
    // pose must stay as it is for later calls.
    copyPosePrefix(*reference, *pose);
    // The root has to be placed before the conversion to global space, which runs in place and
    // carries the root's placement down to the other nodes.
    skinningPlaceRootAtOwner(animator, pose->transforms[0]);
    skeletonLocalToGlobal(*skeleton, *pose, *pose);
    const bool written = skinningMatricesOfPose(*pose, indices, count, out);
    destroyBonePoseArray(pose, g_skinningPoseAllocator);
    return written;
}

// One column of left x right: the four columns of left weighted by the column's four entries.
__m128 skinningColumnProduct(const __m128 left[4], const float* rightColumn) {
    // A right column of (0, 0, 0, 1) gives back left[3] unchanged; (2, 0, 0, 1) gives twice
    // left[0] plus left[3].
    __m128 sum = _mm_mul_ps(left[0], _mm_set1_ps(rightColumn[0]));
    sum = _mm_add_ps(sum, _mm_mul_ps(left[1], _mm_set1_ps(rightColumn[1])));
    sum = _mm_add_ps(sum, _mm_mul_ps(left[2], _mm_set1_ps(rightColumn[2])));
    return _mm_add_ps(sum, _mm_mul_ps(left[3], _mm_set1_ps(rightColumn[3])));
}

void skinningLoadColumns(const Matrix4x4& matrix, __m128 columns[4]) {
    // Each column is four consecutive floats, so column 2 starts at m[8]. The unaligned load puts
    // no 16-byte alignment demand on the caller's matrices.
    for (int j = 0; j < 4; ++j) {
        columns[j] = _mm_loadu_ps(matrix.m + 4 * j);
    }
}

} // namespace

const BonePoseArray* AnimationSkinningInterface::getEvaluatedSkeletonPose(AnimatorComponent& animator) {
    return animator.getSkeletonPose();
}

bool AnimationSkinningInterface::computeSkinMatrices(AnimatorComponent& animator, const uint16_t* indices,
                                                     uint32_t count, Matrix4x4* out) {
    // An existing evaluated pose decides the result: an index outside it answers false and does
    // not lead to the reference pose.
    if (const BonePoseArray* pose = getEvaluatedSkeletonPose(animator)) {
        return skinningMatricesOfPose(*pose, indices, count, out);
    }
    const AvatarRootRecord* definition = skinningDefinitionOf(animator);
    if (definition == nullptr) {
        return false;
    }
    return skinningReferencePoseMatrices(animator, *definition, indices, count, out);
}

AnimatorModuleInterface::BoneMatrixJobFunction AnimationSkinningInterface::getSkinMatrixJob() {
    return runSkinMatrixJob;
}

bool AnimationSkinningInterface::mapBoneHashesToNodes(AnimatorComponent& animator, const uint32_t* hashes,
                                                      uint32_t count, uint16_t* out) {
    // Hierarchy mode is refused before anything is written or reported.
    if (animator.getUsesTransformHierarchy()) {
        return false;
    }
    const AvatarRootRecord* definition = animator.getAvatarDefinition();
    if (definition == nullptr) {
        return false;
    }
    const Skeleton* skeleton = definition->skeleton.get();
    for (uint32_t i = 0; i < count; ++i) {
        // Without a skeleton each hash counts as not found, so the first one already ends in the
        // report below.
        const int32_t node = skeleton != nullptr ? findSkeletonNodeById(skeleton, hashes[i]) : -1;
        // Written before the check: a missing node leaves 65535 (-1 in 16 bits) in its slot, and
        // the slots after it stay unwritten. The output is complete only when the answer is true.
        out[i] = static_cast<uint16_t>(static_cast<int16_t>(node));
        if (node == -1) {
            AvatarAsset* avatar = animator.resolveAvatar();
            char message[256];
            // The buffer bounds the text, so a very long avatar name is cut off. Returning at the
            // first missing bone keeps it to one report per call.
            std::snprintf(message, sizeof(message),
                          "A bone of the skinned mesh is not in the skeleton of the animator's avatar '%s'",
                          avatar != nullptr ? avatar->getName() : "");
            VIREO_REPORT(message, kDiagnosticError, avatar != nullptr ? avatar->getInstanceId() : 0);
            return false;
        }
    }
    return true;
}

bool AnimationSkinningInterface::bindSkeleton(Object& animator, uint32_t identifierCount,
                                              const uint32_t* boneIds, uint16_t* outSkeletonIndices) {
    AnimatorComponent* component = skinningAnimatorOf(animator);
    return component != nullptr &&
           mapBoneHashesToNodes(*component, boneIds, identifierCount, outSkeletonIndices);
}

bool AnimationSkinningInterface::computeBoneWorldMatrices(Object& animator, const uint16_t* skeletonIndices,
                                                          uint32_t count, Matrix4x4* out) {
    AnimatorComponent* component = skinningAnimatorOf(animator);
    return component != nullptr && computeSkinMatrices(*component, skeletonIndices, count, out);
}

// The const is cast away only to fit the untyped handle; runSkinMatrixJob casts it back to const
// and just reads. A null handle, from another class or a missing pose, is one the job can take.
void* AnimationSkinningInterface::getPoseHandle(Object& animator) {
    AnimatorComponent* component = skinningAnimatorOf(animator);
    return component != nullptr ? const_cast<BonePoseArray*>(getEvaluatedSkeletonPose(*component)) : nullptr;
}

// Uses the destination twice: first it receives the bones' world matrices, then each is replaced
// by its final product.
uint32_t runSkinMatrixJob(void* boneMatrixJob) {
    auto* job = static_cast<BoneMatrixJob*>(boneMatrixJob);
    const BonePoseArray* pose = static_cast<const BonePoseArray*>(job->poseHandle);
    // The null test must come first, since the conversion dereferences the pose.
    if (pose == nullptr ||
        !skinningMatricesOfPose(*pose, job->skeletonBoneIndices, job->boneCount, job->destination)) {
        // The skinning that follows reads the destination whatever happens here: never leave it unset.
        for (uint32_t i = 0; i < job->boneCount; ++i) {
            job->destination[i].setIdentity();
        }
        return 0;
    }
    // Both branches compute space x bone x bind pose. The vector one multiplies bone by bind pose
    // first and the scalar one space by bone first, so the last bits may differ.
    if (isSimd4MathEnabled()) {
        multiplyMatrixTriples(job->destination, job->destination, job->space, job->bindPoses, job->boneCount);
        return 0;
    }
    for (uint32_t i = 0; i < job->boneCount; ++i) {
        // The temporary keeps the first product apart from destination[i], which is still its
        // right-hand input; the second product may then overwrite it.
        Matrix4x4 spaceBone;
        multiplyMatrix4x4(job->space, job->destination[i], spaceBone);
        multiplyMatrix4x4(spaceBone, job->bindPoses[i], job->destination[i]);
    }
    return 0;
}

void multiplyMatrixTriples(Matrix4x4* output, const Matrix4x4* b, const Matrix4x4& a, const Matrix4x4* c,
                           uint32_t count) {
    // The left factor is the same for all triples, so it is loaded once.
    __m128 left[4];
    skinningLoadColumns(a, left);
    for (uint32_t i = 0; i < count; ++i) {
        __m128 middle[4];
        skinningLoadColumns(b[i], middle);
        __m128 product[4];
        for (int j = 0; j < 4; ++j) {
            product[j] = skinningColumnProduct(middle, c[i].m + 4 * j);
        }
        // The inner product goes back to plain floats because skinningColumnProduct takes its
        // right factor as scalars. By now b[i] has been read completely, which is why output may
        // be b.
        float bc[16];
        for (int j = 0; j < 4; ++j) {
            _mm_storeu_ps(bc + 4 * j, product[j]);
        }
        for (int j = 0; j < 4; ++j) {
            _mm_storeu_ps(output[i].m + 4 * j, skinningColumnProduct(left, bc + 4 * j));
        }
    }
}

void registerAnimatorRenamedFields() {
    registerRenamedField(kAvatarRootRecordTypeName, "skeletonBlob", "skeleton");
    registerRenamedField(kAvatarRootRecordTypeName, "defaultPose", "pose");
    registerRenamedField(kControllerBlobTypeName, "layerArray", "layers");
    registerRenamedField(kControllerBlobTypeName, "machineArray", "stateMachines");
}

void installAnimationSkinningInterface() {
    // An occupied slot is left alone. If another module holds it, g_installedSkinningInterface
    // stays null and the uninstall does nothing.
    if (getAnimatorModuleInterface() == nullptr) {
        g_installedSkinningInterface = VIREO_NEW(AnimationSkinningInterface, kMemLabelAnimation);
        setAnimatorModuleInterface(g_installedSkinningInterface);
    }
}

void uninstallAnimationSkinningInterface() {
    if (g_installedSkinningInterface == nullptr) {
        return;
    }
    // The slot is cleared only while it still holds this module's object, and before the delete,
    // so it is not left pointing at freed memory.
    if (getAnimatorModuleInterface() == g_installedSkinningInterface) {
        setAnimatorModuleInterface(nullptr);
    }
    VIREO_DELETE(g_installedSkinningInterface, kMemLabelAnimation);
    // The reset makes a second uninstall harmless and lets a later install create a new object.
    g_installedSkinningInterface = nullptr;
}

} // namespace vireo
