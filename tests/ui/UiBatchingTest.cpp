// UI batching: the depths of overlapping entries (shared batches, pushes above other materials, touching
// rectangles, dropped entries), the chunk limit of 65535 vertices (one report, that run not drawn, and no
// batches kept over a chunk whose mesh could not be filled), quads only (vertex counts that are not a
// multiple of 4 and negative counts), a canvas of alpha 0, vertices carried by a matrix and tinted one by
// one, the batch order by buckets against the plain sort, moved vertices keeping their other bytes, and
// packed colours in each colour space and byte order, whole builds against the plain build over a table of
// canvases, and depths kept from the last build against a fresh search after every kind of change;
// and through the canvas: 1000 elements of one material and two textures drawn in two device draws, a
// change of one element rebuilding only from the pending renderer while a frame without change rebuilds
// nothing, a change that keeps an element's batching writing only its batch again (and any other change,
// or a new canvas alpha, building every batch), moving the canvas without re-batching, masks closing before
// an outside renderer, and the renderers' draw indices.

#include "UiCanvasWorld.h"

#include "core/containers/NumericHelpers.h"
#include "math/Color.h"
#include "math/ModuleInterfaceSlots.h"
#include "support/ReportCapture.h"
#include "ui/canvas/UiBatchBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vireo {

namespace {

// An entry of one quad at the rectangle, with its own four vertices.
struct UiTestEntries {
    std::vector<UiBatchEntry> entries;
    std::vector<std::vector<UiVertex>> geometry;

    void add(const Rect& r, int32_t material, int32_t texture, int32_t vertexCount = 4) {
        UiBatchEntry entry = UiBatchEntry::fresh();
        entry.material = material;
        entry.texture = texture;
        entry.linkIndex = static_cast<int32_t>(entries.size());
        entry.canvasRect = r;
        std::vector<UiVertex> quad(static_cast<size_t>(std::max(vertexCount, 4)));
        for (size_t q = 0; q + 4 <= quad.size(); q += 4) {
            makeUiQuad(&quad[q], r.x, r.y, r.width, r.height);
        }
        geometry.push_back(std::move(quad));
        entry.vertexCount = vertexCount;
        entries.push_back(entry);
        // The vectors move when they grow: point every entry at its geometry again.
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].vertices = geometry[i].data();
        }
    }
    std::vector<int32_t> depths(bool byScan = false) const {
        std::vector<UiSortKey> keys(entries.size());
        (byScan ? assignBatchDepthsByScan
                : assignBatchDepths)(entries.data(), static_cast<int32_t>(entries.size()), keys.data());
        std::vector<int32_t> out;
        for (const UiSortKey& key : keys) {
            out.push_back(key.depth);
        }
        return out;
    }
};

int32_t uiTestBatchCount(const UiChunkOutputMap& outputs) {
    int32_t total = 0;
    for (const auto& [index, chunk] : outputs) {
        total += chunk.batchCount();
    }
    return total;
}

int32_t uiTestDrawCount(const RecordingGraphicsDevice& device) {
    int32_t draws = 0;
    for (const std::string& name : device.getRecordedNames()) {
        if (name.rfind("draw", 0) == 0) {
            ++draws;
        }
    }
    return draws;
}

// The colour space getActiveColorSpace answers while it lives: its setting over an sRGB-capable device
// (the fixture's, whose capability it sets and gives back).
struct UiTestColorSpace {
    UiTestColorSpace() : capable(getGraphicsCaps().hasSRGBFramebuffer) {
        getGraphicsCaps().hasSRGBFramebuffer = 1;
        setColorSpaceSettingSource(&setting);
    }
    ~UiTestColorSpace() {
        setColorSpaceSettingSource(nullptr);
        getGraphicsCaps().hasSRGBFramebuffer = capable;
    }
    UiTestColorSpace(const UiTestColorSpace&) = delete;
    UiTestColorSpace& operator=(const UiTestColorSpace&) = delete;

    int32_t setting = kColorSpaceGamma;
    uint8_t capable;
};

constexpr int32_t kMaterialA = 11;
constexpr int32_t kMaterialB = 12;

} // namespace

class UiBatchingTest : public UiCanvasWorld {};

TEST_F(UiBatchingTest, OverlapsGiveDepthsThatKeepTheHierarchyOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<Rect, int32_t>> quads;
        std::vector<int32_t> depths;
    };
    const Case cases[] = {
        {"one material overlapping shares a depth",
         {{{0, 0, 10, 10}, kMaterialA}, {{5, 5, 10, 10}, kMaterialA}},
         {0, 0}},
        {"another material between pushes the third up",
         {{{0, 0, 10, 10}, kMaterialA}, {{5, 5, 10, 10}, kMaterialB}, {{8, 8, 10, 10}, kMaterialA}},
         {0, 1, 2}},
        {"the third apart from the second stays with the first",
         {{{0, 0, 10, 10}, kMaterialA}, {{8, 8, 10, 10}, kMaterialB}, {{0, 0, 4, 4}, kMaterialA}},
         {0, 1, 0}},
        {"touching edges overlap", {{{0, 0, 10, 10}, kMaterialA}, {{10, 0, 10, 10}, kMaterialB}}, {0, 1}},
        {"no material is dropped", {{{0, 0, 10, 10}, 0}, {{0, 0, 10, 10}, kMaterialB}}, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiTestEntries entries;
        for (const auto& [rect, material] : c.quads) {
            entries.add(rect, material, 0);
        }
        EXPECT_EQ(entries.depths(), c.depths);
    }
    UiTestEntries empty;
    empty.add({0, 0, 10, 10}, kMaterialA, 0, 0);
    EXPECT_EQ(empty.depths(), std::vector<int32_t>{-1});
}

