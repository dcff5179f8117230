/*
 * Runs one culling query over the bound data and answers later box tests from what it left behind.
 * runVisibilityQuery checks its arguments, builds a CullingView, opens the outputs and hands both
 * to the cell traversal or the ray caster; on success the output depth target is marked filled and
 * can be drawn through the diagnostics sink. testVisibilityGuarded then reads such a target's view
 * and depth map: planes first, then the box's screen rectangle against the map, pixel by pixel.
 */
#include "culling/VisibilityQuery.h"

#include "culling/CellTraversal.h"
#include "culling/VisibilityMath.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// A clip matrix whose upper-left 3 x 3 part is a multiple of the identity cannot be a camera's (the reset
// view's identity and a zero matrix among them).
bool queryMatrixDegenerate(const float* m) {
    // Elements 3, 7, 11 and 12 to 15 are not looked at, so a pure translation counts as degenerate
    // as well. The comparisons are exact, and a NaN in a tested element makes the answer false.
    return m[0] == m[5] && m[5] == m[10] && m[1] == 0.0f && m[2] == 0.0f && m[4] == 0.0f && m[6] == 0.0f &&
           m[8] == 0.0f && m[9] == 0.0f;
}

void queryDrawFrustum(const QueryContext& ctx, const CullingView& view) {
    DiagnosticsSink* sink = ctx.runtime->sink;
    if (sink == nullptr) {
        return;
    }
    static constexpr float kColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        view.corner(i, corners[i]);
    }
    // Corners 0 to 3 form one loop and 4 to 7 the other; the & 3 wraps the last edge back to its
    // start, as 3 + 1 = 4 gives 0.
    for (int i = 0; i < 4; ++i) {
        sink->drawLine(corners[i], corners[(i + 1) & 3], kColour);
    }
    // Corners 4 to 7 are used only when the view has a valid far end; otherwise the first loop is
    // all that is drawn.
    if (view.farValid != 0) {
        for (int i = 0; i < 4; ++i) {
            sink->drawLine(corners[4 + i], corners[4 + ((i + 1) & 3)], kColour);
        }
        for (int i = 0; i < 4; ++i) {
            sink->drawLine(corners[i], corners[4 + i], kColour);
        }
    }
}

// Multiplies (u, w, depth, 1) by the row-major inverse and divides by the fourth component. Here w
// is the vertical screen coordinate, not the homogeneous one.
void queryUnproject(const float* inverse, float u, float w, float depth, float* out) {
    float p[4];
    for (int r = 0; r < 4; ++r) {
        p[r] = inverse[r * 4] * u + inverse[r * 4 + 1] * w + inverse[r * 4 + 2] * depth + inverse[r * 4 + 3];
    }
    out[0] = p[0] / p[3];
    out[1] = p[1] / p[3];
    out[2] = p[2] / p[3];
}

} // namespace

