#include "ui/canvas/UiBatchBuilder.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Assert.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "core/strings/StringHelpers.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/textures/Texture.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/ModuleInterfaceSlots.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vireo {

namespace {

// Entries are grouped by this many for the overlap pre-test of the depth assignment.
constexpr int32_t kUiDepthGroupSize = 16;
// The inherited flags of the chunk meshes: made at run time, never stored.
constexpr uint32_t kUiChunkMeshInheritedFlags = 13;
// The sub-mesh box of a run without vertices.
constexpr CenterExtentBox kUiDefaultSubMeshBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
template <typename T> using UiScratchArray = std::vector<T, LabeledAllocator<T, kMemLabelUiCanvas>>;

// The colour space and byte order vertices are written in, read once for a whole batch: the byte channel
// tables of the vertex colours (R, G and B through the gamma curve in linear space) and the device's order.
struct UiVertexSpace {
    bool linear;
    bool bgra;
    const float* rgbTable;
    const float* alphaTable;
};
UiVertexSpace uiVertexSpaceNow();
void uiTransformVertices(const UiVertexSpace& space, const UiVertex* in, UiVertex* out, int32_t count,
                         const Matrix4x4& m, const ColorRGBA& tint, MinMaxBox& bounds);
#if defined(__SSE2__)
// A run's bounds while its quads are written, in two registers (the fourth lanes unused).
struct UiRunBounds {
    __m128 low;
    __m128 high;
    explicit UiRunBounds(const MinMaxBox& box) { load(box); }
    void load(const MinMaxBox& box) {
        low = _mm_setr_ps(box.min.x, box.min.y, box.min.z, 0.0f);
        high = _mm_setr_ps(box.max.x, box.max.y, box.max.z, 0.0f);
    }
    void store(MinMaxBox& box) const {
        alignas(16) float l[4];
        alignas(16) float h[4];
        _mm_store_ps(l, low);
        _mm_store_ps(h, high);
        box.min = Vector3{l[0], l[1], l[2]};
        box.max = Vector3{h[0], h[1], h[2]};
    }
};
inline bool uiWriteMovedQuad(const UiVertexSpace& space, const UiVertex* in, UiVertex* out, int32_t count,
                             const Matrix4x4& m, const ColorRGBA& tint, UiRunBounds& bounds);
#endif

int32_t uiBatchMainTextureNameId() {
    static const int32_t id = NameId(kUiMainTextureProperty).id;
    return id;
}

Rect uiBatchUnion(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x);
    const float y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width);
    const float y1 = std::max(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool uiBatchIsDropped(const UiBatchEntry& entry) {
    return entry.nestedCanvas == 0 && (uiEntryQuadVertexCount(entry) == 0 || entry.material == 0);
}

// The entries of every kept key, in key order: with a memory, its depths and order where they still hold,
// and the order found kept in it.
UiScratchArray<const UiBatchEntry*> uiBatchOrderEntries(const UiBatchEntry* entries, int32_t count,
                                                        UiBatchDepthMemory* memory) {
    // Every key is written before it is read: the keys need no zeroing first.
    DynamicArray<UiSortKey> keys(kMemLabelUiCanvas);
    keys.resizeUninitialized(static_cast<size_t>(count));
    UiScratchArray<int32_t> scratch;
    const int32_t* order = nullptr;
    int32_t kept = 0;
    if (memory == nullptr) {
        assignBatchDepths(entries, count, keys.data());
        scratch.resize(static_cast<size_t>(count));
        kept = orderBatchKeys(keys.data(), count, scratch.data());
        order = scratch.data();
    } else {
        if (!assignBatchDepthsKeeping(entries, count, keys.data(), *memory) ||
            memory->order.size() > static_cast<size_t>(count)) {
            memory->order.resizeUninitialized(static_cast<size_t>(count));
            memory->order.resizeUninitialized(
                static_cast<size_t>(orderBatchKeys(keys.data(), count, memory->order.data())));
        }
        kept = static_cast<int32_t>(memory->order.size());
        order = memory->order.data();
    }
    UiScratchArray<const UiBatchEntry*> ordered(static_cast<size_t>(kept));
    for (int32_t i = 0; i < kept; ++i) {
        ordered[static_cast<size_t>(i)] = &entries[order[i]];
    }
    return ordered;
}

UiScratchArray<UiBatchRun> uiBatchSplitIntoRuns(const UiScratchArray<const UiBatchEntry*>& ordered) {
    UiScratchArray<UiBatchRun> runs;
    size_t i = 0;
    while (i < ordered.size()) {
        UiBatchRun run;
        run.first = &ordered[i];
        if (ordered[i]->nestedCanvas != 0) {
            run.geometry = 0;
            run.entryCount = 1;
            ++i;
        } else {
            const UiBatchEntry& head = *ordered[i];
            while (i < ordered.size() && ordered[i]->nestedCanvas == 0 &&
                   ordered[i]->material == head.material && ordered[i]->texture == head.texture) {
                run.vertexCount += uiEntryQuadVertexCount(*ordered[i]);
                ++run.entryCount;
                ++i;
            }
        }
        runs.push_back(run);
    }
    return runs;
}

// The chunk's output, with a fresh run-time mesh when it has none.
UiChunkOutput& uiBatchEnsureChunk(UiChunkOutputMap& outputs, int32_t index) {
    UiChunkOutput& output = outputs[index];
    if (output.mesh == nullptr) {
        output.mesh = createRuntimeMesh(kMemLabelRuntimeMesh, kAwakeFieldsCopied);
        if (output.mesh != nullptr) {
            output.meshInstanceId = output.mesh->getInstanceId();
            output.mesh->setInheritedFlags(kUiChunkMeshInheritedFlags);
            output.mesh->setName(kUiChunkMeshName);
        }
    }
    return output;
}

[[gnu::always_inline]] inline ColorRGBA uiBatchToActiveSpace(const UiVertexSpace& space, const ColorRGBA& c) {
    if (!space.linear) {
        return c;
    }
    return ColorRGBA{gammaToLinearChannel(c.r), gammaToLinearChannel(c.g), gammaToLinearChannel(c.b), c.a};
}

// The canvas tint's alpha: the canvas alpha times the byte maximum, rounded, as a fraction again.
float uiBatchCanvasTintAlpha(float canvasAlpha) {
    const float tintByte = std::floor(canvasAlpha * kUiByteMax + kUiRoundingHalf);
    return std::clamp(tintByte, 0.0f, kUiByteMax) / kUiByteMax;
}

// How many entries ahead of the one written the vertices are asked for, and how many of their bytes (a
// quad's).
constexpr int32_t kUiVertexLookAhead = 3;
constexpr size_t kUiVertexPrefetchBytes = 4 * sizeof(UiVertex);

// Always inlined: GCC finds a function of prefetches alone free of effects and drops its calls before it
// would inline them.
[[gnu::always_inline]] inline void uiBatchPrefetchVertices(const UiBatchEntry& entry) {
    const auto* bytes = reinterpret_cast<const char*>(entry.vertices);
    if (bytes == nullptr || entry.vertexCount <= 0) {
        return;
    }
    // The lines of the first quad (of every vertex of a smaller entry), its last byte's included (a block
    // need not start a line): five requests without a loop, the later ones held inside the vertices.
    const size_t last =
        std::min(kUiVertexPrefetchBytes, sizeof(UiVertex) * static_cast<size_t>(entry.vertexCount)) - 1;
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + std::min<size_t>(64, last));
    __builtin_prefetch(bytes + std::min<size_t>(128, last));
    __builtin_prefetch(bytes + std::min<size_t>(192, last));
    __builtin_prefetch(bytes + last);
}

