#pragma once
// The render queue: every visible renderer of a camera's VisibleSet becomes one RenderQueueItem per
// material slot, filed into the opaque list (queue up to kOpaqueQueueLimit) or the transparent list. The
// rendering paths sort what they draw with the fixed comparators below, either the items themselves or
// the small PassSortEntry records that point at them; the draw order of the whole engine is set here.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class Material;
class Shader;
class VisibleSet;
struct VisibleNode;

inline constexpr int32_t kOpaqueQueueLimit = 2500;
// The queue ranges of a camera render.
inline constexpr int32_t kOpaqueRangeStart = 0;
inline constexpr int32_t kTransparentRangeStart = 2501;
inline constexpr int32_t kTransparentRangeEnd = 5000;

inline constexpr MemoryLabel kMemLabelRenderQueue = 58;

struct RenderQueueItem {
    Material* material;
    int16_t renderQueue;
    int16_t subMeshIndex;
    // -1 without an override shader; 0 with one and no tag; else the override's matching sub-shader.
    int16_t subShaderIndex;
    uint16_t materialIndex;
    uint16_t lightmapIndex;
    uint16_t secondaryKey;
    int32_t batchKey;
    // Larger is nearer.
    float sortDistance;
    // Distance in front of the camera along its view axis.
    float viewDepth;
    VisibleNode* node;
    Shader* shader;
    // Low 16 bits the sorting-layer value, high 16 bits the sorting order (each compared as i16).
    uint32_t sortKey;
};

// One qualifying shader pass of an item.
struct PassSortEntry {
    int32_t itemIndex;
    // Bits 0-7 the pass index; bits 8-15 the light mode (forward path); the first-pass and multi-pass
    // flags below.
    uint32_t passFlags;
};

inline constexpr uint32_t kPassFlagFirstPass = 1u << 24;
inline constexpr uint32_t kPassFlagMultiPass = 1u << 25;
inline constexpr uint32_t kPerVertexPassFlagFirstPass = 1u << 16;
inline constexpr uint32_t kPerVertexPassFlagMultiPass = 1u << 17;

using DrawRecordArray = DynamicArray<RenderQueueItem>;

// What item building needs of the camera render context.
struct RenderQueueBuildInput {
    Matrix4x4 viewMatrix; // world to camera
    Vector3 cameraPosition{0.0f, 0.0f, 0.0f};
    bool sortOrthographic = false;
    bool batchKeysEnabled = true;
};

// The override shader's sub-shader that draws a material whose own shader is own, chosen by the value own
// gives the tag; -1 when own is null, has no value for the tag, or no sub-shader of the override matches.
int32_t overrideSubShaderForTag(const Shader* own, const Shader& overrideShader, int32_t tagNameId);

// The runtime switch that lets renderers' batch keys into the items (on by default).
void setRenderQueueBatchKeysEnabled(bool enabled);
bool areRenderQueueBatchKeysEnabled();

// The view-space z of the node's bounds centre (negative in front of the camera) and the sort distance
// (the view z when sorting orthographically, else minus the squared distance), both before the
// renderer's distance bias.
void computeSortDistances(const VisibleNode& node, const RenderQueueBuildInput& input, float& outViewZ,
                          float& outDistance);

// Empties both lists (their storage stays) and fills them from the set's nodes in node order, each node's
// items in material-slot order.
void buildRenderQueueItems(const RenderQueueBuildInput& input, VisibleSet& set, DrawRecordArray& opaqueItems,
                           DrawRecordArray& transparentItems);

// The key by which every draw order compares a distance (larger is nearer): the distance itself, or minus
// infinity for a NaN (a renderer at a NaN position passes the frustum test), so that a NaN sorts with the
// farthest and the comparators stay strict weak orders.
float sortableDrawDistance(float distance);

// The comparators: true when a draws before b. The entry forms take the list the entries index.
bool compareRenderItemsOpaque(const RenderQueueItem* items, const PassSortEntry& a, const PassSortEntry& b);
bool compareRenderItemsTransparent(const RenderQueueItem* items, const PassSortEntry& a,
                                   const PassSortEntry& b);
bool comparePerVertexItemsOpaque(const RenderQueueItem* items, const PassSortEntry& a,
                                 const PassSortEntry& b);
bool comparePerVertexItemsTransparent(const RenderQueueItem* items, const PassSortEntry& a,
                                      const PassSortEntry& b);
bool comparePrepassItems(const RenderQueueItem& a, const RenderQueueItem& b);

// The entry orders of the forward and per-vertex paths, one per comparator above.
enum class PassEntryOrder : uint8_t { Opaque, Transparent, PerVertexOpaque, PerVertexTransparent };

// Sorts the entries (indices into items) into the order of that comparator. Every entry's keys are packed
// once into a few words compared as unsigned integers, so the sort neither calls through nor reads the items
// and objects; the comparators' orders are total, so the result is the one std::sort with the comparator
// gives.
void sortPassEntries(const RenderQueueItem* items, DynamicArray<PassSortEntry>& entries,
                     PassEntryOrder order);

// The comparators as sort predicates over entries.
struct PassSortOrder {
    using Function = bool (*)(const RenderQueueItem*, const PassSortEntry&, const PassSortEntry&);
    const RenderQueueItem* items;
    Function compare;
    bool operator()(const PassSortEntry& a, const PassSortEntry& b) const { return compare(items, a, b); }
};

} // namespace vireo
