/*
 * Builds the contact streams of actor pairs, works out which touch and force events a pair has,
 * and delivers the result to a callback or a word stream. A stream is written front to back with
 * beginEntry, beginPatch and addPoint, and each call raises a count stored earlier in the same
 * words. Readers find their way by those counts alone, so the calls must be nested in that order.
 * Before delivery, writePairReport has finalizeReportStream replace internal shape ids with public
 * ones. Force sums carry the stamp of their step and read as zero for any other.
 */
#include "physics-sdk/objects/PairReports.h"

#include "physics-sdk/objects/Interaction.h"
#include "physics-sdk/objects/InteractionManager.h"

#include <cstring>

namespace vireo::physicssdk::api {

namespace {

uint32_t pairReportFloatWord(float value) {
    uint32_t word;
    // Copies the float's bits unchanged; a cast to uint32_t would convert the value instead.
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

void pairReportPushVector(GrowableArray& words, const Vector3& v) {
    words.pushBack(pairReportFloatWord(v.x))
        .pushBack(pairReportFloatWord(v.y))
        .pushBack(pairReportFloatWord(v.z));
}

constexpr uint32_t kStreamPatchCountMask = 0xFFFFu;
constexpr uint32_t kStreamEntryFlagShift = 16;
constexpr uint32_t kStreamEntryWords = 3;
constexpr uint32_t kStreamPatchWords = 4;
constexpr uint32_t kStreamPointWords = 4;

// The words a point takes after its four, by the entry's flags and the point's separation word.
uint32_t pairReportExtraPointWords(uint32_t entryFlags, uint32_t separationWord) {
    // With forces and features both set and the separation word's sign bit set, this gives 1 + 2 =
    // 3, so the point takes 7 words in all. Without either flag it takes just its 4.
    uint32_t extra = (entryFlags & kStreamEntryForces) != 0 ? 1 : 0;
    if ((entryFlags & kStreamEntryFeatures) != 0) {
        extra += (separationWord & kStreamPointWideFeatures) != 0 ? 2 : 1;
    }
    return extra;
}

} // namespace

// ---- the report ----

bool ActorPairReport::setStamp(uint32_t value) {
    // Compared before the store, so a second call with the same stamp returns false.
    const bool changed = stampWhenChanged != value;
    stampWhenChanged = value;
    return changed;
}

Vector3 ActorPairReport::normalForce(uint32_t stepStamp) const {
    // Sums left from another step are not cleared, only hidden here by the stamp.
    return forceStamp == stepStamp ? normalForceSum : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 ActorPairReport::frictionForce(uint32_t stepStamp) const {
    return forceStamp == stepStamp ? frictionForceSum : Vector3{0.0f, 0.0f, 0.0f};
}

void ActorPairReport::addForces(const Vector3& normal, const Vector3& friction, uint32_t stepStamp) {
    // The first forces of a new step clear the old sums. Both sums share one stamp, so they must
    // be cleared together.
    if (forceStamp != stepStamp) {
        normalForceSum = {0.0f, 0.0f, 0.0f};
        frictionForceSum = {0.0f, 0.0f, 0.0f};
        forceStamp = stepStamp;
    }
    normalForceSum = {normalForceSum.x + normal.x, normalForceSum.y + normal.y, normalForceSum.z + normal.z};
    frictionForceSum = {frictionForceSum.x + friction.x, frictionForceSum.y + friction.y,
                        frictionForceSum.z + friction.z};
}

void ActorPairReport::resetStream() {
    stream.clear();
    // Word 0 is the entry count, which must be there before any entry is appended.
    stream.pushBack(0);
    points = 0;
    needsFinalize = 0;
}

void ActorPairReport::beginEntry(uint32_t shapeA, uint32_t shapeB, uint32_t entryFlags) {
    // Covers a stream that was never reset, so the shape ids cannot land in the entry count's
    // place.
    if (stream.count == 0) {
        stream.pushBack(0);
    }
    ++stream.data[0];
    stream.pushBack(shapeA).pushBack(shapeB);
    // Kept as an index, not a pointer, since later pushes may move the words. beginPatch counts
    // its patches through it.
    entryHeader = stream.count;
    // The low 16 bits start as a patch count of 0. An entry with one patch of two points and no
    // extra words brings a new stream to 1 + 3 + 4 + 8 = 16 words.
    stream.pushBack(entryFlags << kStreamEntryFlagShift);
}

void ActorPairReport::beginPatch(const Vector3& normal) {
    pairReportPushVector(stream, normal);
    // The index of the patch's point count, which follows the three words of the normal and is
    // raised by addPoint.
    patchHeader = stream.count;
    stream.pushBack(0);
    // The patch count shares its word with the flags, so more than 65535 patches in one entry
    // would carry into the flag bits.
    if (entryHeader < stream.count) {
        ++stream.data[entryHeader];
    }
}

void ActorPairReport::addPoint(const Vector3& position, float separation) {
    pairReportPushVector(stream, position);
    // The sign bit of this word tells readers how many feature words follow, so it is cleared
    // here. A separation of -0.5 is stored as 0.5.
    stream.pushBack(pairReportFloatWord(separation) & ~kStreamPointWideFeatures);
    if (patchHeader < stream.count) {
        ++stream.data[patchHeader];
    }
    ++points;
}

// ---- the record ----

ActorPairReport* ActorPairRecord::getReport() {
    // Made on first need. A record without a source keeps a null report, and so does one whose
    // allocation fails, which leaves the next call to try again.
    if (report == nullptr && reportSource != nullptr) {
        report = reportSource->allocateReport();
        if (report != nullptr) {
            report->resetStream();
        }
    }
    return report;
}

void ActorPairRecord::dropReport() {
    if (report != nullptr && reportSource != nullptr) {
        reportSource->freeReport(report);
    }
    // Cleared even when there was no source to take the report back, so the record never keeps a
    // pointer to a returned report.
    report = nullptr;
}

// ---- events and delivery ----

uint32_t computePairReportEvents(const ActorPairRecord& record, bool& emit) {
    emit = true;
    const bool touchingNow = record.isTouchingNow();
    // Read directly rather than through getReport, so asking for events never creates a report.
    // Without one both threshold flags are false and only touch events can result.
    const ActorPairReport* report = record.report;
    const bool above = report != nullptr && report->aboveThreshold != 0;
    const bool wasAbove = report != nullptr && report->wasAboveThreshold != 0;
    uint32_t events;
    // Touching in both steps. Above the threshold now but not before gives 0x8 | 0x100 = 0x108;
    // above before but not now gives 0x208.
    if (touchingNow && record.touchCount != 0) {
        events = kPairEventTouching;
        if (wasAbove) {
            return events | (above ? kPairEventForceAbove : kPairEventForceFell);
        }
    } else if (touchingNow) {
        return kPairEventTouchFound | (wasAbove ? kPairEventForceFell : 0);
    } else if (record.touchCount != 0) {
        events = kPairEventTouchLost;
    } else {
        // No touch now and none in the previous step, so there is nothing to deliver.
        emit = false;
        return 0;
    }
    return above ? events | kPairEventForceRose : events;
}

void finalizeReportStream(ActorPairReport& report, const StreamShapeResolver& resolver) {
    GrowableArray& words = report.stream;
    const uint32_t entries = words.count != 0 ? words.data[0] : 0;
    uint32_t at = 1;
    // The bounds tests here and in the inner loops stop the walk when the words end before the
    // counts do, so a truncated stream is not read past its end.
    for (uint32_t e = 0; e < entries && at + kStreamEntryWords <= words.count; ++e) {
        uint32_t header = words.data[at + 2];
        uint32_t flags = header >> kStreamEntryFlagShift;
        // This bit changes meaning once the entry is finalised: it then says that shape A is
        // released. A second pass would take public ids for element ids, so callers must go by
        // needsFinalize.
        if ((flags & kStreamEntryInternal) != 0) {
            // Both element ids are read before they are overwritten, because the resolver needs
            // them for the released state as well as for the public id.
            const uint32_t shapeA = words.data[at];
            const uint32_t shapeB = words.data[at + 1];
            flags &= ~(kStreamEntryInternal | kStreamEntryReleasedB);
            flags |= resolver.isReleased(shapeA) ? kStreamEntryInternal : 0;
            flags |= resolver.isReleased(shapeB) ? kStreamEntryReleasedB : 0;
            words.data[at] = resolver.publicIdOf(shapeA);
            words.data[at + 1] = resolver.publicIdOf(shapeB);
            // The patch count is kept. Header 0x00080002 with only shape B released becomes
            // 0x00100002, still two patches.
            header = (flags << kStreamEntryFlagShift) | (header & kStreamPatchCountMask);
            words.data[at + 2] = header;
        }
        at += kStreamEntryWords;
        const uint32_t patches = header & kStreamPatchCountMask;
        for (uint32_t p = 0; p < patches && at + kStreamPatchWords <= words.count; ++p) {
            const uint32_t pointCount = words.data[at + 3];
            at += kStreamPatchWords;
            for (uint32_t q = 0; q < pointCount && at + kStreamPointWords <= words.count; ++q) {
                // The step depends on the point's own fourth word, so points cannot be skipped by
                // multiplying. Flags may be the new value here, since finalising does not touch
                // the force and feature bits.
                at += kStreamPointWords + pairReportExtraPointWords(flags, words.data[at + 3]);
            }
        }
    }
    report.needsFinalize = 0;
}

void writePairReport(PairReportCallback* callback, GrowableArray* words, ActorPairRecord& record,
                     uint32_t events, bool withStream, uint32_t stepStamp,
                     const StreamShapeResolver& resolver) {
    if (record.actorA == nullptr || record.actorB == nullptr || record.actorA->released != 0 ||
        record.actorB->released != 0) {
        return;
    }
    PairReport out;
    out.actorA = record.actorA->id;
    out.actorB = record.actorB->id;
    out.actorAReleased = record.actorA->released;
    out.actorBReleased = record.actorB->released;
    // May create the report when the record has none, and can still give null. The forces then
    // stay zero and no stream is delivered.
    ActorPairReport* report = withStream ? record.getReport() : nullptr;
    if (report != nullptr) {
        // Must come before the stream is handed out, or the receiver would see element ids.
        if (report->needsFinalize != 0) {
            finalizeReportStream(*report, resolver);
        }
        out.normalForce = report->normalForce(stepStamp);
        out.frictionForce = report->frictionForce(stepStamp);
        // Points at the report's own words, not at a copy.
        out.stream = report->stream.data;
    }
    // The callback takes precedence; with one set, nothing is appended to the word stream.
    if (callback != nullptr) {
        callback->onPairReport(out, events);
        return;
    }
    if (words == nullptr) {
        return;
    }
    // The events word comes first, then the ten words of the report record, then the stream's size
    // and its words.
    words->pushBack(events).pushBack(out.actorA).pushBack(out.actorB);
    words->pushBack(report != nullptr ? report->id : 0);
    pairReportPushVector(*words, out.normalForce);
    pairReportPushVector(*words, out.frictionForce);
    words->pushBack(uint32_t{out.actorAReleased} | (uint32_t{out.actorBReleased} << 8));
    const uint32_t streamWords = report != nullptr ? report->stream.count : 0;
    // The size is in bytes, not words: 16 stream words are written as 64. It is written as 0 when
    // there is no stream, so a reader can always step over the record.
    words->pushBack(streamWords * static_cast<uint32_t>(sizeof(uint32_t)));
    if (streamWords != 0) {
        words->append(report->stream.data, streamWords);
    }
}

} // namespace vireo::physicssdk::api
