#pragma once
// Doubles of what the object layer's actor core calls, beside those of PhysicsObjectDoubles.h: a body
// core that stores every value and records each call, and a scene core with its scene and change record
// that count ids, step numbers and changes and make RecordingShapeCore shape cores (single and compound)
// filled from the records the actor core hands it, recording the box and capsule sweeps it is asked for
// (answered by a test's function) and the sweep-cache updates. The shape objects are the real primitive
// shapes.

#include "physics-sdk/objects/ActorCore.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "support/PhysicsObjectDoubles.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vireo::physicssdk::testing_actors {

using api::ActorObject;
using api::BodyCoreInterface;
using api::BodyCoreRecord;
using api::ShapeCoreRecord;

// Setters note their own name in calls and then store the value, while getters leave no trace, so
// calls reads as the ordered list of changes made to the body. Instances must come from new,
// because destroy() deletes the object.
class RecordingBodyCore final : public BodyCoreInterface {
public:
    // Pose, mass frame, velocities, mass, wake counter and flags get fields of their own, so their
    // values in created stay as they were at creation. Damping, thresholds, speed limits, solver
    // passes and body group have no such field: their setters overwrite created itself.
    explicit RecordingBodyCore(const BodyCoreRecord& d)
        : created(d), position(d.position), orientation(d.orientation), massPosition(d.massFramePosition),
          massOrientation(d.massFrameOrientation), linearVelocity(d.linearVelocity),
          angularVelocity(d.angularVelocity), inverseInertia(d.inverseInertia), inverseMass(d.inverseMass),
          wakeCounter(d.wakeCounter), flags(d.flags) {
        // Room for 256 entries up front keeps the vector from reallocating during the first 256
        // noted calls.
        calls.reserve(256);
    }
    void destroy() override { delete this; }
    void getPosition(Vector3& out) const override { out = position; }
    void getOrientation(Quaternion& out) const override { out = orientation; }
    // The comma operator runs note() first and the assignment second, which makes both one
    // statement; the other one-line setters use the same form.
    void setPosition(const Vector3& p) override { note("setPosition"), position = p; }
    void setOrientation(const Quaternion& q) override { note("setOrientation"), orientation = q; }
    // Leaves the single entry "setPose", not one for position and one for orientation, so a test
    // can tell which call the actor core chose.
    void setPose(const Vector3& p, const Quaternion& q) override {
        note("setPose");
        position = p;
        orientation = q;
    }
    void getLinearVelocity(Vector3& out) const override { out = linearVelocity; }
    void setLinearVelocity(const Vector3& v) override { note("setLinearVelocity"), linearVelocity = v; }
    void getAngularVelocity(Vector3& out) const override { out = angularVelocity; }
    void setAngularVelocity(const Vector3& v) override { note("setAngularVelocity"), angularVelocity = v; }
    // The vectors and the mode are dropped: a test can see that a force was applied, but not how
    // large, and the velocities do not change.
    void addForceAtPoint(const Vector3&, const Vector3&, int32_t) override { note("addForceAtPoint"); }
    void addForceAndTorque(const Vector3*, const Vector3*, int32_t) override { note("addForceAndTorque"); }
    float getWakeCounter() const override { return wakeCounter; }
    void setWakeCounter(float value) override { note("setWakeCounter"), wakeCounter = value; }
    // Sleep is derived from the wake counter alone. setWakeCounter(0.0f) puts the body to sleep,
    // and 0.4f makes it awake again; velocities play no part.
    bool isSleeping() const override { return wakeCounter <= 0.0f; }
    float getInverseMass() const override { return inverseMass; }
    // Stored as given, without touching the inverse inertia, so the two can disagree if a test
    // sets only one.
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
    // Noted as one call, like setPose, and not as the two separate mass frame setters.
    void setMassFrame(const Vector3& p, const Quaternion& q) override {
        note("setMassFrame");
        massPosition = p;
        massOrientation = q;
    }
    float getLinearDamping() const override { return created.linearDamping; }
    void setLinearDamping(float value) override { note("setLinearDamping"), created.linearDamping = value; }
    float getAngularDamping() const override { return created.angularDamping; }
    void setAngularDamping(float value) override {
        note("setAngularDamping"), created.angularDamping = value;
    }
    float getRestEnergyThreshold() const override { return created.restEnergyThreshold; }
    void setRestEnergyThreshold(float value) override {
        note("setRestEnergyThreshold"), created.restEnergyThreshold = value;
    }
    uint32_t getFlags() const override { return flags; }
    // Replaces the whole word, unlike raiseFlags, which adds bits. Starting from flags 1,
    // setFlags(4) leaves 4, while raiseFlags(4) leaves 5.
    void setFlags(uint32_t value) override { note("setFlags"), flags = value; }
    float getRestLinearSpeedSquared() const override { return created.restLinearSpeedSquared; }
    void setRestLinearSpeedSquared(float value) override {
        note("setRestLinearSpeedSquared"), created.restLinearSpeedSquared = value;
    }
    float getRestAngularSpeedSquared() const override { return created.restAngularSpeedSquared; }
    void setRestAngularSpeedSquared(float value) override {
        note("setRestAngularSpeedSquared"), created.restAngularSpeedSquared = value;
    }
    float getAngularSpeedLimitSquared() const override { return created.angularSpeedLimitSquared; }
    void setAngularSpeedLimitSquared(float value) override {
        note("setAngularSpeedLimitSquared"), created.angularSpeedLimitSquared = value;
    }
    uint32_t getSolverPassCount() const override { return created.solverPassCount; }
    void setSolverPassCount(uint32_t value) override {
        note("setSolverPassCount"), created.solverPassCount = value;
    }
    float getMotionThreshold() const override { return created.motionThreshold; }
    void setMotionThreshold(float value) override {
        note("setMotionThreshold"), created.motionThreshold = value;
    }
    // Sets only the kinematic member; the flags word stays as it was, so check the two separately.
    void setKinematic(bool value) override { note("setKinematic"), kinematic = value; }
    // The three move calls are noted without their target, and the stored pose stays where it was.
    void moveToPosition(const Vector3&) override { note("moveToPosition"); }
    void moveToOrientation(const Quaternion&) override { note("moveToOrientation"); }
    void moveToPose(const Vector3&, const Quaternion&) override { note("moveToPose"); }
    float getReportThreshold() const override { return created.reportThreshold; }
    void setReportThreshold(float value) override {
        note("setReportThreshold"), created.reportThreshold = value;
    }
    void setBodyGroup(uint16_t group) override { note("setBodyGroup"), created.bodyGroup = group; }
    void raiseFlags(uint32_t bits) override { note("raiseFlags"), flags |= bits; }