// Writes the vertices of a batch's entries (entryAt(e) for e below entryCount) from vertex w on.
template <typename EntryAt>
void uiBatchWriteEntries(int32_t w, Mesh& mesh, int32_t entryCount, EntryAt entryAt, float canvasTintAlpha,
                         MinMaxBox& bounds) {
    const UiVertexSpace space = uiVertexSpaceNow();
    const ColorRGBA t = uiBatchToActiveSpace(space, ColorRGBA{1.0f, 1.0f, 1.0f, canvasTintAlpha});
    auto* out = reinterpret_cast<UiVertex*>(mesh.vertexData.data);
#if defined(__SSE2__)
    // The run's bounds stay in registers across its quads; the general loop takes them from memory.
    UiRunBounds quadBounds(bounds);
#endif
    for (int32_t e = 0; e < entryCount; ++e) {
        // Each renderer's vertices lie in a block of their own: ask for a later entry's first ones while
        // this one is written, so that the writing does not wait on each block in turn.
        if (e + kUiVertexLookAhead < entryCount) {
            uiBatchPrefetchVertices(entryAt(e + kUiVertexLookAhead));
        }
        const UiBatchEntry& entry = entryAt(e);
        const int32_t n = uiEntryQuadVertexCount(entry);
        if (n <= 0) {
            continue;
        }
        const ColorRGBA c = uiBatchToActiveSpace(space, entry.color);
        const ColorRGBA tint{t.r * c.r, t.g * c.g, t.b * c.b, t.a * c.a * entry.alpha};
#if defined(__SSE2__)
        if (uiWriteMovedQuad(space, entry.vertices, out + w, n, entry.toCanvas, tint, quadBounds)) {
            w += n;
            continue;
        }
        quadBounds.store(bounds);
        uiTransformVertices(space, entry.vertices, out + w, n, entry.toCanvas, tint, bounds);
        quadBounds.load(bounds);
#else
        uiTransformVertices(space, entry.vertices, out + w, n, entry.toCanvas, tint, bounds);
#endif
        w += n;
    }
#if defined(__SSE2__)
    quadBounds.store(bounds);
#endif
}

void uiBatchWriteRunVertices(int32_t w, Mesh& mesh, const UiBatchRun& run, float canvasTintAlpha,
                             MinMaxBox& bounds) {
    uiBatchWriteEntries(
        w, mesh, run.entryCount, [&](int32_t e) -> const UiBatchEntry& { return *run.first[e]; },
        canvasTintAlpha, bounds);
}

// The chunk mesh's box: the union of its batches' boxes, or the default box without any.
CenterExtentBox uiBatchMeshBox(const DynamicArray<MinMaxBox>& batchBounds) {
    MinMaxBox overall;
    overall.setEmpty();
    for (const MinMaxBox& box : batchBounds) {
        if (box.isValid()) {
            overall.encapsulate(box.min);
            overall.encapsulate(box.max);
        }
    }
    CenterExtentBox out = kUiDefaultSubMeshBox;
    if (overall.isValid()) {
        out.fromMinMax(overall);
    }
    return out;
}

// The six indices of the quad from vertex v on: (v, v + 1, v + 2, v + 2, v + 3, v), written as a word of
// four and a word of two (six 16-bit stores read back as wider words would wait for each store).
inline void uiBatchWriteQuadIndices(uint16_t* out, uint32_t v) {
    static_assert(std::endian::native == std::endian::little,
                  "the index words hold their first index lowest");
    const uint64_t first = static_cast<uint64_t>(v) | static_cast<uint64_t>(v + 1) << 16 |
                           static_cast<uint64_t>(v + 2) << 32 | static_cast<uint64_t>(v + 2) << 48;
    const uint32_t second = (v + 3) | v << 16;
    std::memcpy(out, &first, sizeof(first));
    std::memcpy(out + 4, &second, sizeof(second));
}

// Writes the runs' vertices and indices into the mesh; false (reported, the mesh untouched) past the
// vertex limit.
bool uiBatchFillChunkMesh(Mesh& mesh, const UiBatchRun* runs, int32_t count, float canvasAlpha,
                          DynamicArray<MinMaxBox>& batchBounds) {
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        total += runs[i].vertexCount;
    }
    if (total > kUiChunkVertexLimit) {
        VIREO_REPORT_ERROR(formatTempString("UI canvas: a batch of %lld vertices exceeds the %d vertices one "
                                            "mesh can index; it is not drawn",
                                            static_cast<long long>(total), kUiChunkVertexLimit)
                               .c_str());
        return false;
    }
    const auto t = static_cast<uint32_t>(total);
    // Every vertex of the runs is written below: the block needs no zeroing first.
    mesh.resizeVerticesForOverwrite(t, kChannelMaskAll, kDefaultVertexStreamMasks, kDefaultVertexFormats);
    UiScratchArray<uint32_t> indexCounts(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        indexCounts[static_cast<size_t>(i)] = static_cast<uint32_t>(runs[i].vertexCount / 4) * 6;
    }
    mesh.reserveSubMeshIndices(indexCounts.data(), count, kMeshTopologyTriangles);
    const float tintAlpha = uiBatchCanvasTintAlpha(canvasAlpha);
    MinMaxBox empty;
    empty.setEmpty();
    batchBounds.resize(static_cast<size_t>(count), empty);
    int32_t w = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (runs[i].geometry == 0) {
            continue;
        }
        MinMaxBox& runBounds = batchBounds[static_cast<size_t>(i)];
        uiBatchWriteRunVertices(w, mesh, runs[i], tintAlpha, runBounds);
        SubMesh& sub = mesh.subMeshes[static_cast<size_t>(i)];
        if (runBounds.isValid()) {
            sub.localBounds.fromMinMax(runBounds);
        } else {
            sub.localBounds = kUiDefaultSubMeshBox;
        }
        w += runs[i].vertexCount;
    }
    // Every run holds whole quads, so quad q of the buffer is quad q of its own run.
    auto* indices = const_cast<uint16_t*>(mesh.getSubMeshIndexData(0));
    for (uint32_t v = 0; indices != nullptr && v + 4 <= t; v += 4) {
        uiBatchWriteQuadIndices(indices, v);
        indices += 6;
    }
    // Each run's indices name exactly its own vertices, from its first one on.
    for (int32_t i = 0, first = 0; i < count; first += runs[i].vertexCount, ++i) {
        SubMesh& sub = mesh.subMeshes[static_cast<size_t>(i)];
        const bool drawn = sub.indexCount > 0 && runs[i].vertexCount > 0;
        sub.firstVertex = drawn ? static_cast<uint32_t>(first) : 0;
        sub.vertexCount = drawn ? static_cast<uint32_t>(runs[i].vertexCount) : 0;
    }
    mesh.setLocalBoundsRaw(uiBatchMeshBox(batchBounds));
    mesh.markModified(true, true);
    return true;
}

MaterialPropertyBlock* uiBatchMakeTextureBlock(int32_t textureId) {
    Object* object = ObjectReference::resolve(textureId);
    if (object == nullptr || !isDerivedFrom(object->getClassId(), Texture::kClassId)) {
        return nullptr;
    }
    const auto* texture = static_cast<Texture*>(object);
    auto* block = VIREO_NEW(MaterialPropertyBlock, kMemLabelUiCanvas);
    block->addFlaggedValue(uiBatchMainTextureNameId(), static_cast<uint8_t>(texture->getDimension()),
                           static_cast<uint32_t>(texture->textureId));
    return block;
}

// Where each batch's entries and vertices lie, for a later rewrite of one batch alone.
void uiBatchRecordLayout(UiChunkOutput& chunk, const UiBatchEntry* entries, const UiBatchRun* runs,
                         int32_t count) {
    chunk.batchEntryStart.resize(static_cast<size_t>(count) + 1, 0);
    chunk.batchFirstVertex.resize(static_cast<size_t>(count) + 1, 0);
    int32_t entryTotal = 0;
    for (int32_t i = 0; i < count; ++i) {
        entryTotal += runs[i].geometry != 0 ? runs[i].entryCount : 0;
    }
    chunk.batchEntries.resize(static_cast<size_t>(entryTotal), 0);
    int32_t e = 0;
    int32_t w = 0;
    for (int32_t i = 0; i < count; ++i) {
        chunk.batchEntryStart[static_cast<size_t>(i)] = e;
        chunk.batchFirstVertex[static_cast<size_t>(i)] = w;
        if (runs[i].geometry == 0) {
            continue;
        }
        for (int32_t k = 0; k < runs[i].entryCount; ++k) {
            chunk.batchEntries[static_cast<size_t>(e++)] = static_cast<int32_t>(runs[i].first[k] - entries);
        }
        w += runs[i].vertexCount;
    }
    chunk.batchEntryStart[static_cast<size_t>(count)] = e;
    chunk.batchFirstVertex[static_cast<size_t>(count)] = w;
}

