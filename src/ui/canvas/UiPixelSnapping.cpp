/*
 * Snapping takes a point from element space to canvas space, rounds x and y there on a grid of
 * scaled units, and takes it back. uiSnapPrepare gathers what this needs and must succeed before
 * uiSnapThrough is used; when it fails, callers return their input unsnapped. Hit testing is
 * independent of that: it builds the four corners of an element's rectangle and tests them against
 * a screen point, in 2D without a camera and with a ray when there is one.
 */
#include "ui/canvas/UiPixelSnapping.h"

#include "math/Intersection.h"
#include "math/Matrix4x4.h"
#include "render/Camera.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiCanvas.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The start of the pixel-offset sum.
constexpr Vector3 kUiSnapSumStart{0.0f, 0.0f, 0.0f};

// Filled by uiSnapPrepare and valid only when that returned true; a failure can leave it partly
// written. On success scale is not zero and the two matrices are inverses of each other.
struct UiSnapFrame {
    Matrix4x4 toCanvas;
    Matrix4x4 fromCanvas;
    Vector2 origin;
    Vector3 offset;
    float scale;
};

Transform* uiSnapCanvasTransform(UiCanvas* canvas) {
    Entity* entity = canvas->getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// The matrices, canvas origin and pixel offset of a snap; false when snapping does not apply.
bool uiSnapPrepare(Transform* element, UiCanvas* canvas, UiSnapFrame& frame) {
    if (element == nullptr || canvas == nullptr || canvas->getEffectiveSpaceMode() == kWorldSpace) {
        return false;
    }
    frame.scale = canvas->getRootScaleFactor();
    Transform* canvasTransform = uiSnapCanvasTransform(canvas);
    // Zero is refused because uiSnapThrough and accumulatePixelOffset divide by the scale. The
    // class id check is what permits the cast to UiAnchoredRect further down.
    if (frame.scale == 0.0f || canvasTransform == nullptr ||
        canvasTransform->getClassId() != UiAnchoredRect::kClassId) {
        return false;
    }
    // Element to world, then world to canvas: the right-hand matrix is applied first.
    multiplyMatrix4x4(canvasTransform->getFullWorldToLocalMatrix(), element->getLocalToWorldMatrixCached(),
                      frame.toCanvas);
    // An element at scale 0 has no inverse: it stays where it is.
    if (!invertMatrix4x4(frame.toCanvas, frame.fromCanvas)) {
        return false;
    }
    const Rect r = static_cast<UiAnchoredRect*>(canvasTransform)->getRect();
    frame.origin = Vector2{r.x, r.y};
    frame.offset = accumulatePixelOffset(element, canvasTransform, frame.scale);
    return true;
}

// The grid starts at the canvas rectangle's corner: the origin is taken off before the floor and
// added back after it, so a snapped scaled coordinate lies a whole number of units from the
// origin. z passes through unrounded, and x and y are divided by the scale before the way back.
Vector3 uiSnapThrough(const UiSnapFrame& frame, const Vector3& v) {
    Vector3 c;
    frame.toCanvas.perspectiveMultiplyPoint(v, c);
    c.x = (std::floor(frame.scale * c.x - frame.origin.x + kUiRoundingHalf) + frame.origin.x) / frame.scale;
    c.y = (std::floor(frame.scale * c.y - frame.origin.y + kUiRoundingHalf) + frame.origin.y) / frame.scale;
    Vector3 back;
    frame.fromCanvas.perspectiveMultiplyPoint(c, back);
    return back;
}

} // namespace

// Sums how far each ancestor's scaled local position is from its nearest whole unit. The element's
// own position and the canvas transform are left out. At scale 2 a parent at x 10.3 gives 20.6,
// which rounds to 21: a residue of 0.4, or 0.2 after the division by scale. scale must not be
// zero.
Vector3 accumulatePixelOffset(Transform* element, Transform* canvasTransform, float scale) {
    Vector3 sum = kUiSnapSumStart;
    int32_t depth = 0;
    for (Transform* t = element != nullptr ? element->getParent() : nullptr;
         t != nullptr && t != canvasTransform && depth < kTransformMaxHierarchyDepth;
         t = t->getParent(), ++depth) {
        const float x = scale * t->localPosition.x;
        const float y = scale * t->localPosition.y;
        sum.x += std::floor(x + kUiSnapRoundingOffset) - x;
        sum.y += std::floor(y + kUiSnapRoundingOffset) - y;
        sum.z += -scale * kUiSnapZ;
    }
    const float inverse = 1.0f / scale;
    return Vector3{sum.x * inverse, sum.y * inverse, sum.z * inverse};
}

Vector2 snapPointToPixels(const Vector2& point, Transform* element, UiCanvas* canvas) {
    UiSnapFrame frame;
    if (!uiSnapPrepare(element, canvas, frame)) {
        return point;
    }
    // The ancestors' residue is added in element space, before the point is mapped to the canvas
    // and rounded.
    const Vector3 v = uiSnapThrough(
        frame, Vector3{point.x + frame.offset.x, point.y + frame.offset.y, frame.offset.z + kUiSnapZ});
    return Vector2{v.x, v.y};
}

