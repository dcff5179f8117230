#pragma once
// The one implementation of PhysicsActor: a front over the actor's ActorCore. Every state-changing
// operation is a checked operation of the object layer (the scene write lock tried once, code 2 when
// another thread holds it; the arguments checked, code 1 at the first that fails with nothing forwarded or
// sent; the forward to the core; the remote debugger told), getters run unlocked. The body operations
// (mass, mass frame, damping, velocities, momenta, forces, sleep, body flags, kinematic moves) forward to
// the body core with the stored forms converted (mass as its inverse, inertia as reciprocals, speeds
// squared); a static actor refuses them or answers a neutral value. The actor's debugger identity is the
// object's address.

#include "physics-sdk/objects/ActorCore.h"
#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/objects/ShapeObject.h"
#include "physics-sdk/public/SceneInterfaces.h"

#include <cstdint>

namespace vireo::physicssdk {

// The physics allocator's tag of the actor objects.
inline constexpr int32_t kPhysicsTagActorObject = 32;
// The actor's debugger type code and the groups of its reports.
inline constexpr uint32_t kActorDebugType = 1;
inline constexpr uint32_t kActorDebugGroupObject = 1;
inline constexpr uint32_t kActorDebugGroupMotion = 2;
inline constexpr uint32_t kActorDebugGroupValues = 4;
// Change masks the actor records in its scene beside the actor core's.
inline constexpr uint32_t kActorChangeMotionThreshold = 8;
inline constexpr uint32_t kActorChangeSolverPassCount = 16;
inline constexpr uint32_t kActorChangeBodyFlags = 32;
inline constexpr uint32_t kActorChangeSharedShapeWord = 64;
inline constexpr uint32_t kActorChangeReportThreshold = 128;
// The scene's object events an actor raises.
inline constexpr uint32_t kObjectEventShapeCreated = 1;
inline constexpr uint32_t kObjectEventShapeReleased = 18;
// The symmetric bound of each velocity component setLinearMomentum stores.
inline constexpr float kLinearMomentumVelocityBound = 1.0e17f;

namespace api {

class ActorObject final : public PhysicsActor, public SceneObjectBase, public ShapeOwnerActor {
public:
    // The actor core on the scene core; compartment null; the full debugger report with placeholders.
    explicit ActorObject(SceneCoreInterface* sceneCore);
    // Withdraws the actor from the debugger, then the core frees shapes, body, name and id.
    ~ActorObject() override;

    // Copies the compartment and builds the core from the descriptor; the full report with real values.
    bool initFromDescriptor(const ActorDescriptor& descriptor);
    // The full debugger report: the announcement (initial only), the object values and the body values,
    // real or placeholders. Nothing without a connected debugger.
    void reportToDebugger(bool initial, bool placeholder);
    // The per-step report the scene sends for each actor after a step, only while a debugger is
    // connected: one actor frame with the first shape's bounds (pose, velocities and centre of mass alone
    // without shapes), then each further shape's bounds. A static actor reports zero velocities and
    // centre of mass, as its getters answer, without their refusal.
    void reportStepToDebugger() const;
    // The actor's sleep state as the step left it (asleep: the per-step report follows), while a debugger
    // is connected.
    void reportSleepToDebugger(bool asleep) const;
    // Withdraws the actor's object from the debugger (its shapes withdraw themselves).
    void withdrawFromDebugger() const;

    ActorCore& getCore() { return m_core; }
    const ActorCore& getCore() const { return m_core; }
    void* getCompartment() const { return compartment; }

    // ---- PhysicsActor: the object, pose, shapes, flags, groups and words ----
    PhysicsScene* getScene() const override;
    void writeDescriptor(ActorDescriptor& out) const override;
    void setName(const char* name) override;
    const char* getName() const override;
    void setWorldPose(const Matrix3x4& pose) override;
    void setWorldPosition(const Vector3& position) override;
    void setWorldOrientation(const Matrix3x3& orientation) override;
    void setWorldOrientationQuat(const Quaternion& orientation) override;
    Matrix3x4& getWorldPose(Matrix3x4& out) const override;
    Vector3& getWorldPosition(Vector3& out) const override;
    Matrix3x3& getWorldOrientation(Matrix3x3& out) const override;
    Quaternion& getWorldOrientationQuat(Quaternion& out) const override;
    PhysicsShape* createShape(const ShapeDescriptor& descriptor) override;
    void releaseShape(PhysicsShape& shape) override;
    uint32_t getShapeCount() const override;
    PhysicsShape* const* getShapes() const override;
    void setActorGroup(uint16_t group) override;
    uint16_t getActorGroup() const override;
    void setBodyGroup(uint16_t group) override;
    uint16_t getBodyGroup() const override;
    void setActorFlag(uint32_t flags) override;
    void unsetActorFlag(uint32_t flags) override;
    bool testActorFlag(uint32_t flag) const override;
    void refreshShapes() override;
    bool isDynamic() const override;
    api::BodyCoreInterface* getBodyCore() const override;
    void wakeCoreUp() override;
    void setSharedShapeWord(uint32_t word) override;
    uint32_t getSharedShapeWord() const override;
    void setAuxiliaryWord(uint16_t word) override;
    uint16_t getAuxiliaryWord() const override;

