#pragma once
// Drawing runs of unskinned renderers in few draw calls: consecutive items of one static batch (renderers
// whose meshes were combined beforehand, so they share one device buffer) are drawn as one call over their
// index ranges; anything that cannot be merged is drawn item by item.

#include "gfx/mesh/MeshRenderers.h"
#include "math/Matrix4x4.h"
#include "math/VertexInputBindings.h"
#include "render/RenderBatch.h"

#include <cstdint>

namespace vireo {

// Transform kinds of a world matrix.
inline constexpr int32_t kTransformKindUniformScale = 0x1;
inline constexpr int32_t kTransformKindNonUniformScale = 0x2;
inline constexpr int32_t kTransformKindMirrored = 0x4;

inline constexpr uint32_t kMaxDynamicBatchSubMeshVertices = 300;
inline constexpr uint32_t kMaxDynamicBatchVertexChannels = 900;
inline constexpr uint32_t kMaxDynamicBatchVertices = 0xFFFF;

// One draw item of a run: a record of the render loop's batch, whose renderer is an unskinned renderer.
using RenderBatchItem = BatchRecord;

uint32_t countBits32(uint32_t value);
bool canDynamicBatch(const Mesh& mesh, uint32_t channels, uint32_t vertexCount);
// Draws the items' sub-meshes from the buffer as one call; false (nothing drawn) for fewer than 2 items or
// a mesh without index data.
bool drawStaticBatch(VertexBuffer* vertexBuffer, const RenderBatchItem* items, int32_t count,
                     const VertexInputBindings& passBinding);
// Merges the items' small meshes, transformed into world space, into one draw from the device's streaming
// buffer; false (nothing drawn) for fewer than 2 items.
bool drawDynamicBatch(const RenderBatchItem* items, int32_t count, uint32_t totalVertices,
                      uint32_t totalIndices, const VertexInputBindings& passBinding, uint32_t channels,
                      int32_t topology);
// Dynamic batching of runs is on unless turned off.
void setDynamicBatchingEnabled(bool enabled);
bool isDynamicBatchingEnabled();
// Draws a run of unskinned renderers' items, merging static batches and small meshes; the rest item by item.
void drawUnskinnedRun(const RenderBatchItem* items, int32_t count, const VertexInputBindings& passBinding);
// The batched draw of mesh renderers that the render batch calls (every record's renderer is an unskinned
// renderer); registered with the unskinned renderer's class.
void drawMeshRendererBatch(const BatchRecord* records, int32_t count, const VertexInputBindings& passBinding);

} // namespace vireo
