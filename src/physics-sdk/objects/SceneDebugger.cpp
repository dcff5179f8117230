// The scene's side of the remote debugger: the scene object with its groups and values, the announcement
// and withdrawal of everything in the scene, the frame after each step (sub-step values, awake actors, the
// tool's drag, the pair markers, the commit), the mirrored debug objects and the statistics object.
// Everything here does nothing while no debugger is connected.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsCloth.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Group words of the scene's reports: its objects and values, and what changes every frame.
constexpr uint32_t kSceneDebugGroup = 1;
// Values that change with the frame are sent under this group, apart from the scene's lasting
// objects and values.
constexpr uint32_t kSceneDebugGroupFrame = 2;
// The debugger kind of the scene's own objects, its pair markers and its statistics.
constexpr uint32_t kSceneDebugKind = 0;
// The scene's two child groups: its address plus these (the actors go under the second).
constexpr uintptr_t kSceneDebugObjectsGroup = 1;
constexpr uintptr_t kSceneDebugActorsGroup = 2;

constexpr const char* kSceneDebugClass = "PhysicsScene";
constexpr const char* kSceneDebugObjectsClass = "SceneObjects";
constexpr const char* kSceneDebugActorsClass = "SceneActors";
constexpr const char* kSceneDebugMaterialsClass = "SceneMaterials";
constexpr const char* kSceneDebugStatisticsClass = "SceneStatistics";
constexpr const char* kSceneDebugMarkerClass = "PairMarker";
constexpr const char* kSceneDebugObjectClass = "DebugObject";
// The two simulation kinds (the scene core's mode 1 is the hardware one) and the placeholder's text.
constexpr const char* kSceneDebugHardwareText = "hardware";
constexpr const char* kSceneDebugSoftwareText = "software";
constexpr const char* kSceneDebugPlaceholderText = "none";

// The result is only an identity and is never read through. Small offsets give the scene several
// distinct identities from its one address.
const void* sceneDebugOffset(const void* base, uintptr_t offset) {
    return static_cast<const uint8_t*>(base) + offset;
}

// A key the tool knows an object by, as the identity the link takes (it sends the same 32 bits back).
const void* sceneDebugKey(uint32_t key) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(key));
}

// The link takes signed integers, so a value above 2147483647 shows as negative: 4294967295 is
// sent as -1.
int32_t sceneDebugInteger(uint32_t value) {
    return static_cast<int32_t>(value);
}

// A drag target the scene can use: finite, and near enough that the drag spring's force stays finite.
bool sceneDebugUsableTarget(const Vector3& v) {
    for (const float c : {v.x, v.y, v.z}) {
        // Written as a negated "within the limit" so that NaN is refused too: every comparison
        // with NaN is false, and a plain "greater than" test would let it through.
        if (!(std::fabs(c) <= kDragTargetLimit)) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- the statistics object ----

void SceneStatistics::add(uint32_t& count, uint32_t& maximum) {
    // With count 3 and maximum 3 both become 4 and both are sent; with count 2 and maximum 3 only
    // the count changes, and only it is sent.
    if (++count > maximum) {
        maximum = count;
        publish(maximum, false);
    }
    publish(count, false);
}

void SceneStatistics::remove(uint32_t& count) {
    // The count is unsigned, so each call must match an earlier add.
    --count;
    publish(count, false);
}

// The counter is recognised by its address, not its value. It must be one of this object's own
// members passed by reference; a copy would match no entry and send nothing.
void SceneStatistics::publish(const uint32_t& counter, bool initial) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (owner == nullptr || !link->isConnected()) {
        return;
    }
    const struct {
        const uint32_t* counter;
        const char* name;
    } names[] = {{&actorCount, "actorCount"},
                 {&actorMax, "actorMax"},
                 {&dynamicActorCount, "dynamicActorCount"},
                 {&dynamicActorMax, "dynamicActorMax"},
                 {&jointCount, "jointCount"},
                 {&jointMax, "jointMax"}};
    for (const auto& entry : names) {
        if (entry.counter == &counter) {
            const int32_t value = sceneDebugInteger(counter);
            link->sendInteger(&value, this, initial, entry.name, kSceneDebugGroup);
        }
    }
}

void SceneStatistics::publishAll(bool isNew) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (owner == nullptr || !link->isConnected()) {
        return;
    }
    // The object is created before its values, which are then sent as initial ones.
    if (isNew) {
        link->createObject(this, kSceneDebugKind, kSceneDebugStatisticsClass, kSceneDebugGroup);
    }
    for (const uint32_t* counter :
         {&actorCount, &actorMax, &dynamicActorCount, &dynamicActorMax, &jointCount, &jointMax}) {
        publish(*counter, isNew);
    }
}

