#pragma once
// Joints behind the public face's JointDescriptor and PhysicsJoint (public/PhysicsJoint.h): JointObject,
// the common part of
// every joint object (the scene core that built it, the two actors, the core, the scene and the count of
// limit planes shown to the debugger). One joint object is one allocation: the kind's interface first,
// JointObject second; JointObject's address is the joint's identity towards the remote debugger link and
// identity + 1 + k names its limit plane k. State-changing operations are checked operations (scene write
// lock, code 2 on contention; code 1 for a refused argument or a broken joint, nothing changed or sent).
// The joint keeps almost no state itself: the constraint lives in its JointCoreInterface, which it owns.

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/JointCoreInterface.h"
#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/public/PhysicsJoint.h"
#include "physics-sdk/public/RenderBuffer.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics-sdk/scenecore/JointTypes.h"

#include <cstdint>

namespace vireo::physicssdk {

// Allocation tags of the joint objects.
inline constexpr int32_t kPhysicsTagHingeJoint = 70;
inline constexpr int32_t kPhysicsTagDistanceJoint = 76;
inline constexpr int32_t kPhysicsTagSixAxisJoint = 78;
// (The other kinds' tags are beside their classes.)
// Debugger group words and type codes of the joints.
inline constexpr uint32_t kJointDebugGroup = 8;
inline constexpr uint32_t kJointDebugValueGroup = 16;
inline constexpr uint32_t kJointDebugType = 0;
inline constexpr uint32_t kJointKindDebugType = 10;
// SDK parameters of the joints' debug drawing (0 switches a drawing off): the scale of every length, the
// actors' joint frames, the joint axis, the limits and limit planes.
inline constexpr uint32_t kSdkParameterVisualScale = 9;
inline constexpr uint32_t kSdkParameterJointFrames = 27;
inline constexpr uint32_t kSdkParameterJointAxis = 28;
inline constexpr uint32_t kSdkParameterJointLimits = 29;
// Colours of the limit-plane lines: a plane the limit point lies behind, then the two that alternate.
inline constexpr uint32_t kJointColourPlaneViolated = 0xFFFF0000u;
inline constexpr uint32_t kJointColourPlaneEven = 0xFF00FFFFu;
inline constexpr uint32_t kJointColourPlaneOdd = 0xFFFF00FFu;

class JointObject;

// The common part of every joint object.
class JointObject : public SceneObjectBase {
public:
    explicit JointObject(JointSceneCore* owningSceneCore) : sceneCore(owningSceneCore) {}
    // Withdraws the joint and its planes from the debugger and drops its name.
    ~JointObject() override;

    // Destroys the whole joint object (the kind's destructor first); freeMemory also gives its memory back
    // to the SDK allocator.
    void destroy(bool freeMemory);
    // Releases the core, once; the kind's front does it as it goes.
    void releaseCore();
    // The descriptor's name and actors, the debugger told, both actors woken.
    virtual void initFromDescriptor(const JointDescriptor& descriptor);
    // The kind's debugger mirror.
    virtual void mirrorKind(bool create, bool zeroValues, bool includeCommon) = 0;
    // The kind's debug drawing; every kind starts with the limit planes.
    virtual void visualize(RenderBuffer& buffer) const { visualizeLimitPlanes(buffer); }
    virtual PhysicsJoint& jointInterface() = 0;
    virtual const PhysicsJoint& jointInterface() const = 0;

    // Wakes each connected actor that has a body.
    void wakeActors();
    // The common fields into the core's record, with the actors exchanged and woken and the debugger told.
    void loadCommonFromDescriptor(const JointDescriptor& descriptor, JointCommonCoreRecord& out);
    void saveCommonToDescriptor(JointDescriptor& out) const;
    // The common mirror of the debugger: announce (create) and every common value, as 0 (zeroValues).
    void mirrorToDebugger(bool create, bool zeroValues);
    // A line from the limit point to each limit plane, while the SDK parameter of the limits is not 0.
    void visualizeLimitPlanes(RenderBuffer& buffer) const;
    // Actor i's joint frame in world space (columns normal, axis x normal, axis) and its attachment point.
    void worldJointFrame(uint32_t actor, Matrix3x3& rotation, Vector3& attachment) const;
    // An SDK parameter of the joint's scene; 0 when the scene has no SDK root.
    float sdkParameter(uint32_t id) const;
    // Withdraws every mirrored plane and the joint; does not ask whether a debugger is connected.
    void removeFromDebugger();
    const void* debuggerIdentity() const { return static_cast<const JointObject*>(this); }
    // Whether the object layer's debugger link is connected.
    bool debuggerConnected() const;
    // The start every kind's mirror shares: false while the debugger link is not connected; else the common
    // values sent (includeCommon) and the kind's object of the class text created (create), and true.
    bool openKindMirror(bool create, bool zeroValues, bool includeCommon, const char* classText);
    bool isBroken() const { return core->getJointState() == kJointStateBroken; }

