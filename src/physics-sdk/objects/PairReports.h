#pragma once
// Actor pair reports. The interactions between the shapes of the same two actors share one
// ActorPairRecord; when the pair is reported to the application the record gets an ActorPairReport that
// gathers the step's contact stream and force sums. The events of a report (touch found, still touching,
// touch lost, and the force-threshold events) come from the record's touching state now and in the
// previous step; a report goes to the application's callback or is appended to a word stream.
//
// Contact stream, 32-bit words: entry count; per entry the ids of shape A and shape B and a word with the
// patch count in its low 16 bits and the entry flags in its high 16 bits; per patch four words (normal,
// point count); per point four words (position, separation), one more with kStreamEntryForces, and with
// kStreamEntryFeatures one more, or two when the point's fourth word has its sign bit set. Shapes are
// named by 32-bit ids, never by addresses: first the manager's element ids, replaced by the shapes' public
// ids when the stream is finalised for delivery.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>
#include <cstring>

namespace vireo::physicssdk::api {

struct InteractionActor;

// Report event flags.
inline constexpr uint32_t kPairEventTouchLost = 0x2;
inline constexpr uint32_t kPairEventTouchFound = 0x4;
inline constexpr uint32_t kPairEventTouching = 0x8;
inline constexpr uint32_t kPairEventForceRose = 0x100;
inline constexpr uint32_t kPairEventForceFell = 0x200;
inline constexpr uint32_t kPairEventForceAbove = 0x400;
// Any event a pair can ask for.
inline constexpr uint32_t kPairEventsRequestable = 0x7FE;

// Entry flags of the contact stream (high 16 bits of an entry's third word).
inline constexpr uint32_t kStreamEntryFeatures = 0x4;
inline constexpr uint32_t kStreamEntryInternal = 0x8; // ids still internal; after finalising: A released
inline constexpr uint32_t kStreamEntryReleasedB = 0x10;
inline constexpr uint32_t kStreamEntryForces = 0x80;
inline constexpr uint32_t kStreamPointWideFeatures = 0x80000000u;

// Memory tag of report streams.
inline constexpr int32_t kPhysicsTagPairReport = 152;

// What a report's contact stream holds of the step, with the sums of its contact forces.
class ActorPairReport {
public:
    ActorPairReport() = default;
    ActorPairReport(const ActorPairReport&) = delete;
    ActorPairReport& operator=(const ActorPairReport&) = delete;

    ActorPairReport* getNext() const { return next; }
    void setNext(ActorPairReport* value) { next = value; }
    // Stores the step stamp; true when it differed.
    bool setStamp(uint32_t value);
    void setAboveThreshold(uint8_t value) { aboveThreshold = value; }
    void latchThreshold() { wasAboveThreshold = aboveThreshold; }
    uint8_t isAboveThreshold() const { return aboveThreshold; }
    uint8_t wasAbove() const { return wasAboveThreshold; }
    // The force sums; zero unless they belong to the given step.
    Vector3 normalForce(uint32_t stepStamp) const;
    Vector3 frictionForce(uint32_t stepStamp) const;
    void addForces(const Vector3& normal, const Vector3& friction, uint32_t stepStamp);

    // The stream: an empty one holds its entry count (0).
    void resetStream();
    // Starts an entry for two shapes (their element ids) with the entry flags; then patches and points.
    void beginEntry(uint32_t shapeA, uint32_t shapeB, uint32_t entryFlags);
    void beginPatch(const Vector3& normal);
    void addPoint(const Vector3& position, float separation);
    uint32_t entryCount() const { return stream.count != 0 ? stream.data[0] : 0; }
    uint32_t pointCount() const { return points; }

    GrowableArray stream;
    uint32_t stampWhenChanged = 0xFFFFFFFFu;
    uint32_t secondStamp = 0xFFFFFFFFu;
    Vector3 normalForceSum = {0.0f, 0.0f, 0.0f};
    Vector3 frictionForceSum = {0.0f, 0.0f, 0.0f};
    uint32_t forceStamp = 0xFFFFFFFFu;
    ActorPairReport* next = nullptr;
    uint8_t aboveThreshold = 0;
    uint8_t wasAboveThreshold = 0;
    uint8_t needsFinalize = 0;
    // The report's id (from the manager's id source), written where a stream is named in a word stream.
    uint32_t id = 0xFFFFFFFFu;

private:
    uint32_t entryHeader = 0;
    uint32_t patchHeader = 0;
    uint32_t points = 0;
};

class InteractionIdSource;

// The record of two actors whose shapes interact: its interactions' count, how many touched in the
// previous step and touch now, the report flags the pair asks for, and its report.
class ActorPairRecord {
public:
    ActorPairRecord(InteractionActor* a, InteractionActor* b) : actorA(a), actorB(b) {}
    // Nothing is given back: the report goes with its own pool when the set is destroyed.
    ~ActorPairRecord() = default;
    ActorPairRecord(const ActorPairRecord&) = delete;
    ActorPairRecord& operator=(const ActorPairRecord&) = delete;

    uint16_t addRef() { return ++refCount; }
    uint16_t release() { return --refCount; }
    uint16_t references() const { return refCount; }
    bool wasTouching() const { return touchCount != 0; }
    uint16_t touchingInPreviousStep() const { return touchCount; }
    // The pair-touching test: an interaction of the pair touches now.
    bool isTouchingNow() const { return touchingNow != 0; }
    // The report, made from the source's pool when missing (null when that fails).
    ActorPairReport* getReport();
    // The report goes back to its pool when there is one.
    void dropReport();

