// The object layer's checked setters against the same changes made on Bullet's btRigidBody and
// btSphereShape (the rigid body a user of a physics library would pick), with no debugger connected:
// 100,000 calls per pass, a quarter each of a shape's pose, a material's dynamic friction, its
// restitution and a sphere's radius on our side, and of the body's world transform, friction,
// restitution and the sphere's radius on Bullet's. Ours take the scene write lock once, run their checks,
// call the core and the debugger link (which returns at once) and, for the material, refresh the scene's
// table. Both sides store into value-keeping objects; the cores here keep values as the simulation's do.
// Counters: each side's milliseconds (the thread's processor time) for the 100,000 calls from its median pass
// and ours over Bullet's (ratio_vs_bullet; the aim, ratio_vs_bullet_aim, is at most 2). What our side must do
// that Bullet's has no counterpart for is measured apart: 100,000 takes and releases of the scene write lock
// alone (lock_only_ms), and 100,000 reports to the debugger link with no debugger connected (link_only_ms),
// each setter making one (three float reports and the pose setter's connection check). The second benchmark
// does the same through the actor object of a dynamic actor: 100,000 calls per pass, a fifth each of its
// world pose, linear velocity, angular velocity, mass and linear damping, against btRigidBody's world
// transform, velocities, mass properties and damping; our body core keeps the values in the forms the actor
// stores (inverse mass, squared speeds). Our pose and velocity setters wake the body (the velocity ones when
// the new speed reaches the body's rest speed), so Bullet's side activates its body in the same cases: after
// each pose, and after a velocity whose squared length reaches the square of the body's sleeping threshold.
// Bullet has no mass-only setter: setMassProps also takes the (unchanged) inertia, a little more work than
// our one reciprocal. Its counters are the first benchmark's: every one of the 100,000 calls takes the write
// lock, and the pose setter checks the debugger connection while the other four report their values to it.

#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/public/ActorDescriptors.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr int kObjectsBenchRounds = 25000; // four calls each: kObjectsBenchCallsPerPass
constexpr int kObjectsBenchPasses = 7;

class ObjectsBenchStream final : public PhysicsOutputStream {
public:
    void report(int32_t, const char*, const char*, int32_t) override { ++reports; }
    int32_t assertionFailed(const char*, const char*, int32_t) override { return kAssertionContinue; }
    void print(const char*) override {}
    int reports = 0;
};

// A shape core keeping its values, as the simulation's does.
class ObjectsBenchShapeCore final : public ShapeCoreInterface {
public:
    int32_t kind;
    explicit ObjectsBenchShapeCore(int32_t shapeKind) : kind(shapeKind) { orientation.setIdentity(); }
    int32_t getKind() const override { return kind; }
    void getWorldBounds(MinMaxBox& out) const override { out.set(0, 0, 0, 0, 0, 0); }
    uint32_t getFlags() const override { return flags; }
    void setFlags(uint32_t v) override { flags = v; }
    uint32_t getFlags2() const override { return flags2; }
    void setFlags2(uint32_t v) override { flags2 = v; }
    void setShapeGroup(uint16_t v) override { group = v; }
    uint16_t getShapeGroup() const override { return group; }
    void getPosition(Vector3& out) const override { out = position; }
    void getOrientation(Quaternion& out) const override { out = orientation; }
    void setPosition(const Vector3& v) override { position = v; }
    void setOrientation(const Quaternion& v) override { orientation = v; }
    void setPose(const Vector3& p, const Quaternion& q) override {
        position = p;
        orientation = q;
    }
    void getWorldSphere(Sphere& out) const override { out = Sphere{position, radius}; }
    void setMaterialIndex(uint16_t v) override { material = v; }
    uint16_t getMaterialIndex() const override { return material; }
    void setContactTolerance(float v) override { tolerance = v; }
    float getContactTolerance() const override { return tolerance; }
    void setFilterMask(const uint32_t* m) override { std::memcpy(mask, m, sizeof(mask)); }
    void getFilterMask(uint32_t* out) const override { std::memcpy(out, mask, sizeof(mask)); }
    void setAuxiliaryWord(uint32_t v) override { word = v; }
    uint32_t getAuxiliaryWord() const override { return word; }
    bool raycast(const PhysicsRay&, float, uint32_t, ShapeRaycastHit&, bool) const override { return false; }
    bool testSphereOverlap(const Sphere&) const override { return false; }
    bool testBoxOverlap(const OrientedBox&) const override { return false; }
    bool testCapsuleOverlap(const Segment&, float) const override { return false; }
    bool testBoundsOverlap(const MinMaxBox&) const override { return false; }
    void setSweptMesh(SweptMeshInternal* m) override { swept = m; }
    SweptMeshInternal* getSweptMesh() const override { return swept; }
    bool isOverlapCandidate() const override { return false; }
    bool isOverlapExcluded() const override { return false; }
    uint32_t getOverlapKey() const override { return 0; }
    void setRadius(float v) override { radius = v; }
    float getRadius() const override { return radius; }
    void destroy() override {}
    ShapeObject* getObject() const override { return nullptr; }
    ShapeObject* const* getObjectArray() const override { return nullptr; }
    PhysicsShape* const* getShapeArray() const override { return nullptr; }
    void setActorFlags(uint32_t) override {}
    void setGroup(uint16_t) override {}
    void setBodyGroup(uint16_t) override {}
    void setSharedWord(uint32_t) override {}
    void refresh() override {}
    void markGoingWithActor() override {}

private:
    uint32_t flags = 0, flags2 = 0, word = 0;
    uint16_t group = 0, material = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion orientation;
    float tolerance = 0.0f, radius = 1.0f;
    uint32_t mask[4] = {0, 0, 0, 0};
    SweptMeshInternal* swept = nullptr;
};

