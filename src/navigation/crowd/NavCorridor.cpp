// The agent corridor: the chain of polygons from the agent's position to its target, kept valid while
// both ends move, shortened by ray and local-search shortcuts, and the corners the agent steers toward.
#include "navigation/crowd/NavCrowdTypes.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Keeps an agent's polygon path fitting while its two ends move. Slides along the mesh surface
// report the polygons they visited, and the splice functions join those lists to the head or tail
// of the path at a polygon both share. Ray and search shortcuts replace the head in the same way.
// path[0] goes with position and the last entry with target, so each slide splices first and then
// samples the height on the new end polygon. Staleness is tracked apart from the valid and partial
// flags, by comparing meshStamp with the mesh's change counter.
constexpr int kNavSlideMaxVisited = 16;
constexpr int kNavRayMaxPolygons = 32;
constexpr int kNavShortcutIterations = 8;
constexpr int kNavShortcutMaxPolygons = 8;

// The highest path index that appears in list, with the lowest list index equal to it; false when none.
bool navCorridorMatchFromEnd(const NavPolygonRef* path, int count, const NavPolygonRef* list, int n,
                             int& outPathIndex, int& outListIndex) {
    for (int i = count - 1; i >= 0; --i) {
        int found = -1;
        for (int j = n - 1; j >= 0; --j) {
            if (path[i] == list[j]) {
                found = j;
            }
        }
        if (found >= 0) {
            outPathIndex = i;
            outListIndex = found;
            return true;
        }
    }
    return false;
}

} // namespace

// Joins the slide's polygons, in reverse, to the front of the path, because the slide runs away
// from the old start while the path must begin at the new one. With path A B C and visited A X,
// the match is A, front is 2 and the result is X A B C. With visited A B, the match is B, front is
// 1 and the result is B C, so stepping forward drops what was passed. With no shared polygon the
// path stays as it is.
int spliceAfterStartSlide(NavPolygonRef* path, int count, int capacity, const NavPolygonRef* list, int n) {
    int pathIndex = 0;
    int listIndex = 0;
    if (!navCorridorMatchFromEnd(path, count, list, n, pathIndex, listIndex)) {
        return count;
    }
    const int front = n - listIndex;
    int keep = count - (pathIndex + 1);
    // When the room runs out, polygons are lost from the target end, so the path may then stop
    // short of the target's polygon.
    if (keep > capacity - front) {
        keep = capacity - front;
    }
    if (keep > 0) {
        // The tail moves before the front is written, since a longer front would overwrite
        // polygons still to be kept.
        std::memmove(path + front, path + pathIndex + 1, static_cast<size_t>(keep) * sizeof(NavPolygonRef));
    } else {
        keep = 0;
    }
    for (int k = 0; k < front; ++k) {
        path[k] = list[n - 1 - k];
    }
    return front + keep;
}

// Mirror of the start splice: it cuts the path at its first polygon that the slide also visited
// and appends the rest of the visited list in its own order. With path A B C and visited C D the
// result is A B C D. With visited C B the match is B, nothing is copied and the result is A B,
// which shortens the path when the target comes nearer.
int spliceAfterTargetSlide(NavPolygonRef* path, int count, int capacity, const NavPolygonRef* list, int n) {
    int pathIndex = -1;
    int listIndex = -1;
    for (int i = 0; i < count && pathIndex < 0; ++i) {
        for (int j = n - 1; j >= 0; --j) {
            if (path[i] == list[j]) {
                pathIndex = i;
                listIndex = j;
            }
        }
    }
    if (pathIndex < 0) {
        return count;
    }
    int copied = n - (listIndex + 1);
    if (copied > capacity - (pathIndex + 1)) {
        copied = capacity - (pathIndex + 1);
    }
    if (copied > 0) {
        std::memcpy(path + pathIndex + 1, list + listIndex + 1,
                    static_cast<size_t>(copied) * sizeof(NavPolygonRef));
    } else {
        copied = 0;
    }
    return pathIndex + 1 + copied;
}

// The list runs forward from the agent here, so it is copied without reversing. Matching the
// furthest path polygon cuts out the most: path A B C D with list A D matches D at list index 1,
// keeps one polygon and gives A D. A match at list index 0 offers nothing to put in front of the
// shared polygon, so the path is left alone.
int spliceStartShortcut(NavPolygonRef* path, int count, int capacity, const NavPolygonRef* list, int n) {
    int pathIndex = 0;
    int listIndex = 0;
    if (!navCorridorMatchFromEnd(path, count, list, n, pathIndex, listIndex) || listIndex == 0) {
        return count;
    }
    int keep = count - pathIndex;
    if (keep > capacity - listIndex) {
        keep = capacity - listIndex;
    }
    if (keep > 0) {
        std::memmove(path + listIndex, path + pathIndex, static_cast<size_t>(keep) * sizeof(NavPolygonRef));
    } else {
        keep = 0;
    }
    std::memcpy(path, list, static_cast<size_t>(listIndex) * sizeof(NavPolygonRef));
    return listIndex + keep;
}

