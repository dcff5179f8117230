#pragma once
// What the engine's physics asks of the SDK root it created (sdk/PhysicsSdkBinding.h): its scenes and what
// they list, its numbered parameters and its shared geometry. Every operation does nothing, or answers
// null or 0, while there is no root (before start-up, after shutdown, or when it could not be created).
// The SDK's scene kind and root stay behind this adapter: the engine sees scenes as physicssdk::PhysicsScene.

#include <cstddef>
#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsActor;
class PhysicsClothMesh;
class PhysicsConvexMesh;
class PhysicsHeightField;
class PhysicsHullMesh;
class PhysicsScene;
class PhysicsStream;
class PhysicsTriangleMesh;
struct HeightFieldDescriptor;
struct HullMeshDescriptor;
struct SceneDescriptor;
} // namespace physicssdk

// ---- scenes ----

// The scene descriptor flag that keeps a scene's step off the SDK-wide lock.
extern const uint32_t kEngineSceneFlagNoSdkLock;

// A new scene of the engine's root from the descriptor; null without a root or when the root refuses it
// (the root reports why).
physicssdk::PhysicsScene* createEnginePhysicsScene(const physicssdk::SceneDescriptor& descriptor);
// Releases a scene the engine's root created (with everything in it); nothing without a root.
void releaseEnginePhysicsScene(physicssdk::PhysicsScene* scene);
// The scene's actors and joints: how many it lists, and the actor at an index below the count.
uint32_t getEnginePhysicsSceneActorCount(const physicssdk::PhysicsScene& scene);
physicssdk::PhysicsActor* getEnginePhysicsSceneActor(const physicssdk::PhysicsScene& scene, uint32_t index);
uint32_t getEnginePhysicsSceneJointCount(const physicssdk::PhysicsScene& scene);
// The number of effectors the scene holds (0 for a scene without effectors).
uint32_t getEnginePhysicsSceneEffectorCount(const physicssdk::PhysicsScene& scene);
// One whole step of the scene: simulate the elapsed time, then complete the step once it has finished
// (waiting for it), its reports delivered.
void stepEnginePhysicsScene(physicssdk::PhysicsScene& scene, float elapsed);

// ---- parameters ----

// Sets a numbered SDK parameter of the engine's root (false without a root or when the root refuses the
// value, with its report); reads one (0 without a root).
bool setEnginePhysicsSdkParameter(uint32_t id, float value);
float getEnginePhysicsSdkParameter(uint32_t id);

// ---- the root's shared geometry ----

// Each creation is the root's (a cooked MESH, CVXM or CLTH stream, a height-field description whose samples
// hold sampleBytes bytes, a swept hull description): null without a root or when the root refuses (it
// reports why). Each release hands a listed object back to the root (which refuses one still in use);
// nothing without a root or for null.
physicssdk::PhysicsTriangleMesh* createEngineTriangleMesh(physicssdk::PhysicsStream& stream);
physicssdk::PhysicsConvexMesh* createEngineConvexMesh(physicssdk::PhysicsStream& stream);
physicssdk::PhysicsHeightField* createEngineHeightField(const physicssdk::HeightFieldDescriptor& descriptor,
                                                        size_t sampleBytes);
physicssdk::PhysicsHullMesh* createEngineSweptMesh(const physicssdk::HullMeshDescriptor& descriptor);
physicssdk::PhysicsClothMesh* createEngineClothMesh(physicssdk::PhysicsStream& stream);
void releaseEngineTriangleMesh(physicssdk::PhysicsTriangleMesh* mesh);
void releaseEngineConvexMesh(physicssdk::PhysicsConvexMesh* mesh);
void releaseEngineHeightField(physicssdk::PhysicsHeightField* heightField);
void releaseEngineSweptMesh(physicssdk::PhysicsHullMesh* mesh);
void releaseEngineClothMesh(physicssdk::PhysicsClothMesh* mesh);

} // namespace vireo
