#pragma once
// The rendering paths: the forward and per-vertex paths turn the items of one queue range into pass entries
// (one per shader pass, two at most counted as multi-pass), sort them with their comparators and draw them
// in that order through the renderers, with each node's world matrix, the renderer's property block, its
// lights and its lightmap on the device. The forward path lights per pixel (with shadows), the per-vertex
// path sums its lights per vertex; the light pre-pass path (render/LightPrepass.h) lights through a light
// buffer and hands back what it cannot light.

#include "render/RenderQueue.h"

namespace vireo {

struct CameraRenderContext;

class RenderTargetTexture;

// Draws one queue range with the forward path's entry flags and comparators; clearFirst clears the
// camera's target before the first draw (never for the light pre-pass's fallback, which draws over it).
// prepassShadowTexture: the light pre-pass's screen-space shadow of the main light, which the fallback's
// receivers of that light read in place of a map of their own while screen-space shadows are on (the
// pre-pass keeps it).
void renderForwardRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                        bool isPrepassFallback, bool sRGBWanted, bool clearFirst,
                        RenderTargetTexture* prepassShadowTexture = nullptr);
// The same with the per-vertex path's flags and comparators.
void renderPerVertexRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                          bool sRGBWanted, bool clearFirst);

// The targets the light pre-pass leaves for the rest of the render: its depth target and whether that is
// still the device's active target, the depth-normals target, and the main light's screen-space shadow
// texture.
struct LightPrepassOutputs {
    RenderTargetTexture* depthTarget = nullptr;
    bool depthTargetActive = false;
    RenderTargetTexture* depthNormalsTarget = nullptr;
    RenderTargetTexture* shadowTexture = nullptr;
};

// The light pre-pass over the opaque items (renderLightPrepass in the active colour space): fills fallback
// with the items it cannot light and outputs with its targets (cleared first; the shadow texture is left as
// the caller set it).
void renderLightPrepassRange(CameraRenderContext& context, DrawRecordArray& items, DrawRecordArray& fallback,
                             LightPrepassOutputs& outputs);

// The entries of a range as the paths sort them (for tests and the paths): one per pass of each item's
// material (for the per-vertex path, one per pass it draws: of any path or vertex-lit), counting stopping at
// 2 for the multi-pass flag.
void buildPassSortEntries(const DrawRecordArray& items, bool perVertex, DynamicArray<PassSortEntry>& out);

} // namespace vireo
