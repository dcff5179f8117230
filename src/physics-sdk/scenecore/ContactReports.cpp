/*
 * Collects contact reports for pairs of shapes and decides which reports and low-level work each
 * pair needs. PairInteraction::refreshReportFlags turns dirty bits into pair flags, then settles
 * report list membership and the bodies' pair counters. During a step, prepareForceRecord clears
 * the pair's force sums and opens the actor pair's stream, which ContactStreamWriter fills as
 * pair, patch and point records. The scene's stepStamp ties this together: sums and streams kept
 * on an ActorPair are cleared when first used under a new stamp. A separate path lets a user
 * callback edit a low-level contact point before its values are written back.
 */
#include "physics-sdk/scenecore/ContactReports.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/LowLevelPairLink.h"
#include "physics-sdk/scenecore/MaterialCombination.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// Stands for "no normal yet" in currentNormal. As float bits it is a NaN, so no ordinary normal
// matches it and the first point of a pair opens a patch.
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
// The scene flag of a connected remote debugger.
constexpr uint32_t kSceneFlagRemoteDebugger = 0x10;
// Actor flags read by the report flags.
constexpr uint32_t kActorFlagNoPointConstraints = 0x2;
// Equal in value to kSceneFlagRemoteDebugger, but this one is tested in actorFlags and that one in
// sceneFlags.
constexpr uint32_t kActorFlagContactModify = 0x10;
constexpr uint32_t kActorFlagSweptContacts = 0x20;
// Bits of an actor pair's report word (ActorPair::reportFlags).
constexpr uint32_t kReportWordForces = 0x80;           // the pair's contact forces are wanted
// The mask spans bits 1 to 10 and so contains kReportWordForces: a report word of 0x80 turns on
// both force and point reports in refreshReportFlags.
constexpr uint32_t kReportWordEvents = 0x7FE;          // any contact event the pair asks for
constexpr uint32_t kReportWordContactModify = 0x10000; // the user modifies the pair's contacts
// SDK parameters of the contact visualisation.
constexpr uint32_t kParameterContactPoints = 33;
// Also the upper end of the id range 33 to 36 that refreshReportFlags scans, both ends included.
constexpr uint32_t kParameterContactForces = 36;

// Copies the bytes with memcpy because reading a float through an integer pointer is undefined
// behaviour in C++.
uint32_t streamFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether the dirty bits hold every bit of the refresh reason (each reason is the sum of the refresh steps it
// calls for).
bool reportRefreshFor(uint32_t dirty, uint32_t reason) {
    // Needs the full set of bits, unlike a plain mask test: for a reason of 0x6, dirty bits 0x2
    // give false and 0xE give true.
    return (dirty & reason) == reason;
}

bool reportParameterOn(uint32_t id) {
    return getSdkParameter(id) != 0.0f;
}

RigidBodyCore* reportBodyOf(const ShapeCore* shape) {
    return shape != nullptr ? shape->body : nullptr;
}

// The element of a pair's side, for the awake tests: the body when the shape has one, else its actor.
const ActorElement* reportElementOf(const PairInteraction& pair, uint32_t side) {
    // The result can still be null when the shape has no body and the pair has no actor on that
    // side, so callers test it.
    if (RigidBodyCore* body = reportBodyOf(pair.shapes[side])) {
        return body;
    }
    return pair.actors[side];
}

// The body's part of the active pair count.
constexpr uint32_t kActivePairCounter = 0;

} // namespace

// Gives the user's object for a live shape. A removed shape, or one without an interface object,
// is identified by its core pointer instead, so the result must not be cast to one fixed type
// unchecked.
const void* shapeReferenceOf(const ShapeCore* shape) {
    if (shape == nullptr) {
        return nullptr;
    }
    if (shape->removed == 0 && shape->interfaceObject != nullptr) {
        return shape->interfaceObject;
    }
    return shape;
}

// ---- contact stream ----

