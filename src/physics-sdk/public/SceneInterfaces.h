#pragma once
// What the foundation's creation, cooking and character-controller code and the scene's simulation thread
// use of the SDK's scenes, actors, shapes and sweep queries: interfaces only, implemented by the layers
// that build those objects.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ShapeSweep.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "physics-sdk/simulation/SceneQueryBatch.h"

#include <cstdint>

namespace vireo::physicssdk {

class ClothDescriptor;
class PhysicsCloth;
class PhysicsContactReport;
class PhysicsJoint;
class PhysicsTriggerReport;
class SdkRoot;
struct JointDescriptor;
namespace api {
class BodyCoreInterface;
}

// A ray query's max distance must exceed this, else the query is refused with code 1.
inline constexpr float kSceneRaycastMinDistance = 0.0f;
// The flag bit that marks a shape pair's record in getPairFlagArray (an actor pair's has it clear).
inline constexpr uint32_t kScenePairFlagShapePair = 0x80000000u;
// The plane count above which overlapPlanesShapes warns (206) before it runs.
inline constexpr uint32_t kSceneOverlapPlaneWarningCount = 32;

// Status bits of PhysicsScene::pollStepStatus and completeStep.
inline constexpr uint32_t kStepStatusFinished = 0x1;  // the whole step has finished
inline constexpr uint32_t kStepStatusRigidDone = 0x2; // the rigid-body part has been run

// Body flags of an actor moved only through PhysicsActor::moveToPosition.
inline constexpr uint32_t kBodyFlagsKinematicMover = 0x980;
// Pair flags bit: the two shapes never collide.
inline constexpr uint32_t kPairFlagNeverCollide = 1;
// Shape-type filters of PhysicsScene::overlapBoxShapes.
inline constexpr uint32_t kShapeFilterStatic = 1;
inline constexpr uint32_t kShapeFilterDynamic = 2;
inline constexpr uint32_t kShapeFilterAll = 3;

// ---- linear sweeps ----

// Sweep flags: the shapes of static and of dynamic actors are swept against; a flag actors do not support
// (warning 206); every hit rather than the closest.
inline constexpr uint32_t kSweepStatics = 0x1;
inline constexpr uint32_t kSweepDynamics = 0x2;
inline constexpr uint32_t kSweepUnsupportedForActors = 0x4;
inline constexpr uint32_t kSweepAllHits = 0x8;

// Takes a sweep's hits in place of the hit array.
class SweepReport {
public:
    virtual ~SweepReport() = default;
    virtual void onHit(const SweepHit& hit) = 0;
};

// What a scene keeps of the neighbourhood of repeated sweeps: the scene refills it when the swept bounds
// leave it, and its sweeps then read its data.
class SweepCache {
public:
    virtual ~SweepCache() = default;
    virtual bool needsUpdate(const MinMaxBox& sweptBounds) const = 0;
    virtual void* data() = 0;
};

// The actor and body descriptors (ActorDescriptors.h).
struct BodyDescriptor;
struct ActorDescriptor;

class PhysicsScene;
class SceneCompartment;
struct CompartmentDescriptor;
class PhysicsMaterialObject;
class PhysicsLinkObject;
class PhysicsSpringDamper;
struct LinkObjectDescriptor;
struct SpringDamperDescriptor;
struct MaterialDescriptor;
struct SceneDescriptor;

// The SDK's rigid object as the application sees it: a pose, shapes and, for a dynamic actor, a body.
// Setters are checked operations under the scene write lock; getters take no lock. The body operations on
// a static actor refuse (code 1) or answer a neutral value.
class PhysicsActor {
public:
    virtual ~PhysicsActor() = default;
    virtual PhysicsScene* getScene() const = 0;
    virtual void writeDescriptor(ActorDescriptor& out) const = 0;
    virtual void setName(const char* name) = 0;
    virtual const char* getName() const = 0;
    virtual void setWorldPose(const Matrix3x4& pose) = 0;
    virtual void setWorldPosition(const Vector3& position) = 0;
    virtual void setWorldOrientation(const Matrix3x3& orientation) = 0;
    virtual void setWorldOrientationQuat(const Quaternion& orientation) = 0;
    virtual Matrix3x4& getWorldPose(Matrix3x4& out) const = 0;
    virtual Vector3& getWorldPosition(Vector3& out) const = 0;
    virtual Matrix3x3& getWorldOrientation(Matrix3x3& out) const = 0;
    virtual Quaternion& getWorldOrientationQuat(Quaternion& out) const = 0;
    virtual void moveToPose(const Matrix3x4& pose) = 0;
    virtual void moveToPosition(const Vector3& position) = 0;
    virtual void moveToOrientation(const Matrix3x3& orientation) = 0;
    virtual void moveToOrientationQuat(const Quaternion& orientation) = 0;
    virtual PhysicsShape* createShape(const ShapeDescriptor& descriptor) = 0;
    virtual void releaseShape(PhysicsShape& shape) = 0;
    virtual uint32_t getShapeCount() const = 0;
    virtual PhysicsShape* const* getShapes() const = 0;
    virtual void setActorGroup(uint16_t group) = 0;
    virtual uint16_t getActorGroup() const = 0;
    virtual void setBodyGroup(uint16_t group) = 0;
    virtual uint16_t getBodyGroup() const = 0;
    virtual void setActorFlag(uint32_t flags) = 0;
    virtual void unsetActorFlag(uint32_t flags) = 0;
    virtual bool testActorFlag(uint32_t flag) const = 0;
    virtual void refreshShapes() = 0;
    virtual bool isDynamic() const = 0;
    virtual void setCentreOfMassFrame(const Matrix3x4& pose) = 0;
    virtual void setCentreOfMassLocalPosition(const Vector3& position) = 0;
    virtual void setCentreOfMassLocalOrientation(const Matrix3x3& orientation) = 0;
    virtual void setCentreOfMassFromWorldPose(const Matrix3x4& pose) = 0;
    virtual void setCentreOfMassFromWorldPosition(const Vector3& position) = 0;
    virtual void setCentreOfMassFromWorldOrientation(const Matrix3x3& orientation) = 0;
    virtual void setCentreOfMassWorldPose(const Matrix3x4& pose) = 0;
    virtual void setCentreOfMassWorldPosition(const Vector3& position) = 0;
    virtual void setCentreOfMassWorldOrientation(const Matrix3x3& orientation) = 0;
    virtual Matrix3x4& getCentreOfMassFrame(Matrix3x4& out) const = 0;
    virtual Vector3& getCentreOfMassLocalPosition(Vector3& out) const = 0;
    virtual Matrix3x3& getCentreOfMassLocalOrientation(Matrix3x3& out) const = 0;
    virtual Matrix3x4& getCentreOfMassWorldPose(Matrix3x4& out) const = 0;
    virtual Vector3& getCentreOfMassWorldPosition(Vector3& out) const = 0;
    virtual Matrix3x3& getCentreOfMassWorldOrientation(Matrix3x3& out) const = 0;
    virtual void setMass(float mass) = 0;
    virtual float getMass() const = 0;
    virtual void setPrincipalInertia(const Vector3& inertia) = 0;
    virtual Vector3& getPrincipalInertia(Vector3& out) const = 0;
    virtual Matrix3x3& getWorldInertiaMatrix(Matrix3x3& out) const = 0;
    virtual Matrix3x3& getWorldInertiaMatrixInverse(Matrix3x3& out) const = 0;
    virtual bool computeMassFromShapes(float density, float totalMass) = 0;
    // The actor's shapes swept along motion (unlocked): the closest hit, or with kSweepAllHits every hit
    // up to capacity; to the report object when one is given. Answers the number of hits written.
    virtual uint32_t sweepLinear(const Vector3& motion, uint32_t flags, void* userData, uint32_t capacity,
                                 SweepHit* hits, SweepReport* report, SweepCache* cache) = 0;
    virtual void setLinearDamping(float damping) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float damping) = 0;
    virtual float getAngularDamping() const = 0;
    virtual void setLinearVelocity(const Vector3& velocity) = 0;
    virtual void setAngularVelocity(const Vector3& velocity) = 0;
    virtual Vector3& getLinearVelocity(Vector3& out) const = 0;
    virtual Vector3& getAngularVelocity(Vector3& out) const = 0;
    virtual void setAngularSpeedLimit(float limit) = 0;
    virtual float getAngularSpeedLimit() const = 0;
    virtual void setMotionThreshold(float threshold) = 0;
    virtual float getMotionThreshold() const = 0;
    virtual void setLinearMomentum(const Vector3& momentum) = 0;
    virtual void setAngularMomentum(const Vector3& momentum) = 0;
    virtual Vector3& getLinearMomentum(Vector3& out) const = 0;
    virtual Vector3& getAngularMomentum(Vector3& out) const = 0;
    virtual void addForceAtPoint(const Vector3& force, const Vector3& point, int32_t mode, bool wake) = 0;
    virtual void addForceAtLocalPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                         bool wake) = 0;
    virtual void addLocalForceAtPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                         bool wake) = 0;
    virtual void addLocalForceAtLocalPosition(const Vector3& force, const Vector3& point, int32_t mode,
                                              bool wake) = 0;
    virtual void addForce(const Vector3& force, int32_t mode, bool wake) = 0;
    virtual void addLocalForce(const Vector3& force, int32_t mode, bool wake) = 0;
    virtual void addTorque(const Vector3& torque, int32_t mode, bool wake) = 0;
    virtual void addLocalTorque(const Vector3& torque, int32_t mode, bool wake) = 0;
    virtual float kineticEnergy() const = 0;
    virtual Vector3& getVelocityAtPoint(Vector3& out, const Vector3& point) const = 0;
    virtual Vector3& getVelocityAtBodyPoint(Vector3& out, const Vector3& point) const = 0;
    virtual bool isSleeping() const = 0;
    virtual float getRestLinearSpeed() const = 0;
    virtual void setRestLinearSpeed(float speed) = 0;
    virtual float getRestAngularSpeed() const = 0;
    virtual void setRestAngularSpeed(float speed) = 0;
    virtual float getRestEnergyThreshold() const = 0;
    virtual void setRestEnergyThreshold(float threshold) = 0;
    virtual void wakeUp(float wakeCounter) = 0;
    virtual void forceSleep() = 0;
    virtual void setBodyFlag(uint32_t flags) = 0;
    virtual void unsetBodyFlag(uint32_t flags) = 0;
    virtual bool testBodyFlag(uint32_t flag) const = 0;
    virtual bool saveBodyToDescriptor(BodyDescriptor& out) const = 0;
    virtual void setSolverPassCount(uint32_t count) = 0;
    virtual uint32_t getSolverPassCount() const = 0;
    virtual void setReportThreshold(float threshold) = 0;
    virtual float getReportThreshold() const = 0;
    virtual void setSharedShapeWord(uint32_t word) = 0;
    virtual uint32_t getSharedShapeWord() const = 0;
    virtual void setAuxiliaryWord(uint16_t word) = 0;
    virtual uint16_t getAuxiliaryWord() const = 0;

    void* userData = nullptr;

    // ---- what the joints connecting the actor reach of its actor core (neutral without one) ----
    // The body core the joint cores take: null for a static actor.
    virtual api::BodyCoreInterface* getBodyCore() const { return nullptr; }
    // The actor core's automatic wake-up: nothing without a body or while the actor was put to sleep in
    // the current step.
    virtual void wakeCoreUp() {}
};