    // ---- PhysicsActor: the body operations ----
    void moveToPose(const Matrix3x4& pose) override;
    void moveToPosition(const Vector3& position) override;
    void moveToOrientation(const Matrix3x3& orientation) override;
    void moveToOrientationQuat(const Quaternion& orientation) override;
    void setCentreOfMassFrame(const Matrix3x4& pose) override;
    void setCentreOfMassLocalPosition(const Vector3& position) override;
    void setCentreOfMassLocalOrientation(const Matrix3x3& orientation) override;
    void setCentreOfMassFromWorldPose(const Matrix3x4& pose) override;
    void setCentreOfMassFromWorldPosition(const Vector3& position) override;
    void setCentreOfMassFromWorldOrientation(const Matrix3x3& orientation) override;
    void setCentreOfMassWorldPose(const Matrix3x4& pose) override;
    void setCentreOfMassWorldPosition(const Vector3& position) override;
    void setCentreOfMassWorldOrientation(const Matrix3x3& orientation) override;
    Matrix3x4& getCentreOfMassFrame(Matrix3x4& out) const override;
    Vector3& getCentreOfMassLocalPosition(Vector3& out) const override;
    Matrix3x3& getCentreOfMassLocalOrientation(Matrix3x3& out) const override;
    Matrix3x4& getCentreOfMassWorldPose(Matrix3x4& out) const override;
    Vector3& getCentreOfMassWorldPosition(Vector3& out) const override;
    Matrix3x3& getCentreOfMassWorldOrientation(Matrix3x3& out) const override;
    void setMass(float mass) override;
    float getMass() const override;
    void setPrincipalInertia(const Vector3& inertia) override;
    Vector3& getPrincipalInertia(Vector3& out) const override;
    Matrix3x3& getWorldInertiaMatrix(Matrix3x3& out) const override;
    Matrix3x3& getWorldInertiaMatrixInverse(Matrix3x3& out) const override;
    bool computeMassFromShapes(float density, float totalMass) override;
    // Unlocked: the actor core's sweep with every argument as given.
    uint32_t sweepLinear(const Vector3& motion, uint32_t flags, void* userData, uint32_t capacity,
                         SweepHit* hits, SweepReport* report, SweepCache* cache) override {
        return m_core.sweepLinear(motion, flags, userData, capacity, hits, report, cache);
    }
    void setLinearDamping(float damping) override;
    float getLinearDamping() const override;
    void setAngularDamping(float damping) override;
    float getAngularDamping() const override;
    void setLinearVelocity(const Vector3& velocity) override;
    void setAngularVelocity(const Vector3& velocity) override;
    Vector3& getLinearVelocity(Vector3& out) const override;
    Vector3& getAngularVelocity(Vector3& out) const override;
    void setAngularSpeedLimit(float limit) override;
    float getAngularSpeedLimit() const override;
    void setMotionThreshold(float threshold) override;
    float getMotionThreshold() const override;
    void setLinearMomentum(const Vector3& momentum) override;
    void setAngularMomentum(const Vector3& momentum) override;
    Vector3& getLinearMomentum(Vector3& out) const override;
    Vector3& getAngularMomentum(Vector3& out) const override;
    void addForceAtPoint(const Vector3& force, const Vector3& point, int32_t mode, bool wake) override;
    void addForceAtLocalPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                 bool wake) override;
    void addLocalForceAtPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                 bool wake) override;
    void addLocalForceAtLocalPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                      bool wake) override;
    void addForce(const Vector3& force, int32_t mode, bool wake) override;
    void addLocalForce(const Vector3& force, int32_t mode, bool wake) override;
    void addTorque(const Vector3& torque, int32_t mode, bool wake) override;
    void addLocalTorque(const Vector3& torque, int32_t mode, bool wake) override;
    float kineticEnergy() const override;
    Vector3& getVelocityAtPoint(Vector3& out, const Vector3& point) const override;
    Vector3& getVelocityAtBodyPoint(Vector3& out, const Vector3& point) const override;
    bool isSleeping() const override;
    float getRestLinearSpeed() const override;
    void setRestLinearSpeed(float speed) override;
    float getRestAngularSpeed() const override;
    void setRestAngularSpeed(float speed) override;
    float getRestEnergyThreshold() const override;
    void setRestEnergyThreshold(float threshold) override;
    void wakeUp(float wakeCounter) override;
    void forceSleep() override;
    void setBodyFlag(uint32_t flags) override;
    void unsetBodyFlag(uint32_t flags) override;
    bool testBodyFlag(uint32_t flag) const override;
    bool saveBodyToDescriptor(BodyDescriptor& out) const override;
    void setSolverPassCount(uint32_t count) override;
    uint32_t getSolverPassCount() const override;
    void setReportThreshold(float threshold) override;
    float getReportThreshold() const override;

    // ---- ShapeOwnerActor: the actor as its shapes see it ----
    PhysicsActor* getActorInterface() override { return this; }
    const void* getDebuggerIdentity() const override { return identity(); }
    GrowableArray& getTriangleIndexBuffer() override {
        return m_core.sceneCore->getScene()->getTriangleIndexBuffer();
    }
    bool hasBody() const override { return m_core.body != nullptr; }
    void getOwnerGlobalPose(Matrix3x4& out) const override { m_core.getWorldPose(out); }
    void markActorChanged(uint32_t mask) override;

    const void* identity() const { return static_cast<const PhysicsActor*>(this); }

