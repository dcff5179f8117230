#pragma once
// The records through which a visibility query is described and answered: QueryView (where the camera is
// and what it sees), CullingView (the form of the camera the traversal, the rasterizer and the box tests
// read: planes with sign masks, matrix rows and columns, the frustum box, the pixel rectangle of the query
// part), DepthTarget (the view and the 128 x 128 visible-depth map a finished query leaves for later box
// tests) and VisibilityResultSet (the lists and depth targets of one query). Every record is a caller-owned
// buffer used at its address rounded up to its alignment (16 bytes for DepthTarget).

#include <cstdint>

namespace vireo {

struct ResultList;

inline constexpr int32_t kMaxQueryViewClipPlanes = 16;
inline constexpr int32_t kCullingViewPlaneSlots = 22;
inline constexpr int32_t kDepthGridSize = 128;
inline constexpr int32_t kDepthGridPixels = kDepthGridSize * kDepthGridSize;
inline constexpr int32_t kTilingBlockPixels = 16;
inline constexpr size_t kDepthTargetBlockBytes = 67584;
// Depth -w..w becomes 0..w: row 2 := (row 2 + row 3) times this.
inline constexpr float kClipDepthRemapFactor = 0.5f;
// Below this determinant a clip matrix counts as mirrored.
inline constexpr float kMirrorDeterminantLimit = 0.0f;
// The far distance of a view without a usable far plane.
inline constexpr float kNoFarDistance = 3.0e38f;
// The frustum box of a view without a usable far plane (or with a box margin): it holds every point.
inline constexpr float kUnboundedFrustumBound = 3.0e38f;
// P[2][3] of the frustum form's projection: -1 gives depth 0 at the near plane, 1 at the far plane.
inline constexpr float kFrustumDepthSign = -1.0f;

struct QueryView {
    float clipMatrix[16];
    float clipPlanes[kMaxQueryViewClipPlanes][4];
    float cameraPosition[3];
    int32_t clipPlaneCount;
    int32_t depthConvention;
    float frustumViewMatrix[16];
    // left, right, top, bottom, near, far.
    float frustumExtents[6];
    uint32_t unused;
    int32_t frustumLayout;
    uint8_t frustumForm;

    // Resets the record at the rounded handle; null stays null.
    static QueryView* init(void* handle);
    void reset();
    // layout 0: the matrix is column-major (the engine's Matrix4x4) and is transposed; depth convention 1:
    // the matrix maps depth to -w..w and is converted to 0..w.
    static void setCamera(void* handle, const float* matrix, const float* position, int32_t depthConvention,
                          int32_t layout);
    // Copies up to kMaxQueryViewClipPlanes planes; more are refused with a report and the first 16 kept;
    // n of 0 or less stores no planes.
    static void setClipPlanes(void* handle, const float* planes, int32_t n);
    void resolveFrustumForm();
};

struct CullingView {
    float clipMatrix[16];
    // near, far, right, left, top, bottom, then the extra planes.
    float planes[kCullingViewPlaneSlots][4];
    float compactPlanes[kCullingViewPlaneSlots][4];
    uint32_t signMasks[kCullingViewPlaneSlots][4];
    float rows[4][4];
    float columns[4][4];
    float cameraPosition[3];
    int32_t planeCount;
    int32_t depthConvention;
    uint8_t mirrored;
    float boxInflation[4];
    uint8_t inflated;
    int32_t planeIndices[kCullingViewPlaneSlots];
    float frustumBoxMin[4];
    float frustumBoxMax[4];
    float cameraPlane[4];
    float farDistance;
    uint8_t farValid;
    int32_t rect[4];
    int32_t rectStart[4];
    int32_t rectEnd[4];

    void reset();
    void build(const QueryView& view, float margin, int32_t part, int32_t partCount);
    void derive(QueryView& view, float margin, int32_t part, int32_t partCount);
    void setRectangle(const int32_t* rectangle);
    void copyFrom(const CullingView& source);
    // Corner i: near (i < 4) or far plane, right/left by bit 1, top/bottom by bit 0.
    void corner(int32_t i, float* out) const;
};

// The pixel rectangle of part f of g (the grid seen as 8 x 8 blocks of 16 x 16 pixels).
void cullingViewPartRectangle(int32_t part, int32_t partCount, int32_t* rectangle);

struct DepthTarget {
    CullingView view;
    float* depth;
    uint8_t filled;
    alignas(16) float grid[kDepthGridPixels];

    static DepthTarget* init(void* handle);
};
static_assert(sizeof(DepthTarget) + 15 <= kDepthTargetBlockBytes, "a depth target fits its block");

DepthTarget* depthTargetAt(const void* handle);
// The index of pixel (x, y) in a depth grid of 4 x 4 tiles.
inline int32_t depthGridIndex(int32_t x, int32_t y) {
    return (y >> 2) * 512 + (x >> 2) * 16 + (y & 3) * 4 + (x & 3);
}

struct VisibilityResultSet {
    ResultList* visibleList;
    ResultList* areaList;
    DepthTarget* depthTarget;
    ResultList* filterList;
    DepthTarget* inputDepthTarget;

    static VisibilityResultSet* init(void* handle, void* visibleList, void* depthTarget);
    static void setObjectList(void* handle, void* list);
    static ResultList* objectList(const void* handle);
    static DepthTarget* depthTargetOf(const void* handle);
};

VisibilityResultSet* resultSetAt(const void* handle);

} // namespace vireo
