// The GUI's clip regions, its matrix and the device state they set on repaint.

#include "ui/gui/ClipRegionStack.h"

#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureSettings.h"
#include "input/InputEvent.h"
#include "math/Quaternion.h"
#include "render/CameraRendering.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The clip rect and matrix last given to setGuiClipShaderState. They mirror what it writes to the
// global property sheet, so change them only through that function or the getters and the shaders
// will disagree.
Rect g_guiClipRectValue{0.0f, 0.0f, 0.0f, 0.0f};
Matrix4x4 g_guiClipMatrix = [] {
    Matrix4x4 m;
    m.setIdentity();
    return m;
}();
void (*g_guiScreenSizeQuery)(int32_t&, int32_t&) = nullptr;
// The texture is held by instance id, not by pointer, so one destroyed elsewhere resolves to null
// in ensureGuiClipTexture and is made again. 0 means none has been made.
int32_t g_guiClipTextureId = 0;
// The clip texture's inherited object flags (hidden, not saved).
constexpr uint32_t kGuiClipTextureFlags = 13;

// Treats the point as lying on the z = 0 plane and drops the resulting z; the perspective divide
// matters only for a matrix with a projective row.
Vector2 clipTransformPoint(const Matrix4x4& matrix, const Vector2& point) {
    Vector3 out;
    matrix.perspectiveMultiplyPoint(Vector3{point.x, point.y, 0.0f}, out);
    return Vector2{out.x, out.y};
}

float clipRoundDown(float value) {
    return std::floor(value + kGuiPixelRounding);
}

// The repaint's device state for the top region: viewport, the pixel projection through the GUI matrix
// and the shaders' clip rect. The projection maps the top region's local coordinates onto the target's
// pixels: a local point lies at its region's clipped corner plus the region's scroll, less the render origin
// of the region's own target, and the GUI matrix acts on that position. The projection spans the whole target
// (the viewport too), so the region's drawing lands where the controls see their pointer; confining it to the
// region is the GUI shaders' clip state.
void clipApplyToDevice(const ClipRegionStack& stack, const ClipRegion& top, float scaleX, float scaleY) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    getGuiTargetSize(targetWidth, targetHeight);
    device->setViewport(0, 0, targetWidth, targetHeight);
    // The size can come from an installed query, so negative values are brought to zero before
    // they form the projection's span.
    const float width = static_cast<float>(std::max(targetWidth, 0));
    const float height = static_cast<float>(std::max(targetHeight, 0));
    Matrix4x4 placement;
    // Only the corner relative to the render origin is snapped to whole pixels. The scroll is
    // added afterwards, so a fractional scroll still moves the content by a fraction.
    placement.setTranslationRotationScale(
        Vector3{clipRoundDown(top.clippedRect.x - top.renderOrigin.x) + top.scrollOffset.x,
                clipRoundDown(top.clippedRect.y - top.renderOrigin.y) + top.scrollOffset.y, 0.0f},
        Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{scaleX, scaleY, 1.0f});
    Matrix4x4 combined;
    multiplyMatrix4x4(stack.guiMatrix, placement, combined);
    // A target without pixels gets a one-pixel projection (setGuiPixelProjection guards the empty span).
    setGuiPixelProjection(0.0f, width, height, 0.0f, combined);
    // Reads visibleArea, which apply must have set for this same region beforehand.
    setGuiClipShaderState(stack.visibleArea);
}

} // namespace

// Half-open test: the left and top edges are inside, the right and bottom edges outside. A rect
// with x 10 and width 5 holds 10 but not 15, so adjoining regions never both claim a point, and a
// region clipped to zero size holds none.
bool guiRectContains(const Rect& rect, const Vector2& point) {
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y &&
           point.y < rect.y + rect.height;
}

ClipRegionStack::ClipRegionStack() : regions(kMemLabelFont) {
    guiMatrix.setIdentity();
    inverseGuiMatrix.setIdentity();
}