// The notification interface of a scene's descriptor (stepNotifier), delivered on the thread that
// completes the step. The actor lists hold each actor once, in ascending address order.
class SceneStepNotifier {
public:
    virtual ~SceneStepNotifier() = default;
    // True: the joint is released.
    virtual bool jointBroken(float breakingImpulse, PhysicsJoint* joint) = 0;
    virtual void actorsWoke(PhysicsActor* const* actors, uint32_t count) = 0;
    virtual void actorsSlept(PhysicsActor* const* actors, uint32_t count) = 0;
};

// The weights of a pair of collision groups: the accepted values are (kGroupPairWeight, kGroupPairWeight),
// (kGroupPairWeight, 0) and (0, kGroupPairWeight); an invalid group pair reads as (1, 1).
inline constexpr float kGroupPairWeight = 1.0f;
struct GroupPairWeights {
    float first;
    float second;
};
// The scene's statistics record: 20 words, the scene core's counters in words 0-9 and 14-17, the scene's
// actor counts and maxima in words 10-13 and its joint count and maximum in words 18-19.
struct SceneStatisticsRecord {
    uint32_t words[20];
};
struct SceneCapacities;

class PhysicsScene {
public:
    virtual ~PhysicsScene() = default;
    // ---- settings: every setter takes the scene write lock without waiting (code 2, nothing changed, while
    // another thread holds it); getters take no lock. A scene that is never stepped answers neutrally. ----
    // The descriptor with the current settings; true.
    virtual bool copyDescriptor(SceneDescriptor&) const { return false; }
    virtual void setGravity(const Vector3&) {}
    virtual void getGravity(Vector3&) const {}
    // Code 1, nothing stored, for method 2, a step that is not finite and above 0 or a count below 1.
    virtual void setStepTiming(float, int32_t, int32_t) {}
    // The stored timing and, when subStepCount is not null, the sub-steps of the last step.
    virtual void getStepTiming(float&, uint32_t&, int32_t&, uint32_t*) const {}
    // Actor pair flags (any 32-bit value) between the two actors' scene core actors: code 1, nothing
    // changed, for the same actor twice, an actor without one or actors of different scenes.
    virtual void setActorPairFlags(PhysicsActor*, PhysicsActor*, uint32_t) {}
    // 0 with code 1 for the same actor twice or actors of different scenes; 0 without a report when
    // either actor has no scene core actor.
    virtual uint32_t getActorPairFlags(PhysicsActor*, PhysicsActor*) const { return 0; }
    // Shape pair flags are 0 or 1: code 1, nothing changed, for 2 and above, the same shape twice, a
    // shape without a scene core shape or shapes of different scenes. The getter answers 0 on error.
    virtual void setShapePairFlags(PhysicsShape*, PhysicsShape*, uint32_t) {}
    virtual uint32_t getShapePairFlags(PhysicsShape*, PhysicsShape*) const { return 0; }
    virtual void setStepNotifier(SceneStepNotifier*) {}
    virtual SceneStepNotifier* getStepNotifier() const { return nullptr; }
    // The report objects of triggers and contacts (SceneReports.h), called inside completeStep; null
    // clears. The scene does not own them. The joint-break report is the step notifier.
    virtual void setTriggerReport(PhysicsTriggerReport*) {}
    virtual PhysicsTriggerReport* getTriggerReport() const { return nullptr; }
    virtual void setContactReport(PhysicsContactReport*) {}
    virtual PhysicsContactReport* getContactReport() const { return nullptr; }
    void setJointBreakReport(SceneStepNotifier* report) { setStepNotifier(report); }
    SceneStepNotifier* getJointBreakReport() const { return getStepNotifier(); }
    // The shape-event, pair-event and third low-level interfaces: stored in the descriptor and handed to the
    // scene core as given (null clears).
    virtual void setShapeEventInterface(void*) {}
    virtual void* getShapeEventInterface() const { return nullptr; }
    virtual void setPairEventInterface(void*) {}
    virtual void* getPairEventInterface() const { return nullptr; }
    virtual void setLowLevelInterfaceC(void*) {}
    virtual void* getLowLevelInterfaceC() const { return nullptr; }
    // Groups above 31 are refused with code 1 (the getter answers false).
    virtual void setGroupCollision(uint16_t, uint16_t, bool) {}
    virtual bool getGroupCollision(uint16_t, uint16_t) const { return false; }
    // Groups above 31, equal groups or weights other than the accepted pairs: code 1.
    virtual void setGroupPairWeights(uint16_t, uint16_t, const GroupPairWeights&) {}
    virtual void getGroupPairWeights(GroupPairWeights& out, uint16_t, uint16_t) const { out = {1.0f, 1.0f}; }
    // Group 0xFFFF: code 1. Flags with bit 0 set are reported with code 1 and still applied.
    virtual void setActorGroupPairFlags(uint16_t, uint16_t, uint32_t) {}
    virtual uint32_t getActorGroupPairFlags(uint16_t, uint16_t) const { return 0; }
    // The pairs with explicit flags, and their records (shapes or actors of this interface; a shape pair's
    // flags carry kScenePairFlagShapePair); a null array or a capacity of 0 gets nothing.
    virtual uint32_t getPairFlagCount() const { return 0; }
    virtual uint32_t getPairFlagArray(PairFlagRecord*, uint32_t) const { return 0; }
    // The group pairs with flags from the cursor on (advanced past those written).
    virtual uint32_t getActorGroupPairFlagArray(PairFlagEntry*, uint32_t, uint32_t&) const { return 0; }
    // The group-mask filter: its three operations, the answer a passing pair gives and its two constants.
    virtual void setLowLevelTriple(uint32_t, uint32_t, uint32_t) {}
    virtual void setLowLevelValueA(bool) {}
    virtual void setLowLevelValueB(const uint32_t*) {}
    virtual void setLowLevelValueC(const uint32_t*) {}
    // What the four setters above stored (no lock): the three operations, the answer and, into the four
    // words given, a constant; the constants' getters answer their destination.
    virtual void getLowLevelTriple(uint32_t&, uint32_t&, uint32_t&) const {}
    virtual bool getLowLevelValueA() const { return false; }
    virtual uint32_t* getLowLevelValueB(uint32_t* out) const { return out; }
    virtual uint32_t* getLowLevelValueC(uint32_t* out) const { return out; }
    // A capacity of 4 or less: code 1.
    virtual void setPairStructureCapacity(uint32_t) {}
    virtual uint32_t getPairStructureCapacity() const { return 0; }
    // Stored only for a scene whose flags have kSceneFlagAuxiliaryCount.
    virtual void setAuxiliaryCount(uint32_t) {}
    virtual uint32_t getAuxiliaryCount() const { return 0; }
    virtual void setUserInterfaceB(void*) {}
    virtual void* getUserInterfaceB() const { return nullptr; }
    virtual void setUserInterfaceC(void*) {}
    virtual void* getUserInterfaceC() const { return nullptr; }
    virtual void getLimits(SceneCapacities&) const {}
    virtual void getStatistics(SceneStatisticsRecord&) {}
    // Whether the write lock is free or held by the calling thread.
    virtual bool isWriteAvailable() { return true; }
    virtual uint32_t getFlags() const { return 0; }
    // ---- stepping: simulate starts a step of the elapsed time (code 1 below the least elapsed time or
    // while a step runs), pollStepStatus answers whether the parts the status bits name have finished
    // (waiting for them when block is set), completeStep finishes the step and delivers its notifications
    // (false while it has not finished). ----
    virtual void simulate(float) {}
    virtual bool pollStepStatus(uint32_t, bool) { return false; }
    virtual bool completeStep(uint32_t, bool, uint32_t*) { return false; }
    // One simulation step of the scene, on the calling thread (the scene's simulation thread runs it each
    // time the scene signals the thread's start event); nothing for a scene that is never stepped.
    virtual void runSimulationStep() {}
    virtual PhysicsActor* createActor(const ActorDescriptor& descriptor) = 0;
    virtual void releaseActor(PhysicsActor* actor) = 0;
    virtual uint32_t shapeCount() const = 0;
    virtual uint32_t overlapBoxShapes(const MinMaxBox& box, uint32_t shapeFilter, uint32_t capacity,
                                      PhysicsShape** out, void* callback, uint32_t activeGroups,
                                      const uint32_t* groupsMask, void* cache) = 0;
    virtual uint32_t pairFlags(const PhysicsShape* a, const PhysicsShape* b) const = 0;
    // ---- compartments: simulation cores beside the primary one, stepped with the scene ----
    // A compartment of the descriptor (code 1, null, for a refused descriptor; code 2 while another thread
    // holds the write lock); it lives until the scene goes.
    virtual SceneCompartment* createCompartment(const CompartmentDescriptor&) { return nullptr; }
    // Every compartment, of every type.
    virtual uint32_t getCompartmentCount() const { return 0; }
    // The compartments from the cursor on, at most capacity (the cursor moves past those written); a null
    // array or a capacity of 0: code 1 and 0.
    virtual uint32_t getCompartments(SceneCompartment**, uint32_t, uint32_t&) const { return 0; }
    // The joint of the descriptor's kind between its actors, or null (code 2 while another thread holds
    // the scene write lock, code 1 for a refused descriptor); released only through releaseJoint.
    virtual PhysicsJoint* createJoint(const JointDescriptor&) { return nullptr; }
    virtual void releaseJoint(PhysicsJoint*) {}
    // A cache for repeated actor sweeps in one area (PhysicsActor::sweepLinear's cache argument); null with
    // code 2 while another thread holds the write lock, or when memory fails. Released only through
    // releaseSweepCache (code 1 for a cache this scene did not make), or with the scene.
    virtual SweepCache* createSweepCache() { return nullptr; }
    virtual void releaseSweepCache(SweepCache*) {}
    // A material of the descriptor's settings at a new index; null with code 1 for an invalid descriptor,
    // code 2 while another thread holds the write lock, null when the scene core has no index left.
    virtual PhysicsMaterialObject* createMaterial(const MaterialDescriptor&) { return nullptr; }
    // Change kind 28 for any material; then code 2 for a material this scene did not make. The default
    // material (index 0) is never released.
    virtual void releaseMaterial(PhysicsMaterialObject*) {}
    // The material objects of the scene, the default one (index 0) included.
    virtual uint32_t getMaterialCount() const { return 0; }
    // The material object of the scene core's material at the index (an index past the table reads the
    // default material); null for a released index.
    virtual PhysicsMaterialObject* getMaterialFromIndex(uint16_t) const { return nullptr; }
    // The material objects of the scene core's live materials from the cursor's index on (the cursor moves
    // past every index examined), at most capacity; answers the number written.
    virtual uint32_t getMaterialArray(PhysicsMaterialObject**, uint32_t, uint32_t&) const { return 0; }
    // The highest index the scene core's material table has handed out.
    virtual uint16_t getHighestMaterialIndex() const { return 0; }
    // The SDK root that owns the scene (its parameters drive the debug drawing); null when none does.
    virtual SdkRoot* getSdk() const { return nullptr; }