    // Code 1 and false unless the descriptor's given actors belong to the scene (either may be null).
    static bool actorsBelongTo(const JointDescriptor& descriptor, const PhysicsScene* owner,
                               const char* operation);
    // The core's record from the common fields: frames, bodies, thresholds, flags, type and this joint.
    void fillCoreDescriptor(const JointDescriptor& descriptor, JointCommonCoreRecord& out);
    // The common steps of applyDescriptor after the lock: false (code 1) when broken, when the
    // descriptor is not the kind's (kindDescriptor null) or invalid, or names another scene's actor;
    // otherwise the user data is copied and true returned.
    bool beginLoad(const JointDescriptor* kindDescriptor, const JointDescriptor& descriptor,
                   const char* operation);

    // ---- the common operations, as every kind carries them ----
    void commonSetWorldAnchor(const Vector3& point);
    void commonSetWorldAxis(const Vector3& direction);
    Vector3 commonGetWorldAnchor() const;
    Vector3 commonGetWorldAxis() const;
    void commonSetBreakLimits(float maxForce, float maxTorque);
    void commonSetSolverFactor(float factor);
    void commonSetSolverModeFlag(uint32_t flag);
    void commonSetLimitOrigin(const Vector3& point, bool movesWithSecond);
    bool commonAppendLimitPlane(const Vector3& normal, const Vector3& pointInPlane, float restitution);
    void commonClearLimitPlanes();
    void commonRewindLimitPlanes();
    void commonSetName(const char* name);
    // The change, under the scene write lock and on a joint that is not broken (code 1, nothing changed,
    // on a broken one), then the actors woken; whether it was made.
    template <class Change> bool changeUnbroken(const char* operation, Change change);
    // On a broken joint, the refusal of the operation (code 1) and true.
    bool refuseWhenBroken(const char* operation) const;

    JointSceneCore* sceneCore;
    PhysicsActor* actors[2] = {nullptr, nullptr};
    JointCoreInterface* core = nullptr;
    PhysicsScene* scene = nullptr;
    uint32_t mirroredPlaneCount = 0;

private:
    void takeActors(const JointDescriptor& descriptor);
    void withdrawMirroredPlanes() const;
    const void* planeIdentity(uint32_t plane) const;
};

// The common operations of PhysicsJoint written once over JointObject; a kind's implementation derives
// from JointFront<its interface> and adds its own operations, applyDescriptor and writeDescriptor.
template <class Interface> class JointFront : public Interface, public JointObject {
public:
    JointFront(void* jointUserData, JointSceneCore* owningSceneCore) : JointObject(owningSceneCore) {
        this->userData = jointUserData;
    }

    PhysicsJoint& jointInterface() override { return *this; }
    const PhysicsJoint& jointInterface() const override { return *this; }

    void getActors(PhysicsActor*& actor0, PhysicsActor*& actor1) const override {
        actor0 = actors[0];
        actor1 = actors[1];
    }
    void setWorldAnchor(const Vector3& point) override { commonSetWorldAnchor(point); }
    void setWorldAxis(const Vector3& direction) override { commonSetWorldAxis(direction); }
    Vector3 getWorldAnchor() const override { return commonGetWorldAnchor(); }
    Vector3 getWorldAxis() const override { return commonGetWorldAxis(); }
    int32_t getState() const override { return core->getJointState(); }
    void setBreakLimits(float maxForce, float maxTorque) override {
        commonSetBreakLimits(maxForce, maxTorque);
    }
    void getBreakLimits(float& maxForce, float& maxTorque) const override {
        core->getBreakLimits(maxForce, maxTorque);
    }
    void setSolverFactor(float factor) override { commonSetSolverFactor(factor); }
    float getSolverFactor() const override { return core->getSolverFactor(); }
    void setSolverModeFlag(uint32_t flag) override { commonSetSolverModeFlag(flag); }
    bool getSolverModeFlag() const override { return core->getSolverModeFlag(); }
    void setLimitOrigin(const Vector3& point, bool movesWithSecond) override {
        commonSetLimitOrigin(point, movesWithSecond);
    }
    bool getLimitOrigin(Vector3& out) const override { return core->getLimitOrigin(out); }
    bool appendLimitPlane(const Vector3& normal, const Vector3& pointInPlane, float restitution) override {
        return commonAppendLimitPlane(normal, pointInPlane, restitution);
    }
    void clearLimitPlanes() override { commonClearLimitPlanes(); }
    void rewindLimitPlanes() override { commonRewindLimitPlanes(); }
    bool limitPlanesRemain() const override { return core->limitPlanesRemain(); }
    bool nextLimitPlane(Vector3& normal, float& constant, float& restitution) override {
        return core->nextLimitPlane(normal, constant, restitution);
    }
    int32_t getType() const override { return core->getJointType(); }
    PhysicsJoint* isType(int32_t type) override { return getType() == type ? this : nullptr; }
    PhysicsScene* getScene() const override { return scene; }
    void setName(const char* name) override { commonSetName(name); }
    const char* getName() const override;
    void attachCore(JointCoreInterface* jointCore) override {
        core = jointCore;
        this->coreCopy = jointCore;
    }

protected:
    // The core goes with the joint, after the kind's own destructor.
    ~JointFront() override { releaseCore(); }
};

template <class Change> bool JointObject::changeUnbroken(const char* operation, Change change) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, operation);
    if (!guard.isLocked() || refuseWhenBroken(operation)) {
        return false;
    }
    change();
    wakeActors();
    return true;
}