// Starts the stack for one event. The absolute pointer is saved first because apply overwrites
// event.position and event.delta with local values; every later conversion starts from these saved
// points. Position (100, 50) with delta (4, 0) gives a last pointer of (96, 50).
void ClipRegionStack::beginEvent(InputEvent& event) {
    absolutePointer = event.position;
    lastAbsolutePointer = Vector2{event.position.x - event.delta.x, event.position.y - event.delta.y};
    // A matrix set during the previous event does not carry over.
    guiMatrix.setIdentity();
    inverseGuiMatrix.setIdentity();
    regions.clear();
    const Rect root{kGuiRootRegionCoordinate, kGuiRootRegionCoordinate, kGuiRootRegionExtent,
                    kGuiRootRegionExtent};
    regions.push_back(ClipRegion{root, root, Vector2{kGuiRootRegionScroll, kGuiRootRegionScroll},
                                 Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}});
    apply(event, regions.back(), 1.0f, 1.0f);
}

void ClipRegionStack::endEvent(InputEvent& event) {
    // An event that was used or ignored may end with regions still pushed, and no error is
    // reported for it. Leftover regions are dropped by the clear in the next beginEvent.
    if (regions.size() != 1 && event.kind != kInputEventIgnore && event.kind != kInputEventUsed) {
        if (regions.empty()) {
            VIREO_REPORT_ERROR("GUI clip regions: the stack was emptied before the event ended");
            return;
        }
        VIREO_REPORT_ERROR("GUI clip regions: pushes and pops do not match (a region is left at the event's "
                           "end)");
    }
    if (!regions.empty()) {
        regions.popBack();
    }
    // Undoes the local coordinates that apply wrote, so the event leaves with the absolute pointer
    // and movement it had at beginEvent.
    event.position = absolutePointer;
    event.delta =
        Vector2{absolutePointer.x - lastAbsolutePointer.x, absolutePointer.y - lastAbsolutePointer.y};
}

// Takes rect in the parent's local coordinates, moves it to absolute ones and cuts it to the
// parent's clipped rect. With a parent at (0, 0, 100, 100) without scroll, rect (-20, 10, 50, 30)
// spans x from -20 to 30 and is cut to (0, 10, 30, 30), with -20 added to scroll.x. A pointer at
// absolute x 5 then becomes local 25, still measured from the uncut left edge.
void ClipRegionStack::push(InputEvent& event, const Rect& rect, Vector2 scroll, Vector2 renderOffset,
                           bool resetOffset) {
    if (regions.empty()) {
        VIREO_REPORT_ERROR("GUI clip regions: a region is pushed outside a GUI event");
        return;
    }
    // A copy, because push_back below may move the array while p still refers to the parent.
    const ClipRegion parent = regions.back();
    const Rect& p = parent.clippedRect;
    float left = p.x + rect.x + parent.scrollOffset.x;
    // Taken before left is clamped; computed later, the cut part would be added again on the right
    // side.
    float right = left + rect.width;
    float top = p.y + rect.y + parent.scrollOffset.y;
    float bottom = top + rect.height;
    if (left < p.x) {
        // The amount cut off goes into the scroll, so local coordinates keep their origin at the
        // uncut corner.
        scroll.x += left - p.x;
        left = p.x;
    }
    if (top < p.y) {
        scroll.y += top - p.y;
        top = p.y;
    }
    right = std::min(right, p.x + p.width);
    bottom = std::min(bottom, p.y + p.height);
    // A region wholly outside its parent collapses to zero size instead of a negative one. With
    // the parent ending at 100, a left of 120 gives right = min(170, 100) = 100, which is raised
    // to 120.
    if (left >= right) {
        right = left;
    }
    if (top >= bottom) {
        bottom = top;
    }
    ClipRegion region;
    region.clippedRect = Rect{left, top, right - left, bottom - top};
    region.givenRect = rect;
    region.scrollOffset = scroll;
    region.accumulatedScroll =
        Vector2{parent.accumulatedScroll.x + scroll.x, parent.accumulatedScroll.y + scroll.y};
    // With resetOffset the origin becomes the region's own local zero plus renderOffset, using the
    // scroll already corrected for clipping. With whole coordinates and no renderOffset, local (0,
    // 0) then lands on the target's first pixel. Otherwise the parent's origin carries on, shifted
    // by renderOffset.
    region.renderOrigin =
        resetOffset ? Vector2{left + scroll.x + renderOffset.x, top + scroll.y + renderOffset.y}
                    : Vector2{parent.renderOrigin.x + renderOffset.x, parent.renderOrigin.y + renderOffset.y};
    // The region must be on the stack before apply, since the pointer update reads the top entry
    // and not the argument.
    regions.push_back(region);
    apply(event, regions.back(), 1.0f, 1.0f);
}