// Overwrites path without freeing it, so a corridor that already owns an array must be released
// first. The position and target are not set until reset.
bool NavCorridor::init(const NavMesh* mesh, int capacity) {
    navMesh = mesh;
    path = static_cast<NavPolygonRef*>(
        allocateNavigation(static_cast<size_t>(capacity) * sizeof(NavPolygonRef)));
    if (path == nullptr) {
        pathCapacity = 0;
        return false;
    }
    pathCapacity = capacity;
    pathCount = 0;
    flags = kNavCorridorValid;
    meshStamp = mesh != nullptr ? mesh->changeCounter() : 0;
    return true;
}

// Forgets the array without freeing it, which suits a new slot that owns nothing yet; release is
// the one that gives memory back.
void NavCorridor::clear() {
    path = nullptr;
    pathCount = 0;
    pathCapacity = 0;
    flags = 0;
    meshStamp = 0;
}

void NavCorridor::release() {
    freeNavigation(path);
    path = nullptr;
    pathCount = 0;
    pathCapacity = 0;
}

// Both ends fall on one point in one polygon, so there is nothing left to walk. The flags are
// rewritten whole, which also drops the partial mark, and the stamp becomes current; a caller that
// wants the corridor partial, invalid or stale must say so afterwards.
void NavCorridor::reset(NavPolygonRef ref, const Vector3& point) {
    position = point;
    target = point;
    if (path != nullptr && pathCapacity > 0) {
        path[0] = ref;
        pathCount = 1;
    }
    flags = kNavCorridorValid;
    meshStamp = navMesh != nullptr ? navMesh->changeCounter() : 0;
}

// Replaces the path and target but leaves position and meshStamp alone, so a corridor marked stale
// before the call is still stale after it. Lists longer than the capacity lose their end, and the
// target's height is then sampled on the last polygon kept. If sampling fails, the caller's height
// stands.
void NavCorridor::assignPath(const Vector3& newTarget, const NavMeshSearch& query, const NavPolygonRef* polys,
                             int n, bool partial) {
    target = newTarget;
    if (n > pathCapacity) {
        n = pathCapacity;
    }
    if (n > 0 && polys != path) {
        std::memmove(path, polys, static_cast<size_t>(n) * sizeof(NavPolygonRef));
    }
    pathCount = n;
    flags = static_cast<uint8_t>((n != 0 ? kNavCorridorValid : 0) | (partial ? kNavCorridorPartial : 0));
    if (n > 0) {
        float height = target.y;
        if (navSucceeded(query.heightAt(path[n - 1], target, height))) {
            target.y = height;
        }
    }
}

NavResultCode NavCorridor::collectCorners(Vector3* outPositions, uint8_t* outFlags,
                                          NavPolygonRef* outPolygons, int& outCount, int maxCorners,
                                          const NavMeshSearch& query) const {
    outCount = 0;
    if (pathCount <= 0) {
        return kNavSuccess;
    }
    if (maxCorners > kNavMaxCorners) {
        maxCorners = kNavMaxCorners;
    }
    int count = 0;
    const NavResultCode status = query.buildCornerPath(position, target, path, pathCount, outPositions,
                                                       outFlags, outPolygons, count, maxCorners);
    // A failed corner search is reported as success with no corners, so callers must look at
    // outCount rather than the status.
    if (navFailed(status) || count == 0) {
        return kNavSuccess | (status & kNavPartialResult);
    }
    // Corners at the agent's feet are reached already, unless they lead onto a link.
    int first = 0;
    while (first < count && (outFlags[first] & kNavCornerOffMesh) == 0 &&
           distanceSquaredXZ(outPositions[first], position) < kNavSmallDistance) {
        ++first;
    }
    // The arrays are compacted in place, front to back, which works because kept never passes i.
    // With four corners, the first at the agent's feet and the third on a link, corners 1 and 2
    // move to 0 and 1 and the count is 2.
    int kept = 0;
    for (int i = first; i < count; ++i) {
        outPositions[kept] = outPositions[i];
        outFlags[kept] = outFlags[i];
        outPolygons[kept] = outPolygons[i];
        ++kept;
        if ((outFlags[i] & kNavCornerOffMesh) != 0) {
            break; // the agent steers only up to the link
        }
    }
    outCount = kept;
    return kNavSuccess | (status & kNavPartialResult);
}

// A point that differs only in height counts as no move. If the slide fails, the path and position
// stay and the corridor is marked invalid.
void NavCorridor::slideStart(const Vector3& point, NavMeshSearch& query, const NavCostFilter& filter) {
    if (pathCount <= 0 || (position.x == point.x && position.z == point.z)) {
        return;
    }
    NavPolygonRef visited[kNavSlideMaxVisited];
    int visitedCount = 0;
    Vector3 result{0, 0, 0};
    if (navFailed(query.slideAlongSurface(path[0], position, point, filter, result, visited, visitedCount,
                                          kNavSlideMaxVisited))) {
        setValid(false);
        return;
    }
    pathCount = spliceAfterStartSlide(path, pathCount, pathCapacity, visited, visitedCount);
    float height = position.y;
    // The height is asked of path[0] after the splice, when it is the polygon the slide ended in;
    // on failure the old height is put back.
    if (navSucceeded(query.heightAt(path[0], result, height))) {
        result.y = height;
    } else {
        result.y = position.y;
    }
    position = result;
}