// The grid search finds the depths of the plain search of every earlier entry: scattered rectangles of
// every size (large ones over many cells, tiny and edge-touching ones), three materials, some dropped,
// some with a NaN or infinite corner, and everything on top of everything.
TEST_F(UiBatchingTest, TheGridSearchKeepsThePlainSearchsDepths) {
    uint32_t seed = 7u;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int32_t round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        UiTestEntries entries;
        const int32_t count = 50 + static_cast<int32_t>(next(400));
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t kind = next(20);
            Rect r{static_cast<float>(next(1000)), static_cast<float>(next(700)),
                   static_cast<float>(next(60)), static_cast<float>(next(60))};
            if (kind == 0) {
                r.width = 800.0f, r.height = 500.0f;
            } else if (kind == 1 && round % 2 == 1) {
                r.x = std::numeric_limits<float>::quiet_NaN();
            } else if (kind == 2 && round % 2 == 1) {
                r.width = std::numeric_limits<float>::infinity();
            } else if (kind == 3) {
                r.width = 0.0f, r.height = 0.0f;
            }
            const int32_t material = kind == 4 ? 0 : kMaterialA + static_cast<int32_t>(next(3));
            entries.add(r, material, static_cast<int32_t>(next(2)));
        }
        // NaN rectangles overlap everything in both searches; the plain search's joint rectangles of 16
        // are only a prefilter, which a NaN member spoils: compare the NaN rounds with a full search.
        if (round % 2 == 1) {
            std::vector<int32_t> full(entries.entries.size(), 0);
            for (size_t s = 0; s < full.size(); ++s) {
                const UiBatchEntry& e = entries.entries[s];
                if (e.material == 0) {
                    full[s] = -1;
                    continue;
                }
                for (size_t j = 0; j < s; ++j) {
                    const UiBatchEntry& o = entries.entries[j];
                    if (full[j] < 0 || !uiRectanglesOverlap(o.canvasRect, e.canvasRect)) {
                        continue;
                    }
                    const bool same = o.material == e.material && o.texture == e.texture;
                    full[s] = std::max(full[s], same ? full[j] : full[j] + 1);
                }
            }
            EXPECT_EQ(entries.depths(), full);
        } else {
            EXPECT_EQ(entries.depths(), entries.depths(true));
        }
    }
    UiTestEntries stacked;
    for (int32_t i = 0; i < 300; ++i) {
        stacked.add({0, 0, 20, 20}, i % 3 == 0 ? kMaterialA : kMaterialB, 0);
    }
    EXPECT_EQ(stacked.depths(), stacked.depths(true));
    EXPECT_EQ(stacked.depths().back(), 199);
    // A staircase of small rectangles, each over a few cells and overlapping the dozens before it: the cell
    // search stops at the greatest depth an entry can take.
    UiTestEntries staircase;
    for (int32_t i = 0; i < 300; ++i) {
        const float step = static_cast<float>(i) * 0.5f;
        staircase.add({step, step, 20, 20}, i % 3 == 0 ? kMaterialA : kMaterialB, i % 5 == 0 ? 1 : 0);
    }
    EXPECT_EQ(staircase.depths(), staircase.depths(true));
}

namespace {

// The depths of the entries by the plain definition: over every earlier kept entry whose rectangle
// overlaps, its depth (same material and texture) or its depth plus one (other); -1 for a dropped entry.
std::vector<int32_t> uiTestPlainDepths(const std::vector<UiBatchEntry>& entries) {
    std::vector<int32_t> depths(entries.size(), 0);
    for (size_t s = 0; s < entries.size(); ++s) {
        const UiBatchEntry& e = entries[s];
        if (e.material == 0 || e.vertexCount < 4) {
            depths[s] = -1;
            continue;
        }
        for (size_t j = 0; j < s; ++j) {
            const UiBatchEntry& o = entries[j];
            if (depths[j] < 0 || !uiRectanglesOverlap(o.canvasRect, e.canvasRect)) {
                continue;
            }
            const bool same = o.material == e.material && o.texture == e.texture;
            depths[s] = std::max(depths[s], same ? depths[j] : depths[j] + 1);
        }
    }
    return depths;
}

} // namespace

