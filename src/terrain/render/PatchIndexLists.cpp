/*
 * Builds and caches the index lists for a terrain patch of 16 by 16 cells, one list for each
 * combination of edges. A set mask bit keeps that edge at full detail; a clear bit stitches it,
 * using only every second border vertex so that it meets a neighbour of half the density without
 * gaps. buildPatchIndices writes a plain triangle list from edge fans, corners and the interior,
 * and getPatchIndices turns it into a 16-bit strip on first use and keeps it. The cached lists
 * belong to this code until releasePatchIndexCache frees them.
 */
#include "terrain/render/PatchIndexLists.h"

#include "core/memory/MemoryManager.h"
#include "gfx/mesh/TriangleStrips.h"
#include "terrain/TerrainMemory.h"

#include <algorithm>
#include <vector>

namespace vireo {

namespace {

PatchIndexList* g_patchIndexLists[kPatchEdgeMaskCount] = {};
// The records live under the terrain label, their index arrays and the triangle lists under this one.
constexpr MemoryLabel kMemLabelPatchIndices = kMemLabelTerrainDynamicArrays;

struct PatchVertex {
    int32_t u, v;
};

// Appends vertex indices without a bounds check, so the buffer must have room for the largest
// list. Its count is in indices, three for each triangle.
class PatchTriangleWriter {
public:
    explicit PatchTriangleWriter(uint32_t* out) : m_out(out) {}
    void add(PatchVertex a, PatchVertex b, PatchVertex c) {
        m_out[m_count++] = index(a);
        m_out[m_count++] = index(b);
        m_out[m_count++] = index(c);
    }
    // A corner triangle, its first two vertices exchanged when the corner's order needs it.
    void addCorner(bool exchange, PatchVertex a, PatchVertex b, PatchVertex c) {
        if (exchange) {
            add(b, a, c);
        } else {
            add(a, b, c);
        }
    }
    int32_t count() const { return m_count; }

private:
    static uint32_t index(PatchVertex p) { return static_cast<uint32_t>(p.u + kPatchVertexSide * p.v); }
    uint32_t* m_out;
    int32_t m_count = 0;
};

PatchVertex patchOffset(PatchVertex c, int32_t du, int32_t dv) {
    return {c.u + du, c.v + dv};
}

// The fans of one stitched edge: six of three triangles, each over two cells of the edge.
void appendPatchEdge(PatchTriangleWriter& out, int32_t edge) {
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t a = 2 + 2 * k;
        const int32_t b = 4 + 2 * k;
        const int32_t m = 3 + 2 * k;
        switch (edge) {
        case kPatchEdgeRow0:
            out.add({a, 1}, {a, 0}, {m, 1});
            out.add({a, 0}, {b, 0}, {m, 1});
            out.add({b, 0}, {b, 1}, {m, 1});
            break;
        case kPatchEdgeRow16:
            out.add({a, 15}, {m, 15}, {a, 16});
            out.add({a, 16}, {m, 15}, {b, 16});
            out.add({b, 16}, {m, 15}, {b, 15});
            break;
        case kPatchEdgeColumn16:
            out.add({16, m - 1}, {15, m}, {15, m - 1});
            out.add({15, m}, {16, m - 1}, {16, m + 1});
            out.add({16, m + 1}, {15, m + 1}, {15, m});
            break;
        default:
            out.add({0, m - 1}, {1, m - 1}, {1, m});
            out.add({1, m}, {0, m + 1}, {0, m - 1});
            out.add({0, m + 1}, {1, m}, {1, m + 1});
            break;
        }
    }
}

// The corner around centre c towards (du, dv), by which of its two edges are stitched.
void appendPatchCorner(PatchTriangleWriter& out, PatchVertex c, int32_t du, int32_t dv, bool rowFull,
                       bool columnFull, bool exchange) {
    if (rowFull && !columnFull) {
        out.addCorner(exchange, c, patchOffset(c, du, dv), patchOffset(c, 0, dv));
        out.addCorner(exchange, patchOffset(c, du, -dv), c, patchOffset(c, 0, -dv));
        out.addCorner(exchange, c, patchOffset(c, du, -dv), patchOffset(c, du, dv));
    } else if (!rowFull && columnFull) {
        out.addCorner(exchange, patchOffset(c, -du, 0), c, patchOffset(c, -du, dv));
        out.addCorner(exchange, c, patchOffset(c, du, dv), patchOffset(c, -du, dv));
        out.addCorner(exchange, patchOffset(c, du, dv), c, patchOffset(c, du, 0));
    } else {
        out.addCorner(exchange, c, patchOffset(c, -du, dv), patchOffset(c, -du, 0));
        out.addCorner(exchange, patchOffset(c, du, -dv), c, patchOffset(c, 0, -dv));
        out.addCorner(exchange, c, patchOffset(c, du, dv), patchOffset(c, -du, dv));
        out.addCorner(exchange, c, patchOffset(c, du, -dv), patchOffset(c, du, dv));
    }
}

void patchIndexCacheCreate() {
    for (PatchIndexList*& list : g_patchIndexLists) {
        if (list == nullptr) {
            list = VIREO_NEW(PatchIndexList, kMemLabelTerrain);
        }
    }
}

// The list's one strip of 16-bit indices; left empty when the converter gives none.
void patchIndexListBuildStrip(int32_t mask, PatchIndexList& list) {
    int32_t triangleCount = 0;
    uint32_t* triangles = buildPatchIndices(mask, triangleCount);
    std::vector<uint32_t> strip;
    // The count passed on is the number of indices, despite the variable's name: 1536 for a patch
    // with four full edges.
    const bool converted =
        triangles != nullptr && convertToSingleStrip(triangles, static_cast<uint32_t>(triangleCount), strip);
    releasePatchTriangleList(triangles);
    if (!converted || strip.empty()) {
        return;
    }
    auto* indices =
        static_cast<uint16_t*>(allocateLabeled(strip.size() * sizeof(uint16_t), alignof(uint16_t),
                                               kMemLabelPatchIndices, kAllocMayFail, __FILE__, __LINE__));
    if (indices == nullptr) {
        return;
    }
    // Every index names one of the 289 vertices.
    std::transform(strip.begin(), strip.end(), indices, [](uint32_t i) { return static_cast<uint16_t>(i); });
    list.indices = indices;
    list.count = static_cast<int32_t>(strip.size());
}

} // namespace

