#pragma once
// The SDK profiler as the low-level layer sees it: a name is registered once for a 16-bit id, and a zone
// is opened and closed by that id around the work it times. This minimal one keeps the registered names
// (up to kProfilerMostNames; a later name gets the id of the last slot) and counts how many zones are
// open and how many were closed, which a tool or a test can read.

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kProfilerMostNames = 256;

// The id of the name (the same id for the same text); names are kept by pointer, so they are literals.
uint16_t profilerRegisterName(const char* name);
void profilerBeginZone(uint16_t id);
void profilerEndZone(uint16_t id);
// The registered text of an id; null for an id no name has.
const char* profilerNameOf(uint16_t id);
// Zones of the id begun and not yet ended, and zones of the id ended since start-up.
int32_t profilerOpenZones(uint16_t id);
uint64_t profilerClosedZones(uint16_t id);

} // namespace vireo::physicssdk
