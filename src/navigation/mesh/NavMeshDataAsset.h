#pragma once
// The stored form of a scene's baked navigation mesh: the bytes of one tile set and a list of terrain
// height sources. After load the asset builds its run-time mesh, a query with 2048 search nodes and, when
// the tiles ask for it or sources exist, a height sampler; it answers the four whole queries the agent
// component and scripts make (path, ray, nearest point, nearest edge) and exports its triangles.
//
// The stored bytes are outside input: the tile set is checked whole by the mesh before any of it is used,
// a byte-swapped one is converted (and checked) first, and counts are bounded by the bytes present.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "navigation/mesh/NavMeshSearch.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

namespace vireo {

// A terrain the sampler asks for heights, placed at position.
struct NavHeightSource {
    Vector3 position{0, 0, 0};
    ObjectReference object;
};

// Heights from the detail meshes and the terrain height sources, whichever is nearer to the point raised
// by verticalOffset.
class NavMeshSourceHeightSampler : public NavMeshHeightSampler {
public:
    void init(const DynamicArray<NavHeightSource>* heightSources, float offset) {
        sources = heightSources;
        verticalOffset = offset;
    }
    // kNavSuccess and the height; kNavFailure and point.y when neither the detail mesh nor a source has one.
    NavResultCode sampleHeight(const NavMeshTile* tile, const NavMeshPolygon* polygon, const Vector3& point,
                               float& outHeight) const override;
    bool heightOnDetail(const NavMeshTile* tile, const NavMeshPolygon* polygon, const Vector3& q,
                        float& outHeight) const;
    bool heightFromSources(const Vector3& q, float& outHeight) const;

    const DynamicArray<NavHeightSource>* sources = nullptr;
    float verticalOffset = 0;
};

enum NavPathResultStatus : int32_t {
    kNavPathComplete = 0,
    kNavPathPartial = 1,
    kNavPathInvalid = 2,
};

inline constexpr int kNavPathResultCapacity = 256;

struct NavPathResult {
    uint32_t meshStamp = 0; // the mesh's change counter when the path was made
    int32_t status = kNavPathInvalid;
    NavPolygonRef refs[kNavPathResultCapacity] = {};
    int32_t count = 0;
    Vector3 start{0, 0, 0};
    Vector3 end{0, 0, 0};
};

// The values of a surface hit that found nothing.
inline constexpr float kNavNoHitDistance = 3.4e38f;
inline constexpr Vector3 kNavNoHitPosition{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 kNavNoHitNormal{0.0f, 0.0f, 0.0f};

struct NavSurfaceHit {
    Vector3 position{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    uint32_t mask = 0; // the flags of the polygon involved
    int32_t hit = 0;
};
void resetNavSurfaceHit(NavSurfaceHit& hit);

struct NavMeshTriangles {
    DynamicArray<int32_t> areas;
    DynamicArray<int32_t> indices;
    DynamicArray<Vector3> vertices;
};

inline constexpr int32_t kNavAssetSearchNodes = 2048;
// The sampler looks for heights from this far above the point, per unit of the tiles' agent climb.
inline constexpr float kNavSamplerClimbFactor = 1.0f;

class NavMeshDataAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 194;
    static constexpr char kClassName[] = "NavMeshData";

    NavMeshDataAsset(MemoryLabel label, ObjectCreationMode mode);
    ~NavMeshDataAsset() override;
    int32_t getClassId() const override { return kClassId; }
    static int32_t classId() { return kClassId; }

    // Builds the run-time mesh after load, unless the scene's navigation settings built it already.
    void awake(int32_t mode) override;
    // Builds mesh, query and sampler from tileSetData; an empty tile set builds nothing and reports
    // nothing; a tile set that does not load is reported once and leaves the asset without a mesh.
    void createNavMesh();
    void releaseNavMesh();

    // The polygon count of the path (0 on failure; a NaN or infinite point leaves path untouched).
    int planPath(NavPathResult& path, const Vector3& source, const Vector3& target,
                 const NavCostFilter& filter) const;
    int buildCornerPathOf(const NavPathResult& path, Vector3* outPoints, int maxPoints) const;
    bool castSurfaceRay(NavSurfaceHit& hit, const Vector3& source, const Vector3& target,
                        const NavCostFilter& filter) const;
    bool findNearestSurfacePoint(NavSurfaceHit& hit, const Vector3& source, const NavCostFilter& filter,
                                 float maxDistance) const;
    bool findNearestBoundaryEdge(NavSurfaceHit& hit, const Vector3& source,
                                 const NavCostFilter& filter) const;
    void triangulate(NavMeshTriangles& out) const;

    NavMesh* getNavMesh() const { return navMesh; }
    NavMeshSearch* getQuery() const { return query; }
    NavMeshHeightSampler* getHeightSampler() const { return heightSampler; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 queryExtents{0, 0, 0};
    DynamicArray<uint8_t> tileSetData;
    DynamicArray<NavHeightSource> heightSources;

private:
    void setUpHeightSampler(const NavMeshTileHeader& header);

    NavMesh* navMesh = nullptr;
    NavMeshSearch* query = nullptr;
    NavMeshSourceHeightSampler* heightSampler = nullptr;
};

Object* createNavMeshDataAssetObject(MemoryLabel label, ObjectCreationMode mode);
// Class 194, derived from NamedAsset (registered first when missing).
void registerNavMeshDataAssetClass();

} // namespace vireo