// Reapplying the region below gives the event its pointer back in that region's coordinates and,
// on repaint, restores the device state. The root can only leave through endEvent.
void ClipRegionStack::pop(InputEvent& event) {
    if (regions.size() <= 1) {
        VIREO_REPORT_ERROR("GUI clip regions: a pop with only the root region left");
        return;
    }
    regions.popBack();
    apply(event, regions.back(), 1.0f, 1.0f);
}

void ClipRegionStack::applyTop(InputEvent& event) {
    if (!regions.empty()) {
        apply(event, regions.back(), 1.0f, 1.0f);
    }
}

void ClipRegionStack::setGuiMatrix(InputEvent& event, const Matrix4x4& matrix) {
    guiMatrix = matrix;
    // Inverted into a local, so that a matrix without an inverse cannot spoil inverseGuiMatrix.
    Matrix4x4 inverse;
    if (!invertMatrix4x4(matrix, inverse)) {
        VIREO_REPORT_ERROR("GUI matrix: the matrix has no inverse (the previous inverse is kept)");
        return;
    }
    inverseGuiMatrix = inverse;
    applyTop(event);
}

// Brings the pointer, the visible area and the device in line with the region, which must be the
// top one.
void ClipRegionStack::apply(InputEvent& event, const ClipRegion& region, float scaleX, float scaleY) {
    updateEventPointer(event);
    // The clipped rect in local coordinates: its corner lies at minus the scroll. For a 50 wide
    // region that lost 20 on the left and was cut to 30, this is x 20 and width 30.
    visibleArea = Rect{-region.scrollOffset.x, -region.scrollOffset.y, region.clippedRect.width,
                       region.clippedRect.height};
    // Other events need only the pointer, so the device is left alone.
    if (event.kind == kInputEventRepaint) {
        clipApplyToDevice(*this, region, scaleX, scaleY);
    }
}

// Works from the saved absolute pointer, never from event.position, so repeated pushes and pops do
// not accumulate errors.
void ClipRegionStack::updateEventPointer(InputEvent& event) {
    if (regions.empty()) {
        return;
    }
    const ClipRegion& top = regions.back();
    event.position = toLocalPoint(absolutePointer);
    // Clipped rects lie in the space before the GUI matrix, so the pointer goes through the
    // inverse before the test.
    pointerInside =
        guiRectContains(top.clippedRect, clipTransformPoint(inverseGuiMatrix, absolutePointer)) ? 1 : 0;
    // A wheel event keeps the delta it came with. For others both points are converted by the same
    // region, so its offset cancels and only the matrix changes the movement: under a scale of 2,
    // 10 pixels become 5 units.
    if (event.kind != kInputEventScrollWheel) {
        const Vector2 last = toLocalPoint(lastAbsolutePointer);
        event.delta = Vector2{event.position.x - last.x, event.position.y - last.y};
    }
}

Vector2 ClipRegionStack::toScreenPoint(const Vector2& point) const {
    if (regions.empty()) {
        return Vector2{0.0f, 0.0f};
    }
    const ClipRegion& top = regions.back();
    const Vector2 p = clipTransformPoint(guiMatrix, point);
    return Vector2{p.x + top.scrollOffset.x + top.clippedRect.x,
                   p.y + top.scrollOffset.y + top.clippedRect.y};
}

// The inverse matrix comes first, then the region's offset. With a scale of 2, a corner at 10 and
// no scroll, absolute 40 becomes 20 and then local 10.
Vector2 ClipRegionStack::toLocalPoint(const Vector2& point) const {
    if (regions.empty()) {
        return Vector2{0.0f, 0.0f};
    }
    const ClipRegion& top = regions.back();
    const Vector2 p = clipTransformPoint(inverseGuiMatrix, point);
    return Vector2{p.x - top.scrollOffset.x - top.clippedRect.x,
                   p.y - top.scrollOffset.y - top.clippedRect.y};
}