// The joint object of a kind, the one way every kind is made: allocated under the kind's tag and
// constructed from the descriptor's user data, the scene core and the kind's extra arguments, shown to the
// debugger, given the core makeCore builds from the common record, and initialised from the descriptor.
// Null, with the object destroyed, when the memory or the core cannot be had.
template <class Kind, class MakeCore, class... Extra>
PhysicsJoint* createJointObjectOf(int32_t tag, JointSceneCore& sceneCore, const JointDescriptor& descriptor,
                                  MakeCore makeCore, Extra... extra) {
    auto* joint = sdkNew<Kind>(tag, descriptor.userData, &sceneCore, extra...);
    if (joint == nullptr) {
        return nullptr;
    }
    joint->mirrorKind(true, true, false);
    JointCommonCoreRecord common;
    joint->fillCoreDescriptor(descriptor, common);
    JointCoreInterface* core = makeCore(common);
    if (core == nullptr) {
        joint->destroy(true);
        return nullptr;
    }
    joint->attachCore(core);
    joint->initFromDescriptor(descriptor);
    return joint;
}

// A kind with a record of its own: the core is the scene core's createCore of the common record and the
// kind's record (Kind::fillRecord of the descriptor). JointKindRecordOf names the record type of a scene
// core's create or a core's load operation.
template <class Operation> struct JointKindRecordOf;
template <class Record>
struct JointKindRecordOf<JointCoreInterface* (JointSceneCore::*)(const JointCommonCoreRecord&,
                                                                 const Record&)> {
    using Type = Record;
};
template <class Record>
struct JointKindRecordOf<void (JointCoreInterface::*)(const JointCommonCoreRecord&, const Record&)> {
    using Type = Record;
};

template <class Kind, auto CreateCore, class KindDescriptor>
PhysicsJoint* createKindJointObject(int32_t tag, JointSceneCore& sceneCore,
                                    const KindDescriptor& descriptor) {
    return createJointObjectOf<Kind>(tag, sceneCore, descriptor, [&](const JointCommonCoreRecord& common) {
        typename JointKindRecordOf<decltype(CreateCore)>::Type record;
        Kind::fillRecord(descriptor, record);
        return (sceneCore.*CreateCore)(common, record);
    });
}

// applyDescriptor of a kind with a record of its own: under the scene write lock, a descriptor of the
// kind's class (else code 1), its record and common fields loaded into the core, the debugger told.
template <class KindDescriptor, auto Load, class Kind>
void applyKindDescriptor(Kind& joint, const JointDescriptor& descriptor) {
    constexpr const char* kOperation = "PhysicsJoint::applyDescriptor";
    VIREO_SCENE_WRITE_GUARD(guard, joint, kOperation);
    if (!guard.isLocked()) {
        return;
    }
    const auto* kindDescriptor = dynamic_cast<const KindDescriptor*>(&descriptor);
    if (!joint.beginLoad(kindDescriptor, descriptor, kOperation)) {
        return;
    }
    typename JointKindRecordOf<decltype(Load)>::Type record;
    Kind::fillRecord(*kindDescriptor, record);
    JointCommonCoreRecord common;
    joint.loadCommonFromDescriptor(*kindDescriptor, common);
    (joint.core->*Load)(common, record);
    if (joint.debuggerConnected()) {
        joint.mirrorKind(false, false, false);
    }
}

// The joint's name in the SDK name table, or null.
const char* jointObjectName(const JointObject& joint);

template <class Interface> const char* JointFront<Interface>::getName() const {
    return jointObjectName(*this);
}

// The common part of a joint, or null.
JointObject* jointObjectOf(PhysicsJoint* joint);

// The scene's joint factory: refuses (code 1, nothing created) an invalid descriptor, one of another
// class than its type's kind, or one naming an actor of another scene; builds the kind's object (any
// type outside 0-9 creates nothing without a report),
// has the scene core create the kind's core, attaches it, initialises the object from the descriptor and
// fills in the scene's write lock and identity. Null on any refusal or failure. The caller holds the
// scene write lock and enters the joint in its list.
PhysicsJoint* createJointObject(PhysicsScene& owner, JointSceneCore& sceneCore, PhysicsMutex* sceneWriteLock,
                                uint32_t sceneIdentity, const JointDescriptor& descriptor);
// Destroys a joint made by createJointObject: its core released, the debugger told, its memory freed.
void releaseJointObject(PhysicsJoint* joint);

} // namespace vireo::physicssdk
