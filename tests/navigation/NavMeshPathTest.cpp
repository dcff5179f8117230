// Path search and corner paths over tiled floors with obstacles left as holes and a ramp, checked
// against this file's own shortest path (a plain A* over cell centres and portal midpoints, then a
// funnel over the portals); paths through off-mesh links and run-time links, sliced searches whose tiles
// vanish, partial and cut paths, the corner flags, and a funnel over damaged vertices that ends.
#include "NavTestMeshes.h"

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMeshSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <set>

namespace vireo::test {
namespace {

// ---- the test's own shortest path ----

using Cell = std::pair<int, int>;

struct ReferencePortal {
    Vector3 left;
    Vector3 right;
};

// A* over the open cells of the grid (4-neighbours), costs from centre to shared-edge midpoint to centre.
std::vector<Cell> referenceCellPath(const NavTestGrid& grid, int columns, int rows, Cell start, Cell end) {
    auto centre = [&](Cell c) { return grid.cellCentre(c.first, c.second); };
    auto midpoint = [&](Cell a, Cell b) {
        const Vector3 ca = centre(a), cb = centre(b);
        return grid.point((ca.x + cb.x) * 0.5f, (ca.z + cb.z) * 0.5f);
    };
    std::map<Cell, float> cost;
    std::map<Cell, Cell> parent;
    using Entry = std::pair<float, Cell>;
    // std::greater puts the smallest estimate on top. A cell whose cost improves is pushed again
    // and its older entry stays; that entry does no harm, because costs are read from the map when
    // a cell is popped.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[start] = 0;
    open.push({distance3(centre(start), centre(end)), start});
    while (!open.empty()) {
        const Cell c = open.top().second;
        open.pop();
        // The estimate is the straight distance, which cannot exceed the cost still to come, so
        // the end's cost is final when it is popped.
        if (c == end) {
            break;
        }
        const Cell next[4] = {{c.first + 1, c.second},
                              {c.first - 1, c.second},
                              {c.first, c.second + 1},
                              {c.first, c.second - 1}};
        for (const Cell& n : next) {
            // The range is checked before cellOpen, so that cells outside the floor are refused
            // even where the grid holds no hole.
            if (n.first < 0 || n.second < 0 || n.first >= columns || n.second >= rows ||
                !grid.cellOpen(n.first, n.second)) {
                continue;
            }
            const Vector3 m = midpoint(c, n);
            const float g = cost[c] + distance3(centre(c), m) + distance3(m, centre(n));
            // The count test must come first: cost[n] on an unknown cell would insert 0, and no g
            // could then be smaller.
            if (cost.count(n) == 0 || g < cost[n]) {
                cost[n] = g;
                parent[n] = c;
                open.push({g + distance3(centre(n), centre(end)), n});
            }
        }
    }
    std::vector<Cell> path;
    if (cost.count(end) == 0) {
        return path;
    }
    // The start has no parent entry, because no cost can fall below its 0; the walk therefore has
    // to stop there, before parent is read for it.
    for (Cell c = end; c != start; c = parent[c]) {
        path.push_back(c);
    }
    path.push_back(start);
    return {path.rbegin(), path.rend()};
}

// The shared edge of two neighbouring cells as seen walking from a to b: left and right in x-z.
ReferencePortal referencePortal(const NavTestGrid& grid, Cell a, Cell b) {
    const int dx = b.first - a.first;
    const int dz = b.second - a.second;
    Vector3 p, q;
    if (dx != 0) {
        // The shared edge has the higher of the two column numbers: 3 both for the step from 2 to
        // 3 and for the step from 3 to 2.
        const int x = dx > 0 ? a.first + 1 : a.first;
        p = grid.cellCorner(x, a.second);
        q = grid.cellCorner(x, a.second + 1);
    } else {
        const int z = dz > 0 ? a.second + 1 : a.second;
        p = grid.cellCorner(a.first, z);
        q = grid.cellCorner(a.first + 1, z);
    }
    // q lies left of the walking direction when the cross product of the direction and q - p is positive.
    const float cross = static_cast<float>(dx) * (q.z - p.z) - static_cast<float>(dz) * (q.x - p.x);
    return cross > 0 ? ReferencePortal{q, p} : ReferencePortal{p, q};
}

// Positive when b lies left of the line from o through a, negative when it lies right, zero when
// it is on it. referencePortal uses the same sense, and the funnel's comparisons depend on the two
// agreeing.
float cross2(const Vector3& o, const Vector3& a, const Vector3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

// The funnel over the portals in x-z: the taut string from start to end, as its corner points.
std::vector<Vector3> referenceFunnel(const Vector3& start, const Vector3& end,
                                     std::vector<ReferencePortal> portals) {
    // The end joins as a portal of no width, so that both sides of the funnel close on it and the
    // last bends are found. The portals are taken by value, so the caller's list stays as it was.
    portals.push_back({end, end});
    std::vector<Vector3> points = {start};
    // A corner met again after a restart is the same corner.
    auto addCorner = [&points](const Vector3& p) {
        if (!pointsNearlyEqual(points.back(), p)) {
            points.push_back(p);
        }
    };
    // The apex is the last fixed corner, and left and right are the sides seen from it. Each side
    // remembers the portal it came from, because a restart resumes there. Example: cells (0, 0),
    // (1, 0), (2, 0), (2, 1) from (0.5, 0.5) to (2.5, 1.5). The left side settles on (2, 1); the
    // end then lies left of that side, so (2, 1) becomes a corner and the string is start, (2, 1),
    // end.
    Vector3 apex = start, left = start, right = start;
    size_t apexIndex = 0, leftIndex = 0, rightIndex = 0;
    for (size_t i = 0; i < portals.size(); ++i) {
        const Vector3& l = portals[i].left;
        const Vector3& r = portals[i].right;
        // The right side moves in when the new right point lies left of (or on) the current one.
        if (cross2(apex, right, r) >= 0.0f) {
            // A side that still sits on the apex has no direction and takes the new point at once.
            // Otherwise the point is accepted only while it stays right of the left side; once it
            // crosses over, the string bends round the left point.
            if (pointsNearlyEqual(apex, right) || cross2(apex, left, r) < 0.0f) {
                right = r;
                rightIndex = i;
            } else {
                addCorner(left);
                apex = right = left;
                apexIndex = rightIndex = leftIndex;
                // The loop's increment follows, so the scan goes on with the portal after the one
                // that gave the corner. Portals already passed are read again, as the funnel now
                // opens from a new apex.
                i = apexIndex;
                continue;
            }
        }
        // The mirror image of the right side, with the signs turned round.
        if (cross2(apex, left, l) <= 0.0f) {
            if (pointsNearlyEqual(apex, left) || cross2(apex, right, l) > 0.0f) {
                left = l;
                leftIndex = i;
            } else {
                addCorner(right);
                apex = left = right;
                apexIndex = leftIndex = rightIndex;
                i = apexIndex;
                continue;
            }
        }
    }
    // The scan can finish with the end still inside an open funnel, which adds no corner for it;
    // the end is appended unless the last corner already lies there.
    if (!pointsNearlyEqual(points.back(), end)) {
        points.push_back(end);
    }
    return points;
}

// Height is left out because the funnel works in x-z, and lengths are compared only with others
// measured this way. Fewer than two points give 0.
float pathLengthXZ(const std::vector<Vector3>& points) {
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        length += std::sqrt(distanceSquaredXZ(points[i - 1], points[i]));
    }
    return length;
}

// ---- the floor ----

// Three by three tiles of four cells each, with walls left as holes and a ramp over the east third.
struct ObstacleFloor {
    // As the query is built on the raw mesh pointer, it is declared after the mesh and so
    // destroyed before it.
    NavTestGrid grid;
    NavMeshHandle mesh;
    NavSearchHandle query;
    static constexpr int kColumns = 12;
    static constexpr int kRows = 12;