// A plain shift: unlike the point conversions it leaves the GUI matrix out, so the size is
// unchanged.
Rect ClipRegionStack::toScreenRect(const Rect& rect) const {
    if (regions.empty()) {
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const ClipRegion& top = regions.back();
    return Rect{rect.x + top.scrollOffset.x + top.clippedRect.x,
                rect.y + top.scrollOffset.y + top.clippedRect.y, rect.width, rect.height};
}

Rect ClipRegionStack::toLocalRect(const Rect& rect) const {
    if (regions.empty()) {
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const ClipRegion& top = regions.back();
    return Rect{rect.x - top.accumulatedScroll.x - top.clippedRect.x,
                rect.y - top.accumulatedScroll.y - top.clippedRect.y, rect.width, rect.height};
}

// The rect as passed to push, before clipping and in the parent's coordinates, whereas
// innermostClippedRect returns the cut rect in absolute ones.
Rect ClipRegionStack::innermostRect() const {
    return regions.empty() ? Rect{0.0f, 0.0f, 0.0f, 0.0f} : regions.back().givenRect;
}

Rect ClipRegionStack::innermostClippedRect() const {
    return regions.empty() ? Rect{0.0f, 0.0f, 0.0f, 0.0f} : regions.back().clippedRect;
}

// Added entries are default regions. Nothing is reapplied here, so the pointer and visible area
// keep their values until applyTop or another apply.
void ClipRegionStack::resize(size_t count) {
    regions.resize(count, ClipRegion{});
}

// ---- the device side ----

const Rect& getGuiClipRectValue() {
    return g_guiClipRectValue;
}

const Matrix4x4& getGuiClipMatrix() {
    return g_guiClipMatrix;
}

// Builds the matrix that maps rect onto the clip texture: the left edge goes to kGuiClipMatrixBase
// and the right edge to that plus kGuiClipMatrixNumerator, likewise vertically. For x 20 and width
// 40, local 40 lands halfway between them. An empty side takes the fallback scale, which avoids
// dividing by zero.
void setGuiClipShaderState(const Rect& rect) {
    g_guiClipRectValue = rect;
    Matrix4x4 m;
    m.setIdentity();
    m.at(0, 0) = rect.width > 0.0f ? kGuiClipMatrixNumerator / rect.width : kGuiClipMatrixFallbackScale;
    m.at(1, 1) = rect.height > 0.0f ? kGuiClipMatrixNumerator / rect.height : kGuiClipMatrixFallbackScale;
    m.at(0, 3) = kGuiClipMatrixBase - rect.x * m.at(0, 0);
    m.at(1, 3) = kGuiClipMatrixBase - rect.y * m.at(1, 1);
    // The third output is a constant 1, whatever the vertex's depth.
    m.at(2, 2) = 0.0f;
    m.at(2, 3) = 1.0f;
    m.at(3, 3) = 1.0f;
    g_guiClipMatrix = m;
    // The clip texture's binding reads its matrix, and GUI programs their clip rect, from the global sheet.
    static const int32_t matrixName = NameId(kGuiClipMatrixName).id;
    static const int32_t rectName = NameId(kGuiClipRectName).id;
    PropertySheet& global = getGlobalPropertySheet();
    global.setMatrix(matrixName, 16, m.m);
    global.setVectorComponents(rectName, rect.x, rect.y, rect.width, rect.height);
}

// A one-pixel border of 0 around 255. With clamping, lookups beyond the texture repeat the border,
// so positions outside the clip rect read 0. At a width of 8, columns 0 and 7 are 0 and columns 1
// to 6 are 255.
uint8_t fillClipTexturePixel(int32_t x, int32_t y, int32_t width, int32_t height) {
    return x == 0 || y == 0 || x == width - 1 || y == height - 1 ? 0 : 255;
}

namespace {

// Storage must exist before the pixels are filled, and upload must follow the fill. If
// initialisation fails, the new object is deleted here and the caller gets null.
Texture2D* clipMakeTexture() {
    auto* texture =
        static_cast<Texture2D*>(produceObject(Texture2D::kClassId, 0, kMemLabelTexture, kCreateRegistered));
    if (texture == nullptr) {
        return nullptr;
    }
    texture->storeInheritedFlags(kGuiClipTextureFlags);
    if (!texture->initTexture(kGuiClipTextureSize, kGuiClipTextureSize, kTextureFormatA8, 0, 1, nullptr)) {
        deleteObject(texture);
        return nullptr;
    }
    uint8_t* pixels = texture->getImageData(0);
    for (int32_t y = 0; y < kGuiClipTextureSize; ++y) {
        for (int32_t x = 0; x < kGuiClipTextureSize; ++x) {
            pixels[y * kGuiClipTextureSize + x] =
                fillClipTexturePixel(x, y, kGuiClipTextureSize, kGuiClipTextureSize);
        }
    }
    texture->upload();
    // Point filtering keeps the border from blending into the interior, and clamping extends it
    // outwards.
    texture->setFilterMode(kTextureFilterPoint);
    texture->setWrapMode(kTextureWrapClamp);
    return texture;
}

} // namespace

// Can be called repeatedly: it makes the texture only when none is alive and publishes it only
// when the global sheet holds another one or none. It does nothing while the texture class is
// unregistered.
void ensureGuiClipTexture() {
    if (findClassRecord(Texture2D::kClassId) == nullptr) {
        return;
    }
    auto* texture =
        static_cast<Texture2D*>(ObjectReference::resolveChecked(g_guiClipTextureId, Texture2D::kClassId));
    if (texture == nullptr) {
        texture = clipMakeTexture();
        g_guiClipTextureId = texture != nullptr ? texture->getInstanceId() : 0;
        if (texture == nullptr) {
            VIREO_REPORT_ERROR("The GUI's clip texture cannot be made");
            return;
        }
    }
    static const int32_t textureName = NameId(kGuiClipTextureName).id;
    PropertySheet& global = getGlobalPropertySheet();
    const TextureBinding* published = global.findTextureBinding(textureName);
    if (published != nullptr && published->textureId == texture->textureId) {
        return;
    }
    TextureBinding* binding =
        global.setTexture(textureName, texture->textureId, texture->getDimension(),
                          static_cast<float>(kGuiClipTextureSize), static_cast<float>(kGuiClipTextureSize));
    if (binding == nullptr) {
        return;
    }
    // Ties the binding to the matrix that setGuiClipShaderState stores under the same name; the
    // identity mark is cleared because that matrix is a real mapping.
    binding->matrixProperty = NameId(kGuiClipMatrixName).id;
    binding->matrixIsIdentity = 0;
    binding->setTexGenMode(kGuiClipTexGenEyeLinear);
    // Until a region is applied the matrix maps nothing inside the texture.
    int32_t held = 0;
    // An existing matrix is kept, so publishing a remade texture does not reset the clip of the
    // region in force.
    if (global.findMatrix(binding->matrixProperty, held) == nullptr) {
        setGuiClipShaderState(Rect{0.0f, 0.0f, 0.0f, 0.0f});
    }
}

// The caller passes the target's height as top and 0 as bottom, so the vertical span is negative.
// The guard for an empty span steps to top - 1 to keep that direction.
void setGuiPixelProjection(float left, float right, float top, float bottom, const Matrix4x4& matrix) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // An empty region draws nothing, but its projection must not divide by zero.
    if (right == left) {
        right = left + 1.0f;
    }
    if (bottom == top) {
        bottom = top - 1.0f;
    }
    Matrix4x4 projection;
    makePixelOrthoMatrix(Rect{left, top, right - left, bottom - top}, projection);
    // Multiplied on the right, so points pass through the given matrix before the projection.
    projection.multiplyInPlace(matrix);
    applyHalfTexelOffset(true, projection);
    device->setProjectionMatrix(projection);
    // Placement is already part of the projection, so a view matrix left by earlier drawing must
    // not move the GUI as well.
    Matrix4x4 identity;
    identity.setIdentity();
    device->setViewMatrix(identity);
}

// An active render target comes first, then the installed query, then the device's screen; without
// a device the size is 0 by 0. It is asked anew on each repaint apply, so a changed target counts
// from the next one.
void getGuiTargetSize(int32_t& width, int32_t& height) {
    if (RenderTargetTexture* target = getActiveRenderTarget()) {
        width = target->getDataWidth();
        height = target->getDataHeight();
        return;
    }
    if (g_guiScreenSizeQuery != nullptr) {
        g_guiScreenSizeQuery(width, height);
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    width = device != nullptr ? device->screenWidth : 0;
    height = device != nullptr ? device->screenHeight : 0;
}

// Passing null returns to the device's own screen size.
void setGuiScreenSizeQuery(void (*query)(int32_t& width, int32_t& height)) {
    g_guiScreenSizeQuery = query;
}

} // namespace vireo