    InteractionActor* actorA;
    InteractionActor* actorB;
    uint32_t wordA = 0xFFFFFFFFu;
    uint32_t wordB = 0xFFFFFFFFu;
    uint16_t touchCount = 0;
    uint16_t refCount = 0;
    ActorPairReport* report = nullptr;
    // Interactions of the pair touching in the current step.
    uint16_t touchingNow = 0;
    // Events the pair asks for (kPairEvent* bits).
    uint32_t reportFlags = 0;
    // The manager's list of records whose report state changed (null while not listed; itself at the end).
    ActorPairRecord* next = nullptr;
    // The manager whose pools the report comes from.
    class InteractionManager* reportSource = nullptr;
};

// A singly linked delivery list over the nodes' own next pointers. A listed node's next is set (the last
// one points to itself); pop hands nodes out in insertion order. Taking the last node empties the list, so
// nodes pushed after it are handed out too.
template <typename Node> class DeliveryList {
public:
    // False when the node is listed already.
    bool push(Node* node) {
        if (node->next != nullptr) {
            return false;
        }
        if (head == nullptr) {
            head = node;
            cursor = node;
        } else {
            tail->next = node;
        }
        node->next = node;
        tail = node;
        return true;
    }
    Node* pop() {
        if (cursor == nullptr || cursor == lastTaken) {
            return nullptr;
        }
        Node* taken = cursor;
        lastTaken = cursor;
        const bool wasLast = taken->next == taken;
        cursor = taken->next;
        taken->next = nullptr;
        if (wasLast) {
            head = tail = cursor = lastTaken = nullptr;
        }
        return taken;
    }
    void clear() {
        while (pop() != nullptr) {
        }
        head = tail = cursor = lastTaken = nullptr;
    }
    bool empty() const { return cursor == nullptr; }

    Node* head = nullptr;
    Node* tail = nullptr;
    Node* cursor = nullptr;
    Node* lastTaken = nullptr;
};

using ReportDeliveryList = DeliveryList<ActorPairReport>;

// What the application's callback receives. Actors are named by their 32-bit ids; the stream is the
// report's contact stream (null when none).
struct PairReport {
    uint32_t actorA = 0;
    uint32_t actorB = 0;
    const uint32_t* stream = nullptr;
    Vector3 normalForce = {0.0f, 0.0f, 0.0f};
    Vector3 frictionForce = {0.0f, 0.0f, 0.0f};
    uint8_t actorAReleased = 0;
    uint8_t actorBReleased = 0;
};

class PairReportCallback {
public:
    virtual ~PairReportCallback() = default;
    virtual void onPairReport(const PairReport& report, uint32_t events) = 0;
};

// The interaction's summary record, made lazily by the body core.
struct InteractionSummaryRecord {
    Vector3 first = {0.0f, 0.0f, 0.0f};
    Vector3 second = {0.0f, 0.0f, 0.0f};
    uint32_t id = 0xFFFFFFFFu;
};

// A countdown of the body core: counting down from 1 to 0 stores the step at which it ran out.
struct InteractionCountdownRecord {
    uint16_t counter = 0;
    uint32_t value = 0;
    uint32_t ranOutAt = 0;
    void countDown(uint32_t stepStamp) {
        if (counter != 0 && --counter == 0) {
            ranOutAt = stepStamp;
        }
    }
};

// How finalising names a stream's shapes: the public id of a shape's element id, and whether the shape
// is released.
class StreamShapeResolver {
public:
    virtual uint32_t publicIdOf(uint32_t elementId) const = 0;
    virtual bool isReleased(uint32_t elementId) const = 0;

protected:
    ~StreamShapeResolver() = default;
};

// The events the record's pair has to report; emit false when there is nothing to report.
uint32_t computePairReportEvents(const ActorPairRecord& record, bool& emit);
// Writes the record's report for the events to the callback, else to the word stream. Nothing when an
// actor is released. withStream: the report's stream (finalised first when it must be) and forces.
void writePairReport(PairReportCallback* callback, GrowableArray* words, ActorPairRecord& record,
                     uint32_t events, bool withStream, uint32_t stepStamp,
                     const StreamShapeResolver& resolver);
// Each entry with still-internal ids gets its shapes' public ids and their released flags; the stream's
// entries stay (only the report's finalise mark clears).
void finalizeReportStream(ActorPairReport& report, const StreamShapeResolver& resolver);
// Calls visit (normal, point words) for every point of the stream in order: entries, patches, points; a
// point's words are its position and its separation word. Stops at the end of the words.
template <typename Visit> void visitReportPoints(const ActorPairReport& report, Visit&& visit) {
    const GrowableArray& words = report.stream;
    const uint32_t entries = words.count != 0 ? words.data[0] : 0;
    uint32_t at = 1;
    for (uint32_t e = 0; e < entries && at + 3 <= words.count; ++e) {
        const uint32_t header = words.data[at + 2];
        const uint32_t flags = header >> 16;
        at += 3;
        for (uint32_t p = 0; p < (header & 0xFFFFu) && at + 4 <= words.count; ++p) {
            Vector3 normal;
            std::memcpy(&normal, words.data + at, sizeof(normal));
            const uint32_t pointCount = words.data[at + 3];
            at += 4;
            for (uint32_t q = 0; q < pointCount && at + 4 <= words.count; ++q) {
                visit(static_cast<const Vector3&>(normal), static_cast<const uint32_t*>(words.data + at));
                uint32_t extra = (flags & kStreamEntryForces) != 0 ? 1 : 0;
                if ((flags & kStreamEntryFeatures) != 0) {
                    extra += (words.data[at + 3] & kStreamPointWideFeatures) != 0 ? 2 : 1;
                }
                at += 4 + extra;
            }
        }
    }
}

// Words of the report record in a word stream: two actor ids, the stream's report id, two vectors and the
// released bytes in one word.
inline constexpr uint32_t kPairReportWords = 10;

} // namespace vireo::physicssdk::api