    // Extra holes are added before the tiles are written, since later changes to the grid would
    // not reach the mesh.
    explicit ObstacleFloor(bool reversed = false, const std::set<Cell>& extraHoles = {}) {
        grid.cellsPerTile = 4;
        grid.height = [](float x, float) { return x > 8.0f ? 0.3f * (x - 8.0f) : 0.0f; };
        // The first wall leaves rows 10 and 11 open and the second rows 0 and 1, so a route from
        // west to east has to go north, back south and then on. This forces bends that a straight
        // line would not have.
        for (int row = 0; row < 10; ++row) {
            grid.holes.insert({3, row}); // a wall open at the north
        }
        for (int row = 2; row < 12; ++row) {
            grid.holes.insert({7, row}); // a wall open at the south
        }
        grid.holes.insert({5, 5});
        grid.holes.insert({5, 6});
        grid.holes.insert({10, 3});
        grid.holes.insert(extraHoles.begin(), extraHoles.end());
        std::vector<NavTestTilePlan> plans;
        for (int ty = 0; ty < 3; ++ty) {
            for (int tx = 0; tx < 3; ++tx) {
                plans.push_back({tx, ty, {}});
            }
        }
        std::vector<uint8_t> set = navTestTileSet(grid, plans, 9, 16, reversed);
        // The set must be converted in place before it is loaded; after that both variants go
        // through the same checks.
        if (reversed) {
            EXPECT_TRUE(convertTileSetByteOrder(set.data(), set.size()));
        }
        mesh = navTestLoad(set);
        // The floor has 121 open cells, one polygon each, so 2048 nodes leave ample room and
        // searches here do not run short.
        query.reset(createNavMeshSearch(mesh.get(), 2048));
    }

