#pragma once
// The queues of the 3D physics' reports: the plain records the main scene's three report objects append to
// the PhysicsManager's queues while the SDK is inside its step, the objects themselves and the walk of an
// SDK contact stream. Only pointers to the components involved are kept; nothing here calls a component
// (the dispatch after the step, PhysicsReports.h, does).

#include "core/containers/DynamicArray.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class Collider;
class Component;
class RigidBody;

// A trigger event: the SDK's status (1 enter, 2 exit, any other value stay), the trigger shape's collider
// and the other shape's, taken from the shapes' user data.
struct TriggerReport {
    int32_t status = 0;
    Collider* triggerCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// One contact point: the colliders of the two shapes of its shape pair (null for a shape the SDK marks
// removed), the point in world space and the normal of its patch.
struct ContactSample {
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
};

// One reported actor pair, the data of the collision messages. side names the receiver's half: the
// dispatcher sets it before each message.
struct ContactReport {
    ContactReport() : points(kMemLabelPhysicsSdk) {}

    // The SDK's contact events of the pair (physicssdk::kContactEvent...: started, ended, continues).
    uint32_t events = 0;
    uint8_t side = 0;
    // The two actors' user data (null for a static actor) and the user data of each actor's first shape
    // (null for an actor without shapes).
    RigidBody* bodies[2] = {nullptr, nullptr};
    Collider* firstColliders[2] = {nullptr, nullptr};
    // The two totals the SDK reports with the pair, as given.
    Vector3 pairVectorA{0.0f, 0.0f, 0.0f};
    Vector3 pairVectorB{0.0f, 0.0f, 0.0f};
    // Actor 0's linear velocity minus actor 1's, each zero for an actor that is not dynamic.
    Vector3 relativeVelocity{0.0f, 0.0f, 0.0f};
    DynamicArray<ContactSample> points;
};

// A joint that broke: the force the SDK reports and the instance id of the joint component.
struct JointBreakReport {
    float reportedForce = 0.0f;
    int32_t jointInstanceId = 0;
};

// Creates the three report objects over the queues and hands them to the main scene (trigger, contact,
// joint break), after removing any that are installed. Nothing without a main scene.
void installSceneReportQueues(DynamicArray<TriggerReport>& triggers, DynamicArray<ContactReport>& contacts,
                              DynamicArray<JointBreakReport>& jointBreaks);
// Takes each report object off the main scene (trigger, contact, joint break) and deletes it. Nothing
// without a main scene.
void removeSceneReports();

// What a broken joint's component must do when the SDK lets its joint go: forget the joint without
// releasing it (the SDK releases a broken joint itself). The joint components install it; the joint-break
// report calls it with the joint's user data, the component.
using BrokenJointForgetHook = void (*)(Component& joint);
void setBrokenJointForgetHook(BrokenJointForgetHook hook);

// ---- the contact stream ----
// One point of an SDK contact stream (sdk/SdkReports.h) as the walk hands it on: its shape
// pair's two shape references (null for a shape the pair's flags mark removed), its position and its
// patch's normal.
struct ContactStreamPoint {
    const void* shapes[2] = {nullptr, nullptr};
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
};
using ContactStreamVisitor = void (*)(void* context, const ContactStreamPoint& point);
// Walks the stream's wordCount words, calling visit for each point in order. The stream's counts are
// checked against the words: false when one runs past them or words are left over (the points before the
// damage were visited); true for a whole stream and for an empty one (no words).
bool walkContactStream(const uint32_t* words, uint32_t wordCount, ContactStreamVisitor visit, void* context);

} // namespace vireo
