/*
 * Draws screen texts and textures for one camera and computes the rectangles they cover. Both
 * elements take position and scale from their entity's transform as fractions of the view, then
 * replace the device's world, projection and view matrices for the draw and restore them
 * afterwards. Text is resolved to a font and material, laid out as a prepared text and drawn from
 * its mesh; a texture becomes nine-slice geometry drawn with one shared material. The arithmetic
 * of the text's draw() and getScreenRect() is written out twice and has to be changed in step.
 */
#include "ui/screen/ScreenElements.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/Texture.h"
#include "math/Matrix4x4.h"
#include "render/CameraRendering.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "ui/ScreenTextureDrawing.h"
#include "ui/WorldTextComponent.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/Utf16Text.h"
#include "ui/text/PreparedText.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

namespace {

constexpr char kScreenTextNoDefaultFontReport[] =
    "The built-in default font is missing; screen text is not drawn.";
constexpr char kScreenTextNoDefaultMaterialReport[] =
    "The built-in default font has no material; screen text is not drawn.";
constexpr uint32_t kScreenElementFlagNamed = 0x800;

// Null when the component has no entity; each caller handles that case itself.
Transform* screenElementTransform(const Component& component) {
    Entity* entity = component.getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// The element's geometry is in screen space: no object's world matrix applies to it.
void screenElementIdentityWorld(GraphicsDevice& device) {
    Matrix4x4 identity;
    identity.setIdentity();
    device.setWorldMatrix(identity);
}

// A text's layout and the shift that puts its anchor on the element's position. The offset is in
// layout pixels and stays zero when prepared is null.
struct ScreenTextLayout {
    PreparedText* prepared = nullptr;
    Vector2 offset{0.0f, 0.0f};
};

ScreenTextLayout screenTextLayout(const ScreenTextElement& element, FontAsset* font) {
    ScreenTextLayout out;
    // The converted text is needed only for the acquire call; the record must be released by hand
    // right after it.
    Utf16Text record = Utf16Text::fromUtf8(element.text.c_str());
    out.prepared =
        acquirePreparedText(record, font, element.anchor, element.alignment, 0.0f, element.tabWidth,
                            element.lineSpacing, element.markupEnabled != 0, element.pixelExact != 0,
                            element.color, element.fontSize, element.glyphStyle);
    record.release();
    if (out.prepared != nullptr) {
        const float w = out.prepared->bounds.width;
        const float h = out.prepared->bounds.height;
        // The anchor is looked up in a rectangle of negated width and doubled height: a block 100
        // wide and 20 high passes {0, 0, -100, 40}. Both draw() and getScreenRect() rely on the
        // offset that results.
        out.offset = out.prepared->anchorOffset(Rect{0.0f, 0.0f, -w, 2.0f * h});
    }
    return out;
}

} // namespace

// ---- the text element ----

ScreenTextElement::ScreenTextElement(MemoryLabel label, ObjectCreationMode mode)
    : ScreenGuiElement(label, mode) {}

Object* ScreenTextElement::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ScreenTextElement, label, label, mode);
}

// Restores the placement and spacing fields only; the text, font, material, size, style, colour
// and markup flag are not touched here.
void ScreenTextElement::reset() {
    ScreenGuiElement::reset();
    anchor = 0;
    alignment = 0;
    screenShift = Vector2{0.0f, 0.0f};
    lineSpacing = 1.0f;
    tabWidth = kScreenTextDefaultTabSize;
    pixelExact = 1;
}