void SceneStatistics::commit() const {
    publishAll(false);
}

// ---- the scene object and its values ----

void SdkScene::publishSceneValues(bool initial, bool placeholders) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    Vector3 gravity{0.0f, 0.0f, 0.0f};
    if (!placeholders && m_lowLevelScene != nullptr) {
        gravity = m_lowLevelScene->getGravity();
    }
    const float zero = 0.0f;
    const int32_t none = 0;
    // The float is taken by reference, so the address sent is that of the scene's member.
    const auto sendFloat = [&](const float& value, const char* name) {
        link->sendFloat(placeholders ? &zero : &value, this, initial, name, kSceneDebugGroup);
    };
    // The value is turned into a local signed integer first, because the link wants an address.
    const auto sendInteger = [&](uint32_t value, const char* name) {
        const int32_t sent = sceneDebugInteger(value);
        link->sendInteger(placeholders ? &none : &sent, this, initial, name, kSceneDebugGroup);
    };
    link->sendVector(&gravity, this, initial, "gravity", kSceneDebugGroup);
    sendFloat(m_lastElapsedTime, "lastElapsedTime");
    sendFloat(m_totalSimulatedTime, "totalSimulatedTime");
    sendInteger(m_materialCount, "materialCount");
    sendInteger(m_stepCount, "stepCount");
    const char* kind = kSceneDebugPlaceholderText;
    if (!placeholders) {
        // Everything but hardware mode reads as software, including a scene without a low-level
        // scene.
        kind = m_lowLevelScene != nullptr && m_lowLevelScene->getMode() == kSceneModeHardware
                   ? kSceneDebugHardwareText
                   : kSceneDebugSoftwareText;
    }
    link->sendString(kind, this, initial, "simulationKind", kSceneDebugGroup);
    sendFloat(m_subStepSize, "subStepSize");
    sendInteger(m_subStepCount, "subStepCount");
    sendInteger(getFlags(), "flags");
    sendInteger(getPairStructureLevels(), "pairStructureLevels");
    sendInteger(getPairStructureAxes(), "pairStructureAxes");
    sendInteger(getPairStructureKind(), "pairStructureKind");
    sendInteger(getPairModeDetail(), "pairModeDetail");
    sendInteger(getBackgroundThreadCount(), "backgroundThreadCount");
    sendInteger(getWorkerAffinity(), "workerAffinity");
    sendInteger(getWorkerThreadCount(), "workerThreadCount");
}

void SdkScene::publishToDebugger(bool isNew, bool placeholders) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (isNew) {
        // What an earlier announcement mirrored is no longer known to the tool.
        m_debuggerObjects.clear();
        // Without this the scene core would treat its objects as already delivered and not place
        // them under the new objects group.
        forgetLowLevelDebugObjects();
        // The next markers then start from zeroed entries, which are created at the tool. An entry
        // that kept its old keys would be treated as one the tool already knows.
        freeDebuggerBlocks();
        link->createObject(this, kSceneDebugKind, kSceneDebugClass, kSceneDebugGroup);
        // Attaching needs the statistics object at the tool already, which is why
        // announceAllToDebugger publishes the statistics first.
        link->attachObject(this, &m_statistics, kSceneDebugGroup);
        link->createObject(sceneDebugOffset(this, kSceneDebugObjectsGroup), kSceneDebugKind,
                           kSceneDebugObjectsClass, kSceneDebugGroup);
        link->createObject(sceneDebugOffset(this, kSceneDebugActorsGroup), kSceneDebugKind,
                           kSceneDebugActorsClass, kSceneDebugGroup);
        // The address of the material count serves as the identity of the materials group; the
        // count itself is sent as a value of the scene.
        link->createObject(&m_materialCount, kSceneDebugKind, kSceneDebugMaterialsClass, kSceneDebugGroup);
        link->attachObject(this, &m_materialCount, kSceneDebugGroup);
        // The scene's frame: the world's.
        Matrix3x4 pose;
        pose.rotation.setIdentity();
        pose.translation.setZero();
        link->sendPose(&pose, this, true, "pose", kSceneDebugGroup);
        m_extension.announceCompartments(true);
    }
    publishSceneValues(isNew, placeholders);
}

