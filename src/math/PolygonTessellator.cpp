/*
 * Turns closed 2D contours into triangles through the GLU tessellator and, on request, glues those
 * triangles into larger convex polygons. GLU reports through callbacks that share one state object
 * holding the point storage, the output list and a failure flag. The convex path triangulates
 * first, gives equal coordinates one corner index, records which piece owns each directed edge,
 * then grows the pieces in turn across shared edges. Pieces merged away stay as empty loops, so
 * piece indices hold until the final copy.
 */
#include "math/PolygonTessellator.h"

#include <GL/glu.h>

#include <array>
#include <deque>
#include <map>
#include <utility>

namespace vireo {

namespace {

struct TessellationState {
    std::deque<std::array<GLdouble, 3>> points; // stable addresses: the tessellator keeps pointers
    std::vector<Vector2>* out = nullptr;
    bool failed = false;
};

// With an edge-flag callback installed the tessellator emits plain triangles only, so begin and end
// carry nothing.
void GLAPIENTRY tessellatorBegin(GLenum, void*) {}
void GLAPIENTRY tessellatorEnd(void*) {}
void GLAPIENTRY tessellatorEdgeFlag(GLboolean, void*) {}

// The vertex pointer is either the data argument given to gluTessVertex or the result set by the
// combine callback, so both must point at coordinate doubles.
void GLAPIENTRY tessellatorVertex(void* vertex, void* data) {
    const GLdouble* p = static_cast<const GLdouble*>(vertex);
    static_cast<TessellationState*>(data)->out->push_back(
        Vector2{static_cast<float>(p[0]), static_cast<float>(p[1])});
}

// GLU calls this where contours cross and it needs a vertex the input lacks. The new point joins
// the input points in the deque, so it outlives the tessellation; the weights are ignored because
// a vertex carries only its position.
void GLAPIENTRY tessellatorCombine(GLdouble coordinates[3], void* [4], GLfloat[4], void** result,
                                   void* data) {
    TessellationState* state = static_cast<TessellationState*>(data);
    state->points.push_back({coordinates[0], coordinates[1], 0.0});
    *result = state->points.back().data();
}

void GLAPIENTRY tessellatorError(GLenum, void* data) {
    static_cast<TessellationState*>(data)->failed = true;
}

// ---- merging triangles into convex pieces ----

// Corners are shared by identity of their coordinates: the tessellator emits a shared corner with the same
// coordinates every time.
struct TessellationPieces {
    std::vector<Vector2> corners;
    std::vector<std::vector<int32_t>> pieces; // corner indices, counter-clockwise; empty once merged away
    std::map<std::pair<int32_t, int32_t>, size_t> edgeOwner; // directed edge -> piece
};

// Matching is exact, with no tolerance: corners that differ in the last bit get separate indices,
// and their edges are then not found as shared.
int32_t tessellationCornerIndex(TessellationPieces& state, std::map<std::pair<float, float>, int32_t>& ids,
                                const Vector2& p) {
    const auto found = ids.find({p.x, p.y});
    if (found != ids.end()) {
        return found->second;
    }
    const int32_t id = static_cast<int32_t>(state.corners.size());
    state.corners.push_back(p);
    ids.emplace(std::make_pair(p.x, p.y), id);
    return id;
}

// Twice the signed area of triangle a, b, c, positive for a left turn: (0,0), (1,0), (1,1) gives 1
// * 1 - 0 * 1 = 1.
double tessellationTurn(const Vector2& a, const Vector2& b, const Vector2& c) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// The loop of piece p with its edge (a, b) replaced by q's path from b round to a.
std::vector<int32_t> tessellationJoin(const std::vector<int32_t>& p, size_t edgeInP,
                                      const std::vector<int32_t>& q, size_t edgeInQ) {
    // For p = [0, 1, 2] and q = [1, 0, 3], both joined at edge 0, the first loop gives 1, 2, 0 and
    // the second adds 3: the two sizes less the shared pair.
    std::vector<int32_t> joined;
    // p from b round to a, then q from a round to b without repeating the two ends.
    for (size_t i = 1; i <= p.size(); ++i) {
        joined.push_back(p[(edgeInP + i) % p.size()]);
    }
    for (size_t i = 2; i < q.size(); ++i) {
        joined.push_back(q[(edgeInQ + i) % q.size()]);
    }
    return joined;
}

// Expects a counter-clockwise loop. A turn of exactly zero passes, so corners on a straight side
// are kept and count towards the vertex limit.
bool tessellationConvex(const TessellationPieces& state, const std::vector<int32_t>& loop) {
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        if (tessellationTurn(state.corners[loop[i]], state.corners[loop[(i + 1) % n]],
                             state.corners[loop[(i + 2) % n]]) < 0.0) {
            return false;
        }
    }
    return true;
}

void tessellationIndexEdges(TessellationPieces& state, size_t piece) {
    const std::vector<int32_t>& loop = state.pieces[piece];
    for (size_t i = 0; i < loop.size(); ++i) {
        // Overwrites any previous owner, which is how edges taken over from an absorbed piece come
        // to point at the merged one.
        state.edgeOwner[{loop[i], loop[(i + 1) % loop.size()]}] = piece;
    }
}

// Tries to merge piece p with a neighbour across one of its edges; true when it did.
bool tessellationMergeOnce(TessellationPieces& state, size_t p, size_t maxVertices) {
    const std::vector<int32_t> loop = state.pieces[p];
    for (size_t e = 0; e < loop.size(); ++e) {
        const int32_t a = loop[e];
        const int32_t b = loop[(e + 1) % loop.size()];
        // Both loops are counter-clockwise, so a neighbour walks the shared edge the other way
        // round, hence (b, a).
        const auto neighbour = state.edgeOwner.find({b, a});
        if (neighbour == state.edgeOwner.end() || neighbour->second == p) {
            continue;
        }
        const size_t q = neighbour->second;
        const std::vector<int32_t>& other = state.pieces[q];
        if (loop.size() + other.size() - 2 > maxVertices) {
            continue;
        }
        size_t edgeInQ = 0;
        while (edgeInQ < other.size() && !(other[edgeInQ] == b && other[(edgeInQ + 1) % other.size()] == a)) {
            ++edgeInQ;
        }
        if (edgeInQ == other.size()) {
            continue;
        }
        std::vector<int32_t> joined = tessellationJoin(loop, e, other, edgeInQ);
        if (!tessellationConvex(state, joined)) {
            continue;
        }
        // The shared edge is now interior, so both directions leave the map. The absorbed loop is
        // emptied, not erased, because erasing would shift the indices stored in edgeOwner.
        state.edgeOwner.erase({a, b});
        state.edgeOwner.erase({b, a});
        state.pieces[p] = std::move(joined);
        state.pieces[q].clear();
        tessellationIndexEdges(state, p);
        return true;
    }
    return false;
}

} // namespace

