/*
 * Turns the camera a caller describes into the planes, matrix rows and pixel rectangle that
 * culling tests read. Setters fill a QueryView in a caller's buffer; CullingView::build copies it,
 * and derive computes the matrix-based values before calling setRectangle, which narrows the side
 * planes to one part of the pixel grid. That order matters, because setRectangle reads the rows,
 * near and far planes, plane count and flags that derive stores. The clip matrix is row-major once
 * stored, and a plane (a, b, c, d) keeps the points where ax + by + cz + d is at least 0.
 */
#include "culling/QueryView.h"

#include "core/log/Log.h"
#include "culling/QueryContext.h"
#include "culling/VisibilityMath.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

void viewIdentity(float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

float viewDot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The point where three planes meet.
void viewIntersectPlanes(const float* a, const float* b, const float* c, float* out) {
    // Cramer's rule: with x for the cross product, the point is -(da (b x c) + db (c x a) + dc (a
    // x b)) over a . (b x c). Planes x = 1, y = 2 and z = 3, stored with d of -1, -2 and -3, give
    // (1, 2, 3). The normals may have any length, but no two may be parallel, or the denominator
    // is 0.
    float bc[3], ca[3], ab[3];
    bc[0] = b[1] * c[2] - b[2] * c[1];
    bc[1] = b[2] * c[0] - b[0] * c[2];
    bc[2] = b[0] * c[1] - b[1] * c[0];
    ca[0] = c[1] * a[2] - c[2] * a[1];
    ca[1] = c[2] * a[0] - c[0] * a[2];
    ca[2] = c[0] * a[1] - c[1] * a[0];
    ab[0] = a[1] * b[2] - a[2] * b[1];
    ab[1] = a[2] * b[0] - a[0] * b[2];
    ab[2] = a[0] * b[1] - a[1] * b[0];
    const float denominator = viewDot3(a, bc);
    for (int i = 0; i < 3; ++i) {
        out[i] = -(a[3] * bc[i] + b[3] * ca[i] + c[3] * ab[i]) / denominator;
    }
}

} // namespace

// ---- QueryView ----

QueryView* QueryView::init(void* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    // The record starts at the rounded address, so the buffer needs up to alignof(QueryView) - 1
    // spare bytes. The setters round the same handle again and reach the same record.
    QueryView* view = visibilityAlignHandle<QueryView>(handle, alignof(QueryView));
    view->reset();
    return view;
}

void QueryView::reset() {
    viewIdentity(clipMatrix);
    std::memset(clipPlanes, 0, sizeof(clipPlanes));
    std::memset(cameraPosition, 0, sizeof(cameraPosition));
    clipPlaneCount = 0;
    depthConvention = 0;
    viewIdentity(frustumViewMatrix);
    std::memset(frustumExtents, 0, sizeof(frustumExtents));
    unused = 0;
    frustumLayout = 0;
    frustumForm = 0;
}

void QueryView::setCamera(void* handle, const float* matrix, const float* position, int32_t convention,
                          int32_t layout) {
    QueryView* view = visibilityAlignHandle<QueryView>(handle, alignof(QueryView));
    std::memcpy(view->clipMatrix, matrix, sizeof(view->clipMatrix));
    if (layout == 0) {
        transposeMatrixInPlace(view->clipMatrix);
    }
    // Rows 2 and 3 sit at indices 8 to 11 and 12 to 15 only after the transpose above, so this has
    // to come second. A depth of -w becomes 0 and a depth of w stays w, the range from which
    // derive takes its near and far planes.
    if (convention == 1) {
        for (int c = 0; c < 4; ++c) {
            view->clipMatrix[8 + c] =
                (view->clipMatrix[8 + c] + view->clipMatrix[12 + c]) * kClipDepthRemapFactor;
        }
    }
    std::memcpy(view->cameraPosition, position, sizeof(view->cameraPosition));
    // Marks the matrix as final; with a nonzero form resolveFrustumForm would overwrite it.
    view->frustumForm = 0;
    view->depthConvention = convention;
}