void SdkScene::publishStepValues() {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    // The same names as in publishSceneValues, but under the frame group.
    link->sendFloat(&m_lastElapsedTime, this, false, "lastElapsedTime", kSceneDebugGroupFrame);
    link->sendFloat(&m_totalSimulatedTime, this, false, "totalSimulatedTime", kSceneDebugGroupFrame);
    const int32_t steps = sceneDebugInteger(m_stepCount);
    link->sendInteger(&steps, this, false, "stepCount", kSceneDebugGroupFrame);
}

void SdkScene::announceMaterialToDebugger(const PhysicsMaterialObject* material) {
    if (material == nullptr || !objectDebuggerLink()->isConnected()) {
        return;
    }
    // The material is mirrored before it is attached, so that the attachment names an object the
    // tool has.
    static_cast<const MaterialObjectImpl*>(material)->mirrorToDebugger(true);
    objectDebuggerLink()->attachObject(&m_materialCount, material, kSceneDebugGroup);
}

void SdkScene::publishMaterialToDebugger(const PhysicsMaterialObject* material) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    // A null material attaches nothing, and the call just refreshes the count.
    if (material != nullptr) {
        link->attachObject(&m_materialCount, material, kSceneDebugGroup);
    }
    const int32_t count = sceneDebugInteger(m_materialCount);
    link->sendInteger(&count, this, false, "materialCount", kSceneDebugGroup);
}

// ---- announcing and withdrawing everything ----

void SdkScene::announceAllToDebugger() {
    if (!objectDebuggerLink()->isConnected()) {
        return;
    }
    m_statistics.publishAll(true);
    publishToDebugger(true, false);
    // Materials, actors with their shapes, joints and then cloths: what others refer to is
    // announced before what refers to it.
    for (uint32_t i = 0; i < m_materials.size(); ++i) {
        announceMaterialToDebugger(materialObjectAt(i));
    }
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        auto* actor = static_cast<api::ActorObject*>(getActor(i));
        // The actor goes before its shapes here; the withdrawal takes the shapes away first.
        actor->reportToDebugger(true, false);
        ShapeObject* const* shapes = actor->getCore().getShapeObjects();
        for (uint32_t s = 0; shapes != nullptr && s < actor->getCore().getShapeCount(); ++s) {
            shapes[s]->announceToDebugger();
        }
    }
    for (uint32_t i = 0; i < m_joints.size(); ++i) {
        // Entries without a joint object are passed over.
        if (JointObject* joint = jointObjectOf(getJoint(i))) {
            joint->mirrorKind(true, false, true);
        }
    }
    PhysicsCloth* const* cloths = getCloths();
    for (uint32_t i = 0; i < getClothCount(); ++i) {
        cloths[i]->reportToDebugger(true);
    }
}

void SdkScene::withdrawAllFromDebugger() {
    if (!objectDebuggerLink()->isConnected()) {
        return;
    }
    // Joints go before the actors they join, the reverse of the announcement.
    for (uint32_t i = 0; i < m_joints.size(); ++i) {
        if (JointObject* joint = jointObjectOf(getJoint(i))) {
            joint->removeFromDebugger();
        }
    }
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        const auto* actor = static_cast<const api::ActorObject*>(getActor(i));
        ShapeObject* const* shapes = actor->getCore().getShapeObjects();
        for (uint32_t s = 0; shapes != nullptr && s < actor->getCore().getShapeCount(); ++s) {
            shapes[s]->withdrawFromDebugger();
        }
        actor->withdrawFromDebugger();
    }
    // Sends the final counts while the scene is still at the tool.
    m_statistics.commit();
    withdrawSceneFromDebugger();
}

