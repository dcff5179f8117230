#pragma once
// The cooked form of a cloth (triangles) or soft body (tetrahedra): the source geometry, per-vertex masses
// and flags, the map from source vertices to simulation vertices, the constraint groups of the
// hierarchical solver arranged by level, and the level constraints. Cooking fills it from a
// ClothMeshDescription and saves it as a CLTH chunk; the SDK's cloth objects load it back.
//
// A CLTH chunk is outside data: load bounds every count by the bytes left, checks every index against the
// array it names and every float for being finite, and refuses anything else (code 4, the mesh reset).

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/ClothArray.h"
#include "physics-sdk/foundation/cooking/ClothLevelData.h"
#include "physics-sdk/foundation/cooking/ClothMeshDescription.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;

// The version save writes, and the oldest load accepts (it carries no level section).
inline constexpr uint32_t kClothChunkVersion = 4;
inline constexpr uint32_t kClothOldestChunkVersion = 3;
inline constexpr uint32_t kClothLevelSectionVersion = 4;
inline constexpr int32_t kClothTagGroup = 292;
inline constexpr int32_t kClothMaxLevelCount = 10;

// ClothConstraintGroup::flags.
inline constexpr uint32_t kClothGroupFirstBuiltLevel = 1; // of the level built first (stored last)
inline constexpr uint32_t kClothGroupConsecutive = 2;     // its vertex indices are consecutive

// The 16-bit value of an unused slot and of an absent corner.
inline constexpr uint16_t kClothRecordNoSlot = 0xFFFF;

struct ClothTriangleRecordBody {
    uint16_t unusedSlots[2]; // kClothRecordNoSlot
    float values[3];         // rest length, opposite distance, fold angle
};
struct ClothTetrahedronRecordBody {
    float volumeTerm;
    uint16_t pairLengths[6]; // the upper 16 bits of each signed pair length
};

// One record of a constraint group: corners are positions in the group's vertex list.
struct ClothConstraintRecord {
    uint16_t corners[4];
    union {
        ClothTriangleRecordBody triangle;
        ClothTetrahedronRecordBody tetrahedron;
    } body;
    uint16_t extra;
};

struct ClothConstraintGroup {
    uint32_t flags = 0;
    ClothArray<uint32_t> vertices; // simulation vertex indices
    ClothArray<ClothConstraintRecord> records;
};

// A cooking-only record per distinct edge (triangles) or per tetrahedron; 64 bytes.
struct ClothEdgeRecord {
    int32_t corners[4]; // ends and opposite vertices, or the tetrahedron's corners; -1 absent
    int32_t unused[2];  // -1 for a triangle edge
    uint32_t word24;    // 0
    uint32_t word28;    // 0; its low 16 bits become a constraint record's extra value
    float values[7];    // rest length, opposite distance, fold angle; or six pair lengths and the volume
    uint32_t word60;    // 0
};
static_assert(sizeof(ClothEdgeRecord) == 64, "edge records are read at a 64-byte stride");

class ClothMeshData {
public:
    ClothMeshData() = default;
    virtual ~ClothMeshData();
    ClothMeshData(const ClothMeshData&) = delete;
    ClothMeshData& operator=(const ClothMeshData&) = delete;

    // Resets the mesh and reads one CLTH chunk. False on another magic or tag (nothing reported, the mesh
    // untouched) or refused data (code 4, the mesh and its levels reset).
    virtual bool load(PhysicsStream& stream);
    // Writes a CLTH chunk of kClothChunkVersion; false for a kind other than triangles or tetrahedra.
    virtual bool save(PhysicsStream& stream, bool swap) const;
    // A description whose pointers point into the mesh's arrays. True.
    virtual bool describe(ClothMeshDescription& out) const;
    // Empties the arrays (capacity kept) and frees the groups; kind and owner words 0. Leaves weldRemap,
    // flags, weldTolerance, levelCount and levelData.
    virtual void reset();
    // Builds the mesh from a description; false (the mesh reset) for a refused description or an empty
    // import.
    bool cook(const ClothMeshDescription& description);

    // The cooking steps, in order.
    bool importTriangles(const ClothMeshDescription& description);
    bool importTetrahedra(const ClothMeshDescription& description);
    void weldVertices(bool weld, float tolerance);
    void buildTriangleEdges();
    void buildTetrahedronEdges();
    // In-place quicksort of vertex indices [first, last] by the x of their positions.
    void sortVertexIndicesByX(uint32_t* indices, int32_t first, int32_t last) const;

    uint32_t getOwnerWord1() const { return ownerWord1; }
    void setOwnerWord1(uint32_t value) { ownerWord1 = value; }
    uint32_t getOwnerWord2() const { return ownerWord2; }
    void setOwnerWord2(uint32_t value) { ownerWord2 = value; }
    uint32_t getKind() const { return kind; }

    ClothArray<Vector3> positions;
    ClothArray<float> masses;
    ClothArray<uint32_t> vertexFlags;
    ClothArray<uint32_t> indices;
    ClothArray<uint32_t> vertexMap;
    ClothArray<uint32_t> levelStarts;
    ClothArray<ClothConstraintGroup*> groups;
    ClothLevelData levelData;
    ClothArray<uint32_t> weldRemap;
    ClothArray<Vector3> weldedPositions;
    ClothArray<ClothEdgeRecord> edges;
    uint32_t ownerWord1 = 0;
    uint32_t ownerWord2 = 0;
    uint32_t kind = 0;
    uint32_t flags = 0;
    float weldTolerance = 0.0f;
    uint32_t levelCount = 0;

private:
    void freeGroups();
    bool loadBody(PhysicsStream& stream, bool swap, uint32_t version);
    bool loadGroups(PhysicsStream& stream, bool swap);
    bool loadedIndicesSound() const;
    bool saveGroups(PhysicsStream& stream, bool swap) const;
    void reverseLevels();
    bool cookSteps(const ClothMeshDescription& description);
};

// A group with empty arrays from the SDK allocator (tag 292), or null; freed by clothFreeGroup.
ClothConstraintGroup* clothCreateGroup();
void clothFreeGroup(ClothConstraintGroup* group);

} // namespace vireo::physicssdk
