/*
 * Tests boxes against planes, derives frustum planes, corners and bounding spheres, and clips
 * polygons. Planes have inward normals, so a signed distance below 0 means outside in the culling
 * and the clipping alike. All polygon clipping goes through frustumClipPolygon, which works on
 * fixed stack arrays and drops what does not fit. Corner arrays share one ring order, and the
 * slicing, sphere and face-building code pick corners by index, so that order must not change in
 * one place alone.
 */
#include "math/Frustum.h"

#include "math/Intersection.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace vireo {

namespace {

// Working sizes of the clipping code: fixed arrays on the stack.
constexpr int kBoundsClipVertices = 128;
constexpr int kBoundsClipPolygons = 64;
constexpr int kExtrudeVertices = 256;
// The extrusion starts with 6 polygons and adds at most one cap in each of its first five passes,
// so it holds 11 at most.
constexpr int kExtrudePolygons = 128;
constexpr int kExtrudeCutPoints = 256;

// Sutherland-Hodgman over one plane with room limits on the output and on the cut points; a vertex
// that would not fit is dropped. Returns the output count.
int frustumClipPolygon(int count, const Vector3* vertices, const Plane& plane, Vector3* out, int outCapacity,
                       int& cutCount, Vector3* cuts, int cutCapacity) {
    if (count < 3) {
        return 0;
    }
    // Callers pass counts that come from uint8_t, so 255 flags are enough; a larger count would
    // overrun this array.
    uint8_t outside[255];
    for (int i = 0; i < count; ++i) {
        // A vertex exactly on the plane has distance 0 and counts as inside.
        outside[i] = (dotVector3(plane.normal, vertices[i]) + plane.d < 0.0f) ? 1 : 0;
    }
    int n = 0;
    auto emit = [&](const Vector3& v) {
        if (n < outCapacity) {
            out[n++] = v;
        }
    };
    // A cut point goes both into the clipped polygon and into the separate list, each with its own
    // limit. cutCount is not reset here, so the list can gather points over several polygons.
    auto emitCut = [&](const Vector3& v) {
        emit(v);
        if (cutCount < cutCapacity) {
            cuts[cutCount++] = v;
        }
    };
    // Each edge emits its end vertex, not its start, so an uncut 0, 1, 2, 3 comes out as 1, 2, 3,
    // 0 with the winding kept. A triangle with only vertex 0 outside gives the cut on edge 0-1,
    // vertex 1, vertex 2 and the cut on edge 2-0. The output must not overlap the input, because
    // the last edge reads vertex 0 after out[0] has been written.
    for (int i = 0; i < count; ++i) {
        const int next = (i + 1) % count;
        Vector3 crossing;
        if (!outside[i]) {
            if (!outside[next]) {
                emit(vertices[next]);
            } else if (intersectSegmentPlane(vertices[i], vertices[next], plane, crossing)) {
                emitCut(crossing);
            }
        } else if (!outside[next]) {
            if (intersectSegmentPlane(vertices[i], vertices[next], plane, crossing)) {
                emitCut(crossing);
            }
            emit(vertices[next]);
        }
    }
    return n;
}

inline Vector3 frustumLerp(const Vector3& a, const Vector3& b, float t) {
    const float u = 1.0f - t;
    return {a.x * u + b.x * t, a.y * u + b.y * t, a.z * u + b.z * t};
}

} // namespace

bool boxIntersectsPlanes(const Plane* planes, int32_t count, const CenterExtentBox& box) {
    const int32_t looked = count < 32 ? count : 32;
    for (int32_t i = 0; i < looked; ++i) {
        const Plane& plane = planes[i];
        const float centre = dotVector3(plane.normal, box.center) + plane.d;
        // The reach is the box's half size measured along the normal, so centre + reach is the
        // distance of its most inward corner. For the plane x >= 0, a centre at x = -3 with extent
        // 2 gives -1 and is rejected; extent 3 gives 0 and passes. A box outside the frustum can
        // still pass when no single plane rejects it.
        const float reach = std::fabs(plane.normal.x) * box.extent.x +
                            std::fabs(plane.normal.y) * box.extent.y +
                            std::fabs(plane.normal.z) * box.extent.z;
        if (centre + reach < 0.0f) {
            return false;
        }
    }
    return true;
}

