/*
 * Builds and tears down the per-avatar evaluation records by placement-constructing them in
 * allocator memory. Each creator makes the outer record first and then fills in the sub-records
 * that suit the avatar, so a part that is not needed stays null. A motion set or human pose that
 * fails to allocate also stays null while the outer record is still returned; users have to test
 * those pointers. Releases free the parts before the record that points to them, through the
 * allocator passed in, which must be the one used at creation.
 */
#include "animation/humanoid/AvatarEvaluationRecords.h"

#include <new>

namespace vireo {

namespace {

// The T() form runs the default member initialisers, so pointers in a new record start null before
// a creator fills them. A failed allocation gives null and constructs nothing.
template <typename T> T* recordsCreate(EvaluationAllocator& allocator, size_t alignment) {
    void* memory = allocator.allocate(sizeof(T), alignment);
    return memory != nullptr ? new (memory) T() : nullptr;
}

// The destructor has to run while the memory is still owned, so it comes before the deallocation.
// Null is accepted because optional parts are handed over untested.
template <typename T> void recordsFree(T* record, EvaluationAllocator& allocator) {
    if (record != nullptr) {
        record->~T();
        allocator.deallocate(record);
    }
}

HumanoidPose* recordsCreateHumanPose(EvaluationAllocator& allocator) {
    HumanoidPose* pose = recordsCreate<HumanoidPose>(allocator, 16);
    if (pose != nullptr) {
        HumanoidPose::construct(*pose);
    }
    return pose;
}

MotionXformSet* recordsCreateMotion(EvaluationAllocator& allocator) {
    MotionXformSet* motion = recordsCreate<MotionXformSet>(allocator, 16);
    if (motion != nullptr) {
        MotionXformSet::reset(*motion);
    }
    return motion;
}

// Null when the definition has no human description; the skeleton is read only once that
// description is known to exist.
const SkeletonBlob* recordsHumanSkeleton(const AvatarDefinition& definition) {
    const BodyMapDescription* human = definition.human.get();
    return human != nullptr ? human->skeleton.get() : nullptr;
}

} // namespace

AvatarEvaluationState* createAvatarEvaluationState(EvaluationAllocator& allocator) {
    return recordsCreate<AvatarEvaluationState>(allocator, 16);
}

void releaseAvatarEvaluationState(AvatarEvaluationState* state, EvaluationAllocator& allocator) {
    recordsFree(state, allocator);
}

AnimatorEvaluationInput* createAnimatorEvaluationInput(EvaluationAllocator& allocator) {
    return recordsCreate<AnimatorEvaluationInput>(allocator, 4);
}

void releaseAnimatorEvaluationInput(AnimatorEvaluationInput* input, EvaluationAllocator& allocator) {
    recordsFree(input, allocator);
}

AvatarEvaluationOutput* createAvatarEvaluationOutput(const AvatarDefinition& definition, bool hierarchyMode,
                                                     EvaluationAllocator& allocator) {
    AvatarEvaluationOutput* output =
        recordsCreate<AvatarEvaluationOutput>(allocator, alignof(AvatarEvaluationOutput));
    if (output == nullptr) {
        return nullptr;
    }
    const bool humanoid = isHumanoidDefinition(definition);
    const SkeletonBlob* skeleton = definition.skeleton.get();
    if ((!hierarchyMode || humanoid) && skeleton != nullptr && skeleton->nodeCount > 0) {
        output->skeletonPose = createNodePoseSet(skeleton, allocator);
    }
    // A plain avatar stops here with motion and both human poses null. A non-humanoid whose
    // rootNodeIndex is 3 goes on and gets the motion set, but no human poses.
    if (definition.rootNodeIndex == -1 && !humanoid) {
        return output;
    }
    output->motion = recordsCreateMotion(allocator);
    if (humanoid) {
        output->baseHumanPose = recordsCreateHumanPose(allocator);
        output->humanPose = recordsCreateHumanPose(allocator);
    }
    return output;
}

void releaseAvatarEvaluationOutput(AvatarEvaluationOutput* output, EvaluationAllocator& allocator) {
    if (output == nullptr) {
        return;
    }
    // The output owns its value set although creation leaves the pointer null: a set attached
    // later is freed here, so it must come from this same allocator.
    releaseValueSet(output->values, allocator);
    destroyBonePoseArray(output->skeletonPose, allocator);
    recordsFree(output->motion, allocator);
    recordsFree(output->humanPose, allocator);
    recordsFree(output->baseHumanPose, allocator);
    recordsFree(output, allocator);
}

AvatarEvaluationWorkspace* createAvatarEvaluationWorkspace(const AvatarDefinition& definition,
                                                           EvaluationAllocator& allocator) {
    AvatarEvaluationWorkspace* workspace = recordsCreate<AvatarEvaluationWorkspace>(allocator, 16);
    if (workspace == nullptr) {
        return nullptr;
    }
    if (isHumanoidDefinition(definition)) {
        // The test is on the avatar's own skeleton, while the buffers below are made from the
        // human one.
        if (definition.skeleton.get() == nullptr) {
            return workspace;
        }
        for (BonePoseArray*& buffer : workspace->humanSkeletonPoses) {
            buffer = createNodePoseSet(recordsHumanSkeleton(definition), allocator);
        }
        workspace->humanPose = recordsCreateHumanPose(allocator);
        return workspace;
    }
    const SkeletonBlob* chain = definition.rootSkeleton.get();
    // Humanoids have already returned, so their chain buffers stay null even when the definition
    // has a root-motion node.
    if (definition.rootNodeIndex != -1 && chain != nullptr) {
        for (BonePoseArray*& buffer : workspace->chainPoses) {
            buffer = createNodePoseSet(chain, allocator);
        }
    }
    return workspace;
}

void releaseAvatarEvaluationWorkspace(AvatarEvaluationWorkspace* workspace, EvaluationAllocator& allocator) {
    if (workspace == nullptr) {
        return;
    }
    // Counting down with i - 1 as the index keeps the unsigned counter from wrapping: for three
    // buffers it visits 2, 1, 0. Both arrays are walked for every avatar kind, so the entries that
    // kind did not need arrive as null.
    for (uint32_t i = kHumanSkeletonPoseBufferCount; i > 0; --i) {
        destroyBonePoseArray(workspace->humanSkeletonPoses[i - 1], allocator);
    }
    for (uint32_t i = kRootChainPoseBufferCount; i > 0; --i) {
        destroyBonePoseArray(workspace->chainPoses[i - 1], allocator);
    }
    // The controllerWorkspace link is not followed, since that record is not owned here.
    recordsFree(workspace->humanPose, allocator);
    recordsFree(workspace, allocator);
}

} // namespace vireo
