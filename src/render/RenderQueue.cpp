#include "render/RenderQueue.h"

#include "core/objects/ObjectReference.h"
#include "gfx/shaders/Material.h"
#include "render/CameraCulling.h"
#include "render/Renderer.h"

#include <cstring>
#include <limits>

namespace vireo {

namespace {

bool g_renderQueueBatchKeysEnabled = true;

// Three-way steps of the comparators: negative when a comes first, positive when b does, 0 to go on.
// Distances reach them only through their sortable key, so no pair is unordered.
template <typename T> int renderQueueAscending(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
template <typename T> int renderQueueDescending(T a, T b) {
    return renderQueueAscending(b, a);
}
int renderQueueNearerFirst(float a, float b) {
    return renderQueueDescending(sortableDrawDistance(a), sortableDrawDistance(b));
}
int renderQueueFartherFirst(float a, float b) {
    return renderQueueAscending(sortableDrawDistance(a), sortableDrawDistance(b));
}

int16_t renderQueueLayerValue(uint32_t sortKey) {
    return static_cast<int16_t>(static_cast<uint16_t>(sortKey & 0xffffu));
}
int16_t renderQueueSortingOrder(uint32_t sortKey) {
    return static_cast<int16_t>(static_cast<uint16_t>(sortKey >> 16));
}
int32_t renderQueueObjectId(const Object* object) {
    return object != nullptr ? object->getInstanceId() : 0;
}
// Entries with the flag come first.
int renderQueueFlagFirst(uint32_t a, uint32_t b, uint32_t flag) {
    return renderQueueAscending((a & flag) != 0 ? 0 : 1, (b & flag) != 0 ? 0 : 1);
}
int renderQueuePassIndex(uint32_t flags) {
    return static_cast<int>(flags & 0xffu);
}

// Layer value, sorting order, queue: the first three keys of every comparator.
int renderQueueLeadingKeys(const RenderQueueItem& a, const RenderQueueItem& b) {
    if (int c = renderQueueAscending(renderQueueLayerValue(a.sortKey), renderQueueLayerValue(b.sortKey))) {
        return c;
    }
    if (int c =
            renderQueueAscending(renderQueueSortingOrder(a.sortKey), renderQueueSortingOrder(b.sortKey))) {
        return c;
    }
    return renderQueueAscending(a.renderQueue, b.renderQueue);
}

// The batch key in the given direction, then the material index when both keys are 0.
int renderQueueBatchKeys(const RenderQueueItem& a, const RenderQueueItem& b, bool descending) {
    if (int c = descending ? renderQueueDescending(a.batchKey, b.batchKey)
                           : renderQueueAscending(a.batchKey, b.batchKey)) {
        return c;
    }
    if (a.batchKey == 0 && b.batchKey == 0) {
        return renderQueueAscending(a.materialIndex, b.materialIndex);
    }
    return 0;
}

int renderQueueShaderAndMaterial(const RenderQueueItem& a, const RenderQueueItem& b) {
    if (a.shader != b.shader) {
        if (int c = renderQueueAscending(renderQueueObjectId(a.shader), renderQueueObjectId(b.shader))) {
            return c;
        }
    }
    return renderQueueAscending(renderQueueObjectId(a.material), renderQueueObjectId(b.material));
}

// What the forward and per-vertex paths' orders differ in: the flag of an entry's first pass, the
// direction of the batch key, and whether the shader comes before the material.
struct RenderQueuePathKeys {
    uint32_t firstPassFlag;
    bool batchKeyDescending;
    bool shaderBeforeMaterial;
};
constexpr RenderQueuePathKeys kRenderQueueForwardKeys{kPassFlagFirstPass, true, true};
constexpr RenderQueuePathKeys kRenderQueuePerVertexKeys{kPerVertexPassFlagFirstPass, false, false};

// The keys that group draws by device state: first passes first, then lightmap, batch key, shader and
// material, and the pass.
int renderQueueStateKeys(const RenderQueueItem& a, const RenderQueueItem& b, const PassSortEntry& ea,
                         const PassSortEntry& eb, const RenderQueuePathKeys& keys) {
    if (int c = renderQueueFlagFirst(ea.passFlags, eb.passFlags, keys.firstPassFlag)) {
        return c;
    }
    if (int c = renderQueueAscending(a.lightmapIndex, b.lightmapIndex)) {
        return c;
    }
    if (int c = renderQueueBatchKeys(a, b, keys.batchKeyDescending)) {
        return c;
    }
    if (int c = keys.shaderBeforeMaterial ? renderQueueShaderAndMaterial(a, b)
                                          : renderQueueAscending(renderQueueObjectId(a.material),
                                                                 renderQueueObjectId(b.material))) {
        return c;
    }
    return renderQueueAscending(renderQueuePassIndex(ea.passFlags), renderQueuePassIndex(eb.passFlags));
}

// Opaque draws: by state, then nearer first (the depth test rejects what lies behind), then by the
// renderer's secondary key; the entry order breaks the last ties.
int renderQueueOpaqueOrder(const RenderQueueItem* items, const PassSortEntry& ea, const PassSortEntry& eb,
                           const RenderQueuePathKeys& keys) {
    const RenderQueueItem& a = items[ea.itemIndex];
    const RenderQueueItem& b = items[eb.itemIndex];
    int c = renderQueueLeadingKeys(a, b);
    if (c == 0)
        c = renderQueueStateKeys(a, b, ea, eb, keys);
    if (c == 0)
        c = renderQueueNearerFirst(a.sortDistance, b.sortDistance);
    if (c == 0)
        c = renderQueueDescending(a.secondaryKey, b.secondaryKey);
    if (c == 0)
        c = renderQueueAscending(ea.itemIndex, eb.itemIndex);
    return c;
}

// Transparent draws: farther first (they blend over what lies behind), then by the secondary key, then by
// state; the entry order breaks the last ties.
int renderQueueTransparentOrder(const RenderQueueItem* items, const PassSortEntry& ea,
                                const PassSortEntry& eb, const RenderQueuePathKeys& keys) {
    const RenderQueueItem& a = items[ea.itemIndex];
    const RenderQueueItem& b = items[eb.itemIndex];
    int c = renderQueueLeadingKeys(a, b);
    if (c == 0)
        c = renderQueueFartherFirst(a.sortDistance, b.sortDistance);
    if (c == 0)
        c = renderQueueAscending(a.secondaryKey, b.secondaryKey);
    if (c == 0)
        c = renderQueueStateKeys(a, b, ea, eb, keys);
    if (c == 0)
        c = renderQueueAscending(ea.itemIndex, eb.itemIndex);
    return c;
}

bool renderQueueIsFinite(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7f800000u) != 0x7f800000u;
}

} // namespace

float sortableDrawDistance(float distance) {
    return distance == distance ? distance : -std::numeric_limits<float>::infinity();
}

void setRenderQueueBatchKeysEnabled(bool enabled) {
    g_renderQueueBatchKeysEnabled = enabled;
}

bool areRenderQueueBatchKeysEnabled() {
    return g_renderQueueBatchKeysEnabled;
}

void computeSortDistances(const VisibleNode& node, const RenderQueueBuildInput& input, float& outViewZ,
                          float& outDistance) {
    const Vector3& p = node.worldBounds.center;
    const float* m = input.viewMatrix.m;
    outViewZ = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    if (input.sortOrthographic) {
        outDistance = outViewZ;
    } else {
        const float dx = p.x - input.cameraPosition.x;
        const float dy = p.y - input.cameraPosition.y;
        const float dz = p.z - input.cameraPosition.z;
        outDistance = -(dx * dx + dy * dy + dz * dz);
    }
}

void buildRenderQueueItems(const RenderQueueBuildInput& input, VisibleSet& set, DrawRecordArray& opaqueItems,
                           DrawRecordArray& transparentItems) {
    opaqueItems.clear();
    transparentItems.clear();
    Material* defaultMaterial = getDefaultMaterial();
    Shader* overrideShader = nullptr;
    if (set.overrideShaderId != 0) {
        overrideShader =
            static_cast<Shader*>(ObjectReference::resolveChecked(set.overrideShaderId, Shader::kClassId));
    }
    const bool tagRequired = overrideShader != nullptr && set.hasOverrideTag != 0;
    for (VisibleNode& node : set.nodes) {
        if (!renderQueueIsFinite(node.inverseUniformScale) || node.renderer == nullptr) {
            continue;
        }
        RendererInterface* renderer = node.renderer;
        float viewZ = 0.0f;
        float distance = 0.0f;
        computeSortDistances(node, input, viewZ, distance);
        const float sortDistance = distance - renderer->getDistanceBias();
        const int32_t count = renderer->getMaterialCount();
        const int32_t batchKey = input.batchKeysEnabled ? renderer->getBatchKey() : 0;
        const uint8_t lightmapIndex = renderer->lightmapIndex;
        for (int32_t slot = 0; slot < count; ++slot) {
            const ObjectReference reference = renderer->getMaterialReference(slot);
            Material* material = nullptr;
            if (reference.instanceId != 0) {
                material = static_cast<Material*>(reference.resolveChecked(Material::kClassId));
            }
            if (material == nullptr) {
                material = defaultMaterial;
            }
            if (material == nullptr) {
                continue;
            }
            Shader* shader = material->getShaderOrDefault();
            int32_t subShaderIndex = -1;
            if (overrideShader != nullptr) {
                subShaderIndex = 0;
                if (tagRequired) {
                    const int32_t value =
                        shader != nullptr ? shader->findTagValue(set.overrideTagNameId) : -1;
                    if (value < 0) {
                        continue;
                    }
                    subShaderIndex = overrideShader->findSubShaderByTag(set.overrideTagNameId, value);
                    if (subShaderIndex < 0) {
                        continue;
                    }
                }
            }
            int32_t queue;
            if (material->customRenderQueue >= 0) {
                queue = material->customRenderQueue;
            } else if (overrideShader != nullptr) {
                queue = overrideShader->getSubShaderQueue(subShaderIndex);
            } else {
                queue = shader != nullptr ? shader->renderQueue : kDefaultShaderRenderQueue;
            }
            RenderQueueItem item;
            item.material = material;
            item.renderQueue = static_cast<int16_t>(queue);
            item.subMeshIndex = static_cast<int16_t>(renderer->getSubMeshIndex(slot));
            item.subShaderIndex = static_cast<int16_t>(subShaderIndex);
            item.materialIndex = static_cast<uint16_t>(slot);
            item.lightmapIndex = lightmapIndex;
            item.secondaryKey = renderer->getSecondarySortKey();
            item.batchKey = batchKey;
            item.sortDistance = sortDistance;
            item.viewDepth = -viewZ;
            item.node = &node;
            item.shader = overrideShader != nullptr ? overrideShader : shader;
            item.sortKey = renderer->sortKey;
            if (queue <= kOpaqueQueueLimit) {
                opaqueItems.pushBack(item);
            } else {
                transparentItems.pushBack(item);
            }
        }
    }
}

bool compareRenderItemsOpaque(const RenderQueueItem* items, const PassSortEntry& ea,
                              const PassSortEntry& eb) {
    return renderQueueOpaqueOrder(items, ea, eb, kRenderQueueForwardKeys) < 0;
}

bool compareRenderItemsTransparent(const RenderQueueItem* items, const PassSortEntry& ea,
                                   const PassSortEntry& eb) {
    return renderQueueTransparentOrder(items, ea, eb, kRenderQueueForwardKeys) < 0;
}

bool comparePerVertexItemsOpaque(const RenderQueueItem* items, const PassSortEntry& ea,
                                 const PassSortEntry& eb) {
    return renderQueueOpaqueOrder(items, ea, eb, kRenderQueuePerVertexKeys) < 0;
}

bool comparePerVertexItemsTransparent(const RenderQueueItem* items, const PassSortEntry& ea,
                                      const PassSortEntry& eb) {
    return renderQueueTransparentOrder(items, ea, eb, kRenderQueuePerVertexKeys) < 0;
}

bool comparePrepassItems(const RenderQueueItem& a, const RenderQueueItem& b) {
    int c = renderQueueLeadingKeys(a, b);
    if (c == 0)
        c = renderQueueAscending(a.lightmapIndex, b.lightmapIndex);
    if (c == 0)
        c = renderQueueDescending(a.batchKey, b.batchKey);
    if (c == 0)
        c = renderQueueAscending(renderQueueObjectId(a.material), renderQueueObjectId(b.material));
    if (c == 0) {
        c = renderQueueNearerFirst(a.sortDistance, b.sortDistance);
        if (c == 0) {
            c = renderQueueDescending(a.secondaryKey, b.secondaryKey);
        }
    }
    return c < 0;
}

} // namespace vireo