    // The height of 2 in the box lets points given at y = 0 still find the ramp, which rises to
    // 1.2 at most.
    NavPolygonRef refAt(const Vector3& p) const {
        NavPolygonRef ref = 0;
        Vector3 nearest;
        query->nearestPolygon(p, {0.2f, 2.0f, 0.2f}, NavCostFilter(), ref, nearest);
        return ref;
    }

    // Runs a whole search in one go. When the search cannot begin, path still holds maxPath zeros,
    // so callers must check the status before they use it.
    NavResultCode findPath(const Vector3& start, const Vector3& end, std::vector<NavPolygonRef>& path,
                           const NavCostFilter& filter = NavCostFilter(), int maxPath = 256) {
        path.assign(static_cast<size_t>(maxPath), 0);
        const NavResultCode begun = query->beginPathSearch(refAt(start), refAt(end), start, end, filter);
        if (navFailed(begun)) {
            return begun;
        }
        // The result is dropped because endPathSearch reports the outcome, including a partial
        // path or one that was cut.
        query->continuePathSearch(65535, nullptr);
        int count = 0;
        const NavResultCode status = query->endPathSearch(path.data(), count, maxPath);
        path.resize(static_cast<size_t>(count));
        return status;
    }

    std::vector<Vector3> corners(const Vector3& start, const Vector3& end,
                                 const std::vector<NavPolygonRef>& path,
                                 std::vector<uint8_t>* flags = nullptr) const {
        std::vector<Vector3> points(64);
        std::vector<uint8_t> pointFlags(64);
        int count = 0;
        // An EXPECT is used because a fatal ASSERT cannot stand in a function that returns a
        // value. navSucceeded also accepts results with extra flags, such as a partial path.
        EXPECT_TRUE(
            navSucceeded(query->buildCornerPath(start, end, path.data(), static_cast<int>(path.size()),
                                                points.data(), pointFlags.data(), nullptr, count, 64)));
        points.resize(static_cast<size_t>(count));
        pointFlags.resize(static_cast<size_t>(count));
        if (flags != nullptr) {
            *flags = pointFlags;
        }
        return points;
    }

    // Vertex 0 of a cell's polygon is its corner with the lowest x and z, so its rounded position
    // names the cell.
    Cell cellOf(NavPolygonRef ref) const {
        const NavMeshTile* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
        if (mesh->resolvePolygonRef(ref, &tile, &polygon) != kNavSuccess) {
            ADD_FAILURE() << "polygon " << ref << " does not resolve";
            return {};
        }
        const Vector3& corner = tile->vertices[polygon->vertices[0]];
        // Adding 0.5 before the floor rounds to the nearest whole number: a vertex at 2.9999 gives
        // column 3, where a plain floor would give 2.
        return {static_cast<int>(std::floor(corner.x + 0.5f)), static_cast<int>(std::floor(corner.z + 0.5f))};
    }