void uiBatchFillChunkOutput(UiChunkOutput& chunk, const UiBatchEntry* entries, const UiBatchRun* runs,
                            int32_t count, float canvasAlpha) {
    // A chunk whose mesh could not be filled keeps no batches: nothing may draw its missing sub-meshes.
    if (chunk.mesh == nullptr ||
        !uiBatchFillChunkMesh(*chunk.mesh, runs, count, canvasAlpha, chunk.batchBounds)) {
        chunk.batchBounds.clear();
        return;
    }
    uiBatchRecordLayout(chunk, entries, runs, count);
    chunk.materials.resize(static_cast<size_t>(count), 0);
    chunk.propertyBlocks.resize(static_cast<size_t>(count), nullptr);
    chunk.nestedFlags.resize(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        chunk.nestedFlags[at] = runs[i].geometry == 0 ? 1 : 0;
        if (runs[i].geometry == 0) {
            continue;
        }
        chunk.materials[at] = (*runs[i].first)->material;
        if ((*runs[i].first)->texture != 0) {
            chunk.propertyBlocks[at] = uiBatchMakeTextureBlock((*runs[i].first)->texture);
        }
    }
}

} // namespace

// ---- ordering ----

bool uiBatchKeyLess(const UiSortKey& a, const UiSortKey& b) {
    if (a.depth != b.depth) {
        return a.depth < b.depth;
    }
    if (a.material != b.material) {
        return a.material < b.material;
    }
    if (a.texture != b.texture) {
        return a.texture < b.texture;
    }
    if (a.linkIndex != b.linkIndex) {
        return a.linkIndex < b.linkIndex;
    }
    return a.entryIndex < b.entryIndex;
}

int32_t orderBatchKeysBySort(const UiSortKey* keys, int32_t count, int32_t* order) {
    UiScratchArray<UiSortKey> sorted;
    sorted.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t s = 0; s < count; ++s) {
        if (keys[s].depth >= 0) {
            sorted.push_back(keys[s]);
        }
    }
    std::sort(sorted.begin(), sorted.end(), uiBatchKeyLess);
    for (size_t i = 0; i < sorted.size(); ++i) {
        order[i] = sorted[i].entryIndex;
    }
    return static_cast<int32_t>(sorted.size());
}

namespace {

// The distinct material and texture pairs of the kept keys: each key's pair as the pair's number in the
// order the keys meet them, that number's rank in pair order (rankOf), and the greatest depth. False when
// there are more pairs than a bucket order pays for.
struct UiBatchPairRanks {
    static constexpr int32_t kMaxPairs = 64;
    struct Pair {
        int32_t material;
        int32_t texture;
    };

    bool rank(const UiSortKey* keys, int32_t count, int32_t* ranks) {
        int32_t last = -1;
        for (int32_t s = 0; s < count; ++s) {
            if (keys[s].depth < 0) {
                continue;
            }
            // Neighbours mostly share their pair: try the last one found first.
            if (last < 0 || pairs[last].material != keys[s].material ||
                pairs[last].texture != keys[s].texture) {
                last = find(keys[s].material, keys[s].texture);
                if (last < 0) {
                    return false;
                }
            }
            ranks[s] = last;
            deepest = std::max(deepest, keys[s].depth);
        }
        // Renumber the pairs by their order (material, then texture).
        int32_t byOrder[kMaxPairs];
        for (int32_t p = 0; p < pairCount; ++p) {
            byOrder[p] = p;
        }
        std::sort(byOrder, byOrder + pairCount, [this](int32_t x, int32_t y) {
            return pairs[x].material != pairs[y].material ? pairs[x].material < pairs[y].material
                                                          : pairs[x].texture < pairs[y].texture;
        });
        for (int32_t p = 0; p < pairCount; ++p) {
            rankOf[byOrder[p]] = p;
        }
        return true;
    }
    int32_t find(int32_t material, int32_t texture) {
        for (int32_t p = 0; p < pairCount; ++p) {
            if (pairs[p].material == material && pairs[p].texture == texture) {
                return p;
            }
        }
        if (pairCount == kMaxPairs) {
            return -1;
        }
        pairs[pairCount] = Pair{material, texture};
        return pairCount++;
    }

    Pair pairs[kMaxPairs];
    // The rank of pair p (in the order the keys first met them) in pair order.
    int32_t rankOf[kMaxPairs];
    int32_t pairCount = 0;
    int32_t deepest = -1;
};

// The kept keys by buckets of one depth and one pair, each bucket in entry order, which is key order as
// long as the link indices do not fall within a bucket (a mask's closing entry links back to its opening
// one). -1 when that happens, or when the buckets would outnumber the keys by far.
int32_t uiBatchOrderByBuckets(const UiSortKey* keys, int32_t count, int32_t* order) {
    UiScratchArray<int32_t> buckets(static_cast<size_t>(count));
    UiBatchPairRanks pairs;
    if (!pairs.rank(keys, count, buckets.data())) {
        return -1;
    }
    const int64_t bucketCount = (static_cast<int64_t>(pairs.deepest) + 1) * pairs.pairCount;
    if (bucketCount > 4 * static_cast<int64_t>(count) + 64) {
        return -1;
    }
    // Where each bucket starts, and the last link index placed in it.
    UiScratchArray<int32_t> starts(static_cast<size_t>(bucketCount) + 1, 0);
    UiScratchArray<int32_t> lastLinks(static_cast<size_t>(bucketCount), std::numeric_limits<int32_t>::min());
    for (int32_t s = 0; s < count; ++s) {
        if (keys[s].depth >= 0) {
            int32_t& bucket = buckets[static_cast<size_t>(s)];
            bucket = keys[s].depth * pairs.pairCount + pairs.rankOf[bucket];
            ++starts[static_cast<size_t>(buckets[static_cast<size_t>(s)]) + 1];
        }
    }
    for (size_t b = 1; b < starts.size(); ++b) {
        starts[b] += starts[b - 1];
    }
    const int32_t kept = starts.back();
    for (int32_t s = 0; s < count; ++s) {
        if (keys[s].depth < 0) {
            continue;
        }
        const auto b = static_cast<size_t>(buckets[static_cast<size_t>(s)]);
        if (keys[s].linkIndex < lastLinks[b]) {
            return -1;
        }
        lastLinks[b] = keys[s].linkIndex;
        order[starts[b]++] = s;
    }
    return kept;
}

} // namespace

int32_t orderBatchKeys(const UiSortKey* keys, int32_t count, int32_t* order) {
    for (int32_t s = 0; s < count; ++s) {
        VIREO_ASSERT(keys[s].entryIndex == s, "the keys are in entry order");
    }
    const int32_t kept = uiBatchOrderByBuckets(keys, count, order);
    return kept >= 0 ? kept : orderBatchKeysBySort(keys, count, order);
}

UiChunkOutput::UiChunkOutput()
    : materials(kMemLabelUiCanvas), propertyBlocks(kMemLabelUiCanvas), nestedFlags(kMemLabelUiCanvas),
      batchEntryStart(kMemLabelUiCanvas), batchEntries(kMemLabelUiCanvas),
      batchFirstVertex(kMemLabelUiCanvas), batchBounds(kMemLabelUiCanvas) {}

int32_t uiEntryQuadVertexCount(const UiBatchEntry& entry) {
    if (entry.vertices == nullptr || entry.vertexCount <= 0) {
        return 0;
    }
    return entry.vertexCount - entry.vertexCount % 4;
}

bool uiRectanglesOverlap(const Rect& a, const Rect& b) {
    return !(a.x > b.x + b.width || b.x > a.x + a.width || a.y > b.y + b.height || b.y > a.y + a.height);
}