template <typename Kind> void ScreenTextElement::transfer(Kind& kind) {
    // The base class's fields go first. The quoted names are those the data is transferred under,
    // and several differ from the members, such as screenShift under "pixelOffset" and glyphStyle
    // under "fontStyle", so renaming a member must leave its string alone.
    ScreenGuiElement::transfer(kind);
    transferStringField(kind, text, "text", kScreenElementFlagNamed);
    kind.transfer(anchor, "anchor", kScreenElementFlagNamed);
    kind.transfer(alignment, "alignment", kScreenElementFlagNamed);
    transferValueField(kind, screenShift, "pixelOffset");
    kind.transfer(lineSpacing, "lineSpacing");
    kind.transfer(tabWidth, "tabSize");
    transferObjectReferenceField(kind, font, "font", "Link<Font>");
    transferObjectReferenceField(kind, material, "material", "Link<Material>");
    kind.transfer(fontSize, "fontSize");
    kind.transfer(glyphStyle, "fontStyle");
    // The colour is held as a packed word but transferred as a colour value. It goes through a
    // local that is written back afterwards, since a transfer that reads data changes only the
    // local.
    ColorRGBA32 stored = ColorRGBA32::fromWord(color);
    transferValueField(kind, stored, "color");
    color = stored.toWord();
    kind.transfer(pixelExact, "pixelCorrect");
    kind.transfer(markupEnabled, "richText");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ScreenTextElement, ScreenTextElement::kClassName);

FontAsset* ScreenTextElement::getFont() const {
    if (Object* own = font.resolveChecked(FontAsset::kClassId)) {
        return static_cast<FontAsset*>(own);
    }
    return getDefaultFont();
}

// The font and material are settled together. The material is the element's own, else that of the
// element's own font, else that of the default font. The result is both or neither. An element
// with its own material but no font gets the default font with its own material, yet still ends
// with neither when the default font has no material of its own.
void ScreenTextElement::resolveFontAndMaterial(FontAsset*& outFont, Material*& outMaterial) const {
    outFont = static_cast<FontAsset*>(font.resolveChecked(FontAsset::kClassId));
    outMaterial = static_cast<Material*>(material.resolveChecked(Material::kClassId));
    if (outFont != nullptr && outMaterial == nullptr) {
        outMaterial = static_cast<Material*>(outFont->material.resolveChecked(Material::kClassId));
    }
    // The default font is looked up only past this point, so an element that is complete by itself
    // causes no report when the default is missing.
    if (outFont != nullptr && outMaterial != nullptr) {
        return;
    }
    FontAsset* fallback = getDefaultFont();
    if (fallback == nullptr) {
        VIREO_REPORT(kScreenTextNoDefaultFontReport, kDiagnosticError, getInstanceId());
        outFont = nullptr;
        outMaterial = nullptr;
        return;
    }
    auto* fallbackMaterial = static_cast<Material*>(fallback->material.resolveChecked(Material::kClassId));
    if (fallbackMaterial == nullptr) {
        VIREO_REPORT(kScreenTextNoDefaultMaterialReport, kDiagnosticError, getInstanceId());
        outFont = nullptr;
        outMaterial = nullptr;
        return;
    }
    if (outFont == nullptr) {
        outFont = fallback;
    }
    if (outMaterial == nullptr) {
        outMaterial = fallbackMaterial;
    }
}

// Goes through the full resolution, so asking for the material can also report a missing default
// font.
Material* ScreenTextElement::getMaterial() const {
    FontAsset* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    resolveFontAndMaterial(usedFont, usedMaterial);
    return usedMaterial;
}

