#pragma once
// The handle-based entry points of the low-level layer. The rest of the SDK holds no pointers into the
// layer: each entry point takes a handle, finds the owning scene (a scene handle through findSceneByHandle,
// any other through findSceneOfHandle), asks the scene for the addressed object and calls one of its
// operations. Objects are made from descriptors that an initialiser fills with their defaults first, and
// are read and written through property codes.
//
// Failure: a scene-level call with a handle that names no scene logs at level 1 and answers 0; object
// calls trust their handle (a stale one reaches a free record or nothing, and nothing answers 0). An
// unaccepted code changes nothing and answers as each entry point says.
//
// Index: descriptors; creation and release; bodies; constraints; shapes and collision objects; broad
// phase; scene-level calls.

#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"

#include <cstdint>

namespace vireo::physicssdk {

struct LowLevelBodyDescriptor;

// ---- descriptors ----

// The SDK's large default value: the largest float, which stands for an absent value.
inline constexpr float kLowLevelLargeDefault = 3.40282347e+38f;

inline constexpr uint32_t kConstraintADescriptorWords = 25;
inline constexpr uint32_t kConstraintBDescriptorWords = 33;
inline constexpr uint32_t kConstraintCDescriptorWords = 78;
inline constexpr uint32_t kShortDescriptorWords = 14;
inline constexpr uint32_t kSmallRecordWords = 9;

// Each zeroes the whole descriptor, then sets its non-zero defaults.
void lowLevelInitBodyDescriptor(LowLevelBodyDescriptor* descriptor);
void lowLevelInitConstraintADescriptor(uint32_t (&words)[kConstraintADescriptorWords]);
void lowLevelInitConstraintBDescriptor(uint32_t (&words)[kConstraintBDescriptorWords]);
void lowLevelInitConstraintCDescriptor(uint32_t (&words)[kConstraintCDescriptorWords]);
void lowLevelInitShortDescriptor(uint32_t (&words)[kShortDescriptorWords]);
void lowLevelInitSmallRecord(uint32_t (&words)[kSmallRecordWords]);

// ---- creation and release ----

// registerLowLevelScene; the new scene's handle or 0.
LowLevelHandle lowLevelCreateScene(uint32_t refuse, uint32_t broadPhaseKind, uint8_t flag,
                                   uint32_t dynamicsArgument0, uint32_t dynamicsArgument1);
// Unregisters and releases the scene; false for a handle that names no scene (level 1).
bool lowLevelReleaseScene(LowLevelHandle scene);
LowLevelHandle lowLevelCreateBody(LowLevelHandle scene, const LowLevelBodyDescriptor& descriptor);
// The three constraint families' entry points keep their given letters: A makes and releases single-axis
// joints (the 25-word descriptor), B point-friction joints (33 words), C six-axis joints (78 words).
LowLevelHandle lowLevelCreateConstraintA(LowLevelHandle scene, const uint32_t* descriptorWords);
LowLevelHandle lowLevelCreateConstraintB(LowLevelHandle scene, const uint32_t* descriptorWords);
LowLevelHandle lowLevelCreateConstraintC(LowLevelHandle scene, const uint32_t* descriptorWords);
// By the descriptor's first word: 1, 2, 3, 4, 5, 6, 7, 8 a shape (a LowLevelShapeDescriptor), 10 a collision
// object (a CollisionObjectDescriptor); 14 logs at level 1, any other at level 4, and answer 0.
LowLevelHandle lowLevelCreateGeometry(LowLevelHandle scene, const void* descriptor);
// By the handle's type: 2 a shape, 5 a collision object; 6 (kind-6 objects, not offered here) logs at
// level 4; other types do nothing.
void lowLevelReleaseGeometry(LowLevelHandle object);
void lowLevelReleaseBody(LowLevelHandle body);
void lowLevelReleaseConstraintA(LowLevelHandle constraint);
void lowLevelReleaseConstraintB(LowLevelHandle constraint);
void lowLevelReleaseConstraintC(LowLevelHandle constraint);

// ---- bodies ----

// Codes of the body entry points.
inline constexpr uint32_t kBodyCodeMass = 0;           // inverse mass, then the inverse inertia diagonal
inline constexpr uint32_t kBodyCodeLinearVelocity = 2; // vector
inline constexpr uint32_t kBodyCodeAngularVelocity = 3;
inline constexpr uint32_t kBodyCodeDamping = 4;       // linear, angular
inline constexpr uint32_t kBodyCodeSpeedLimits = 5;   // linear, angular (none at the large default)
inline constexpr uint32_t kBodyCodeListed = 6;        // non-zero enters the world's list, zero leaves it
inline constexpr uint32_t kBodyCodeRotationLimit = 7; // boolean: the angular limit is per step
inline constexpr uint32_t kBodyCodeIterations = 8;    // integer: solver passes
inline constexpr uint32_t kBodyCodeExcluded = 9;      // boolean: kept out of islands
inline constexpr uint32_t kBodyCodePose = 10;         // position, quaternion x, y, z, w
inline constexpr uint32_t kBodyCodeReportThreshold = 11;

// Codes 6, 7, 8, 9; 1 when stored, 0 (level 1) for another code.
uint32_t lowLevelSetBodyValue(LowLevelHandle body, uint32_t code, uint32_t value);
// Codes 0 (4 floats), 2, 3 (3), 4, 5 (2), 10 (7); 0 when stored, the code itself for another code.
uint32_t lowLevelSetBodyVector(LowLevelHandle body, uint32_t code, const float* values);
// The same codes into the output; nothing for another code (0 answered).
uint32_t lowLevelGetBodyVector(LowLevelHandle body, uint32_t code, float* out);
// Code 11; other codes are ignored.
void lowLevelSetBodyFloat(LowLevelHandle body, uint32_t code, float value);
// The body's accelerations: six floats (linear x, y, z, angular x, y, z) as doubles.
void lowLevelSetBodyVariadic(LowLevelHandle body, ...);

// ---- constraints ----
// They route to the scene's constraint records by family; with no record for the handle each answers
// what an unaccepted code answers: the first kind's float setter code - 4, its variadic setter the code;
// the second kind's getters 0, a zero vector, a zero frame with w = 1; the third kind's value setter
// code - 2, its vector getter code - 14, its variadic setter null; every other getter 0.

// The first kind (single-axis joints, one row): floats 4 the row's value, 5 the target velocity, 6 and 7 the
// impulse bounds, 9 the spring, 10 the damper, 12 and 13 the body factors (an accepted set answers 0), and
// for reading also 8, the impulse of the last solve; vectors 0 and 1 the two points, 2 and 3 the two axes
// (three doubles; an accepted set answers 0).
int32_t lowLevelSetConstraintAFloat(LowLevelHandle constraint, uint32_t code, float value);
float lowLevelGetConstraintAFloat(LowLevelHandle constraint, uint32_t code);
uint32_t lowLevelSetConstraintAVariadic(LowLevelHandle constraint, uint32_t code, ...);
void lowLevelSetConstraintBFloat(LowLevelHandle constraint, uint32_t code, float value);
float lowLevelGetConstraintBFloat(LowLevelHandle constraint, uint32_t code);
void lowLevelSetConstraintBBool(LowLevelHandle constraint, uint32_t code, bool value);
uint32_t lowLevelGetConstraintBValue(LowLevelHandle constraint, uint32_t code);
void lowLevelGetConstraintBVector(LowLevelHandle constraint, uint32_t code, float (&out)[3]);
void lowLevelGetConstraintBFrame(LowLevelHandle constraint, uint32_t code, float (&out)[7]);
void lowLevelSetConstraintBVectorVariadic(LowLevelHandle constraint, uint32_t code, ...);
void lowLevelSetConstraintBFrameVariadic(LowLevelHandle constraint, uint32_t code, ...);
// The third kind (six-axis joints): the value getter's code 21 answers whether a lock or limit row reached
// the joint's break force or torque; the vector getter's code 14 gives the linear and the angular impulse of
// the last solve (an accepted get answers 0).
inline constexpr uint32_t kConstraintCValueBroken = 21;
inline constexpr uint32_t kConstraintCVectorsImpulses = 14;
void lowLevelSetConstraintCFloat(LowLevelHandle constraint, uint32_t code, float value);
int32_t lowLevelSetConstraintCValue(LowLevelHandle constraint, uint32_t code, uint32_t value);
uint32_t lowLevelGetConstraintCValue(LowLevelHandle constraint, uint32_t code);
void lowLevelSetConstraintCVectors(LowLevelHandle constraint, uint32_t code, const float (&first)[3],
                                   const float (&second)[3]);
int32_t lowLevelGetConstraintCVectors(LowLevelHandle constraint, uint32_t code, float (&first)[3],
                                      float (&second)[3]);
void* lowLevelSetConstraintCVariadic(LowLevelHandle constraint, uint32_t code, ...);

// ---- shapes and collision objects ----

inline constexpr uint32_t kShapeCodeRadius = 0;
inline constexpr uint32_t kShapeCodeHalfLength = 1;
inline constexpr uint32_t kShapeCodeFirstCustomFloat = 10; // codes 10-15: the kind-8 record's floats
inline constexpr uint32_t kShapeCodeLastCustomFloat = 15;
inline constexpr uint32_t kShapeCodeHalfExtents = 1; // the variadic setter's one code: three floats
// The value chain 6, 7, 8, 16 (the kind-8 record's four words), 17 (the user value), 18 (the mesh flag).
inline constexpr uint32_t kShapeValueChain[] = {6, 7, 8, 16, 17, 18};

// Codes 0, 1, 10-15; 1 when stored, 0 (level 1) for another code or a handle that is not a shape's.
uint32_t lowLevelSetShapeFloat(LowLevelHandle shape, uint32_t code, float value);
// The value goes to the code's operation and every later one of the chain; the mesh flag's answer (1).
// Answers 0, with a level-1 line, for a code off the chain or a handle that is not a shape's.
uint32_t lowLevelSetShapeValue(LowLevelHandle shape, uint32_t code, uint32_t value);
// Code 1: three floats as doubles; 1 when stored, 0 (level 1) otherwise.
uint32_t lowLevelSetShapeVariadic(LowLevelHandle shape, uint32_t code, ...);
// The local pose: seven floats (position, quaternion x, y, z, w) as doubles.
void lowLevelSetCollisionObjectVariadic(LowLevelHandle object, ...);

// ---- broad phase ----
// Each logs at level 5 and answers 0 when the scene has no broad phase.

inline constexpr uint32_t kBroadPhaseCodeReportCreated = 0;
inline constexpr uint32_t kBroadPhaseCodeReportDeleted = 1;
inline constexpr uint32_t kBroadPhaseCodeReportHandles = 2;
inline constexpr uint32_t kBroadPhaseCodeReportValues = 3;
inline constexpr uint32_t kBroadPhaseCodeCreatedCount = 4;
inline constexpr uint32_t kBroadPhaseCodeCreatedPairs = 5;
inline constexpr uint32_t kBroadPhaseCodeDeletedCount = 6;
inline constexpr uint32_t kBroadPhaseCodeDeletedPairs = 7;
inline constexpr uint32_t kBroadPhaseCodeGridUpAxis = 8;
inline constexpr uint32_t kBroadPhaseCodeGridCellsU = 9;
inline constexpr uint32_t kBroadPhaseCodeGridCellsV = 10;
inline constexpr uint32_t kBroadPhaseCodeGridSpanU = 11;
inline constexpr uint32_t kBroadPhaseCodeGridSpanV = 12;

// Codes 4 and 6; 0 for another code.
uint32_t lowLevelGetBroadPhaseValue(LowLevelHandle scene, uint32_t code);
// Codes 5 and 7 write the pairs into the output (a BroadPhasePairReport array); the broad phase's answer.
uint8_t lowLevelQueryBroadPhase(LowLevelHandle scene, uint32_t code, void* out);
// Codes 0-3 (booleans), 8-10 (integers, grid only); 1 when stored, 0 (level 1) for another code.
uint32_t lowLevelSetBroadPhaseValue(LowLevelHandle scene, uint32_t code, uint32_t value);
// Codes 11 and 12 (grid only); 1 when stored, 0 (level 1) for another code.
uint32_t lowLevelSetBroadPhaseFloat(LowLevelHandle scene, uint32_t code, float value);

// ---- scene-level calls ----

inline constexpr uint32_t kSceneCodeBodiesPerTask = 1;

// The dynamics step; the step task's handle.
LowLevelHandle lowLevelSimulate(LowLevelHandle scene, float timeStep);
// The pair update; refused (level 1, 0) when refuse is set.
LowLevelHandle lowLevelUpdatePairs(LowLevelHandle scene, float timeStep, uint32_t refuse);
// Code 1 sets the bodies per island task; another code logs at level 1. 1 when stored.
uint32_t lowLevelSetSceneValue(LowLevelHandle scene, uint32_t code, uint32_t value);
LowLevelHandle lowLevelUpdateBroadPhase(LowLevelHandle scene);
uint32_t lowLevelGetForceReportCount(LowLevelHandle scene);
// The task's state (0 for a handle that names none), and its release.
uint32_t lowLevelGetTaskState(LowLevelHandle scene, LowLevelHandle task);
uint32_t lowLevelReleaseTask(LowLevelHandle scene, LowLevelHandle task);
uint32_t lowLevelSetDispatcher(LowLevelHandle scene, LowLevelDispatcher dispatcher, void* userData);
// Two handles per force report; 1, or 0 (level 1) for a handle that names no scene.
uint32_t lowLevelGetForceReports(LowLevelHandle scene, LowLevelHandle* outPairs);
// An operation the layer does not offer: level 4, 0.
uint32_t lowLevelUnofferedOperation(LowLevelHandle scene);

} // namespace vireo::physicssdk