Rect snapRectToPixels(UiAnchoredRect* element, UiCanvas* canvas) {
    if (element == nullptr) {
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const Rect r = element->getRect();
    UiSnapFrame frame;
    if (!uiSnapPrepare(element, canvas, frame)) {
        return r;
    }
    const Vector3& a = frame.offset;
    const float z = a.z + kUiSnapZ;
    const float k = kUiRoundingHalf;
    // Snaps one point on each edge and keeps only the coordinate that edge defines: x for left and
    // right, y for bottom and top. Width and height come from the differences, so opposite edges
    // are rounded independently and the size can change.
    const Vector3 left = uiSnapThrough(frame, Vector3{r.x + a.x, r.y + k * r.height + a.y, z});
    const Vector3 bottom = uiSnapThrough(frame, Vector3{r.x + k * r.width + a.x, r.y + a.y, z});
    const Vector3 right = uiSnapThrough(frame, Vector3{r.x + r.width + a.x, r.y + k * r.height + a.y, z});
    const Vector3 top = uiSnapThrough(frame, Vector3{r.x + k * r.width + a.x, r.y + r.height + a.y, z});
    return Rect{left.x, bottom.y, right.x - left.x, top.y - bottom.y};
}

float distancePointToSegment3d(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
    const Vector3 ap{p.x - a.x, p.y - a.y, p.z - a.z};
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    // A segment of zero length has no direction; t = 0 then measures the distance to a and avoids
    // a division by zero.
    float t = lengthSquared > 0.0f ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / lengthSquared : 0.0f;
    // Keeps the nearest point between the ends. For p (5, 4, 0), a (0, 0, 0) and b (2, 0, 0), t is
    // 10 / 4 = 2.5, clamped to 1, so the distance is taken from b and is 5.
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector3 d{ap.x - t * ab.x, ap.y - t * ab.y, ap.z - t * ab.z};
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float distanceToQuad2d(const Vector2& point, const Vector3 corners[4]) {
    bool inside = false;
    // j trails i by one corner and starts at 3, so the closing edge is covered too. Corners must
    // therefore be in order around the quad.
    for (int i = 0, j = 3; i < 4; j = i++) {
        const Vector3& a = corners[i];
        const Vector3& b = corners[j];
        // An edge counts only when its ends lie on different sides of point.y, so horizontal edges
        // are skipped and the divisor is never zero. For a square from 0 to 10, the point (3, 5)
        // crosses only the edge at x 10 and is inside; (13, 5) crosses none, and its distance is
        // 3.
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    if (inside) {
        return 0.0f;
    }
    float nearest = kUiHitSearchStart;
    // z is set to 0 for the point and the corners, so the 3D segment distance measures in the
    // screen plane only.
    const Vector3 p{point.x, point.y, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const Vector3 a{corners[i].x, corners[i].y, 0.0f};
        const Vector3 b{corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0.0f};
        nearest = std::min(nearest, distancePointToSegment3d(p, a, b));
    }
    return nearest;
}

bool rectContainsScreenPoint(const Vector2& point, UiAnchoredRect* element, Camera* camera) {
    if (element == nullptr) {
        return true;
    }
    const Rect r = element->getRect();
    // Ordered around the rectangle, as both tests below need: distanceToQuad2d joins neighbouring
    // corners, and the two triangles share the diagonal from corner 0 to corner 2.
    const Vector3 corners[4] = {
        element->transformPointFrom(Vector3{r.x, r.y, 0.0f}),
        element->transformPointFrom(Vector3{r.x, r.y + r.height, 0.0f}),
        element->transformPointFrom(Vector3{r.x + r.width, r.y + r.height, 0.0f}),
        element->transformPointFrom(Vector3{r.x + r.width, r.y, 0.0f}),
    };
    if (camera == nullptr) {
        // The transformed corners are compared with the screen point directly. A point exactly on
        // an edge also has distance 0 and counts as a hit.
        return distanceToQuad2d(point, corners) == 0.0f;
    }
    // The camera draws only inside its pixel rectangle: a point beyond it shows nothing of the element.
    const Rect pixels = camera->getScreenPixelRect(true);
    if (point.x < pixels.x || point.y < pixels.y || point.x > pixels.x + pixels.width ||
        point.y > pixels.y + pixels.height) {
        return false;
    }
    Ray ray;
    camera->rayThroughScreenPoint(Vector3{point.x, point.y, 0.0f}, ray.origin, ray.direction);
    float t = 0.0f;
    // Either half of the rectangle is enough for a hit; t receives the ray distance, which is not
    // used here.
    return intersectRayTriangle(ray, corners[0], corners[1], corners[2], t) ||
           intersectRayTriangle(ray, corners[0], corners[2], corners[3], t);
}

} // namespace vireo
