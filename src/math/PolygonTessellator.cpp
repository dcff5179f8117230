#include "math/PolygonTessellator.h"

#include <GL/glu.h>

#include <array>
#include <deque>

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

void GLAPIENTRY tessellatorVertex(void* vertex, void* data) {
    const GLdouble* p = static_cast<const GLdouble*>(vertex);
    static_cast<TessellationState*>(data)->out->push_back(
        Vector2{static_cast<float>(p[0]), static_cast<float>(p[1])});
}

void GLAPIENTRY tessellatorCombine(GLdouble coordinates[3], void* [4], GLfloat[4], void** result,
                                   void* data) {
    TessellationState* state = static_cast<TessellationState*>(data);
    state->points.push_back({coordinates[0], coordinates[1], 0.0});
    *result = state->points.back().data();
}

void GLAPIENTRY tessellatorError(GLenum, void* data) {
    static_cast<TessellationState*>(data)->failed = true;
}

} // namespace

bool tessellateContours(const std::vector<TessellationContour>& contours, std::vector<Vector2>& out) {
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
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &state);
    for (const TessellationContour& contour : contours) {
        if (contour.count == 0) {
            continue;
        }
        gluTessBeginContour(tess);
        const char* base = reinterpret_cast<const char*>(contour.coordinates);
        for (size_t i = 0; i < contour.count; ++i) {
            const float* p = reinterpret_cast<const float*>(base + i * contour.strideBytes);
            state.points.push_back({p[0], p[1], 0.0});
            gluTessVertex(tess, state.points.back().data(), state.points.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (state.failed || out.size() % 3 != 0) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace vireo
