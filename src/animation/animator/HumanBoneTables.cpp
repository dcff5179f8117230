/*
 * Answers constant lookups about the human body layout: dof to bone and axis and back, rotation
 * limits and name texts. The row order of kHumanDofBones decides the body dof numbers;
 * humanTablesBuild walks it into both directions of the map, and humanDofNamesBuild reads that map
 * to put the dof names together. Both builds run at compile time, so nothing has to be initialised
 * before a call and no state changes afterwards. Hand bones need no map, because their dofs follow
 * from division by the counts per finger. An index out of range gives -1, false or null.
 */
#include "animation/animator/HumanBoneTables.h"

namespace vireo {

namespace {

// Axis bits of the bones that carry dofs, in dof order: the dofs are numbered by walking this list and,
// inside one bone, its axes x, y, z.
constexpr uint32_t kHumanAxisX = 1;
constexpr uint32_t kHumanAxisY = 2;
constexpr uint32_t kHumanAxisZ = 4;
constexpr uint32_t kHumanAxesAll = kHumanAxisX | kHumanAxisY | kHumanAxisZ;

// Bit k of axes stands for axis k, which is how humanTablesBuild tests it.
struct HumanDofBone {
    int32_t bone;
    uint32_t axes;
};

// Moving a row or changing its axes renumbers the dofs behind it. Spine, chest, neck and head take
// dofs 0 to 11, the left eye takes 12 and 13, and so on up to 51. The pelvis has no row, so its
// axes have no dof.
constexpr HumanDofBone kHumanDofBones[] = {
    {kBoneSpine, kHumanAxesAll},
    {kBoneChest, kHumanAxesAll},
    {kBoneNeck, kHumanAxesAll},
    {kBoneHead, kHumanAxesAll},
    {kBoneEyeLeft, kHumanAxisY | kHumanAxisZ},
    {kBoneEyeRight, kHumanAxisY | kHumanAxisZ},
    {kBoneJaw, kHumanAxisY | kHumanAxisZ},
    {kBoneThighLeft, kHumanAxesAll},
    {kBoneShinLeft, kHumanAxisX | kHumanAxisZ},
    {kBoneFootLeft, kHumanAxisY | kHumanAxisZ},
    {kBoneToesLeft, kHumanAxisZ},
    {kBoneThighRight, kHumanAxesAll},
    {kBoneShinRight, kHumanAxisX | kHumanAxisZ},
    {kBoneFootRight, kHumanAxisY | kHumanAxisZ},
    {kBoneToesRight, kHumanAxisZ},
    {kBoneCollarLeft, kHumanAxisY | kHumanAxisZ},
    {kBoneUpperArmLeft, kHumanAxesAll},
    {kBoneForearmLeft, kHumanAxisX | kHumanAxisZ},
    {kBoneWristLeft, kHumanAxisY | kHumanAxisZ},
    {kBoneCollarRight, kHumanAxisY | kHumanAxisZ},
    {kBoneUpperArmRight, kHumanAxesAll},
    {kBoneForearmRight, kHumanAxisX | kHumanAxisZ},
    {kBoneWristRight, kHumanAxisY | kHumanAxisZ},
};

// Both directions are filled in the same step, so they agree: a dof stored for a bone's axis names
// that bone in dofToBone.
struct HumanDofTables {
    int32_t boneAxisToDof[kHumanBodyBoneCount][3];
    int32_t dofToBone[kHumanBodyDofCount];
    int32_t dofCount;
};

constexpr HumanDofTables humanTablesBuild() {
    HumanDofTables tables{};
    for (auto& row : tables.boneAxisToDof) {
        // The value-initialised 0 would read as a real dof, the x axis of the spine, so axes
        // without a dof need -1.
        row[0] = row[1] = row[2] = -1;
    }
    for (int32_t& bone : tables.dofToBone) {
        bone = -1;
    }
    int32_t next = 0;
    for (const HumanDofBone& entry : kHumanDofBones) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            // The left shin has only the x and z bits, so it takes dofs 21 and 22 and its y entry
            // stays -1.
            if ((entry.axes & (1u << axis)) != 0) {
                tables.boneAxisToDof[entry.bone][axis] = next;
                tables.dofToBone[next] = entry.bone;
                ++next;
            }
        }
    }
    tables.dofCount = next;
    return tables;
}

constexpr HumanDofTables kHumanDofTables = humanTablesBuild();
// Catches a table with too few axes. With too many, the build above would write past dofToBone,
// which a constant expression may not do, so that fails to compile as well.
static_assert(kHumanDofTables.dofCount == kHumanBodyDofCount, "every body dof has a bone axis");

// Indexed by HumanBodyBone. Fifteen bones are required; the upper back (8), neck (9), collars (11,
// 12), toes, eyes and jaw (19 to 23) are optional.
constexpr bool kHumanRequiredBones[kHumanBodyBoneCount] = {
    true,  true, true, true, true, true, true, true,  false, false, true,  false,
    false, true, true, true, true, true, true, false, false, false, false, false,
};