// Depths kept from the last build are those of a fresh search after every kind of change, over crowded
// canvases of stacked rectangles: colours alone (nothing searched, the order kept), one rectangle moved
// onto a stack or away from it (the entries above it follow), a material changed, an entry dropped and
// back, a link index alone (the depths kept, the order not), more moves than a partial search takes, a NaN
// edge that appears and one that stays, and an entry added.
TEST_F(UiBatchingTest, KeptDepthsAreThoseOfAFreshSearchAfterEveryChange) {
    uint32_t seed = 11u;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % range);
    };
    using Change = void (*)(UiTestEntries & entries, int32_t pick, int32_t round);
    struct Case {
        const char* name;
        bool orderKept;
        Change change;
    };
    const Case cases[] = {
        {"colours alone", true,
         [](UiTestEntries& t, int32_t pick, int32_t) {
             t.entries[static_cast<size_t>(pick)].color = ColorRGBA{0.5f, 0.25f, 1.0f, 1.0f};
         }},
        {"moved onto a stack", false,
         [](UiTestEntries& t, int32_t pick, int32_t round) {
             t.entries[static_cast<size_t>(pick)].canvasRect =
                 Rect{100.0f + static_cast<float>(round), 100.0f, 40.0f, 40.0f};
         }},
        {"moved away", false,
         [](UiTestEntries& t, int32_t pick, int32_t round) {
             t.entries[static_cast<size_t>(pick)].canvasRect =
                 Rect{5000.0f + 100.0f * static_cast<float>(round), 0.0f, 10.0f, 10.0f};
         }},
        {"material changed", false,
         [](UiTestEntries& t, int32_t pick, int32_t) {
             int32_t& material = t.entries[static_cast<size_t>(pick)].material;
             material = material == kMaterialA ? kMaterialB : kMaterialA;
         }},
        {"dropped and back", false,
         [](UiTestEntries& t, int32_t, int32_t round) {
             t.entries[static_cast<size_t>(40 + round / 2)].material = round % 2 == 0 ? 0 : kMaterialA;
         }},
        {"link index alone", false,
         [](UiTestEntries& t, int32_t pick, int32_t round) {
             t.entries[static_cast<size_t>(pick)].linkIndex = -2 - round;
         }},
        {"many moved", false,
         [](UiTestEntries& t, int32_t pick, int32_t round) {
             for (size_t i = static_cast<size_t>(pick) % 3; i < t.entries.size(); i += 3) {
                 t.entries[i].canvasRect.x += static_cast<float>(round + 1);
             }
         }},
        {"a NaN edge appears", false,
         [](UiTestEntries& t, int32_t, int32_t round) {
             t.entries[static_cast<size_t>(5 + 37 * round)].canvasRect.y =
                 std::numeric_limits<float>::quiet_NaN();
         }},
        {"an entry added", false,
         [](UiTestEntries& t, int32_t, int32_t round) {
             t.add({50.0f * static_cast<float>(round), 60.0f, 80.0f, 80.0f}, kMaterialB, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiTestEntries entries;
        for (int32_t i = 0; i < 300; ++i) {
            entries.add(Rect{static_cast<float>(next(300)), static_cast<float>(next(200)),
                             static_cast<float>(5 + next(60)), static_cast<float>(5 + next(60))},
                        next(2) == 0 ? kMaterialA : kMaterialB, next(2));
        }
        // An edge that is NaN from the start and stays so: unchanged.
        entries.entries[17].canvasRect.x = std::numeric_limits<float>::quiet_NaN();
        UiBatchDepthMemory memory;
        std::vector<UiSortKey> keys(entries.entries.size());
        EXPECT_FALSE(assignBatchDepthsKeeping(entries.entries.data(), static_cast<int32_t>(keys.size()),
                                              keys.data(), memory));
        for (int32_t round = 0; round < 6; ++round) {
            SCOPED_TRACE(round);
            c.change(entries, next(static_cast<uint32_t>(entries.entries.size())), round);
            keys.assign(entries.entries.size(), UiSortKey{});
            const bool orderKept = assignBatchDepthsKeeping(
                entries.entries.data(), static_cast<int32_t>(keys.size()), keys.data(), memory);
            EXPECT_EQ(orderKept, c.orderKept);
            std::vector<int32_t> depths;
            for (size_t s = 0; s < keys.size(); ++s) {
                depths.push_back(keys[s].depth);
                EXPECT_EQ(keys[s].entryIndex, static_cast<int32_t>(s));
                EXPECT_EQ(keys[s].linkIndex, entries.entries[s].linkIndex);
            }
            EXPECT_EQ(depths, uiTestPlainDepths(entries.entries));
        }
    }
}

// Counting the keys into buckets of one depth, material and texture gives the plain sort's order: one pair
// at one depth, two textures stacked deep, more pairs than the buckets pay for, depths far apart, dropped
// keys, closing entries that link back to earlier ones, nested-canvas markers that tie, and negative ids.
TEST_F(UiBatchingTest, TheBucketOrderKeepsThePlainSortsOrder) {
    struct Case {
        const char* name;
        int32_t count;
        int32_t pairs;
        int32_t depthRange;
        // Every n-th key is dropped, a closing entry, or a nested-canvas marker (0: none).
        int32_t droppedEvery;
        int32_t closingEvery;
        int32_t nestedEvery;
        int32_t firstId;
    };
    const Case cases[] = {
        {"one pair at one depth", 500, 1, 1, 0, 0, 0, 11},
        {"two textures stacked deep", 1000, 2, 1000, 0, 0, 0, 11},
        {"more pairs than buckets pay for", 300, 100, 3, 0, 0, 0, 11},
        {"depths far apart", 60, 3, 100000, 0, 0, 0, 11},
        {"dropped keys", 400, 3, 4, 5, 0, 0, 11},
        {"closing entries link back", 400, 3, 4, 0, 7, 0, 11},
        {"nested markers tie", 400, 2, 3, 0, 0, 4, 11},
        {"negative ids", 300, 5, 6, 0, 0, 0, -20},
    };
    uint32_t seed = 3u;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % range);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UiSortKey> keys(static_cast<size_t>(c.count));
        for (int32_t s = 0; s < c.count; ++s) {
            const int32_t pair = next(static_cast<uint32_t>(c.pairs));
            UiSortKey& key = keys[static_cast<size_t>(s)];
            key = UiSortKey{next(static_cast<uint32_t>(c.depthRange)), s, s, c.firstId + pair / 2,
                            c.firstId + pair % 2};
            if (c.droppedEvery != 0 && s % c.droppedEvery == 0) {
                key.depth = -1;
            } else if (c.closingEvery != 0 && s % c.closingEvery == 0 && s > 0) {
                key.linkIndex = next(static_cast<uint32_t>(s));
            } else if (c.nestedEvery != 0 && s % c.nestedEvery == 0) {
                key.material = 0, key.texture = 0, key.linkIndex = 0;
            }
        }
        std::vector<int32_t> counted(keys.size(), -1);
        std::vector<int32_t> sorted(keys.size(), -1);
        const int32_t kept = orderBatchKeys(keys.data(), c.count, counted.data());
        EXPECT_EQ(kept, orderBatchKeysBySort(keys.data(), c.count, sorted.data()));
        EXPECT_EQ(counted, sorted);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.begin() + kept, [&keys](int32_t a, int32_t b) {
            return uiBatchKeyLess(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        }));
    }
}

TEST_F(UiBatchingTest, RunsGoIntoChunksOfAtMost65535Vertices) {
    UiTestEntries entries;
    // 20000 quads of one run: 80000 vertices, more than one mesh can index.
    entries.add({0, 0, 1, 1}, kMaterialA, 0, 80000);
    entries.add({100, 0, 1, 1}, kMaterialB, 0);
    UiChunkOutputMap outputs;
    {
        ReportCapture reports;
        buildCanvasBatches(entries.entries.data(), 2, 1.0f, outputs);
        EXPECT_EQ(reports.count(), 1u);
    }
    // The first run is too large: an empty chunk precedes it, its own chunk keeps no batch over its empty
    // mesh, and the run after it draws from a chunk of its own.
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[0].batchCount(), 0);
    EXPECT_EQ(outputs[1].batchCount(), 0);
    ASSERT_NE(outputs[1].mesh, nullptr);
    EXPECT_EQ(outputs[1].mesh->getVertexCount(), 0u);
    EXPECT_EQ(outputs[2].batchCount(), 1);
    ASSERT_NE(outputs[2].mesh, nullptr);
    EXPECT_EQ(outputs[2].mesh->getVertexCount(), 4u);
    // A canvas of alpha 0 builds nothing: the earlier chunks lose their meshes, chunk 0 has a fresh empty
    // one.
    buildCanvasBatches(entries.entries.data(), 0, 0.0f, outputs);
    EXPECT_EQ(uiTestBatchCount(outputs), 0);
    EXPECT_EQ(outputs[1].mesh, nullptr);
    EXPECT_EQ(outputs[2].mesh, nullptr);
    ASSERT_NE(outputs[0].mesh, nullptr);
    EXPECT_EQ(outputs[0].mesh->getVertexCount(), 0u);
    releaseChunkOutputs(outputs);
}