namespace {

// Up to this many planes are tested four boxes at a time.
constexpr int32_t kBoxesInsidePlanesLanePlanes = 16;

#if defined(__SSE2__)
// One plane's values, each in every lane.
struct FrustumPlaneSplat {
    __m128 nx, ny, nz, ax, ay, az, d;
};
#endif

} // namespace

void appendBoxesInsidePlanes(const CenterExtentBox* first, size_t count, size_t stride, const Plane* planes,
                             int32_t planeCount, DynamicArray<int32_t>& out) {
    const size_t start = out.size();
    // Room is made for every box to pass, so the loops can store through a raw pointer without
    // checks; the final resize cuts off the unused tail. The pointer is taken after this call
    // because growing may move the storage.
    out.resizeUninitialized(start + count);
    int32_t* written = out.data() + start;
    size_t n = 0;
    auto boxAt = [first, stride](size_t i) {
        return reinterpret_cast<const CenterExtentBox*>(reinterpret_cast<const char*>(first) + i * stride);
    };
    size_t i = 0;
#if defined(__SSE2__)
    // With more planes than the splat array holds, i stays 0 and the scalar loop handles all the
    // boxes.
    if (planeCount <= kBoxesInsidePlanesLanePlanes) {
        FrustumPlaneSplat splats[kBoxesInsidePlanesLanePlanes];
        for (int32_t p = 0; p < planeCount; ++p) {
            const Plane& plane = planes[p];
            splats[p] = {_mm_set1_ps(plane.normal.x),
                         _mm_set1_ps(plane.normal.y),
                         _mm_set1_ps(plane.normal.z),
                         _mm_set1_ps(std::fabs(plane.normal.x)),
                         _mm_set1_ps(std::fabs(plane.normal.y)),
                         _mm_set1_ps(std::fabs(plane.normal.z)),
                         _mm_set1_ps(plane.d)};
        }
        // The boxes in the lanes: lane k rejects box i + k when a plane's sum ((nx cx + |nx| ex) +
        // (nz cz + |nz| ez)) + ((ny cy + |ny| ey) + d), the sum of boundsRejectLanes, is below 0.
        for (; i + 4 <= count; i += 4) {
            // Each load takes four floats starting at center.x, which relies on the extent
            // following the centre directly in memory. The transpose turns four boxes into one
            // register per component.
            __m128 cx = _mm_loadu_ps(&boxAt(i)->center.x); // cx cy cz ex
            __m128 cy = _mm_loadu_ps(&boxAt(i + 1)->center.x);
            __m128 cz = _mm_loadu_ps(&boxAt(i + 2)->center.x);
            __m128 ex = _mm_loadu_ps(&boxAt(i + 3)->center.x);
            _MM_TRANSPOSE4_PS(cx, cy, cz, ex);
            // Starting at center.z makes the load end exactly at extent.z, so nothing past the box
            // is read. After the transpose h0 and h1 repeat cz and ex and are not used.
            __m128 h0 = _mm_loadu_ps(&boxAt(i)->center.z); // cz ex ey ez
            __m128 h1 = _mm_loadu_ps(&boxAt(i + 1)->center.z);
            __m128 ey = _mm_loadu_ps(&boxAt(i + 2)->center.z);
            __m128 ez = _mm_loadu_ps(&boxAt(i + 3)->center.z);
            _MM_TRANSPOSE4_PS(h0, h1, ey, ez);
            __m128 rejected = _mm_setzero_ps();
            for (int32_t p = 0; p < planeCount; ++p) {
                const FrustumPlaneSplat& s = splats[p];
                const __m128 x = _mm_add_ps(_mm_mul_ps(s.nx, cx), _mm_mul_ps(s.ax, ex));
                const __m128 y = _mm_add_ps(_mm_mul_ps(s.ny, cy), _mm_mul_ps(s.ay, ey));
                const __m128 z = _mm_add_ps(_mm_mul_ps(s.nz, cz), _mm_mul_ps(s.az, ez));
                const __m128 sum = _mm_add_ps(_mm_add_ps(x, z), _mm_add_ps(y, s.d));
                // Rejections from all the planes are merged, so one failing plane is enough to
                // drop a box.
                rejected = _mm_or_ps(rejected, _mm_cmplt_ps(sum, _mm_setzero_ps()));
            }
            const int inside = ~_mm_movemask_ps(rejected);
            for (int k = 0; k < 4; ++k) {
                // The index is stored every time, but n advances only for an accepted box, so the
                // next store overwrites a rejected one. If box 5 of 4 to 7 is rejected, the result
                // is 4, 6, 7. n never passes the box number, so the store stays within the
                // reserved room.
                written[n] = static_cast<int32_t>(i) + k;
                n += static_cast<size_t>((inside >> k) & 1);
            }
        }
    }
#endif
    // Handles the last one to three boxes that do not fill the lanes, or all of them when the lane
    // loop did not run.
    for (; i < count; ++i) {
        written[n] = static_cast<int32_t>(i);
        n += boxInsidePlanesFast(*boxAt(i), planes, planeCount) ? 1u : 0u;
    }
    out.resizeUninitialized(start + n);
}