void SdkScene::withdrawSceneFromDebugger() {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    m_extension.withdrawCompartments();
    removeDebugObjects();
    // Covers every entry of every block, not just those used in the last frame. It must come
    // before the blocks are freed, since the entries' addresses are the markers' identities.
    removeMarkersFrom(0, m_debuggerBlocks.size() * kDebuggerBlockEntries);
    freeDebuggerBlocks();
    // The scene's own objects always go with it, whether or not it holds a default compartment: kept,
    // they would stay at the tool after the scene is gone.
    link->removeObject(&m_materialCount, kSceneDebugGroup);
    link->removeObject(sceneDebugOffset(this, kSceneDebugObjectsGroup), kSceneDebugGroup);
    link->removeObject(sceneDebugOffset(this, kSceneDebugActorsGroup), kSceneDebugGroup);
    link->removeObject(this, kSceneDebugGroup);
}

// ---- the frame ----

void SdkScene::publishAwakeActors() {
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        const auto* actor = static_cast<const api::ActorObject*>(getActor(i));
        // A sleeping actor is skipped, so the tool keeps the state it was last sent.
        if (!actor->isSleeping()) {
            actor->reportStepToDebugger();
        }
    }
}

// Sends one frame: sub-step values, awake actors, the drag, the markers and at the end the commit
// that closes it.
void SdkScene::updateDebuggerFrame() {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    ScopedProfileZone zone(m_profileZones, kSceneZoneDebuggerUpdate);
    link->sendFloat(&m_subStepSize, this, false, "subStepSize", kSceneDebugGroupFrame);
    const int32_t subSteps = sceneDebugInteger(m_subStepCount);
    link->sendInteger(&subSteps, this, false, "subStepCount", kSceneDebugGroupFrame);
    publishAwakeActors();
    updateDebuggerDrag();
    {
        ScopedProfileZone markers(m_profileZones, kSceneZonePairMarkers);
        // Markers are recycled by position. The counter restarts at 0, the delivery refills
        // entries from the front, and entries left over from the last frame are removed. With 5
        // markers before and 3 now, entries 3 and 4 go; with 7 now, the range is empty and nothing
        // goes.
        const uint32_t previous = m_debuggerBlockItems;
        m_debuggerBlockItems = 0;
        deliverDebuggerObjects();
        removeMarkersFrom(m_debuggerBlockItems, previous);
    }
    link->commitFrame();
}

// ---- dragging ----

PhysicsActor* SdkScene::actorOfDebuggerKey(uint32_t key) const {
    // A key of 0 means that nothing is picked.
    if (key == 0) {
        return nullptr;
    }
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        PhysicsActor* actor = getActor(i);
        // The key from the tool is only compared with those of listed actors and never turned into
        // a pointer, so a key of an actor already released finds nothing.
        if (debuggerLinkId(static_cast<const api::ActorObject*>(actor)->identity()) == key) {
            return actor;
        }
    }
    return nullptr;
}

void SdkScene::releaseDragObjects() {
    if (m_dragJoint != nullptr) {
        PhysicsJoint* joint = m_dragJoint;
        // The member is cleared before the release, so code reached from the release does not find
        // the joint and release it again. The anchor below is handled the same way, after the
        // joint that holds it.
        m_dragJoint = nullptr;
        releaseJoint(joint);
    }
    if (m_dragAnchorActor != nullptr) {
        PhysicsActor* anchor = m_dragAnchorActor;
        m_dragAnchorActor = nullptr;
        releaseActor(anchor);
    }
}

// Makes the small body that the drag moves about and that pulls the picked actor through a joint.
// A failed creation leaves the anchor null, and updateDebuggerDrag then makes no joint.
void SdkScene::createDragAnchor(const Vector3& target) {
    SphereShapeDescriptor sphere;
    sphere.radius = kDragAnchorRadius;
    sphere.flags |= kDragAnchorShapeFlags;
    BodyDescriptor body;
    body.flags |= kDragAnchorBodyFlags;
    body.mass = kDragAnchorMass;
    ActorDescriptor descriptor;
    descriptor.worldPose.translation = target;
    // The descriptor keeps addresses of the local body and sphere, so both must live until
    // createActor has returned.
    descriptor.body = &body;
    descriptor.shapes.pushBack(&sphere);
    // In the picked actor's compartment: a joint joins bodies of one scene core only.
    if (m_pickedActor != nullptr) {
        descriptor.compartment = static_cast<api::ActorObject*>(m_pickedActor)->getCompartment();
    }
    m_dragAnchorActor = createActor(descriptor);
    if (m_dragAnchorActor != nullptr) {
        m_dragAnchorActor->setName(kDragAnchorName);
    }
}

