#pragma once
// The immediate-mode GUI's clip regions and its GUI matrix. Every GUI call draws inside a stack of
// rectangles, each given in its parent's coordinates with a scroll offset; controls work in the top
// region's local coordinates, so the event's pointer is rewritten whenever the top region changes, and on
// repaint the device's projection and the GUI shaders' clip rect are set so that drawing stays inside the
// region. The GUI matrix (and its inverse) scales or rotates all GUI drawing.
//
// Failures (a push on an empty stack, a pop of the root, a matrix without an inverse, a stack not back at
// its root when an event ends) are reported and change nothing further; the GUI goes on.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

struct InputEvent;

struct ClipRegion {
    Rect clippedRect;          // absolute screen coordinates, clipped against the parent
    Rect givenRect;            // as the caller passed it, in parent-local coordinates
    Vector2 scrollOffset;      // the caller's offset plus what clipping cut from the left and top
    Vector2 accumulatedScroll; // the parent's accumulatedScroll plus scrollOffset
    Vector2 renderOrigin;      // where pixel output is measured from
};

// The root region of every event: far larger than any screen, centred on the origin.
inline constexpr float kGuiRootRegionCoordinate = -10000.0f;
inline constexpr float kGuiRootRegionExtent = 40000.0f;
inline constexpr float kGuiRootRegionScroll = 10000.0f;
// Added before flooring when a float rect becomes whole pixels.
inline constexpr float kGuiPixelRounding = 0.5f;

class ClipRegionStack {
public:
    ClipRegionStack();

    // Resets the stack for an event: the pointer is remembered, the GUI matrix is the identity and only
    // the root region is left, applied.
    void beginEvent(InputEvent& event);
    // Reports when anything but the root is left (not for ignored and used events), pops the root and
    // gives the event back its absolute pointer and delta.
    void endEvent(InputEvent& event);
    void push(InputEvent& event, const Rect& rect, Vector2 scrollOffset, Vector2 renderOffset,
              bool resetOffset);
    void pop(InputEvent& event);
    void applyTop(InputEvent& event);
    void setGuiMatrix(InputEvent& event, const Matrix4x4& matrix);
    void apply(InputEvent& event, const ClipRegion& region, float scaleX, float scaleY);
    void updateEventPointer(InputEvent& event);

    // Between the top region's local coordinates and the screen; zeros when the stack is empty.
    Vector2 toScreenPoint(const Vector2& point) const;
    Vector2 toLocalPoint(const Vector2& point) const;
    Rect toScreenRect(const Rect& rect) const;
    Rect toLocalRect(const Rect& rect) const;
    Rect innermostRect() const;
    Rect innermostClippedRect() const;
    // Truncates the regions, or extends them with zero regions.
    void resize(size_t count);
    size_t regionCount() const { return regions.size(); }

    DynamicArray<ClipRegion> regions;
    Matrix4x4 guiMatrix;
    Matrix4x4 inverseGuiMatrix;
    Vector2 absolutePointer{0.0f, 0.0f};
    Vector2 lastAbsolutePointer{0.0f, 0.0f};
    Rect visibleArea{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t pointerInside = 0;
};

// Half-open containment: x in [x, x + width), y in [y, y + height).
bool guiRectContains(const Rect& rect, const Vector2& point);

// ---- the device side ----

// The clip rect the GUI shaders read, and the matrix that maps GUI pixels into the clip texture.
const Rect& getGuiClipRectValue();
const Matrix4x4& getGuiClipMatrix();
// Publishes rect as the GUI shaders' clip rect and builds the clip matrix for it.
void setGuiClipShaderState(const Rect& rect);
// The GUI's pixel projection for the rect (y grows downwards) times the matrix, set on the device with
// the identity view.
void setGuiPixelProjection(float left, float right, float top, float bottom, const Matrix4x4& matrix);
// The size the GUI draws into: the active render target's, else the screen's. The screen query is
// installed by the program (null: the device's screen size).
void getGuiTargetSize(int32_t& width, int32_t& height);
void setGuiScreenSizeQuery(void (*query)(int32_t& width, int32_t& height));

// The clip texture: 16 x 16 alpha, opaque inside and clear on its one-pixel border, clamped and point
// sampled, published in the global property sheet under kGuiClipTextureName. Its binding generates
// coordinates from eye positions (the GUI draws with the region's local coordinates as eye space) and takes
// its texture matrix from kGuiClipMatrixName, the clip matrix, so a GUI shader's stage that multiplies by
// it cuts its drawing to the clip rect. Made once; made again when the texture object is gone, and
// published again when the global sheet no longer holds it. Nothing while no texture class is registered;
// reported when the texture cannot be made.
void ensureGuiClipTexture();
// The clip texture's pixel: 255 inside, 0 on the one-pixel border.
uint8_t fillClipTexturePixel(int32_t x, int32_t y, int32_t width, int32_t height);
inline constexpr int32_t kGuiClipTextureSize = 16;
// The coordinate generation of the clip texture's binding: from eye-space positions.
inline constexpr int32_t kGuiClipTexGenEyeLinear = 3;

// The property names of the clip texture and its texture matrix, and the value name of the clip rect.
inline constexpr char kGuiClipTextureName[] = "_GuiClipTexture";
inline constexpr char kGuiClipMatrixName[] = "_GuiClipTextureMatrix";
inline constexpr char kGuiClipRectName[] = "_GuiClipRect";
// The clip matrix maps the rect onto the texture's inside, [base, base + numerator): texels 1 to 14 of 16;
// an empty rect's axis takes the fallback scale, which sends every point onto the clamped border.
inline constexpr float kGuiClipMatrixNumerator = 0.875f;
inline constexpr float kGuiClipMatrixBase = 0.0625f;
inline constexpr float kGuiClipMatrixFallbackScale = 1.0e6f;

} // namespace vireo
