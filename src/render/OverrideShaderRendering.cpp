/*
 * Turns visible nodes or queue items into one record per drawn material slot, sorts the records
 * and draws them all with a single shader. Both entry points fetch the view matrix once, gather
 * through appendOverrideRecord, which chooses the sub-shader and drops slots that have none, and
 * end in drawOverrideRecords. Records hold plain pointers to nodes, materials and the shader, so
 * those must stay alive until the call returns.
 */
#include "render/OverrideShaderRendering.h"

#include "core/memory/MemoryLabel.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "math/Matrix4x4.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/RenderQueue.h"
#include "render/Renderer.h"
#include "render/lighting/QueuedRenderableRegistry.h"

#include <algorithm>

namespace vireo {

namespace {

// The world-to-camera matrix of the camera being rendered, or the device's view without one.
Matrix4x4 overrideShaderViewMatrix() {
    if (const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        if (Camera* camera = registry->getCurrentCamera()) {
            return camera->getWorldToCameraMatrix();
        }
    }
    // Stays the identity when there is neither a current camera nor a device; drawOverrideRecords
    // then returns before using it.
    Matrix4x4 view;
    view.setIdentity();
    if (GraphicsDevice* device = getGraphicsDevice()) {
        view = *device->getViewMatrix();
    }
    return view;
}

// A slot's material as the render queue resolves it: null for an empty or dead reference.
Material* overrideShaderSlotMaterial(const RendererInterface& renderer, int32_t slot) {
    return resolveStored<Material>(renderer.getMaterialReference(slot), nullptr, "materials");
}

// Grows by half the capacity (at least to one more).
void overrideShaderMakeRoom(OverrideDrawRecordArray& records) {
    if (records.size() < records.capacity()) {
        return;
    }
    // Capacity 8 grows to 12. Capacities 0 and 1 have no half to add, so the fallback of size + 1
    // takes them to 1 and 2; the callers reserve 0 for fewer than four entries, so this case does
    // occur.
    const size_t grown = records.capacity() + records.capacity() / 2;
    records.reserve(grown > records.size() ? grown : records.size() + 1);
}

// Prepares pass p of the override shader's sub-shader with the material's values and binds it on the
// device; false when the pass has no binding (it is skipped).
bool overrideShaderApplyPassForShader(Material& material, int32_t pass, Shader& shader,
                                      int32_t subShaderIndex) {
    return material.applyPassOfShader(pass, &shader, subShaderIndex) != nullptr;
}

// The renderer's per-object values for the draw: its property block (none without one).
void overrideShaderApplyRendererPropertyBlock(GraphicsDevice& device, const RendererInterface& renderer) {
    device.setMaterialPropertyBlock(renderer.propertyBlock);
}

} // namespace

void appendOverrideRecord(int32_t tagId, OverrideDrawRecordArray& records, Material* material, Shader* shader,
                          bool noTag, VisibleNode* node, float distance, int32_t materialIndex,
                          uint32_t sortKey, int16_t secondaryKey) {
    if (shader == nullptr || node == nullptr) {
        return;
    }
    if (material == nullptr) {
        material = getDefaultMaterial();
        if (material == nullptr) {
            return;
        }
    }
    int32_t subShaderIndex = 0;
    if (!noTag) {
        subShaderIndex = overrideSubShaderForTag(material->getShaderOrDefault(), *shader, tagId);
        // A negative index means no matching sub-shader. Leaving before the append keeps each
        // stored index usable in getSubShader.
        if (subShaderIndex < 0) {
            return;
        }
    }
    overrideShaderMakeRoom(records);
    records.pushBack(OverrideDrawRecord{distance, subShaderIndex, material, node, shader, materialIndex,
                                        sortKey, secondaryKey});
}

// Must stay a strict ordering for std::sort: records equal in all keys compare false both ways,
// and their relative order is then not fixed.
bool compareOverrideRecords(const OverrideDrawRecord& a, const OverrideDrawRecord& b) {
    // The casts bring back the signs: key 0x0002FFFF is layer -1 with order 2 and draws before key
    // 0, whereas an unsigned layer of 65535 would come last.
    const int16_t layerA = static_cast<int16_t>(a.sortKey & 0xffffu);
    const int16_t layerB = static_cast<int16_t>(b.sortKey & 0xffffu);
    if (layerA != layerB) {
        return layerA < layerB;
    }
    const int16_t orderA = static_cast<int16_t>(a.sortKey >> 16);
    const int16_t orderB = static_cast<int16_t>(b.sortKey >> 16);
    if (orderA != orderB) {
        return orderA < orderB;
    }
    if (a.subShaderIndex != b.subShaderIndex) {
        return a.subShaderIndex < b.subShaderIndex;
    }
    const float distanceA = sortableDrawDistance(a.distance);
    const float distanceB = sortableDrawDistance(b.distance);
    if (distanceA == distanceB) {
        // Read as unsigned, a stored -1 counts as 65535 and goes first.
        return static_cast<uint16_t>(a.secondaryKey) > static_cast<uint16_t>(b.secondaryKey);
    }
    // Larger is nearer, so -2 draws before -10.
    return distanceA > distanceB;
}

void drawOverrideRecords(const Matrix4x4& viewMatrix, OverrideDrawRecordArray& records) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || records.empty()) {
        return;
    }
    // Reorders the caller's array in place.
    std::sort(records.begin(), records.end(), compareOverrideRecords);
    device->setViewMatrix(viewMatrix);
    for (const OverrideDrawRecord& record : records) {
        VisibleNode& node = *record.node;
        RendererInterface* renderer = node.renderer;
        if (renderer == nullptr) {
            continue;
        }
        // The state vector's last component is the inverse uniform scale in the other render
        // paths; here it is 1 whatever the node's transform.
        device->setStateVectorW(1.0f);
        // Also called for a renderer without a block, so that the block of the record before does
        // not carry over.
        overrideShaderApplyRendererPropertyBlock(*device, *renderer);
        const int32_t passCount = record.shader->getSubShader(record.subShaderIndex).passCount;
        for (int32_t pass = 0; pass < passCount; ++pass) {
            if (!overrideShaderApplyPassForShader(*record.material, pass, *record.shader,
                                                  record.subShaderIndex)) {
                continue;
            }
            // Set once the pass is known to have a binding, so a skipped pass touches neither the
            // matrix nor the mesh.
            device->setWorldMatrixAndType(node.worldMatrix, static_cast<uint32_t>(node.transformKind));
            // The record holds a material slot, which the renderer maps to its sub-mesh.
            renderer->drawSubMesh(renderer->getSubMeshIndex(record.materialIndex));
        }
    }
}

