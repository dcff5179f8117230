#pragma once
// Trigger overlaps and their reports: each step's overlaps of trigger shapes are compared with the previous
// step's; a new overlap enters, a kept one stays, a lost one leaves unless both actors sleep (a test that
// stopped because both sides fell asleep keeps its overlap, which stays).

#include "physics-sdk/foundation/PhysicsMemory.h"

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

// A plain array of records that grows to 2n + 2 entries when full, allocated with the tag.
template <typename T, int32_t Tag = kPhysicsTagTriggerRecords> class RecordArray {
public:
    RecordArray() = default;
    ~RecordArray() { release(); }
    RecordArray(const RecordArray&) = delete;
    RecordArray& operator=(const RecordArray&) = delete;

    bool pushBack(const T& value) {
        if (count == capacity) {
            const uint32_t grown = 2 * capacity + 2;
            T* next = static_cast<T*>(physicsAllocate(sizeof(T) * grown, Tag));
            if (next == nullptr) {
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                new (next + i) T(data[i]);
            }
            physicsFreeIfSet(data);
            data = next;
            capacity = grown;
        }
        new (data + count) T(value);
        ++count;
        return true;
    }
    // The last entry moves into the freed place.
    void removeAt(uint32_t index) {
        data[index] = data[count - 1];
        --count;
    }
    void clear() { count = 0; }
    void release() {
        physicsFreeIfSet(data);
        data = nullptr;
        count = capacity = 0;
    }
    uint32_t size() const { return count; }
    T& operator[](uint32_t i) { return data[i]; }
    const T& operator[](uint32_t i) const { return data[i]; }

private:
    T* data = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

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