void NavCorridor::slideTarget(const Vector3& point, NavMeshSearch& query, const NavCostFilter& filter) {
    if (pathCount <= 0) {
        return;
    }
    NavPolygonRef visited[kNavSlideMaxVisited];
    int visitedCount = 0;
    Vector3 result{0, 0, 0};
    if (navFailed(query.slideAlongSurface(path[pathCount - 1], target, point, filter, result, visited,
                                          visitedCount, kNavSlideMaxVisited))) {
        setValid(false);
        return;
    }
    pathCount = spliceAfterTargetSlide(path, pathCount, pathCapacity, visited, visitedCount);
    float height = target.y;
    if (navSucceeded(query.heightAt(path[pathCount - 1], result, height))) {
        result.y = height;
    } else {
        result.y = target.y;
    }
    target = result;
}

// Splices only when the ray got far enough towards next and crossed more than one polygon, as a
// single polygon cannot shorten anything. A failed cast leaves the path untouched.
void NavCorridor::shortcutByRay(const Vector3& next, const NavMeshSearch& query,
                                const NavCostFilter& filter) {
    if (pathCount <= 0) {
        return;
    }
    NavPolygonRef crossed[kNavRayMaxPolygons];
    int crossedCount = 0;
    float t = 0;
    Vector3 hitPosition{0, 0, 0};
    Vector3 hitNormal{0, 0, 0};
    if (navFailed(query.castRayThroughPolygons(path[0], position, next, filter, t, hitPosition, hitNormal,
                                               crossed, &crossedCount, kNavRayMaxPolygons))) {
        return;
    }
    if (crossedCount > 1 && t > kNavVisibilityHitThreshold) {
        pathCount = spliceStartShortcut(path, pathCount, pathCapacity, crossed, crossedCount);
    }
}

// Searches afresh between the ends with a small fixed budget and uses whatever stretch that
// yields, so a long path improves a little per call. Two polygons or fewer leave nothing in
// between to cut. True means the search gave polygons, even if the splice then changed nothing.
bool NavCorridor::shortcutBySearch(NavMeshSearch& query, const NavCostFilter& filter) {
    if (pathCount <= 2) {
        return false;
    }
    NavPolygonRef found[kNavShortcutMaxPolygons];
    int foundCount = 0;
    NavResultCode status = query.beginPathSearch(path[0], path[pathCount - 1], position, target, filter);
    if (!navFailed(status)) {
        status = query.continuePathSearch(kNavShortcutIterations, nullptr);
    }
    if (navSucceeded(status)) {
        status = query.endPartialPathSearch(path, pathCount, found, foundCount, kNavShortcutMaxPolygons);
    }
    if (navFailed(status) || foundCount <= 0) {
        return false;
    }
    pathCount = spliceStartShortcut(path, pathCount, pathCapacity, found, foundCount);
    return true;
}

bool NavCorridor::passOffMeshLink(NavPolygonRef link, Vector3& outStart, Vector3& outEnd,
                                  const NavMeshSearch& query) {
    if (pathCount <= 0) {
        return false;
    }
    NavPolygonRef previous = 0;
    NavPolygonRef current = path[0];
    int i = 0;
    // Here i ends one past the link and previous holds the polygon before it. With path A L B and
    // link L, i is 2, previous is A and the path becomes B.
    while (current != link && i < pathCount) {
        previous = current;
        current = path[i];
        ++i;
    }
    if (current != link) {
        return false;
    }
    if (i > 0) {
        std::memmove(path, path + i, static_cast<size_t>(pathCount - i) * sizeof(NavPolygonRef));
        pathCount -= i;
    }
    if (navFailed(query.mesh()->offMeshLinkEndpoints(previous, link, outStart, outEnd))) {
        return false;
    }
    position = outEnd;
    return true;
}

void NavCorridor::arriveAtTarget() {
    position = target;
    if (pathCount > 0) {
        path[0] = path[pathCount - 1];
        pathCount = 1;
    }
}

// A stamp of 0 always reads as stale, so writing 0 is the way to force a new plan without any
// change to the mesh.
bool NavCorridor::isStale() const {
    return meshStamp == 0 || navMesh == nullptr || meshStamp != navMesh->changeCounter();
}

// Clearing the mark takes the present counter as the new stamp; without a mesh the corridor stays
// stale either way.
void NavCorridor::setStale(bool value) {
    meshStamp = value || navMesh == nullptr ? 0 : navMesh->changeCounter();
}

} // namespace vireo