TEST_F(UiBatchingTest, OnlyWholeQuadsReachTheIndices) {
    UiTestEntries entries;
    entries.add({0, 0, 10, 10}, kMaterialA, 0, 6);
    entries.add({20, 0, 10, 10}, kMaterialA, 0, -3);
    entries.add({40, 0, 10, 10}, kMaterialA, 0, 4);
    UiChunkOutputMap outputs;
    buildCanvasBatches(entries.entries.data(), 3, 1.0f, outputs);
    Mesh* mesh = outputs[0].mesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getVertexCount(), 8u);
    ASSERT_EQ(mesh->getSubMeshCount(), 1);
    EXPECT_EQ(mesh->getIndexCount(), 12u);
    const uint16_t* indices = mesh->getSubMeshIndexData(0);
    for (uint32_t i = 0; i < mesh->getIndexCount(); ++i) {
        EXPECT_LT(indices[i], 8u);
    }
    // Each quad's two triangles, corner by corner.
    const std::vector<uint16_t> quads{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + mesh->getIndexCount()), quads);
    releaseChunkOutputs(outputs);
}

namespace {

// One batch of a plain build: its material, texture and entries in order.
struct UiPlainBatch {
    int32_t material;
    int32_t texture;
    std::vector<int32_t> entries;
};

// The batches of the entries built the plain way: every entry's depth from every earlier entry, the keys
// sorted, the runs of one material and texture cut (the table holds no nested canvases).
std::vector<UiPlainBatch> uiTestPlainBatches(const std::vector<UiBatchEntry>& entries) {
    const size_t n = entries.size();
    std::vector<UiSortKey> keys(n);
    for (size_t s = 0; s < n; ++s) {
        const UiBatchEntry& e = entries[s];
        int32_t depth = uiEntryQuadVertexCount(e) == 0 || e.material == 0 ? -1 : 0;
        for (size_t j = 0; j < s && depth >= 0; ++j) {
            const UiBatchEntry& o = entries[j];
            if (keys[j].depth >= 0 && uiRectanglesOverlap(o.canvasRect, e.canvasRect)) {
                const bool same = o.material == e.material && o.texture == e.texture;
                depth = std::max(depth, same ? keys[j].depth : keys[j].depth + 1);
            }
        }
        keys[s] = UiSortKey{depth, static_cast<int32_t>(s), e.linkIndex, e.material, e.texture};
    }
    std::sort(keys.begin(), keys.end(), uiBatchKeyLess);
    std::vector<UiPlainBatch> batches;
    for (const UiSortKey& key : keys) {
        if (key.depth < 0) {
            continue;
        }
        if (batches.empty() || batches.back().material != key.material ||
            batches.back().texture != key.texture) {
            batches.push_back(UiPlainBatch{key.material, key.texture, {}});
        }
        batches.back().entries.push_back(key.entryIndex);
    }
    return batches;
}

// Vertex v of the entry carried and tinted the plain way (canvas alpha 1, gamma space).
UiVertex uiTestPlainVertex(const UiBatchEntry& entry, int32_t v) {
    const UiVertex& in = entry.vertices[v];
    const float* a = entry.toCanvas.m;
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float k = length > kUiTinyLength ? 1.0f / length : 1.0f;
    const auto direction = [&](float x, float y, float z, int row) {
        return a[row] * k * x + a[4 + row] * k * y + a[8 + row] * k * z;
    };
    UiVertex out = in;
    const Vector3 p = in.position;
    for (int row = 0; row < 3; ++row) {
        (&out.position.x)[row] = a[row] * p.x + a[4 + row] * p.y + a[8 + row] * p.z + a[12 + row];
        (&out.normal.x)[row] = direction(in.normal.x, in.normal.y, in.normal.z, row);
        (&out.tangent.x)[row] = direction(in.tangent.x, in.tangent.y, in.tangent.z, row);
    }
    const float tint[4] = {entry.color.r, entry.color.g, entry.color.b, entry.color.a * entry.alpha};
    for (int c = 0; c < 4; ++c) {
        out.color[c] = unitFloatToByte(static_cast<float>(in.color[c]) / 255.0f * tint[c]);
    }
    return out;
}

} // namespace