    // ---- cloths ----
    // A cloth of the descriptor on its cooked cloth mesh, or null: code 1 before anything is locked or
    // made for a descriptor that ClothDescriptor::isValid refuses, code 2 while another thread holds the
    // write lock or for a compartment that cannot take the cloth. Each step of the scene then writes the
    // cloth's results into the descriptor's receive buffers. Released only through releaseCloth, or with
    // the scene.
    virtual PhysicsCloth* createCloth(const ClothDescriptor&) { return nullptr; }
    // The cloth and its simulation go (code 2 while another thread holds the write lock; a cloth that is
    // not one of this scene's changes nothing); its receive buffers are no longer written.
    virtual void releaseCloth(PhysicsCloth*) {}
    virtual uint32_t getClothCount() const { return 0; }
    // The scene's cloths, getClothCount of them (valid until the next creation or release).
    virtual PhysicsCloth* const* getCloths() const { return nullptr; }

    // ---- link objects: two bodies, an attachment point each and two parameter sets, not simulated ----
    // A link object of the descriptor, named with its name (no check of the descriptor; warning 206 on
    // every call, since nothing simulates link objects); null with code 2 while another thread holds the
    // write lock, or when memory fails. Released only through releaseLinkObject, or with the scene.
    virtual PhysicsLinkObject* createLinkObject(const LinkObjectDescriptor&) { return nullptr; }
    // Change kind 20; code 2 for a link object that is not one of this scene.
    virtual void releaseLinkObject(PhysicsLinkObject*) {}
    // The object of the descriptor's subtype: the link object for kLinkObjectSubtype (createLinkObject);
    // null with code 1 for a descriptor its own check refuses, null with warning 206 for another subtype.
    virtual PhysicsLinkObject* createTypedObject(const LinkObjectDescriptor&) { return nullptr; }
    // One walk at a time per scene; every live link object once, then null. The first one, which the next
    // getNextLinkObject answers again; null when none.
    virtual PhysicsLinkObject* beginLinkObjectEnumeration() { return nullptr; }
    virtual PhysicsLinkObject* getNextLinkObject() { return nullptr; }

