#pragma once
// The checked operations of the SDK's object layer. Every state-changing operation of an actor, shape,
// material or joint takes its scene's write lock without waiting (another thread holding it: code 2 with
// the operation's name, nothing done), checks its arguments (code 1 at the first that fails, nothing
// forwarded or sent), forwards to the core object, tells the remote debugger link and releases the lock
// on every way out. Getters take no lock and send nothing.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cmath>
#include <cstdint>

namespace vireo::physicssdk {

// The scoped holder of the scene write lock: the foundation's write guard, which tries the lock once and
// reports code 2 with the operation's name when another thread holds it.
using SceneWriteGuard = PhysicsWriteGuard;

// The base every API object embeds: its scene's write lock (shared by all objects of the scene, owned by
// the scene) and the scene's identity word, both filled in by the scene right after construction.
class SceneObjectBase {
public:
    SceneObjectBase() = default;
    virtual ~SceneObjectBase() = default;
    SceneObjectBase(const SceneObjectBase&) = delete;
    SceneObjectBase& operator=(const SceneObjectBase&) = delete;

    void setSceneWriteLock(PhysicsMutex* lock) { m_sceneWriteLock = lock; }
    PhysicsMutex* getSceneWriteLock() const { return m_sceneWriteLock; }
    void setSceneIdentity(uint32_t identity) { m_sceneIdentity = identity; }
    uint32_t getSceneIdentity() const { return m_sceneIdentity; }

private:
    PhysicsMutex* m_sceneWriteLock = nullptr;
    uint32_t m_sceneIdentity = 0;
};

// Opens a checked operation on object's scene write lock: the guard is locked, or code 2 was reported.
#define VIREO_SCENE_WRITE_GUARD(guard, object, operation)                                                    \
    ::vireo::physicssdk::SceneWriteGuard guard((object).getSceneWriteLock(), operation, __FILE__, __LINE__)

// Code 1 for a refused argument or state of a checked operation; always false.
bool reportRefusedArgument(const char* operation, const char* message, const char* file, int32_t line);
#define VIREO_REFUSE_ARGUMENT(operation, message)                                                            \
    ::vireo::physicssdk::reportRefusedArgument(operation, message, __FILE__, __LINE__)

// A float is finite when it is neither a NaN nor an infinity.
inline bool isFiniteValue(float value) {
    return std::isfinite(value);
}
inline bool isFiniteVector(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Pose helpers shared by the object layer: a Matrix3x4 from a position and an orientation quaternion
// and back, composition (a then b: a * b) and the rigid inverse.
void poseFromParts(Matrix3x4& out, const Vector3& position, const Quaternion& orientation);
inline void quaternionFromRotation(Quaternion& out, const Matrix3x3& rotation) {
    Quaternion::fromMatrix3x3(out, rotation);
}
void composePoses(Matrix3x4& out, const Matrix3x4& a, const Matrix3x4& b);
void invertPose(Matrix3x4& out, const Matrix3x4& pose);

} // namespace vireo::physicssdk