    // True when the segment stays off the holes (sampled, with a margin for corners that touch them).
    bool segmentOnFloor(const Vector3& a, const Vector3& b) const {
        // Both ends are sampled as well. The longest segment on this floor is about 17 units, so
        // the samples are less than 0.09 apart, against holes one unit wide.
        for (int i = 0; i <= 200; ++i) {
            const float t = static_cast<float>(i) / 200.0f;
            const float x = a.x + (b.x - a.x) * t;
            const float z = a.z + (b.z - a.z) * t;
            for (const Cell& hole : grid.holes) {
                // A taut string touches the corners of holes and may run along their edges;
                // without the margin, rounding could turn such a touch into a failure.
                const float margin = 0.01f;
                if (x > hole.first + margin && x < hole.first + 1 - margin && z > hole.second + margin &&
                    z < hole.second + 1 - margin) {
                    return false;
                }
            }
        }
        return true;
    }
};

// The state wraps modulo 2^32 and is carried on through the reference, so one seed gives the same
// cells on each run. The low bits of such a generator repeat after short periods, hence the shift.
uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

TEST(NavPathTest, PathsAndCornersMatchAPlainShortestPathOverTheSameFloor) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "set of the other byte order" : "native set");
        ObstacleFloor floor(reversed);
        // The seed starts afresh for each byte order, so both floors are asked for the same 40
        // pairs.
        uint32_t seed = 12345;
        int compared = 0;
        while (compared < 40) {
            const Cell a{static_cast<int>(nextRandom(seed) % 12), static_cast<int>(nextRandom(seed) % 12)};
            const Cell b{static_cast<int>(nextRandom(seed) % 12), static_cast<int>(nextRandom(seed) % 12)};
            // Rejected pairs are not counted, so the loop goes on until 40 usable ones were
            // compared. Equal cells are left out because the checks below need a path of at least
            // two polygons.
            if (!floor.grid.cellOpen(a.first, a.second) || !floor.grid.cellOpen(b.first, b.second) ||
                a == b) {
                continue;
            }
            ++compared;
            const Vector3 start = floor.grid.cellCentre(a.first, a.second);
            const Vector3 end = floor.grid.cellCentre(b.first, b.second);
            SCOPED_TRACE(testing::Message()
                         << "from " << a.first << "," << a.second << " to " << b.first << "," << b.second);
            std::vector<NavPolygonRef> path;
            // Plain success rules out a partial path, so every open cell must be reachable from
            // every other. A further hole in the floor that closes off a cell would break this.
            ASSERT_EQ(floor.findPath(start, end, path), kNavSuccess);
            ASSERT_GE(path.size(), 2u);
            EXPECT_EQ(path.front(), floor.refAt(start));
            EXPECT_EQ(path.back(), floor.refAt(end));

            const std::vector<Cell> cells = referenceCellPath(floor.grid, 12, 12, a, b);
            ASSERT_FALSE(cells.empty());
            std::vector<ReferencePortal> portals;
            for (size_t i = 1; i < cells.size(); ++i) {
                // One portal for each step, so n cells give n - 1 portals; the funnel adds the end
                // itself.
                portals.push_back(referencePortal(floor.grid, cells[i - 1], cells[i]));
            }
            const std::vector<Vector3> expected = referenceFunnel(start, end, portals);
            std::vector<uint8_t> flags;
            const std::vector<Vector3> points = floor.corners(start, end, path, &flags);
            ASSERT_GE(points.size(), 2u);
            EXPECT_EQ(points.front(), start);
            EXPECT_EQ(points.back(), end);
            EXPECT_EQ(flags.front(), kNavCornerStart);
            EXPECT_EQ(flags.back(), kNavCornerEnd);
            // Midpoint costs make every staircase of cells equally short, so the plain search may take a
            // corridor whose string is longer: the engine's path is never longer than it, nor shorter
            // than the straight line.
            EXPECT_LE(pathLengthXZ(points), pathLengthXZ(expected) + 1e-3f);
            EXPECT_GE(pathLengthXZ(points), std::sqrt(distanceSquaredXZ(start, end)) - 1e-4f);
            // Over the engine's own corridor, which must be a chain of neighbouring cells, the corners are
            // exactly those of the plain funnel.
            std::vector<ReferencePortal> ownPortals;
            for (size_t i = 1; i < path.size(); ++i) {
                const Cell from = floor.cellOf(path[i - 1]);
                const Cell to = floor.cellOf(path[i]);
                // Exactly 1 refuses a diagonal step, which gives 2, as well as a repeated cell,
                // which gives 0. referencePortal relies on this.
                ASSERT_EQ(std::abs(from.first - to.first) + std::abs(from.second - to.second), 1);
                ownPortals.push_back(referencePortal(floor.grid, from, to));
            }
            const std::vector<Vector3> ownExpected = referenceFunnel(start, end, ownPortals);
            ASSERT_EQ(points.size(), ownExpected.size());
            for (size_t i = 0; i < points.size(); ++i) {
                EXPECT_NEAR(points[i].x, ownExpected[i].x, 1e-4f);
                EXPECT_NEAR(points[i].z, ownExpected[i].z, 1e-4f);
            }
            for (size_t i = 1; i < points.size(); ++i) {
                EXPECT_TRUE(floor.segmentOnFloor(points[i - 1], points[i])) << i;
                // Every corner lies on the floor's surface.
                EXPECT_NEAR(points[i].y, floor.grid.height(points[i].x, points[i].z), 1e-3f);
            }
        }
    }
}

