/*
 * Finds equal three-word records by sorting them and comparing neighbours, and repairs triangle
 * lists by editing their indices in place. A TripleReducer needs init before reduce, and its
 * output arrays stay its own until the next init, reduce, release or its destruction.
 * removeDuplicateTriangles runs a local reducer over a copy of the list and copies the unique
 * triangles back before releasing it. The orientation and collapse functions share one normal
 * helper and read vertices directly by index, so every index has to lie within the vertex array.
 */
#include "physics-sdk/foundation/cooking/TripleReducer.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/RadixSorter.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

const Vector3& reducerCorner(const uint32_t* triangle, const Vector3* vertices, int corner) {
    return vertices[triangle[corner]];
}

// (P2 - P1) x (P0 - P1): the outward normal of a counter-clockwise triangle, unnormalised.
Vector3 reducerTriangleNormal(const uint32_t* triangle, const Vector3* vertices) {
    const Vector3& p0 = reducerCorner(triangle, vertices, 0);
    const Vector3& p1 = reducerCorner(triangle, vertices, 1);
    const Vector3& p2 = reducerCorner(triangle, vertices, 2);
    Vector3 a, b, n;
    p2.subtractInto(a, p1);
    p0.subtractInto(b, p1);
    a.crossInto(n, b);
    return n;
}

// Sorts the records by word 2, ties by word 1, ties by word 0: three stable passes, lowest word first.
bool reducerSortRecords(const uint32_t* records, uint32_t count, RadixSorter& sorter) {
    auto* keys = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * count, kScratchFlagsCallScratch));
    if (keys == nullptr) {
        return false;
    }
    // Each pass fills the keys in input order, not in the order reached so far, because the ranks
    // index the original records. For (1,2,0), (5,1,0), (0,0,3) the passes give the orders 2,0,1,
    // then 2,1,0, then 1,0,2.
    for (uint32_t word = 0; word < 3; ++word) {
        for (uint32_t i = 0; i < count; ++i) {
            keys[i] = records[3 * i + word];
        }
        sorter.sortIntegers(keys, count, kRadixSortUnsigned);
    }
    freeScratch(keys);
    return sorter.getRanks() != nullptr; // null only when the ranks could not be allocated
}

bool reducerSameRecord(const uint32_t* a, const uint32_t* b) {
    // Words compare as integers, so float records holding 0.0 and -0.0 count as different.
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Every corner equal to from becomes to, in every triangle.
void reducerRenameCorner(uint32_t triangleCount, uint32_t* triangles, uint32_t from, uint32_t to) {
    for (uint32_t i = 0; i < 3 * triangleCount; ++i) {
        if (triangles[i] == from) {
            triangles[i] = to;
        }
    }
}

// Collapses the shortest edge of the triangle: its far corner's index is replaced everywhere.
void reducerCollapseShortestEdge(uint32_t triangleCount, uint32_t* triangles, const uint32_t* triangle,
                                 const Vector3* vertices) {
    const uint32_t c0 = triangle[0];
    const uint32_t c1 = triangle[1];
    const uint32_t c2 = triangle[2];
    const float a = vertices[c0].distanceTo(vertices[c1]);
    const float b = vertices[c0].distanceTo(vertices[c2]);
    const float c = vertices[c1].distanceTo(vertices[c2]);
    // Ties favour the edge c0-c1, then c0-c2. With a = 3, b = 2 and c = 2 the first test fails,
    // since 2 is not below 2, and c2 becomes c0.
    if (c < minFloat(a, b)) {
        reducerRenameCorner(triangleCount, triangles, c2, c1);
    } else if (b < a) {
        reducerRenameCorner(triangleCount, triangles, c2, c0);
    } else {
        reducerRenameCorner(triangleCount, triangles, c1, c0);
    }
}

// Removes every triangle with two equal corners, filling its place with the last triangle.
void reducerRemoveDegenerate(uint32_t& triangleCount, uint32_t* triangles) {
    uint32_t place = 0;
    while (place < triangleCount) {
        if (isDegenerateTriangle(triangles + 3 * place)) {
            // place stays put after a removal, because the triangle moved in has not been tested
            // yet. When the removed triangle is itself the last one, source and target are the
            // same, which memmove allows.
            --triangleCount;
            std::memmove(triangles + 3 * place, triangles + 3 * triangleCount, 3 * sizeof(uint32_t));
        } else {
            ++place;
        }
    }
}

} // namespace

