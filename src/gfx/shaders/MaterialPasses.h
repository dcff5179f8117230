#pragma once
// The pass caches of a material: per alternative and pass, the device's recording of the state that the
// pass's preparation set, with the keyword mask and fog mode it was recorded for. A cache hit replays the
// recording instead of preparing the pass again.

#include "core/containers/DynamicArray.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/StateValue.h"

#include <cstdint>

namespace vireo {

class RecordedPassState;
struct VertexInputBindings;

// What a pass preparation returns for the draw (null for a capture pass).
using PassBinding = VertexInputBindings;

struct PassCacheEntry {
    // Null: nothing cached.
    RecordedPassState* recorded = nullptr;
    const PassBinding* binding = nullptr;
    ShaderKeywordMask keywordMask = 0;
    int32_t fogMode = 0;

    // Drops the recorded state (destroyed when this was its last reference).
    void releaseRecorded();
};

struct PassCacheSet {
    DynamicArray<PassCacheEntry> entries{kMemLabelShaderArrays};
    PassCacheEntry lightMode8Entry;
    PassCacheEntry lightMode9Entry;
};

} // namespace vireo