// Leaves early, before any device state changes, when there is no text, device, font, material,
// transform or mesh with vertices.
void ScreenTextElement::draw(const Rect& cameraRect) {
    FontAsset* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    GraphicsDevice* device = getGraphicsDevice();
    if (text.empty() || device == nullptr) {
        return;
    }
    resolveFontAndMaterial(usedFont, usedMaterial);
    Transform* transform = screenElementTransform(*this);
    if (usedFont == nullptr || usedMaterial == nullptr || transform == nullptr) {
        return;
    }
    ScreenTextLayout layout = screenTextLayout(*this, usedFont);
    Mesh* mesh = layout.prepared != nullptr ? layout.prepared->getMesh() : nullptr;
    if (mesh == nullptr || mesh->getVertexCount() == 0) {
        return;
    }
    const float w = layout.prepared->bounds.width;
    // The offset so far covers the anchor; alignment 1 adds half the block's width and alignment 2
    // the whole width. In pixel-exact mode the half is rounded to keep glyphs on whole pixels: a
    // width of 101 gives 51, where scaled mode uses 50.5.
    if (alignment == 1) {
        layout.offset.x += pixelExact != 0 ? std::floor(w * 0.5f + 0.5f) : w * 0.5f;
    } else if (alignment == 2) {
        layout.offset.x += w;
    }
    // From here on the matrices are changed, so no return may be added between this and the
    // restore at the end.
    DeviceMatrixSaver saved(*device);
    screenElementIdentityWorld(*device);
    const Vector3 p = transform->getWorldPosition();
    Matrix4x4 view;
    if (pixelExact != 0) {
        // Only the camera rectangle's size is used, so coordinates count from its own corner, not
        // from the window's.
        loadPixelOrthoOnDevice(Rect{0.0f, 0.0f, cameraRect.width, cameraRect.height}, *device, true, false);
        // Adding 0.5 before floor rounds to the nearest whole pixel: a width of 801 with p.x at
        // 0.5 and no shift gives 400.5, which becomes 401.
        const float px = std::floor(cameraRect.width * p.x + screenShift.x + 0.5f);
        const float py = std::floor(cameraRect.height * p.y + screenShift.y + 0.5f);
        view.setTranslation(Vector3{px, py, 0.0f});
        view.scaleColumns(Vector3{1.0f, kScreenTextYScale, 1.0f});
        // This shift comes after the y flip, so its y is negated to move the text up by offset.y,
        // as in getScreenRect().
        view.translate(Vector3{layout.offset.x, -layout.offset.y, 0.0f});
    } else {
        Matrix4x4 projection;
        // The view is a unit square, so positions are fractions of the camera's area. The near
        // value of -1 keeps geometry at z 0 inside the depth range.
        projection.setOrthographic(0.0f, 1.0f, 0.0f, 1.0f, kScreenTextYScale, kScreenTextFar);
        device->setProjectionMatrix(projection);
        Vector3 s = transform->getApproximateWorldScale();
        // The scale turns layout pixels into fractions of the view. With a transform scale of 1
        // and a unit scale of 0.01, a text 50 pixels wide covers half the width. The pixel shift
        // screenShift has no part in this mode.
        s.x *= usedFont->unitScale * kScreenTextUnitScaleX;
        s.y *= usedFont->unitScale * kScreenTextUnitScaleY;
        s.z = 1.0f;
        // The view's scale does not apply to its translation, so the offset is scaled here by
        // hand.
        const Vector3 position{p.x + s.x * layout.offset.x, p.y - s.y * layout.offset.y, 0.0f};
        view.setTranslation(position);
        view.scaleColumns(s);
    }
    device->setViewMatrix(view);
    const int32_t passes = usedMaterial->getPassCount();
    for (int32_t pass = 0; pass < passes; ++pass) {
        // A pass that yields no binding is skipped and the remaining ones are still drawn.
        if (const PassBinding* binding = usedMaterial->applyPass(pass, 0, true)) {
            layout.prepared->draw(*binding);
        }
    }
    saved.restore();
}