constexpr HumanBoneLimitDescriptor kHumanWideLimits = {{-40.0f, -40.0f, -40.0f}, {40.0f, 40.0f, 40.0f}};
// Rows stand in HumanBodyBone order, left before right, not in the order of kHumanDofBones. An
// axis without a dof has the range 0 to 0, apart from the pelvis, which has wide limits but no
// dofs.
constexpr HumanBoneLimitDescriptor kHumanBodyLimits[kHumanBodyBoneCount] = {
    kHumanWideLimits,                                  // pelvis
    {{-60.0f, -60.0f, -90.0f}, {60.0f, 60.0f, 50.0f}}, // thighs
    {{-60.0f, -60.0f, -90.0f}, {60.0f, 60.0f, 50.0f}},
    {{-90.0f, 0.0f, -80.0f}, {90.0f, 0.0f, 80.0f}}, // shins
    {{-90.0f, 0.0f, -80.0f}, {90.0f, 0.0f, 80.0f}},
    {{0.0f, -30.0f, -50.0f}, {0.0f, 30.0f, 50.0f}}, // feet
    {{0.0f, -30.0f, -50.0f}, {0.0f, 30.0f, 50.0f}},
    kHumanWideLimits,                               // spine
    kHumanWideLimits,                               // chest
    kHumanWideLimits,                               // neck
    kHumanWideLimits,                               // head
    {{0.0f, -15.0f, -15.0f}, {0.0f, 15.0f, 30.0f}}, // collars
    {{0.0f, -15.0f, -15.0f}, {0.0f, 15.0f, 30.0f}},
    {{-90.0f, -100.0f, -60.0f}, {90.0f, 100.0f, 100.0f}}, // upper arms
    {{-90.0f, -100.0f, -60.0f}, {90.0f, 100.0f, 100.0f}},
    {{-90.0f, 0.0f, -80.0f}, {90.0f, 0.0f, 80.0f}}, // forearms
    {{-90.0f, 0.0f, -80.0f}, {90.0f, 0.0f, 80.0f}},
    {{0.0f, -40.0f, -80.0f}, {0.0f, 40.0f, 80.0f}}, // wrists
    {{0.0f, -40.0f, -80.0f}, {0.0f, 40.0f, 80.0f}},
    {{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 50.0f}}, // toes
    {{0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 50.0f}},
    {{0.0f, -20.0f, -10.0f}, {0.0f, 20.0f, 15.0f}}, // eyes
    {{0.0f, -20.0f, -10.0f}, {0.0f, 20.0f, 15.0f}},
    {{0.0f, -10.0f, -10.0f}, {0.0f, 10.0f, 10.0f}}, // jaw
};
// Matches the finger dofs: the base phalanx moves about y and z, the two outer ones about z alone.
constexpr HumanBoneLimitDescriptor kHumanFingerBaseLimits = {{0.0f, -20.0f, -50.0f}, {0.0f, 20.0f, 50.0f}};
constexpr HumanBoneLimitDescriptor kHumanFingerJointLimits = {{0.0f, 0.0f, -80.0f}, {0.0f, 0.0f, 10.0f}};

constexpr const char* kHumanBodyBoneNames[kHumanBodyBoneCount] = {
    "Pelvis",       "Left Thigh",     "Right Thigh",     "Left Shin",    "Right Shin",    "Left Foot",
    "Right Foot",   "Lower Back",     "Upper Back",      "Neck",         "Head",          "Left Collar",
    "Right Collar", "Left Upper Arm", "Right Upper Arm", "Left Forearm", "Right Forearm", "Left Wrist",
    "Right Wrist",  "Left Toes",      "Right Toes",      "Left Eye",     "Right Eye",     "Jaw",
};
constexpr const char* kHumanAxisWords[3] = {"Twist", "Sway", "Bend"};
constexpr const char* kHumanFingerNames[kHumanFingerCount] = {"Thumb", "Pointer", "Middle", "Ring", "Pinky"};
constexpr const char* kHumanPhalanxNames[kHumanPhalanxCount] = {"First", "Second", "Third"};
constexpr const char* kHumanFingerDofNames[kHumanDofsPerFinger] = {"Spread", "Bend 1", "Bend 2", "Bend 3"};

