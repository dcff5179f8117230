#pragma once
// What the skinned renderer asks of the animator module: the module installs its interface object in the
// process-wide slot (setAnimatorModuleInterface, math/ModuleInterfaceSlots.h) when it starts and clears it at
// its shutdown. Until an animator module is installed every skinned renderer answers "no animator": it has
// no skeleton binding and draws its mesh's bind pose.

#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

class Object;
struct BoneMatrixJob;

// The animator component's class id (its class record is the module's).
inline constexpr int32_t kAnimatorComponentClassId = 95;
// The event an animator reports when its skeleton changes: bindings to it are dropped and rebuilt on use.
inline constexpr int32_t kAnimatorEventSkeletonChanged = 3;

class AnimatorModuleInterface {
public:
    // A job-queue function whose data is one BoneMatrixJob; it answers 0.
    using BoneMatrixJobFunction = uint32_t (*)(void* boneMatrixJob);

    virtual ~AnimatorModuleInterface() = default;
    // Maps the mesh's bone identifiers to indices of the animator's skeleton; false when it cannot.
    virtual bool bindSkeleton(Object& animator, uint32_t identifierCount, const uint32_t* boneIds,
                              uint16_t* outSkeletonIndices) = 0;
    // The world matrices of the skeleton's bones at the indices; false when it cannot.
    virtual bool computeBoneWorldMatrices(Object& animator, const uint16_t* skeletonIndices, uint32_t count,
                                          Matrix4x4* out) = 0;
    // The job that fills a BoneMatrixJob's destination with M x bone world x bind pose for each bone;
    // null when the module computes no bones in jobs.
    virtual BoneMatrixJobFunction getBoneMatrixJobFunction() = 0;
    // The animator's pose, or null when its skeleton is driven through transforms.
    virtual void* getPoseHandle(Object& animator) = 0;
};

} // namespace vireo