class ObjectsBenchMaterialCore final : public MaterialCoreInterface {
public:
    MaterialDescriptor v;
    void loadDescriptor(const MaterialDescriptor& d) override { v = d; }
    void fillDescriptor(MaterialDescriptor& out) const override { out = v; }
    void writeDynamicCoefficient(float x) override { v.dynamicFriction = x; }
    float readDynamicCoefficient() const override { return v.dynamicFriction; }
    void writeStaticCoefficient(float x) override { v.staticFriction = x; }
    float readStaticCoefficient() const override { return v.staticFriction; }
    void writeRestitution(float x) override { v.restitution = x; }
    float readRestitution() const override { return v.restitution; }
    void writeDirectionalDynamicCoefficient(float x) override { v.dynamicFrictionAlongDirection = x; }
    float readDirectionalDynamicCoefficient() const override { return v.dynamicFrictionAlongDirection; }
    void writeDirectionalStaticCoefficient(float x) override { v.staticFrictionAlongDirection = x; }
    float readDirectionalStaticCoefficient() const override { return v.staticFrictionAlongDirection; }
    void writeFrictionDirection(const Vector3& x) override { v.frictionDirection = x; }
    void readFrictionDirection(Vector3& out) const override { out = v.frictionDirection; }
    void writeMaterialFlags(uint32_t x) override { v.materialFlags = x; }
    uint32_t readMaterialFlags() const override { return v.materialFlags; }
    void writeFrictionMixMode(int32_t x) override { v.frictionMixMode = x; }
    int32_t readFrictionMixMode() const override { return v.frictionMixMode; }
    void writeRestitutionMixMode(int32_t x) override { v.restitutionMixMode = x; }
    int32_t readRestitutionMixMode() const override { return v.restitutionMixMode; }
    void setOwner(PhysicsMaterialObject*) override {}
};

class ObjectsBenchScene final : public MaterialScene {
public:
    PhysicsMutex lock;
    MaterialDescriptor table[4];
    PhysicsMutex* getWriteLock() override { return &lock; }
    uint32_t getIdentity() const override { return 1; }
    void storeMaterialValues(uint16_t index, const MaterialDescriptor& values) override {
        table[index & 3] = values;
    }
};

class ObjectsBenchOwner final : public ShapeOwnerActor {
public:
    PhysicsActor* getActorInterface() override { return nullptr; }
    const void* getDebuggerIdentity() const override { return this; }
    bool hasBody() const override { return true; }
    void getOwnerGlobalPose(Matrix3x4& out) const override { out.initOptionalIdentity(1); }
    void markActorChanged(uint32_t mask) override { changes |= mask; }
    GrowableArray& getTriangleIndexBuffer() override { return triangleIndices; }
    uint32_t changes = 0;
    GrowableArray triangleIndices;
};