namespace {

// What the depth search reads of an entry, packed together (the entries themselves are large): its edges
// (the far ones summed once, as the overlap test sums them), its material and texture, and once found its
// depth.
struct UiDepthItem {
    float x0;
    float y0;
    float x1;
    float y1;
    int32_t material;
    int32_t texture;
    int32_t depth;
};

// uiRectanglesOverlap over the items' edges.
inline bool uiDepthItemsOverlap(const UiDepthItem& a, const UiDepthItem& b) {
    return !(a.x0 > b.x1 || b.x0 > a.x1 || a.y0 > b.y1 || b.y0 > a.y1);
}

// The depth entry s takes from an earlier entry j it overlaps: the same batch shares its depth, another
// goes above it.
inline int32_t uiDepthAbove(const UiDepthItem& j, const UiDepthItem& s) {
    return j.depth + ((j.material != s.material || j.texture != s.texture) ? 1 : 0);
}

inline bool uiDepthItemIsFinite(const UiDepthItem& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// The edges of four rectangles of a cell, one cache line, tested at once.
struct alignas(16) UiDepthBlock {
    float lowX[4];
    float lowY[4];
    float highX[4];
    float highY[4];
};

// A uniform grid over the kept rectangles: each rectangle of at most kMaxCells cells is listed in every
// cell it touches (its edges included, as the overlap test includes them), larger and non-finite ones in a
// list that every entry checks. Two overlapping rectangles share the cell of a common point, so searching
// the cells finds every overlap the full scan finds. A cell lists its rectangles in a chain of blocks, the
// newest first. The order does not matter: an entry's depth is the greatest its overlaps give, however they
// are met.
struct UiDepthGrid {
    static constexpr int32_t kMaxSide = 64;
    static constexpr int32_t kMaxCells = 16;
    // The entries per cell the grid is sized for: cells a few times a typical element's size, so that most
    // elements touch one or two cells and a cell's search is a block or two.
    static constexpr float kEntriesPerCell = 8.0f;
    // The rectangles of a block (one UiDepthBlock).
    static constexpr int32_t kBlock = 4;

    UiDepthGrid(const UiDepthItem* items, int32_t count, const UiSortKey* keys) {
        float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
        bool any = false;
        for (int32_t s = 0; s < count; ++s) {
            const UiDepthItem& r = items[s];
            if (keys[s].depth < 0 || !uiDepthItemIsFinite(r)) {
                continue;
            }
            if (!any) {
                minX = r.x0, minY = r.y0, maxX = r.x1, maxY = r.y1;
                any = true;
            } else {
                minX = std::min(minX, r.x0), minY = std::min(minY, r.y0);
                maxX = std::max(maxX, r.x1), maxY = std::max(maxY, r.y1);
            }
        }
        side = std::clamp(static_cast<int32_t>(std::sqrt(static_cast<float>(count) / kEntriesPerCell)), 1,
                          kMaxSide);
        originX = minX;
        originY = minY;
        cellW = any && maxX > minX ? static_cast<float>(side) / (maxX - minX) : 1.0f;
        cellH = any && maxY > minY ? static_cast<float>(side) / (maxY - minY) : 1.0f;
        heads.assign(static_cast<size_t>(side * side), -1);
        fills.assign(static_cast<size_t>(side * side), kBlock);
        // Most rectangles touch a cell or two.
        const size_t expected = static_cast<size_t>(count) / 2 + heads.size();
        blocks.reserve(expected);
        nexts.reserve(expected);
        owners.reserve(expected * kBlock);
    }
    // The cell of a coordinate: (value - origin) / size, cut to the grid (the same monotone mapping for
    // every rectangle, so that a point two rectangles share lies in a cell both are listed in). Below 0 and
    // NaN give 0; the first comparison of each cut keeps its second operand unless the first is beyond it,
    // as maxps and minps do.
    static float cellCut(float at, float last) {
        const float above = at > 0.0f ? at : 0.0f;
        return above < last ? above : last;
    }
    // The cell range of r; false when r goes to the large list.
    bool cellsOf(const UiDepthItem& r, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const {
        int32_t cells[4];
#if defined(__SSE2__)
        // The four edges at once: finite when each times 0 is 0, then each edge's cell.
        const __m128 edges = _mm_loadu_ps(&r.x0);
        const __m128 zero = _mm_setzero_ps();
        if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_mul_ps(edges, zero), zero)) != 0xF) {
            return false;
        }
        const __m128 origin = _mm_setr_ps(originX, originY, originX, originY);
        const __m128 inverseSize = _mm_setr_ps(cellW, cellH, cellW, cellH);
        const __m128 last = _mm_set1_ps(static_cast<float>(side - 1));
        const __m128 at = _mm_mul_ps(_mm_sub_ps(edges, origin), inverseSize);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells),
                         _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(at, zero), last)));
#else
        if (!uiDepthItemIsFinite(r)) {
            return false;
        }
        const float edges[4] = {r.x0, r.y0, r.x1, r.y1};
        const float origin[4] = {originX, originY, originX, originY};
        const float inverseSize[4] = {cellW, cellH, cellW, cellH};
        for (int k = 0; k < 4; ++k) {
            cells[k] = static_cast<int32_t>(
                cellCut((edges[k] - origin[k]) * inverseSize[k], static_cast<float>(side - 1)));
        }
#endif
        x0 = cells[0];
        y0 = cells[1];
        x1 = cells[2];
        y1 = cells[3];
        return (x1 - x0 + 1) * (y1 - y0 + 1) <= kMaxCells;
    }
    // The greatest depth r takes from the rectangles listed so far in cell c, a block at a time, stopping at
    // ceiling. A block is tested at once for rectangles apart from r (its places not yet filled have a first
    // edge at +infinity, which no finite rectangle reaches); those that are not give their depths.
    int32_t searchCell(int32_t c, const UiDepthItem& r, const UiDepthItem* items, int32_t depth,
                       int32_t ceiling) const {
#if defined(__SSE2__)
        const __m128 rLowX = _mm_set1_ps(r.x0);
        const __m128 rLowY = _mm_set1_ps(r.y0);
        const __m128 rHighX = _mm_set1_ps(r.x1);
        const __m128 rHighY = _mm_set1_ps(r.y1);
#endif
        for (int32_t b = heads[static_cast<size_t>(c)]; b >= 0; b = nexts[static_cast<size_t>(b)]) {
            const UiDepthBlock& block = blocks[static_cast<size_t>(b)];
            const size_t first = static_cast<size_t>(b) * kBlock;
#if defined(__SSE2__)
            // uiRectanglesOverlap's "lies beyond the far edge" of each side.
            const __m128 apart = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(_mm_load_ps(block.lowX), rHighX),
                                                     _mm_cmpgt_ps(rLowX, _mm_load_ps(block.highX))),
                                           _mm_or_ps(_mm_cmpgt_ps(_mm_load_ps(block.lowY), rHighY),
                                                     _mm_cmpgt_ps(rLowY, _mm_load_ps(block.highY))));
            auto overlapping = static_cast<uint32_t>(~_mm_movemask_ps(apart)) & 0xFu;
            if (overlapping == 0) {
                continue;
            }
            for (; overlapping != 0; overlapping &= overlapping - 1) {
                const size_t at = first + static_cast<size_t>(std::countr_zero(overlapping));
                depth = std::max(depth, uiDepthAbove(items[owners[at]], r));
            }
#else
            for (int32_t lane = 0; lane < kBlock; ++lane) {
                if (!(block.lowX[lane] > r.x1 || r.x0 > block.highX[lane] || block.lowY[lane] > r.y1 ||
                      r.y0 > block.highY[lane])) {
                    depth = std::max(depth, uiDepthAbove(items[owners[first + lane]], r));
                }
            }