    BodyCoreRecord created; // the creation record; also holds the plain stored values
    Vector3 position;
    Quaternion orientation;
    Vector3 massPosition;
    Quaternion massOrientation;
    Vector3 linearVelocity;
    Vector3 angularVelocity;
    Vector3 inverseInertia;
    float inverseMass;
    float wakeCounter;
    // The current word, which starts from the creation record; created.flags keeps the starting
    // value for comparison.
    uint32_t flags;
    bool kinematic = false;
    std::vector<std::string> calls;

private:
    int note(const char* call) {
        calls.emplace_back(call);
        return 0;
    }
};

// Keeps the change masks and the forgotten shapes in two separate lists, so the order between a
// mark and a forget cannot be read back.
class RecordingChangeTracker final : public api::SceneChangeTracker {
public:
    RecordingChangeTracker() {
        marks.reserve(256);
        forgotten.reserve(64);
    }
    // Only the mask is kept, not the actor, so with several actors in a scene the marks cannot be
    // told apart by owner.
    void markActorChanged(const ActorObject*, uint32_t mask) override { marks.push_back(mask); }
    void forgetShape(const ShapeObject* shape) override { forgotten.push_back(shape); }
    std::vector<uint32_t> marks;
    // Plain pointers meant for comparison; the shape may be gone by the time a test looks at them.
    std::vector<const ShapeObject*> forgotten;
};

