#pragma once
// An actor's state inside its actor object: the scene core it lives in, its body (dynamic actors) and its
// shapes (none, one shape core, or a compound core holding the members), its id, flags, groups, words and
// the pose of a static actor. It builds the actor from its descriptor (body values converted to the
// stored forms, shapes through the shape factory, mass from the shapes), adds and removes shapes, wakes
// the body with the sleep stamp and answers the actor's poses and energy. It has no lock: every caller
// holds the scene write lock.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/ActorCoreServices.h"

#include <cmath>
#include <cstdint>

namespace vireo::physicssdk {

struct ActorDescriptor;
struct BodyDescriptor;
class SceneObjectBase;
class ShapeOwnerActor;
class RenderBuffer;

namespace api {

// Results of ActorCore::computeMassFromShapes.
inline constexpr int32_t kMassFromShapesDone = 0;
inline constexpr int32_t kMassFromShapesShapeFailed = 1; // a shape could not give its mass properties
inline constexpr int32_t kMassFromShapesNoMass = 2;      // the shapes' total mass is not above 0
// Body flags the actor core reads or raises.
inline constexpr uint32_t kBodyFlagKinematic = 128;
inline constexpr uint32_t kBodyFlagClothInteraction = 0x40000;
inline constexpr uint32_t kBodyFlagHasWheel = 0x200000;
// SDK parameters the actor core reads.
inline constexpr uint32_t kSdkParameterContactTolerance = 1;
inline constexpr uint32_t kSdkParameterRestLinearSpeedSquared = 2;
inline constexpr uint32_t kSdkParameterRestAngularSpeedSquared = 3;
inline constexpr uint32_t kSdkParameterAngularSpeedLimit = 7;
inline constexpr uint32_t kSdkParameterRestEnergyThreshold = 77;
// SDK parameters of the actor's debug view (each scaled by kSdkParameterVisualizationScale).
inline constexpr uint32_t kSdkParameterActorAxes = 37;
inline constexpr uint32_t kSdkParameterBodyMassAxes = 11;
inline constexpr uint32_t kSdkParameterBodyInertiaBox = 12;
inline constexpr uint32_t kSdkParameterBodyLinearVelocity = 13;
inline constexpr uint32_t kSdkParameterBodyAngularVelocity = 14;
// Body flag: the body and its shapes draw in the debug view.
inline constexpr uint32_t kBodyFlagVisualize = 0x100;
// The inertia box's grey level is the wake counter times this, at most 255: a body just woken draws white.
inline constexpr float kInertiaBoxGreyScale = 255.0f / 0.4f;
// Change masks the actor core records in its scene.
inline constexpr uint32_t kActorChangeFlags = 1;
inline constexpr uint32_t kActorChangeGroup = 2;
inline constexpr uint32_t kActorChangeShapesRefreshed = 4;

// Component-wise reciprocal; all three 0 when any reciprocal is not finite.
Vector3 reciprocalOrZero(const Vector3& v);
// Each component divided by the length; a zero quaternion stays as it is.
inline Quaternion normalizeQuaternion(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0.0f) {
        return q;
    }
    Quaternion out;
    out.set(q.x / length, q.y / length, q.z / length, q.w / length);
    return out;
}
// The unit quaternion of a rotation matrix. Inline, as is the conversion: the setters pass the result on
// by reference at once, and a result returned out of line comes back in two 8-byte halves that the
// receiver's 16-byte read of them would wait for.
inline Quaternion unitQuaternionOf(const Matrix3x3& rotation) {
    Quaternion q;
    Quaternion::fromMatrix3x3(q, rotation);
    return normalizeQuaternion(q);
}

// True while an actor core adds or removes a shape anywhere in the process.
bool isShapeChangeInProgress();

class ActorCore {
public:
    // Owner null, no body or shape, an actor id from the scene core's scene, sleep stamp -1, identity pose.
    explicit ActorCore(SceneCoreInterface* sceneCore);
    virtual ~ActorCore();
    ActorCore(const ActorCore&) = delete;
    ActorCore& operator=(const ActorCore&) = delete;

