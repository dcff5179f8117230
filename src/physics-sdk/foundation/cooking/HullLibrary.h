#pragma once
// What the hull computation and the plane-cropped hull share: the library's bounds-checked arrays, the
// triangle records of the incremental hull with their process-wide list, the incremental hull itself,
// the tuning constants and the cooking lock. Everything allocates through the SDK allocator with
// kHullAllocTag. Internal checks report as assertions (code 107) with their source line.

#include "core/threads/Mutex.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kHullAllocTag = 261;

// Points closer than this on every axis (in the unit box of the cloud) are one point when cooked.
inline constexpr float kHullEpsilonScale = 0.001f;
// An extent below this makes a cloud flat; the box replacing a cloud with no usable extent has this one.
inline constexpr float kHullMinExtent = 0.000001f;
inline constexpr float kHullTinyBoxExtent = 0.01f;
// The flat axes of a box around a flat cloud: this fraction of the smallest usable extent.
inline constexpr float kHullFlatBoxFactor = 0.05f;
inline constexpr float kHullHalf = 0.5f;
// The initial tetrahedron's centre is the mean of its four corners.
inline constexpr float kHullSimplexCentreScale = 0.25f;
// A triangle is seen from a point higher above it than epsilon times this.
inline constexpr float kHullVisibleFactor = 0.1f;
// A triangle whose unnormalised normal is shorter than epsilon squared times this is a sliver.
inline constexpr float kHullThinFactor = 0.1f;
// Stable support: probes tilted this far around the direction, every kHullProbeStep degrees, re-probed
// over the last kHullProbeBackStep degrees in kHullProbeFineStep steps where two probes disagree.
inline constexpr float kHullProbeTilt = 0.001f;
inline constexpr float kHullProbeStep = 45.0f;
inline constexpr float kHullProbeBackStep = 40.0f;
inline constexpr float kHullProbeFineStep = 5.0f;
// The first two corners of the initial tetrahedron: the supports up and down, slightly tilted so that
// the axis-aligned faces of a box do not tie.
inline constexpr Vector3 kHullSeedDirection1 = {0.0013f, 0.0021f, 1.0f};
inline constexpr Vector3 kHullSeedDirection2 = {-0.0019f, -0.0011f, -1.0f};
inline constexpr float kHullSeedTiltA = 0.02f;
inline constexpr float kHullSeedTiltB = 0.02f;
// A fourth point counts as off a triangle's plane beyond this distance.
inline constexpr float kHullPlanarLow = -0.000001f;
inline constexpr float kHullPlanarHigh = 0.000001f;

// Points lower than this share of the cloud's largest coordinate below every face are inside the hull.
inline constexpr float kHullCullMarginScale = 0.00001f;

// The lock every hull computation holds: the triangle list and the plane tolerances below are
// process-wide. Re-entrant, so the entry points may nest.
Mutex& hullCookingLock();

// Reports an assertion with the source line when the condition fails; the condition's value.
bool hullCheckFailed(const char* what, int32_t line);
#define VIREO_HULL_CHECK(condition)                                                                          \
    ((condition) ? true : ::vireo::physicssdk::hullCheckFailed(#condition, __LINE__))

void* hullAllocate(size_t bytes);
void hullFree(void* pointer);

// The library's array of plain records: indexing checks 0 <= index < count, growth doubles (16 first).
template <typename T> struct HullArray {
    T* data = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    bool reserve(uint32_t n) {
        if (!VIREO_HULL_CHECK(n >= 1 && n >= count)) {
            return false;
        }
        T* grown = static_cast<T*>(hullAllocate(sizeof(T) * n));
        if (!VIREO_HULL_CHECK(grown != nullptr)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            grown[i] = data[i];
        }
        hullFree(data);
        data = grown;
        capacity = n;
        return true;
    }
    bool pushBack(const T& value) {
        VIREO_HULL_CHECK(capacity >= count);
        if (count == capacity && !reserve(capacity == 0 ? 16 : capacity * 2)) {
            return false;
        }
        data[count++] = value;
        return true;
    }
    T& operator[](uint32_t i) {
        VIREO_HULL_CHECK(i < count);
        return data[i];
    }
    const T& operator[](uint32_t i) const {
        VIREO_HULL_CHECK(i < count);
        return data[i];
    }
    void release() {
        hullFree(data);
        data = nullptr;
        count = capacity = 0;
    }
};

// One triangle of the incremental hull; neighbour k lies across the edge opposite vertex k.
struct HullTriangle {
    int32_t vertex0, vertex1, vertex2;
    int32_t neighbour0, neighbour1, neighbour2;
    int32_t id;
    int32_t extremeVertex; // -1 until searched, or when the point found is on the hull already
    float rise;
    bool supportSearched; // the search behind extremeVertex has been made
    Vector3 normal;       // hullTriangleNormal of its corners, kept since the corners never change

    int32_t vertex(int k) const { return k == 0 ? vertex0 : (k == 1 ? vertex1 : vertex2); }
    int32_t& neighbour(int k) { return k == 0 ? neighbour0 : (k == 1 ? neighbour1 : neighbour2); }
    int32_t neighbour(int k) const { return k == 0 ? neighbour0 : (k == 1 ? neighbour1 : neighbour2); }
    bool contains(int32_t v) const { return vertex0 == v || vertex1 == v || vertex2 == v; }
    // The neighbour slot across the edge (a, b) of this triangle.
    int32_t& neighborAcross(int32_t a, int32_t b);
};

// The process-wide list of live triangles by id (a deleted one leaves a null slot).
HullArray<HullTriangle*>& hullTriangleList();
// Frees every triangle left and the list's storage.
void emptyHullTriangleList();
// normalize((B - A) x (C - B)); (1, 0, 0) for a zero cross product.
Vector3 hullTriangleNormal(const Vector3* points, const HullTriangle& t);

// The incremental hull of count points (more than 3) into the triangle list, adding at most vertexLimit
// - 4 points to the initial tetrahedron (no limit for 0). False without four suitable extreme points.
bool growIncrementalHull(const Vector3* points, uint32_t count, uint32_t vertexLimit);

} // namespace vireo::physicssdk
