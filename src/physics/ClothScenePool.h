#pragma once
// The cloth scene pool: the extra SDK scenes that skin-attached cloth lives in, spread so that each scene
// carries a similar summed vertex count, and stepped once per rendered frame, one job per scene on the
// engine's job queue, with the smoothed frame duration as step. The skinned meshes that drive the cloth
// are skinned before the jobs start and uploaded after they finish, so that the jobs can write the
// simulated vertices into the skinned vertex data in between.
//
// The pool vector itself belongs to the physics module (getClothScenePool); its entries are null until a
// cloth needs them. A scene left without cloth is released by the next pass.

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsScene;
} // namespace physicssdk

class JobQueue;
class PhysicsManager;

// The smoothing of the frame duration the pool steps by: smoothed = delta * k1 + previous * k2.
inline constexpr double kClothDeltaSmoothingNew = 0.2;
inline constexpr double kClothDeltaSmoothingPrevious = 0.8;

// The scene a new skin-attached cloth goes to: the first entry that is null (it gets a scene now) or
// whose scene holds no cloth vertex, else the entry of the smallest summed vertex count, the earlier on a
// tie. Null when there is no SDK, no pool entry or the new scene cannot be made.
physicssdk::PhysicsScene* pickClothScene();
// The summed vertex count of the scene's cloths.
uint32_t clothSceneLoad(physicssdk::PhysicsScene& scene);

// What a cloth pool job does with one cloth after its scene's step: the owning component (the cloth's
// user data) writes the simulated vertices back. Installed by the skin-attached cloth; none by default.
using ClothWriteBackFunction = void (*)(void* owner);
void setClothWriteBackFunction(ClothWriteBackFunction function);

// The pool scenes that hold cloth get a job each in the group (run at once without a job queue; none
// without a group, which the queue reported); the others are released.
void scheduleClothPoolScenes(JobQueue* queue, int32_t group);

// The body of one pool job: the gravity and every cloth acceleration scaled to the step, the step, and the
// write-back of every cloth. userData is the scene; the result is 0.
uint32_t clothSceneJob(void* scene);

} // namespace vireo