// Measures against the registry's window rectangle and not the camera's. Without a registry the
// window counts as zero in size: scaled text then gets an empty rectangle, while pixel-exact text
// keeps its pixel size and is placed by screenShift and the layout offset alone.
Rect ScreenTextElement::getScreenRect(const Rect& cameraRect) {
    (void)cameraRect;
    FontAsset* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    if (text.empty()) {
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    }
    resolveFontAndMaterial(usedFont, usedMaterial);
    Transform* transform = screenElementTransform(*this);
    // Testing the font is enough, because the resolution gives both font and material or neither.
    if (usedFont == nullptr || transform == nullptr) {
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const ScreenTextLayout layout = screenTextLayout(*this, usedFont);
    if (layout.prepared == nullptr) {
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    const Rect screen = registry != nullptr ? registry->windowRect : Rect{0.0f, 0.0f, 0.0f, 0.0f};
    const float W = layout.prepared->bounds.width;
    const float H = layout.prepared->bounds.height;
    const Vector3 p = transform->getWorldPosition();
    Rect result{};
    if (pixelExact == 0) {
        Vector3 s = transform->getApproximateWorldScale();
        // The same scale as in draw(), with the result multiplied by the window's size to get from
        // fractions to pixels.
        s.x *= usedFont->unitScale * kScreenTextUnitScaleX;
        s.y *= usedFont->unitScale * kScreenTextUnitScaleY;
        result =
            Rect{(layout.offset.x * s.x + p.x) * screen.width, (-layout.offset.y * s.y + p.y) * screen.height,
                 s.x * W * screen.width, s.y * H * screen.height};
    } else {
        const float px = std::floor(screen.width * p.x + screenShift.x + 0.5f);
        const float py = std::floor(screen.height * p.y + screenShift.y + 0.5f);
        result = Rect{layout.offset.x + px, -layout.offset.y * kScreenTextRectYScale + py, W,
                      kScreenTextRectYScale * H};
    }
    // The layout runs downward, so the pixel-exact height arrives negative. It is turned positive
    // with y moved to the lower edge: y 100 with height -20 becomes y 80 with height 20.
    // rectContainsPoint() would find no point in a rectangle of negative height.
    if (result.height < 0.0f) {
        result.height = -result.height;
        result.y -= result.height;
    }
    return result;
}

// ---- the texture element ----

ScreenTextureElement::ScreenTextureElement(MemoryLabel label, ObjectCreationMode mode)
    : ScreenGuiElement(label, mode) {}

Object* ScreenTextureElement::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ScreenTextureElement, label, label, mode);
}

void ScreenTextureElement::reset() {
    ScreenGuiElement::reset();
    const float c = kScreenTextureDefaultColorComponent;
    color = ColorRGBA{c, c, c, c};
    pixelInset = Rect{0.0f, 0.0f, 0.0f, 0.0f};
    borderLeft = borderRight = borderTop = borderBottom = 0;
}

// As with the text element, the quoted names belong to the data: borderLeft travels as
// "leftBorder".
template <typename Kind> void ScreenTextureElement::transfer(Kind& kind) {
    ScreenGuiElement::transfer(kind);
    transferObjectReferenceField(kind, texture, "texture", "Link<Texture>", kScreenElementFlagNamed);
    transferValueField(kind, color, "color", kScreenElementFlagNamed);
    transferValueField(kind, pixelInset, "pixelInset");
    kind.transfer(borderLeft, "leftBorder");
    kind.transfer(borderRight, "rightBorder");
    kind.transfer(borderTop, "topBorder");
    kind.transfer(borderBottom, "bottomBorder");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ScreenTextureElement, ScreenTextureElement::kClassName);

// Only the instance id is kept, not the pointer; null stores 0. getTexture() resolves the id anew
// on each call.
void ScreenTextureElement::setTexture(Texture* value) {
    texture.instanceId = value != nullptr ? value->getInstanceId() : 0;
}

Texture* ScreenTextureElement::getTexture() const {
    return static_cast<Texture*>(texture.resolveChecked(Texture::kClassId));
}

// The transform's position is the rectangle's centre and its scale the size, both as fractions of
// the camera rectangle. Without a transform the inset alone is the rectangle, in pixels.
Rect ScreenTextureElement::getScreenRect(const Rect& cameraRect) {
    Transform* transform = screenElementTransform(*this);
    if (transform == nullptr) {
        return pixelInset;
    }
    const Vector3 p = transform->getWorldPosition();
    const Vector3 s = transform->getApproximateWorldScale();
    const float cw = cameraRect.width;
    const float ch = cameraRect.height;
    // The inset's x and y move both edges, while its width and height move only the right and top
    // ones. For a camera 800 wide, p.x 0.5, s.x 0.25 and an inset of x 10 and width 20, left is
    // 310 and right is 530, so the width is 200 + 20. A scale of 0 leaves a size given purely in
    // pixels.
    const float left = (p.x - s.x * 0.5f) * cw + pixelInset.x;
    const float right = (p.x + s.x * 0.5f) * cw + pixelInset.x + pixelInset.width;
    const float bottom = (p.y - s.y * 0.5f) * ch + pixelInset.y;
    const float top = (p.y + s.y * 0.5f) * ch + pixelInset.y + pixelInset.height;
    return Rect{left, bottom, right - left, top - bottom};
}