// The batches built are those of the plain build over a table of canvases: a grid of two textures, a stack
// of three materials, scattered rectangles of every size with dropped ones, and elements turned and
// scaled; each batch's material, vertices (byte for byte), indices, vertex range and box.
TEST_F(UiBatchingTest, BatchesAreThoseOfThePlainBuildOverATableOfCanvases) {
    enum class Layout { kGrid, kStack, kScattered, kTurned };
    struct Case {
        const char* name;
        Layout layout;
        int32_t count;
    };
    const Case cases[] = {{"a grid of two textures", Layout::kGrid, 400},
                          {"a stack of three materials", Layout::kStack, 150},
                          {"scattered, of every size, some dropped", Layout::kScattered, 300},
                          {"turned and scaled", Layout::kTurned, 120}};
    uint32_t seed = 11u;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiTestEntries entries;
        for (int32_t i = 0; i < c.count; ++i) {
            Rect r{static_cast<float>((i % 20) * 30), static_cast<float>((i / 20) * 30), 20.0f, 20.0f};
            int32_t material = kMaterialA;
            int32_t texture = i % 2;
            int32_t vertexCount = 4;
            if (c.layout == Layout::kStack) {
                r = Rect{static_cast<float>(i % 3), 0.0f, 20.0f, 20.0f};
                material = kMaterialA + static_cast<int32_t>(next(3));
            } else if (c.layout == Layout::kScattered) {
                r = Rect{static_cast<float>(next(800)), static_cast<float>(next(600)),
                         static_cast<float>(next(i % 10 == 0 ? 500 : 50)), static_cast<float>(next(50))};
                material = next(12) == 0 ? 0 : kMaterialA + static_cast<int32_t>(next(2));
                vertexCount = i % 7 == 0 ? 8 : (i % 11 == 0 ? 0 : 4);
            }
            entries.add(r, material, texture, vertexCount);
            UiBatchEntry& entry = entries.entries.back();
            entry.color =
                ColorRGBA{static_cast<float>(next(256)) / 255.0f, static_cast<float>(next(256)) / 255.0f,
                          static_cast<float>(next(256)) / 255.0f, 1.0f - static_cast<float>(next(4)) / 8.0f};
            entry.alpha = i % 5 == 0 ? 0.5f : 1.0f;
            if (c.layout == Layout::kTurned) {
                const float turn = static_cast<float>(i) * 0.1f;
                const float scale = 1.0f + static_cast<float>(i % 3);
                entry.toCanvas.setAxesAndPosition(
                    Vector3{static_cast<float>(i), 3.0f, 0.0f},
                    Vector3{std::cos(turn) * scale, std::sin(turn) * scale, 0.0f},
                    Vector3{-std::sin(turn) * scale, std::cos(turn) * scale, 0.0f},
                    Vector3{0.0f, 0.0f, scale});
            } else {
                entry.toCanvas.setTranslation(Vector3{static_cast<float>(next(9)), -2.0f, 0.5f});
            }
            for (UiVertex& v : entries.geometry.back()) {
                const uint8_t color[4] = {static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                                          200, static_cast<uint8_t>(next(256))};
                std::memcpy(v.color, color, 4);
            }
        }
        const std::vector<UiPlainBatch> plain = uiTestPlainBatches(entries.entries);
        UiChunkOutputMap outputs;
        buildCanvasBatches(entries.entries.data(), c.count, 1.0f, outputs);
        ASSERT_EQ(outputs.size(), 1u);
        const UiChunkOutput& chunk = outputs[0];
        ASSERT_EQ(chunk.batchCount(), static_cast<int32_t>(plain.size()));
        const Mesh& mesh = *chunk.mesh;
        const auto* vertices = reinterpret_cast<const UiVertex*>(mesh.vertexData.data);
        const uint16_t* indices = mesh.getSubMeshIndexData(0);
        uint32_t first = 0;
        for (size_t b = 0; b < plain.size(); ++b) {
            SCOPED_TRACE(b);
            EXPECT_EQ(chunk.materials[b], plain[b].material);
            const SubMesh& sub = mesh.subMeshes[b];
            MinMaxBox box;
            box.setEmpty();
            uint32_t w = first;
            for (const int32_t e : plain[b].entries) {
                const UiBatchEntry& entry = entries.entries[static_cast<size_t>(e)];
                for (int32_t v = 0; v < uiEntryQuadVertexCount(entry); ++v, ++w) {
                    const UiVertex expected = uiTestPlainVertex(entry, v);
                    ASSERT_EQ(std::memcmp(&vertices[w], &expected, sizeof(UiVertex)), 0)
                        << "entry " << e << " vertex " << v;
                    box.encapsulate(expected.position);
                }
            }
            EXPECT_EQ(sub.firstVertex, first);
            EXPECT_EQ(sub.vertexCount, w - first);
            EXPECT_EQ(sub.indexCount, (w - first) / 4 * 6);
            for (uint32_t q = first; q < w; q += 4) {
                const uint16_t* quad = indices + q / 4 * 6;
                const std::vector<uint32_t> corners{quad[0], quad[1], quad[2], quad[3], quad[4], quad[5]};
                EXPECT_EQ(corners, (std::vector<uint32_t>{q, q + 1, q + 2, q + 2, q + 3, q}));
            }
            CenterExtentBox expectedBox;
            expectedBox.fromMinMax(box);
            EXPECT_EQ(std::memcmp(&sub.localBounds, &expectedBox, sizeof(CenterExtentBox)), 0);
            first = w;
        }
        EXPECT_EQ(mesh.getVertexCount(), first);
        releaseChunkOutputs(outputs);
    }
}

