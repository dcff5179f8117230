#pragma once
// The triangle mesh shape (kind 6): a shape over shared, cooked triangle mesh data (TriangleMesh, not owned
// and not released by the shape). Beyond the operations every kind has (SimpleShapes.h) it gives a
// triangle with its edge information, the triangles under a box, and the raycast that names both the
// stored triangle and the user's face (the mesh's remap table).
//
// The mesh's geometry object, as the pair dispatch reads it, is the shape's MeshDispatchData. The mesh has
// no low-level instance of its own: its pairs take the SDK's contact routines (MeshContacts.h).
//
// Mesh pages: a mesh cooked in pages, in a scene of a non-zero simulation kind and on no body, has one
// MeshPage per page (the shape is the linked shape of LinkedPairs.h). Each page gets a broad-phase element
// from the scene's page factory (between rebuildPages and releasePages; a trigger shape has none) and,
// while mapped, a low-level instance: a collision object of the mesh's low-level geometry (low-level kind
// 7, made when the first page is mapped) at the shape's pose. In automatic paging (kMeshPagingAutomatic)
// the pages' use counts map and unmap them; otherwise mapPage and unmapPage act at once.

#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"
#include "physics-sdk/scenecore/LinkedPairs.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/simulation/SimpleShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsTriangleMesh;
class TriangleMesh;
class TriangleMeshData;

// meshFlags bits (the first also a heightfield's): build the vertex normals at creation and interpolate
// contact and hit normals from them; cast rays against both faces of every triangle.
inline constexpr uint32_t kSurfaceSmoothNormals = 0x1;
inline constexpr uint32_t kSurfaceDoubleSided = 0x2;

// getTriangle's edge flags: the edge is an active edge (one bit per edge slot), and an active edge without
// a neighbour triangle across it.
inline constexpr uint32_t kTriangleEdgeActive0 = 0x1;
inline constexpr uint32_t kTriangleEdgeActive1 = 0x2;
inline constexpr uint32_t kTriangleEdgeActive2 = 0x4;
inline constexpr uint32_t kTriangleEdgeOpen0 = 0x10;
inline constexpr uint32_t kTriangleEdgeOpen1 = 0x20;
inline constexpr uint32_t kTriangleEdgeOpen2 = 0x40;

// overlapBoxTriangles flags: the box is in world space; only the first triangle is wanted.
inline constexpr uint32_t kBoxTrianglesWorldSpace = 0x1;
inline constexpr uint32_t kBoxTrianglesFirstOnly = 0x2;

// Debug-drawing colours of the mesh.
inline constexpr uint32_t kMeshColourOutline = 0xFFFF0000u;
inline constexpr uint32_t kMeshColourPagedOutline = 0xFFFF00FFu; // a mesh cooked in pages
inline constexpr uint32_t kMeshColourActiveEdge = 0xFFFF0000u;
inline constexpr uint32_t kMeshColourVertexNormal = 0x2266AAu;
inline constexpr uint32_t kMeshColourFaceNormal = 0xAA6622u;

// What overlapBoxTriangles hands its triangle indices to.
class MeshTriangleReport {
public:
    virtual ~MeshTriangleReport() = default;
    virtual void reportTriangles(uint32_t count, const uint32_t* indices) = 0;
};

// rebuildPages remembers the pages' mapped bytes on the stack while twice the page count stays within this
// many (and the stack buffer's kMeshPageStackPages), else in a buffer of the physics allocator.
extern uint32_t g_meshPageRebuildStackLimit;
inline constexpr uint32_t kMeshPageStackPages = 256;
// Memory tag of rebuildPages' heap buffer.
inline constexpr int32_t kPhysicsTagMeshPageRebuild = 116;

