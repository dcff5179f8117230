#pragma once
// The world the joint tests run in: the 3D physics test world without gravity, with helpers that make box
// bodies, add a joint kind to an entity, step the main scene directly, and read a live joint's descriptor
// back.

#include "PhysicsTestWorld.h"

#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/SixAxisJoint.h"
#include "physics/JointKinds.h"

#include <cmath>

namespace vireo {

class JointTestWorld : public PhysicsTestWorld {
protected:
    // Without gravity unless a test sets it: the cases compute their expectations from the loads they apply.
    void SetUp() override {
        PhysicsTestWorld::SetUp();
        setGravity({0.0f, 0.0f, 0.0f});
    }
    static physicssdk::SdkScene* mainScene() {
        return static_cast<physicssdk::SdkScene*>(getMainPhysicsScene());
    }
    static uint32_t sdkJointCount() { return mainScene()->getJointCount(); }
    static void setGravity(const Vector3& gravity) { getMainPhysicsScene()->setGravity(toSdk(gravity)); }
    // Steps of the fixture's step length through the main scene.
    static void stepScene(int count = 1) {
        physicssdk::PhysicsScene* scene = getMainPhysicsScene();
        scene->setStepTiming(1.0f, 8, 1);
        for (int i = 0; i < count; ++i) {
            scene->simulate(kStep);
            scene->completeStep(physicssdk::kStepStatusFinished, true, nullptr);
        }
    }
    // An entity at position with a body and a box collider of the size (a unit cube by default).
    static RigidBody* makeBox(const Vector3& position, bool active = true,
                              const Vector3& size = {1.0f, 1.0f, 1.0f}) {
        Entity* entity = makeEntity(position, nullptr, active);
        auto* body = add<RigidBody>(entity);
        auto* box = add<BoxCollider>(entity);
        box->setSize(size);
        return body;
    }
    // The joint kind on the body's entity (attaching it awakes it): its settings set by configure first.
    template <typename T, typename Configure> static T* addJoint(RigidBody* body, Configure&& configure) {
        auto* joint = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        joint->reset();
        configure(*joint);
        body->getEntity()->attachComponent(joint);
        return joint;
    }
    template <typename T> static T* addJoint(RigidBody* body) {
        return addJoint<T>(body, [](T&) {});
    }
    // A joint of the class (a kind's class id) on the body's entity, configured as addJoint does.
    template <typename Configure>
    static Joint* addJointOfClass(int32_t classId, RigidBody* body, Configure&& configure) {
        auto* joint = static_cast<Joint*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        joint->reset();
        configure(*joint);
        body->getEntity()->attachComponent(joint);
        return joint;
    }
    // The live joint's shared fields, read through its kind's descriptor.
    static physicssdk::JointDescriptor liveCommon(const Joint& joint) {
        if (joint.getClassId() == HingeJoint::kClassId) {
            return physicssdk::JointDescriptor(liveDescriptor<physicssdk::HingeJointDescriptor>(joint));
        }
        return physicssdk::JointDescriptor(liveDescriptor<physicssdk::SixAxisJointDescriptor>(joint));
    }
    static ObjectReference referenceTo(const Object* object) {
        ObjectReference reference;
        reference.instanceId = object != nullptr ? object->getInstanceId() : 0;
        return reference;
    }
    // The live joint's settings.
    template <typename Descriptor> static Descriptor liveDescriptor(const Joint& joint) {
        Descriptor descriptor;
        joint.getSdkJoint()->writeDescriptor(descriptor);
        return descriptor;
    }
    static physicssdk::Vector3 toSdk(const Vector3& v) { return {v.x, v.y, v.z}; }
    static Vector3 fromSdk(const physicssdk::Vector3& v) { return {v.x, v.y, v.z}; }
    static void expectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
    static void expectNear(const physicssdk::Vector3& actual, const Vector3& expected, float tolerance) {
        expectNear(fromSdk(actual), expected, tolerance);
    }
    // v rotated by the unit quaternion q (q v q*), written out here rather than through the engine.
    static Vector3 rotated(const Quaternion& q, const Vector3& v) {
        const Vector3 u{q.x, q.y, q.z};
        const Vector3 t = crossVector3(u, v) * 2.0f;
        return v + t * q.w + crossVector3(u, t);
    }
    static Quaternion axisAngle(const Vector3& unitAxis, float radians) {
        const float s = std::sin(radians * 0.5f);
        return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(radians * 0.5f)};
    }
    static float radians(float degrees) {
        return static_cast<float>(degrees / 360.0 * 2.0 * 3.14159265358979323846);
    }
};

} // namespace vireo
