// The scene core's hand-over of a step's reports: pair notifications to the pair-notification callback,
// event records to the event-stream callback, both lists emptied whether or not a callback was set.

#include "physics-sdk/scenecore/SceneCallbacks.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ScenePairManager.h"

#include <cstring>

namespace vireo::physicssdk {
namespace {

// Answers false when the services do not exist yet or hold no debugger link, so a caller needs no
// null checks of its own.
bool callbacksDebuggerConnected() {
    PhysicsServices* services = getPhysicsServices();
    RemoteDebuggerConnection* link = services != nullptr ? services->getDebuggerLink() : nullptr;
    return link != nullptr && link->isConnected();
}

// Rounds up to whole words without adding to bytes first, so a size near the top of the 32-bit
// range cannot wrap: 8 bytes give 2 words, 9 give 2 + 1 = 3.
uint32_t callbacksWordsOfBytes(uint32_t bytes) {
    return bytes / 4 + ((bytes % 4) != 0 ? 1u : 0u);
}

void* callbacksInterfaceObjectOf(const NotifiedObject* object) {
    return object != nullptr ? object->getInterfaceObject() : nullptr;
}

} // namespace

// The stream's count moves only in the last step, so both early returns leave the records already
// held as they were.
bool appendSceneEvent(GrowableArray& stream, uint32_t leadingWord, const uint32_t (&words)[kEventRecordWords],
                      const void* extra, uint32_t extraBytes) {
    const uint32_t extraWords = callbacksWordsOfBytes(extraBytes);
    // Compares by subtraction because the sum of count, header and extra words could wrap past 32
    // bits and pass for a small size.
    if (extraWords > 0xFFFFFFFFu - kEventHeaderWords - stream.count) {
        return false;
    }
    const uint32_t needed = kEventHeaderWords + extraWords;
    if (stream.capacity - stream.count < needed && !stream.reserveMore(needed)) {
        return false;
    }
    // Taken only after the reserve, so that it points into the storage the stream has after
    // growing.
    uint32_t* header = stream.data + stream.count;
    header[kEventHeaderLeadingWord] = leadingWord;
    // Fills header words 1 to 10, which puts words[2] on the data marker; the marker must
    // therefore be written after this copy.
    std::memcpy(header + 1, words, sizeof(words));
    header[kEventHeaderDataMarker] = extraBytes != 0 ? 1u : 0u;
    header[kEventHeaderExtraBytes] = extraBytes;
    if (extraWords != 0) {
        // Zeroing first gives the padding its value: 5 extra bytes take 2 words, and the last 3
        // bytes stay zero after the copy.
        std::memset(header + kEventHeaderWords, 0, extraWords * sizeof(uint32_t));
        if (extra != nullptr) {
            std::memcpy(header + kEventHeaderWords, extra, extraBytes);
        }
    }
    stream.count += needed;
    return true;
}

void SceneCore::deliverCallbacks() {
    auto* callback = static_cast<PairNotificationCallback*>(contactPairCallback);
    if (callback != nullptr) {
        for (uint32_t i = 0; i < pairNotifications.size(); ++i) {
            const PairNotification& entry = pairNotifications[i];
            callback->onPairNotification(callbacksInterfaceObjectOf(entry.first),
                                         callbacksInterfaceObjectOf(entry.second), entry.events);
        }
    }
    // The debugger is served whether or not a callback is set, and before the list is cleared.
    if (stepPairManager != nullptr && callbacksDebuggerConnected()) {
        stepPairManager->sendNotificationsToDebugger();
    }
    pairNotifications.clear();
    deliverEventStream();
}

void SceneCore::deliverEventStream() {
    auto* callback = static_cast<EventStreamCallback*>(eventStreamCallback);
    if (callback != nullptr) {
        uint32_t at = 0;
        while (at < eventStream.count) {
            // The pair manager writes whole records; one that runs past the stream's end is its fault and
            // ends the walk rather than reading beyond the words held.
            if (eventStream.count - at < kEventHeaderWords) {
                reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                   "event stream ends inside a record header");
                break;
            }
            const uint32_t* header = eventStream.data + at;
            const uint32_t extraWords = callbacksWordsOfBytes(header[kEventHeaderExtraBytes]);
            // Cannot wrap, because the check above has shown that at least a whole header is left.
            if (extraWords > eventStream.count - at - kEventHeaderWords) {
                reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                   "event stream ends inside a record's data");
                break;
            }
            SceneEventRecord record;
            std::memcpy(record.words, header + 1, sizeof(record.words));
            // The data address points into the stream itself, so it holds only until the stream is
            // cleared below; a callback that needs the bytes longer must copy them.
            record.data = header[kEventHeaderDataMarker] != 0 ? header + kEventHeaderWords : nullptr;
            record.dataBytes = header[kEventHeaderExtraBytes];
            callback->onEvent(record, header[kEventHeaderLeadingWord]);
            // Steps by whole words, as the append did: a record with 5 extra bytes advances by 12
            // + 2 = 14.
            at += kEventHeaderWords + extraWords;
        }
    }
    eventStream.clear();
}

} // namespace vireo::physicssdk
