#pragma once
// The joint and spring-damper effector records in the least form the scene's registries use: a joint's
// state word (registered, collision between its bodies), its two bodies, its scene and the next link of
// the scene's joint lists; an effector's next link of the scene's effector list. The joint kinds and the
// effector's forces build on them.

#include <cstdint>

namespace vireo::physicssdk {

class RigidBodyCore;
class SceneCore;

// Joint state bits.
inline constexpr uint32_t kJointStateRegistered = 0x1;
inline constexpr uint32_t kJointStateCollisionEnabled = 0x100;

class JointCore {
public:
    JointCore(RigidBodyCore* first, RigidBodyCore* second) : bodies{first, second} {}
    virtual ~JointCore() = default;
    JointCore(const JointCore&) = delete;
    JointCore& operator=(const JointCore&) = delete;

    // The first of the two bodies that is set, or null.
    RigidBodyCore* firstBody() const { return bodies[0] != nullptr ? bodies[0] : bodies[1]; }
    bool joins(const RigidBodyCore* a, const RigidBodyCore* b) const {
        return (bodies[0] == a && bodies[1] == b) || (bodies[0] == b && bodies[1] == a);
    }
    // Leaves the body (both of its slots that name it); the body's joint list is the caller's.
    void detachFrom(const RigidBodyCore* body) {
        for (RigidBodyCore*& slot : bodies) {
            if (slot == body) {
                slot = nullptr;
            }
        }
    }

    uint32_t state = 0;
    RigidBodyCore* bodies[2];
    SceneCore* scene = nullptr;
    JointCore* next = nullptr;
};

class SpringEffectorCore {
public:
    SpringEffectorCore() = default;
    virtual ~SpringEffectorCore() = default;
    SpringEffectorCore(const SpringEffectorCore&) = delete;
    SpringEffectorCore& operator=(const SpringEffectorCore&) = delete;

    SpringEffectorCore* next = nullptr;
};

} // namespace vireo::physicssdk
