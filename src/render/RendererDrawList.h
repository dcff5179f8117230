#pragma once
// RendererDrawList: draws queued for one frame without an entity (a camera's queued draws, or the scene's
// when no camera is named), as records, their layers and their world bounds side by side, so that culling
// runs over plain arrays like the scene's renderers. The list owns its records: truncating it deletes the
// records past the new size through their own deleting destructors (their blocks go back to their pools).

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class RendererInterface;

class RendererDrawList {
public:
    RendererDrawList();
    ~RendererDrawList();
    RendererDrawList(const RendererDrawList&) = delete;
    RendererDrawList& operator=(const RendererDrawList&) = delete;

    // Appends the record with its layer and its current world bounds.
    void append(RendererInterface* record, int32_t layer);
    // Deletes every record at an index of count or more; a count at or above the size deletes nothing.
    void truncate(size_t count);
    void clear() { truncate(0); }
    // Deletes every record and frees the storage.
    void free();
    size_t size() const { return renderers.size(); }

    DynamicArray<RendererInterface*> renderers;
    DynamicArray<int32_t> layers;
    DynamicArray<CenterExtentBox> bounds;
};

} // namespace vireo