private:
    // The pose setters' common path once the value differs: lock, forward or move, report.
    void applyWorldPose(const char* operation, const Matrix3x4* pose, const Vector3* position,
                        const Matrix3x3* orientation, const Quaternion* quaternion);
    // The forces' common path: the checks, the forward, the wake.
    void applyForce(const char* operation, const Vector3* force, const Vector3* torque, const Vector3* point,
                    int32_t mode, bool wake);
    // The checked mass-frame change of the setCentreOfMass* setters.
    void applyMassFrame(const char* operation, const Vector3* position, const Quaternion* orientation);
    void applyMassFrameWorld(const char* operation, const Matrix3x4& massFrameWorldPose);
    void sendMassFrame() const;
    void sendFloat(float value, const char* name, uint32_t group) const;
    void sendInteger(int32_t value, const char* name, uint32_t group) const;
    void sendActorFlags() const;
    void sendObjectValues(bool initial, bool placeholder) const;
    void sendBodyValues(bool initial, bool placeholder) const;
    // A body operation's refusal on a static actor (code 1); false.
    bool refuseStatic(const char* operation) const;
    // The checked body setters' one path: under the scene write lock, an actor with a body (else the
    // static refusal) and an accepted value (else the refusal text, code 1), then the change (its set and
    // notifications). changeBodyValueFirst checks the value before the body.
    template <class Change>
    void changeBody(const char* operation, bool accepted, const char* refusal, const Change& change);
    template <class Change>
    void changeBodyValueFirst(const char* operation, bool accepted, const char* refusal,
                              const Change& change);
    // The same for an operation on a body that is not kinematic (changeMovingBody) or is kinematic
    // (changeKinematicBody); the refusal names which.
    template <class Change> void changeMovingBody(const char* operation, const Change& change);
    // On an actor without a body or with a kinematic one, the refusal that names which (code 1) and true.
    bool refuseUnlessMoving(const char* operation) const;
    template <class Change> void changeKinematicBody(const char* operation, const Change& change);
    // A body threshold (at least 0, else code 1) or damping (the same, checked before the body): set
    // through Set, sent to the debugger under the name, a threshold's change marked.
    template <auto Set>
    void setBodyThreshold(const char* operation, float value, const char* name, uint32_t change);
    template <auto Set> void setBodyDamping(const char* operation, float value, const char* name);
    // A value the body answers through Get; 0 after the static refusal.
    template <class Value, auto Get> Value getBodyValue(const char* operation) const;
    // The body getters' one path: the read, or after the static refusal the fallback (readBodyInto: out
    // set to zero, the identity or the identity pose).
    template <class Value, class Read>
    Value readBody(const char* operation, Value fallback, const Read& read) const;
    template <class Value, class Read>
    Value& readBodyInto(const char* operation, Value& out, const Read& read) const;
    bool isKinematic() const;

    ActorCore m_core;
    void* compartment = nullptr;
};

// The scene's creation of an actor: allocated with its tag, the scene's write lock and identity filled in,
// initialised from the descriptor. Null with code 1 for an invalid descriptor or a failed initialisation
// (the partial actor freed), null when the allocation fails.
ActorObject* createActorObject(SceneCoreInterface* sceneCore, PhysicsMutex* sceneWriteLock,
                               uint32_t sceneIdentity, const ActorDescriptor& descriptor);
// The scene's release of an actor made by createActorObject.
void releaseActorObject(ActorObject* actor);

} // namespace api
} // namespace vireo::physicssdk