void QueryView::setClipPlanes(void* handle, const float* planes, int32_t n) {
    QueryView* view = visibilityAlignHandle<QueryView>(handle, alignof(QueryView));
    // Returns before planes is read, so planes may be null when n is 0 or less.
    if (n <= 0) {
        view->clipPlaneCount = 0;
        return;
    }
    if (n > kMaxQueryViewClipPlanes) {
        VIREO_REPORT_ERROR("A visibility query view takes at most 16 clip planes; the first 16 are kept");
        n = kMaxQueryViewClipPlanes;
    }
    std::memcpy(view->clipPlanes, planes, static_cast<size_t>(n) * 4 * sizeof(float));
    view->clipPlaneCount = n;
}

// Replaces clipMatrix and cameraPosition with values computed from the view matrix and the frustum
// extents. Left must differ from right, top from bottom and near from far, since each difference
// is a divisor.
void QueryView::resolveFrustumForm() {
    if (frustumForm == 0) {
        return;
    }
    float v[16];
    std::memcpy(v, frustumViewMatrix, sizeof(v));
    if (frustumLayout == 0) {
        transposeMatrixInPlace(v);
    }
    const float left = frustumExtents[0], right = frustumExtents[1], top = frustumExtents[2];
    const float bottom = frustumExtents[3], nearPlane = frustumExtents[4], farPlane = frustumExtents[5];
    float p[16] = {};
    p[0] = 2.0f * nearPlane / (right - left);
    p[2] = (right + left) / (right - left);
    p[5] = 2.0f * nearPlane / (top - bottom);
    p[6] = (bottom + top) / (top - bottom);
    // With near 1 and far 5 these two terms are 1.25 and -1.25. View depth 1 gives 0; view depth 5
    // gives 5, and p[14] puts 5 in w as well, so the quotient is 1.
    p[10] = farPlane / (farPlane - nearPlane);
    p[11] = nearPlane * kFrustumDepthSign * farPlane / (farPlane - nearPlane);
    p[14] = 1.0f;
    multiplyMatrixInto(clipMatrix, v, p);
    float inverse[16];
    invertMatrixCofactor(inverse, v);
    // The camera is the origin of view space, so its world position is the translation column of
    // the inverse view matrix.
    cameraPosition[0] = inverse[3];
    cameraPosition[1] = inverse[7];
    cameraPosition[2] = inverse[11];
}

// ---- CullingView ----

void CullingView::reset() {
    std::memset(this, 0, sizeof(*this));
    viewIdentity(clipMatrix);
}

void CullingView::build(const QueryView& view, float margin, int32_t part, int32_t partCount) {
    reset();
    // derive can write to the QueryView it is given, so the const input is copied first.
    QueryView copy = view;
    derive(copy, margin, part, partCount);
}

void CullingView::derive(QueryView& view, float margin, int32_t part, int32_t partCount) {
    view.resolveFrustumForm();
    inflated = margin != 0.0f ? 1 : 0;
    boxInflation[0] = boxInflation[1] = boxInflation[2] = margin;
    boxInflation[3] = 0.0f;
    depthConvention = view.depthConvention;
    std::memcpy(cameraPosition, view.cameraPosition, sizeof(cameraPosition));
    std::memcpy(clipMatrix, view.clipMatrix, sizeof(clipMatrix));
    mirrored = matrixDeterminant4x4(clipMatrix) < kMirrorDeterminantLimit ? 1 : 0;
    const int32_t extra =
        view.clipPlaneCount < 0
            ? 0
            : (view.clipPlaneCount > kMaxQueryViewClipPlanes ? kMaxQueryViewClipPlanes : view.clipPlaneCount);
    planeCount = extra + 6;
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 4; ++c) {
            columns[i][c] = clipMatrix[c * 4 + i];
            rows[i][c] = clipMatrix[i * 4 + c];
        }
    }
    float* nearPlane = planes[0];
    float* farPlane = planes[1];
    for (int c = 0; c < 4; ++c) {
        // With depth in 0..w, a visible point has z >= 0 and w - z >= 0, which makes the planes
        // row 2, and row 3 minus row 2.
        nearPlane[c] = rows[2][c];
        farPlane[c] = rows[3][c] - rows[2][c];
    }
    const float nearLength = std::sqrt(viewDot3(nearPlane, nearPlane));
    for (int c = 0; c < 4; ++c) {
        nearPlane[c] /= nearLength;
    }
    const float farLength = std::sqrt(viewDot3(farPlane, farPlane));
    // The far plane is usable only if its normal is nonzero and points against the near normal. An
    // infinite projection leaves a zero normal here.
    farValid = (farLength > 0.0f && viewDot3(farPlane, nearPlane) < 0.0f) ? 1 : 0;
    farDistance = kNoFarDistance;
    if (farValid != 0) {
        for (int c = 0; c < 4; ++c) {
            farPlane[c] /= farLength;
        }
        // For opposite unit normals the two offsets add up to the gap between the planes: near 1
        // and far 5 give -1 and 5, so 4.
        farDistance = std::fabs(farPlane[3] + nearPlane[3]);
    }
    cameraPlane[0] = nearPlane[0];
    cameraPlane[1] = nearPlane[1];
    cameraPlane[2] = nearPlane[2];
    cameraPlane[3] = -viewDot3(nearPlane, cameraPosition);
    std::memcpy(planes[6], view.clipPlanes, static_cast<size_t>(extra) * 4 * sizeof(float));
    int32_t rectangle[4];
    cullingViewPartRectangle(part, partCount, rectangle);
    setRectangle(rectangle);
}

