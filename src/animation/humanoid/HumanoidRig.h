#pragma once
// The set-up of a humanoid rig: the avatar's human body map (BodyMapDescription: the rest root, the human
// skeleton and its rest pose, the two hands, the node of each of the 24 body bones, their mass weights and
// the body scale) measured once per avatar: missing bones' weights folded into their neighbours, the centre
// of mass, the body rotation, the foot heights, and every mapped bone's axes derived from the rest pose and
// the fixed human tables.
//
// Bone numbers are those of HumanBoneTables.h. pN below is the global rest position of bone N's node.

#include "animation/animator/HumanBoneTables.h"
#include "animation/avatar/AvatarRecords.h"
#include "animation/evaluation/SkeletonPose.h"
#include "animation/humanoid/BoneAxes.h"

#include <cstdint>

namespace vireo {

using HumanoidRig = BodyMapDescription;

// The node of a body bone, or -1 (unmapped or out of range).
int32_t rigBoneNode(const HumanoidRig& rig, int32_t bone);
// Moves the weights of unmapped bones to their neighbours: neck, then both shoulders to the chest, the
// chest (with what it gathered) to the spine, each toe to its foot.
void foldMissingBoneWeights(HumanoidRig& rig);
// The centre of bone's segment in the global pose (the table of bone roles); the origin for an unmapped
// bone.
Float4 rigBoneCentre(const HumanoidRig& rig, const BonePoseArray& global, int32_t bone);
// The weighted mean of the mapped bones' segment centres; the origin when no mapped bone has weight.
Float4 rigCentreOfMass(const HumanoidRig& rig, const BonePoseArray& global);
// The body's rotation from the hips and shoulders, relative to the rig's root rotation.
Float4 rigBodyRotation(const HumanoidRig& rig, const BonePoseArray& global);
// A copy of the frame of the node mapped to a body bone, or the default frame (identity rotations, unit
// signs, kind 3, length 1) for an unmapped bone or a node without one.
BoneAxes getHumanBoneAxes(const HumanoidRig& rig, int32_t bone);
// The axes length of the first (firstSide) or second foot's node: its rest height.
float rigFootHeight(const HumanoidRig& rig, bool firstSide);
// The body axes table row of a body bone (0-23) and the finger row of a phalanx (0-14); the first row for
// an index outside them.
const BoneAxesTableRow& getBodyAxesRow(int32_t bone);
const BoneAxesTableRow& getFingerAxesRow(int32_t row);

// ---- fixed human tables ----

// The body value (0-51) of a body bone's axis (0-2), or -1; -1 for a bone past 23 or an axis past 2.
int32_t getBodyValueIndex(int32_t bone, int32_t axis);
// The finger value of phalanx row (0-14) and axis within its hand's 20 values, or -1.
int32_t getFingerValueIndex(int32_t row, int32_t axis);
// The body bone a body value turns (index below 52), else -1; the phalanx row of a finger value (below
// 20), else -1.
int32_t getBodyValueEntry(int32_t value);
int32_t getFingerValueEntry(int32_t value);
// Whether a human avatar must map the body bone; false past 23.
bool isBodyBoneFlagged(int32_t bone);
// The fixed rotation a goal's stored rotation is relative to; the identity for every goal, since both
// sides' goal frames mirror each other (the first goal's for an index past 3).
Float4 getGoalRotationOffset(int32_t goal);

// Measures the rig on the human skeleton's global rest pose: root (centre of mass, body rotation), scale
// (the centre of mass's height), the local rest pose and the axes of every mapped bone. A centre of mass at
// height 0 (or below) cannot scale the body: it is reported and the scale stays 1, never 0, since the
// solver divides by it. False, with a report, when the rig has no skeleton or pose of the global pose's
// node count.
bool setUpHumanoidRig(HumanoidRig& rig, const BonePoseArray& global);
// One body-part record per mapped body bone, in bone order, into the rig's part records (as many as it
// holds): its extents from the bone's axes length and the hip and shoulder widths of the rest pose, its
// kind, axis modes and limits by bone group. Each mapped bone's part index is set, others -1. False when
// the rig holds fewer records than mapped bones (the later bones get none) or has no skeleton.
bool setUpBodyParts(HumanoidRig& rig, const BonePoseArray& global);
// The whole set-up of a new body map over the human skeleton's global rest pose: missing bones' weights
// folded, the rig measured, both present hands' axes set up and one body-part record made per mapped bone
// from allocator. False when the rig cannot be measured or the records cannot be had.
bool setUpHumanFromPose(HumanoidRig& rig, const BonePoseArray& global, AnimationAllocator& allocator);
// Makes the avatar builder run setUpHumanFromPose on every human avatar it builds.
void installHumanRigSetUp();
// The axes of one hand's phalanges: firstHand selects the first hand's signs, else the mirrored ones.
void setUpHandAxes(Skeleton& skeleton, const BonePoseArray& global, const HandNodeIndexes& hand,
                   bool firstHand);

} // namespace vireo
