#pragma once
// Collecting consecutive draws of renderers of one kind that use the same prepared pass, so that they can
// be drawn together: the render paths and the shadow passes hand every draw to a RenderBatch, which keeps
// the batchable ones and draws them in one go when the pass or the renderer kind changes, or when its owner
// flushes it. The batched draw of a kind is supplied by the subsystem that owns that kind of renderer;
// a kind without one draws its draws at once.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/VertexInputBindings.h"

#include <cstdint>

namespace vireo {

class RendererInterface;

// One kept draw: where it is drawn, by which renderer, which of its subsets, and the matrix's transform
// kind (as GraphicsDevice::setWorldMatrixAndType takes it).
struct BatchRecord {
    Matrix4x4 worldMatrix;
    RendererInterface* renderer = nullptr;
    int32_t subsetIndex = 0;
    int32_t transformKind = 0;
};

// Draws count (at least 2) records of one renderer kind, all prepared with the same pass binding.
using RendererBatchDraw = void (*)(const BatchRecord* records, int32_t count,
                                   const VertexInputBindings& pass);

// The batched draw of renderers of a kind (1 mesh renderers, 4 sprite renderers, 8 particle renderers);
// null removes it.
void setRendererBatchDraw(uint8_t rendererKind, RendererBatchDraw draw);
RendererBatchDraw getRendererBatchDraw(uint8_t rendererKind);

class RenderBatch {
public:
    static constexpr int32_t kInitialCapacity = 128;

    RenderBatch();
    RenderBatch(const RenderBatch&) = delete;
    RenderBatch& operator=(const RenderBatch&) = delete;

    // Flushes first when the pass or the renderer's kind differs from the batch's. A batchable draw (the
    // pass keeps its channels on their default slots and the kind has a batched draw) is kept and its record
    // returned; any other is drawn at once and null returned.
    BatchRecord* add(RendererInterface* renderer, int32_t subsetIndex, const VertexInputBindings* pass,
                     const Matrix4x4& worldMatrix, int32_t transformKind);
    // Draws what is kept: one record through its renderer, several through the kind's batched draw. Empties
    // the batch and forgets its pass and kind.
    void flush();

    int32_t getCount() const { return static_cast<int32_t>(records.size()); }
    const VertexInputBindings* getPass() const { return currentPass; }

private:
    BatchRecord* pushRecord();

    DynamicArray<BatchRecord> records;
    const VertexInputBindings* currentPass = nullptr;
    int32_t currentKind = 0;
};

} // namespace vireo
