/*
 * Gives tests an actor that can be handed to code expecting a PhysicsActor without a scene or a
 * simulation behind it. Calls are accepted and forgotten: nothing is stored, so no call changes
 * what a later one returns. Answers are null, 0 or false, or the caller's own output object handed
 * back. A derived double therefore has to override each part of the behaviour its test depends on,
 * and related methods together. Because every method is marked override, a changed signature in
 * the interface stops the build here instead of leaving a stray method behind.
 */
#pragma once
// A PhysicsActor that does nothing: every setter ignores its arguments, every getter answers a neutral
// value (outputs untouched). Test doubles derive from it and override what they use.

#include "physics-sdk/public/SceneInterfaces.h"

namespace vireo::physicssdk {

// Setters and getters are not connected: after setMass(5) getMass still returns 0. A double that
// needs a value to stick must keep it in a member of its own and override both sides.
class NullPhysicsActor : public PhysicsActor {
public:
    PhysicsScene* getScene() const override { return nullptr; }
    // The descriptor keeps whatever the caller had in it, so code that copies an actor through its
    // descriptor sees its own starting values.
    void writeDescriptor(ActorDescriptor&) const override {}
    void setName(const char*) override {}
    const char* getName() const override { return nullptr; }
    void setWorldPose(const Matrix3x4&) override {}
    void setWorldPosition(const Vector3&) override {}
    void setWorldOrientation(const Matrix3x3&) override {}
    void setWorldOrientationQuat(const Quaternion&) override {}
    // Returning the argument lets calls be chained, but nothing is written to it. A caller that
    // passes an unset matrix reads an unset matrix back, so tests should fill the output first or
    // override the getter. The other getters with an out parameter work the same way.
    Matrix3x4& getWorldPose(Matrix3x4& out) const override { return out; }
    Vector3& getWorldPosition(Vector3& out) const override { return out; }
    Matrix3x3& getWorldOrientation(Matrix3x3& out) const override { return out; }
    Quaternion& getWorldOrientationQuat(Quaternion& out) const override { return out; }
    void moveToPose(const Matrix3x4&) override {}
    void moveToPosition(const Vector3&) override {}
    void moveToOrientation(const Matrix3x3&) override {}
    void moveToOrientationQuat(const Quaternion&) override {}
    // No shape is created, so code under test that uses the result without a null check needs a
    // double that returns a real one. releaseShape destroys nothing either, and a shape passed to
    // it still belongs to whoever made it.
    PhysicsShape* createShape(const ShapeDescriptor&) override { return nullptr; }
    void releaseShape(PhysicsShape&) override {}
    // The zero count goes with the null list below: a loop bounded by the count never touches the
    // pointer. Override the two together.
    uint32_t getShapeCount() const override { return 0; }
    PhysicsShape* const* getShapes() const override { return nullptr; }
    void setActorGroup(uint16_t) override {}
    uint16_t getActorGroup() const override { return 0; }
    void setBodyGroup(uint16_t) override {}
    uint16_t getBodyGroup() const override { return 0; }
    void setActorFlag(uint32_t) override {}
    void unsetActorFlag(uint32_t) override {}
    // Stays false even for a flag that was just passed to setActorFlag.
    bool testActorFlag(uint32_t) const override { return false; }
    void refreshShapes() override {}
    // Code that branches on this takes its path for actors that are not dynamic, so a double
    // standing for a moving body has to override it.
    bool isDynamic() const override { return false; }
    void setCentreOfMassFrame(const Matrix3x4&) override {}
    void setCentreOfMassLocalPosition(const Vector3&) override {}
    void setCentreOfMassLocalOrientation(const Matrix3x3&) override {}
    void setCentreOfMassFromWorldPose(const Matrix3x4&) override {}
    void setCentreOfMassFromWorldPosition(const Vector3&) override {}
    void setCentreOfMassFromWorldOrientation(const Matrix3x3&) override {}
    void setCentreOfMassWorldPose(const Matrix3x4&) override {}
    void setCentreOfMassWorldPosition(const Vector3&) override {}
    void setCentreOfMassWorldOrientation(const Matrix3x3&) override {}
    Matrix3x4& getCentreOfMassFrame(Matrix3x4& out) const override { return out; }
    Vector3& getCentreOfMassLocalPosition(Vector3& out) const override { return out; }
    Matrix3x3& getCentreOfMassLocalOrientation(Matrix3x3& out) const override { return out; }
    Matrix3x4& getCentreOfMassWorldPose(Matrix3x4& out) const override { return out; }
    Vector3& getCentreOfMassWorldPosition(Vector3& out) const override { return out; }
    Matrix3x3& getCentreOfMassWorldOrientation(Matrix3x3& out) const override { return out; }
    void setMass(float) override {}
    // Code that divides by the mass gets an infinity or a NaN from this value, so override it
    // where the mass enters a calculation.
    float getMass() const override { return 0.0f; }
    void setPrincipalInertia(const Vector3&) override {}
    Vector3& getPrincipalInertia(Vector3& out) const override { return out; }
    Matrix3x3& getWorldInertiaMatrix(Matrix3x3& out) const override { return out; }
    Matrix3x3& getWorldInertiaMatrixInverse(Matrix3x3& out) const override { return out; }
    // Reports failure, and the mass stays 0 whatever is asked for.
    bool computeMassFromShapes(float, float) override { return false; }
    // Answers with no hits and leaves the hit array, the report and the cache alone. Callers must
    // go by the returned count, since the array holds only what they put there.
    uint32_t sweepLinear(const Vector3&, uint32_t, void*, uint32_t, SweepHit*, SweepReport*,
                         SweepCache*) override {
        return 0;
    }
    void setLinearDamping(float) override {}
    float getLinearDamping() const override { return 0.0f; }
    void setAngularDamping(float) override {}
    float getAngularDamping() const override { return 0.0f; }
    void setLinearVelocity(const Vector3&) override {}
    void setAngularVelocity(const Vector3&) override {}
    Vector3& getLinearVelocity(Vector3& out) const override { return out; }
    Vector3& getAngularVelocity(Vector3& out) const override { return out; }
    void setAngularSpeedLimit(float) override {}
    float getAngularSpeedLimit() const override { return 0.0f; }
    void setMotionThreshold(float) override {}
    float getMotionThreshold() const override { return 0.0f; }
    void setLinearMomentum(const Vector3&) override {}
    void setAngularMomentum(const Vector3&) override {}
    Vector3& getLinearMomentum(Vector3& out) const override { return out; }
    Vector3& getAngularMomentum(Vector3& out) const override { return out; }
    // Forces and torques are dropped, here and in the calls below, so velocities and momenta do
    // not react to them.
    void addForceAtPoint(const Vector3&, const Vector3&, int32_t, bool) override {}
    void addForceAtLocalPosition(const Vector3&, const Vector3&, int32_t, bool) override {}
    void addLocalForceAtPosition(const Vector3&, const Vector3&, int32_t, bool) override {}
    void addLocalForceAtLocalPosition(const Vector3&, const Vector3&, int32_t, bool) override {}
    void addForce(const Vector3&, int32_t, bool) override {}
    void addLocalForce(const Vector3&, int32_t, bool) override {}
    void addTorque(const Vector3&, int32_t, bool) override {}
    void addLocalTorque(const Vector3&, int32_t, bool) override {}
    float kineticEnergy() const override { return 0.0f; }
    // Not a zero velocity but the caller's value unchanged; pass a zeroed vector to get zero.
    Vector3& getVelocityAtPoint(Vector3& out, const Vector3&) const override { return out; }
    Vector3& getVelocityAtBodyPoint(Vector3& out, const Vector3&) const override { return out; }
    // Always awake, even right after forceSleep, so a loop that waits for the actor to sleep would
    // not end.
    bool isSleeping() const override { return false; }
    float getRestLinearSpeed() const override { return 0.0f; }
    void setRestLinearSpeed(float) override {}
    float getRestAngularSpeed() const override { return 0.0f; }
    void setRestAngularSpeed(float) override {}
    float getRestEnergyThreshold() const override { return 0.0f; }
    void setRestEnergyThreshold(float) override {}
    void wakeUp(float) override {}
    void forceSleep() override {}
    void setBodyFlag(uint32_t) override {}
    void unsetBodyFlag(uint32_t) override {}
    bool testBodyFlag(uint32_t) const override { return false; }
    // The false result goes with an untouched descriptor, which should then not be read as saved
    // state.
    bool saveBodyToDescriptor(BodyDescriptor&) const override { return false; }
    void setSolverPassCount(uint32_t) override {}
    uint32_t getSolverPassCount() const override { return 0; }
    void setReportThreshold(float) override {}
    float getReportThreshold() const override { return 0.0f; }
    void setSharedShapeWord(uint32_t) override {}
    uint32_t getSharedShapeWord() const override { return 0; }
    void setAuxiliaryWord(uint16_t) override {}
    uint16_t getAuxiliaryWord() const override { return 0; }
};

} // namespace vireo::physicssdk
