#pragma once
// What the scene's low-level side hands the scene for a connected remote debugger: debug objects (each a
// 32-bit key and five words) and pair markers (two object keys, a point, a normal and a value). The scene
// mirrors them at the debugger (SdkScene, SceneDebugger.cpp).

#include <cstdint>

namespace vireo::physicssdk {

// A debug object of the low-level side: its key at the debugger, its debugger kind, a position and a
// value.
struct DebugObjectRecord {
    uint32_t key;
    uint32_t kind;
    float position[3];
    float value;
};
static_assert(sizeof(DebugObjectRecord) == 24, "a debug object record is six 32-bit words");

// A pair marker: the two objects' keys at the debugger (a record with a zero key is not a marker), a
// point, a normal, a value and two further words.
struct PairMarkerRecord {
    uint32_t keys[2];
    float point[3];
    float normal[3];
    float value;
    uint32_t words[2];
};
static_assert(sizeof(PairMarkerRecord) == 44, "a pair marker record is eleven 32-bit words");

class VisualizationSink {
public:
    // The debug objects of this delivery, in order.
    virtual void receiveDebugObjects(const DebugObjectRecord* records, uint32_t count) = 0;
    // A batch of the frame's pair markers; a frame may bring several batches.
    virtual void receivePairMarkers(const PairMarkerRecord* records, uint32_t count) = 0;

protected:
    ~VisualizationSink() = default;
};

} // namespace vireo::physicssdk