void extractFrustumPlanes(const Matrix4x4& m, Plane outPlanes[6]) {
    // Row r of the matrix is (m[r], m[r + 4], m[r + 8], m[r + 12]).
    auto row = [&m](int r) { return Vector4{m.m[r], m.m[r + 4], m.m[r + 8], m.m[r + 12]}; };
    const Vector4 r3 = row(3);
    for (int i = 0; i < 6; ++i) {
        const Vector4 r = row(i / 2);
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        // A point is inside when -w <= x <= w, and likewise for y and z. Row 3 plus a row gives
        // the lower limit and row 3 minus it the upper one; i = 3, for instance, uses row 1 with
        // sign -1.
        const Vector3 n = {r3.x + sign * r.x, r3.y + sign * r.y, r3.z + sign * r.z};
        const float d = r3.w + sign * r.w;
        // d is scaled by the same factor as the normal, so plane distances come out in true units.
        // The normal must not have zero length.
        const float inv = 1.0f / lengthVector3(n);
        outPlanes[i] = {n * inv, d * inv};
    }
}

void unprojectCubeCorners(const Matrix4x4& m, Vector3 outCorners[8]) {
    static constexpr float kCube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                          {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        m.perspectiveMultiplyPoint(Vector3{kCube[i][0], kCube[i][1], kCube[i][2]}, outCorners[i]);
    }
}

void sliceFrustumCorners(const Vector3 corners[8], float a, float b, Vector3 outCorners[8]) {
    const float ua = 1.0f - a;
    const float ub = 1.0f - b;
    for (int i = 0; i < 4; ++i) {
        // Both corners are copied before anything is written, so outCorners may be the same array
        // as corners.
        const Vector3 n = corners[i];
        const Vector3 f = corners[i + 4];
        outCorners[i] = {n.x * ua + f.x * a, n.y * ua + f.y * a, n.z * ua + f.z * a};
        outCorners[i + 4] = {n.x * ub + f.x * b, n.y * ub + f.y * b, n.z * ub + f.z * b};
    }
}

void boundingSphereOfSlice(const Vector3 corners[8], Vector3& outCenter, float& outRadius) {
    const Vector3& c0 = corners[0];
    const Vector3& c3 = corners[3];
    const Vector3& c5 = corners[5];
    const Vector3& c7 = corners[7];
    {
        // First tries the sphere whose diameter is the far face's diagonal, which suits wide,
        // shallow slices. With a far half diagonal of 10, a near half diagonal of 6 and a depth of
        // 4, the near corners lie sqrt(52), about 7.2, from the centre, so radius 10 is accepted.
        // Only corners 0, 3, 5 and 7 are checked, which relies on the slice being symmetric about
        // its axis.
        const Vector3 center = (c5 + c7) * 0.5f;
        const float r2 = sqrLengthVector3(c5 - center);
        if (r2 >= sqrLengthVector3(c0 - center) && sqrLengthVector3(c3 - center) <= r2) {
            outCenter = center;
            outRadius = std::sqrt(r2);
            return;
        }
    }
    {
        const Vector3 center = (c0 + c3) * 0.5f;
        const float r2 = sqrLengthVector3(c0 - center);
        if (r2 >= sqrLengthVector3(c5 - center) && sqrLengthVector3(c7 - center) <= r2) {
            outCenter = center;
            outRadius = std::sqrt(r2);
            return;
        }
    }
    // With neither simple sphere large enough, the sphere through the four corners is used.
    const Vector3 points[4] = {c0, c3, c5, c7};
    circumscribedSphere(points, outCenter, outRadius);
}

