#include "render/RenderQueue.h"

#include "core/objects/ObjectReference.h"
#include "core/objects/StoredReference.h"
#include "gfx/shaders/Material.h"
#include "render/CameraCulling.h"
#include "render/Renderer.h"

#include <algorithm>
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

// ---- packed sort keys ----

// An entry's comparator keys packed most significant first, then the entry; enough words for the longest
// chain (265 bits: leading 48, first-pass flag, lightmap, batch key, slot, shader, material, pass, distance,
// secondary key and item index).
constexpr int kRenderQueueKeyWords = 5;
struct RenderQueueKeyedEntry {
    uint64_t words[kRenderQueueKeyWords];
    PassSortEntry entry;
};

// The entry's item index breaks ties of the words: it is left out of them when the entries come in item
// order (see renderQueueEntriesInItemOrder).
bool renderQueueKeyedLess(const RenderQueueKeyedEntry& a, const RenderQueueKeyedEntry& b) {
    for (int i = 0; i < kRenderQueueKeyWords; ++i) {
        if (a.words[i] != b.words[i]) {
            return a.words[i] < b.words[i];
        }
    }
    return a.entry.itemIndex < b.entry.itemIndex;
}

// Appends fields of the given widths, most significant first; a field may straddle two words.
class RenderQueueKeyPacker {
public:
    explicit RenderQueueKeyPacker(uint64_t* words) : m_words(words) {
        for (int i = 0; i < kRenderQueueKeyWords; ++i) {
            m_words[i] = 0;
        }
    }
    [[gnu::always_inline]] void put(uint64_t value, int bits) {
        value &= bits == 64 ? ~0ull : (1ull << bits) - 1u;
        const int word = m_used / 64;
        const int free = 64 - m_used % 64;
        if (bits <= free) {
            m_words[word] |= value << (free - bits);
        } else {
            m_words[word] |= value >> (bits - free);
            m_words[word + 1] |= value << (64 - (bits - free));
        }
        m_used += bits;
    }
    // Ascending and descending signed values, as unsigned keys of the same order.
    void ascending16(int32_t value) { put(static_cast<uint16_t>(value) ^ 0x8000u, 16); }
    void ascending32(int32_t value) { put(static_cast<uint32_t>(value) ^ 0x80000000u, 32); }
    void descending32(int32_t value) { put(~(static_cast<uint32_t>(value) ^ 0x80000000u), 32); }
    void unsigned16(uint32_t value, bool descending) { put(descending ? ~value : value, 16); }
    // A distance by its sortable key: equal keys give equal bits (both zeros alike).
    void distance(float value, bool descending) {
        float key = sortableDrawDistance(value);
        if (key == 0.0f) {
            key = 0.0f;
        }
        uint32_t bits;
        std::memcpy(&bits, &key, sizeof(bits));
        bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        put(descending ? ~bits : bits, 32);
    }

private:
    uint64_t* m_words;
    int m_used = 0;
};

// The packing functions are inlined into loops of one order each, so that every field's place in the
// words is known when compiling and the packing is a few shifts.
[[gnu::always_inline]] inline void renderQueuePackLeadingKeys(const RenderQueueItem& item,
                                                              RenderQueueKeyPacker& packer) {
    packer.ascending16(renderQueueLayerValue(item.sortKey));
    packer.ascending16(renderQueueSortingOrder(item.sortKey));
    packer.ascending16(item.renderQueue);
}

// renderQueueStateKeys as packed fields.
[[gnu::always_inline]] inline void renderQueuePackStateKeys(const RenderQueueItem& item, uint32_t passFlags,
                                                            const RenderQueuePathKeys& keys,
                                                            RenderQueueKeyPacker& packer) {
    packer.put((passFlags & keys.firstPassFlag) != 0 ? 0u : 1u, 1);
    packer.unsigned16(item.lightmapIndex, false);
    if (keys.batchKeyDescending) {
        packer.descending32(item.batchKey);
    } else {
        packer.ascending32(item.batchKey);
    }
    // The slot decides only between two items without batch keys; equal keys that are not 0 skip it.
    packer.unsigned16(item.batchKey == 0 ? item.materialIndex : 0u, false);
    if (keys.shaderBeforeMaterial) {
        packer.ascending32(renderQueueObjectId(item.shader));
    }
    packer.ascending32(renderQueueObjectId(item.material));
    packer.put(static_cast<uint32_t>(renderQueuePassIndex(passFlags)), 8);
}