    // ---- spring-damper effectors: two bodies coupled by a spring and a damper the scene applies each step
    // ---- A spring-damper of the descriptor (no check of the descriptor; warning 206 on every call), named
    // with its name; null with code 2 while another thread holds the write lock, or when memory fails.
    // Released only through releaseSpringDamper, or with the scene.
    virtual PhysicsSpringDamper* createSpringDamper(const SpringDamperDescriptor&) { return nullptr; }
    // Code 1 for a spring-damper that is not one of this scene's.
    virtual void releaseSpringDamper(PhysicsSpringDamper*) {}

    // ---- joint enumeration: one walk at a time per scene; every live joint once, then null ----
    // Starts the walk: its first joint, which the next getNextJoint answers again; null when none.
    virtual PhysicsJoint* beginJointEnumeration() { return nullptr; }
    virtual PhysicsJoint* getNextJoint() { return nullptr; }

    // ---- queries over the scene's shapes (no lock; between steps or from callbacks), the arguments and
    // answers of the scene core's queries (simulation/SceneQueries.h). A ray's max distance at or below
    // kSceneRaycastMinDistance is refused with code 1 and the ray's neutral answer. ----
    virtual bool raycastAnyBounds(const Ray&, uint32_t, uint32_t, float, const GroupMask*) { return false; }
    virtual bool raycastAnyShape(const Ray&, uint32_t, uint32_t, float, const GroupMask*, ShapeCore**) {
        return false;
    }
    virtual uint32_t raycastAllBounds(const Ray&, RaycastReport*, uint32_t, uint32_t, float, uint32_t,
                                      const GroupMask*) {
        return 0;
    }
    virtual uint32_t raycastAllShapes(const Ray&, RaycastReport*, uint32_t, uint32_t, float, uint32_t,
                                      const GroupMask*) {
        return 0;
    }
    virtual void* raycastClosestBounds(const Ray&, uint32_t, RaycastHit&, uint32_t, float, uint32_t,
                                       const GroupMask*) {
        return nullptr;
    }
    virtual void* raycastClosestShape(const Ray&, uint32_t, RaycastHit&, uint32_t, float, uint32_t,
                                      const GroupMask*, ShapeCore**) {
        return nullptr;
    }
    virtual uint32_t overlapSphereShapes(const BoundingSphere&, uint32_t, uint32_t, void**,
                                         ShapeOverlapReport*, uint32_t, const GroupMask*, bool) {
        return 0;
    }
    virtual uint32_t overlapMinMaxBoxShapes(const MinMaxBox&, uint32_t, uint32_t, void**, ShapeOverlapReport*,
                                            uint32_t, const GroupMask*, bool) {
        return 0;
    }
    virtual uint32_t overlapOrientedBoxShapes(const OrientedBox&, uint32_t, uint32_t, void**,
                                              ShapeOverlapReport*, uint32_t, const GroupMask*, bool) {
        return 0;
    }
    virtual uint32_t overlapCapsuleShapes(const simulation::CapsuleVolume&, uint32_t, uint32_t, void**,
                                          ShapeOverlapReport*, uint32_t, const GroupMask*, bool) {
        return 0;
    }
    // The shapes touching the world bounds of a shape of this scene, the shape left out (code 1 and 0 for a
    // shape that is not one of this scene's).
    virtual uint32_t overlapShapesE(PhysicsShape*, uint32_t, uint32_t, void**, ShapeOverlapReport*, uint32_t,
                                    const GroupMask*, bool) {
        return 0;
    }
    // More than kSceneOverlapPlaneWarningCount planes: warning 206, and the query runs.
    virtual uint32_t overlapPlanesShapes(uint32_t, const Plane*, uint32_t, uint32_t, void**,
                                         ShapeOverlapReport*, uint32_t, const GroupMask*) {
        return 0;
    }
    virtual bool overlapSphereAny(const BoundingSphere&, uint32_t, uint32_t, const GroupMask*) {
        return false;
    }
    virtual bool overlapMinMaxBoxAny(const MinMaxBox&, uint32_t, uint32_t, const GroupMask*) { return false; }
    virtual bool overlapOrientedBoxAny(const OrientedBox&, uint32_t, uint32_t, const GroupMask*) {
        return false;
    }
    virtual bool overlapCapsuleAny(const simulation::CapsuleVolume&, uint32_t, uint32_t, const GroupMask*) {
        return false;
    }
    // The sweep flags, user data, hit buffer (count, hits), report, groups and groups-mask filter of a
    // scene core sweep (SceneSweepArguments) that ignores no actor and has no candidates of its own.
    virtual uint32_t sweepOrientedBox(const OrientedBox&, const Vector3&, uint32_t, void*, uint32_t,
                                      SweepHit*, SweepBatchReport*, uint32_t, const GroupMask*) {
        return 0;
    }
    virtual uint32_t sweepCapsule(const simulation::CapsuleVolume&, const Vector3&, uint32_t, void*, uint32_t,
                                  SweepHit*, SweepBatchReport*, uint32_t, const GroupMask*) {
        return 0;
    }
    // A query batch over the scene's shapes (simulation/SceneQueryBatch.h), or null; released only through
    // releaseQueryBatch, which answers false for a batch the scene does not hold.
    virtual SceneQueryBatch* createQueryBatch(const SceneQueryBatchDescriptor&) { return nullptr; }
    virtual bool releaseQueryBatch(SceneQueryBatch*) { return false; }

