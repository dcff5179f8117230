#pragma once
// What the scene core hands its user after a simulation: the pair notifications collected in the step
// (two objects and their event bits) to the pair-notification callback, and the event stream's records to
// the event-stream callback.
//
// Event stream, 32-bit words: each record is a header of kEventHeaderWords words followed by its extra
// bytes (whole words). Header word 0 is the leading word handed to the callback; word 3 is the data marker
// (non-zero: the record's data are the extra bytes just behind the header); word 11 is the number of extra
// bytes. Words 1 to 10 make the user's event record, the data marker's place taken by the data's address.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstdint>

namespace vireo::physicssdk {

// An object a pair notification names: it answers its object in the scene interface.
class NotifiedObject {
public:
    virtual ~NotifiedObject() = default;
    virtual void* getInterfaceObject() const = 0;
};

struct PairNotification {
    NotifiedObject* first;
    NotifiedObject* second;
    uint32_t events;
};

class PairNotificationCallback {
public:
    virtual ~PairNotificationCallback() = default;
    virtual void onPairNotification(void* first, void* second, uint32_t events) = 0;
};

inline constexpr uint32_t kEventHeaderWords = 12;
inline constexpr uint32_t kEventHeaderLeadingWord = 0;
inline constexpr uint32_t kEventHeaderDataMarker = 3;
inline constexpr uint32_t kEventHeaderExtraBytes = 11;
// Header words 1 to 10 in the user's record.
inline constexpr uint32_t kEventRecordWords = 10;

// The user's event record of one stream record: header words 1 to 10 (words[2] is the data marker), the
// address of the record's extra bytes (null when the marker is 0) and their number.
struct SceneEventRecord {
    uint32_t words[kEventRecordWords];
    const void* data;
    uint32_t dataBytes;
};

class EventStreamCallback {
public:
    virtual ~EventStreamCallback() = default;
    virtual void onEvent(const SceneEventRecord& record, uint32_t leadingWord) = 0;
};

// Appends a record: the header from the leading word and words 1 to 10 (words[2] is replaced by 1 when
// there are extra bytes, else 0), then the extra bytes (zeros when extra is null) padded with zeros to
// whole words. False, the stream as it was, when it cannot grow.
bool appendSceneEvent(GrowableArray& stream, uint32_t leadingWord, const uint32_t (&words)[kEventRecordWords],
                      const void* extra, uint32_t extraBytes);

} // namespace vireo::physicssdk