// A body core keeping its values, as the simulation's does.
class ObjectsBenchBodyCore final : public api::BodyCoreInterface {
public:
    explicit ObjectsBenchBodyCore(const api::BodyCoreRecord& r) : v(r) {}
    void destroy() override { delete this; }
    void getPosition(Vector3& out) const override { out = v.position; }
    void getOrientation(Quaternion& out) const override { out = v.orientation; }
    void setPosition(const Vector3& p) override { v.position = p; }
    void setOrientation(const Quaternion& q) override { v.orientation = q; }
    void setPose(const Vector3& p, const Quaternion& q) override {
        v.position = p;
        v.orientation = q;
    }
    void getLinearVelocity(Vector3& out) const override { out = v.linearVelocity; }
    void setLinearVelocity(const Vector3& x) override { v.linearVelocity = x; }
    void getAngularVelocity(Vector3& out) const override { out = v.angularVelocity; }
    void setAngularVelocity(const Vector3& x) override { v.angularVelocity = x; }
    void addForceAtPoint(const Vector3&, const Vector3&, int32_t) override {}
    void addForceAndTorque(const Vector3*, const Vector3*, int32_t) override {}
    float getWakeCounter() const override { return v.wakeCounter; }
    void setWakeCounter(float x) override { v.wakeCounter = x; }
    bool isSleeping() const override { return v.wakeCounter <= 0.0f; }
    float getInverseMass() const override { return v.inverseMass; }
    void setInverseMass(float x) override { v.inverseMass = x; }
    void getInverseInertia(Vector3& out) const override { out = v.inverseInertia; }
    void setInverseInertia(const Vector3& x) override { v.inverseInertia = x; }
    void getMassFramePosition(Vector3& out) const override { out = v.massFramePosition; }
    void getMassFrameOrientation(Quaternion& out) const override { out = v.massFrameOrientation; }
    void setMassFramePosition(const Vector3& x) override { v.massFramePosition = x; }
    void setMassFrameOrientation(const Quaternion& x) override { v.massFrameOrientation = x; }
    void setMassFrame(const Vector3& p, const Quaternion& q) override {
        v.massFramePosition = p;
        v.massFrameOrientation = q;
    }
    float getLinearDamping() const override { return v.linearDamping; }
    void setLinearDamping(float x) override { v.linearDamping = x; }
    float getAngularDamping() const override { return v.angularDamping; }
    void setAngularDamping(float x) override { v.angularDamping = x; }
    float getRestEnergyThreshold() const override { return v.restEnergyThreshold; }
    void setRestEnergyThreshold(float x) override { v.restEnergyThreshold = x; }
    uint32_t getFlags() const override { return v.flags; }
    void setFlags(uint32_t x) override { v.flags = x; }
    float getRestLinearSpeedSquared() const override { return v.restLinearSpeedSquared; }
    void setRestLinearSpeedSquared(float x) override { v.restLinearSpeedSquared = x; }
    float getRestAngularSpeedSquared() const override { return v.restAngularSpeedSquared; }
    void setRestAngularSpeedSquared(float x) override { v.restAngularSpeedSquared = x; }
    float getAngularSpeedLimitSquared() const override { return v.angularSpeedLimitSquared; }
    void setAngularSpeedLimitSquared(float x) override { v.angularSpeedLimitSquared = x; }
    uint32_t getSolverPassCount() const override { return v.solverPassCount; }
    void setSolverPassCount(uint32_t x) override { v.solverPassCount = x; }
    float getMotionThreshold() const override { return v.motionThreshold; }
    void setMotionThreshold(float x) override { v.motionThreshold = x; }
    void setKinematic(bool) override {}
    void moveToPosition(const Vector3&) override {}
    void moveToOrientation(const Quaternion&) override {}
    void moveToPose(const Vector3&, const Quaternion&) override {}
    float getReportThreshold() const override { return v.reportThreshold; }
    void setReportThreshold(float x) override { v.reportThreshold = x; }
    void setBodyGroup(uint16_t x) override { v.bodyGroup = x; }
    void raiseFlags(uint32_t bits) override { v.flags |= bits; }

    api::BodyCoreRecord v;
};