#endif
            if (depth >= ceiling) {
                break;
            }
        }
        return depth;
    }
    // Lists entry s in the cells of its range (from cellsOf), or in the large list when not small.
    void insert(int32_t s, const UiDepthItem& item, bool small, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1) {
        if (!small) {
            large.push_back(s);
            return;
        }
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                const auto c = static_cast<size_t>(y * side + x);
                if (fills[c] == kBlock) {
                    startBlock(c);
                }
                const auto b = static_cast<size_t>(heads[c]);
                const auto lane = static_cast<size_t>(fills[c]++);
                UiDepthBlock& block = blocks[b];
                block.lowX[lane] = item.x0;
                block.lowY[lane] = item.y0;
                block.highX[lane] = item.x1;
                block.highY[lane] = item.y1;
                owners[b * kBlock + lane] = s;
            }
        }
    }
    // A new empty block at the head of cell c's chain.
    void startBlock(size_t c) {
        UiDepthBlock unfilled{};
        std::fill(std::begin(unfilled.lowX), std::end(unfilled.lowX), std::numeric_limits<float>::infinity());
        blocks.push_back(unfilled);
        nexts.push_back(heads[c]);
        owners.resize(owners.size() + kBlock, 0);
        heads[c] = static_cast<int32_t>(blocks.size()) - 1;
        fills[c] = 0;
    }

    int32_t side = 1;
    float originX = 0.0f;
    float originY = 0.0f;
    // Cells per unit across and up.
    float cellW = 1.0f;
    float cellH = 1.0f;
    // Cell c's newest block (-1 for none) and how many of its places are filled; each block's older
    // neighbour in its chain (-1 at the end), and the entry of each place (lane k of block b is place
    // b * kBlock + k).
    UiScratchArray<int32_t> heads;
    UiScratchArray<int32_t> fills;
    UiScratchArray<UiDepthBlock> blocks;
    UiScratchArray<int32_t> nexts;
    UiScratchArray<int32_t> owners;
    UiScratchArray<int32_t> large;
};

// Every entry's first key (depth -1 when dropped, else 0) and depth-search item.
void uiDepthStart(const UiBatchEntry* entries, int32_t count, UiSortKey* keys, UiDepthItem* items) {
    for (int32_t s = 0; s < count; ++s) {
        const UiBatchEntry& entry = entries[s];
        keys[s] =
            UiSortKey{uiBatchIsDropped(entry) ? -1 : 0, s, entry.linkIndex, entry.material, entry.texture};
        const Rect& r = entry.canvasRect;
        items[s] = UiDepthItem{r.x, r.y, r.x + r.width, r.y + r.height, entry.material, entry.texture, 0};
    }
}

// The depths of every kept entry through the grid, into the keys and the items.
void uiDepthSearchAll(UiDepthItem* item, int32_t count, UiSortKey* keys) {
    UiDepthGrid grid(item, count, keys);
    // No entry can take more than the greatest depth so far plus one: the search of an entry stops there
    // (the newest entries are searched first, which finds it at once when everything overlaps).
    int32_t deepest = -1;
    for (int32_t s = 0; s < count; ++s) {
        if (keys[s].depth < 0) {
            continue;
        }
        const UiDepthItem& r = item[s];
        const int32_t ceiling = deepest + 1;
        int32_t depth = 0;
        const auto consider = [&](int32_t j) {
            if (uiDepthItemsOverlap(item[j], r)) {
                depth = std::max(depth, uiDepthAbove(item[j], r));
            }
            return depth >= ceiling;
        };
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const bool small = grid.cellsOf(r, x0, y0, x1, y1);
        if (small) {
            bool done = false;
            for (size_t k = grid.large.size(); k-- > 0 && !done;) {
                done = consider(grid.large[k]);
            }
            for (int32_t y = y0; y <= y1 && !done; ++y) {
                for (int32_t x = x0; x <= x1 && !done; ++x) {
                    depth = grid.searchCell(y * grid.side + x, r, item, depth, ceiling);
                    done = depth >= ceiling;
                }
            }
        } else {
            // A large or non-finite rectangle is tested against every earlier kept entry.
            for (int32_t j = s - 1; j >= 0; --j) {
                if (keys[j].depth >= 0 && consider(j)) {
                    break;
                }
            }
        }
        grid.insert(s, item[s], small, x0, y0, x1, y1);
        keys[s].depth = depth;
        item[s].depth = depth;
        deepest = std::max(deepest, depth);
    }
}

// ---- depths kept from the last build ----

// More changed entries than this (those whose inputs changed and those whose depth followed) search every
// entry again: each one reached is tested against every changed one and searched over every earlier entry.
constexpr size_t kUiDepthMemoryReach = 32;
// The entries the partial search may test per entry of the canvas before the grid's search of every entry
// costs less.
constexpr int64_t kUiDepthScanTestsPerEntry = 8;

UiBatchDepthMemory::Input uiDepthInputOf(const UiDepthItem& item, const UiSortKey& key) {
    return UiBatchDepthMemory::Input{
        item.x0, item.y0, item.x1, item.y1, item.material, item.texture, key.depth >= 0 ? 1 : 0};
}

// The inputs the entry's item and key give against those remembered, the edges, material and texture
// compared as bytes (a NaN edge kept as it was counts as unchanged) straight from the item.
bool uiDepthInputsEqual(const UiBatchDepthMemory::Input& before, const UiDepthItem& item,
                        const UiSortKey& key) {
    static_assert(offsetof(UiBatchDepthMemory::Input, texture) == offsetof(UiDepthItem, texture) &&
                      offsetof(UiBatchDepthMemory::Input, x0) == offsetof(UiDepthItem, x0),
                  "the item begins with the remembered inputs");
    constexpr size_t kShared = offsetof(UiDepthItem, texture) + sizeof(int32_t);
    return std::memcmp(&before, &item, kShared) == 0 && before.kept == (key.depth >= 0 ? 1 : 0);
}

// A changed entry: its rectangle before and after the change (the same for one whose depth alone changed).
struct UiDepthChange {
    int32_t index;
    UiDepthItem before;
    UiDepthItem after;
};

// The depth of kept entry s by the plain test of the earlier kept entries (whose depths are final), the
// newest first, stopping at ceiling (no entry can go above the deepest before it plus one); tested counts
// the entries tested.
int32_t uiDepthByScan(const UiDepthItem* item, const UiSortKey* keys, int32_t s, int32_t ceiling,
                      int64_t& tested) {
    int32_t depth = 0;
    for (int32_t j = s - 1; j >= 0 && depth < ceiling; --j) {
        if (keys[j].depth >= 0 && uiDepthItemsOverlap(item[j], item[s])) {
            depth = std::max(depth, uiDepthAbove(item[j], item[s]));
        }
        ++tested;
    }
    return depth;
}

// True when an earlier changed entry overlaps s before or after its change: only then can s's depth differ
// from the one it had.
bool uiDepthReachedByChange(const UiScratchArray<UiDepthChange>& changes, int32_t s, const UiDepthItem& r) {
    for (const UiDepthChange& c : changes) {
        if (c.index < s && (uiDepthItemsOverlap(c.before, r) || uiDepthItemsOverlap(c.after, r))) {
            return true;
        }
    }
    return false;
}

// The depths from the memory's, searched again from the first changed entry on where a change reaches:
// the changed entries (in entry order) and in turn every entry whose depth the search changes. False when
// more than kUiDepthMemoryReach entries change, or when the entries searched again have taken more tests
// than the grid's search of every entry would (a change under a deep stack reaches every entry above it).
bool uiDepthSearchChanged(UiDepthItem* item, int32_t count, UiSortKey* keys, const UiBatchDepthMemory& memory,
                          UiScratchArray<UiDepthChange>& changes) {
    // A kept entry that was dropped has no depth to start from: it changed, so it is searched before any
    // later entry reads its depth.
    for (int32_t s = 0; s < count; ++s) {
        if (keys[s].depth >= 0) {
            item[s].depth = std::max(memory.depths[static_cast<size_t>(s)], 0);
            keys[s].depth = item[s].depth;
        }
    }
    const size_t changedInputs = changes.size();
    const int32_t first = changes.front().index;
    const int64_t budget = kUiDepthScanTestsPerEntry * static_cast<int64_t>(count);
    int64_t tested = 0;
    // The deepest kept entry before the one searched.
    int32_t deepest = -1;
    for (int32_t j = 0; j < first; ++j) {
        deepest = std::max(deepest, keys[j].depth);
    }
    size_t nextChanged = 0;
    for (int32_t s = first; s < count; deepest = std::max(deepest, keys[s].depth), ++s) {
        const bool changed = nextChanged < changedInputs && changes[nextChanged].index == s;
        nextChanged += changed ? 1 : 0;
        if (keys[s].depth < 0 || (!changed && !uiDepthReachedByChange(changes, s, item[s]))) {
            continue;
        }
        const int32_t depth = uiDepthByScan(item, keys, s, deepest + 1, tested);
        if (tested > budget) {
            return false;
        }
        if (!changed && depth != item[s].depth) {
            if (changes.size() == kUiDepthMemoryReach) {
                return false;
            }
            changes.push_back(UiDepthChange{s, item[s], item[s]});
        }
        keys[s].depth = depth;
        item[s].depth = depth;
    }
    return true;
}