void circumscribedSphere(const Vector3 points[4], Vector3& outCenter, float& outRadius) {
    // Matrices are filled by rows: row i, column c is element i + 4c.
    Matrix4x4 a, dx, dy, dz, c;
    for (int i = 0; i < 4; ++i) {
        const float x = points[i].x, y = points[i].y, z = points[i].z;
        const float s = x * x + y * y + z * z;
        const float rowA[4] = {x, y, z, 1.0f};
        const float rowDx[4] = {s, y, z, 1.0f};
        const float rowDy[4] = {x, s, z, 1.0f};
        const float rowDz[4] = {x, y, s, 1.0f};
        const float rowC[4] = {s, x, y, z};
        for (int col = 0; col < 4; ++col) {
            a.m[i + 4 * col] = rowA[col];
            dx.m[i + 4 * col] = rowDx[col];
            dy.m[i + 4 * col] = rowDy[col];
            dz.m[i + 4 * col] = rowDz[col];
            c.m[i + 4 * col] = rowC[col];
        }
    }
    const double detA = a.determinant();
    // Every point on the sphere satisfies s = 2 * dot(center, p) + k, with k = r^2 - |center|^2.
    // Four points give a linear system solved by Cramer's rule: each determinant has s in place of
    // one coordinate column, and the 0.5 removes the factor 2.
    const Vector3 center = {static_cast<float>(dx.determinant() * 0.5 / detA),
                            static_cast<float>(dy.determinant() * 0.5 / detA),
                            static_cast<float>(dz.determinant() * 0.5 / detA)};
    outCenter = center;
    // The constant k is -det(c) / det(a): c has the s column first instead of last, and moving it
    // there takes three column swaps, which flips the sign.
    const double r2 = static_cast<double>(sqrLengthVector3(center)) - c.determinant() / detA;
    outRadius = static_cast<float>(std::sqrt(r2));
}

void computePyramidCorners(float range, float divisor, const Matrix4x4& m, Vector3 outCorners[5]) {
    outCorners[0] = {m.m[12], m.m[13], m.m[14]};
    // The divisor is the ratio of depth to half width: range 10 and divisor 2 give base corners at
    // x and y of plus or minus 5 and z = 10 before the matrix is applied. It must not be 0.
    const float h = range / divisor;
    outCorners[1] = m.multiplyPoint3(Vector3{-h, -h, range});
    outCorners[2] = m.multiplyPoint3(Vector3{h, -h, range});
    outCorners[3] = m.multiplyPoint3(Vector3{h, h, range});
    outCorners[4] = m.multiplyPoint3(Vector3{-h, h, range});
}

bool clipPolygonByPlane(uint8_t count, const Vector3* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3* outVertices, uint8_t& cutCount, Vector3* cutPoints) {
    // cutCount is read as well as written, so the caller sets it to 0 before the first polygon and
    // gives cutPoints room for the points of all the calls.
    int cuts = cutCount;
    const int n = frustumClipPolygon(count, vertices, plane, outVertices, 255, cuts, cutPoints, 255);
    cutCount = static_cast<uint8_t>(cuts);
    outCount = static_cast<uint8_t>(n);
    return n != 0;
}

void projectedBoundsOfClippedPolygons(const Vector3* vertices, const uint8_t* counts, uint8_t polygonCount,
                                      const Plane& plane, const Matrix4x4& m, float bounds[6]) {
    Vector3 clipped[kBoundsClipVertices];
    Vector3 discardedCuts[2];
    int total = 0;
    const int polygons = polygonCount < kBoundsClipPolygons ? polygonCount : kBoundsClipPolygons;
    const Vector3* source = vertices;
    for (int p = 0; p < polygons; ++p) {
        int cuts = 0;
        // The cut capacity of 0 keeps cut points out of the separate list, while they still enter
        // the clipped polygon. Once the vertex array is full, further polygons add nothing.
        total += frustumClipPolygon(counts[p], source, plane, clipped + total, kBoundsClipVertices - total,
                                    cuts, discardedCuts, 0);
        // Advances by the input count, not by the number kept, because the polygons lie back to
        // back in vertices.
        source += counts[p];
    }
    for (int i = 0; i < total; ++i) {
        Vector3 q;
        m.perspectiveMultiplyPoint(clipped[i], q);
        const float v[3] = {q.x, q.y, q.z};
        for (int k = 0; k < 3; ++k) {
            // The bounds are only ever widened, so the caller must fill them with starting values.
            if (v[k] < bounds[k]) {
                bounds[k] = v[k];
            }
            if (v[k] > bounds[3 + k]) {
                bounds[3 + k] = v[k];
            }
        }
    }
    // Only the outer sides are limited, and z is left alone. An x range of -1.4 to 0.3 becomes -1
    // to 0.3, while one wholly to the right, 1.2 to 1.5, ends as 1.2 to 1 with its minimum above
    // its maximum.
    if (bounds[0] < -1.0f) {
        bounds[0] = -1.0f;
    }
    if (bounds[1] < -1.0f) {
        bounds[1] = -1.0f;
    }
    if (bounds[3] > 1.0f) {
        bounds[3] = 1.0f;
    }
    if (bounds[4] > 1.0f) {
        bounds[4] = 1.0f;
    }
}