class TriangleMeshShape final : public SimulationShape, public LinkedShape {
public:
    // Takes the record's meshFlags and meshPagingMode, then setMesh with its triangleMesh; builds the
    // mesh's vertex normals when kSurfaceSmoothNormals asks for them.
    TriangleMeshShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index);
    // The pages go (their instances and elements) and the shape leaves the deferred-unmap list.
    ~TriangleMeshShape() override;
    uint32_t getKind() const override { return kShapeTriangleMesh; }
    const void* getGeometry() const override { return &dispatchData; }
    // A mesh with triangles and a collision model.
    bool isValid() const override;

    // Stores the mesh and sizes the pages: the mesh's page count, none when the scene's simulation kind is
    // 0 or the shape is on a body (pages made before go first). A mesh without pages, of the format of a
    // mesh cooked without them, in a scene of simulation kind 1 is reported (warning 206).
    void setMesh(TriangleMesh* value);
    TriangleMesh* getMeshData() const { return mesh; }
    // The mesh as its user made it (the shared object the SDK root made around it; null without one).
    PhysicsTriangleMesh* getMesh() const;
    const TriangleMeshData& meshData() const;
    uint32_t getMeshFlags() const { return meshFlags; }
    const TriangleMeshData* getTriangleMeshData() const override {
        return mesh != nullptr ? &meshData() : nullptr;
    }
    uint32_t getSurfaceFlags() const override { return meshFlags; }
    uint32_t getPagingMode() const { return pagingMode; }
    // The mesh as the low-level convex-mesh kernel reads it (hulls against a mesh without a height axis),
    // checked once at creation; null when the mesh lacks what the kernel needs (its group and polygon ids).
    const TriangleMeshGeometry* convexKernelGeometry() const {
        return m_convexKernelReady ? &m_convexKernelGeometry : nullptr;
    }
    // The user's face of a stored triangle: remap[triangle] when the mesh has a remap table.
    uint32_t userTriangleIndex(uint32_t triangle) const;
    // The triangle's material: the mesh's per-triangle material when it has a table, else the shape's.
    uint16_t triangleMaterial(uint32_t triangle) const;
    // The stored triangle's corners in world space.
    void worldTriangle(uint32_t triangle, Vector3 (&out)[3]);

    // The triangle's corners through the transform worldSpace and useRotation choose (none, the rotation
    // only, the translation only, or the whole global pose); with edgeNormals or edgeFlags, the edge
    // information of its adjacency entries. Answers 0.
    uint32_t getTriangle(uint32_t triangle, Vector3 (&vertices)[3], Vector3* edgeNormals, uint32_t* edgeFlags,
                         bool worldSpace, bool useRotation);
    // The triangles the box touches go to the report's reportTriangles; true when any were found.
    bool overlapBoxTriangles(const OrientedBox& box, uint32_t flags, MeshTriangleReport& report);

    // ---- pages ----
    uint32_t getPageCount() const { return partCount(); }
    // Maps the page (manual paging) or sets the user's request on it (automatic paging, which maps it);
    // whether it is mapped. False, nothing changed, for an index past the pages.
    bool mapPage(uint32_t index);
    // Unmaps the page (manual paging) or withdraws the user's request (automatic paging: the use count
    // decides). Nothing for an index past the pages.
    void unmapPage(uint32_t index);
    bool isPageMapped(uint32_t index) const { return index < partCount() && part(index).mapped != 0; }
    // Unmaps every page waiting for it that is not in use again; the shape is no longer scheduled.
    void processDeferredUnmaps() override;
    // With page elements made: every page unmapped, the elements back to the scene's page factory.
    void releasePages();
    // With pages: releasePages, then (unless the shape has trigger bits) a new element for every page and
    // the pages that were mapped mapped again.
    void rebuildPages();
    // Becoming a trigger drops the page elements, ceasing to be one makes them again (with pages only).
    void onTriggerChange(bool becameTrigger);
    bool hasPageElements() const { return pagesCreated != 0; }
    // The low-level geometry the page instances are made of (0 until the first page is mapped).
    LowLevelHandle pageGeometry() const { return lowLevelObjectA; }

    // ---- the shape operations ----
    void computeLocalBounds(MinMaxBox& out) const override;
    void computeLocalSphere(BoundingSphere& out) const override;
    void computeWorldSphere(BoundingSphere& out) override;
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                 bool firstHit) override;
    bool overlapSphere(const BoundingSphere& sphere) override;
    bool overlapOrientedBox(const OrientedBox& box) override;
    bool overlapCapsule(const simulation::CapsuleVolume& capsule) override;
    // The fetched-mesh sweeps (MeshSweeps.h) over the collision model the mesh references, at the shape's
    // world pose, with the calling thread's narrow-phase context of the scene; each triangle through
    // worldTriangle, faceIndex through the remap table.
    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) override;

    // The base's pose and bounds upkeep, then every page's instance and element follows.
    void updateLowLevelPose() override;
    void onPoseChanged() override;
    void prepareForBroadPhase() override { rebuildPages(); }
    void onRelease(uint32_t reason) override;
    void setTriggersActive(uint32_t active) override { onTriggerChange(active != 0); }
    // Maps the page at once: clears its pending unmap; a page not yet mapped gets its instance.
    void preparePart(uint32_t index) override { mapPageNow(index); }

    TriangleMesh* mesh = nullptr;
    uint32_t meshFlags;
    MeshDispatchData dispatchData;
    // Set while page elements exist.
    uint8_t pagesCreated = 0;

protected:
    void drawKind(DebugRenderer& renderer, float scale) override;

private:
    void mapPageNow(uint32_t index);
    void unmapPageNow(uint32_t index);
    // The page's local box moved by the global pose.
    void pageWorldBox(uint32_t index, MinMaxBox& out);
    // The low-level geometry of the page instances, made on first use; false when it cannot be made.
    bool ensurePageGeometry();
    void makePageElements();
    void reportMeshWithoutPages() const;

    TriangleMeshGeometry m_convexKernelGeometry;
    bool m_convexKernelReady = false;
};

} // namespace vireo::physicssdk