// The item index is packed only when the entries are out of item order: in order, the position of an
// entry, which breaks the ties of the sort, orders the item indices already.
[[gnu::always_inline]] inline void renderQueuePackEntry(const RenderQueueItem& item,
                                                        const PassSortEntry& entry, bool opaque,
                                                        bool packItemIndex, const RenderQueuePathKeys& keys,
                                                        RenderQueueKeyedEntry& out) {
    RenderQueueKeyPacker packer(out.words);
    renderQueuePackLeadingKeys(item, packer);
    if (opaque) {
        renderQueuePackStateKeys(item, entry.passFlags, keys, packer);
        packer.distance(item.sortDistance, true);
        packer.unsigned16(item.secondaryKey, true);
    } else {
        packer.distance(item.sortDistance, false);
        packer.unsigned16(item.secondaryKey, false);
        renderQueuePackStateKeys(item, entry.passFlags, keys, packer);
    }
    packer.ascending32(packItemIndex ? entry.itemIndex : 0);
    out.entry = entry;
}

// Every entry's packed keys in one order (at least one entry), and the bits in which some entry's key
// differs from the first entry's, per word.
template <bool Opaque, bool PerVertex>
void renderQueuePackEntries(const RenderQueueItem* items, const DynamicArray<PassSortEntry>& entries,
                            bool packItemIndex, DynamicArray<RenderQueueKeyedEntry>& keyed,
                            uint64_t* varying) {
    const RenderQueuePathKeys& keys = PerVertex ? kRenderQueuePerVertexKeys : kRenderQueueForwardKeys;
    renderQueuePackEntry(items[entries[0].itemIndex], entries[0], Opaque, packItemIndex, keys, keyed[0]);
    uint64_t first[kRenderQueueKeyWords];
    uint64_t differing[kRenderQueueKeyWords];
    for (int w = 0; w < kRenderQueueKeyWords; ++w) {
        first[w] = keyed[0].words[w];
        differing[w] = 0;
    }
    for (size_t i = 1; i < entries.size(); ++i) {
        RenderQueueKeyedEntry& k = keyed[i];
        renderQueuePackEntry(items[entries[i].itemIndex], entries[i], Opaque, packItemIndex, keys, k);
        for (int w = 0; w < kRenderQueueKeyWords; ++w) {
            differing[w] |= k.words[w] ^ first[w];
        }
    }
    for (int w = 0; w < kRenderQueueKeyWords; ++w) {
        varying[w] = differing[w];
    }
}

// Whether no entry's item index is below the one before it.
bool renderQueueEntriesInItemOrder(const DynamicArray<PassSortEntry>& entries) {
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].itemIndex < entries[i - 1].itemIndex) {
            return false;
        }
    }
    return true;
}

} // namespace

float sortableDrawDistance(float distance) {
    return distance == distance ? distance : -std::numeric_limits<float>::infinity();
}

