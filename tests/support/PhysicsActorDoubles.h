#pragma once
// Doubles of what the object layer's actor core calls: a body core that stores every value and records
// each call, shape cores (single and compound) that keep what the actor hands them, shape objects whose
// unit-density mass properties are those of a solid box or sphere at an offset, and a scene core with its
// scene and change record that count ids, step numbers, created cores and changes.

#include "physics-sdk/api/ActorCore.h"
#include "physics-sdk/api/ActorDescriptors.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vireo::physicssdk::testing_actors {

using api::ActorObject;
using api::BodyCore;
using api::BodyCoreDescriptor;
using api::ShapeCore;
using api::ShapeCoreDescriptor;
using api::ShapeObject;

class RecordingBodyCore final : public BodyCore {
public:
    explicit RecordingBodyCore(const BodyCoreDescriptor& d)
        : created(d), position(d.position), orientation(d.orientation), massPosition(d.massFramePosition),
          massOrientation(d.massFrameOrientation), linearVelocity(d.linearVelocity),
          angularVelocity(d.angularVelocity), inverseInertia(d.inverseInertia), inverseMass(d.inverseMass),
          wakeCounter(d.wakeCounter), flags(d.flags) {}
    void destroy() override { delete this; }
    void getPosition(Vector3& out) const override { out = position; }
    void getOrientation(Quaternion& out) const override { out = orientation; }
    void setPosition(const Vector3& p) override { note("setPosition"), position = p; }
    void setOrientation(const Quaternion& q) override { note("setOrientation"), orientation = q; }
    void setPose(const Vector3& p, const Quaternion& q) override {
        note("setPose");
        position = p;
        orientation = q;
    }
    void getLinearVelocity(Vector3& out) const override { out = linearVelocity; }
    void setLinearVelocity(const Vector3& v) override { note("setLinearVelocity"), linearVelocity = v; }
    void getAngularVelocity(Vector3& out) const override { out = angularVelocity; }
    void setAngularVelocity(const Vector3& v) override { note("setAngularVelocity"), angularVelocity = v; }
    void addForceAtPoint(const Vector3&, const Vector3&, int32_t) override { note("addForceAtPoint"); }
    void addForceAndTorque(const Vector3*, const Vector3*, int32_t) override { note("addForceAndTorque"); }
    float getWakeCounter() const override { return wakeCounter; }
    void setWakeCounter(float value) override { note("setWakeCounter"), wakeCounter = value; }
    bool isSleeping() const override { return wakeCounter <= 0.0f; }
    float getInverseMass() const override { return inverseMass; }
    void setInverseMass(float value) override { note("setInverseMass"), inverseMass = value; }
    void getInverseInertia(Vector3& out) const override { out = inverseInertia; }
    void setInverseInertia(const Vector3& value) override {
        note("setInverseInertia"), inverseInertia = value;
    }
    void getMassFramePosition(Vector3& out) const override { out = massPosition; }
    void getMassFrameOrientation(Quaternion& out) const override { out = massOrientation; }
    void setMassFramePosition(const Vector3& p) override { note("setMassFramePosition"), massPosition = p; }
    void setMassFrameOrientation(const Quaternion& q) override {
        note("setMassFrameOrientation");
        massOrientation = q;
    }
    void setMassFrame(const Vector3& p, const Quaternion& q) override {
        note("setMassFrame");
        massPosition = p;
        massOrientation = q;
    }
    float getLinearDamping() const override { return created.linearDamping; }
    void setLinearDamping(float value) override { created.linearDamping = value; }
    float getAngularDamping() const override { return created.angularDamping; }
    void setAngularDamping(float value) override { created.angularDamping = value; }
    float getRestEnergyThreshold() const override { return created.restEnergyThreshold; }
    void setRestEnergyThreshold(float value) override { created.restEnergyThreshold = value; }
    uint32_t getFlags() const override { return flags; }
    void setFlags(uint32_t value) override { flags = value; }
    float getRestLinearSpeedSquared() const override { return created.restLinearSpeedSquared; }
    void setRestLinearSpeedSquared(float value) override { created.restLinearSpeedSquared = value; }
    float getRestAngularSpeedSquared() const override { return created.restAngularSpeedSquared; }
    void setRestAngularSpeedSquared(float value) override { created.restAngularSpeedSquared = value; }
    float getAngularSpeedLimitSquared() const override { return created.angularSpeedLimitSquared; }
    void setAngularSpeedLimitSquared(float value) override { created.angularSpeedLimitSquared = value; }
    uint32_t getSolverPassCount() const override { return created.solverPassCount; }
    void setSolverPassCount(uint32_t value) override { created.solverPassCount = value; }
    float getMotionThreshold() const override { return created.motionThreshold; }
    void setMotionThreshold(float value) override { created.motionThreshold = value; }
    void setKinematic(bool) override { note("setKinematic"); }
    void moveToPosition(const Vector3&) override { note("moveToPosition"); }
    void moveToOrientation(const Quaternion&) override { note("moveToOrientation"); }
    void moveToPose(const Vector3&, const Quaternion&) override { note("moveToPose"); }
    float getReportThreshold() const override { return created.reportThreshold; }
    void setReportThreshold(float value) override { created.reportThreshold = value; }
    void setBodyGroup(uint16_t group) override { created.bodyGroup = group; }
    void raiseFlags(uint32_t bits) override { flags |= bits; }

