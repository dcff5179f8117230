#include "render/RenderPaths.h"

#include "core/memory/MemoryLabel.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/shaders/Material.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "render/Renderer.h"

#include <algorithm>

namespace vireo {

namespace {

int32_t renderPathPassCount(const RenderQueueItem& item) {
    const Shader* shader = item.shader;
    if (shader == nullptr) {
        return 0;
    }
    const int32_t count = item.subShaderIndex >= 0 ? shader->getSubShader(item.subShaderIndex).passCount
                                                   : shader->getPassCount();
    return count < 0 ? 0 : (count > 255 ? 255 : count);
}

// The draw loop shared by the paths: entries in sorted order, each drawn with its node's world matrix and
// the renderer's property block (an empty one without).
void renderPathDrawEntries(CameraRenderContext& context, DrawRecordArray& items,
                           const DynamicArray<PassSortEntry>& entries, bool sRGBWrite, bool clearFirst) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    device->setViewMatrix(context.viewMatrix);
    device->setSRGBWrite(sRGBWrite);
    if (clearFirst) {
        context.camera->clear(false);
    } else {
        device->markBoundSurfacesUndefined();
    }
    for (const PassSortEntry& entry : entries) {
        RenderQueueItem& item = items[static_cast<size_t>(entry.itemIndex)];
        VisibleNode& node = *item.node;
        RendererInterface* renderer = node.renderer;
        device->setWorldMatrixAndType(node.worldMatrix, static_cast<uint32_t>(node.transformKind));
        device->setMaterialPropertyBlock(renderer->propertyBlock);
        renderer->drawSubMesh(item.subMeshIndex);
    }
    device->setSRGBWrite(false);
    device->setViewMatrix(context.viewMatrix);
}

void renderPathRange(CameraRenderContext& context, DrawRecordArray& items, bool perVertex, bool isOpaqueRange,
                     bool sRGBWanted, bool clearFirst) {
    DynamicArray<PassSortEntry> entries(kMemLabelTemp);
    buildPassSortEntries(items, perVertex, entries);
    PassSortOrder order{items.data(), nullptr};
    if (perVertex) {
        order.compare = isOpaqueRange ? comparePerVertexItemsOpaque : comparePerVertexItemsTransparent;
    } else {
        order.compare = isOpaqueRange ? compareRenderItemsOpaque : compareRenderItemsTransparent;
    }
    std::sort(entries.begin(), entries.end(), order);
    // Render textures are not rendered into yet, so the target is the back buffer.
    renderPathDrawEntries(context, items, entries, sRGBWanted, clearFirst);
}

} // namespace

void buildPassSortEntries(const DrawRecordArray& items, bool perVertex, DynamicArray<PassSortEntry>& out) {
    out.clear();
    out.reserve(items.size());
    const uint32_t firstFlag = perVertex ? kPerVertexPassFlagFirstPass : kPassFlagFirstPass;
    const uint32_t multiFlag = perVertex ? kPerVertexPassFlagMultiPass : kPassFlagMultiPass;
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t passes = renderPathPassCount(items[i]);
        const uint32_t multi = passes >= 2 ? multiFlag : 0u;
        for (int32_t pass = 0; pass < passes; ++pass) {
            PassSortEntry entry;
            entry.itemIndex = static_cast<int32_t>(i);
            entry.passFlags = static_cast<uint32_t>(pass) | multi | (pass == 0 ? firstFlag : 0u);
            out.pushBack(entry);
        }
    }
}

void renderForwardRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                        bool isPrepassFallback, bool sRGBWanted, bool clearFirst) {
    (void)isPrepassFallback;
    renderPathRange(context, items, false, isOpaqueRange, sRGBWanted, clearFirst);
}

void renderPerVertexRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                          bool sRGBWanted, bool clearFirst) {
    renderPathRange(context, items, true, isOpaqueRange, sRGBWanted, clearFirst);
}

void renderLightPrepassRange(CameraRenderContext& context, DrawRecordArray& items, DrawRecordArray& fallback,
                             LightPrepassOutputs& outputs) {
    (void)context;
    outputs.depthTarget = nullptr;
    outputs.depthTargetActive = false;
    outputs.depthNormalsTarget = nullptr;
    fallback.clear();
    fallback.reserve(items.size());
    for (const RenderQueueItem& item : items) {
        fallback.pushBack(item);
    }
}

} // namespace vireo
