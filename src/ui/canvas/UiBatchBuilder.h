#pragma once
// UI batch building: a canvas's entry list turned into as few draws as the overlaps allow. Every entry
// gets a depth so that overlapping entries keep their hierarchy order unless they can share a draw; the
// entries are sorted by depth, material and texture, cut into runs of one material and texture, and written
// into run-time meshes of at most 65535 vertices each, one sub-mesh per run, every vertex carried into
// canvas space and tinted on the way.

#include "core/containers/DynamicArray.h"
#include "core/memory/LabeledAllocator.h"
#include "math/Bounds.h"
#include "ui/canvas/UiBatchList.h"

#include <cstdint>
#include <map>

namespace vireo {

class MaterialPropertyBlock;
class Mesh;

// The most vertices one chunk mesh holds (16-bit indices).
inline constexpr int32_t kUiChunkVertexLimit = 0xFFFF;
// The byte maximum and the rounding-half constant of colour scaling.
inline constexpr float kUiByteMax = 255.0f;
inline constexpr float kUiRoundingHalf = 0.5f;
// The first-column length below which the normal matrix is not rescaled.
inline constexpr float kUiTinyLength = 1e-5f;
// The main texture property of a batch's property block, and the name of the chunk meshes.
inline constexpr char kUiMainTextureProperty[] = "_MainTex";
inline constexpr char kUiChunkMeshName[] = "UI chunk";

// One entry's sort key; depth -1 drops the entry.
struct UiSortKey {
    int32_t depth;
    int32_t entryIndex;
    int32_t linkIndex;
    int32_t material;
    int32_t texture;
};

// Consecutive ordered entries of one material and texture, or a nested-canvas marker (geometry 0).
struct UiBatchRun {
    int32_t vertexCount = 0;
    // The run's entries: entryCount consecutive pointers of the ordered build.
    const UiBatchEntry* const* first = nullptr;
    int32_t entryCount = 0;
    uint8_t geometry = 1;
};

// What one chunk of a build produced: one material, property block and nested flag per batch, and the
// chunk's mesh with one sub-mesh per batch.
struct UiChunkOutput {
    UiChunkOutput();
    UiChunkOutput(const UiChunkOutput&) = delete;
    UiChunkOutput& operator=(const UiChunkOutput&) = delete;
    UiChunkOutput(UiChunkOutput&&) = delete;

    int32_t batchCount() const { return static_cast<int32_t>(nestedFlags.size()); }

    DynamicArray<int32_t> materials;
    DynamicArray<MaterialPropertyBlock*> propertyBlocks;
    Mesh* mesh = nullptr;
    // The mesh's instance id: the mesh is destroyed only while that id still names it.
    int32_t meshInstanceId = 0;
    DynamicArray<uint8_t> nestedFlags;
    // What a batch was written from, so that one batch can be written again alone: batch i holds the
    // entries batchEntries[batchEntryStart[i]] to batchEntries[batchEntryStart[i + 1] - 1] (entry indices,
    // in their batch order) and the mesh's vertices batchFirstVertex[i] to batchFirstVertex[i + 1] - 1;
    // batchBounds[i] is its vertices' box (empty for none).
    DynamicArray<int32_t> batchEntryStart;
    DynamicArray<int32_t> batchEntries;
    DynamicArray<int32_t> batchFirstVertex;
    DynamicArray<MinMaxBox> batchBounds;
};

// What a canvas's last build gave its depth search and got from it, so that the next build searches only
// where something changed: per entry its rectangle's edges, material, texture and whether it is kept (the
// search's inputs), its link index, its depth, and the batch order of the kept entries.
struct UiBatchDepthMemory {
    struct Input {
        float x0;
        float y0;
        float x1;
        float y1;
        int32_t material;
        int32_t texture;
        int32_t kept;
    };
    UiBatchDepthMemory();

