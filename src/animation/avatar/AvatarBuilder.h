#pragma once
// The avatar builder: makes an avatar at run time from an entity hierarchy and a description. The
// transforms below the root entity become the skeleton's bones (depth first, parent before children), the
// description's bone descriptions set their default pose, and for a human avatar (mode 3) the human bone
// mappings are checked and turned into the body map. The result is installed into the asset with the
// texts of the bone paths. Every failure is a text returned to the caller; nothing is installed then.

#include "animation/avatar/AvatarRecords.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

class AvatarAsset;
class Entity;
class Transform;

inline constexpr int32_t kAvatarBuildGeneric = 2;
inline constexpr int32_t kAvatarBuildHuman = 3;
// Flag bytes of buildAvatarFromDescription.
inline constexpr uint32_t kAvatarBuildFlagPoseFromScene = 0;
inline constexpr uint32_t kAvatarBuildFlagKeepDescribedBones = 1;

struct HumanBoneMapping {
    String boneName;
    String humanName;
    float limitMinimum[3] = {-180.0f, -180.0f, -180.0f};
    float limitMaximum[3] = {180.0f, 180.0f, 180.0f};
    float limitCentre[3] = {0.0f, 0.0f, 0.0f};
    float axisLength = 0.0f;
    int32_t customLimits = 0;
};

struct RigBoneEntry {
    String name;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    uint8_t apply = 0;
};

struct AvatarBuildDescription {
    DynamicArray<HumanBoneMapping> human;
    DynamicArray<RigBoneEntry> skeleton;
    float parameters[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0.0f};
    String rootMotionBoneName;
};

struct CollectedBone {
    String name;
    String path;
    Transform* transform = nullptr;
};

// The human set-up the builder runs on a new body map over the human skeleton's global rest pose: the
// rig's measurements, bone and finger axes and body parts, from the humanoid model, which installs it at
// the animation module's start-up. Without one each joint frame's length is the distance to its parent.
// False when the set-up could not allocate what it needs.
using AvatarHumanSetUp = bool (*)(BodyMapDescription& human, const NodePoseSet& global,
                                  AnimationAllocator& allocator);
void setAvatarHumanSetUp(AvatarHumanSetUp setUp);
AvatarHumanSetUp getAvatarHumanSetUp();

// Builds and installs; the error text is empty on success.
void buildAvatarFromDescription(String& errorOut, AvatarAsset& asset, Entity& root,
                                const AvatarBuildDescription& description, int32_t mode,
                                const uint8_t flags[2]);
// Collects and checks the bones; returns the error text (empty on success).
String prepareAvatarBones(Entity& root, DynamicArray<CollectedBone>& bonesOut,
                          const AvatarBuildDescription& description, int32_t mode, bool keepDescribedBones);
bool validateHumanBoneMapping(const AvatarBuildDescription& description, String& errorOut);
bool validateHumanHierarchy(const AvatarBuildDescription& description,
                            const DynamicArray<CollectedBone>& bones, String& errorOut);

} // namespace vireo