    BodyCoreDescriptor created; // the creation record; also holds the plain stored values
    Vector3 position;
    Quaternion orientation;
    Vector3 massPosition;
    Quaternion massOrientation;
    Vector3 linearVelocity;
    Vector3 angularVelocity;
    Vector3 inverseInertia;
    float inverseMass;
    float wakeCounter;
    uint32_t flags;
    std::vector<std::string> calls;

private:
    int note(const char* call) {
        calls.emplace_back(call);
        return 0;
    }
};

// Unit-density mass properties of a solid box (half extents) or sphere centred at an offset in the actor
// frame, with the tensor about the actor origin (parallel axes).
inline MassProperties solidMassAt(double mass, const double centreInertia[3], const Vector3& centre) {
    MassProperties out{};
    out.mass = mass;
    out.centreOfMass = centre;
    const double c[3] = {centre.x, centre.y, centre.z};
    const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            const double own = r == k ? centreInertia[r] : 0.0;
            out.inertia[3 * r + k] = own + mass * ((r == k ? cc : 0.0) - c[r] * c[k]);
            out.inertiaAboutCentre[3 * r + k] = own;
        }
    }
    return out;
}

class DoubleShapeObject final : public ShapeObject {
public:
    void destroy() override {
        ++*destroyedCount;
        delete this;
    }
    PhysicsShape* getInterface() override { return nullptr; }
    bool computeMassProperties(MassProperties& out) const override {
        if (!givesMass) {
            return false;
        }
        out = unitMass;
        return true;
    }
    float getMass() const override { return mass; }
    float getDensity() const override { return density; }
    void attachCore(ShapeCore* value) override { core = value; }
    void setActor(ActorObject*) override {}
    bool initFromDescriptor(const ShapeDescriptor&) override { return initSucceeds; }

    MassProperties unitMass{};
    bool givesMass = true;
    float mass = -1.0f;
    float density = 1.0f;
    bool initSucceeds = true;
    ShapeCore* core = nullptr;
    int* destroyedCount = nullptr;
};

