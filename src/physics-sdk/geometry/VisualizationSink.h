#pragma once
// What a scene core hands its debug output to: the scene interface implements the sink (SdkScene), and
// the scene core, which knows nothing of the interface above it, calls it. The sink takes the debug
// counter records, each of which puts one object under another at the remote debugger or takes it away.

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

class VisualizationSink {
public:
    virtual ~VisualizationSink() = default;
    // Each of the count records in order, as its flags say.
    virtual void publishDebugCounters(const DebugCounterRecord* records, uint32_t count) = 0;
};

} // namespace vireo::physicssdk