TEST(NavPathTest, StraightCorridorsAndOnePolygonPathsNeedNoCorners) {
    ObstacleFloor floor;
    const Vector3 start = floor.grid.cellCentre(0, 0);
    const Vector3 end = floor.grid.cellCentre(0, 9);
    std::vector<NavPolygonRef> path;
    ASSERT_EQ(floor.findPath(start, end, path), kNavSuccess);
    // Column 0 has no holes, so rows 0 to 9 give ten polygons, and the string needs only its two
    // ends.
    EXPECT_EQ(path.size(), 10u);
    EXPECT_EQ(floor.corners(start, end, path).size(), 2u);

    const Vector3 inside{0.3f, 0, 0.7f};
    // Both points lie in cell (0, 0), so the search gives a path of that one polygon.
    ASSERT_EQ(floor.findPath(start, inside, path), kNavSuccess);
    ASSERT_EQ(path.size(), 1u);
    std::vector<uint8_t> flags;
    EXPECT_EQ(floor.corners(start, inside, path, &flags).size(), 2u);
    EXPECT_EQ(flags, (std::vector<uint8_t>{kNavCornerStart, kNavCornerEnd}));
    // Start and end coincide here, and the single point left carries the end's flag and not the
    // start's.
    EXPECT_EQ(floor.corners(start, start, path, &flags).size(), 1u);
    EXPECT_EQ(flags, (std::vector<uint8_t>{kNavCornerEnd}));
}

TEST(NavPathTest, UnreachableEndsGivePartialPathsAndLongPathsAreCut) {
    ObstacleFloor floor;
    const Vector3 start = floor.grid.cellCentre(0, 0);
    const Vector3 end = floor.grid.cellCentre(11, 11);
    std::vector<NavPolygonRef> path;
    // The end's corner cell walled in by two more holes.
    ObstacleFloor walled(false, {{10, 11}, {11, 10}});
    const NavResultCode status = walled.findPath(start, end, path);
    EXPECT_EQ(status, kNavSuccess | kNavPartialResult);
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.back(), walled.refAt(end));
    // The path ends at a polygon next to the walled-in corner.
    Vector3 last;
    ASSERT_EQ(walled.query->closestPointOnPolygon(path.back(), end, last), kNavSuccess);
    // From the end's centre (11.5, 11.5) the nearest point of cell (10, 10) is about 0.71 away,
    // and those of (9, 11) and (11, 9) are 1.5 away. The bound admits such cells beside the
    // blocked corner without fixing which one the search picks.
    EXPECT_LT(std::sqrt(distanceSquaredXZ(last, end)), 1.6f);

    // The full path has at least 23 polygons, as the end is 11 columns and 11 rows away. With room
    // for five, the call keeps five and flags the cut.
    ASSERT_EQ(floor.findPath(start, end, path, NavCostFilter(), 5), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(path.size(), 5u);
}

