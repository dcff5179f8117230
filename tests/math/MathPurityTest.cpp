// The geometry functions are pure: no allocation and no report, even for degenerate input.

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "math/AnimationCurve.h"
#include "math/Bounds.h"
#include "math/ColorGradient.h"
#include "math/Frustum.h"
#include "math/Intersection.h"
#include "math/Matrix4x4.h"
#include "math/Rotation.h"
#include "math/SegmentBounds.h"
#include "math/VectorSteering.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace vireo {
namespace {

// Gate for the listener: reports are counted only while this is set, so log traffic from set-up or
// from other tests stays out of the count.
std::atomic<bool> g_purityCounting{false};
std::atomic<int> g_purityReports{0};

bool purityCountingListener(int, const char*, va_list) {
    if (g_purityCounting.load()) {
        ++g_purityReports;
    }
    return true;
}

class MathPurity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool registered = false;
        // Suite set-up can run again in one process, for example when the tests are repeated. A
        // second registration would count a report twice. The listener stays registered afterwards
        // and does nothing while the gate is closed.
        if (!registered) {
            addLogListener(purityCountingListener);
            registered = true;
        }
    }
};

// Keeps results alive without reporting them.
template <typename T> void puritySink(T value) {
    // A write to a volatile object must be carried out, so the compiler cannot drop the
    // computation behind the value.
    volatile T sink = value;
    (void)sink;
}

// Runs every geometry family once on ordinary and once on degenerate values.
void purityExercise(float v) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float w = v * 0.0f; // 0 for ordinary input, NaN for infinite input
    Matrix4x4 m, out;
    // v serves as the aspect ratio, so v = 0 already gives non-finite elements, and this matrix
    // feeds many of the calls below.
    m.setPerspective(60.0f, v, 0.1f, 100.0f);
    // Results of the calls are ignored on purpose: failing on such input is acceptable, while
    // allocating or reporting is not.
    invertMatrix4x4(m, out);
    invertAffineMatrix4x4(m, out);
    m.multiplyInPlace(out);
    transposeMatrix4x4(m, out);
    puritySink(out.determinant());
    float uniform;
    classifyMatrixScale(m, &uniform, 1e-4f);
    Vector3 points[5] = {{v, 1, 2}, {nan, 0, 0}, {0, 0, 0}, {1, w, 1}, {2, 2, 2}};
    // Source and destination are the same array, which also covers the in-place use, with a NaN
    // point among the input.
    transformPoints(m, points, points, 5);
    transformDirections(m, points, points, 5);

    Quaternion q;
    eulerToQuaternion(q, Vector3{v, 0.5f, w});
    Vector3 euler;
    quaternionToEuler(euler, q);
    Quaternion r;
    slerpQuaternion(r, q, Quaternion{0, 0, 0, 1}, 0.5f);
    // A zero-length direction defines no orientation.
    lookRotationQuaternion(Vector3{0, 0, 0}, Vector3{0, 1, 0}, r);
    // Opposite vectors have no unique rotation axis, and for v = 0 both have no length at all.
    fromToRotationQuaternion(r, Vector3{v, 0, 0}, Vector3{-v, 0, 0});

    Vector3 o;
    rotateTowardsVector3(o, Vector3{v, 0, 0}, Vector3{-1, 0, 0}, 0.3f, 0.1f);
    slerpVector3(o, Vector3{0, 0, 0}, Vector3{w, 1, 0}, 0.5f);
    float inv;
    normalizeVector3Robust(o, Vector3{v, 0, 0}, inv);
    // a and b are parallel and c is zero, so the three vectors do not span a basis.
    Vector3 a = {v, 0, 0}, b = {v, 0, 0}, c = {0, 0, 0};
    orthonormalize3(a, b, c);

    // v turns this into a flat box (0), an infinite one, or one with a negative extent (-2).
    const CenterExtentBox box = {{0, 0, -5}, {v, 1, 1}};
    CenterExtentBox tb;
    transformBox(box, m, tb);
    transformBoxCorners(box, m, tb);
    Plane planes[6];
    extractFrustumPlanes(m, planes);
    puritySink(boxInsideFrustumPlanes(box, planes) + boxInsidePlanes(planes, 6, box) +
               depthBehindNearestPlane(Vector3{0, 0, 1}, planes, 6));
    float t0, t1;
    intersectRayBox(Ray{{0, 0, 0}, {0, 0, w}}, box, t0, t1);
    intersectRayTriangle(Ray{{0, 0, 0}, {0, 0, -1}}, Vector3{-1, -1, -5}, Vector3{v, -1, -5},
                         Vector3{0, 1, -5}, t0);
    Vector3 hit;
    MinMaxBox mm;
    mm.setFromCenterExtent(box);
    intersectRayWithBoxFar(Vector3{0, 0, -5}, Vector3{w, 1, 0}, mm, hit);
    puritySink(triangleArea(points[0], points[1], points[2]));

    Vector3 corners[8];
    // out still holds the transpose written near the top. The corners need not form a real
    // frustum, since only side effects are measured.
    unprojectCubeCorners(out, corners);
    Vector3 slice[8];
    sliceFrustumCorners(corners, 0.1f, 0.5f, slice);
    Vector3 center;
    float radius;
    boundingSphereOfSlice(slice, center, radius);
    // The corners of a square lie on infinitely many spheres, so the circumscribed sphere has no
    // unique solution.
    Vector3 coplanar[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    circumscribedSphere(coplanar, center, radius);
    const uint8_t counts[1] = {4};
    float bounds[6] = {0, 0, 0, 0, 0, 0};
    projectedBoundsOfClippedPolygons(corners, counts, 1, planes[4], m, bounds);
    const CenterExtentBox boxes[2] = {box, tb};
    puritySink(segmentBoundsTouchAnyBox(SegmentRecord{1u, {0, 0, 0}, {v, 1, 1}}, boxes, 2));
}

