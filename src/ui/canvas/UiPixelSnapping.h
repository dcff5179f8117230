#pragma once
// Pixel snapping and hit testing against UI canvases: moving a point or an element's rectangle onto the
// pixel grid of its canvas, and telling whether a screen point lies on an anchored rectangle. They read
// canvases and transforms and change nothing.

#include "math/Rect.h"
#include "math/Vector.h"

namespace vireo {

class Camera;
class Transform;
class UiAnchoredRect;
class UiCanvas;

// The rounding offset and the fixed z term of the snapping sums.
inline constexpr float kUiSnapRoundingOffset = 0.5f;
inline constexpr float kUiSnapZ = 0.0f;
// The start of the nearest-edge search of the screen-quad hit test.
inline constexpr float kUiHitSearchStart = 3.4e38f;

// The point moved onto the canvas's pixel grid; unchanged without element or canvas, in world space, with
// a zero scale factor, without a canvas rectangle, or when element space cannot be inverted.
Vector2 snapPointToPixels(const Vector2& point, Transform* element, UiCanvas* canvas);
// The element's rectangle with its edges snapped; (0, 0, 0, 0) without an element.
Rect snapRectToPixels(UiAnchoredRect* element, UiCanvas* canvas);
// True when the screen point lies on the element's rectangle (always without an element). With a camera,
// the point is read in that camera's pixel rectangle, as the camera draws it.
bool rectContainsScreenPoint(const Vector2& point, UiAnchoredRect* element, Camera* camera);

// The pixel residue of the local positions between the element and the canvas transform, over scale.
Vector3 accumulatePixelOffset(Transform* element, Transform* canvasTransform, float scale);
// 0 inside the quad (by the crossing rule), else the distance to its nearest edge.
float distanceToQuad2d(const Vector2& point, const Vector3 corners[4]);
float distancePointToSegment3d(const Vector3& p, const Vector3& a, const Vector3& b);

} // namespace vireo
