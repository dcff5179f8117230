#pragma once
// The index lists of a terrain patch: 17 x 17 vertices (vertex (u, v) is u + 17 v), each of the four edges
// either at full resolution or stitched to a neighbour drawn one level coarser, so that no crack opens
// along the shared edge. The edge mask has a bit per edge (set: full resolution): 1 row 0, 2 row 16,
// 4 column 16, 8 column 0 — with the patch vertices' numbering the -x, +x, +z and -z sides.
//
// The sixteen lists are built once each, on first use, as triangle lists (three indices a triangle,
// counter-clockwise seen from above when u points right and v up), turned into one triangle strip each and
// kept as 16-bit indices in a process-wide cache until releasePatchIndexCache: the device draws the strips
// as they are.

#include <cstdint>

namespace vireo {

inline constexpr int32_t kPatchEdgeRow0 = 1;
inline constexpr int32_t kPatchEdgeRow16 = 2;
inline constexpr int32_t kPatchEdgeColumn16 = 4;
inline constexpr int32_t kPatchEdgeColumn0 = 8;
inline constexpr int32_t kPatchEdgeMaskCount = 16;
// The most indices one patch can take: 512 triangles.
inline constexpr int32_t kPatchMaxIndices = 1734;
inline constexpr int32_t kPatchVertexSide = 17;
inline constexpr int32_t kPatchVertexCount = 289;

struct PatchIndexList {
    int32_t count = 0;
    uint16_t* indices = nullptr;
};

void initializePatchIndexCache();
void releasePatchIndexCache();
// The cached triangle strip of mask & 15 (built on first use; the cache is made when it does not exist
// yet). A list the strip converter could not make one strip of stays empty (count 0).
const uint16_t* getPatchIndices(int32_t mask, int32_t& count);
// A new triangle list of mask (room for kPatchMaxIndices indices) and its index count in count; the caller
// frees it with releasePatchTriangleList. Null, count 0, when there is no memory.
uint32_t* buildPatchIndices(int32_t mask, int32_t& count);
void releasePatchTriangleList(uint32_t* list);

} // namespace vireo