void clipFrustumToBoxAndExtrude(const Vector3 corners[8], const Vector3& direction, const MinMaxBox& box,
                                DynamicArray<Vector3>& out) {
    // The faces are near, far, left, right, bottom and top, given as indices into the ring-ordered
    // corners.
    static constexpr uint8_t kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                             {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    Vector3 vertexBuffers[2][kExtrudeVertices];
    uint8_t countBuffers[2][kExtrudePolygons];
    Vector3 cuts[kExtrudeCutPoints];

    int polygonCount = 6;
    int vertexTotal = 24;
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            vertexBuffers[0][4 * f + k] = corners[kFaces[f][k]];
        }
        countBuffers[0][f] = 4;
    }
    // Each box side becomes an inward plane: min.y = 2 gives distance y - 2, which is 3 for a
    // point at y = 5.
    const Plane planes[6] = {{{0.0f, 1.0f, 0.0f}, -box.min.y}, {{0.0f, -1.0f, 0.0f}, box.max.y},
                             {{1.0f, 0.0f, 0.0f}, -box.min.x}, {{-1.0f, 0.0f, 0.0f}, box.max.x},
                             {{0.0f, 0.0f, 1.0f}, -box.min.z}, {{0.0f, 0.0f, -1.0f}, box.max.z}};
    int current = 0;
    for (int k = 0; k < 6; ++k) {
        const int next = 1 - current;
        int cutCount = 0;
        int newTotal = 0;
        int newPolygons = 0;
        const Vector3* source = vertexBuffers[current];
        for (int p = 0; p < polygonCount; ++p) {
            const int count = countBuffers[current][p];
            // A polygon gains at most one vertex per edge pair; keep room for the cut polygon too.
            const int room = kExtrudeVertices - newTotal;
            const int kept = frustumClipPolygon(count, source, planes[k], vertexBuffers[next] + newTotal,
                                                room < 255 ? room : 255, cutCount, cuts, kExtrudeCutPoints);
            source += count;
            if (kept > 0 && newPolygons < kExtrudePolygons) {
                countBuffers[next][newPolygons++] = static_cast<uint8_t>(kept);
                newTotal += kept;
            }
        }
        // The cut points form a cap that closes the opening, so later planes clip it as well and
        // can find points on the box inside the frustum. They come in face order, not in outline
        // order. The last plane needs no cap, since nothing is clipped after it and its cut points
        // are already in the polygons.
        if (cutCount > 0 && k < 5 && newPolygons < kExtrudePolygons) {
            int added = cutCount;
            if (added > 255) {
                added = 255;
            }
            if (added > kExtrudeVertices - newTotal) {
                added = kExtrudeVertices - newTotal;
            }
            if (added > 0) {
                std::memcpy(vertexBuffers[next] + newTotal, cuts,
                            sizeof(Vector3) * static_cast<size_t>(added));
                countBuffers[next][newPolygons++] = static_cast<uint8_t>(added);
                newTotal += added;
            }
        }
        polygonCount = newPolygons;
        vertexTotal = newTotal;
        current = next;
        if (polygonCount == 0) {
            break;
        }
    }
    // No part of the frustum lies in the box, so out is left as it was.
    if (polygonCount == 0) {
        return;
    }
    out.reserve(out.size() + 2 * static_cast<size_t>(vertexTotal));
    const Vector3 back = -direction;
    const Vector3* v = vertexBuffers[current];
    for (int i = 0; i < vertexTotal; ++i) {
        out.pushBack(v[i]);
        Vector3 exitPoint;
        // When the ray test reports no hit, only the vertex is appended, so readers of out must
        // not count on strict pairs. Vertices shared by several faces appear more than once.
        if (intersectRayWithBoxFar(v[i], back, box, exitPoint)) {
            out.pushBack(exitPoint);
        }
    }
}

} // namespace vireo