TEST_F(MathPurity, GeometryAllocatesNothingAndReportsNothing) {
    // The counters work: one labelled allocation and one report are seen.
    const uint64_t before = MemoryManager::threadAllocationCallCount();
    {
        DynamicArray<Vector3> grown;
        grown.pushBack(Vector3{1, 2, 3});
    }
    // A counter that stood still would make the equality at the end hold trivially, so the test
    // stops here in that case.
    ASSERT_GT(MemoryManager::threadAllocationCallCount(), before);
    g_purityCounting = true;
    reportDiagnostic("math purity test: listener check", nullptr, __FILE__, __LINE__, kDiagnosticLog, 0, 0);
    g_purityCounting = false;
    ASSERT_GT(g_purityReports.load(), 0);

    // Curves and gradients evaluate without allocating once their keys are in place.
    KeyframeCurve curve;
    curve.addKey(Keyframe(0.0f, 0.0f));
    curve.addKey(Keyframe(1.0f, 1.0f));
    curve.setPostWrapMode(4);
    ColorGradient gradient;
    ColorGradientTable table;

    // Clears the report made by the listener check above, which would otherwise fail the final
    // comparison.
    g_purityReports = 0;
    g_purityCounting = true;
    // Read after the curve has its keys, so that allocations made by the set-up are not charged to
    // the loop.
    const uint64_t start = MemoryManager::threadAllocationCallCount();
    // 1.5 lies past the last key, -2 before the first, and infinity turns w into NaN inside the
    // exercise.
    for (float v : {1.5f, 0.0f, std::numeric_limits<float>::infinity(), -2.0f}) {
        purityExercise(v);
        puritySink(curve.evaluate(v) + curve.evaluateClamped(v));
        gradient.buildEvaluationTable(table);
        puritySink(gradient.evaluate(v).toWord());
    }
    // Read before the expectations, so nothing the test framework allocates is counted.
    const uint64_t end = MemoryManager::threadAllocationCallCount();
    g_purityCounting = false;
    EXPECT_EQ(end, start);
    EXPECT_EQ(g_purityReports.load(), 0);
}

} // namespace
} // namespace vireo