TEST_F(UiBatchingTest, AThousandElementsOfTwoTexturesDrawInTwoDraws) {
    Material* material = makeMaterial();
    ASSERT_NE(material, nullptr);
    auto* textureA = make<Texture2D>(Texture2D::kClassId);
    auto* textureB = make<Texture2D>(Texture2D::kClassId);
    Entity* canvasEntity = nullptr;
    UiCanvas* canvas = makeRootCanvas(kScreenOverlay, &canvasEntity);
    std::vector<UiGeometryRenderer*> renderers;
    for (int32_t i = 0; i < 1000; ++i) {
        Entity* element = makeEntity(canvasEntity);
        auto* renderer = add<UiGeometryRenderer>(element, UiGeometryRenderer::kClassId);
        element->activate();
        // A grid of quads with gaps between them: nothing overlaps, so each texture is one batch.
        UiVertex quad[4];
        makeUiQuad(quad, static_cast<float>((i % 40) * 30), static_cast<float>((i / 40) * 30), 20.0f, 20.0f);
        renderer->setVertices(quad, 4);
        renderer->setMaterial(material, i % 2 == 0 ? textureA : textureB);
        renderers.push_back(renderer);
    }
    device->clearRecordedCalls();
    getUiCanvasManager()->drawOverlayCanvases();
    EXPECT_EQ(canvas->countBatches(), 2);
    EXPECT_EQ(uiTestDrawCount(*device), 2);
    Mesh* built = canvas->chunkOutputs[0].mesh;
    // A frame without change rebuilds nothing.
    getUiCanvasManager()->drawOverlayCanvases();
    EXPECT_EQ(canvas->chunkOutputs[0].mesh, built);
    // A change of one element is applied from its canvas's pending set alone.
    renderers[7]->setColor(ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(getUiCanvasManager()->pending[canvas].size(), 1u);
    getUiCanvasManager()->drawOverlayCanvases();
    EXPECT_TRUE(getUiCanvasManager()->pending[canvas].empty());
    EXPECT_EQ(canvas->countBatches(), 2);
    // Moving the canvas changes the matrices of the renderers but no batch is rebuilt.
    built = canvas->chunkOutputs[0].mesh;
    canvas->setSpaceMode(kWorldSpace);
    canvas->prepareForDrawing();
    built = canvas->chunkOutputs[0].mesh;
    transformOf(canvasEntity)->setLocalPosition(Vector3{3.0f, 4.0f, 0.0f});
    canvas->prepareForDrawing();
    EXPECT_EQ(canvas->chunkOutputs[0].mesh, built);
}

namespace {

// A canvas of 20 one-quad elements in a grid, alternating two textures over one material: two batches.
struct UiTwoBatchCanvas {
    UiCanvas* canvas = nullptr;
    Entity* canvasEntity = nullptr;
    std::vector<UiGeometryRenderer*> renderers;
    Material* material = nullptr;
    Texture2D* textures[2] = {nullptr, nullptr};
};

// The batch of chunk 0 that holds the entry, or -1.
int32_t uiTestBatchOfEntry(const UiChunkOutput& chunk, int32_t entry) {
    for (int32_t i = 0; i < chunk.batchCount(); ++i) {
        const auto at = static_cast<size_t>(i);
        for (int32_t k = chunk.batchEntryStart[at]; k < chunk.batchEntryStart[at + 1]; ++k) {
            if (chunk.batchEntries[static_cast<size_t>(k)] == entry) {
                return i;
            }
        }
    }
    return -1;
}

std::vector<uint8_t> uiTestMeshVertexBytes(const Mesh& mesh) {
    const uint8_t* bytes = mesh.vertexData.data;
    return std::vector<uint8_t>(bytes, bytes + mesh.getVertexCount() * sizeof(UiVertex));
}

} // namespace

// A change that leaves an element's batching as it was (its colour, or vertices of the same count and box)
// writes only that element's batch again, in place in the same chunk mesh, with the bytes a full build
// gives; a change of its box, material, texture or quad count, or of the canvas alpha, builds every batch
// anew (a new chunk mesh).
TEST_F(UiBatchingTest, AChangeOfOneElementWritesOnlyItsBatchAgain) {
    struct Case {
        const char* name;
        bool onlyItsBatch;
        void (*change)(UiTwoBatchCanvas& c, UiGeometryRenderer& r);
    };
    const Case cases[] = {
        {"colour", true,
         [](UiTwoBatchCanvas&, UiGeometryRenderer& r) {
             r.setColor({1.0f, 0.0f, 0.0f, 0.5f});
         }},
        {"texture coordinates", true,
         [](UiTwoBatchCanvas&, UiGeometryRenderer& r) {
             UiVertex quad[4];
             makeUiQuad(quad, 210.0f, 0.0f, 20.0f, 20.0f);
             quad[0].uv0 = Vector2{0.25f, 0.75f};
             r.setVertices(quad, 4);
         }},
        {"moved", false,
         [](UiTwoBatchCanvas&, UiGeometryRenderer& r) {
             UiVertex quad[4];
             makeUiQuad(quad, 211.0f, 0.0f, 20.0f, 20.0f);
             r.setVertices(quad, 4);
         }},
        {"two quads", false,
         [](UiTwoBatchCanvas&, UiGeometryRenderer& r) {
             UiVertex quads[8];
             makeUiQuad(quads, 210.0f, 0.0f, 20.0f, 20.0f);
             makeUiQuad(quads + 4, 210.0f, 0.0f, 20.0f, 20.0f);
             r.setVertices(quads, 8);
         }},
        {"texture", false,
         [](UiTwoBatchCanvas& c, UiGeometryRenderer& r) { r.setMaterial(c.material, c.textures[0]); }},
        {"canvas alpha", false,
         [](UiTwoBatchCanvas& c, UiGeometryRenderer& r) {
             r.setColor({0.0f, 1.0f, 0.0f, 1.0f});
             add<UiGroup>(c.canvasEntity, UiGroup::kClassId)->setAlpha(0.5f);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        UiTwoBatchCanvas c;
        c.material = makeMaterial();
        ASSERT_NE(c.material, nullptr);
        c.textures[0] = make<Texture2D>(Texture2D::kClassId);
        c.textures[1] = make<Texture2D>(Texture2D::kClassId);
        c.canvas = makeRootCanvas(kScreenOverlay, &c.canvasEntity);
        for (int32_t i = 0; i < 20; ++i) {
            Entity* element = makeEntity(c.canvasEntity);
            auto* renderer = add<UiGeometryRenderer>(element, UiGeometryRenderer::kClassId);
            element->activate();
            UiVertex quad[4];
            makeUiQuad(quad, static_cast<float>(i * 30), 0.0f, 20.0f, 20.0f);
            renderer->setVertices(quad, 4);
            renderer->setMaterial(c.material, c.textures[i % 2]);
            c.renderers.push_back(renderer);
        }
        c.canvas->prepareForDrawing();
        ASSERT_EQ(c.canvas->countBatches(), 2);
        UiChunkOutput& chunk = c.canvas->chunkOutputs[0];
        const int32_t meshId = chunk.meshInstanceId;
        // Element 7 (at x = 210) lies in one batch; a mark in the other batch's first vertex shows whether
        // that batch is written again.
        UiGeometryRenderer& changed = *c.renderers[7];
        const int32_t batch = uiTestBatchOfEntry(chunk, changed.getEntryIndex());
        ASSERT_GE(batch, 0);
        const int32_t other = 1 - batch;
        auto* vertices = reinterpret_cast<UiVertex*>(chunk.mesh->vertexData.data);
        UiVertex& otherFirst = vertices[chunk.batchFirstVertex[static_cast<size_t>(other)]];
        otherFirst.uv1 = Vector2{-7.0f, -7.0f};

        test.change(c, changed);
        c.canvas->prepareForDrawing();
        UiChunkOutput& after = c.canvas->chunkOutputs[0];
        ASSERT_EQ(c.canvas->countBatches(), 2);
        if (!test.onlyItsBatch) {
            EXPECT_NE(after.meshInstanceId, meshId);
            continue;
        }
        ASSERT_EQ(after.meshInstanceId, meshId);
        EXPECT_EQ(otherFirst.uv1.x, -7.0f) << "the other batch was written again";
        // The written batch holds what a full build gives.
        otherFirst.uv1 = Vector2{0.0f, 0.0f};
        const std::vector<uint8_t> written = uiTestMeshVertexBytes(*after.mesh);
        const CenterExtentBox writtenBox = after.mesh->subMeshes[static_cast<size_t>(batch)].localBounds;
        c.canvas->batchList.entriesDirty = 1;
        c.canvas->prepareForDrawing();
        UiChunkOutput& rebuilt = c.canvas->chunkOutputs[0];
        EXPECT_NE(rebuilt.meshInstanceId, meshId);
        EXPECT_EQ(uiTestMeshVertexBytes(*rebuilt.mesh), written);
        const CenterExtentBox rebuiltBox = rebuilt.mesh->subMeshes[static_cast<size_t>(batch)].localBounds;
        EXPECT_EQ(std::memcmp(&rebuiltBox, &writtenBox, sizeof(CenterExtentBox)), 0);
    }
}

// Vertices carried into canvas space: a matrix that only moves and one that turns and scales give the
// positions, directions (the normal matrix divided by the first column's length) and tinted colours this
// test computes itself, each vertex of its own colour (so that no vertex takes its neighbour's), and the
// bounds of the positions.
TEST_F(UiBatchingTest, VerticesAreCarriedByTheMatrixAndTintedOneByOne) {
    Matrix4x4 moves;
    moves.setTranslation(Vector3{5.0f, -3.0f, 2.0f});
    Matrix4x4 turnsAndScales;
    // A quarter turn about z and a scale of 2: x goes to 2y, y to -2x.
    turnsAndScales.setAxesAndPosition(Vector3{1.0f, 2.0f, 0.0f}, Vector3{0.0f, 2.0f, 0.0f},
                                      Vector3{-2.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 2.0f});
    const ColorRGBA tint{0.5f, 1.0f, 0.25f, 0.5f};
    for (const Matrix4x4* m : {&moves, &turnsAndScales}) {
        UiVertex in[4];
        makeUiQuad(in, 1.0f, 2.0f, 3.0f, 4.0f);
        const uint8_t colors[4][4] = {
            {255, 255, 255, 255}, {200, 100, 50, 255}, {200, 100, 50, 128}, {0, 10, 20, 30}};
        for (int i = 0; i < 4; ++i) {
            std::memcpy(in[i].color, colors[i], 4);
        }
        UiVertex out[4];
        MinMaxBox bounds;
        bounds.setEmpty();
        transformUiVertices(in, out, 4, *m, tint, bounds);
        const float* a = m->m;
        const float scale = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const Vector3 p = in[i].position;
            EXPECT_FLOAT_EQ(out[i].position.x, a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12]);
            EXPECT_FLOAT_EQ(out[i].position.y, a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13]);
            EXPECT_FLOAT_EQ(out[i].position.z, a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]);
            // The normal (0, 0, -1) and the tangent (1, 0, 0, -1) through the normal matrix.
            EXPECT_FLOAT_EQ(out[i].normal.z, -a[10] / scale);
            EXPECT_FLOAT_EQ(out[i].tangent.x, a[0] / scale);
            EXPECT_FLOAT_EQ(out[i].tangent.y, a[1] / scale);
            EXPECT_EQ(out[i].tangent.w, -1.0f);
            const float tints[4] = {tint.r, tint.g, tint.b, tint.a};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(out[i].color[k], unitFloatToByte(colors[i][k] / 255.0f * tints[k])) << k;
            }
            EXPECT_EQ(out[i].uv0.x, in[i].uv0.x);
            EXPECT_EQ(out[i].uv0.y, in[i].uv0.y);
            EXPECT_GE(out[i].position.x, bounds.min.x);
            EXPECT_LE(out[i].position.y, bounds.max.y);
        }
    }
}