void ContactStreamWriter::reset() {
    stream.clear();
    pointCount = 0;
    // The index is taken before the push, so it names the pair count word itself, which beginPair
    // raises later.
    pairCountIndex = stream.count;
    stream.pushBack(0);
    pairHeaderIndex = 0;
    patchCountIndex = 0;
    // Null shapes never equal the shapes of a real point, so the next addPoint is forced to begin
    // a pair and set valid header and patch indices.
    currentFirst = nullptr;
    currentSecond = nullptr;
    currentFlags = 0;
    currentNormal[0] = currentNormal[1] = currentNormal[2] = streamFloatBits(0.0f);
    removedShapeWritten = 0;
}

void ContactStreamWriter::appendReference(const ShapeCore* shape) {
    // A reference takes two words, the pointer's low word first, so that it survives on 64-bit builds.
    const uint64_t value = reinterpret_cast<uintptr_t>(shapeReferenceOf(shape));
    // Example: the reference 0x0000000512345678 is written as 0x12345678, then 0x00000005. On a
    // 32-bit build the second word is zero, since the value was widened to 64 bits before the
    // shift.
    stream.pushBack(static_cast<uint32_t>(value));
    stream.pushBack(static_cast<uint32_t>(value >> 32));
}

// Writes two references and a header word. Both shapes must be non-null, as their flags are read
// at once.
void ContactStreamWriter::beginPair(const ShapeCore* first, const ShapeCore* second, uint32_t pairFlags) {
    // Either shape asking for point forces is enough. The shape bit enters the stream flags
    // unshifted, and addPoint later tests currentFlags for the force word.
    pairFlags |= (first->shapeFlags & kShapeFlagPointForces) | (second->shapeFlags & kShapeFlagPointForces);
    if (first->removed != 0 || second->removed != 0) {
        removedShapeWritten = 1;
        pairFlags |= kStreamPairRemovedShape;
    }
    currentFirst = first;
    currentSecond = second;
    currentFlags = pairFlags;
    appendReference(first);
    appendReference(second);
    pairHeaderIndex = stream.count;
    // Flags fill the upper 16 bits and the lower 16 count patches: flags 0x2 start as 0x00020000
    // and read 0x00020003 after three patches. Flags must therefore fit in 16 bits.
    stream.pushBack(pairFlags << 16);
    // The counts are reached by index and not through a kept pointer, which could dangle once
    // pushes make the array grow.
    stream.data[pairCountIndex] += 1;
    currentNormal[0] = currentNormal[1] = currentNormal[2] = kAllOnes;
}

// A patch is three words of normal, one point count word, then its points. The count index must be
// taken after the normal is pushed, or addPoint would raise a normal component instead.
void ContactStreamWriter::beginPatch(const Vector3& normal) {
    currentNormal[0] = streamFloatBits(normal.x);
    currentNormal[1] = streamFloatBits(normal.y);
    currentNormal[2] = streamFloatBits(normal.z);
    stream.pushVector3(normal);
    patchCountIndex = stream.count;
    stream.pushBack(0);
    stream.data[pairHeaderIndex] += 1;
}

// Appends one point and opens a new pair or patch only when the shapes or the normal differ from
// the previous point. Points should arrive grouped, because returning to an earlier pair, or
// swapping its two shapes, starts another pair record.
void ContactStreamWriter::addPoint(const ShapeCore* first, const ShapeCore* second, float separation,
                                   const Vector3& point, const Vector3& normal, uint32_t firstFeature,
                                   uint32_t secondFeature, float force) {
    if (first != currentFirst || second != currentSecond) {
        const bool features =
            first->hasAnyFlag(kShapeFlagFeatureIndices) || second->hasAnyFlag(kShapeFlagFeatureIndices);
        beginPair(first, second, features ? kStreamPairFeatures : 0);
    }
    // The comparison is on exact bits: normals that are merely close get separate patches, and so
    // do 0.0 and -0.0. A pair just begun holds kAllOnes here and therefore opens its first patch.
    if (streamFloatBits(normal.x) != currentNormal[0] || streamFloatBits(normal.y) != currentNormal[1] ||
        streamFloatBits(normal.z) != currentNormal[2]) {
        beginPatch(normal);
    }
    ++pointCount;
    stream.pushVector3(point);
    // One index above 65535 makes both wide, so a reader needs a single mark per point to know the
    // size of the feature data.
    const bool wide = firstFeature > 0xFFFF || secondFeature > 0xFFFF;
    // The top bit of the separation is cleared to make room for the mark, so only the magnitude is
    // stored: with narrow features, -0.25 (0xBE800000) goes in as 0x3E800000.
    stream.pushBack((streamFloatBits(separation) & 0x7FFFFFFFu) | (wide ? kStreamSeparationWideFeatures : 0));
    stream.data[patchCountIndex] += 1;
    // Optional words follow in a fixed order, force first and features after. Their presence
    // depends on the flags in the pair header, so a reader must decode the header before stepping
    // over points.
    if ((currentFlags & kStreamPairForces) != 0) {
        stream.pushBack(streamFloatBits(force));
    }
    if ((currentFlags & kStreamPairFeatures) != 0) {
        if (wide) {
            stream.pushBack(firstFeature);
            stream.pushBack(secondFeature);
        } else {
            // Example: features 5 and 3 become 0x00030005. With 70000 and 3 the wide branch writes
            // two full words.
            stream.pushBack(firstFeature | (secondFeature << 16));
        }
    }
}