    // The owning actor object, the same actor as its shapes see it, its scene-object part (the write
    // lock and identity its shapes share) and its user-data field.
    void setOwner(ActorObject* actor, ShapeOwnerActor* shapeOwnerActor, const SceneObjectBase* ownerObject,
                  void** userDataSlot) {
        owner = actor;
        shapeOwner = shapeOwnerActor;
        m_ownerObject = ownerObject;
        m_userDataSlot = userDataSlot;
    }
    // Copies the descriptor, creates the body (values converted) and the shapes, and computes the mass
    // from the shapes when the body gives no inertia. False leaves the partial actor for the caller to
    // destroy.
    bool initFromDescriptor(const ActorDescriptor& descriptor);
    // The shape factory: the kind's object (the primitive kinds; other kinds make none) and its core,
    // joined to the actor's current core. Null (and nothing left behind) on any failure.
    ShapeCoreInterface* createShapeObject(const ShapeDescriptor& descriptor);
    // Code 2 while another shape change runs; null when the factory fails.
    ShapeCoreInterface* addShape(const ShapeDescriptor& descriptor);
    // Code 2 while another shape change runs; code 1 for a shape that is not this actor's or the last shape
    // of a static actor. True when the shape was released.
    bool removeShape(ShapeCoreInterface* core);
    // Mass properties of the shapes scaled by their own mass or density, summed, moved to the centre of
    // mass (flag clear) or to pose's translation (flag set), scaled by the density (derived from the total
    // mass when the density is not above 0) and diagonalised into moments and pose rotation.
    int32_t computeMassFromShapes(float density, float& totalMass, Matrix3x4& pose, Vector3& moments,
                                  bool aboutPoseTranslation) const;

    BodyCoreInterface* getBody() const { return body; }
    bool isDynamic() const { return body != nullptr; }
    uint32_t getShapeCount() const;
    // The shape cores (the single one, or the compound's members); null with no shape.
    ShapeCoreInterface* const* getShapeCores() const;
    // The shapes' objects; null with no shape.
    ShapeObject* const* getShapeObjects() const;
    ShapeCoreInterface* getShape() const { return shape; }

    void setActorFlags(uint32_t flags);
    void setGroup(uint16_t value);
    void setBodyGroup(uint16_t value);
    void setSharedShapeWord(uint32_t word);
    void refreshShapes();

    void getWorldPose(Matrix3x4& out) const;
    Vector3 localToWorldPoint(const Vector3& point) const;
    Vector3 localToWorldDirection(const Vector3& direction) const;
    Matrix3x3 getMassFrameWorldOrientation() const;
    Matrix3x4 getMassFrameWorldPose() const;
    // Moves the body so that its mass frame lands on the given world pose.
    void placeMassFrame(const Matrix3x4& massFrameWorldPose);
    // A static actor's move: each shape keeps its pose relative to the actor (its core's world pose
    // becomes the new pose times that relative pose). The stored pose is the caller's to change.
    void moveShapes(const Matrix3x4& newPose);

    // Raises the body's wake counter to the reset value unless the actor was put to sleep this step.
    void wakeUp();
    // The sleep stamp: the scene's step number, or that number minus 1 when now is false.
    void setSleepStamp(bool now);
    // Half of (v.v / m + (I o w').w'), w' the angular velocity in the mass frame's axes; a body of inverse
    // mass 0 (infinite mass) has rotation energy only.
    float kineticEnergy() const;
    // The actor's debug view: its axes; then, unless it is a dynamic actor without kBodyFlagVisualize, the
    // body's mass-frame axes, velocity arrows and inertia box, and every shape with kShapeFlagVisualize.
    void visualize(RenderBuffer& buffer) const;
    // Each shape that sweeps (not a trigger or kept out of sweeps; spheres, boxes and capsules) swept along
    // motion through the scene core: the closest hit, named by the shape that made it, or every hit with
    // kSweepAllHits (a shape of another kind warns 206 then). With a cache the scene refreshes it for the
    // actor's swept bounds first. The number of hits written (0 when they went to the report in all-hits
    // mode).
    virtual uint32_t sweepLinear(const Vector3& motion, uint32_t flags, void* userData, uint32_t capacity,
                                 SweepHit* hits, SweepReport* report, SweepCache* cache) const;

    ActorObject* owner = nullptr;
    ShapeOwnerActor* shapeOwner = nullptr;
    SceneCoreInterface* sceneCore;
    BodyCoreInterface* body = nullptr;
    ShapeCoreInterface* shape = nullptr;
    uint32_t actorId = 0;
    uint32_t actorFlags = 0;
    int32_t sleepStamp = -1;
    float density = 0.0f;
    uint16_t group = 0;
    uint16_t bodyGroup = 0;
    uint32_t sharedShapeWord = 0;
    uint16_t auxiliaryWord = 0;
    Matrix3x4 pose;

private:
    bool createBodyFromDescriptor(const ActorDescriptor& descriptor, const BodyDescriptor& bodyDescriptor);
    bool createShapesFromDescriptor(const ActorDescriptor& descriptor);
    bool massFromShapesIntoBody(const ActorDescriptor& descriptor, const BodyDescriptor& bodyDescriptor);
    ShapeCoreInterface* createCompoundCore(uint32_t capacity);
    void releaseShapeCore(ShapeCoreInterface* core);
    bool ownsShapeCore(const ShapeCoreInterface* core) const;
    void markChanged(uint32_t mask);

    const SceneObjectBase* m_ownerObject = nullptr;
    void** m_userDataSlot = nullptr;
};

} // namespace api
} // namespace vireo::physicssdk
