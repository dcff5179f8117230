#pragma once
// The human bone and dof catalogue: conversions between bone ids (0-53) and dof ids (0-91), required body
// bones, each bone's parent in the human hierarchy, default dof limits and the bone and dof names that
// scripts read. Ids outside the catalogue give -1, false, 0 or the empty name, never an out-of-range read.

#include "animation/animator/HumanBoneTables.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"

#include <cstdint>

namespace vireo {

int32_t humanBodyBoneCount();
// The dof that the bone's axis (0-2) drives, or -1.
int32_t dofIndexOfBoneAxis(int32_t bone, int32_t axis);
// The bone that the dof belongs to, or -1.
int32_t boneIndexOfDof(int32_t dof);
bool isRequiredBodyBone(int32_t bone);
int32_t countRequiredBodyBones();
// The parent bone in the human hierarchy (-1 for the root and for ids outside 0-53).
int32_t humanBoneParent(int32_t bone);
// The bone descriptor's default limit for the dof's axis; 0 when the dof has none.
float dofDefaultMinimum(int32_t dof);
float dofDefaultMaximum(int32_t dof);

// ---- names ----

String getBodyBoneName(int32_t bone);
// Hand bone k (0-14): prefix, finger name, separator, phalanx name; the prefix alone above 14.
String getFirstHandBoneName(int32_t k);
String getSecondHandBoneName(int32_t k);
// The name of any bone id 0-53; empty outside.
String getHumanBoneName(int32_t bone);

// The process-wide lists (54 bone names, 92 dof names), built at the animation module's start-up and
// released at its shutdown; the copies are empty while the lists are not built.
void buildHumanNameLists();
void releaseHumanNameLists();
StringVector copyBoneNameList();
StringVector copyDofNameList();

} // namespace vireo
