#pragma once
// The joint and spring-damper effector records in the least form the scene's registries use: a joint's
// state word (registered, collision between its bodies), its two bodies, its scene and the next link of
// the scene's joint lists; an effector's next link of the scene's effector list. The joint kinds and the
// effector's forces build on them.

#include <cstdint>

namespace vireo::physicssdk {

class RigidBodyCore;
class SceneCore;
class DebugRenderer;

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

    // Lets the pairs of the two actors be filtered again (nothing without an interaction object).
    void refilterPairs() {}
    // The joint's debug view; the joint kinds draw their own (the core has none).
    virtual void visualize(DebugRenderer&) {}
    uint32_t getGroupingFlag() const { return groupingFlag; }
    // The step's calls: the per-step preparation of the joint's rows, and the breaking test after the solve
    // (nothing in this least form).
    void prepareStep(float) {}
    void checkBreak() {}

    uint32_t state = 0;
    RigidBodyCore* bodies[2];
    SceneCore* scene = nullptr;
    JointCore* next = nullptr;
    // Links of the first body's first-edge list and of the second body's second-edge list.
    JointCore* linkInBody0 = nullptr;
    JointCore* linkInBody1 = nullptr;
    uint32_t groupingFlag = 0;
};

// The base of the scene's effectors: the link of the scene's effector list and the two bodies (either may
// be null, the world). Changing the bodies moves the effector from the old bodies' observer lists to the
// new ones', so that a released body can make its effectors forget it.
class EffectorBase {
public:
    EffectorBase() = default;
    virtual ~EffectorBase();
    EffectorBase(const EffectorBase&) = delete;
    EffectorBase& operator=(const EffectorBase&) = delete;

    void setBodies(RigidBodyCore* first, RigidBodyCore* second);
    // A released body: every reference to it is cleared.
    void forgetBody(const RigidBodyCore* body);
    // Applied once per step by the scene.
    virtual void apply() {}
    // Destroys the effector and gives its memory back.
    virtual void release();

    EffectorBase* next = nullptr;
    RigidBodyCore* body0 = nullptr;
    RigidBodyCore* body1 = nullptr;
    SceneCore* scene = nullptr;
};

} // namespace vireo::physicssdk