    DynamicArray<Input> inputs;
    DynamicArray<int32_t> links;
    DynamicArray<int32_t> depths;
    DynamicArray<int32_t> order;
    // False before the first build: nothing is remembered.
    bool valid = false;
};

using UiChunkOutputMap =
    std::map<int32_t, UiChunkOutput, std::less<int32_t>,
             LabeledAllocator<std::pair<const int32_t, UiChunkOutput>, kMemLabelUiCanvas>>;

// The vertices an entry contributes: its whole quads only (a count that is not a multiple of 4 loses its
// partial quad, a negative count counts as none), so that every index stays inside the entry's vertices.
int32_t uiEntryQuadVertexCount(const UiBatchEntry& entry);

// Rebuilds the chunk outputs from count entries (count 0 for a fully transparent canvas). With a memory
// (the canvas's own, kept from build to build) the depths and the batch order are taken from the last
// build where its search inputs say they cannot differ (assignBatchDepthsKeeping).
void buildCanvasBatches(const UiBatchEntry* entries, int32_t count, float canvasAlpha,
                        UiChunkOutputMap& outputs, UiBatchDepthMemory* memory = nullptr);
// Writes again, in place, only the batches of the last build that hold an entry whose changed flag is set
// (changed has count flags): their vertices, their sub-mesh boxes and the chunk mesh's box. The entries'
// batching must be as it was at that build (the same rectangles, materials, textures, quad counts and
// order, and the same canvas alpha): only their vertices, matrices, colours and alphas may differ. False
// when the outputs do not match the entries (nothing is then promised of the batches: build them again).
bool rewriteChangedCanvasBatches(const UiBatchEntry* entries, int32_t count, const uint8_t* changed,
                                 float canvasAlpha, UiChunkOutputMap& outputs);
// Destroys every chunk's mesh and property blocks and empties its materials; the map entries and their
// nested flags stay.
void clearChunkOutputs(UiChunkOutputMap& outputs);
// Frees everything, map entries included (the canvas's destructor).
void releaseChunkOutputs(UiChunkOutputMap& outputs);

// The depth of every entry (hierarchy order in, one key per entry out): the greatest over the earlier
// entries its canvas rectangle overlaps of theirs (same material and texture) or theirs plus one (other),
// 0 over none; -1 for an entry that is dropped. Overlaps are found through a grid over the rectangles.
void assignBatchDepths(const UiBatchEntry* entries, int32_t count, UiSortKey* keys);
// The depths assignBatchDepths gives, from what the memory kept of the last call and stored back into it:
// none is searched when no entry's rectangle, material, texture or kept state changed (a colour-only
// change); after a few such changes only the entries a changed one overlaps (before or after its change),
// and in turn those an entry whose depth changed overlaps, are searched again; after many, or with another
// entry count, every entry is. True when the batch order kept in the memory is still the order of the keys
// (no search input and no link index changed).
bool assignBatchDepthsKeeping(const UiBatchEntry* entries, int32_t count, UiSortKey* keys,
                              UiBatchDepthMemory& memory);
// The same depths by the plain search of every earlier entry, 16 at a time behind their joint rectangle
// (the grid's reference in the tests).
void assignBatchDepthsByScan(const UiBatchEntry* entries, int32_t count, UiSortKey* keys);
// The kept keys (depth 0 or more) in batch order: by depth, material, texture and link index, equal keys in
// entry order. keys[s] is entry s's key; order receives the entry indices and the count of kept keys is
// returned. Counts the keys into buckets of one depth, material and texture where that gives the order,
// else sorts them.
int32_t orderBatchKeys(const UiSortKey* keys, int32_t count, int32_t* order);
// The same order by a plain sort (the buckets' reference in the tests).
int32_t orderBatchKeysBySort(const UiSortKey* keys, int32_t count, int32_t* order);
// The batch order of two keys: depth, material, texture, link index, then entry index.
bool uiBatchKeyLess(const UiSortKey& a, const UiSortKey& b);
// True when the rectangles overlap; touching edges count.
bool uiRectanglesOverlap(const Rect& a, const Rect& b);

// Carries count vertices into canvas space through m and tints their colours by tint, growing bounds.
void transformUiVertices(const UiVertex* in, UiVertex* out, int32_t count, const Matrix4x4& m,
                         const ColorRGBA& tint, MinMaxBox& bounds);

} // namespace vireo