void uiDepthRemember(const UiDepthItem* item, const UiSortKey* keys, int32_t count,
                     UiBatchDepthMemory& memory) {
    const auto n = static_cast<size_t>(count);
    memory.inputs.resizeUninitialized(n);
    memory.links.resizeUninitialized(n);
    memory.depths.resizeUninitialized(n);
    for (size_t s = 0; s < n; ++s) {
        memory.inputs[s] = uiDepthInputOf(item[s], keys[s]);
        memory.links[s] = keys[s].linkIndex;
        memory.depths[s] = keys[s].depth;
    }
    memory.valid = true;
}

} // namespace

UiBatchDepthMemory::UiBatchDepthMemory()
    : inputs(kMemLabelUiCanvas), links(kMemLabelUiCanvas), depths(kMemLabelUiCanvas),
      order(kMemLabelUiCanvas) {}

void assignBatchDepths(const UiBatchEntry* entries, int32_t count, UiSortKey* keys) {
    UiScratchArray<UiDepthItem> items(static_cast<size_t>(std::max(count, 0)));
    uiDepthStart(entries, count, keys, items.data());
    uiDepthSearchAll(items.data(), count, keys);
}

namespace {

// The keys of every entry when none of the depth search's inputs changed since the memory took them (a
// rebuild that moved nothing: a colour, or a change that keeps every rectangle), each depth the remembered
// one, in one pass without the search's items; linksKept tells whether the links are the remembered ones.
// False (the keys unfinished) when the memory does not cover the entries or at the first entry whose inputs
// changed.
bool uiDepthKeysFromMemory(const UiBatchEntry* entries, int32_t count, UiSortKey* keys,
                           const UiBatchDepthMemory& memory, bool& linksKept) {
    const auto n = static_cast<size_t>(count);
    if (!memory.valid || memory.inputs.size() != n || memory.links.size() != n || memory.depths.size() != n) {
        return false;
    }
    linksKept = true;
    for (size_t s = 0; s < n; ++s) {
        const UiBatchEntry& entry = entries[s];
        const Rect& r = entry.canvasRect;
        const UiDepthItem item{r.x, r.y, r.x + r.width, r.y + r.height, entry.material, entry.texture, 0};
        UiSortKey key{uiBatchIsDropped(entry) ? -1 : 0, static_cast<int32_t>(s), entry.linkIndex,
                      entry.material, entry.texture};
        if (!uiDepthInputsEqual(memory.inputs[s], item, key)) {
            return false;
        }
        key.depth = key.depth >= 0 ? memory.depths[s] : -1;
        keys[s] = key;
        linksKept = linksKept && memory.links[s] == entry.linkIndex;
    }
    return true;
}

} // namespace

bool assignBatchDepthsKeeping(const UiBatchEntry* entries, int32_t count, UiSortKey* keys,
                              UiBatchDepthMemory& memory) {
    count = std::max(count, 0);
    bool linksSame = true;
    if (uiDepthKeysFromMemory(entries, count, keys, memory, linksSame)) {
        if (!linksSame) {
            for (size_t s = 0; s < static_cast<size_t>(count); ++s) {
                memory.links[s] = keys[s].linkIndex;
            }
        }
        return linksSame;
    }
    UiScratchArray<UiDepthItem> items(static_cast<size_t>(count));
    UiDepthItem* item = items.data();
    uiDepthStart(entries, count, keys, item);
    const auto n = static_cast<size_t>(count);
    const bool comparable =
        memory.valid && memory.inputs.size() == n && memory.links.size() == n && memory.depths.size() == n;
    UiScratchArray<UiDepthChange> changes;
    bool linksKept = comparable;
    bool searchAll = !comparable;
    for (size_t s = 0; comparable && s < n; ++s) {
        linksKept = linksKept && memory.links[s] == keys[s].linkIndex;
        const UiBatchDepthMemory::Input& before = memory.inputs[s];
        if (uiDepthInputsEqual(before, item[s], keys[s])) {
            continue;
        }
        if (changes.size() == kUiDepthMemoryReach) {
            searchAll = true;
            break;
        }
        changes.push_back(UiDepthChange{
            static_cast<int32_t>(s),
            UiDepthItem{before.x0, before.y0, before.x1, before.y1, before.material, before.texture, 0},
            item[s]});
    }
    if (!searchAll && changes.empty()) {
        for (size_t s = 0; s < n; ++s) {
            keys[s].depth = keys[s].depth >= 0 ? memory.depths[s] : -1;
        }
    } else if (!searchAll) {
        searchAll = !uiDepthSearchChanged(item, count, keys, memory, changes);
    }
    if (searchAll) {
        uiDepthStart(entries, count, keys, item);
        uiDepthSearchAll(item, count, keys);
    }
    if (searchAll || !changes.empty()) {
        uiDepthRemember(item, keys, count, memory);
    } else if (!linksKept) {
        // Only the links differ from what the memory holds.
        for (size_t s = 0; s < n; ++s) {
            memory.links[s] = keys[s].linkIndex;
        }
    }
    return !searchAll && changes.empty() && linksKept;
}

void assignBatchDepthsByScan(const UiBatchEntry* entries, int32_t count, UiSortKey* keys) {
    const int32_t groupCount = (count + kUiDepthGroupSize - 1) / kUiDepthGroupSize;
    UiScratchArray<Rect> groupRects(static_cast<size_t>(groupCount));
    UiScratchArray<Rect> rects(static_cast<size_t>(count));
    for (int32_t s = 0; s < count; ++s) {
        const UiBatchEntry& entry = entries[s];
        keys[s] = UiSortKey{0, s, entry.linkIndex, entry.material, entry.texture};
        const Rect& r = entry.canvasRect;
        const int32_t group = s / kUiDepthGroupSize;
        groupRects[static_cast<size_t>(group)] =
            s % kUiDepthGroupSize == 0 ? r : uiBatchUnion(groupRects[static_cast<size_t>(group)], r);
        if (uiBatchIsDropped(entry)) {
            keys[s].depth = -1;
            continue;
        }
        rects[static_cast<size_t>(s)] = r;
        int32_t depth = 0;
        for (int32_t g = 0; g <= group; ++g) {
            if (!uiRectanglesOverlap(r, groupRects[static_cast<size_t>(g)])) {
                continue;
            }
            const int32_t end = std::min(s, (g + 1) * kUiDepthGroupSize);
            for (int32_t j = g * kUiDepthGroupSize; j < end; ++j) {
                if (keys[j].depth < 0 || !uiRectanglesOverlap(rects[static_cast<size_t>(j)], r)) {
                    continue;
                }
                const bool sameBatch =
                    entries[j].material == entry.material && entries[j].texture == entry.texture;
                depth = std::max(depth, sameBatch ? keys[j].depth : keys[j].depth + 1);
            }
        }
        keys[s].depth = depth;
    }
}

namespace {

// Byte channels as floats of 0 to 1, as they are (gamma) and in linear space (the gamma curve of each),
// made once.
const float* uiByteChannelTable(bool linear) {
    static const auto tables = [] {
        std::vector<float> values(512);
        for (int32_t i = 0; i < 256; ++i) {
            values[static_cast<size_t>(i)] = static_cast<float>(i) / kUiByteMax;
            values[static_cast<size_t>(256 + i)] = gammaToLinearChannel(static_cast<float>(i) / kUiByteMax);
        }
        return values;
    }();
    return tables.data() + (linear ? 256 : 0);
}

} // namespace

