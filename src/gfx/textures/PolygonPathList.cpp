/*
 * Stores a shape as a list of point paths, each owning its copy of the points. Growth by
 * setPathCount and setSinglePath passes through reserveFor, which enforces the maximum count, and
 * the constructor starts with the default square by way of setSinglePath.
 */
#include "gfx/textures/PolygonPathList.h"

#include "core/log/Log.h"
#include "gfx/textures/Sprite.h"

#include <algorithm>
#include <stdexcept>

namespace vireo {

namespace {

constexpr Vector2 kPolygonPathDefaultSquare[4] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};

PolygonPathList::Path polygonPathNew() {
    return PolygonPathList::Path(kMemLabelPolygonPaths);
}

PolygonPathList::Path polygonPathCopy(const Vector2* points, size_t count) {
    PolygonPathList::Path path(kMemLabelPolygonPaths);
    path.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        path.push_back(points[i]);
    }
    return path;
}

} // namespace

PolygonPathList::PolygonPathList() {
    resetToDefault();
}

void PolygonPathList::reserveFor(size_t count) {
    if (count > kPolygonPathListMaximumCount) {
        throw std::length_error("PolygonPathList: too many paths");
    }
    if (count <= paths.capacity()) {
        return;
    }
    // Growing by half keeps repeated appends cheap: at capacity 8 a request for 9 reserves 12,
    // while a request for 20 reserves 20.
    const size_t grown = paths.capacity() + paths.capacity() / 2;
    paths.reserve(std::min(std::max(count, grown), kPolygonPathListMaximumCount));
}

void PolygonPathList::resetToDefault() {
    setSinglePath(kPolygonPathDefaultSquare, 4);
}

void PolygonPathList::setPathCount(size_t count) {
    if (count < paths.size()) {
        paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(count), paths.end());
        return;
    }
    reserveFor(count);
    while (paths.size() < count) {
        paths.push_back(polygonPathNew());
    }
}

void PolygonPathList::setPath(size_t index, const Path& points) {
    if (index == 0 && paths.empty()) {
        setPathCount(1);
    }
    if (index >= paths.size()) {
        VIREO_REPORT_ERROR("PolygonPathList: the path index is outside the list");
        return;
    }
    paths[index] = polygonPathCopy(points.data(), points.size());
}

void PolygonPathList::setSinglePath(const Vector2* points, size_t count) {
    // The copy is made before the list is cleared, because points may belong to one of the paths
    // that clear destroys.
    Path path = polygonPathCopy(points, count);
    paths.clear();
    reserveFor(1);
    paths.push_back(std::move(path));
}

void PolygonPathList::setFromSpriteOutline(Sprite& sprite, const Vector2& offset, float tolerance,
                                           float detailA, bool detailB) {
    paths.clear();
    // The sprite writes its outline into this list, so the offset is applied in place afterwards.
    sprite.generateOutline(tolerance, detailA, detailB, *this, 0);
    if (offset.x == 0.0f && offset.y == 0.0f) {
        return;
    }
    for (Path& path : paths) {
        for (Vector2& point : path) {
            point.x += offset.x;
            point.y += offset.y;
        }
    }
}

} // namespace vireo
