#pragma once
// The animator's fixed tables of the human body layout: which dof each bone axis drives and back, which
// body bones a human avatar must map, the default rotation limits of each bone and the texts of the bone,
// finger and dof names. Human bones are 24 body bones, then 15 bones of the first (left) hand and 15 of
// the second (right) hand; hand bone k is phalanx k mod 3 of finger k div 3. Dofs are 52 body dofs, then
// 20 finger dofs per hand; finger dof j is dof j mod 4 of finger j div 4. Axis 0 is the twist axis (x).
// Limits are in degrees.

#include <cstdint>

namespace vireo {

inline constexpr int32_t kHumanBodyBoneCount = 24;
inline constexpr int32_t kHumanHandBoneCount = 15;
inline constexpr int32_t kHumanBoneCount = kHumanBodyBoneCount + 2 * kHumanHandBoneCount;
inline constexpr int32_t kHumanBodyDofCount = 52;
inline constexpr int32_t kHumanFingerDofCount = 20;
inline constexpr int32_t kHumanDofCount = kHumanBodyDofCount + 2 * kHumanFingerDofCount;
inline constexpr int32_t kHumanFirstHandBone = kHumanBodyBoneCount;
inline constexpr int32_t kHumanSecondHandBone = kHumanBodyBoneCount + kHumanHandBoneCount;
inline constexpr int32_t kHumanFirstHandDof = kHumanBodyDofCount;
inline constexpr int32_t kHumanSecondHandDof = kHumanBodyDofCount + kHumanFingerDofCount;
inline constexpr int32_t kHumanFingerCount = 5;
inline constexpr int32_t kHumanPhalanxCount = 3;
inline constexpr int32_t kHumanDofsPerFinger = 4;

// The body bones by number.
enum HumanBodyBone : int32_t {
    kBonePelvis = 0,
    kBoneThighLeft = 1,
    kBoneThighRight = 2,
    kBoneShinLeft = 3,
    kBoneShinRight = 4,
    kBoneFootLeft = 5,
    kBoneFootRight = 6,
    kBoneSpine = 7,
    kBoneChest = 8,
    kBoneNeck = 9,
    kBoneHead = 10,
    kBoneCollarLeft = 11,
    kBoneCollarRight = 12,
    kBoneUpperArmLeft = 13,
    kBoneUpperArmRight = 14,
    kBoneForearmLeft = 15,
    kBoneForearmRight = 16,
    kBoneWristLeft = 17,
    kBoneWristRight = 18,
    kBoneToesLeft = 19,
    kBoneToesRight = 20,
    kBoneEyeLeft = 21,
    kBoneEyeRight = 22,
    kBoneJaw = 23,
};

// Body dof of (body bone, axis 0-2), or -1; -1 for arguments out of range.
int32_t bodyBoneAxisToDof(int32_t bone, int32_t axis);
// Finger dof 0-19 of (hand bone 0-14, axis 0-2), or -1.
int32_t handBoneAxisToFingerDof(int32_t handBone, int32_t axis);
// Body bone of a body dof 0-51, or -1 (other indexes too).
int32_t bodyDofToBone(int32_t dof);
// Hand bone 0-14 of a finger dof 0-19, or -1.
int32_t fingerDofToHandBone(int32_t fingerDof);
// Whether a human avatar must map the body bone (false out of range).
bool isBodyBoneRequiredFlag(int32_t bone);

// Default rotation limits of a bone, per axis x, y, z.
struct HumanBoneLimitDescriptor {
    float minimum[3];
    float maximum[3];
};
// The descriptor of a body bone 0-23 or of a hand bone 0-14; null out of range.
const HumanBoneLimitDescriptor* bodyBoneLimitDescriptor(int32_t bone);
const HumanBoneLimitDescriptor* handBoneLimitDescriptor(int32_t handBone);

// Name texts. Null out of range.
const char* bodyBoneNameText(int32_t bone);
const char* bodyDofNameText(int32_t dof);
const char* fingerNameText(int32_t finger);
const char* phalanxNameText(int32_t phalanx);
const char* fingerDofNameText(int32_t dofOfFinger);
inline constexpr char kFirstHandNamePrefix[] = "Left ";
inline constexpr char kSecondHandNamePrefix[] = "Right ";
inline constexpr char kHandNameSeparator = ' ';

} // namespace vireo