// The caller owns the result and gives it back through releasePatchTriangleList. Null with a count
// of 0 means the allocation failed.
uint32_t* buildPatchIndices(int32_t mask, int32_t& count) {
    count = 0;
    auto* out =
        static_cast<uint32_t*>(allocateLabeled(kPatchMaxIndices * sizeof(uint32_t), alignof(uint32_t),
                                               kMemLabelPatchIndices, kAllocMayFail, __FILE__, __LINE__));
    if (out == nullptr) {
        return nullptr;
    }
    // Four full edges need the most room, 256 cells of 6 indices, or 1536. Each stitched edge
    // lowers the total, down to 1440 with four, so kPatchMaxIndices has to cover the full case.
    PatchTriangleWriter writer(out);
    const bool row0 = (mask & kPatchEdgeRow0) != 0;
    const bool row16 = (mask & kPatchEdgeRow16) != 0;
    const bool column16 = (mask & kPatchEdgeColumn16) != 0;
    const bool column0 = (mask & kPatchEdgeColumn0) != 0;
    int32_t vStart = 0;
    int32_t vEnd = 16;
    int32_t uStart = 0;
    int32_t uEnd = 16;
    // A stitched edge takes its outer line of cells away from the interior, which would otherwise
    // draw over the fans.
    if (!row0) {
        appendPatchEdge(writer, kPatchEdgeRow0);
        vStart = 1;
    }
    if (!row16) {
        appendPatchEdge(writer, kPatchEdgeRow16);
        vEnd = 15;
    }
    if (!column16) {
        appendPatchEdge(writer, kPatchEdgeColumn16);
        uEnd = 15;
    }
    if (!column0) {
        appendPatchEdge(writer, kPatchEdgeColumn0);
        uStart = 1;
    }
    struct Corner {
        PatchVertex centre;
        int32_t du, dv;
        bool rowFull, columnFull, exchange;
    };
    // The exchange flag is set for the two corners where du and dv have opposite signs. Those are
    // mirror images of the other two, and mirroring reverses the turn of a triangle, so swapping
    // two vertices restores it.
    const Corner corners[4] = {{{15, 1}, 1, -1, row0, column16, true},
                               {{15, 15}, 1, 1, row16, column16, false},
                               {{1, 1}, -1, -1, row0, column0, false},
                               {{1, 15}, -1, 1, row16, column0, true}};
    for (const Corner& corner : corners) {
        if (!corner.rowFull || !corner.columnFull) {
            appendPatchCorner(writer, corner.centre, corner.du, corner.dv, corner.rowFull, corner.columnFull,
                              corner.exchange);
        }
    }
    for (int32_t u = uStart; u < uEnd; ++u) {
        for (int32_t v = vStart; v < vEnd; ++v) {
            writer.add({u, v}, {u + 1, v}, {u + 1, v + 1});
            writer.add({u, v}, {u + 1, v + 1}, {u, v + 1});
        }
    }
    count = writer.count();
    return out;
}

// Must use the label that buildPatchIndices allocated with. Null is accepted, so a failed build
// needs no separate path.
void releasePatchTriangleList(uint32_t* list) {
    if (list != nullptr) {
        freeLabeled(list, kMemLabelPatchIndices);
    }
}

void initializePatchIndexCache() {
    patchIndexCacheCreate();
}

// Pointers handed out by getPatchIndices are invalid after this. The slots are set to null, so a
// second call does nothing and a later request creates the records again.
void releasePatchIndexCache() {
    for (PatchIndexList*& list : g_patchIndexLists) {
        if (list != nullptr) {
            if (list->indices != nullptr) {
                freeLabeled(list->indices, kMemLabelPatchIndices);
            }
            VIREO_DELETE(list, kMemLabelTerrain);
            list = nullptr;
        }
    }
}

const uint16_t* getPatchIndices(int32_t mask, int32_t& count) {
    // Held by reference, so that a record made by patchIndexCacheCreate just below is seen through
    // the same slot.
    PatchIndexList*& slot = g_patchIndexLists[mask & (kPatchEdgeMaskCount - 1)];
    if (slot == nullptr) {
        patchIndexCacheCreate();
    }
    PatchIndexList& list = *slot;
    if (list.indices == nullptr && list.count == 0) {
        patchIndexListBuildStrip(mask & (kPatchEdgeMaskCount - 1), list);
    }
    // The pointer stays owned by the cache and must not be freed by the caller. It is null with a
    // count of 0 when the strip could not be built.
    count = list.count;
    return list.indices;
}

} // namespace vireo