void SdkScene::createDragJoint(PhysicsActor& picked, const Vector3& target) {
    DistanceJointDescriptor joint;
    joint.actors[0] = &picked;
    joint.actors[1] = m_dragAnchorActor;
    // The one world target is expressed in each actor's own frame, so the two joint anchors
    // coincide at the start. For an unrotated actor at (1, 0, 0) and a target at (1, 2, 0) the
    // local anchor is (0, 2, 0); for the anchor actor, placed at the target, it is the origin.
    for (uint32_t i = 0; i < 2; ++i) {
        Matrix3x4 pose;
        joint.actors[i]->getWorldPose(pose);
        pose.inverseTransformPointInto(target, joint.localAnchors[i]);
    }
    joint.distanceFlags = kDistanceJointFlagMax | kDistanceJointFlagMin | kDistanceJointFlagSpring;
    // Stiffness and damping both grow with the mass, so light and heavy actors are accelerated
    // alike by the same offset. A mass of 3 gives a damping of 6.
    const float mass = picked.getMass();
    joint.spring.stiffness = mass * kDragSpringPerMass;
    joint.spring.damping = 2.0f * mass;
    m_dragJoint = createJoint(joint);
    if (m_dragJoint != nullptr) {
        m_dragJoint->setName(kDragJointName);
    }
}

// Follows the tool's pick from frame to frame. A changed pick drops the old drag objects, a new
// dynamic pick waits for a usable target, and an existing anchor is then moved to the target each
// frame.
void SdkScene::updateDebuggerDrag() {
    RemoteDebuggerLink* link = objectDebuggerLink();
    PhysicsActor* pick = actorOfDebuggerKey(link->getPickedObject());
    // The anchor is an actor of the scene and can be picked itself. That counts as no pick, which
    // ends the running drag instead of tying the anchor to itself.
    if (pick != nullptr && pick == m_dragAnchorActor) {
        pick = nullptr;
    }
    Vector3 target;
    link->getDragTarget(target);
    // The target is the tool's: one that is not finite or lies too far neither places nor moves the anchor.
    const bool usable = sceneDebugUsableTarget(target);
    // Reported once for a run of refused targets: the flag set below stays up while they continue
    // and drops when the target is usable again or the pick ends.
    if (pick != nullptr && !usable && !m_dragTargetRefused) {
        reportPhysicsError(
            kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
            "PhysicsScene: the debugger's drag target is not finite or lies beyond %g; the drag "
            "is ignored",
            static_cast<double>(kDragTargetLimit));
    }
    m_dragTargetRefused = pick != nullptr && !usable;
    if (pick != m_pickedActor) {
        m_pickedActor = pick;
        releaseDragObjects();
        // An actor that is not dynamic is remembered as picked but gets no anchor.
        m_dragAnchorPending = pick != nullptr && pick->isDynamic();
    }
    // The anchor waits until the target is usable, which may be some frames after the pick.
    if (m_dragAnchorPending && usable) {
        // Cleared before the attempt, so a failed creation is not tried again until the pick
        // changes.
        m_dragAnchorPending = false;
        createDragAnchor(target);
        if (m_dragAnchorActor != nullptr) {
            createDragJoint(*m_pickedActor, target);
        }
    }
    if (m_dragAnchorActor != nullptr) {
        // Happens when the picked actor was released: forgetDebuggerActor clears the pick but
        // leaves the anchor. With no new pick the change test above sees null on both sides, so
        // the anchor is released here.
        if (m_pickedActor == nullptr) {
            releaseDragObjects();
        } else if (usable) {
            m_dragAnchorActor->moveToPosition(target);
        }
    }
}

// Must be told of an actor before it is destroyed, since the drag keeps plain pointers to it. An
// actor that takes no part in the drag changes nothing.
void SdkScene::forgetDebuggerActor(const PhysicsActor* actor) {
    if (actor == nullptr || (actor != m_pickedActor && actor != m_dragAnchorActor)) {
        return;
    }
    // The drag joint holds both actors: it goes before either of them.
    if (m_dragJoint != nullptr) {
        PhysicsJoint* joint = m_dragJoint;
        m_dragJoint = nullptr;
        releaseJoint(joint);
    }
    if (actor == m_pickedActor) {
        m_pickedActor = nullptr;
        m_dragAnchorPending = false;
    }
    if (actor == m_dragAnchorActor) {
        // Only the pointer is dropped, because the caller is already releasing this actor.
        m_dragAnchorActor = nullptr;
    }
}