// ---- TripleReducer ----

void TripleReducer::init(const uint32_t* input, uint32_t recordCount) {
    release();
    // reduce reads through this pointer, so the caller's array must stay alive until reduce has
    // returned.
    records = input;
    count = recordCount;
}

void TripleReducer::release() {
    freeScratch(remap);
    freeScratch(uniqueRecords);
    // Cleared pointers keep the destructor from freeing the same blocks again. records and count
    // are left alone, so reduce can run again without another init.
    remap = nullptr;
    uniqueRecords = nullptr;
    uniqueCount = 0;
}

bool TripleReducer::reduce(TripleReducerResult* result) {
    release();
    remap = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * count, kTripleReducerRemapFlags));
    if (remap == nullptr) {
        return false;
    }
    RadixSorter sorter;
    if (count != 0 && !reducerSortRecords(records, count, sorter)) {
        return false;
    }
    // Sized for the case where no record repeats; only the first uniqueCount entries get filled.
    uniqueRecords =
        static_cast<uint32_t*>(allocateScratch(3 * sizeof(uint32_t) * count, kTripleReducerUniqueFlags));
    if (uniqueRecords == nullptr) {
        return false;
    }
    // The first record in sorted order is always new: a record of three all-ones words must not match
    // a made-up previous one, or it would map to no entry at all.
    const uint32_t* ranks = sorter.getRanks();
    const uint32_t* previous = nullptr;
    // Equal records are neighbours in sorted order, so comparing with the previous one is enough.
    // For inputs A = (7,7,7), B = (1,2,3), A the order is B, A, A: B becomes entry 0, A entry 1,
    // and remap ends as 1, 0, 1.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* record = records + 3 * ranks[i];
        if (previous == nullptr || !reducerSameRecord(record, previous)) {
            std::memcpy(uniqueRecords + 3 * uniqueCount, record, 3 * sizeof(uint32_t));
            ++uniqueCount;
        }
        remap[ranks[i]] = uniqueCount - 1;
        previous = record;
    }
    if (result != nullptr) {
        result->uniqueRecords = uniqueRecords;
        result->uniqueCount = uniqueCount;
        result->remap = remap;
    }
    return true;
}

// ---- triangle lists ----

bool removeDuplicateTriangles(uint32_t& triangleCount, uint32_t* triangles, bool remove) {
    if (triangles == nullptr || triangleCount == 0) {
        return true;
    }
    const size_t bytes = 3 * sizeof(uint32_t) * static_cast<size_t>(triangleCount);
    auto* copy = static_cast<uint32_t*>(allocateScratch(bytes, kScratchFlagsCallScratch));
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, triangles, bytes);
    TripleReducer reducer;
    reducer.init(copy, triangleCount);
    bool unique = false;
    if (reducer.reduce(nullptr)) {
        // The answer describes the list as it came in: T, U, T with remove shrinks to two
        // triangles and still returns false. Corner order counts, so (1,2,3) and (2,3,1) are kept
        // as different triangles.
        unique = reducer.uniqueCount == triangleCount;
        if (!unique && remove) {
            triangleCount = reducer.uniqueCount;
            // Has to happen before reducer.release(), which frees uniqueRecords.
            std::memcpy(triangles, reducer.uniqueRecords, 3 * sizeof(uint32_t) * triangleCount);
        }
    }
    reducer.release();
    freeScratch(copy);
    return unique;
}

bool orientTrianglesOutward(uint32_t vertexCount, const Vector3* vertices, uint32_t triangleCount,
                            uint32_t* triangles, bool fix) {
    if (vertices == nullptr || vertexCount == 0 || triangles == nullptr || triangleCount == 0) {
        return false;
    }
    // The plain average of all vertices, including those no triangle uses. It serves as an inside
    // point, which holds for convex shapes; in a concave one the average may lie in front of a
    // properly turned face.
    Vector3 centre{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < vertexCount; ++i) {
        centre.addInPlace(vertices[i]);
    }
    centre.divideInPlace(static_cast<float>(vertexCount));
    bool outward = true;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        uint32_t* triangle = triangles + 3 * t;
        // A triangle without area has a zero normal, so the dot product is 0 and it counts as
        // facing the centre whichever way it is wound.
        if (facesPointInward(triangle, vertices, centre)) {
            outward = false;
            if (fix) {
                flipTriangle(triangle);
            }
        }
    }
    // Reports the state before any flips, so a call that turned triangles returns false.
    return outward;
}

