#pragma once
// PolygonPathList: a shape as a list of closed paths of 2D points, shared by sprite outlines and the 2D
// polygon colliders.

#include "core/containers/DynamicArray.h"
#include "core/memory/LabeledAllocator.h"
#include "math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireo {

class Sprite;

inline constexpr MemoryLabel kMemLabelPolygonPaths = 58;
// The most paths a list holds; more is a length error.
inline constexpr size_t kPolygonPathListMaximumCount = 268435455;

class PolygonPathList {
public:
    using Path = DynamicArray<Vector2>;

    // One path: the square of corners -1 and 1.
    PolygonPathList();

    void resetToDefault();
    // Removes paths from the end or appends empty ones.
    void setPathCount(size_t count);
    // Replaces path number index with a copy of points; index 0 of an empty list first makes one path.
    // Another index outside the list is reported and changes nothing.
    void setPath(size_t index, const Path& points);
    // The list becomes exactly one path holding the count points.
    void setSinglePath(const Vector2* points, size_t count);
    // The sprite's generated outline paths, each point moved by offset (unless it is (0, 0)).
    // detailA is the share of outline vertices removed (below 0: chosen from the area), detailB keeps
    // holes.
    void setFromSpriteOutline(Sprite& sprite, const Vector2& offset, float tolerance, float detailA,
                              bool detailB);

    size_t getPathCount() const { return paths.size(); }
    const Path& getPath(size_t index) const { return paths[index]; }
    Path& getPath(size_t index) { return paths[index]; }

private:
    // Room for count paths, growing by half the capacity.
    void reserveFor(size_t count);

    std::vector<Path, LabeledAllocator<Path, kMemLabelPolygonPaths>> paths;
};

} // namespace vireo