class DoubleShapeCore final : public ShapeCore {
public:
    DoubleShapeCore(const ShapeCoreDescriptor& d, int* destroyed) : record(d), destroyedCount(destroyed) {
        if (d.kind != api::kShapeCoreCompound && d.object != nullptr) {
            objects.push_back(d.object);
        }
        if (d.compound != nullptr && d.compound->getKind() == api::kShapeCoreCompound) {
            d.compound->addMember(this);
            parent = static_cast<DoubleShapeCore*>(d.compound);
        }
    }
    ~DoubleShapeCore() override {
        if (parent != nullptr) {
            parent->dropMember(this);
        }
    }
    void destroy() override {
        ++*destroyedCount;
        delete this;
    }
    uint32_t getKind() const override { return record.kind; }
    ShapeObject* getObject() const override { return record.object; }
    ShapeObject* const* getObjectArray() const override { return objects.empty() ? nullptr : objects.data(); }
    PhysicsShape* getInterface() const override { return nullptr; }
    uint32_t getFlags() const override { return record.flags; }
    void setActorFlags(uint32_t flags) override { record.actorFlags = flags; }
    void setGroup(uint16_t group) override { record.actorGroup = group; }
    void setBodyGroup(uint16_t group) override { record.bodyGroup = group; }
    void setSharedWord(uint32_t word) override { record.sharedShapeWord = word; }
    void refresh() override { ++refreshes; }
    void markGoingWithActor() override { goingWithActor = true; }
    uint32_t getCount() const override { return static_cast<uint32_t>(members.size()); }
    ShapeCore* const* getMembers() const override { return members.empty() ? nullptr : members.data(); }
    void addMember(ShapeCore* member) override {
        members.push_back(member);
        objects.push_back(member->getObject());
        static_cast<DoubleShapeCore*>(member)->parent = this;
    }
    void dropMember(ShapeCore* member) {
        const auto at = std::find(members.begin(), members.end(), member);
        if (at != members.end()) {
            objects.erase(objects.begin() + (at - members.begin()));
            members.erase(at);
        }
    }

    ShapeCoreDescriptor record;
    std::vector<ShapeCore*> members;
    std::vector<ShapeObject*> objects;
    DoubleShapeCore* parent = nullptr;
    int refreshes = 0;
    bool goingWithActor = false;
    int* destroyedCount;
};

class RecordingChangeTracker final : public api::SceneChangeTracker {
public:
    void markActorChanged(const ActorObject*, uint32_t mask) override { marks.push_back(mask); }
    void forgetShape(const ShapeObject* shape) override { forgotten.push_back(shape); }
    std::vector<uint32_t> marks;
    std::vector<const ShapeObject*> forgotten;
};

class DoubleActorScene final : public api::ActorScene {
public:
    uint32_t allocateActorId() override {
        ++liveIds;
        return nextId++;
    }
    void freeActorId(uint32_t id) override {
        --liveIds;
        freed.push_back(id);
    }
    uint32_t getStepNumber() const override { return stepNumber; }
    api::SceneChangeTracker& getChangeTracker() override { return tracker; }

    uint32_t nextId = 7;
    int liveIds = 0;
    std::vector<uint32_t> freed;
    uint32_t stepNumber = 100;
    RecordingChangeTracker tracker;
};

class DoubleSceneCore final : public api::SceneCore {
public:
    api::ActorScene* getScene() override { return &scene; }
    uint32_t getMode() const override { return 0; }
    ShapeCore* createShapeCore(const ShapeCoreDescriptor& d) override {
        if (failShapeCores) {
            return nullptr;
        }
        shapeRecords.push_back(d);
        return new DoubleShapeCore(d, &destroyedCores);
    }
    BodyCore* createBody(const BodyCoreDescriptor& d) override {
        if (failBodies) {
            return nullptr;
        }
        lastBody = new RecordingBodyCore(d);
        return lastBody;
    }
    void useMaterial(uint16_t index) override { materials.push_back(index); }

    DoubleActorScene scene;
    std::vector<ShapeCoreDescriptor> shapeRecords;
    std::vector<uint16_t> materials;
    RecordingBodyCore* lastBody = nullptr;
    bool failShapeCores = false;
    bool failBodies = false;
    int destroyedCores = 0;
};

} // namespace vireo::physicssdk::testing_actors
