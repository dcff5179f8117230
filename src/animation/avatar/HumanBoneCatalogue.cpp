/*
 * Answers questions about human bones and dofs by splitting each id into a body, first-hand or
 * second-hand range and passing the rest to lookups that know one hand only. Conversions rebase
 * ids on the way in and out, and the default limits are found by combining both directions of
 * conversion. Parents come from a table computed at compile time. The name lists are the only
 * mutable state: they are built and released explicitly and handed out as copies.
 */
#include "animation/avatar/HumanBoneCatalogue.h"

#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

// Each bone's parent in the human hierarchy: legs and spine hang from the pelvis, arms from the upper
// back through the collars, the fingers' base phalanxes from the wrists and each further phalanx from the
// one before it.
constexpr int32_t kHumanBoneParentBody[kHumanBodyBoneCount] = {
    -1,
    kBonePelvis,
    kBonePelvis,
    kBoneThighLeft,
    kBoneThighRight,
    kBoneShinLeft,
    kBoneShinRight,
    kBonePelvis,
    kBoneSpine,
    kBoneChest,
    kBoneNeck,
    kBoneChest,
    kBoneChest,
    kBoneCollarLeft,
    kBoneCollarRight,
    kBoneUpperArmLeft,
    kBoneUpperArmRight,
    kBoneForearmLeft,
    kBoneForearmRight,
    kBoneFootLeft,
    kBoneFootRight,
    kBoneHead,
    kBoneHead,
    kBoneHead,
};

// Wraps the array in a struct because a function can't return a plain array by value.
struct HumanBoneParentTable {
    int32_t parent[kHumanBoneCount];
};

// Copies the body parents, then derives the finger links of both hands from the position of k
// within its finger.
constexpr HumanBoneParentTable humanBoneParentTableBuild() {
    // Value-initialised because, before C++20, a constexpr function may not declare an
    // uninitialised local.
    HumanBoneParentTable table{};
    for (int32_t b = 0; b < kHumanBodyBoneCount; ++b) {
        table.parent[b] = kHumanBoneParentBody[b];
    }
    for (int32_t hand = 0; hand < 2; ++hand) {
        const int32_t first = hand == 0 ? kHumanFirstHandBone : kHumanSecondHandBone;
        const int32_t wrist = hand == 0 ? kBoneWristLeft : kBoneWristRight;
        for (int32_t k = 0; k < kHumanHandBoneCount; ++k) {
            // The remainder is 0 at the start of a finger. With three phalanxes to a finger, k = 3
            // hangs from the wrist and k = 4 from first + 3.
            table.parent[first + k] = k % kHumanPhalanxCount == 0 ? wrist : first + k - 1;
        }
    }
    return table;
}

// Fixed at compile time, so humanBoneParent needs no start-up call.
constexpr HumanBoneParentTable humanBoneParentTable = humanBoneParentTableBuild();

// Both lists are owned here and stay null until buildHumanNameLists runs.
StringVector* g_humanBoneNames = nullptr;
StringVector* g_humanDofNames = nullptr;

// A k outside the hand, negative ones included, yields the prefix alone. Quotient and remainder by
// the phalanx count pick the finger and the phalanx.
String catalogueHandBoneName(const char* prefix, int32_t k) {
    String name(prefix);
    if (k >= 0 && k < kHumanHandBoneCount) {
        name.append(fingerNameText(k / kHumanPhalanxCount));
        // append takes a text here, so the single separator character is given its own terminator.
        const char separator[2] = {kHandNameSeparator, 0};
        name.append(separator);
        name.append(phalanxNameText(k % kHumanPhalanxCount));
    }
    return name;
}

// Works like catalogueHandBoneName, but splits j by the dofs per finger.
String catalogueFingerDofName(const char* prefix, int32_t j) {
    String name(prefix);
    if (j >= 0 && j < kHumanFingerDofCount) {
        name.append(fingerNameText(j / kHumanDofsPerFinger));
        const char separator[2] = {kHandNameSeparator, 0};
        name.append(separator);
        name.append(fingerDofNameText(j % kHumanDofsPerFinger));
    }
    return name;
}

// bone must be the one that dof belongs to: dof selects the range, and bone is then rebased to it.
// Both hands share one set of hand descriptors.
const HumanBoneLimitDescriptor* catalogueDescriptorOfDof(int32_t dof, int32_t bone) {
    if (dof < kHumanFirstHandDof) {
        return bodyBoneLimitDescriptor(bone);
    }
    return handBoneLimitDescriptor(bone -
                                   (dof < kHumanSecondHandDof ? kHumanFirstHandBone : kHumanSecondHandBone));
}

// The descriptor's limit (minimum or maximum) on the axis whose dof is dof.
float catalogueDefaultLimit(int32_t dof, bool maximum) {
    if (dof < 0 || dof >= kHumanDofCount) {
        return 0.0f;
    }
    // Some dofs may map to no bone, and they take the limit 0.
    const int32_t bone = boneIndexOfDof(dof);
    if (bone == -1) {
        return 0.0f;
    }
    const HumanBoneLimitDescriptor* descriptor = catalogueDescriptorOfDof(dof, bone);
    // boneIndexOfDof gives the bone but not the axis, so the axis is found by converting each of
    // the three back to a dof. A null descriptor skips the loop and gives 0.
    for (int32_t axis = 0; descriptor != nullptr && axis < 3; ++axis) {
        if (dofIndexOfBoneAxis(bone, axis) == dof) {
            return maximum ? descriptor->maximum[axis] : descriptor->minimum[axis];
        }
    }
    return 0.0f;
}

} // namespace