// Draws the depth map as quads whose corners are grid points, so 128 points a side give 127 cells,
// and adds walls along the border back to depth 0.
void drawDepthTarget(const DepthTarget& target, const QueryContext& ctx) {
    DiagnosticsSink* sink = ctx.runtime->sink;
    if (target.depth == nullptr || sink == nullptr) {
        return;
    }
    float inverse[16];
    invertMatrixCofactor(inverse, target.view.clipMatrix);
    const float l = 1.0f / std::sqrt(kShadeAxisSum);
    const float* depth = target.depth;
    for (int32_t y = 0; y < 127; ++y) {
        int32_t x = 0;
        while (x < 127) {
            const float v = depth[depthGridIndex(x, y)];
            int32_t e = x + 1;
            if (depth[depthGridIndex(x, y + 1)] == v) {
                // A run ends at most 15 columns on and never past column 126, so the cell from 126
                // to 127 is a quad of its own. A wholly flat row is cut at 15, 30 and so on to
                // 120, then at 126 and 127.
                const int32_t limit = (x + 16 < 127 ? x + 16 : 127) - 1;
                int32_t best = x;
                for (int32_t c = x + 1; c <= limit; ++c) {
                    if (depth[depthGridIndex(c, y)] != v || depth[depthGridIndex(c, y + 1)] != v) {
                        break;
                    }
                    best = c;
                }
                // e is past x in both cases, so the loop advances. If just columns 0 to 5 hold the
                // same depth in both rows, best is 5, one quad spans 0 to 5 and the next starts at
                // 5.
                e = best > x ? best : x + 1;
            }
            const int32_t columns[4] = {x, e, e, x};
            const int32_t rows[4] = {y, y, y + 1, y + 1};
            float surface[4][3], nearPoint[4][3];
            for (int i = 0; i < 4; ++i) {
                // Grid position 0 maps to -1 and 64 to 0, while 127 gives 0.984375 because the
                // divisor is 128.
                const float u = 2.0f * static_cast<float>(columns[i]) / 128.0f - 1.0f;
                const float w = 2.0f * static_cast<float>(rows[i]) / 128.0f - 1.0f;
                queryUnproject(inverse, u, w,
                               depth[depthGridIndex(columns[i] > 127 ? 127 : columns[i], rows[i])],
                               surface[i]);
                queryUnproject(inverse, u, w, 0.0f, nearPoint[i]);
            }
            float n[3] = {surface[2][0] - surface[0][0], surface[2][1] - surface[0][1],
                          surface[2][2] - surface[0][2]};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length > 0.0f) {
                n[0] /= length, n[1] /= length, n[2] /= length;
            }
            // n has length 1, so its sum times 1 / sqrt(3) lies between -1 and 1 and the shade
            // between 0 and 1. Coinciding corners leave n at zero and give 0.5.
            const float shade = 0.5f + 0.5f * (n[0] + n[1] + n[2]) * l;
            const float colour[4] = {0.0f, shade, 0.0f, kDebugColorLevel};
            sink->drawQuad(surface[0], surface[1], surface[2], surface[3], colour);
            const float side[4] = {0.0f, kDebugColorLevel, 0.0f, kDebugColorLevel};
            const float edge[4] = {0.0f, 1.0f, 0.0f, kDebugColorLevel};
            if (x == 0) {
                sink->drawQuad(nearPoint[0], nearPoint[3], surface[3], surface[0], side);
            }
            if (e == 127) {
                sink->drawQuad(nearPoint[1], nearPoint[2], surface[2], surface[1], side);
            }
            if (y == 0) {
                sink->drawQuad(nearPoint[0], nearPoint[1], surface[1], surface[0], edge);
            }
            if (y + 1 == 127) {
                sink->drawQuad(nearPoint[3], nearPoint[2], surface[2], surface[3], edge);
            }
            x = e;
        }
    }
}

int32_t runVisibilityQuery(void* runtimeHandle, uint32_t flags, void* resultSet, void* viewHandle,
                           float boxMargin, float minimumDistance, const void* options, int32_t part,
                           int32_t partCount) {
    QueryContext ctx;
    ctx.open(runtimeHandle, flags);
    // The returns below go through finish, so the context is closed on each path; the code is
    // passed by value and is therefore read before close runs.
    auto finish = [&ctx](int32_t code) {
        ctx.close();
        return code;
    };
    if (ctx.runtime->data == nullptr) {
        return finish(kQueryErrorNoData);
    }
    // The unsigned comparison rejects 0 as well as counts over 64, since 0 - 1 becomes 4294967295.
    // With 4 parts, part runs from 0 to 3.
    if (static_cast<uint32_t>(partCount - 1) >= 64u || part < 0 || part >= partCount) {
        return finish(kQueryErrorBadArgument);
    }
    QueryView* view = visibilityAlignHandle<QueryView>(viewHandle, alignof(QueryView));
    if (view->frustumForm == 0 && queryMatrixDegenerate(view->clipMatrix)) {
        return finish(kQueryErrorBadArgument);
    }
    CullingView cullingView;
    cullingView.build(*view, boxMargin, part, partCount);
    if ((flags & kQueryFlagDrawFrustum) != 0) {
        queryDrawFrustum(ctx, cullingView);
    }
    QueryOutputs outputs;
    // The outputs are opened before the traversal takes its block and closed after the block is
    // given back, so the two uses of the context nest.
    outputs.open(ctx, resultSet, cullingView, true);
    if (ctx.errorCode == 0) {
        if ((flags & kQueryFlagRayCast) == 0) {
            auto* traversal = static_cast<CellTraversal*>(ctx.allocateBlock(sizeof(CellTraversal)));
            if (traversal == nullptr) {
                ctx.fail(kQueryErrorOutOfSpace);
            } else {
                traversal->construct(ctx, cullingView, minimumDistance,
                                     options != nullptr ? visibilityAlignHandle<QueryOptions>(options, 4)
                                                        : nullptr);
                if (ctx.errorCode == 0) {
                    ctx.errorCode = traversal->run(outputs, ((flags >> 1) & 1u) != 0);
                }
                // This also runs after a failed construct, so release has to cope with a traversal
                // that was only partly built.
                traversal->release();
                ctx.releaseBlock(traversal);
            }
        } else {
            ctx.fail(runRayCastQuery(ctx, cullingView, outputs,
                                     options != nullptr ? visibilityAlignHandle<QueryOptions>(options, 4)
                                                        : nullptr));
        }
    }
    outputs.close();
    if (outputs.output != nullptr) {
        // The error code is read after close, so an error recorded while closing also keeps the
        // target from being marked filled.
        if (ctx.errorCode == 0) {
            outputs.output->filled = 1;
        } else {
            // A failed query leaves no depth map behind: boxes are then tested against the planes only.
            outputs.output->depth = nullptr;
        }
    }
    if (ctx.errorCode == 0 && ctx.runtime->sink != nullptr && (flags & kQueryFlagDrawDepthGrid) != 0 &&
        outputs.output != nullptr) {
        drawDepthTarget(*outputs.output, ctx);
    }
    return finish(ctx.errorCode);
}

