#pragma once
// VisibilityRuntime: the record every visibility query runs against. It binds one VisibilityData block and
// holds the engine state the queries read: the open or closed bit of each portal of the data. The engine's
// renderer scene creates one runtime per loaded scene data inside a block it allocates
// (kVisibilityRuntimeBlockBytes) and keeps it for the data's lifetime.
//
// The query here is the area walk: the camera's start area is the first area whose box holds the camera;
// from it the walk passes every area portal that is not marked never-passed and whose gates (portal indices
// of the data) are all open, and lists each data object of a reached area whose box meets the view's
// planes. An object listed by several areas stays visible while any of them is reached, so closing a portal
// hides exactly what lies only behind it. The cell traversal with its depth grid is not built: dynamic
// boxes tested with testVisibilityGuarded are always possibly visible.
//
// Records of the area walk (little-endian 32-bit words):
//   AreaEntry (20 bytes): first portal, portal count (into the area portal table), first object, object
//     count (into the area object table), first polygon entry of the area box (minimum, then maximum).
//   AreaPortal (16 bytes): word 0 bits 0..25 the target area, bit 27 gated, bit 28 never passed; word 2
//     (first gate << 12) | gate count, entries of the gate table; words 1 and 3 unused.

#include "culling/VisibilityData.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

inline constexpr size_t kVisibilityRuntimeBlockBytes = 102400;

// Query results.
inline constexpr int32_t kQueryOk = 0;
inline constexpr int32_t kQueryErrorOutOfSpace = 2;
inline constexpr int32_t kQueryErrorBadArgument = 3;
inline constexpr int32_t kQueryErrorNoStartCell = 5;
inline constexpr int32_t kQueryErrorNoData = 6;

// AreaPortal word-0 bits.
inline constexpr uint32_t kAreaPortalTargetMask = 0x3FFFFFFu;
inline constexpr uint32_t kAreaPortalGated = 1u << 27;
inline constexpr uint32_t kAreaPortalNeverPassed = 1u << 28;

// A bitset over caller-owned 32-bit words.
struct BitSetView {
    // Points the view at the words; with fill, every byte becomes 0xFF.
    void attach(uint32_t* target, uint32_t byteCount, bool fill);
    // Sets the bit when value is non-zero, clears it otherwise.
    void setBit(uint32_t index, bool value);
    bool getBit(uint32_t index) const { return (words[index >> 5] & (1u << (index & 31u))) != 0; }

    uint32_t* words = nullptr;
};

// An index list the query writes: entries past the capacity are counted but not written.
struct ResultList {
    int32_t* data = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

    void append(int32_t value) {
        if (count < capacity) {
            data[count] = value;
        }
        ++count;
    }
    void setCount(int32_t value) { count = value; }
};
// min(count, capacity).
inline int32_t minResultCount(const ResultList& list) {
    return list.count < list.capacity ? list.count : list.capacity;
}

// What a query sees: the camera, its clip matrix and its culling planes (inward normals).
struct QueryView {
    void init();

    Vector3 cameraPosition{0.0f, 0.0f, 0.0f};
    Matrix4x4 clipMatrix;
    Plane planes[10];
    int32_t planeCount = 0;
};

// The outputs of a query: the visible data objects and the reached areas (either may be absent).
struct VisibilityResultSet {
    ResultList* visibleList = nullptr;
    ResultList* areaList = nullptr;
};

struct VisibilityRuntime {
    const VisibilityData* data = nullptr;
    // One bit per portal of the data (1: open), or null; never owned.
    uint32_t* portalMask = nullptr;
    // The scratch the area walk keeps its visited bits and area stack in.
    uint8_t* scratchBegin = nullptr;
    uint8_t* scratchEnd = nullptr;

    // Binds the data when it is a version-18 block whose area-walk tables lie inside it; otherwise the
    // runtime stays unbound (every query answers kQueryErrorNoData).
    void bindData(const VisibilityData* block);
    static void setPortalMask(void* runtime, const BitSetView& mask);
};

// Lays the runtime record out in the block (kVisibilityRuntimeBlockBytes, not null) and binds the data.
VisibilityRuntime* createVisibilityRuntime(void* block, const VisibilityData* data);

// The area walk into the result set: 0, kQueryErrorNoData, kQueryErrorNoStartCell (the camera lies in no
// area), kQueryErrorOutOfSpace (a list overflowed, or more areas than the scratch holds).
int32_t runVisibilityQuery(void* runtime, uint32_t flags, VisibilityResultSet& results,
                           const QueryView& view);
// A box against the result of the last query: non-zero when possibly visible (always, without a depth grid).
int32_t testVisibilityGuarded(const void* runtime, const Vector3& boxMin, const Vector3& boxMax);

} // namespace vireo