// The actor's scene and scene core: ids, the step number, a change record that keeps the last mask.
class ObjectsBenchActorScene final : public api::ActorScene,
                                     public api::SceneChangeTracker,
                                     public api::SceneCoreInterface {
public:
    uint32_t allocateActorId() override { return 1; }
    void freeActorId(uint32_t) override {}
    uint32_t getStepNumber() const override { return 10; }
    api::SceneChangeTracker& getChangeTracker() override { return *this; }
    PhysicsScene* getInterface() override { return nullptr; }
    void notifyObjectEvent(uint32_t, void*) override {}
    const void* getDebuggerIdentity() const override { return this; }
    GrowableArray& getTriangleIndexBuffer() override { return triangleIndices; }
    GrowableArray triangleIndices;
    void markActorChanged(const api::ActorObject*, uint32_t mask) override { changes |= mask; }
    void forgetShape(const ShapeObject*) override {}
    api::ActorScene* getScene() override { return this; }
    uint32_t getMode() const override { return 0; }
    const void* getCompartmentIdentity() const override { return nullptr; }
    ShapeCoreInterface* createShapeCore(const api::ShapeCoreRecord&) override { return nullptr; }
    api::BodyCoreInterface* createBody(const api::BodyCoreRecord& record) override {
        return new ObjectsBenchBodyCore(record);
    }
    void useMaterial(uint16_t) override {}
    uint32_t sweepBox(const OrientedBox&, const Vector3&, uint32_t, void*, uint32_t, SweepHit*, SweepReport*,
                      uint32_t, const api::ActorObject*, void*) override {
        return 0;
    }
    uint32_t sweepCapsule(const Capsule&, const Vector3&, uint32_t, void*, uint32_t, SweepHit*, SweepReport*,
                          uint32_t, const api::ActorObject*, void*) override {
        return 0;
    }
    void updateSweepCache(SweepCache*, const MinMaxBox&) override {}
    uint32_t getGroupMask(uint16_t) const override { return 0xFFFFFFFFu; }
    uint32_t changes = 0;
};

struct ObjectsBenchInputs {
    std::vector<Matrix3x4> poses;
    std::vector<float> values;
};