// The pointer refers into the stream's own storage, so use it before anything more is pushed. An
// index equal to the count is already out of range.
uint32_t* ContactStreamWriter::wordAt(uint32_t index) {
    if (index >= stream.count) {
        reportInvalidOperation("contact stream word index past the stream", __FILE__, __LINE__);
        return nullptr;
    }
    return stream.data + index;
}

// ---- actor pairs ----

uint32_t ActorPair::reportFlags() const {
    const ActorCore* a = actors[0];
    const ActorCore* b = actors[1];
    if (scene == nullptr || a == nullptr || b == nullptr) {
        return 0;
    }
    // The four sources are combined by OR, so any one of them can switch a report on but none can
    // veto it. Group numbers are cut to 16 bits for the lookup.
    return scene->getGroupPairFlags(static_cast<uint16_t>(a->collisionGroup),
                                    static_cast<uint16_t>(b->collisionGroup)) |
           scene->getActorPairFlags(a, b) | a->reportFlags | b->reportFlags;
}

// The first add under a new stamp clears both sides, not just this one. Otherwise, if step 8 only
// added to side 0, side 1 would pass off its step 7 sum as current once the stamp is updated.
void ActorPair::addForce0(const Vector3& value) {
    const uint32_t stamp = scene != nullptr ? scene->stepStamp : 0;
    if (forceStamp != stamp) {
        forces[0].setZero();
        forces[1].setZero();
    }
    forces[0].addInPlace(value);
    forceStamp = stamp;
}

void ActorPair::addForce1(const Vector3& value) {
    const uint32_t stamp = scene != nullptr ? scene->stepStamp : 0;
    if (forceStamp != stamp) {
        forces[0].setZero();
        forces[1].setZero();
    }
    forces[1].addInPlace(value);
    forceStamp = stamp;
}