// ---- pair markers ----

// The scene core's contact points of the step as pair markers, a batch at a time: each point's two actors
// become the keys of the scene's actor objects over them (0, no marker, for an actor without one). The
// table from scene core actors to keys is made at the first point of a delivery.
class SceneMarkerForwarder final : public SceneContactPointSink {
public:
    explicit SceneMarkerForwarder(SdkScene& scene) : m_scene(scene) {}
    void contactPoint(const ActorCore* first, const ActorCore* second, const Vector3& position,
                      const Vector3& normal, float separation) override {
        PairMarkerRecord& marker = m_batch[m_count];
        // The slot is reused from batch to batch, so it is reset before it is filled.
        marker = PairMarkerRecord{};
        marker.keys[0] = keyOf(first);
        marker.keys[1] = keyOf(second);
        marker.point[0] = position.x;
        marker.point[1] = position.y;
        marker.point[2] = position.z;
        marker.normal[0] = normal.x;
        marker.normal[1] = normal.y;
        marker.normal[2] = normal.z;
        marker.value = separation;
        // Flushing at 128 keeps the index within 0 to 127 at the next point.
        if (++m_count == kBatch) {
            flush();
        }
    }
    // Has to be called once more after the last point, or a last batch of up to 127 points would
    // be lost. An empty batch does no harm, as the receiver's loop then does not run.
    void flush() {
        m_scene.receivePairMarkers(m_batch, m_count);
        m_count = 0;
    }

private:
    struct ActorKey {
        uintptr_t core;
        uint32_t key;
    };
    static constexpr uint32_t kBatch = 128;

    uint32_t keyOf(const ActorCore* core) {
        if (core == nullptr) {
            return 0;
        }
        // Made on demand, so a step without contact points does not pay for the table. The
        // forwarder lives for one delivery only, so the table is not carried over to a later frame
        // with other actors.
        if (!m_keysMade) {
            makeKeys();
        }
        const uintptr_t wanted = reinterpret_cast<uintptr_t>(core);
        const ActorKey* begin = m_keys.data();
        const ActorKey* end = begin + m_keys.size();
        // A binary search over the cores sorted by address finds the first entry not below the
        // wanted one, which still has to be compared. With cores at 100, 200 and 300, a search for
        // 200 matches, while 250 lands on 300 and gives 0.
        const ActorKey* found =
            std::lower_bound(begin, end, wanted, [](const ActorKey& k, uintptr_t c) { return k.core < c; });
        return found != end && found->core == wanted ? found->key : 0u;
    }
    void makeKeys() {
        // Set before the work, so that a table that ran out of memory is not tried again for each
        // point.
        m_keysMade = true;
        for (uint32_t i = 0; i < m_scene.m_actors.size(); ++i) {
            PhysicsActor* actor = m_scene.getActor(i);
            // Actors without a scene core actor get no entry, and a search for a core not listed
            // gives key 0.
            if (const ActorCore* core = m_scene.lowLevelActorOf(actor)) {
                const uint32_t key = debuggerLinkId(static_cast<const api::ActorObject*>(actor)->identity());
                if (!m_keys.pushBack(ActorKey{reinterpret_cast<uintptr_t>(core), key})) {
                    // Without memory the markers go without keys, that is not at all.
                    m_keys.clear();
                    return;
                }
            }
        }
        // The binary search in keyOf relies on this order.
        std::sort(m_keys.data(), m_keys.data() + m_keys.size(),
                  [](const ActorKey& a, const ActorKey& b) { return a.core < b.core; });
    }

    SdkScene& m_scene;
    PairMarkerRecord m_batch[kBatch];
    uint32_t m_count = 0;
    SceneArray<ActorKey> m_keys;
    bool m_keysMade = false;
};

void SdkScene::deliverDebuggerObjects() {
    // No markers are delivered then, and updateDebuggerFrame removes all those of the last frame.
    if (m_lowLevelScene == nullptr) {
        return;
    }
    // The scene core's islands, under the scene's objects group (the key after the scene's own).
    m_lowLevelScene->deliverDebugObjects(*this, debuggerLinkId(this));
    SceneMarkerForwarder forwarder(*this);
    m_lowLevelScene->deliverContactPoints(forwarder);
    forwarder.flush();
}

