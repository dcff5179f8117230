#pragma once
// A finished path search kept for display: its end points and the nodes it explored, each with its
// position and the record index of its parent. The crowd keeps one per agent while path capture is on
// (a debugging switch); the path search queue makes them from its query as searches finish.

#include "navigation/mesh/NavMeshFormat.h"

#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class NavMeshSearch;

struct NavPathSearchRecord {
    int32_t agent;
    NavPolygonRef startRef;
    NavPolygonRef endRef;
    Vector3 startPosition;
    Vector3 endPosition;
    // The parent of each node as its index in this record, -1 for none (or a parent not listed).
    int32_t* parentIndex;
    Vector3* nodePositions;
    int32_t nodeCount;

    // Replaces the holder's record with one of the query's last search: the end points given, the agent
    // the holder's record had (0 when empty), and the nodes of the query's main pool in hash bucket order.
    // The holder stays empty when the memory cannot be had.
    static void capture(NavPathSearchRecord*& holder, NavPolygonRef startRef, NavPolygonRef endRef,
                        const Vector3& start, const Vector3& end, const NavMeshSearch& query);
    // The destination's record is freed; a copy of the source's (its agent 0, for the caller to set) takes
    // its place when the source has one.
    static void copy(NavPathSearchRecord*& destination, const NavPathSearchRecord* source);
    static void setAgent(NavPathSearchRecord* holder, int32_t agent);
    static void release(NavPathSearchRecord*& holder);
};

} // namespace vireo