// Looks for the grid of nx columns and ny rows with the fewest unused slots, stopping at an exact
// fit. The largest grid tried is 8 x 8, so partCount has to be 1 to 64, and part runs from 0 to
// partCount - 1. Three parts give 3 x 1; five give 3 x 2 with one slot over.
void cullingViewPartRectangle(int32_t part, int32_t partCount, int32_t* rectangle) {
    int32_t nx = 1, ny = 1, best = partCount * partCount;
    bool found = false;
    for (int32_t i = 1; i <= 8 && !found; ++i) {
        for (int32_t u = i - 2; u <= i && !found; ++u) {
            const int32_t waste = i * u - partCount;
            if (waste >= 0 && waste < best) {
                nx = i;
                ny = u;
                best = waste;
                found = waste == 0;
            }
        }
    }
    const int32_t xi = part / ny, yi = part % ny;
    int32_t xe = xi + 1;
    // Parts fill the grid column by column, so unused slots end the last column, and the part to
    // their left widens to cover one. Of five parts, part 3 has 3 + 2 = 5, which is at least 5 and
    // below 6, so it spans columns 1 and 2.
    if (part + ny >= partCount && part + ny < nx * ny) {
        xe = xi + 2;
    }
    const int32_t qx = 8 / nx, rx = 8 % nx, qy = 8 / ny, ry = 8 % ny;
    // The first r columns or rows are one block larger: three columns start at blocks 0, 3 and 6
    // and end at 8.
    auto blockStart = [](int32_t k, int32_t q, int32_t r) { return k * q + (r < k ? r : k); };
    rectangle[0] = kTilingBlockPixels * blockStart(xi, qx, rx);
    rectangle[1] = kTilingBlockPixels * blockStart(yi, qy, ry);
    rectangle[2] = kTilingBlockPixels * blockStart(xe, qx, rx);
    rectangle[3] = kTilingBlockPixels * blockStart(yi + 1, qy, ry);
}