void renderWithOverrideShader(VisibleNode* nodes, size_t count, Shader* shader, const char* tagName) {
    if (shader == nullptr || nodes == nullptr || count == 0) {
        return;
    }
    const bool noTag = tagName == nullptr || tagName[0] == '\0';
    // The -1 is a filler: appendOverrideRecord does not read the tag when noTag is set.
    const int32_t tagId = noTag ? -1 : getShaderTagNameId(tagName);
    const Matrix4x4 viewMatrix = overrideShaderViewMatrix();
    OverrideDrawRecordArray records(kMemLabelTemp);
    records.reserve(count / 4);
    for (size_t i = 0; i < count; ++i) {
        VisibleNode& node = nodes[i];
        RendererInterface* renderer = node.renderer;
        if (renderer == nullptr) {
            continue;
        }
        const Vector3& c = node.worldBounds.center;
        // Only the third row of the view matrix is needed for view-space z. With the row (0, 0, 1,
        // -10), a centre at z 4 gives -6 and one at z -5 gives -15, the farther of the two.
        const float z = viewMatrix.at(2, 0) * c.x + viewMatrix.at(2, 1) * c.y + viewMatrix.at(2, 2) * c.z +
                        viewMatrix.at(2, 3);
        const int32_t slots = renderer->getMaterialCount();
        for (int32_t slot = 0; slot < slots; ++slot) {
            // All slots of a node share its distance and sort keys, so only the sub-shader can
            // order them among themselves.
            appendOverrideRecord(tagId, records, overrideShaderSlotMaterial(*renderer, slot), shader, noTag,
                                 &node, z, slot, renderer->sortKey,
                                 static_cast<int16_t>(renderer->getSecondarySortKey()));
        }
    }
    drawOverrideRecords(viewMatrix, records);
    records.freeStorage();
}

void renderItemsWithOverrideShader(DrawRecordArray& items, Shader* shader, const char* tagName) {
    if (shader == nullptr || items.empty()) {
        return;
    }
    const bool noTag = tagName == nullptr || tagName[0] == '\0';
    const int32_t tagId = noTag ? -1 : getShaderTagNameId(tagName);
    const Matrix4x4 viewMatrix = overrideShaderViewMatrix();
    OverrideDrawRecordArray records(kMemLabelTemp);
    records.reserve(items.size() / 4);
    // The items themselves keep their order; only the records made from them are sorted.
    for (RenderQueueItem& item : items) {
        VisibleNode* node = item.node;
        RendererInterface* renderer = node != nullptr ? node->renderer : nullptr;
        if (renderer == nullptr) {
            continue;
        }
        const int32_t slot = item.materialIndex;
        // Adds the item's own slot alone, as a renderer's other slots come with items of their
        // own. The view matrix plays no part in the distance here.
        appendOverrideRecord(tagId, records, overrideShaderSlotMaterial(*renderer, slot), shader, noTag, node,
                             item.sortDistance, slot, renderer->sortKey,
                             static_cast<int16_t>(renderer->getSecondarySortKey()));
    }
    drawOverrideRecords(viewMatrix, records);
    records.freeStorage();
}

} // namespace vireo
