/*
 * Gathers consecutive draws that share a pass and a renderer kind, and hands them to the draw
 * function registered for that kind. The function table is shared by all batches. The owner must
 * flush after its last add, since destroying a batch draws nothing.
 */
#include "render/RenderBatch.h"

#include "core/memory/MemoryLabel.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "render/Renderer.h"

namespace vireo {

namespace {

RendererBatchDraw gBatchDraws[256] = {};

void drawRecordAlone(const BatchRecord& record) {
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setWorldMatrixAndType(record.worldMatrix, static_cast<uint32_t>(record.transformKind));
    }
    if (record.renderer != nullptr) {
        record.renderer->drawSubMesh(record.subsetIndex);
    }
}

} // namespace

void setRendererBatchDraw(uint8_t rendererKind, RendererBatchDraw draw) {
    gBatchDraws[rendererKind] = draw;
}

RendererBatchDraw getRendererBatchDraw(uint8_t rendererKind) {
    return gBatchDraws[rendererKind];
}

RenderBatch::RenderBatch() : records(kMemLabelTemp) {
    records.reserve(kInitialCapacity);
}

BatchRecord* RenderBatch::add(RendererInterface* renderer, int32_t subsetIndex,
                              const VertexInputBindings* pass, const Matrix4x4& worldMatrix,
                              int32_t transformKind) {
    if (renderer == nullptr) {
        return nullptr;
    }
    const int32_t kind = renderer->rendererKind;
    if (pass != currentPass || kind != currentKind) {
        // Has to come before the two assignments: flush draws with the old pass and kind, then
        // resets both.
        flush();
        currentPass = pass;
        currentKind = kind;
    }
    const bool batchable = pass != nullptr && (pass->isDefault & 1u) != 0 &&
                           getRendererBatchDraw(static_cast<uint8_t>(kind)) != nullptr;
    if (!batchable) {
        // Nothing is waiting at this point while the table stays unchanged, since kept records of
        // the same pass and kind would make this draw batchable too; submission order therefore
        // holds.
        drawRecordAlone(BatchRecord{worldMatrix, renderer, subsetIndex, transformKind});
        return nullptr;
    }
    // The pointer is good only until the next add or flush, which may move or clear the records.
    BatchRecord* record = pushRecord();
    record->worldMatrix = worldMatrix;
    record->renderer = renderer;
    record->subsetIndex = subsetIndex;
    record->transformKind = transformKind;
    return record;
}

void RenderBatch::flush() {
    const int32_t count = getCount();
    if (count == 1) {
        drawRecordAlone(records[0]);
    } else if (count > 1 && currentPass != nullptr) {
        if (RendererBatchDraw draw = getRendererBatchDraw(static_cast<uint8_t>(currentKind))) {
            draw(records.data(), count, *currentPass);
        }
    }
    records.clear();
    currentPass = nullptr;
    currentKind = 0;
}

BatchRecord* RenderBatch::pushRecord() {
    records.pushBack(BatchRecord{});
    return &records[records.size() - 1];
}

} // namespace vireo