ObjectsBenchInputs objectsBenchInputs() {
    ObjectsBenchInputs inputs;
    inputs.poses.resize(kObjectsBenchRounds);
    inputs.values.resize(kObjectsBenchRounds);
    for (int i = 0; i < kObjectsBenchRounds; ++i) {
        const float angle = 0.001f * static_cast<float>(i);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        inputs.poses[i].rotation.setElements(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
        inputs.poses[i].translation.set(angle, 2.0f * angle, -angle);
        inputs.values[i] = 0.25f + 0.5f * static_cast<float>(i % 100) / 100.0f;
    }
    return inputs;
}

// The calling thread's processor time in seconds. A pass takes about 2 ms, and on a shared machine a
// processor given to another process for part of a pass would count in a wall-clock time; the thread's own
// time counts only what it ran.
double objectsBenchNow() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double objectsBenchSeconds(double start) {
    return objectsBenchNow() - start;
}

double objectsBenchMedian(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

constexpr double kObjectsBenchRatioAim = 2.0;
constexpr int kObjectsBenchCallsPerPass = 100000;

// The parts of our side that Bullet's has none of, each as many times as a pass makes calls: the scene
// write lock taken and released, and a float reported to the debugger link with no debugger connected.
struct ObjectsBenchShares {
    std::vector<double> locks;
    std::vector<double> links;

    void measure(PhysicsMutex& lock, const void* identity) {
        double start = objectsBenchNow();
        for (int i = 0; i < kObjectsBenchCallsPerPass; ++i) {
            benchmark::DoNotOptimize(lock.tryLockForWrite());
            lock.unlock();
        }
        locks.push_back(objectsBenchSeconds(start));
        const float value = 0.5f;
        start = objectsBenchNow();
        for (int i = 0; i < kObjectsBenchCallsPerPass; ++i) {
            objectDebuggerLink()->sendFloat(&value, identity, false, "value", 1);
        }
        links.push_back(objectsBenchSeconds(start));
    }
    void report(benchmark::State& state) const {
        state.counters["lock_only_ms"] = objectsBenchMedian(locks) * 1000.0;
        state.counters["link_only_ms"] = objectsBenchMedian(links) * 1000.0;
    }
};

// The passes, with every object made and gone while the services live.
void runObjectsBenchPasses(benchmark::State& state, const ObjectsBenchStream& stream) {
    const ObjectsBenchInputs inputs = objectsBenchInputs();
    ObjectsBenchScene scene;
    ObjectsBenchOwner owner;
    ObjectsBenchShapeCore boxCore(kShapeBox);
    ObjectsBenchShapeCore sphereCore(kShapeSphere);
    ObjectsBenchMaterialCore materialCore;
    PhysicsShape* box = createPrimitiveShape(BoxShapeDescriptor(), &boxCore, &owner);
    auto* sphere =
        static_cast<PhysicsSphereShape*>(createPrimitiveShape(SphereShapeDescriptor(), &sphereCore, &owner));
    for (PhysicsShape* shape : {box, static_cast<PhysicsShape*>(sphere)}) {
        shapeObjectOf(shape)->setSceneWriteLock(&scene.lock);
    }
    MaterialObjectImpl* material = createMaterialObject(&materialCore, 1, &scene);

    btSphereShape bulletSphere(1.0f);
    btRigidBody body(1.0f, nullptr, &bulletSphere);

    std::vector<double> ours;
    std::vector<double> bullets;
    ObjectsBenchShares shares;
    for (auto _ : state) {
        for (int pass = 0; pass < kObjectsBenchPasses; ++pass) {
            double start = objectsBenchNow();
            for (int i = 0; i < kObjectsBenchRounds; ++i) {
                box->setLocalPose(inputs.poses[i]);
                material->setDynamicFriction(inputs.values[i]);
                material->setRestitution(inputs.values[i]);
                sphere->setRadius(inputs.values[i]);
            }
            ours.push_back(objectsBenchSeconds(start));
            benchmark::DoNotOptimize(materialCore.v);
            start = objectsBenchNow();
            for (int i = 0; i < kObjectsBenchRounds; ++i) {
                const Matrix3x4& p = inputs.poses[i];
                const btMatrix3x3 basis(p.rotation.m[0], p.rotation.m[1], p.rotation.m[2], p.rotation.m[3],
                                        p.rotation.m[4], p.rotation.m[5], p.rotation.m[6], p.rotation.m[7],
                                        p.rotation.m[8]);
                body.setWorldTransform(
                    btTransform(basis, btVector3(p.translation.x, p.translation.y, p.translation.z)));
                body.setFriction(inputs.values[i]);
                body.setRestitution(inputs.values[i]);
                bulletSphere.setUnscaledRadius(inputs.values[i]);
            }
            bullets.push_back(objectsBenchSeconds(start));
            benchmark::DoNotOptimize(body.getFriction());
            shares.measure(scene.lock, material);
        }
    }
    // Both sides hold the last values.
    if (sphere->getRadius() != bulletSphere.getRadius() ||
        material->getDynamicFriction() != body.getFriction() || stream.reports != 0) {
        state.SkipWithError("the two sides disagree");
    }
    const double ourSeconds = objectsBenchMedian(ours);
    const double bulletSeconds = objectsBenchMedian(bullets);
    state.counters["ours_ms"] = ourSeconds * 1000.0;
    state.counters["bullet_ms"] = bulletSeconds * 1000.0;
    state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
    state.counters["ratio_vs_bullet_aim"] = kObjectsBenchRatioAim;
    shares.report(state);
    destroyMaterialObject(material);
    releasePrimitiveShape(box);
    releasePrimitiveShape(sphere);
}

constexpr int kActorBenchRounds = 20000; // five calls each: kObjectsBenchCallsPerPass

// The actor passes, with the actor made and gone while the services live.
void runActorBenchPasses(benchmark::State& state, const ObjectsBenchStream& stream) {
    const ObjectsBenchInputs inputs = objectsBenchInputs();
    ObjectsBenchActorScene scene;
    PhysicsMutex lock;
    BodyDescriptor bodyDescriptor;
    bodyDescriptor.mass = 1.0f;
    bodyDescriptor.principalInertia.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor descriptor;
    descriptor.body = &bodyDescriptor;
    api::ActorObject* actor = api::createActorObject(&scene, &lock, 1, descriptor);
    if (actor == nullptr) {
        state.SkipWithError("the actor cannot be created");
        return;
    }
    btSphereShape bulletSphere(1.0f);
    btRigidBody body(1.0f, nullptr, &bulletSphere);
    const btVector3 bulletInertia(1.0f, 1.0f, 1.0f);
    // Both bodies wake at the same speeds. Bullet keeps its sleeping thresholds as speeds and ours keeps
    // their squares, so both compare squares.
    body.setSleepingThresholds(actor->getRestLinearSpeed(), actor->getRestAngularSpeed());
    const btScalar bulletLinearRest = body.getLinearSleepingThreshold() * body.getLinearSleepingThreshold();
    const btScalar bulletAngularRest =
        body.getAngularSleepingThreshold() * body.getAngularSleepingThreshold();

    std::vector<double> ours;
    std::vector<double> bullets;
    ObjectsBenchShares shares;
    for (auto _ : state) {
        for (int pass = 0; pass < kObjectsBenchPasses; ++pass) {
            double start = objectsBenchNow();
            for (int i = 0; i < kActorBenchRounds; ++i) {
                const Matrix3x4& p = inputs.poses[i];
                const float value = inputs.values[i];
                actor->setWorldPose(p);
                actor->setLinearVelocity(p.translation);
                actor->setAngularVelocity(Vector3{value, 0.0f, value});
                actor->setMass(1.0f + value);
                actor->setLinearDamping(value);
            }
            ours.push_back(objectsBenchSeconds(start));
            start = objectsBenchNow();
            for (int i = 0; i < kActorBenchRounds; ++i) {
                const Matrix3x4& p = inputs.poses[i];
                const float value = inputs.values[i];
                const btMatrix3x3 basis(p.rotation.m[0], p.rotation.m[1], p.rotation.m[2], p.rotation.m[3],
                                        p.rotation.m[4], p.rotation.m[5], p.rotation.m[6], p.rotation.m[7],
                                        p.rotation.m[8]);
                const btVector3 linear(p.translation.x, p.translation.y, p.translation.z);
                body.setWorldTransform(btTransform(basis, linear));
                body.activate();
                body.setLinearVelocity(linear);
                if (linear.length2() >= bulletLinearRest) {
                    body.activate();
                }
                const btVector3 angular(value, 0.0f, value);
                body.setAngularVelocity(angular);
                if (angular.length2() >= bulletAngularRest) {
                    body.activate();
                }
                body.setMassProps(1.0f + value, bulletInertia);
                body.setDamping(value, body.getAngularDamping());
            }
            bullets.push_back(objectsBenchSeconds(start));
            benchmark::DoNotOptimize(body.getLinearDamping());
            shares.measure(lock, actor);
        }
    }
    // Both sides hold the last values.
    Vector3 velocity;
    actor->getLinearVelocity(velocity);
    if (actor->getLinearDamping() != body.getLinearDamping() || velocity.x != body.getLinearVelocity().x() ||
        std::fabs(actor->getMass() * body.getInvMass() - 1.0f) > 1e-5f || stream.reports != 0) {
        state.SkipWithError("the two sides disagree");
    }
    const double ourSeconds = objectsBenchMedian(ours);
    const double bulletSeconds = objectsBenchMedian(bullets);
    state.counters["ours_ms"] = ourSeconds * 1000.0;
    state.counters["bullet_ms"] = bulletSeconds * 1000.0;
    state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
    state.counters["ratio_vs_bullet_aim"] = kObjectsBenchRatioAim;
    shares.report(state);
    api::releaseActorObject(actor);
}

void BM_ActorSettersAgainstBulletsRigidBody(benchmark::State& state) {
    ObjectsBenchStream stream;
    int32_t code = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &stream, nullptr, &code);
    if (services == nullptr) {
        state.SkipWithError("no physics services");
        return;
    }
    runActorBenchPasses(state, stream);
    services->release();
}

void BM_CheckedSettersAgainstBulletsRigidBody(benchmark::State& state) {
    ObjectsBenchStream stream;
    int32_t code = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &stream, nullptr, &code);
    if (services == nullptr) {
        state.SkipWithError("no physics services");
        return;
    }
    runObjectsBenchPasses(state, stream);
    services->release();
}

} // namespace
} // namespace vireo::physicssdk

BENCHMARK(vireo::physicssdk::BM_CheckedSettersAgainstBulletsRigidBody)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(vireo::physicssdk::BM_ActorSettersAgainstBulletsRigidBody)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