    // ---- the built-in task scheduler, for threads the application runs (a scene with a scheduler of the
    // application's refuses these with code 1, as it does a wait mode other than 0 or 1) ----
    // Runs one worker or background task: mode 0 answers at once when there is none, mode 1 waits for one.
    // 0 none ran, 1 one ran, 2 a stop was requested, 3 the scheduler is quitting.
    virtual int32_t pollWorkerTask(uint32_t) { return 0; }
    virtual int32_t pollBackgroundTask(uint32_t) { return 0; }
    // Clears the built-in scheduler's stop request.
    virtual void resumeScheduler() {}
    // Every worker and background thread asked to quit and the built-in scheduler shut down for good (its
    // waiters all released), the threads joined; nothing for a scene with the application's scheduler.
    virtual void stopAllThreads() {}

    // ---- the scene core's step clock and mode ----
    // The fixed-step remainder and the scene core's clock (simulated time and sub-step count) back to 0.
    virtual void resetStepClock() {}
    // The scene core's post-fetch work (the active transforms rebuilt); completeStep runs it after each
    // fetch of a scene whose descriptor flags have kSceneFlagPostFetchStep.
    virtual void runPostFetchStep() {}
    // The scene core's mode: kSceneModeHardware (1) or kSceneModeSoftware (0).
    virtual uint32_t getLowLevelMode() const { return 0; }