// "<bone name> <axis word>" for each body dof, built once at compile time into fixed buffers.
constexpr int kHumanDofNameLength = 32;
// The longest text, "Right Upper Arm Twist", takes 21 characters and its terminator. A name that
// outgrew the buffer would stop the compile-time build.
struct HumanDofNames {
    char text[kHumanBodyDofCount][kHumanDofNameLength];
};
constexpr HumanDofNames humanDofNamesBuild() {
    HumanDofNames names{};
    for (int32_t dof = 0; dof < kHumanBodyDofCount; ++dof) {
        const int32_t bone = kHumanDofTables.dofToBone[dof];
        int32_t axis = 0;
        // Ends without a bound on axis because the same build stored each dof under one axis of
        // its bone. For dof 13 the left eye row holds -1, 12, 13, so axis becomes 2 and the name
        // "Left Eye Bend".
        while (kHumanDofTables.boneAxisToDof[bone][axis] != dof) {
            ++axis;
        }
        int n = 0;
        for (const char* c = kHumanBodyBoneNames[bone]; *c != 0; ++c) {
            names.text[dof][n++] = *c;
        }
        names.text[dof][n++] = ' ';
        for (const char* c = kHumanAxisWords[axis]; *c != 0; ++c) {
            names.text[dof][n++] = *c;
        }
        names.text[dof][n] = 0;
    }
    return names;
}
// Has to stand after kHumanDofTables, whose value is read while this one is computed.
constexpr HumanDofNames kHumanDofNames = humanDofNamesBuild();

} // namespace

int32_t bodyBoneAxisToDof(int32_t bone, int32_t axis) {
    if (bone < 0 || bone >= kHumanBodyBoneCount || axis < 0 || axis > 2) {
        return -1;
    }
    return kHumanDofTables.boneAxisToDof[bone][axis];
}

int32_t handBoneAxisToFingerDof(int32_t handBone, int32_t axis) {
    if (handBone < 0 || handBone >= kHumanHandBoneCount || axis < 0 || axis > 2) {
        return -1;
    }
    // Hand bone 7 is finger 2, phalanx 1, so its z axis gives 2 * 4 + 1 + 1 = 10. Base bone 6
    // gives 8 for y and 9 for z.
    const int32_t finger = handBone / kHumanPhalanxCount;
    const int32_t phalanx = handBone % kHumanPhalanxCount;
    if (phalanx == 0) {
        // The base joint spreads about y and bends about z.
        if (axis == 1) {
            return finger * kHumanDofsPerFinger;
        }
        return axis == 2 ? finger * kHumanDofsPerFinger + 1 : -1;
    }
    return axis == 2 ? finger * kHumanDofsPerFinger + 1 + phalanx : -1;
}

int32_t bodyDofToBone(int32_t dof) {
    if (dof < 0 || dof >= kHumanBodyDofCount) {
        return -1;
    }
    return kHumanDofTables.dofToBone[dof];
}

int32_t fingerDofToHandBone(int32_t fingerDof) {
    if (fingerDof < 0 || fingerDof >= kHumanFingerDofCount) {
        return -1;
    }
    // The inverse of handBoneAxisToFingerDof: dof 10 is finger 2, dof 2 of that finger, phalanx 1,
    // so bone 7. The result counts within one hand; kHumanFirstHandBone or kHumanSecondHandBone
    // turns it into a human bone number.
    const int32_t finger = fingerDof / kHumanDofsPerFinger;
    const int32_t dofOfFinger = fingerDof % kHumanDofsPerFinger;
    // Spread and first bend belong to the base phalanx.
    const int32_t phalanx = dofOfFinger <= 1 ? 0 : dofOfFinger - 1;
    return finger * kHumanPhalanxCount + phalanx;
}

bool isBodyBoneRequiredFlag(int32_t bone) {
    return bone >= 0 && bone < kHumanBodyBoneCount && kHumanRequiredBones[bone];
}

const HumanBoneLimitDescriptor* bodyBoneLimitDescriptor(int32_t bone) {
    return bone >= 0 && bone < kHumanBodyBoneCount ? &kHumanBodyLimits[bone] : nullptr;
}

const HumanBoneLimitDescriptor* handBoneLimitDescriptor(int32_t handBone) {
    if (handBone < 0 || handBone >= kHumanHandBoneCount) {
        return nullptr;
    }
    // All fingers share the two descriptors, so the thumb gets the same limits as the others.
    return handBone % kHumanPhalanxCount == 0 ? &kHumanFingerBaseLimits : &kHumanFingerJointLimits;
}

const char* bodyBoneNameText(int32_t bone) {
    return bone >= 0 && bone < kHumanBodyBoneCount ? kHumanBodyBoneNames[bone] : nullptr;
}
// The text lives in a constant table, so the pointer stays valid for the whole run and must not be
// freed.
const char* bodyDofNameText(int32_t dof) {
    return dof >= 0 && dof < kHumanBodyDofCount ? kHumanDofNames.text[dof] : nullptr;
}
const char* fingerNameText(int32_t finger) {
    return finger >= 0 && finger < kHumanFingerCount ? kHumanFingerNames[finger] : nullptr;
}
const char* phalanxNameText(int32_t phalanx) {
    return phalanx >= 0 && phalanx < kHumanPhalanxCount ? kHumanPhalanxNames[phalanx] : nullptr;
}
const char* fingerDofNameText(int32_t dofOfFinger) {
    return dofOfFinger >= 0 && dofOfFinger < kHumanDofsPerFinger ? kHumanFingerDofNames[dofOfFinger]
                                                                 : nullptr;
}

} // namespace vireo
