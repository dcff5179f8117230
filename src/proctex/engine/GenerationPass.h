#pragma once
// The generation pass, as far as the service's worker runs it: the runtime pass settings of a material
// (processor table by mode and processor count, quality word by pass index or target quality), the
// progressive passes raised by the runtime's pass-done callback, and the delivery of finished outputs
// into the current job through the output-ready callback.

#include <cstdint>

namespace vireo {

struct TexgenSettings;

// The quality word of a pass index or a target quality: 0 gives 0x8000000, 1 0x10000000, 2 0x20000000,
// 3 0 and any other value 1.
uint32_t passQualityFlags(int32_t index);

// The components an input value type carries: 1 to 4 for the float (0-3) and integer (4, 8-10) types,
// -1 for the others.
int32_t inputTypeComponentCount(int32_t type);

// Fills record (88 bytes, zeroed first) for a pass in mode with processorCount processors: the 32
// processor entries (9 for a processor the pass may use, 1 for one it may not) and the quality word.
void buildProceduralPassSettings(int32_t mode, int32_t processorCount, uint32_t qualityWord,
                                 TexgenSettings& record);

// The processors of this machine, at least 1.
int32_t proceduralProcessorCount();

} // namespace vireo