bool collapseDegenerateTriangles(uint32_t& triangleCount, uint32_t* triangles, const Vector3* vertices,
                                 bool fix) {
    if (triangles == nullptr || vertices == nullptr || triangleCount == 0) {
        return false;
    }
    // Each round removes at least the triangle it found, since the collapse leaves it with two
    // equal corners, so the loop ends. The search restarts from the front because renaming a
    // corner reshapes other triangles and removal reorders the list.
    for (;;) {
        const uint32_t* found = nullptr;
        for (uint32_t t = 0; t < triangleCount && found == nullptr; ++t) {
            // The cross product's length is twice the area, so the limit of 1e-6 corresponds to an
            // area of 5e-7.
            if (reducerTriangleNormal(triangles + 3 * t, vertices).length() < kDegenerateTriangleArea) {
                found = triangles + 3 * t;
            }
        }
        if (found == nullptr) {
            return true;
        }
        if (!fix) {
            return false;
        }
        reducerCollapseShortestEdge(triangleCount, triangles, found, vertices);
        reducerRemoveDegenerate(triangleCount, triangles);
        // Tested only after a collapse: a list that arrives with 4 sound triangles returns true
        // above. On this exit the list and its count have already been changed.
        if (triangleCount <= 4) {
            return false;
        }
    }
}

// ---- one triangle ----

void flipTriangle(uint32_t* triangle) {
    // Swapping two corners negates the normal while corner 0 stays in place.
    const uint32_t t = triangle[1];
    triangle[1] = triangle[2];
    triangle[2] = t;
}

float triangleArea(const uint32_t* triangle, const Vector3* vertices) {
    if (vertices == nullptr) {
        return 0.0f;
    }
    const Vector3& p0 = vertices[triangle[0]];
    // For corners (0,0,0), (3,0,0), (0,4,0) the edges are (-3,0,0) and (0,-4,0), their cross
    // product is (0,0,12) and the area 6.
    Vector3 a, b, n;
    p0.subtractInto(a, vertices[triangle[1]]);
    p0.subtractInto(b, vertices[triangle[2]]);
    a.crossInto(n, b);
    return 0.5f * n.length();
}

bool facesPointInward(const uint32_t* triangle, const Vector3* vertices, const Vector3& point) {
    Vector3 offset;
    point.subtractInto(offset, vertices[triangle[0]]);
    return offset.dot(reducerTriangleNormal(triangle, vertices)) >= 0.0f;
}

// Stops at the first match, unlike reducerRenameCorner: replacing 4 by 2 in (4,4,9) gives (2,4,9).
bool replaceCorner(uint32_t* triangle, uint32_t oldIndex, uint32_t newIndex) {
    for (int corner = 0; corner < 3; ++corner) {
        if (triangle[corner] == oldIndex) {
            triangle[corner] = newIndex;
            return true;
        }
    }
    return false;
}

bool isDegenerateTriangle(const uint32_t* triangle) {
    return triangle[0] == triangle[1] || triangle[0] == triangle[2] || triangle[1] == triangle[2];
}

uint8_t edgeIndexOf(const uint32_t* triangle, uint32_t a, uint32_t b) {
    // Matches the pair in both directions, so in triangle (4,7,9) the pair 9, 4 is edge 1.
    const auto joins = [&](uint32_t p, uint32_t q) { return (p == a && q == b) || (p == b && q == a); };
    if (joins(triangle[0], triangle[1])) {
        return 0;
    }
    if (joins(triangle[0], triangle[2])) {
        return 1;
    }
    if (joins(triangle[1], triangle[2])) {
        return 2;
    }
    return kNoTriangleEdge;
}

bool reverseBytes(uint32_t count, uint8_t* bytes) {
    if (count == 0 || bytes == nullptr) {
        return false;
    }
    // count - 1 relies on the zero check above, as it would wrap for 0. The middle byte of an odd
    // count stays where it is: 5 bytes take two swaps.
    for (uint32_t i = 0, j = count - 1; i < j; ++i, --j) {
        const uint8_t t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
    return true;
}

} // namespace vireo::physicssdk