namespace {

// Byte k (in memory order) of a colour word, and the word of four bytes in memory order.
static_assert(std::endian::native == std::endian::little, "colour words hold their first byte lowest");
inline uint32_t uiColorByte(uint32_t word, int k) {
    return (word >> (8 * k)) & 0xFFu;
}
inline uint32_t uiColorWord(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

// The vertex colour tinted and packed: each channel (R, G and B through the colour space's table) times its
// tint, in the device's byte order.
struct UiColorPacker {
    const float* rgbTable;
    const float* alphaTable;
    float tints[4];
    bool bgra;

    // The four bytes, in memory order, as one word (built in registers, so that reading the word back does
    // not wait on four byte stores). Each channel goes through unitFloatToByte: the four at once clamp to
    // 0 to 1 (NaN to 0) before the scaling, which gives the same bytes.
    [[gnu::always_inline]] uint32_t pack(uint32_t in) const {
#if defined(__SSE2__)
        __m128 v = _mm_mul_ps(_mm_setr_ps(rgbTable[uiColorByte(in, 0)], rgbTable[uiColorByte(in, 1)],
                                          rgbTable[uiColorByte(in, 2)], alphaTable[uiColorByte(in, 3)]),
                              _mm_loadu_ps(tints));
        if (bgra) {
            v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
        }
        const __m128 unit = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128i bytes = _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(unit, _mm_set1_ps(kUiByteMax)), _mm_set1_ps(kUiRoundingHalf)));
        const __m128i words = _mm_packs_epi32(bytes, bytes);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
        uint32_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            rgb[k] = unitFloatToByte(rgbTable[uiColorByte(in, k)] * tints[k]);
        }
        const uint32_t alpha = unitFloatToByte(alphaTable[uiColorByte(in, 3)] * tints[3]);
        const uint32_t first = bgra ? rgb[2] : rgb[0];
        const uint32_t third = bgra ? rgb[0] : rgb[2];
        return uiColorWord(first, rgb[1], third, alpha);
#endif
    }
};

// True when the matrix's 3 x 3 part is the identity: the matrix only moves.
[[gnu::always_inline]] inline bool uiMatrixOnlyTranslates(const float* a) {
#if defined(__SSE2__)
    // The three direction columns against the identity's at once, their fourth values aside.
    const __m128 same =
        _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(a), _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f)),
                              _mm_cmpeq_ps(_mm_loadu_ps(a + 4), _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f))),
                   _mm_cmpeq_ps(_mm_loadu_ps(a + 8), _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f)));
    return (_mm_movemask_ps(same) & 0x7) == 0x7;
#else
    return a[0] == 1.0f && a[1] == 0.0f && a[2] == 0.0f && a[4] == 0.0f && a[5] == 1.0f && a[6] == 0.0f &&
           a[8] == 0.0f && a[9] == 0.0f && a[10] == 1.0f;
#endif
}

UiVertexSpace uiVertexSpaceNow() {
    const bool linear = getActiveColorSpace() == 1;
    return UiVertexSpace{linear, getGraphicsCaps().swapsVertexColorRedBlue != 0, uiByteChannelTable(linear),
                         uiByteChannelTable(false)};
}

// The vertex's packed colour, packing again only when its colour differs from the last one packed (the
// vertices of a quad mostly share theirs).
struct UiColorCache {
    explicit UiColorCache(const UiColorPacker& colorPacker) : packer(colorPacker) {}
    void colorOf(const uint8_t in[4], uint8_t out[4]) {
        uint32_t word = 0;
        std::memcpy(&word, in, 4);
        if (!valid || word != lastIn) {
            lastIn = word;
            lastOut = packer.pack(word);
            valid = true;
        }
        std::memcpy(out, &lastOut, 4);
    }
    const UiColorPacker& packer;
    uint32_t lastIn = 0;
    uint32_t lastOut = 0;
    bool valid = false;
};

// Vertices under a matrix that only moves: the directions and texture coordinates as they are, the position
// moved. The bounds grow exactly as through componentMin3 and componentMax3 (minps and maxps keep the first
// operand unless the second is below or above it).
void uiMoveVertices(const UiVertex* in, UiVertex* out, int32_t count, const float* a, UiColorCache& colors,
                    MinMaxBox& bounds) {
#if defined(__SSE2__)
    const __m128 move = _mm_setr_ps(a[12], a[13], a[14], 0.0f);
    __m128 low = _mm_setr_ps(bounds.min.x, bounds.min.y, bounds.min.z, 0.0f);
    __m128 high = _mm_setr_ps(bounds.max.x, bounds.max.y, bounds.max.z, 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        const UiVertex& v = in[i];
        UiVertex& o = out[i];
        // The position and the normal's first value, moved (the fourth lane is written over by the copy).
        const __m128 moved = _mm_add_ps(_mm_loadu_ps(&v.position.x), move);
        auto* bytes = reinterpret_cast<uint8_t*>(&o);
        _mm_storeu_ps(reinterpret_cast<float*>(bytes), moved);
        std::memcpy(bytes + offsetof(UiVertex, normal),
                    reinterpret_cast<const uint8_t*>(&v) + offsetof(UiVertex, normal),
                    sizeof(UiVertex) - offsetof(UiVertex, normal));
        colors.colorOf(v.color, o.color);
        low = _mm_min_ps(low, moved);
        high = _mm_max_ps(high, moved);
    }
    if (count > 0) {
        alignas(16) float l[4];
        alignas(16) float h[4];
        _mm_store_ps(l, low);
        _mm_store_ps(h, high);
        bounds.min = Vector3{l[0], l[1], l[2]};
        bounds.max = Vector3{h[0], h[1], h[2]};
    }
#else
    Vector3 low = bounds.min;
    Vector3 high = bounds.max;
    for (int32_t i = 0; i < count; ++i) {
        const UiVertex& v = in[i];
        UiVertex& o = out[i];
        std::memcpy(&o, &v, sizeof(UiVertex));
        o.position = Vector3{v.position.x + a[12], v.position.y + a[13], v.position.z + a[14]};
        colors.colorOf(v.color, o.color);
        componentMin3(low, low, o.position);
        componentMax3(high, high, o.position);
    }
    if (count > 0) {
        bounds.min = low;
        bounds.max = high;
    }
#endif
}

// Vertices under any other matrix: positions through the matrix, directions through its 3 x 3 part divided
// by the first column's length.
void uiCarryVertices(const UiVertex* in, UiVertex* out, int32_t count, const float* a, UiColorCache& colors,
                     MinMaxBox& bounds) {
    const float columnLength = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float normalScale = columnLength > kUiTinyLength ? 1.0f / columnLength : 1.0f;
    // The matrix's direction columns scaled for the normal and tangent.
    const float d[9] = {a[0] * normalScale, a[1] * normalScale, a[2] * normalScale,
                        a[4] * normalScale, a[5] * normalScale, a[6] * normalScale,
                        a[8] * normalScale, a[9] * normalScale, a[10] * normalScale};
    Vector3 low = bounds.min;
    Vector3 high = bounds.max;
    for (int32_t i = 0; i < count; ++i) {
        const UiVertex& v = in[i];
        UiVertex& o = out[i];
        const Vector3 p = v.position;
        o.position = Vector3{a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
                             a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
                             a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]};
        const Vector3 n = v.normal;
        o.normal = Vector3{d[0] * n.x + d[3] * n.y + d[6] * n.z, d[1] * n.x + d[4] * n.y + d[7] * n.z,
                           d[2] * n.x + d[5] * n.y + d[8] * n.z};
        const Vector4 t = v.tangent;
        o.tangent = Vector4{d[0] * t.x + d[3] * t.y + d[6] * t.z, d[1] * t.x + d[4] * t.y + d[7] * t.z,
                            d[2] * t.x + d[5] * t.y + d[8] * t.z, t.w};
        colors.colorOf(v.color, o.color);
        o.uv0 = v.uv0;
        o.uv1 = v.uv1;
        componentMin3(low, low, o.position);
        componentMax3(high, high, o.position);
    }
    if (count > 0) {
        bounds.min = low;
        bounds.max = high;
    }
}

void uiTransformVertices(const UiVertexSpace& space, const UiVertex* in, UiVertex* out, int32_t count,
                         const Matrix4x4& m, const ColorRGBA& tint, MinMaxBox& bounds) {
    const UiColorPacker packer{
        space.rgbTable, space.alphaTable, {tint.r, tint.g, tint.b, tint.a}, space.bgra};
    UiColorCache colors(packer);
    // A matrix that only moves (the usual one of a UI element) leaves the directions as they are.
    if (uiMatrixOnlyTranslates(m.m)) {
        uiMoveVertices(in, out, count, m.m, colors, bounds);
    } else {
        uiCarryVertices(in, out, count, m.m, colors, bounds);
    }
}