// Sums from an earlier step read as zero. They are not erased here; the next add does that.
Vector3 ActorPair::force0() const {
    if (scene != nullptr && forceStamp == scene->stepStamp) {
        return forces[0];
    }
    return Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 ActorPair::force1() const {
    if (scene != nullptr && forceStamp == scene->stepStamp) {
        return forces[1];
    }
    return Vector3{0.0f, 0.0f, 0.0f};
}

void ActorPair::beginStreamStep() {
    const uint32_t stamp = scene != nullptr ? scene->stepStamp : 0;
    // The first caller in a step empties the stream and later callers leave it, so pairs sharing
    // this actor pair can append to one stream.
    if (streamStamp != stamp) {
        stream.reset();
        streamStamp = stamp;
    }
}

// ---- contact modification ----

void runContactModifyCallback(LowLevelHandle point, ContactModifyCallback& callback, const void* shape0,
                              const void* shape1) {
    const LowLevelPairCalls& ll = getLowLevelPairCalls();
    const int32_t feature0 = ll.getPointInt(point, kPointIntFeatureA);
    const int32_t feature1 = ll.getPointInt(point, kPointIntFeatureB);
    const RigidPose frame0 = ll.getPointFrame(point, 0);
    const RigidPose frame1 = ll.getPointFrame(point, 1);
    ContactModifyRecord record;
    record.minImpulse = ll.getPointFloat(point, kPointFloatMinImpulse);
    record.maxImpulse = ll.getPointFloat(point, kPointFloatMaxImpulse);
    record.separation = ll.getPointVector(point, kPointVectorSeparation);
    record.userVector = ll.getPointVector(point, kPointVectorUser);
    record.localPosition0 = frame0.position;
    record.localPosition1 = frame1.position;
    record.localRotation0 = frame0.rotation;
    record.localRotation1 = frame1.rotation;
    for (uint32_t i = 0; i < 4; ++i) {
        // Relies on the four coefficient ids being consecutive from kPointFloatFriction1; the
        // write-back loop relies on the same order.
        record.coefficients[i] = ll.getPointFloat(point, kPointFloatFriction1 + i);
    }
    record.restitution = ll.getPointFloat(point, kPointFloatRestitution);

    uint32_t changes = 0;
    if (!callback.onContactConstraint(changes, shape0, shape1, feature0, feature1, record)) {
        // A refusal becomes a zero impulse range, so the point can apply no impulse. Other change
        // bits the callback set are kept and still written.
        changes |= kModifyMaxImpulse | kModifyMinImpulse;
        record.maxImpulse = 0.0f;
        record.minImpulse = 0.0f;
    }
    if (changes == 0) {
        return;
    }
    if ((changes & kModifyMaxImpulse) != 0) {
        ll.setPointFloat(point, kPointFloatMaxImpulse, record.maxImpulse);
    }
    if ((changes & kModifyMinImpulse) != 0) {
        ll.setPointFloat(point, kPointFloatMinImpulse, record.minImpulse);
    }
    if ((changes & kModifySeparation) != 0) {
        ll.setPointVector(point, kPointVectorSeparation, record.separation);
    }
    if ((changes & kModifyUserVector) != 0) {
        ll.setPointVector(point, kPointVectorUser, record.userVector);
    }
    if ((changes & kModifyFrame0) != 0) {
        RigidPose frame;
        // The frame is written whole, so the half the callback left alone goes back with the value
        // read at the start.
        ll.setPointFrame(point, 0, frame.set(record.localRotation0, record.localPosition0));
    }
    if ((changes & kModifyFrame1) != 0) {
        RigidPose frame;
        ll.setPointFrame(point, 1, frame.set(record.localRotation1, record.localPosition1));
    }
    for (uint32_t i = 0; i < 4; ++i) {
        // Coefficient i uses the bit i places above kModifyCoefficient0, so those four bits must
        // be adjacent.
        if ((changes & (kModifyCoefficient0 << i)) != 0) {
            ll.setPointFloat(point, kPointFloatFriction1 + i, record.coefficients[i]);
        }
    }
    if ((changes & kModifyRestitution) != 0) {
        ll.setPointFloat(point, kPointFloatRestitution, record.restitution);
    }
}

// ---- pair manager ----

PairManager::~PairManager() = default;

void PairManager::drawPairs(DebugRenderer&, uint32_t) {}

void PairManager::sendNotificationsToDebugger() {}

void PairManager::sendObjectToDebugger(DebuggerDrawable&) {}

// Stamps the step in which touch ended and drops the found mark. The change counter rises on each
// call, even if the mark was already clear.
void PairManager::onTouchLost(PairInteraction* pair) {
    pair->touchEndStamp = scene != nullptr ? static_cast<int32_t>(scene->stepStamp) : 0;
    pair->clearTouch(kTouchFound);
    ++touchListChanges;
}

bool PairManager::isInReportList(const PairInteraction* pair) const {
    for (uint32_t i = 0; i < reportList.size(); ++i) {
        if (reportList.at(i) == pair) {
            return true;
        }
    }
    return false;
}

// Adds without looking for duplicates; refreshReportFlags asks isInReportList first.
void PairManager::enterReportList(PairInteraction* pair) {
    reportList.pushBack(pair);
}

void PairManager::leaveReportList(PairInteraction* pair) {
    reportList.removeSwapLast(pair, nullptr);
}

// The record is allocated here and must be given back through returnForceRecord, which accepts
// null.
PairForceRecord* PairManager::supplyForceRecord() {
    return sdkNew<PairForceRecord>(kPhysicsTagPairForces);
}

void PairManager::returnForceRecord(PairForceRecord* record) {
    if (record != nullptr) {
        sdkDelete(record);
    }
}

// ---- pair interaction: its element, report flags, counting, activity ----

PairInteraction* PairInteraction::fromElement(void* element) {
    // A cast from void pointer does not adjust the address, so the argument must have started out
    // as a PairElement pointer. The kind is checked before the downcast, and null or an unknown
    // kind gives null.
    auto* part = static_cast<PairElement*>(element);
    if (part == nullptr || part->kind > kPairKindHighest) {
        return nullptr;
    }
    // Every pair kind, the joint pair's included, is built on PairInteraction, whose element part it is.
    return static_cast<PairInteraction*>(part);
}

// Recomputes only the flags that the dirty bits call for, but the report list and active count
// steps run on every call that gets past the disabled test. The order matters, as later steps read
// flags set by earlier ones.
void PairInteraction::refreshReportFlags(uint32_t dirty) {
    if ((dirty & kRefreshShapeFilter) != 0) {
        clearFlag(kPairFlagFilterRefreshed | kPairFlagDisabled);
        // Both bits are needed: kind 6 disables the pair, while kind 2 or 4 alone does not.
        if ((kind & 0x2) != 0 && (kind & 0x4) != 0) {
            setFlag(kPairFlagDisabled);
        }
    }
    // Within this method only a shape filter refresh lifts the disabled flag, so other reasons are
    // ignored until one arrives.
    if (hasFlag(kPairFlagDisabled)) {
        return;
    }
    const ActorCore* a = actors[0];
    const ActorCore* b = actors[1];
    const uint32_t actorFlags0 = a != nullptr ? a->actorFlags : 0;
    const uint32_t actorFlags1 = b != nullptr ? b->actorFlags : 0;
    // The report settings: the group-pair, actor-pair and actors' report words and the bodies' notification.
    if ((dirty & (kRefreshGroupMask | kRefreshPairSetting)) != 0) {
        const uint32_t f = actorPair != nullptr ? actorPair->reportFlags() : 0;
        const bool debugger = scene != nullptr && (scene->sceneFlags & kSceneFlagRemoteDebugger) != 0;
        const RigidBodyCore* body0 = reportBodyOf(shapes[0]);
        const RigidBodyCore* body1 = reportBodyOf(shapes[1]);
        const bool notify = (body0 != nullptr && body0->hasStateFlag(kBodyStateNotifyContacts)) ||
                            (body1 != nullptr && body1->hasStateFlag(kBodyStateNotifyContacts));
        setFlagTo(kPairFlagWantsNotification, notify);
        // A body that wants contact notification also needs the forces, so notify turns them on
        // even when the report word does not ask.
        setFlagTo(kPairFlagReportForces, (f & kReportWordForces) != 0 ||
                                             reportParameterOn(kParameterContactForces) || debugger ||
                                             notify);
        bool anyVisual = false;
        for (uint32_t id = kParameterContactPoints; id <= kParameterContactForces; ++id) {
            anyVisual = anyVisual || reportParameterOn(id);
        }
        setFlagTo(kPairFlagReportPoints,
                  (f & (kReportWordEvents | kReportWordContactModify)) != 0 || anyVisual || debugger);
        const bool pointForces = (shapes[0] != nullptr && shapes[0]->hasAnyFlag(kShapeFlagPointForces)) ||
                                 (shapes[1] != nullptr && shapes[1]->hasAnyFlag(kShapeFlagPointForces));
        setFlagTo(kPairFlagReportPointForces,
                  pointForces || reportParameterOn(kParameterContactForces) || debugger);
        clearFlag(kPairFlagMaterialPass);
        if ((f & kReportWordContactModify) != 0 ||
            ((actorFlags0 | actorFlags1) & kActorFlagContactModify) != 0) {
            setFlag(kPairFlagContactModify | kPairFlagMaterialPass);
        } else {
            clearFlag(kPairFlagContactModify);
        }
    }
    if (reportRefreshFor(dirty, kRefreshActorFilter) || reportRefreshFor(dirty, kRefreshShapeFlags)) {
        const bool noPoints = (shapes[0] != nullptr && shapes[0]->hasAnyFlag(kShapeFlagNoPointConstraints)) ||
                              (shapes[1] != nullptr && shapes[1]->hasAnyFlag(kShapeFlagNoPointConstraints)) ||
                              ((actorFlags0 | actorFlags1) & kActorFlagNoPointConstraints) != 0;
        setFlagTo(kPairFlagNoPointConstraints, noPoints);
    }
    if (reportRefreshFor(dirty, kRefreshActorFilter)) {
        // Without a scene the result is false, whatever the actors' flags say.
        const bool swept = scene != nullptr && ((scene->sceneFlags & kSceneFlagSweptContacts) != 0 ||
                                                ((actorFlags0 | actorFlags1) & kActorFlagSweptContacts) != 0);
        setFlagTo(kPairFlagSweptContacts, swept);
    }
    if (reportRefreshFor(dirty, kRefreshKinematic)) {
        const RigidBodyCore* body0 = reportBodyOf(shapes[0]);
        const RigidBodyCore* body1 = reportBodyOf(shapes[1]);
        // A shape without a body counts as not kinematic. updateActiveCount reads these two flags
        // at the end.
        setFlagTo(kPairFlagKinematic0, body0 != nullptr && body0->isKinematic());
        setFlagTo(kPairFlagKinematic1, body1 != nullptr && body1->isKinematic());
    }
    // Skipped without a scene, because the combination is looked up from the scene for the packed
    // pair of material indices.
    if ((dirty & kRefreshMaterial) != 0 && scene != nullptr) {
        FrictionParameters combined;
        combineFrictionByIndices(*scene, materialKey(), combined);
        setFlagTo(kPairFlagNoMaterialValues, (combined.frictionFlags & kMaterialComboNoFriction) != 0);
        if ((combined.frictionFlags & kMaterialComboRestricted) != 0) {
            setFlag(kPairFlagRestricted | kPairFlagMaterialPass);
        } else {
            clearFlag(kPairFlagRestricted);
        }
        // The triangle marks are not computed here; a material refresh just drops the ones set
        // before.
        clearFlag(kPairFlagTriangleMaterial0 | kPairFlagTriangleMaterial1);
        setFlagTo(kPairFlagFrameMaterial, (combined.frictionFlags & kMaterialAnisotropic) != 0);
    }
    // Also sees flags kept from earlier refreshes, so the pass cleared in the settings step comes
    // back for such pairs even when no material bit is dirty.
    if (hasFlag(kPairFlagFrameMaterial | kPairFlagTriangleMaterial0 | kPairFlagTriangleMaterial1)) {
        setFlag(kPairFlagMaterialPass);
    }
    if (manager != nullptr) {
        if (manager->wantsReports(*this)) {
            if (actorPair != nullptr) {
                actorPair->stream.reset();
            }
            // admitReports is asked only for a pair not yet in the list, which also prevents a
            // second entry.
            if (!manager->isInReportList(this) && admitReports()) {
                manager->enterReportList(this);
            }
        } else if (manager->isInReportList(this)) {
            manager->leaveReportList(this);
        }
    }
    updateActiveCount();
}

// Adds or takes away this pair in both bodies' counters. The counted field remembers whether it is
// included, so repeated calls change nothing. The shapes must keep their bodies while counted is
// set, or the decrement would hit a body that was never incremented.
void PairInteraction::updateActiveCount() {
    bool count = !hasFlag(kPairFlagDisabled);
    // A kinematic side counts the pair only while it is awake. If both sides are kinematic, side 0
    // alone decides.
    if (count && hasFlag(kPairFlagKinematic0)) {
        const ActorElement* element = reportElementOf(*this, 0);
        count = element != nullptr && element->isAwake();
    } else if (count && hasFlag(kPairFlagKinematic1)) {
        const ActorElement* element = reportElementOf(*this, 1);
        count = element != nullptr && element->isAwake();
    }
    if (count == (counted != 0)) {
        return;
    }
    counted = count ? 1 : 0;
    for (uint32_t side = 0; side < 2; ++side) {
        if (RigidBodyCore* body = reportBodyOf(shapes[side])) {
            if (count) {
                ++body->counters[kActivePairCounter];
            } else if (body->counters[kActivePairCounter] != 0) {
                --body->counters[kActivePairCounter];
            }
        }
    }
}

// True when neither side gives a reason to keep solving. A side without a body, such as a shape
// with only an actor, never blocks rest.
bool PairInteraction::bothSidesMayRest() const {
    for (uint32_t side = 0; side < 2; ++side) {
        const RigidBodyCore* body = reportBodyOf(shapes[side]);
        if (body == nullptr || !body->isAwake()) {
            continue;
        }
        // A kinematic body rests while it drives no awake body.
        if (body->isKinematic() && body->counters[8] == 0) {
            continue;
        }
        return false;
    }
    return true;
}

void PairInteraction::updateConstraintActivity() {
    if (contactConstraint == 0) {
        return;
    }
    if (bothSidesMayRest()) {
        // A resting constraint was deactivated when it came to rest (or made inactive), and only
        // reactivateConstraint activates it again: its points are cleared already, so a sleeping pair
        // costs nothing here step after step.
        if (!hasTouch(kTouchConstraintResting)) {
            getLowLevelPairCalls().deactivateObject(contactConstraint);
            setTouch(kTouchConstraintResting);
        }
    } else {
        reactivateConstraint();
    }
}

// Acts only while the resting mark is set, so each deactivation is matched by one activation and
// extra calls are harmless.
void PairInteraction::reactivateConstraint() {
    if (contactConstraint != 0 && hasTouch(kTouchConstraintResting)) {
        getLowLevelPairCalls().activateObject(contactConstraint);
        clearTouch(kTouchConstraintResting);
    }
}

// There is no duplicate check, and leaveRefreshList makes one removal call before it returns.
void PairInteraction::enterRefreshList() {
    if (manager != nullptr) {
        manager->refreshList.pushBack(this);
    }
}

bool PairInteraction::leaveRefreshList() {
    if (manager == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < manager->refreshList.size(); ++i) {
        if (manager->refreshList.at(i) == this) {
            // Returns straight after the removal, since the list has changed under the loop index.
            manager->refreshList.removeSwapLast(this, nullptr);
            return true;
        }
    }
    return false;
}

// Must run before a step's forces are added and only once per step for a pair: it zeroes the sums
// without comparing stamps, so a second call would lose what was added. The record is created on
// first use and then reused.
uint32_t PairInteraction::prepareForceRecord() {
    if (forceRecord == nullptr && manager != nullptr) {
        forceRecord = manager->supplyForceRecord();
    }
    if (forceRecord != nullptr) {
        forceRecord->sums[0].setZero();
        forceRecord->sums[1].setZero();
        forceRecord->stamp = scene != nullptr ? scene->stepStamp : 0;
    }
    if (actorPair != nullptr) {
        actorPair->beginStreamStep();
    }
    return flags;
}

// Unlike ActorPair::force0 this does not compare the stamp, so it returns the sums since the last
// prepareForceRecord, or zero without a record.
Vector3 PairInteraction::force0() const {
    return forceRecord != nullptr ? forceRecord->sums[0] : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 PairInteraction::force1() const {
    return forceRecord != nullptr ? forceRecord->sums[1] : Vector3{0.0f, 0.0f, 0.0f};
}

// Without a record the force is silently dropped, so prepareForceRecord has to come first.
void PairInteraction::addForce0(const Vector3& value) {
    if (forceRecord != nullptr) {
        forceRecord->sums[0].addInPlace(value);
    }
}

void PairInteraction::addForce1(const Vector3& value) {
    if (forceRecord != nullptr) {
        forceRecord->sums[1].addInPlace(value);
    }
}

// A missing shape falls back to material index 0. The indices are packed in side order.
uint32_t PairInteraction::materialKey() const {
    const uint16_t m0 = shapes[0] != nullptr ? shapes[0]->materialIndex : 0;
    const uint16_t m1 = shapes[1] != nullptr ? shapes[1]->materialIndex : 0;
    return packMaterialPair(m0, m1);
}

} // namespace vireo::physicssdk