void CullingView::setRectangle(const int32_t* r) {
    for (int i = 0; i < 4; ++i) {
        rect[i] = r[i];
    }
    rectStart[0] = rectStart[2] = r[0];
    rectStart[1] = rectStart[3] = r[1];
    rectEnd[0] = rectEnd[2] = r[2];
    rectEnd[1] = rectEnd[3] = r[3];
    // Scale and offset stretch the rectangle over the clip range -1..1. Pixels 64 to 128 give a
    // scale of 2 and an offset of -1, so 0 maps to -1 and 1 to 1. Width and height are divisors
    // and must not be 0.
    const float sx = static_cast<float>(kDepthGridSize) / static_cast<float>(r[2] - r[0]);
    const float sy = static_cast<float>(kDepthGridSize) / static_cast<float>(r[3] - r[1]);
    const float tx = sx - 1.0f - sx * (2.0f * static_cast<float>(r[0]) / 128.0f);
    const float ty = sy - 1.0f - sy * (2.0f * static_cast<float>(r[1]) / 128.0f);
    float row0[4], row1[4];
    for (int c = 0; c < 4; ++c) {
        row0[c] = sx * rows[0][c] + tx * rows[3][c];
        row1[c] = sy * rows[1][c] + ty * rows[3][c];
    }
    for (int c = 0; c < 4; ++c) {
        planes[2][c] = rows[3][c] - row0[c];
        planes[3][c] = rows[3][c] + row0[c];
        planes[4][c] = rows[3][c] - row1[c];
        planes[5][c] = rows[3][c] + row1[c];
    }
    // Corners 4 to 7 lie on the far plane, so without a usable one there is no finite box; the
    // corners also take no account of a box margin.
    if (inflated != 0 || farValid == 0) {
        for (int a = 0; a < 3; ++a) {
            frustumBoxMin[a] = -kUnboundedFrustumBound;
            frustumBoxMax[a] = kUnboundedFrustumBound;
        }
    } else {
        for (int a = 0; a < 3; ++a) {
            // Starts inside out so that the first corner sets both bounds.
            frustumBoxMin[a] = kUnboundedFrustumBound;
            frustumBoxMax[a] = -kUnboundedFrustumBound;
        }
        for (int i = 0; i < 8; ++i) {
            float p[3];
            corner(i, p);
            for (int a = 0; a < 3; ++a) {
                frustumBoxMin[a] = p[a] < frustumBoxMin[a] ? p[a] : frustumBoxMin[a];
                frustumBoxMax[a] = p[a] > frustumBoxMax[a] ? p[a] : frustumBoxMax[a];
            }
        }
    }
    frustumBoxMin[3] = frustumBoxMax[3] = 1.0f;
    for (int i = 0; i < planeCount; ++i) {
        planeIndices[i] = i;
        for (int c = 0; c < 4; ++c) {
            compactPlanes[i][c] = planes[i][c];
            // A set mask marks a positive component, for which the box maximum is the coordinate
            // farthest along the normal.
            signMasks[i][c] = planes[i][c] > 0.0f ? 0xFFFFFFFFu : 0u;
        }
    }
}

void CullingView::copyFrom(const CullingView& source) {
    std::memcpy(this, &source, sizeof(*this));
}

void CullingView::corner(int32_t i, float* out) const {
    viewIntersectPlanes(planes[i < 4 ? 0 : 1], planes[(i & 2) == 0 ? 2 : 3], planes[(i & 1) == 0 ? 4 : 5],
                        out);
}

// ---- DepthTarget and the result set ----

DepthTarget* depthTargetAt(const void* handle) {
    return visibilityAlignHandle<DepthTarget>(handle, 16);
}

DepthTarget* DepthTarget::init(void* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    DepthTarget* target = depthTargetAt(handle);
    target->view.reset();
    // The grid itself is not cleared; its floats keep whatever the buffer held.
    target->depth = nullptr;
    target->filled = 0;
    return target;
}

VisibilityResultSet* resultSetAt(const void* handle) {
    return visibilityAlignHandle<VisibilityResultSet>(handle, alignof(VisibilityResultSet));
}

VisibilityResultSet* VisibilityResultSet::init(void* handle, void* visibleList, void* depthTarget) {
    VisibilityResultSet* set = resultSetAt(handle);
    set->visibleList = static_cast<ResultList*>(visibleList);
    set->areaList = nullptr;
    set->depthTarget = static_cast<DepthTarget*>(depthTarget);
    set->filterList = nullptr;
    set->inputDepthTarget = nullptr;
    return set;
}

void VisibilityResultSet::setObjectList(void* handle, void* list) {
    resultSetAt(handle)->areaList = static_cast<ResultList*>(list);
}

ResultList* VisibilityResultSet::objectList(const void* handle) {
    return resultSetAt(handle)->areaList;
}

DepthTarget* VisibilityResultSet::depthTargetOf(const void* handle) {
    return resultSetAt(handle)->depthTarget;
}

} // namespace vireo