// ---- the guarded box test ----

namespace {

struct GuardBox {
    float lo[4];
    float hi[4];
};

float guardDot(const float* plane, const float* v) {
    return plane[0] * v[0] + plane[1] * v[1] + plane[2] * v[2] + plane[3] * v[3];
}

// Rejects a box by the frustum's bounding box first, then plane by plane. A view without planes
// keeps every box, and so does a NaN product, which fails the < 0 test.
bool guardBoxAgainstPlanes(const CullingView& view, const GuardBox& box) {
    if (view.planeCount == 0) {
        return true;
    }
    for (int a = 0; a < 3; ++a) {
        if (box.hi[a] < view.frustumBoxMin[a] || view.frustumBoxMax[a] < box.lo[a]) {
            return false;
        }
    }
    for (int32_t i = 0; i < view.planeCount; ++i) {
        const int32_t p = view.planeIndices[i];
        float v[4];
        for (int a = 0; a < 4; ++a) {
            // The mask picks one corner per plane, and guardBoxInsidePlanes picks the opposite
            // one. With plane (1, 0, 0, -2), a mask set for x and a box from 0 to 3 in x, hi gives
            // 3 - 2 = 1 and the box stays, while lo gives -2, so it is not fully inside.
            v[a] = view.signMasks[p][a] != 0 ? box.hi[a] : box.lo[a];
        }
        if (guardDot(view.compactPlanes[p], v) < 0.0f) {
            return false;
        }
    }
    return true;
}

bool guardBoxInsidePlanes(const CullingView& view, const GuardBox& box) {
    for (int32_t i = 0; i < view.planeCount; ++i) {
        const int32_t p = view.planeIndices[i];
        float v[4];
        for (int a = 0; a < 4; ++a) {
            v[a] = view.signMasks[p][a] != 0 ? box.lo[a] : box.hi[a];
        }
        // The negated >= makes a NaN product count as not inside, so the doubtful case never
        // claims full visibility.
        if (!(guardDot(view.compactPlanes[p], v) >= 0.0f)) {
            return false;
        }
    }
    return true;
}

int32_t guardTruncate(float v) {
    // The negated comparison catches NaN too. Both limits keep the cast within the range of
    // int32_t, outside which its result is undefined.
    if (!(v > -1.0e9f)) {
        return -1000000000;
    }
    return v > 1.0e9f ? 1000000000 : static_cast<int32_t>(v);
}

// Projects the eight corners and fills r with first column, first row, end column and end row, the
// ends exclusive, limited to the view's own rectangle.
void guardPixelRect(const CullingView& view, const GuardBox& box, int32_t* r) {
    float lowX = 3.0e38f, lowY = 3.0e38f, highX = -3.0e38f, highY = -3.0e38f;
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) != 0 ? box.hi[0] : box.lo[0], (i & 2) != 0 ? box.hi[1] : box.lo[1],
                            (i & 4) != 0 ? box.hi[2] : box.lo[2]};
        float clip[4];
        for (int c = 0; c < 4; ++c) {
            clip[c] = view.columns[0][c] * p[0] + view.columns[1][c] * p[1] + view.columns[2][c] * p[2] +
                      view.columns[3][c];
        }
        // A corner with zero w is divided by 1 instead, which avoids a division by zero.
        const float w = clip[3] == 0.0f ? 1.0f : clip[3];
        const float x = clip[0] / w, y = clip[1] / w;
        lowX = x < lowX ? x : lowX;
        lowY = y < lowY ? y : lowY;
        highX = x > highX ? x : highX;
        highY = y > highY ? y : highY;
    }
    // Screen -1 to 1 maps to 0 to 128, and the extra 1 on the high side makes the end exclusive. A
    // box from -0.5 to 0.25 in x gives 32 and 81, so columns 32 to 80 are tested.
    const int32_t raw[4] = {guardTruncate(lowX * 64.0f + 64.0f), guardTruncate(lowY * 64.0f + 64.0f),
                            guardTruncate(highX * 64.0f + 65.0f), guardTruncate(highY * 64.0f + 65.0f)};
    for (int i = 0; i < 4; ++i) {
        int32_t v = raw[i] < view.rectEnd[i] ? raw[i] : view.rectEnd[i];
        r[i] = v > view.rectStart[i] ? v : view.rectStart[i];
    }
}