TEST(NavPathTest, SlicedSearchesFailWhenTheirTilesVanishAndRefuseBadStarts) {
    ObstacleFloor floor;
    const Vector3 start = floor.grid.cellCentre(0, 0);
    const Vector3 end = floor.grid.cellCentre(11, 11);
    NavMeshSearch& query = *floor.query;
    const NavPolygonRef endRef = floor.refAt(end);
    ASSERT_EQ(query.beginPathSearch(floor.refAt(start), endRef, start, end, NavCostFilter()), kNavInProgress);
    int done = 0;
    EXPECT_EQ(query.continuePathSearch(3, &done), kNavInProgress);
    EXPECT_EQ(done, 3);
    // The end's tile is removed while the search is under way, so the next slice must notice it
    // and fail instead of reading a polygon that is gone.
    ASSERT_EQ(floor.mesh->removeTile(floor.mesh->refOfTile(floor.mesh->tileOfRef(endRef)), nullptr, nullptr),
              kNavSuccess);
    EXPECT_EQ(query.continuePathSearch(100, &done), kNavFailure);
    NavPolygonRef path[8];
    // count starts at 5 to show that the failed call sets it to 0 itself.
    int count = 5;
    EXPECT_EQ(query.endPathSearch(path, count, 8), kNavFailure);
    EXPECT_EQ(count, 0);

    EXPECT_EQ(query.beginPathSearch(0, endRef, start, end, NavCostFilter()), kNavFailure | kNavInvalidParam);
    // An empty mask allows no area, so the search cannot begin. This is plain kNavFailure, while a
    // zero ref or a position that is not a number also sets kNavInvalidParam. The refs used here
    // lie in the south-west tile, which is still loaded.
    NavCostFilter none;
    none.allowedAreaMask = 0;
    EXPECT_EQ(
        query.beginPathSearch(floor.refAt(start), floor.refAt(floor.grid.cellCentre(0, 3)), start, end, none),
        kNavFailure);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(
        query.beginPathSearch(floor.refAt(start), floor.refAt(start), {nan, 0, 0}, end, NavCostFilter()),
        kNavFailure | kNavInvalidParam);
}

TEST(NavPathTest, TooFewNodesStillGiveAPathToTheBestNodeFound) {
    ObstacleFloor floor;
    // The walls force a path of 32 cells between these ends, far more than eight nodes can hold.
    NavSearchHandle tiny(createNavMeshSearch(floor.mesh.get(), 8));
    const Vector3 start = floor.grid.cellCentre(0, 0);
    const Vector3 end = floor.grid.cellCentre(11, 0);
    ASSERT_EQ(tiny->beginPathSearch(floor.refAt(start), floor.refAt(end), start, end, NavCostFilter()),
              kNavInProgress);
    tiny->continuePathSearch(1000, nullptr);
    NavPolygonRef path[32];
    int count = 0;
    const NavResultCode status = tiny->endPathSearch(path, count, 32);
    // The bits are tested one by one because the status carries several at once. Running out of
    // nodes still counts as success with a partial path.
    EXPECT_EQ(status & kNavOutOfNodes, kNavOutOfNodes);
    EXPECT_EQ(status & kNavPartialResult, kNavPartialResult);
    EXPECT_TRUE(navSucceeded(status));
    EXPECT_GE(count, 1);
    EXPECT_EQ(path[0], floor.refAt(start));
}

TEST(NavPathTest, CheaperAreasAreFollowedAndThePartialEndKeepsAnExistingPath) {
    NavTestGrid grid;
    grid.cellsPerTile = 5;
    // The straight row 2 costs a lot; the detour over rows 0 and 4 is cheap.
    grid.areaOf = [](int column, int row) {
        return static_cast<uint8_t>(row == 2 && column > 0 && column < 4 ? 3 : 0);
    };
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}});
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 256));
    NavCostFilter filter;
    filter.areaCosts[3] = 20.0f;
    const Vector3 start = grid.cellCentre(0, 2);
    const Vector3 end = grid.cellCentre(4, 2);
    NavPolygonRef startRef = 0, endRef = 0;
    Vector3 nearest;
    query->nearestPolygon(start, {0.2f, 1, 0.2f}, filter, startRef, nearest);
    query->nearestPolygon(end, {0.2f, 1, 0.2f}, filter, endRef, nearest);
    ASSERT_EQ(query->beginPathSearch(startRef, endRef, start, end, filter), kNavInProgress);
    query->continuePathSearch(1000, nullptr);
    NavPolygonRef path[64];
    int count = 0;
    ASSERT_EQ(query->endPathSearch(path, count, 64), kNavSuccess);
    for (int i = 0; i < count; ++i) {
        EXPECT_NE(query->polygonFlags(path[i]), 1u << 3);
    }
    // The straight corridor has five polygons and a detour at least seven, so more than five
    // confirms the way round.
    EXPECT_GT(count, 5);

    // An existing path whose last entries were never searched ends at the last one that was.
    ASSERT_EQ(query->beginPathSearch(startRef, endRef, start, end, filter), kNavInProgress);
    // Two steps expand only a little of the floor, enough to reach the start's neighbours but not
    // the end.
    query->continuePathSearch(2, nullptr);
    // startRef + 1 is the next polygon in the same tile and was reached from the start. The last
    // entry was not, so the call has to step back past it to find where the path ends.
    const NavPolygonRef existing[3] = {startRef, startRef + 1, 0xFFFFFFu};
    NavPolygonRef partial[64];
    ASSERT_TRUE(navSucceeded(query->endPartialPathSearch(existing, 3, partial, count, 64)));
    EXPECT_GE(count, 1);
    EXPECT_EQ(partial[0], startRef);
    EXPECT_EQ(partial[count - 1], startRef + 1);
    EXPECT_EQ(query->endPartialPathSearch(existing, 0, partial, count, 64), kNavFailure);
}

