#pragma once
// Trigger overlaps and their reports: each step's overlaps of trigger shapes are compared with the previous
// step's; a new overlap enters, a kept one stays, a lost one leaves unless both actors sleep (a test that
// stopped because both sides fell asleep keeps its overlap, which stays).

#include "physics-sdk/foundation/SdkArray.h"

#include <cstdint>
#include <new>

namespace vireo::physicssdk {

class ShapeCore;

struct TriggerRecord {
    ShapeCore* trigger;
    ShapeCore* other;
    uint8_t triggerAsleep;
    uint8_t otherAsleep;
};

struct TriggerReport {
    ShapeCore* trigger;
    ShapeCore* other;
    uint32_t status;
};

inline constexpr int32_t kPhysicsTagTriggerRecords = 116;

// The scene's record arrays: the SDK's array under the tag.
template <typename T, int32_t Tag = kPhysicsTagTriggerRecords> using RecordArray = SdkArray<T, Tag>;

class TriggerPairBuffers {
public:
    TriggerPairBuffers() : previous(&arrays[0]), current(&arrays[1]) {}
    // Every record of either array that names the shape goes.
    void removeShape(const ShapeCore* shape);
    void append(const TriggerRecord& record) { current->pushBack(record); }
    void release() {
        arrays[0].release();
        arrays[1].release();
    }

    RecordArray<TriggerRecord> arrays[2];
    RecordArray<TriggerRecord>* previous;
    RecordArray<TriggerRecord>* current;
};

using TriggerReportArray = RecordArray<TriggerReport>;

// Whether the shape's actor sleeps now (its activity byte is 0).
bool shapeActorAsleep(const ShapeCore* shape);
// The step's reports from the previous and current overlaps; then the buffers change places and the new
// current array is emptied.
void updateTriggerReports(TriggerPairBuffers& buffers, TriggerReportArray& reports);

} // namespace vireo::physicssdk