// Under a matrix that only moves, every byte of a vertex but its position and colour is kept as it was (a
// negative zero in the normal, any texture coordinates and tangent), the colours land in the device's byte
// order, and the bounds grow as componentMin3 and componentMax3 grow them, NaN positions included.
TEST_F(UiBatchingTest, MovedVerticesKeepEveryOtherByteAndTheBoundsOfThePlainMinimum) {
    Matrix4x4 moves;
    moves.setTranslation(Vector3{5.0f, -3.0f, 2.0f});
    const ColorRGBA tint{0.5f, 1.0f, 0.25f, 0.5f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const bool bgra : {false, true}) {
        SCOPED_TRACE(bgra ? "blue first" : "red first");
        getGraphicsCaps().swapsVertexColorRedBlue = bgra ? 1 : 0;
        UiVertex in[8];
        makeUiQuad(in, 1.0f, 2.0f, 3.0f, 4.0f);
        makeUiQuad(in + 4, -6.0f, 7.0f, 3.0f, 4.0f);
        in[1].normal.x = -0.0f;
        in[2].uv1 = Vector2{0.125f, -9.0f};
        in[3].tangent = Vector4{0.5f, -0.5f, 2.0f, 3.0f};
        in[5].position.y = nan;
        in[6].position.x = nan;
        for (int i = 0; i < 8; ++i) {
            const uint8_t color[4] = {static_cast<uint8_t>(40 * i), 100, static_cast<uint8_t>(250 - 10 * i),
                                      static_cast<uint8_t>(i == 7 ? 255 : 128)};
            std::memcpy(in[i].color, color, 4);
        }
        UiVertex out[8];
        MinMaxBox bounds;
        bounds.setEmpty();
        transformUiVertices(in, out, 8, moves, tint, bounds);
        Vector3 low = Vector3{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::infinity()};
        Vector3 high = Vector3{-low.x, -low.y, -low.z};
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const Vector3 moved{in[i].position.x + 5.0f, in[i].position.y - 3.0f, in[i].position.z + 2.0f};
            EXPECT_EQ(std::memcmp(&out[i].position, &moved, sizeof(Vector3)), 0);
            EXPECT_EQ(std::memcmp(&out[i].normal, &in[i].normal, sizeof(Vector3)), 0);
            const size_t rest = offsetof(UiVertex, uv0);
            EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&out[i]) + rest,
                                  reinterpret_cast<const uint8_t*>(&in[i]) + rest, sizeof(UiVertex) - rest),
                      0);
            const float tints[4] = {tint.r, tint.g, tint.b, tint.a};
            uint8_t expected[4];
            for (int k = 0; k < 4; ++k) {
                expected[k] = unitFloatToByte(in[i].color[k] / 255.0f * tints[k]);
            }
            if (bgra) {
                std::swap(expected[0], expected[2]);
            }
            EXPECT_EQ(std::memcmp(out[i].color, expected, 4), 0);
            componentMin3(low, low, moved);
            componentMax3(high, high, moved);
        }
        EXPECT_EQ(std::memcmp(&bounds.min, &low, sizeof(Vector3)), 0);
        EXPECT_EQ(std::memcmp(&bounds.max, &high, sizeof(Vector3)), 0);
    }
    getGraphicsCaps().swapsVertexColorRedBlue = 0;
}