// The high bits of n choose the block and the low bits the place in it, so the entries of a block
// must be a power of two that matches the shift. With 256 entries, n = 259 would be place 3 of
// block 1. Growth adds blocks and never moves one, which keeps the entries' addresses valid as
// identities.
DebuggerBlockEntry* SdkScene::debuggerEntry(uint32_t n) {
    const uint32_t block = n >> kDebuggerBlockShift;
    while (block >= m_debuggerBlocks.size()) {
        void* memory =
            physicsAllocate(sizeof(DebuggerBlockEntry) * kDebuggerBlockEntries, kPhysicsTagDebuggerBlock);
        if (memory == nullptr) {
            return nullptr;
        }
        // Two zero keys mark an entry that the tool does not know yet.
        std::memset(memory, 0, sizeof(DebuggerBlockEntry) * kDebuggerBlockEntries);
        // A block that cannot be listed is freed at once, as nothing else would hold it.
        if (!m_debuggerBlocks.pushBack(memory)) {
            physicsFree(memory);
            return nullptr;
        }
    }
    return static_cast<DebuggerBlockEntry*>(m_debuggerBlocks.at(block)) + (n & (kDebuggerBlockEntries - 1));
}

// The reading counterpart of debuggerEntry: it never allocates and gives null beyond the existing
// blocks.
const DebuggerBlockEntry* SdkScene::getDebuggerEntry(uint32_t n) const {
    const uint32_t block = n >> kDebuggerBlockShift;
    if (block >= m_debuggerBlocks.size()) {
        return nullptr;
    }
    return static_cast<const DebuggerBlockEntry*>(m_debuggerBlocks.at(block)) +
           (n & (kDebuggerBlockEntries - 1));
}

void SdkScene::receivePairMarkers(const PairMarkerRecord* records, uint32_t count) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected() || records == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const PairMarkerRecord& record = records[i];
        // A skipped record takes no entry, so the used entries stay without gaps from 0 to the
        // counter.
        if (record.keys[0] == 0 || record.keys[1] == 0) {
            continue;
        }
        DebuggerBlockEntry* entry = debuggerEntry(m_debuggerBlockItems);
        // Without memory the remaining records are dropped; the markers already sent stay counted.
        if (entry == nullptr) {
            return;
        }
        const bool isNew = entry->firstKey == 0 && entry->secondKey == 0;
        if (isNew) {
            link->createObject(entry, kSceneDebugKind, kSceneDebugMarkerClass, kSceneDebugGroupFrame);
        } else {
            // A reused marker first leaves the two objects it hung under. If it held keys 5 and 7
            // and now gets 5 and 9, it is detached from 5 and 7 and then attached to 5 and 9.
            link->detachObject(sceneDebugKey(entry->firstKey), entry, kSceneDebugGroupFrame);
            link->detachObject(sceneDebugKey(entry->secondKey), entry, kSceneDebugGroupFrame);
        }
        link->attachObject(sceneDebugKey(record.keys[0]), entry, kSceneDebugGroupFrame);
        link->attachObject(sceneDebugKey(record.keys[1]), entry, kSceneDebugGroupFrame);
        link->sendObjectRef(sceneDebugKey(record.keys[0]), entry, isNew, "firstObject",
                            kSceneDebugGroupFrame);
        link->sendObjectRef(sceneDebugKey(record.keys[1]), entry, isNew, "secondObject",
                            kSceneDebugGroupFrame);
        const Vector3 point{record.point[0], record.point[1], record.point[2]};
        const Vector3 normal{record.normal[0], record.normal[1], record.normal[2]};
        link->sendVector(&point, entry, isNew, "point", kSceneDebugGroupFrame);
        link->sendVector(&normal, entry, isNew, "normal", kSceneDebugGroupFrame);
        link->sendFloat(&record.value, entry, isNew, "value", kSceneDebugGroupFrame);
        // Stored after the detaching above, which needs the old keys. Both are nonzero here, so
        // the entry counts as known the next time it is used.
        entry->firstKey = record.keys[0];
        entry->secondKey = record.keys[1];
        ++m_debuggerBlockItems;
    }
}

