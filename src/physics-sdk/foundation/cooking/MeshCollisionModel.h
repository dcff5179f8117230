#pragma once
// The collision model of a triangle mesh: a compact box tree over groups of up to 16 triangles and two
// index tables. The first table maps each leaf of the tree to its triangle range (bits 0-3: count - 1,
// bits 4-31: the first position); the second, when kept, maps positions to triangle indices (without
// it positions are triangle indices, the mesh having been reordered). Cooking writes the model as a KVO
// section (the tree) and an HBM section (the tables); loading reads them back and checks every stored
// count, index and skip before anything uses it.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class BoxTree;
class CompactBoxTree;
class CookingBuffer;
class PhysicsStream;
struct BoxTreeNode;

// The triangles a model is built over and queried against. permute, when set, is offered a new
// triangle order (triangle j becomes old triangle permutation[j]); its false answer means it took care of
// the order itself.
struct MeshView {
    uint32_t triangleCount = 0;
    uint32_t vertexCount = 0;
    uint32_t* triangles = nullptr; // 3 corner indices per triangle
    const Vector3* vertices = nullptr;
    bool (*permute)(uint32_t count, const uint32_t* permutation, void* user) = nullptr;
    void* userData = nullptr;
};

// Flag word of a model: the two tree-variant bits and the no-tree bit.
inline constexpr uint32_t kModelTreeQuantised = 0x1; // bit 0
inline constexpr uint32_t kModelTreeLean = 0x2;      // bit 1
inline constexpr uint32_t kModelNoTree = 0x4;        // bit 2

// Secondary allocator flags of the model's storage.
inline constexpr uint32_t kModelFirstTableFlags = 39;
inline constexpr uint32_t kModelSecondTableFlags = 62;
inline constexpr uint32_t kModelBoxTreeFlags = 24;
inline constexpr uint32_t kModelTreeFlags = 24;
// The largest triangle group of a leaf: the first table keeps count - 1 in four bits.
inline constexpr uint32_t kModelLargestLeafGroup = 16;
inline constexpr uint32_t kModelSectionVersion = 1;

struct TreeBuildSettings {
    const MeshView* mesh = nullptr;
    uint32_t splitRules = 1;
    uint32_t leafLimit = 34;
    float referenceCoordinate = 0.0f;
    int32_t fixedAxis = -1;
    float margin = 0.0f;
    uint8_t variantLean = 1;      // tree variant bit 1
    uint8_t variantQuantised = 1; // tree variant bit 0
    uint8_t keepFirstTree = 0;
    uint8_t reorderTriangles = 0;
};

class MeshCollisionModel {
public:
    MeshCollisionModel() = default;
    virtual ~MeshCollisionModel();
    MeshCollisionModel(const MeshCollisionModel&) = delete;
    MeshCollisionModel& operator=(const MeshCollisionModel&) = delete;

    // The grouped build over s.mesh; false (the model released) when the view is missing or rejected or
    // an allocation fails.
    virtual bool build(const TreeBuildSettings& settings);
    virtual uint32_t memoryUsed() const;
    // Binds the view and builds with default settings and the option as the reorder choice.
    bool buildForMesh(const MeshView* mesh, bool reorderTriangles);

    // Destroys any tree, sets the variant bits and creates the empty tree; false when that fails.
    bool createTree(bool lean, bool quantised);
    bool writeTreeSection(bool swap, CookingBuffer& buffer) const;
    bool readTreeSection(PhysicsStream& stream);
    // KVO then HBM. Reading answers false, with the model released, on any damaged field.
    bool writeModel(bool swap, CookingBuffer& buffer) const;
    bool readModel(PhysicsStream& stream);
    void releaseTree();
    void release();

    void bindMesh(const MeshView* mesh) { m_mesh = mesh; }
    const MeshView* mesh() const { return m_mesh; }
    uint32_t flags() const { return m_flags; }
    const CompactBoxTree* tree() const { return m_tree; }
    const BoxTree* firstBoxTree() const { return m_firstBoxTree; }
    uint32_t firstTableCount() const { return m_firstCount; }
    const uint32_t* firstTable() const { return m_firstTable; }
    uint32_t secondTableCount() const { return m_secondCount; }
    const uint32_t* secondTable() const { return m_secondTable; }
    // One past the largest triangle index the tables can name; a mesh queried through the model must
    // have at least this many triangles.
    uint32_t triangleLimit() const { return m_triangleLimit; }

protected:
    bool readTables(PhysicsStream& stream, bool swap);
    bool buildGroupedTree(BoxTree* first, uint32_t leafCount, const TreeBuildSettings& settings);
    bool keepTriangleOrder(const BoxTree* first, const TreeBuildSettings& settings);
    bool renumberLeaves(BoxTree& second);
    bool checkTables();
    void freeTables();

    const MeshView* m_mesh = nullptr;
    uint32_t m_flags = 0;
    BoxTree* m_firstBoxTree = nullptr;
    CompactBoxTree* m_tree = nullptr;
    uint32_t m_firstCount = 0;
    uint32_t* m_firstTable = nullptr;
    uint32_t m_secondCount = 0;
    uint32_t* m_secondTable = nullptr;
    uint32_t m_triangleLimit = 0;
};

// A model without tables: the compact tree is built over single triangles (split rules must be 1).
class PlainMeshCollisionModel final : public MeshCollisionModel {
public:
    bool build(const TreeBuildSettings& settings) override;
    uint32_t memoryUsed() const override;
};

// The closest-point query that binds a model: in this form it binds the model's mesh and answers false
// without computing anything, leaving closestTriangle as it was.
class ClosestPointCollider {
public:
    virtual ~ClosestPointCollider() = default;
    bool collide(void* result, const Vector3& point, const MeshCollisionModel* model, const void* unused,
                 void* cache);

    const MeshView* mesh = nullptr;
    uint32_t closestTriangle = 0xFFFFFFFFu;
};

// All four members of the view are set.
bool isValidTreeSource(const MeshView* mesh);
// Triangles with two equal corner indices.
uint32_t countDegenerateTriangles(uint32_t count, const uint32_t* triangles);
// Triangle j becomes old triangle permutation[j]; see MeshView::permute. False for a count of 0, no
// permutation or a count other than the mesh's.
bool applyTrianglePermutation(const MeshView* mesh, uint32_t count, const uint32_t* permutation);

} // namespace vireo::physicssdk
