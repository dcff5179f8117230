#pragma once
// What a scene core hands its debug output to: the scene interface implements the sink (SdkScene), and
// the scene core, which knows nothing of the interface above it, calls it. The sink takes the debug
// counter records, each of which puts one object under another at the remote debugger or takes it away,
// the debug objects it mirrors at the debugger (each a 32-bit key and five words) and the pair markers it
// shows there (two object keys, a point, a normal and a value).

#include <cstdint>

namespace vireo::physicssdk {

// A debug counter record: an object key, a second key (the value) and the flags that say what to do.
struct DebugCounterRecord {
    uint32_t id;
    uint32_t value;
    uint32_t flags;
};
// Record flags: the value's object goes under the object of key id + 1, or leaves it. A record with
// neither flag is skipped; with both, it goes under.
inline constexpr uint32_t kDebugCounterAttach = 0x1;
inline constexpr uint32_t kDebugCounterDetach = 0x2;
// The debugger group word of the counter records.
inline constexpr uint32_t kDebugCounterGroup = 128;

// A debug object: its key at the debugger, its debugger kind, a position and a value.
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
    virtual ~VisualizationSink() = default;
    // Each of the count records in order, as its flags say.
    virtual void publishDebugCounters(const DebugCounterRecord* records, uint32_t count) = 0;
    // The debug objects of this delivery, in order.
    virtual void receiveDebugObjects(const DebugObjectRecord* records, uint32_t count) = 0;
    // A batch of the frame's pair markers; a frame may bring several batches.
    virtual void receivePairMarkers(const PairMarkerRecord* records, uint32_t count) = 0;
};

} // namespace vireo::physicssdk
