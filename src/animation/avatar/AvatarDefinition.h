#pragma once
// The avatar definition: the run-time form of an avatar that every evaluation reads (the avatar asset's
// constant root record, AvatarRecords.h). It links the skeleton, the default and reference poses, the
// human description and the root-motion chain, and holds the node maps between them: human skeleton node
// to avatar node, avatar node to human node, and root-motion chain node to avatar node.
//
// The maps are computed from node identifiers. A humanoid definition gets the two human maps and never a
// chain map; a non-humanoid one with a root-motion node gets the chain map and never the human maps. Maps
// of zero entries are not allocated. The skeletons, poses and human description belong to their owner and
// are never freed with the definition.

#include "animation/avatar/AvatarRecords.h"

#include <cstdint>

namespace vireo {

using AvatarDefinition = AvatarRootRecord;
// Evaluation records are allocated and freed one by one through this interface.
using EvaluationAllocator = AnimationAllocator;

// A new definition (alignment 16) over the given records with its node maps; null when the allocator
// fails. Any record may be null; rootMotionNode is -1 for none.
AvatarDefinition* buildAvatarDefinition(const SkeletonBlob* skeleton, const NodePoseSet* firstPose,
                                        const NodePoseSet* secondPose, const BodyMapDescription* human,
                                        const SkeletonBlob* rootMotionChain, int32_t rootMotionNode,
                                        const BlobTransform& rootMotionTransform,
                                        EvaluationAllocator& allocator);
// The definition of an animator without an avatar: nothing linked, no root-motion node, identity root.
AvatarDefinition* buildEmptyAvatarDefinition(EvaluationAllocator& allocator);
// Frees the three node maps, then the record; null does nothing.
void releaseAvatarDefinition(AvatarDefinition* definition, EvaluationAllocator& allocator);

// (Re)computes the node maps of a definition whose links are set: the human maps for a humanoid one, else
// the chain map when it has a root-motion node and chain. False when an allocation fails (the map stays
// empty).
bool fillAvatarDefinitionNodeMaps(AvatarDefinition& definition, EvaluationAllocator& allocator);

// A definition is humanoid when its human description has a skeleton of at least one node.
bool isHumanoidDefinition(const AvatarDefinition& definition);

} // namespace vireo