bool tessellateConvexPieces(const std::vector<TessellationContour>& contours, TessellationWinding winding,
                            size_t maxVertices, std::vector<std::vector<Vector2>>& pieces) {
    pieces.clear();
    std::vector<Vector2> triangles;
    if (!tessellateContours(contours, triangles, winding)) {
        return false;
    }
    TessellationPieces state;
    std::map<std::pair<float, float>, int32_t> ids;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        std::vector<int32_t> loop;
        for (size_t k = 0; k < 3; ++k) {
            loop.push_back(tessellationCornerIndex(state, ids, triangles[t + k]));
        }
        state.pieces.push_back(std::move(loop));
        tessellationIndexEdges(state, state.pieces.size() - 1);
    }
    // Two triangles already make four corners, so a limit of 3 or less leaves the triangles as
    // they are.
    if (maxVertices > 3) {
        for (size_t p = 0; p < state.pieces.size(); ++p) {
            // A merged loop has new edges to try, so the same piece goes again. Each success
            // empties another piece, which bounds the loop.
            while (!state.pieces[p].empty() && tessellationMergeOnce(state, p, maxVertices)) {
            }
        }
    }
    for (const std::vector<int32_t>& loop : state.pieces) {
        if (loop.empty()) {
            continue;
        }
        std::vector<Vector2> piece;
        for (int32_t corner : loop) {
            piece.push_back(state.corners[corner]);
        }
        pieces.push_back(std::move(piece));
    }
    return true;
}

bool tessellateContours(const std::vector<TessellationContour>& contours, std::vector<Vector2>& out,
                        TessellationWinding winding) {
    out.clear();
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr) {
        return false;
    }
    TessellationState state;
    state.out = &out;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&tessellatorBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&tessellatorEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&tessellatorEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&tessellatorVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&tessellatorCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&tessellatorError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                    winding == TessellationWinding::Odd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    // A fixed normal makes the output counter-clockwise whichever way the contours run; otherwise
    // GLU would derive the normal from the points.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &state);
    for (const TessellationContour& contour : contours) {
        if (contour.count == 0) {
            continue;
        }
        gluTessBeginContour(tess);
        const char* base = reinterpret_cast<const char*>(contour.coordinates);
        for (size_t i = 0; i < contour.count; ++i) {
            // The stride is in bytes, hence the char pointer: with a stride of 20, point 2 has x
            // at byte 40 and y at byte 44.
            const float* p = reinterpret_cast<const float*>(base + i * contour.strideBytes);
            state.points.push_back({p[0], p[1], 0.0});
            gluTessVertex(tess, state.points.back().data(), state.points.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // The vertices arrive during gluTessEndPolygon, so only now is the result known. An empty
    // triangle list without an error still counts as success.
    if (state.failed || out.size() % 3 != 0) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace vireo