TEST(NavPathTest, PathsCrossAGapThroughOffMeshLinksWithAFlaggedCorner) {
    // Both kinds of link must act alike in the search and in the corner path, so they share every
    // check except the removal at the end.
    for (bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "run-time link" : "stored link");
        NavTestGrid grid;
        grid.cellsPerTile = 6;
        // Columns 2 and 3 are holes in all six rows, which cuts the floor in two; the link is the
        // only way across.
        for (int row = 0; row < 6; ++row) {
            grid.holes.insert({2, row});
            grid.holes.insert({3, row});
        }
        const Vector3 linkStart = grid.cellCentre(1, 4);
        const Vector3 linkEnd = grid.cellCentre(4, 4);
        std::vector<NavTestOffMeshLink> links;
        if (!runTime) {
            links.push_back({linkStart, linkEnd, 0.5f, true});
        }
        NavMeshHandle mesh = navTestMesh(grid, {{0, 0, links}});
        NavPolygonRef linkRef = 0;
        if (runTime) {
            linkRef = mesh->addDynamicLink(linkStart, linkEnd, 0, true, 0);
        } else {
            linkRef = mesh->refOfOffMeshLink(0, 0);
        }
        ASSERT_NE(linkRef, 0u);
        NavSearchHandle query(createNavMeshSearch(mesh.get(), 256));
        const Vector3 start = grid.cellCentre(0, 0);
        const Vector3 end = grid.cellCentre(5, 0);
        NavPolygonRef startRef = 0, endRef = 0;
        Vector3 nearest;
        query->nearestPolygon(start, {0.2f, 1, 0.2f}, NavCostFilter(), startRef, nearest);
        query->nearestPolygon(end, {0.2f, 1, 0.2f}, NavCostFilter(), endRef, nearest);
        ASSERT_EQ(query->beginPathSearch(startRef, endRef, start, end, NavCostFilter()), kNavInProgress);
        ASSERT_EQ(query->continuePathSearch(1000, nullptr), kNavSuccess);
        NavPolygonRef path[64];
        int count = 0;
        ASSERT_EQ(query->endPathSearch(path, count, 64), kNavSuccess);
        // The link appears in the path under its own ref, like a polygon between the two landing
        // cells.
        ASSERT_TRUE(std::find(path, path + count, linkRef) != path + count);
        Vector3 points[16];
        uint8_t flags[16];
        NavPolygonRef refs[16];
        int corners = 0;
        ASSERT_EQ(query->buildCornerPath(start, end, path, count, points, flags, refs, corners, 16),
                  kNavSuccess);
        // -1 stands for no link corner. The string's end carries another flag and comes later, so
        // the corner after the link's exists and can be read below.
        int linkCorner = -1;
        for (int i = 0; i < corners; ++i) {
            if (flags[i] == kNavCornerOffMesh) {
                linkCorner = i;
            }
        }
        ASSERT_GE(linkCorner, 0);
        EXPECT_EQ(refs[linkCorner], linkRef);
        EXPECT_NEAR(points[linkCorner].x, linkStart.x, 1e-4f);
        EXPECT_NEAR(points[linkCorner].z, linkStart.z, 1e-4f);
        // The corner with the flag is where the link is entered, and the next one is where it is
        // left; nothing may come between them.
        EXPECT_NEAR(points[linkCorner + 1].x, linkEnd.x, 1e-4f);

        // Without the link the end cannot be reached.
        if (runTime) {
            // The search is run again on the same query, so it must see the mesh as it is now.
            // Beginning still works, because that the end cannot be reached shows only once the
            // search has run.
            mesh->removeDynamicLink(linkRef);
            ASSERT_EQ(query->beginPathSearch(startRef, endRef, start, end, NavCostFilter()), kNavInProgress);
            query->continuePathSearch(1000, nullptr);
            EXPECT_EQ(query->endPathSearch(path, count, 64), kNavSuccess | kNavPartialResult);
        }
    }
}