// Changes the rectangle in place, so that the loops after it index only the 128 x 128 grid, and
// answers false when nothing is left.
bool guardClampRect(int32_t* r) {
    r[0] = r[0] < 0 ? 0 : r[0];
    r[1] = r[1] < 0 ? 0 : r[1];
    r[2] = r[2] > 128 ? 128 : r[2];
    r[3] = r[3] > 128 ? 128 : r[3];
    return r[0] < r[2] && r[1] < r[3];
}

// One pixel whose stored depth equals or exceeds the box's is enough to keep the box. An empty
// rectangle answers false, which culls it.
bool guardAnyPixelNotInFront(const float* map, int32_t* r, float depth) {
    if (!guardClampRect(r)) {
        return false;
    }
    for (int32_t y = r[1]; y < r[3]; ++y) {
        for (int32_t x = r[0]; x < r[2]; ++x) {
            if (map[depthGridIndex(x, y)] >= depth) {
                return true;
            }
        }
    }
    return false;
}

// An empty rectangle answers false here too, so such a box is not reported as fully visible.
bool guardAllPixelsBehind(const float* map, int32_t* r, float depth) {
    if (!guardClampRect(r)) {
        return false;
    }
    for (int32_t y = r[1]; y < r[3]; ++y) {
        for (int32_t x = r[0]; x < r[2]; ++x) {
            if (map[depthGridIndex(x, y)] < depth) {
                return false;
            }
        }
    }
    return true;
}

bool guardIsBoxVisible(const DepthTarget& target, const GuardBox& box) {
    const CullingView& view = target.view;
    if (!guardBoxAgainstPlanes(view, box)) {
        return false;
    }
    if (target.depth == nullptr) {
        return true;
    }
    float v[4];
    for (int a = 0; a < 4; ++a) {
        // The mask of plane 0 picks the one corner that stands for the box's depth;
        // guardIsBoxFullyVisible takes the opposite corner by the same mask.
        v[a] = view.signMasks[0][a] != 0 ? box.lo[a] : box.hi[a];
    }
    const float z = guardDot(view.rows[2], v);
    const float w = guardDot(view.rows[3], v);
    // Without a positive z, NaN included, there is no depth to compare, so the box is kept.
    // Otherwise z = 2 and w = 4 give 0.5, and the box is culled only if every pixel in its
    // rectangle stores less than 0.5.
    if (!(z > 0.0f)) {
        return true;
    }
    const float depth = z / w;
    if (depth == 0.0f) {
        return true;
    }
    int32_t r[4];
    guardPixelRect(view, box, r);
    return guardAnyPixelNotInFront(target.depth, r, depth);
}

bool guardIsBoxFullyVisible(const DepthTarget& target, const GuardBox& box) {
    const CullingView& view = target.view;
    if (!guardBoxInsidePlanes(view, box)) {
        return false;
    }
    if (target.depth == nullptr) {
        return true;
    }
    float v[4];
    for (int a = 0; a < 4; ++a) {
        v[a] = view.signMasks[0][a] != 0 ? box.hi[a] : box.lo[a];
    }
    const float z = guardDot(view.rows[2], v);
    // A z that is not positive becomes depth 0, which a stored depth passes unless it is negative.
    const float depth = z > 0.0f ? z / guardDot(view.rows[3], v) : 0.0f;
    int32_t r[4];
    guardPixelRect(view, box, r);
    return guardAllPixelsBehind(target.depth, r, depth);
}

} // namespace

int32_t testVisibilityGuarded(const void* stateHandle, const float* boxMinimum, const float* boxMaximum,
                              uint32_t flags) {
    const QueryExceptionMaskScope masks;
    const DepthTarget& target = *depthTargetAt(stateHandle);
    GuardBox box;
    for (int a = 0; a < 3; ++a) {
        box.lo[a] = boxMinimum[a] - target.view.boxInflation[a];
        box.hi[a] = boxMaximum[a] + target.view.boxInflation[a];
    }
    // The fourth component of 1 makes guardDot add the plane's constant term whichever corner the
    // mask picks.
    box.lo[3] = box.hi[3] = 1.0f;
    if (!guardIsBoxVisible(target, box)) {
        return 0;
    }
    // Without bit 0 the second test is skipped, so an answer of 1 does not rule out that the box
    // is fully visible.
    if ((flags & 1u) != 0 && guardIsBoxFullyVisible(target, box)) {
        return 3;
    }
    return 1;
}

} // namespace vireo