#if defined(__SSE2__)
// True when the quad's four vertices share one colour (a UI element's usual geometry).
[[gnu::always_inline]] inline bool uiQuadSharesColor(const UiVertex* in) {
    uint32_t words[4];
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&words[i], in[i].color, 4);
    }
    return words[0] == words[1] && words[0] == words[2] && words[0] == words[3];
}

// A quad of one colour under a matrix that only moves (nearly every UI element), written as uiMoveVertices
// writes it, with its colour packed once, without the loop and with the run's bounds in registers: false,
// with nothing written, for any other geometry.
[[gnu::always_inline]] inline bool uiWriteMovedQuad(const UiVertexSpace& space, const UiVertex* in,
                                                    UiVertex* out, int32_t count, const Matrix4x4& m,
                                                    const ColorRGBA& tint, UiRunBounds& bounds) {
    if (count != 4 || !uiMatrixOnlyTranslates(m.m) || !uiQuadSharesColor(in)) {
        return false;
    }
    const UiColorPacker packer{
        space.rgbTable, space.alphaTable, {tint.r, tint.g, tint.b, tint.a}, space.bgra};
    uint32_t word = 0;
    std::memcpy(&word, in[0].color, 4);
    const uint32_t packed = packer.pack(word);
    // The translation: the matrix's last column with its fourth lane cleared.
    const __m128 move = _mm_and_ps(_mm_loadu_ps(m.m + 12), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
    __m128 low = bounds.low;
    __m128 high = bounds.high;
#pragma GCC unroll 4
    for (int32_t i = 0; i < 4; ++i) {
        const auto* from = reinterpret_cast<const uint8_t*>(&in[i]);
        auto* to = reinterpret_cast<uint8_t*>(&out[i]);
        // The position and the normal's first value, moved (the fourth lane is written over by the copy).
        const __m128 moved = _mm_add_ps(_mm_loadu_ps(&in[i].position.x), move);
        _mm_storeu_ps(reinterpret_cast<float*>(to), moved);
        std::memcpy(to + offsetof(UiVertex, normal), from + offsetof(UiVertex, normal),
                    sizeof(UiVertex) - offsetof(UiVertex, normal));
        std::memcpy(to + offsetof(UiVertex, color), &packed, 4);
        low = _mm_min_ps(low, moved);
        high = _mm_max_ps(high, moved);
    }
    bounds.low = low;
    bounds.high = high;
    return true;
}
#endif

} // namespace

void transformUiVertices(const UiVertex* in, UiVertex* out, int32_t count, const Matrix4x4& m,
                         const ColorRGBA& tint, MinMaxBox& bounds) {
    uiTransformVertices(uiVertexSpaceNow(), in, out, count, m, tint, bounds);
}

void clearChunkOutputs(UiChunkOutputMap& outputs) {
    for (auto& [index, chunk] : outputs) {
        (void)index;
        if (chunk.mesh != nullptr && findObjectByInstanceId(chunk.meshInstanceId) == chunk.mesh) {
            destroyObject(chunk.mesh);
        }
        chunk.mesh = nullptr;
        chunk.meshInstanceId = 0;
        for (MaterialPropertyBlock* block : chunk.propertyBlocks) {
            if (block != nullptr) {
                VIREO_DELETE(block, kMemLabelUiCanvas);
            }
        }
        chunk.propertyBlocks.clear();
        chunk.materials.clear();
        // A chunk that this build does not reach must not keep markers for batches it no longer has.
        chunk.nestedFlags.clear();
        chunk.batchEntryStart.clear();
        chunk.batchEntries.clear();
        chunk.batchFirstVertex.clear();
        chunk.batchBounds.clear();
    }
}

void releaseChunkOutputs(UiChunkOutputMap& outputs) {
    clearChunkOutputs(outputs);
    outputs.clear();
}

void buildCanvasBatches(const UiBatchEntry* entries, int32_t count, float canvasAlpha,
                        UiChunkOutputMap& outputs, UiBatchDepthMemory* memory) {
    clearChunkOutputs(outputs);
    const UiScratchArray<const UiBatchEntry*> ordered =
        uiBatchOrderEntries(entries, std::max(count, 0), memory);
    const UiScratchArray<UiBatchRun> runs = uiBatchSplitIntoRuns(ordered);
    uiBatchEnsureChunk(outputs, 0);
    int64_t h = 0;
    size_t e = 0;
    int32_t f = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        h += runs[i].vertexCount;
        if (h > kUiChunkVertexLimit) {
            if (i > e) {
                uiBatchFillChunkOutput(uiBatchEnsureChunk(outputs, f), entries, runs.data() + e,
                                       static_cast<int32_t>(i - e), canvasAlpha);
            }
            ++f;
            uiBatchEnsureChunk(outputs, f);
            h = runs[i].vertexCount;
            e = i;
        }
    }
    if (!runs.empty()) {
        uiBatchFillChunkOutput(uiBatchEnsureChunk(outputs, f), entries, runs.data() + e,
                               static_cast<int32_t>(runs.size() - e), canvasAlpha);
    }
}

namespace {

// The chunk's recorded layout is whole: one start per batch and one past the last, inside its arrays and
// its mesh.
bool uiBatchLayoutIsWhole(const UiChunkOutput& chunk, int32_t entryCount) {
    const size_t c = static_cast<size_t>(chunk.batchCount());
    if (chunk.batchEntryStart.size() != c + 1 || chunk.batchFirstVertex.size() != c + 1 ||
        chunk.batchBounds.size() != c || chunk.mesh == nullptr ||
        findObjectByInstanceId(chunk.meshInstanceId) != chunk.mesh ||
        static_cast<size_t>(chunk.mesh->getSubMeshCount()) != c ||
        static_cast<size_t>(chunk.batchEntryStart[c]) != chunk.batchEntries.size() ||
        chunk.batchFirstVertex[c] > static_cast<int32_t>(chunk.mesh->getVertexCount())) {
        return false;
    }
    for (int32_t index : chunk.batchEntries) {
        if (index < 0 || index >= entryCount) {
            return false;
        }
    }
    return true;
}

} // namespace

bool rewriteChangedCanvasBatches(const UiBatchEntry* entries, int32_t count, const uint8_t* changed,
                                 float canvasAlpha, UiChunkOutputMap& outputs) {
    const float tintAlpha = uiBatchCanvasTintAlpha(canvasAlpha);
    for (auto& [index, chunk] : outputs) {
        (void)index;
        if (chunk.batchCount() == 0) {
            continue;
        }
        if (!uiBatchLayoutIsWhole(chunk, count)) {
            return false;
        }
        bool rewritten = false;
        for (int32_t i = 0; i < chunk.batchCount(); ++i) {
            const auto at = static_cast<size_t>(i);
            const int32_t* first = chunk.batchEntries.data() + chunk.batchEntryStart[at];
            const int32_t entryCount = chunk.batchEntryStart[at + 1] - chunk.batchEntryStart[at];
            if (chunk.nestedFlags[at] != 0 ||
                std::none_of(first, first + entryCount, [&](int32_t k) { return changed[k] != 0; })) {
                continue;
            }
            // The batch's quads must still fill exactly its vertices.
            int32_t vertices = 0;
            for (int32_t k = 0; k < entryCount; ++k) {
                vertices += uiEntryQuadVertexCount(entries[first[k]]);
            }
            if (vertices != chunk.batchFirstVertex[at + 1] - chunk.batchFirstVertex[at]) {
                return false;
            }
            MinMaxBox& bounds = chunk.batchBounds[at];
            bounds.setEmpty();
            uiBatchWriteEntries(
                chunk.batchFirstVertex[at], *chunk.mesh, entryCount,
                [&](int32_t k) -> const UiBatchEntry& { return entries[first[k]]; }, tintAlpha, bounds);
            SubMesh& sub = chunk.mesh->subMeshes[at];
            if (bounds.isValid()) {
                sub.localBounds.fromMinMax(bounds);
            } else {
                sub.localBounds = kUiDefaultSubMeshBox;
            }
            rewritten = true;
        }
        if (rewritten) {
            chunk.mesh->setLocalBoundsRaw(uiBatchMeshBox(chunk.batchBounds));
            chunk.mesh->markModified(true, false);
        }
    }
    return true;
}

} // namespace vireo