int32_t overrideSubShaderForTag(const Shader* own, const Shader& overrideShader, int32_t tagNameId) {
    const int32_t value = own != nullptr ? own->findTagValue(tagNameId) : -1;
    return value < 0 ? -1 : overrideShader.findSubShaderByTag(tagNameId, value);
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

namespace {

// What the items of one material slot take from its material: the material (the default one for a slot
// whose reference resolves to nothing), its shader, the override's sub-shader and the queue; skipped
// when there is no material or the override's tag leaves it out.
struct RenderQueueSlotMaterial {
    int32_t instanceId = 0;
    bool known = false;
    bool skipped = true;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int32_t subShaderIndex = -1;
    int32_t queue = 0;
};

// The slots' materials of one build, resolved once per instance id. A build runs no code that creates or
// destroys objects, so an id resolves to the same object all through it.
class RenderQueueMaterialCache {
public:
    RenderQueueMaterialCache(const VisibleSet& set, Material* defaultMaterial)
        : m_defaultMaterial(defaultMaterial) {
        if (set.overrideShaderId != 0) {
            m_overrideShader = resolveStoredId<Shader>(set.overrideShaderId, nullptr, "overrideShader");
        }
        m_tagRequired = m_overrideShader != nullptr && set.hasOverrideTag != 0;
        m_tagNameId = set.overrideTagNameId;
    }

    const RenderQueueSlotMaterial& lookUp(int32_t instanceId) {
        RenderQueueSlotMaterial& slot =
            m_slots[(static_cast<uint32_t>(instanceId) >> 1) & (kRenderQueueMaterialCacheSize - 1)];
        if (!slot.known || slot.instanceId != instanceId) {
            resolve(instanceId, slot);
        }
        return slot;
    }

private:
    static constexpr uint32_t kRenderQueueMaterialCacheSize = 64;

    void resolve(int32_t instanceId, RenderQueueSlotMaterial& out) const {
        out = RenderQueueSlotMaterial();
        out.instanceId = instanceId;
        out.known = true;
        Material* material = resolveStoredId<Material>(instanceId, nullptr, "materials");
        if (material == nullptr) {
            material = m_defaultMaterial;
        }
        if (material == nullptr) {
            return;
        }
        Shader* shader = material->getShaderOrDefault();
        int32_t subShaderIndex = -1;
        if (m_overrideShader != nullptr) {
            subShaderIndex = 0;
            if (m_tagRequired) {
                subShaderIndex = overrideSubShaderForTag(shader, *m_overrideShader, m_tagNameId);
                if (subShaderIndex < 0) {
                    return;
                }
            }
        }
        if (material->customRenderQueue >= 0) {
            out.queue = material->customRenderQueue;
        } else if (m_overrideShader != nullptr) {
            out.queue = m_overrideShader->getSubShaderQueue(subShaderIndex);
        } else {
            out.queue = shader != nullptr ? shader->renderQueue : kDefaultShaderRenderQueue;
        }
        out.skipped = false;
        out.material = material;
        out.shader = m_overrideShader != nullptr ? m_overrideShader : shader;
        out.subShaderIndex = subShaderIndex;
    }

    RenderQueueSlotMaterial m_slots[kRenderQueueMaterialCacheSize];
    Material* m_defaultMaterial;
    Shader* m_overrideShader = nullptr;
    bool m_tagRequired = false;
    int32_t m_tagNameId = -1;
};

// How many nodes ahead the item building asks for the nodes' renderers.
constexpr size_t kRenderQueueFetchAhead = 8;

// Asks for the first material slots of the renderer. Every drawable but a queued draw's node is a
// Renderer component (Renderer.h), which keeps its slots in its own array.
void renderQueueFetchMaterialSlots(RendererInterface* renderer) {
    if (renderer != nullptr && renderer->rendererKind != kRendererKindQueuedDraw) {
        __builtin_prefetch(static_cast<Renderer*>(renderer)->materials.data());
    }
}

// A new last item of the list, written in place.
RenderQueueItem& renderQueueAppend(DrawRecordArray& items) {
    items.resizeUninitialized(items.size() + 1, true);
    return items.back();
}

} // namespace

void buildRenderQueueItems(const RenderQueueBuildInput& input, VisibleSet& set, DrawRecordArray& opaqueItems,
                           DrawRecordArray& transparentItems) {
    opaqueItems.clear();
    transparentItems.clear();
    RenderQueueMaterialCache materials(set, getDefaultMaterial());
    const size_t nodeCount = set.nodes.size();
    for (size_t i = 0; i < nodeCount; ++i) {
        // The renderers and their material arrays lie apart in memory: the ones a few nodes on are fetched
        // while this one is read, the renderer first and then, once it has arrived, its material slots.
        if (i + kRenderQueueFetchAhead < nodeCount) {
            __builtin_prefetch(set.nodes[i + kRenderQueueFetchAhead].renderer);
        }
        if (i + kRenderQueueFetchAhead / 2 < nodeCount) {
            renderQueueFetchMaterialSlots(set.nodes[i + kRenderQueueFetchAhead / 2].renderer);
        }
        VisibleNode& node = set.nodes[i];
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
        const uint16_t secondaryKey = count > 0 ? renderer->getSecondarySortKey() : 0;
        for (int32_t slot = 0; slot < count; ++slot) {
            const RenderQueueSlotMaterial& material =
                materials.lookUp(renderer->getMaterialReference(slot).instanceId);
            if (material.skipped) {
                continue;
            }
            RenderQueueItem& item =
                renderQueueAppend(material.queue <= kOpaqueQueueLimit ? opaqueItems : transparentItems);
            item.material = material.material;
            item.renderQueue = static_cast<int16_t>(material.queue);
            item.subMeshIndex = static_cast<int16_t>(renderer->getSubMeshIndex(slot));
            item.subShaderIndex = static_cast<int16_t>(material.subShaderIndex);
            item.materialIndex = static_cast<uint16_t>(slot);
            item.lightmapIndex = lightmapIndex;
            item.secondaryKey = secondaryKey;
            item.batchKey = batchKey;
            item.sortDistance = sortDistance;
            item.viewDepth = -viewZ;
            item.node = &node;
            item.shader = material.shader;
            item.sortKey = renderer->sortKey;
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

namespace {

// A run of adjacent varying bits of one key word: bits [shift, shift + bits).
struct RenderQueueBitRun {
    int word;
    int shift;
    int bits;
};

// The runs of varying bits, most significant first; returns their count and their total width.
int renderQueueBitRuns(const uint64_t* varying, RenderQueueBitRun* runs, int& totalBits) {
    int count = 0;
    totalBits = 0;
    for (int w = 0; w < kRenderQueueKeyWords; ++w) {
        int bit = 63;
        while (bit >= 0) {
            if ((varying[w] >> bit & 1u) == 0) {
                --bit;
                continue;
            }
            const int top = bit;
            while (bit >= 0 && (varying[w] >> bit & 1u) != 0) {
                --bit;
            }
            runs[count++] = {w, bit + 1, top - bit};
            totalBits += top - bit;
        }
    }
    return count;
}

// Each key with its constant bits dropped, which keeps the order of the keys and lets most frames' keys
// fit one word.
void renderQueueCompactKeys(DynamicArray<RenderQueueKeyedEntry>& keyed, const RenderQueueBitRun* runs,
                            int runCount) {
    for (RenderQueueKeyedEntry& k : keyed) {
        uint64_t compact[kRenderQueueKeyWords];
        RenderQueueKeyPacker packer(compact);
        for (int r = 0; r < runCount; ++r) {
            const RenderQueueBitRun& run = runs[r];
            packer.put(k.words[run.word] >> run.shift, run.bits);
        }
        for (int w = 0; w < kRenderQueueKeyWords; ++w) {
            k.words[w] = compact[w];
        }
    }
}

// The key's varying bits (the runs, most significant first, 64 bits at most in all) as one number: the
// order of the numbers is the order of the keys.
uint64_t renderQueueShortKeyOf(const RenderQueueKeyedEntry& k, const RenderQueueBitRun* runs, int runCount) {
    uint64_t key = 0;
    for (int r = 0; r < runCount; ++r) {
        const RenderQueueBitRun& run = runs[r];
        if (run.bits == 64) {
            return k.words[run.word];
        }
        key = key << run.bits | ((k.words[run.word] >> run.shift) & ((1ull << run.bits) - 1u));
    }
    return key;
}

// One word of key and the entry's position, for keys that fit one word.
struct RenderQueueShortKey {
    uint64_t key;
    uint32_t position;
    bool operator<(const RenderQueueShortKey& other) const {
        return key != other.key ? key < other.key : position < other.position;
    }
};

// Bits per digit of the radix sort of one-word keys, and the fewest entries it is used for (fewer sort
// faster by comparison).
constexpr int kRenderQueueRadixBits = 11;
constexpr size_t kRenderQueueRadixMinimum = 256;

// A stable sort of the keys by their low bits (a radix sort of kRenderQueueRadixBits at a time); equal
// keys keep their order, which is their positions' order. Every digit's counts come from one read of the
// keys, and a digit that all keys share moves nothing. The result is in keys.
void renderQueueRadixSort(DynamicArray<RenderQueueShortKey>& keys, int bits) {
    constexpr size_t kBuckets = size_t{1} << kRenderQueueRadixBits;
    const int digits = (bits + kRenderQueueRadixBits - 1) / kRenderQueueRadixBits;
    DynamicArray<uint32_t> counts(kMemLabelTemp);
    counts.resize(kBuckets * static_cast<size_t>(digits));
    std::fill(counts.begin(), counts.end(), 0u);
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = keys[i].key;
        for (int d = 0; d < digits; ++d) {
            ++counts[static_cast<size_t>(d) * kBuckets +
                     ((key >> (d * kRenderQueueRadixBits)) & (kBuckets - 1))];
        }
    }
    DynamicArray<RenderQueueShortKey> other(kMemLabelTemp);
    other.resizeUninitialized(n);
    RenderQueueShortKey* from = keys.data();
    RenderQueueShortKey* to = other.data();
    for (int d = 0; d < digits; ++d) {
        uint32_t* digitCounts = counts.data() + static_cast<size_t>(d) * kBuckets;
        const int shift = d * kRenderQueueRadixBits;
        if (digitCounts[(from[0].key >> shift) & (kBuckets - 1)] == n) {
            continue;
        }
        uint32_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const uint32_t count = digitCounts[b];
            digitCounts[b] = sum;
            sum += count;
        }
        for (size_t i = 0; i < n; ++i) {
            to[digitCounts[(from[i].key >> shift) & (kBuckets - 1)]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != keys.data()) {
        std::copy(from, from + n, keys.data());
    }
}

} // namespace

void sortPassEntries(const RenderQueueItem* items, DynamicArray<PassSortEntry>& entries,
                     PassEntryOrder order) {
    if (entries.size() < 2) {
        return;
    }
    const bool opaque = order == PassEntryOrder::Opaque || order == PassEntryOrder::PerVertexOpaque;
    const bool perVertex =
        order == PassEntryOrder::PerVertexOpaque || order == PassEntryOrder::PerVertexTransparent;
    DynamicArray<RenderQueueKeyedEntry> keyed(kMemLabelTemp);
    // Every entry's words are written by its packing.
    keyed.resizeUninitialized(entries.size());
    const bool packItemIndex = !renderQueueEntriesInItemOrder(entries);
    uint64_t varying[kRenderQueueKeyWords];
    if (opaque) {
        perVertex ? renderQueuePackEntries<true, true>(items, entries, packItemIndex, keyed, varying)
                  : renderQueuePackEntries<true, false>(items, entries, packItemIndex, keyed, varying);
    } else {
        perVertex ? renderQueuePackEntries<false, true>(items, entries, packItemIndex, keyed, varying)
                  : renderQueuePackEntries<false, false>(items, entries, packItemIndex, keyed, varying);
    }
    RenderQueueBitRun runs[kRenderQueueKeyWords * 32];
    int totalBits = 0;
    const int runCount = renderQueueBitRuns(varying, runs, totalBits);
    if (totalBits <= 64) {
        DynamicArray<RenderQueueShortKey> shortKeys(kMemLabelTemp);
        shortKeys.resizeUninitialized(keyed.size());
        // The varying bits side by side in the low bits of one word, so a radix sort needs only their
        // digits.
        for (size_t i = 0; i < keyed.size(); ++i) {
            shortKeys[i] = {renderQueueShortKeyOf(keyed[i], runs, runCount), static_cast<uint32_t>(i)};
        }
        if (shortKeys.size() >= kRenderQueueRadixMinimum) {
            renderQueueRadixSort(shortKeys, totalBits);
        } else {
            std::sort(shortKeys.begin(), shortKeys.end());
        }
        for (size_t i = 0; i < shortKeys.size(); ++i) {
            entries[i] = keyed[shortKeys[i].position].entry;
        }
        return;
    }
    renderQueueCompactKeys(keyed, runs, runCount);
    std::sort(keyed.begin(), keyed.end(), renderQueueKeyedLess);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i] = keyed[i].entry;
    }
}

} // namespace vireo