class DoubleActorScene final : public api::ActorScene {
public:
    // Ids count up from 7 and are not reused: after 7 and 8 are given out and 7 is freed, the next
    // one is 9.
    uint32_t allocateActorId() override {
        ++liveIds;
        return nextId++;
    }
    void freeActorId(uint32_t id) override {
        // No check that the id was given out. The counter is signed, so one free too many shows as
        // -1, and a balanced run ends at 0.
        --liveIds;
        freed.push_back(id);
    }
    // Stays at 100 until a test changes stepNumber; nothing here advances it.
    uint32_t getStepNumber() const override { return stepNumber; }
    api::SceneChangeTracker& getChangeTracker() override { return tracker; }
    PhysicsScene* getInterface() override { return interfaceScene; }
    void notifyObjectEvent(uint32_t event, void* object) override { events.push_back({event, object}); }
    // The scene's own address serves as identity, so two live scenes differ.
    const void* getDebuggerIdentity() const override { return this; }
    // Hands out the same array on each call, so what one user leaves in it is there for the next.
    GrowableArray& getTriangleIndexBuffer() override { return triangleIndices; }

    GrowableArray triangleIndices;
    struct Event {
        uint32_t code;
        void* object;
    };
    PhysicsScene* interfaceScene = nullptr;
    std::vector<Event> events;

    uint32_t nextId = 7;
    int liveIds = 0;
    std::vector<uint32_t> freed;
    uint32_t stepNumber = 100;
    RecordingChangeTracker tracker;
};

class DoubleSceneCore final : public api::SceneCoreInterface {
public:
    api::ActorScene* getScene() override { return &scene; }
    uint32_t getMode() const override { return 0; }
    const void* getCompartmentIdentity() const override { return compartmentIdentity; }
    // The callback runs before the failure switch is read, so it can still make this very creation
    // fail. A failed creation returns null and leaves no entry in shapeRecords or cores.
    ShapeCoreInterface* createShapeCore(const ShapeCoreRecord& d) override {
        if (onCreateShapeCore) {
            onCreateShapeCore();
        }
        if (failShapeCores) {
            return nullptr;
        }
        // The record is copied, but pointers inside it still lead to the caller's data.
        shapeRecords.push_back(d);
        auto core = std::make_unique<RecordingShapeCore>(d.kind);
        fillShapeCore(*core, d);
        // A shape joins a compound only when the compound is an owner-only core and the shape
        // itself is not, so owner-only cores do not nest. The compound's core must therefore exist
        // before its members are made.
        if (d.kind != kShapeOwnerOnly && d.compound != nullptr && d.compound->getKind() == kShapeOwnerOnly) {
            d.compound->addMember(core.get());
        }
        // Moving the unique_ptr does not move the core, so the pointer given to addMember above
        // stays valid.
        cores.push_back(std::move(core));
        return cores.back().get();
    }
    BodyCoreInterface* createBody(const BodyCoreRecord& d) override {
        // On failure lastBody keeps pointing at the body made before, if there was one.
        if (failBodies) {
            return nullptr;
        }
        // The caller takes ownership and must end it with destroy(). lastBody is a plain observer,
        // so read it while the body is still alive.
        lastBody = new RecordingBodyCore(d);
        return lastBody;
    }
    // Repeated indices are kept, so the list shows how often and in which order materials were
    // used.
    void useMaterial(uint16_t index) override { materials.push_back(index); }