TEST(NavCornerPathTest, FullOutputsAndBrokenPathsAreReported) {
    ObstacleFloor floor;
    const Vector3 start = floor.grid.cellCentre(0, 0);
    const Vector3 end = floor.grid.cellCentre(6, 0);
    std::vector<NavPolygonRef> path;
    ASSERT_EQ(floor.findPath(start, end, path), kNavSuccess);
    Vector3 points[4];
    int count = 0;
    // The path turns at both corners of the wall's north end, so the string has at least four
    // points and two cannot hold it.
    EXPECT_EQ(floor.query->buildCornerPath(start, end, path.data(), static_cast<int>(path.size()), points,
                                           nullptr, nullptr, count, 2),
              kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 2);

    // A path whose neighbours no longer meet ends at the last good polygon, nearest to the end.
    std::vector<NavPolygonRef> broken = {path[0], path[1], floor.refAt(floor.grid.cellCentre(11, 11))};
    Vector3 more[8];
    uint8_t flags[8];
    EXPECT_EQ(floor.query->buildCornerPath(start, end, broken.data(), 3, more, flags, nullptr, count, 8),
              kNavSuccess | kNavPartialResult);
    ASSERT_GE(count, 2);
    // The last point is only the nearest one to the end on path[1], so it must not carry
    // kNavCornerEnd.
    EXPECT_EQ(flags[count - 1], 0);
    NavPolygonRef zero = 0;
    EXPECT_EQ(floor.query->buildCornerPath(start, end, &zero, 1, more, flags, nullptr, count, 8),
              kNavFailure | kNavInvalidParam);
}

TEST(NavCornerPathTest, ACornerAtADamagedVertexEndsTheFunnelWithinThePathsLengthOfRestarts) {
    ObstacleFloor floor;
    const Vector3 start = floor.grid.cellCentre(0, 0);
    const Vector3 end = floor.grid.cellCentre(6, 0);
    std::vector<NavPolygonRef> path;
    ASSERT_EQ(floor.findPath(start, end, path), kNavSuccess);
    // The path bends round the wall's north end; its corner vertices get a height that is not a number,
    // so that the corner there equals no point, not even itself.
    int damaged = 0;
    // A null tile ends the slots, while an empty slot has a tile without a header and is passed
    // over. All tiles are searched because x = 4 is a tile border and the vertex there is stored
    // on both sides.
    for (int32_t slot = 0; floor.mesh->tileAt(slot) != nullptr; ++slot) {
        const NavMeshTile* tile = floor.mesh->tileAt(slot);
        for (int32_t v = 0; tile->header != nullptr && v < tile->header->vertexCount; ++v) {
            // This writes straight into the loaded mesh, after the path was found, so only the
            // corner path meets the damaged heights.
            Vector3& p = tile->vertices[v];
            if ((p.x == 3.0f || p.x == 4.0f) && p.z == 10.0f) {
                p.y = std::numeric_limits<float>::quiet_NaN();
                ++damaged;
            }
        }
    }
    // Without this check the test could pass on an undamaged floor.
    ASSERT_GT(damaged, 0);
    constexpr int kRoom = 64;
    // The room must exceed the bound on count, so that the funnel's own limit ends the run and not
    // a full buffer.
    ASSERT_LT(static_cast<int>(path.size()) + 2, kRoom);
    Vector3 points[kRoom];
    uint8_t flags[kRoom];
    int count = 0;
    const NavResultCode status = floor.query->buildCornerPath(
        start, end, path.data(), static_cast<int>(path.size()), points, flags, nullptr, count, kRoom);
    EXPECT_EQ(status, kNavSuccess | kNavPartialResult);
    // At most the start, one corner a restart and the end.
    EXPECT_LE(count, static_cast<int>(path.size()) + 2);
    ASSERT_GE(count, 2);
    // Unlike a path whose polygons no longer meet, a funnel that gives up still closes with the
    // true end and its flag; only the status tells that the corners are incomplete.
    EXPECT_EQ(points[count - 1], end);
    EXPECT_EQ(flags[count - 1], kNavCornerEnd);
}

} // namespace
} // namespace vireo::test