void SdkScene::removeMarkersFrom(uint32_t first, uint32_t end) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    for (uint32_t n = first; n < end; ++n) {
        // The block is tested first because debuggerEntry would otherwise allocate one just to
        // find nothing in it.
        DebuggerBlockEntry* entry =
            n >> kDebuggerBlockShift < m_debuggerBlocks.size() ? debuggerEntry(n) : nullptr;
        if (entry == nullptr) {
            return;
        }
        if (entry->firstKey != 0 || entry->secondKey != 0) {
            link->removeObject(entry, kSceneDebugGroupFrame);
            // With its keys at zero the entry is created afresh at the tool when a later frame
            // uses it again.
            entry->firstKey = 0;
            entry->secondKey = 0;
        }
    }
}

void SdkScene::freeDebuggerBlocks() {
    for (uint32_t i = 0; i < m_debuggerBlocks.size(); ++i) {
        physicsFree(m_debuggerBlocks.at(i));
    }
    m_debuggerBlocks.release();
    // Nothing may count as delivered once the entries are gone.
    m_debuggerBlockItems = 0;
}

// ---- debug objects ----

void SdkScene::publishDebugObject(const DebugObjectRecord& record, bool initial) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    // The record's key stands in for an address as the object's identity; nothing is read through
    // it.
    const void* key = sceneDebugKey(record.key);
    const Vector3 position{record.position[0], record.position[1], record.position[2]};
    link->sendVector(&position, key, initial, "position", kSceneDebugGroup);
    link->sendFloat(&record.value, key, initial, "value", kSceneDebugGroup);
}

void SdkScene::announceDebugObject(const DebugObjectRecord& record) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    // Created, then attached to the scene, then given its initial values.
    link->createObject(sceneDebugKey(record.key), record.kind, kSceneDebugObjectClass, kSceneDebugGroup);
    link->attachObject(this, sceneDebugKey(record.key), kSceneDebugGroup);
    publishDebugObject(record, true);
}

void SdkScene::removeDebugObjects() {
    RemoteDebuggerLink* link = objectDebuggerLink();
    for (uint32_t i = 0; i < m_debuggerObjects.size(); ++i) {
        link->removeObject(sceneDebugKey(m_debuggerObjects[i]), kSceneDebugGroup);
    }
    // The keys are needed for the removal above, so they are cleared after it.
    m_debuggerObjects.clear();
    forgetLowLevelDebugObjects();
}

void SdkScene::forgetLowLevelDebugObjects() {
    // The scene core then puts every object it delivers under the objects group again.
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->forgetDebugObjects();
    }
}

void SdkScene::receiveDebugObjects(const DebugObjectRecord* records, uint32_t count) {
    // A null array is accepted together with a count of 0, which removes all the mirrored objects.
    if (!objectDebuggerLink()->isConnected() || (records == nullptr && count != 0)) {
        return;
    }
    ScopedProfileZone zone(m_profileZones, kSceneZoneDebugObjects);
    // Only the records before the first repeat of the first key are used: keys 4, 6, 4, 6 give 2.
    // The search starts at 1, so a single record is used as it is.
    uint32_t used = count;
    for (uint32_t i = 1; i < count; ++i) {
        if (records[i].key == records[0].key) {
            used = i;
            break;
        }
    }
    // A different number of objects rebuilds the whole mirror.
    if (used != m_debuggerObjects.size()) {
        removeDebugObjects();
        for (uint32_t i = 0; i < used; ++i) {
            // The key is recorded before the object is announced, so whatever the tool was sent
            // can be removed later. After a failure the recorded number is short, and the next
            // delivery of the same size rebuilds the mirror.
            if (!m_debuggerObjects.pushBack(records[i].key)) {
                return;
            }
            announceDebugObject(records[i]);
        }
        return;
    }
    for (uint32_t i = 0; i < used; ++i) {
        if (records[i].key == m_debuggerObjects[i]) {
            publishDebugObject(records[i], false);
            continue;
        }
        objectDebuggerLink()->removeObject(sceneDebugKey(m_debuggerObjects[i]), kSceneDebugGroup);
        m_debuggerObjects[i] = records[i].key;
        announceDebugObject(records[i]);
    }
}

} // namespace vireo::physicssdk