    // Each sweep is recorded; onSweep (when set) writes its hits and answers their count.
    struct Sweep {
        // Tells which shape field counts: true means orientedBox was given and capsule is
        // default-made, false the reverse.
        bool box;
        OrientedBox orientedBox;
        Capsule capsule;
        Vector3 motion;
        uint32_t flags;
        void* userData;
        uint32_t capacity;
        // Points at the caller's own hit array, with room for capacity entries; use it during the
        // sweep, not afterwards.
        SweepHit* hits;
        SweepReport* report;
        uint32_t groupMask;
        const ActorObject* sweeping;
        void* cacheData;
    };
    uint32_t sweepBox(const OrientedBox& box, const Vector3& motion, uint32_t flags, void* userData,
                      uint32_t capacity, SweepHit* hits, SweepReport* report, uint32_t groupMask,
                      const ActorObject* sweeping, void* cacheData) override {
        sweeps.push_back({true, box, Capsule{}, motion, flags, userData, capacity, hits, report, groupMask,
                          sweeping, cacheData});
        // The sweep is recorded before the callback runs, which gets a reference to that record.
        // The callback must keep within capacity, since its count is returned unchecked, and must
        // be done with the reference before it starts another sweep, because the vector may then
        // reallocate. Without a callback the answer is 0 hits.
        return onSweep ? onSweep(sweeps.back()) : 0;
    }
    uint32_t sweepCapsule(const Capsule& capsule, const Vector3& motion, uint32_t flags, void* userData,
                          uint32_t capacity, SweepHit* hits, SweepReport* report, uint32_t groupMask,
                          const ActorObject* sweeping, void* cacheData) override {
        sweeps.push_back({false, OrientedBox{}, capsule, motion, flags, userData, capacity, hits, report,
                          groupMask, sweeping, cacheData});
        return onSweep ? onSweep(sweeps.back()) : 0;
    }
    void updateSweepCache(SweepCache* cache, const MinMaxBox& bounds) override {
        // Notes the request and leaves the cache itself untouched; the bounds are copied.
        cacheUpdates.push_back({cache, bounds});
    }
    // Group g collides with the groups of groupMasks[g] (all by default).
    uint32_t getGroupMask(uint16_t group) const override { return group < 32 ? groupMasks[group] : 0u; }

    // The cores made and not destroyed yet.
    int liveCores() const {
        int n = 0;
        for (const auto& core : cores) {
            // Destroyed cores stay in the vector and are skipped by their flag: three made and one
            // destroyed gives 2.
            n += core->destroyed ? 0 : 1;
        }
        return n;
    }

    DoubleActorScene scene;
    std::vector<ShapeCoreRecord> shapeRecords;
    std::vector<Sweep> sweeps;
    std::function<uint32_t(const Sweep&)> onSweep;
    std::vector<std::pair<SweepCache*, MinMaxBox>> cacheUpdates;
    uint32_t groupMasks[32] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                               0xFFFFFFFFu, 0xFFFFFFFFu};
    // Owns the shape cores until the scene core itself goes, so tests can still look at a core
    // after it was destroyed.
    std::vector<std::unique_ptr<RecordingShapeCore>> cores;
    std::vector<uint16_t> materials;
    RecordingBodyCore* lastBody = nullptr;
    bool failShapeCores = false;
    bool failBodies = false;
    const void* compartmentIdentity = nullptr;
    // Runs at the start of every shape-core creation (a callback from inside a shape change).
    std::function<void()> onCreateShapeCore;

private:
    // Copies the record's fields into the core so that a test, or the actor core, reads back what
    // was asked for.
    static void fillShapeCore(RecordingShapeCore& core, const ShapeCoreRecord& d) {
        core.object = d.object;
        // A record without a shape object gives a null interface instead of a dereferenced null
        // pointer.
        core.shapeInterface = d.object != nullptr ? &d.object->getShapeInterface() : nullptr;
        // One record word is split over two core words by the mask. Bits are not shifted, so flags
        // | flags2 gives d.flags again.
        core.flags = d.flags & ~kShapeFlagSecondWord;
        core.flags2 = d.flags & kShapeFlagSecondWord;
        core.group = d.group;
        core.position = d.localPosition;
        core.orientation = d.localOrientation;
        core.materialIndex = d.materialIndex;
        core.contactTolerance = d.contactTolerance;
        // The byte count comes from the core's array, so the record's filterMask must be at least
        // as large.
        std::memcpy(core.filterMask, d.filterMask, sizeof(core.filterMask));
        core.auxiliaryWord = d.auxiliaryWord;
        core.sweptMesh = d.sweptMesh;
        core.radius = d.radius;
        core.height = d.height;
        core.capsuleFlags = d.capsuleFlags;
        core.dimensions = d.dimensions;
        core.planeNormal = d.planeNormal;
        core.planeNegatedDistance = d.planeNegatedDistance;
        core.actorFlags = d.actorFlags;
        core.actorGroup = d.actorGroup;
        core.bodyGroup = d.bodyGroup;
        core.sharedWord = d.sharedShapeWord;
        core.calls.reserve(64);
    }
};

} // namespace vireo::physicssdk::testing_actors
