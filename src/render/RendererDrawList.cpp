/*
 * Keeps three parallel arrays in step, so that one index names a draw's record, layer and bounds;
 * append grows them together, and clearing, freeing and destruction all go through truncate.
 */
#include "render/RendererDrawList.h"

#include "render/RenderQueue.h"
#include "render/Renderer.h"

namespace vireo {

RendererDrawList::RendererDrawList()
    : renderers(kMemLabelRenderQueue), layers(kMemLabelRenderQueue), bounds(kMemLabelRenderQueue) {}

RendererDrawList::~RendererDrawList() {
    free();
}

void RendererDrawList::append(RendererInterface* record, int32_t layer) {
    if (record == nullptr) {
        return;
    }
    renderers.pushBack(record);
    layers.pushBack(layer);
    // The bounds are taken once, here; a record that moves later keeps the box stored at this
    // moment.
    bounds.pushBack(record->getWorldBounds());
}

void RendererDrawList::truncate(size_t count) {
    if (count >= renderers.size()) {
        return;
    }
    // Each record kind declares its own operator delete, which gives the block back to its pool.
    for (size_t i = count; i < renderers.size(); ++i) {
        delete renderers[i];
    }
    renderers.resize(count);
    layers.resize(count);
    bounds.resize(count);
}

void RendererDrawList::free() {
    truncate(0);
    renderers.freeStorage();
    layers.freeStorage();
    bounds.freeStorage();
}

} // namespace vireo