// Does nothing without a texture, a device or the shared material; these tests come before the
// matrices are changed.
void ScreenTextureElement::draw(const Rect& cameraRect) {
    Texture* shown = getTexture();
    GraphicsDevice* device = getGraphicsDevice();
    Material* shared = getScreenTextureMaterial();
    if (shown == nullptr || device == nullptr || shared == nullptr) {
        return;
    }
    DeviceMatrixSaver saved(*device);
    screenElementIdentityWorld(*device);
    // getScreenRect() ignores the camera rectangle's origin, and so does this projection, so the
    // two agree.
    loadPixelOrthoOnDevice(Rect{0.0f, 0.0f, cameraRect.width, cameraRect.height}, *device, true, false);
    const Rect rect = getScreenRect(cameraRect);
    const ColorRGBA32 bytes = ColorRGBA32::fromColor(color);
    // The tint goes into the vertices as a packed word in the device's channel order, so it needs
    // no property on the shared material.
    const uint32_t packed = toDeviceColorOrder(bytes.toWord());
    // The element always draws the nine cells, also with borders of 0.
    if (buildNineSliceGeometry(Rect{0.0f, 0.0f, 1.0f, 1.0f}, *shown, rect, borderLeft, borderRight, borderTop,
                               borderBottom, packed)) {
        // The sheet is built on first need. It has to exist before the texture can be set on it.
        if (shared->propertySheet == nullptr) {
            shared->buildPropertySheet();
        }
        // The material is shared by the texture elements, so its texture changes from one draw to
        // the next. The flag is set ahead of applyPass() so that bindings cached for the previous
        // texture are not used again.
        shared->passCachesStale = 1;
        if (shared->propertySheet != nullptr) {
            setScreenTextureProperty(*shared->propertySheet, *shown);
        }
        DynamicVertexBuffer* buffer = device->getDynamicVertexBuffer();
        const int32_t passes = shared->getPassCount();
        for (int32_t pass = 0; pass < passes && buffer != nullptr; ++pass) {
            if (const PassBinding* binding = shared->applyPass(pass, 0, false)) {
                // The same geometry, built once above, is drawn again for each pass.
                buffer->drawChunk(*binding);
            }
        }
    }
    // Stands outside the geometry branch, so the matrices come back even when nothing was built.
    saved.restore();
}

namespace {

// The base class's record has to exist before a derived one names it, so it is added here if it is
// still missing. The texture element's registration does the same.
void registerScreenTextElementClass() {
    if (findClassRecord(ScreenGuiElement::kClassId) == nullptr) {
        registerScreenGuiElementClass();
    }
    addClassRecord(ScreenTextElement::kClassId, ScreenGuiElement::kClassId, ScreenTextElement::kClassName,
                   static_cast<int32_t>(sizeof(ScreenTextElement)), &ScreenTextElement::create, false);
}

void registerScreenTextureElementClass() {
    if (findClassRecord(ScreenGuiElement::kClassId) == nullptr) {
        registerScreenGuiElementClass();
    }
    addClassRecord(ScreenTextureElement::kClassId, ScreenGuiElement::kClassId,
                   ScreenTextureElement::kClassName, static_cast<int32_t>(sizeof(ScreenTextureElement)),
                   &ScreenTextureElement::create, false);
}

} // namespace

// The base module's callbacks are registered first, since both elements derive from its class.
void registerScreenElementCallbacks() {
    registerScreenGuiCallbacks();
    registerClassCallbacks(ScreenTextElement::kClassId, registerScreenTextElementClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(ScreenTextureElement::kClassId, registerScreenTextureElementClass, nullptr,
                           nullptr, nullptr);
}

} // namespace vireo
