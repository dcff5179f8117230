#pragma once
// The animator's skinning services: the object the animator module installs in the process-wide animator
// slot at its start-up (and removes at its clean-up), through which skinned renderers map their bones to an
// animator's skeleton and take their bone matrices from its evaluated pose. Without an evaluated pose the
// bones stand in the avatar's reference pose, placed at the animator owner's world transform.

#include "gfx/mesh/AnimatorModuleInterface.h"
#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

class AnimatorComponent;
struct NodePoseSet;
using BonePoseArray = NodePoseSet;

class AnimationSkinningInterface final : public AnimatorModuleInterface {
public:
    // The animator's evaluated skeleton pose (global transforms), or null before one is written.
    static const BonePoseArray* getEvaluatedSkeletonPose(AnimatorComponent& animator);
    // out[i] = the world TRS matrix of skeleton node indices[i]; false when the animator has no avatar
    // definition with a skeleton or an index lies outside the skeleton.
    static bool computeSkinMatrices(AnimatorComponent& animator, const uint16_t* indices, uint32_t count,
                                    Matrix4x4* out);
    static BoneMatrixJobFunction getSkinMatrixJob();
    // out[i] = the skeleton node of hashes[i]; false in hierarchy mode, without an avatar definition, and
    // (reported) when a hash names no node.
    static bool mapBoneHashesToNodes(AnimatorComponent& animator, const uint32_t* hashes, uint32_t count,
                                     uint16_t* out);

    bool bindSkeleton(Object& animator, uint32_t identifierCount, const uint32_t* boneIds,
                      uint16_t* outSkeletonIndices) override;
    bool computeBoneWorldMatrices(Object& animator, const uint16_t* skeletonIndices, uint32_t count,
                                  Matrix4x4* out) override;
    BoneMatrixJobFunction getBoneMatrixJobFunction() override { return getSkinMatrixJob(); }
    void* getPoseHandle(Object& animator) override;
};

// The job of one renderer's record (a BoneMatrixJob): its destination = space x bone world x bind pose for
// each bone. Runs on a job-queue worker; it reads the animator's evaluated pose, which no job writes while
// the skinning pass runs, and writes only the record's destination. Answers 0.
uint32_t runSkinMatrixJob(void* boneMatrixJob);

// output[i] = a x b[i] x c[i] for i below count, four lanes at a time; output may be b itself.
void multiplyMatrixTriples(Matrix4x4* output, const Matrix4x4* b, const Matrix4x4& a, const Matrix4x4* c,
                           uint32_t count);

// The older stored names of the avatar's skeleton and first pose and of the controller's layer and state
// machine arrays, accepted by the converting reader.
void registerAnimatorRenamedFields();

void installAnimationSkinningInterface();
void uninstallAnimationSkinningInterface();

} // namespace vireo
