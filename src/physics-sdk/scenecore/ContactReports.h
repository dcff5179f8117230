#pragma once
// What the pair interactions report to the user: the compact contact stream of an actor pair (read back
// by the user's contact callback), the actor pair's force sums, the record handed to the user's contact
// modification callback, and the pair manager's lists that the report machinery uses.
//
// Contact stream, 32-bit words: the pair count; per pair the two shape references (two words each, the
// pointer's low word first) and a header word
// (pair flags << 16 | patch count); per patch the normal (three floats) and its point count; per point the
// point (three floats), the separation word (bits 0-30 of the separation's float bits, bit 31 when a
// feature index exceeds 0xFFFF), with pair flag 0x80 the point force, with pair flag 4 either the two
// feature indices (bit 31 set) or one word (first | second << 16).

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/TriggerPairs.h"

#include <cstdint>

namespace vireo::physicssdk {

class ShapeCore;
class SceneCore;
class DebugRenderer;
class DebuggerDrawable;

// Header flags of a pair in the contact stream.
inline constexpr uint32_t kStreamPairFeatures = 0x4;
inline constexpr uint32_t kStreamPairRemovedShape = 0x8;
inline constexpr uint32_t kStreamPairForces = 0x80;
inline constexpr uint32_t kStreamSeparationWideFeatures = 0x80000000u;

// The reference the stream carries for a shape: its scene-interface object, or the record itself when it
// has none.
const void* shapeReferenceOf(const ShapeCore* shape);
// The reference whose two words start at words[index].
inline const void* readStreamReference(const uint32_t* words, uint32_t index) {
    const uint64_t value = uint64_t(words[index]) | (uint64_t(words[index + 1]) << 32);
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
}

class ContactStreamWriter {
public:
    ContactStreamWriter() { reset(); }
    void reset();
    void beginPair(const ShapeCore* first, const ShapeCore* second, uint32_t pairFlags);
    void beginPatch(const Vector3& normal);
    void addPoint(const ShapeCore* first, const ShapeCore* second, float separation, const Vector3& point,
                  const Vector3& normal, uint32_t firstFeature, uint32_t secondFeature, float force);
    // The word's address; an index at or past the word count: code 2 and null.
    uint32_t* wordAt(uint32_t index);
    uint32_t wordCount() const { return stream.count; }
    const uint32_t* words() const { return stream.data; }

    uint32_t pointCount = 0;
    uint32_t pairCountIndex = 0;
    uint32_t pairHeaderIndex = 0;
    uint32_t patchCountIndex = 0;
    const ShapeCore* currentFirst = nullptr;
    const ShapeCore* currentSecond = nullptr;
    uint32_t currentNormal[3] = {0, 0, 0};
    uint32_t currentFlags = 0;
    GrowableArray stream;
    uint8_t removedShapeWritten = 0;

private:
    void appendReference(const ShapeCore* shape);
};

// Half length of a drawn contact point's cross per unit of SDK parameter 33 and of the visualisation scale.
inline constexpr float kContactCrossScale = 0.5f;

// The record of two actors that have at least one pair: its stream, its force sums and their step.
struct ActorPair {
    ActorCore* actors[2] = {nullptr, nullptr};
    SceneCore* scene = nullptr;
    ContactStreamWriter stream;
    uint32_t streamStamp = 0;
    Vector3 forces[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint32_t forceStamp = 0;
    uint32_t lastDrawStamp = 0;
    // The actor pair's touching shape pairs, and the steps its first touch began and its last touch ended.
    uint16_t touchingCount = 0;
    uint32_t firstTouchStamp = 0;
    uint32_t lastTouchStamp = 0;

    uint32_t reportFlags() const;
    void addForce0(const Vector3& value);
    void addForce1(const Vector3& value);
    Vector3 force0() const;
    Vector3 force1() const;
    // Resets the stream when it belongs to an older step than the scene's: the first report of a step
    // starts the stream afresh, later ones of the same step add to it.
    void beginStreamStep();
};

// What the contact modification callback sees of one contact point, fields in order.
struct ContactModifyRecord {
    float maxImpulse;          // float property 5
    float minImpulse;          // float property 6
    Vector3 separation;        // vector property 2
    Vector3 userVector;        // vector property 3
    Vector3 localPosition0;    // local frame 0
    Vector3 localPosition1;    // local frame 1
    Quaternion localRotation0; // local frame 0
    Quaternion localRotation1; // local frame 1
    float coefficients[4];     // float properties 7 to 10
    float restitution;         // float property 11
};

// Change bits a callback answers.
inline constexpr uint32_t kModifyMaxImpulse = 0x1;
inline constexpr uint32_t kModifyMinImpulse = 0x2;
inline constexpr uint32_t kModifySeparation = 0x4;
inline constexpr uint32_t kModifyUserVector = 0x8;
inline constexpr uint32_t kModifyFrame0 = 0x10 | 0x40;
inline constexpr uint32_t kModifyFrame1 = 0x20 | 0x80;
inline constexpr uint32_t kModifyCoefficient0 = 0x100; // then 0x200, 0x400, 0x800; 0x1000 restitution
inline constexpr uint32_t kModifyRestitution = 0x1000;

class ContactModifyCallback {
public:
    virtual ~ContactModifyCallback() = default;
    // False drops the point: its two impulse bounds become 0.
    virtual bool onContactConstraint(uint32_t& changes, const void* shape0, const void* shape1,
                                     int32_t feature0, int32_t feature1, ContactModifyRecord& record) = 0;
};

void runContactModifyCallback(LowLevelHandle point, ContactModifyCallback& callback, const void* shape0,
                              const void* shape1);

// The pair manager's lists in their least form: the interactions awaiting a refresh, those in the report
// list, the scene interface's contact modification callback and the scene's trigger overlap buffers.
class PairManager {
public:
    explicit PairManager(SceneCore* owner) : scene(owner) {}
    PairManager(const PairManager&) = delete;
    PairManager& operator=(const PairManager&) = delete;
    virtual ~PairManager();

    bool wantsReports(const PairInteraction& pair) const { return pair.hasFlag(kPairReportMask); }
    bool isInReportList(const PairInteraction* pair) const;
    void enterReportList(PairInteraction* pair);
    void leaveReportList(PairInteraction* pair);
    // A force record for the pair (null when it cannot be allocated), and its return.
    PairForceRecord* supplyForceRecord();
    void returnForceRecord(PairForceRecord* record);
    // A pair that touched stopped touching: its end stamp is the scene's step, its touch bit cleared.
    virtual void onTouchLost(PairInteraction* pair);
    // The pairs of the step told by the stamp draw their contacts (the least form draws nothing).
    virtual void drawPairs(DebugRenderer& renderer, uint32_t stepStamp);
    // A connected debugger receives the scene's pair notifications (the least form sends nothing).
    virtual void sendNotificationsToDebugger();
    // A connected debugger receives an object's data (the least form sends nothing).
    virtual void sendObjectToDebugger(DebuggerDrawable& object);

    SceneCore* scene;
    PointerArray refreshList;
    PointerArray reportList;
    ContactModifyCallback* contactModifyCallback = nullptr;
    TriggerPairBuffers triggerBuffers;
    // Advanced by every change of what the list of touching pairs is made of: an interaction kept or
    // destroyed (the list's order), a touch found or lost.
    uint32_t touchListChanges = 0;
};

// Memory tag of a pair's force record.
inline constexpr int32_t kPhysicsTagPairForces = 116;

} // namespace vireo::physicssdk