int32_t humanBodyBoneCount() {
    return kHumanBodyBoneCount;
}

// The inverse of boneIndexOfDof for axes that drive a dof; catalogueDefaultLimit relies on the two
// agreeing.
int32_t dofIndexOfBoneAxis(int32_t bone, int32_t axis) {
    if (bone < 0 || axis < 0 || axis > 2) {
        return -1;
    }
    if (bone < kHumanFirstHandBone) {
        return bodyBoneAxisToDof(bone, axis);
    }
    if (bone < kHumanBoneCount) {
        const bool first = bone < kHumanSecondHandBone;
        const int32_t h =
            handBoneAxisToFingerDof(bone - (first ? kHumanFirstHandBone : kHumanSecondHandBone), axis);
        // -1 has to be passed on before the base is added; otherwise an axis without a dof would
        // turn into the id just below that hand's range.
        return h == -1 ? -1 : (first ? kHumanFirstHandDof : kHumanSecondHandDof) + h;
    }
    return -1;
}

int32_t boneIndexOfDof(int32_t dof) {
    if (dof < 0) {
        return -1;
    }
    if (dof < kHumanFirstHandDof) {
        return bodyDofToBone(dof);
    }
    if (dof < kHumanDofCount) {
        const bool first = dof < kHumanSecondHandDof;
        const int32_t h = fingerDofToHandBone(dof - (first ? kHumanFirstHandDof : kHumanSecondHandDof));
        // As in dofIndexOfBoneAxis, the missing result is kept apart from the rebasing, or it
        // would name a bone just below the hand.
        return h == -1 ? -1 : (first ? kHumanFirstHandBone : kHumanSecondHandBone) + h;
    }
    return -1;
}

bool isRequiredBodyBone(int32_t bone) {
    // The range tests come first and short-circuit, so the flag lookup sees body ids only.
    return bone >= 0 && bone < kHumanBodyBoneCount && isBodyBoneRequiredFlag(bone);
}

int32_t countRequiredBodyBones() {
    int32_t count = 0;
    for (int32_t b = 0; b < kHumanBodyBoneCount; ++b) {
        count += isRequiredBodyBone(b) ? 1 : 0;
    }
    return count;
}

int32_t humanBoneParent(int32_t bone) {
    // The unsigned cast folds both range checks into one: -1 becomes 4294967295 and fails the
    // comparison.
    return static_cast<uint32_t>(bone) < static_cast<uint32_t>(kHumanBoneCount)
               ? humanBoneParentTable.parent[bone]
               : -1;
}

float dofDefaultMinimum(int32_t dof) {
    return catalogueDefaultLimit(dof, false);
}

float dofDefaultMaximum(int32_t dof) {
    return catalogueDefaultLimit(dof, true);
}

String getBodyBoneName(int32_t bone) {
    const char* text = bodyBoneNameText(bone);
    // A null text becomes the empty name, since String is built from a character pointer.
    return String(text != nullptr ? text : "");
}

String getFirstHandBoneName(int32_t k) {
    return catalogueHandBoneName(kFirstHandNamePrefix, k);
}

String getSecondHandBoneName(int32_t k) {
    return catalogueHandBoneName(kSecondHandNamePrefix, k);
}

String getHumanBoneName(int32_t bone) {
    if (bone < 0 || bone >= kHumanBoneCount) {
        return String();
    }
    if (bone < kHumanFirstHandBone) {
        return getBodyBoneName(bone);
    }
    return bone < kHumanSecondHandBone ? getFirstHandBoneName(bone - kHumanFirstHandBone)
                                       : getSecondHandBoneName(bone - kHumanSecondHandBone);
}

void buildHumanNameLists() {
    // Releasing first lets the lists be rebuilt without leaking the previous pair.
    releaseHumanNameLists();
    g_humanDofNames = VIREO_NEW(StringVector, kMemLabelString);
    g_humanDofNames->reserve(kHumanDofCount);
    // Names go in as body, first hand, second hand, the same order as the dof ranges tested by
    // boneIndexOfDof. Readers that index the list by dof id depend on it.
    for (int32_t d = 0; d < kHumanBodyDofCount; ++d) {
        g_humanDofNames->pushBack(String(bodyDofNameText(d)));
    }
    for (int32_t j = 0; j < kHumanFingerDofCount; ++j) {
        g_humanDofNames->pushBack(catalogueFingerDofName(kFirstHandNamePrefix, j));
    }
    for (int32_t j = 0; j < kHumanFingerDofCount; ++j) {
        g_humanDofNames->pushBack(catalogueFingerDofName(kSecondHandNamePrefix, j));
    }
    g_humanBoneNames = VIREO_NEW(StringVector, kMemLabelString);
    g_humanBoneNames->reserve(kHumanBoneCount);
    for (int32_t b = 0; b < kHumanBoneCount; ++b) {
        g_humanBoneNames->pushBack(getHumanBoneName(b));
    }
}

// The first build calls this with both pointers null, so deletion has to accept null. Clearing the
// pointers makes the copy functions return empty lists afterwards.
void releaseHumanNameLists() {
    VIREO_DELETE(g_humanBoneNames, kMemLabelString);
    VIREO_DELETE(g_humanDofNames, kMemLabelString);
    g_humanBoneNames = nullptr;
    g_humanDofNames = nullptr;
}

// Returns by value, so the caller's list outlives a later release.
StringVector copyBoneNameList() {
    return g_humanBoneNames != nullptr ? *g_humanBoneNames : StringVector();
}

StringVector copyDofNameList() {
    return g_humanDofNames != nullptr ? *g_humanDofNames : StringVector();
}

} // namespace vireo
