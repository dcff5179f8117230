#pragma once
// The rendering paths in the form the render sequence needs until their lighting exists: each path turns
// the items of one queue range into pass entries (one per shader pass, two at most counted as
// multi-pass), sorts them with its comparators and draws them in that order through the renderers, with
// each node's world matrix and the renderer's property block on the device. The forward path lights per
// pixel, the per-vertex path with device lights, the light pre-pass path through a light buffer; their
// light, shadow, lightmap and batching steps extend these functions.

#include "render/RenderQueue.h"

namespace vireo {

struct CameraRenderContext;

// Draws one queue range with the forward path's entry flags and comparators; clearFirst clears the
// camera's target before the first draw.
void renderForwardRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                        bool isPrepassFallback, bool sRGBWanted, bool clearFirst);
// The same with the per-vertex path's flags and comparators.
void renderPerVertexRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                          bool sRGBWanted, bool clearFirst);
class RenderTargetTexture;

// The targets the light pre-pass leaves for the rest of the render: its depth target and whether that is
// still the device's active target, the depth-normals target, and the main light's screen-space shadow
// texture.
struct LightPrepassOutputs {
    RenderTargetTexture* depthTarget = nullptr;
    bool depthTargetActive = false;
    RenderTargetTexture* depthNormalsTarget = nullptr;
    RenderTargetTexture* shadowTexture = nullptr;
};

// The light pre-pass over the opaque items: fills fallback with the items it cannot light and outputs with
// its targets (cleared first; the shadow texture is left as the caller set it). Without a light buffer
// every item is such an item and no target is made.
void renderLightPrepassRange(CameraRenderContext& context, DrawRecordArray& items, DrawRecordArray& fallback,
                             LightPrepassOutputs& outputs);

// The entries of a range as the paths sort them (for tests and the paths): one per pass of each item's
// material, counting stopping at 2 for the multi-pass flag.
void buildPassSortEntries(const DrawRecordArray& items, bool perVertex, DynamicArray<PassSortEntry>& out);

} // namespace vireo
