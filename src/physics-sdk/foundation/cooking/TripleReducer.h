#pragma once
// Finding identical three-word records (points by their bit patterns, triangles by their three indices)
// and the small repairs of triangle lists that hull cooking and mesh welding share. A triangle is three
// 32-bit corner indices into a packed Vector3 array; it faces outward when its corners run
// counter-clockwise seen from outside, so its normal is (P1 - P0) x (P2 - P0).

#include <cstdint>

namespace vireo::physicssdk {

struct Vector3;

// Secondary allocator flags of the reducer's two outputs.
inline constexpr uint32_t kTripleReducerUniqueFlags = 44;
inline constexpr uint32_t kTripleReducerRemapFlags = 43;

// A triangle whose cross-product length |(P2 - P1) x (P0 - P1)| is below this is collapsed.
inline constexpr float kDegenerateTriangleArea = 1.0e-6f;
// What edgeIndexOf answers for a pair that is no edge of the triangle.
inline constexpr uint8_t kNoTriangleEdge = 255;

// The reducer's outputs, still owned by the reducer.
struct TripleReducerResult {
    const uint32_t* uniqueRecords = nullptr;
    uint32_t uniqueCount = 0;
    const uint32_t* remap = nullptr;
};

// Removes duplicates (bit for bit) from count records of three 32-bit words. The unique records come out
// sorted by word 2, ties by word 1, ties by word 0; remap[i] names the unique record equal to input i.
class TripleReducer {
public:
    TripleReducer() = default;
    ~TripleReducer() { release(); }
    TripleReducer(const TripleReducer&) = delete;
    TripleReducer& operator=(const TripleReducer&) = delete;

    // Keeps the caller's records (not copied) and frees earlier outputs.
    void init(const uint32_t* records, uint32_t recordCount);
    // False when an allocation fails; partial outputs then wait for release.
    bool reduce(TripleReducerResult* result);
    void release();

    uint32_t count = 0;
    const uint32_t* records = nullptr;
    uint32_t uniqueCount = 0;
    uint32_t* uniqueRecords = nullptr;
    uint32_t* remap = nullptr;
};

// ---- triangle lists ----

// True when the list holds no two triangles with the same corners in the same order. With remove, a list
// with duplicates is replaced by its unique triangles in the reducer's order and the count shrinks. False,
// the list untouched, also when the scratch storage cannot be had.
bool removeDuplicateTriangles(uint32_t& triangleCount, uint32_t* triangles, bool remove);
// True when no triangle faces the centre of the vertices (a plane through the centre counts as facing
// it); with fix, those triangles are flipped. False for null or empty input.
bool orientTrianglesOutward(uint32_t vertexCount, const Vector3* vertices, uint32_t triangleCount,
                            uint32_t* triangles, bool fix);
// True when no triangle is degenerate. With fix, degenerate triangles have their shortest edge collapsed
// (the corner index replaced everywhere) and every triangle left with two equal corners is removed; false
// once 4 or fewer triangles remain. False for null or empty input, and for a degenerate list without fix.
bool collapseDegenerateTriangles(uint32_t& triangleCount, uint32_t* triangles, const Vector3* vertices,
                                 bool fix);

// ---- one triangle (three corner indices) ----

// Exchanges corners 1 and 2.
void flipTriangle(uint32_t* triangle);
// Half of |(P0 - P1) x (P0 - P2)|; 0 without vertices.
float triangleArea(const uint32_t* triangle, const Vector3* vertices);
// True when point is on or in front of the triangle's plane.
bool facesPointInward(const uint32_t* triangle, const Vector3* vertices, const Vector3& point);
// Replaces the first corner equal to oldIndex; false when none is.
bool replaceCorner(uint32_t* triangle, uint32_t oldIndex, uint32_t newIndex);
// Two corners are equal.
bool isDegenerateTriangle(const uint32_t* triangle);
// 0 for the edge {corner 0, corner 1}, 1 for {corner 0, corner 2}, 2 for {corner 1, corner 2}, in either
// direction; kNoTriangleEdge otherwise.
uint8_t edgeIndexOf(const uint32_t* triangle, uint32_t a, uint32_t b);
// Reverses count bytes in place; false for a count of 0 or a null list.
bool reverseBytes(uint32_t count, uint8_t* bytes);

} // namespace vireo::physicssdk