// Every packed colour channel is the vertex byte (R, G and B through the gamma curve in linear space) times
// its tint through unitFloatToByte, in the device's byte order: tints inside and beyond 0 to 1, negative,
// NaN and infinite, each colour space and byte order.
TEST_F(UiBatchingTest, PackedColoursAreEachChannelsByteConversion) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const ColorRGBA tints[] = {{0.5f, 1.0f, 0.25f, 0.5f},
                               {2.0f, -1.0f, 0.999f, 1.0f},
                               {nan, 0.0f, infinity, -0.0f},
                               {1.0f, 1.0f, 1.0f, 1.0f},
                               {0.3f, 0.7f, -infinity, nan}};
    const uint8_t colors[][4] = {{255, 255, 255, 255}, {200, 100, 50, 128}, {0, 1, 2, 3}, {128, 64, 254, 0}};
    UiTestColorSpace colorSpace;
    Matrix4x4 moves;
    moves.setTranslation(Vector3{1.0f, 2.0f, 3.0f});
    for (const int32_t space : {kColorSpaceGamma, kColorSpaceLinear}) {
        colorSpace.setting = space;
        ASSERT_EQ(getActiveColorSpace(), space);
        for (const bool bgra : {false, true}) {
            getGraphicsCaps().swapsVertexColorRedBlue = bgra ? 1 : 0;
            for (const ColorRGBA& tint : tints) {
                SCOPED_TRACE(testing::Message()
                             << "space " << space << (bgra ? " blue first" : " red first") << " tint "
                             << tint.r << " " << tint.g << " " << tint.b << " " << tint.a);
                UiVertex in[4];
                makeUiQuad(in, 0.0f, 0.0f, 1.0f, 1.0f);
                for (int i = 0; i < 4; ++i) {
                    std::memcpy(in[i].color, colors[i], 4);
                }
                UiVertex out[4];
                MinMaxBox bounds;
                bounds.setEmpty();
                transformUiVertices(in, out, 4, moves, tint, bounds);
                const float t[4] = {tint.r, tint.g, tint.b, tint.a};
                for (int i = 0; i < 4; ++i) {
                    uint8_t expected[4];
                    for (int k = 0; k < 4; ++k) {
                        float channel = colors[i][k] / 255.0f;
                        if (space == kColorSpaceLinear && k < 3) {
                            channel = gammaToLinearChannel(channel);
                        }
                        expected[k] = unitFloatToByte(channel * t[k]);
                    }
                    if (bgra) {
                        std::swap(expected[0], expected[2]);
                    }
                    EXPECT_EQ(std::memcmp(out[i].color, expected, 4), 0) << "vertex " << i;
                }
            }
        }
    }
    getGraphicsCaps().swapsVertexColorRedBlue = 0;
}

TEST_F(UiBatchingTest, MasksCloseBeforeAnOutsideRendererAndDrawIndicesFollowTheOrder) {
    Material* material = makeMaterial();
    ASSERT_NE(material, nullptr);
    Entity* canvasEntity = nullptr;
    UiCanvas* canvas = makeRootCanvas(kScreenOverlay, &canvasEntity);
    Entity* maskEntity = makeEntity(canvasEntity);
    Entity* inside = makeEntity(maskEntity);
    Entity* outside = makeEntity(canvasEntity);
    auto* mask = add<UiGeometryRenderer>(maskEntity, UiGeometryRenderer::kClassId);
    auto* in = add<UiGeometryRenderer>(inside, UiGeometryRenderer::kClassId);
    auto* out = add<UiGeometryRenderer>(outside, UiGeometryRenderer::kClassId);
    for (Entity* entity : {maskEntity, inside, outside}) {
        entity->activate();
    }
    mask->setMaterial(material, nullptr);
    mask->setIsMask(true);
    EXPECT_NE(mask->maskOpenMaterial, 0);
    EXPECT_NE(mask->maskCloseMaterial, 0);
    canvas->prepareForDrawing();
    // Entries: mask opening, inside, mask closing, outside.
    ASSERT_EQ(canvas->batchList.entries.size(), 4u);
    EXPECT_EQ(mask->getEntryIndex(), 0);
    EXPECT_EQ(in->getEntryIndex(), 1);
    EXPECT_EQ(mask->closeSlot.entryIndex, 2);
    EXPECT_EQ(out->getEntryIndex(), 3);
    EXPECT_EQ(canvas->batchList.entries[2].maskKind, kUiMaskClosing);
    EXPECT_EQ(canvas->batchList.entries[2].linkIndex, 0);
    EXPECT_EQ(in->getDrawIndex(), 1);
    EXPECT_EQ(out->getDrawIndex(), 3);
    const int32_t opening = mask->maskOpenMaterial;
    mask->setIsMask(false);
    EXPECT_EQ(ObjectReference::resolve(opening), nullptr);
    auto* lone = make<UiGeometryRenderer>(UiGeometryRenderer::kClassId);
    EXPECT_EQ(lone->getDrawIndex(), -1);
}

TEST_F(UiBatchingTest, ANegativeVertexCountGivesNoVertices) {
    auto* renderer = make<UiGeometryRenderer>(UiGeometryRenderer::kClassId);
    UiVertex quad[4];
    makeUiQuad(quad, 0, 0, 1, 1);
    renderer->setVertices(quad, 4);
    renderer->setVertices(quad, -8);
    EXPECT_EQ(renderer->vertexCount, 0);
    EXPECT_EQ(renderer->vertices, nullptr);
}

} // namespace vireo
