#pragma once
// Distributes a cooked cloth's edge records (or a soft body's tetrahedron records) over constraint groups,
// level by level. Within one level no two groups share a vertex, so a level's groups can be processed
// independently; each group is held to a budget of 8 units per record and 16 per vertex, and records that
// would touch another group's vertex wait for the next level. A group grows greedily from records near
// it, preferring records whose vertices it already has and, among those, the one that keeps its bounding
// box closest to a cube. Finally the vertices are numbered in simulation order: by their group of the
// first level and their position in it.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/ClothArray.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kClothHierarchyLevelSlots = 32;
// The group budgets: without the builder option, and with it for cloth and for soft bodies.
inline constexpr int32_t kGroupBudget = 960;
inline constexpr int32_t kGroupBudgetClothOption = 560;
inline constexpr int32_t kGroupBudgetSoftBodyOption = 240;
inline constexpr int32_t kGroupRecordCost = 8;
inline constexpr int32_t kGroupVertexCost = 16;

// A box that starts empty (minimum at kCoordinateMax, maximum at its negative).
struct ClothGroupBox {
    Vector3 minimum{kCoordinateMax, kCoordinateMax, kCoordinateMax};
    Vector3 maximum{-kCoordinateMax, -kCoordinateMax, -kCoordinateMax};
    void grow(const Vector3& p);
};

class ClothHierarchyBuilder {
public:
    ClothHierarchyBuilder(uint32_t kind, bool option, const ClothArray<Vector3>* weldedPositions,
                          const ClothArray<ClothEdgeRecord>* records, ClothArray<uint32_t>* vertexMap,
                          ClothArray<uint32_t>* levelStarts, ClothArray<ClothConstraintGroup*>* groups);
    ~ClothHierarchyBuilder() = default;
    ClothHierarchyBuilder(const ClothHierarchyBuilder&) = delete;
    ClothHierarchyBuilder& operator=(const ClothHierarchyBuilder&) = delete;

    // Fills the groups (vertex lists in welded indices), the level starts, the level owner arrays, the
    // group count and the level count. Records left after 32 levels stay in no group.
    void build();
    // Fills the vertex map: welded index to simulation index, a permutation.
    void buildVertexMap();
    void buildVertexRecordLists();
    void scoreCandidate(uint32_t record, int32_t openGroup, const ClothArray<int32_t>& owners,
                        const ClothGroupBox& box, int32_t& bestScore, float& bestMeasure,
                        int32_t& bestRecord) const;

    ClothArray<uint32_t> recordCountPerVertex;
    ClothArray<uint32_t> recordOffsetPerVertex;
    ClothArray<uint32_t> recordsPerVertex;
    uint32_t kind;
    bool option;
    ClothArray<int32_t> levelOwners[kClothHierarchyLevelSlots];
    int32_t groupCount = 0;
    int32_t levelCount = 0;
    const ClothArray<Vector3>* weldedPositions;
    const ClothArray<ClothEdgeRecord>* records;
    ClothArray<uint32_t>* vertexMap;
    ClothArray<uint32_t>* levelStarts;
    ClothArray<ClothConstraintGroup*>* groups;
};

// A vertex's place in the simulation order: its group and its position in the group's list (-1 for none).
struct ClothVertexKey {
    int32_t first;
    int32_t second;
    int32_t vertex;
};
// In-place quicksort of keys [first, last] by (first, second) as signed integers.
void sortVertexKeys(ClothVertexKey* keys, int32_t first, int32_t last);

} // namespace vireo::physicssdk