    // ---- the actors linked with an actor (its body's island of the last step) ----
    // Their number; 1 for an actor without a body.
    virtual uint32_t getLinkedActorCount(PhysicsActor*) const { return 0; }
    // Up to capacity of them from the cursor on (the cursor moves past those written); an actor without a
    // body writes itself once, when the cursor is 0 and there is room. Answers the number written.
    virtual uint32_t getLinkedActors(PhysicsActor*, PhysicsActor**, uint32_t, uint32_t&) const { return 0; }
};

// The sweep and closest-point queries of the process-wide object. Directions are unit vectors; a sweep
// returns true only for a hit within limit, and then fills its outputs.
class SweepQueryUtility {
public:
    virtual ~SweepQueryUtility() = default;
    virtual bool sweepBoxBox(const OrientedBox& moving, const OrientedBox& other, const Vector3& direction,
                             float limit, Vector3& impact, Vector3& normal, float& distance) = 0;
    virtual bool sweepBoxCapsule(const OrientedBox& box, const Segment& capsule, float radius,
                                 const Vector3& direction, float limit, float& distance, Vector3& normal) = 0;
    virtual bool sweepBoxSphere(const OrientedBox& box, const Vector3& centre, float radius,
                                const Vector3& direction, float limit, float& distance, Vector3& normal) = 0;
    virtual bool sweepCapsuleCapsule(const Segment& a, float radiusA, const Segment& b, float radiusB,
                                     const Vector3& direction, float limit, float& distance, Vector3& impact,
                                     Vector3& normal) = 0;
    virtual bool sweepSphereCapsule(const Vector3& centre, float radius, const Segment& capsule,
                                    float capsuleRadius, const Vector3& direction, float limit,
                                    float& distance, Vector3& impact, Vector3& normal) = 0;
    virtual bool sweepBoxTriangles(uint32_t count, const TriangleVertices* world, const float* edges,
                                   const uint32_t* flags, const MinMaxBox& box, const Vector3& direction,
                                   float limit, Vector3& impact, Vector3& normal, float& distance,
                                   uint32_t& hitIndex, uint32_t hint) = 0;
    virtual bool sweepCapsuleTriangles(uint32_t upAxis, uint32_t count, const TriangleVertices* world,
                                       const uint32_t* flags, const Vector3& centre, float radius,
                                       float height, const Vector3& direction, float limit, Vector3& impact,
                                       Vector3& normal, float& distance, uint32_t& hitIndex,
                                       uint32_t hint) = 0;
    virtual void closestPointOnBox(const Vector3& point, const Vector3& centre, const Vector3& halfExtents,
                                   const Matrix3x3& rotation, Vector3& closest) = 0;
    virtual void closestPointSegmentBox(const Segment& segment, const Vector3& centre,
                                        const Vector3& halfExtents, const Matrix3x3& rotation,
                                        float& parameter, Vector3& boxPoint) = 0;
};

} // namespace vireo::physicssdk
