// The UI canvas classes as scripts reach them: the anchored rectangle's values, the canvas's
// settings, the group's alpha and flags, the geometry renderer's colour, mask, material, vertices and
// indices, and the static hit test, pixel snapping and the UI's two materials. Receivers that are null or
// dead raise the null-reference error; other object arguments that do not resolve count as null.
// Vectors, rectangles and colours come by reference and go out through out-parameters.

#include "core/containers/String.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture.h"
#include "math/Color.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "render/Camera.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiGroup.h"
#include "ui/canvas/UiModule.h"
#include "ui/canvas/UiPixelSnapping.h"
#include "world/Transform.h"

#include <algorithm>
#include <cstdint>

namespace vireo {

namespace {

// ---- the anchored rectangle (class 224) ----

UiAnchoredRect* uiRectSelf(ManagedObject* self) {
    return resolveBindingReceiver<UiAnchoredRect>(self);
}

void uiRectBindingRect(ManagedObject* self, Rect* out) {
    *out = uiRectSelf(self)->getRect();
}

template <Vector2 (UiAnchoredRect::*Get)() const> void uiRectBindingRead(ManagedObject* self, Vector2* out) {
    *out = (uiRectSelf(self)->*Get)();
}

template <void (UiAnchoredRect::*Set)(Vector2)>
void uiRectBindingWrite(ManagedObject* self, const Vector2* value) {
    (uiRectSelf(self)->*Set)(*value);
}

ManagedObject* uiRectBindingEmptyObject(ManagedObject* self) {
    uiRectSelf(self);
    return nullptr;
}

void uiRectBindingSetEmptyObject(ManagedObject* self, ManagedObject* object) {
    uiRectSelf(self);
    (void)resolveBindingArgument(object, kObjectClassId);
}

int32_t uiRectBindingEmptyValue(ManagedObject* self) {
    uiRectSelf(self);
    return 0;
}

void uiRectBindingSetEmptyValue(ManagedObject* self, int32_t value) {
    uiRectSelf(self);
    (void)value;
}

// ---- the canvas (class 223) ----

UiCanvas* uiCanvasSelf(ManagedObject* self) {
    return resolveBindingReceiver<UiCanvas>(self);
}

int32_t uiCanvasBindingSpaceMode(ManagedObject* self) {
    return static_cast<int32_t>(uiCanvasSelf(self)->getEffectiveSpaceMode());
}

void uiCanvasBindingSetSpaceMode(ManagedObject* self, int32_t mode) {
    uiCanvasSelf(self)->setSpaceMode(mode);
}

uint8_t uiCanvasBindingIsRoot(ManagedObject* self) {
    return bindingBoolResult(uiCanvasSelf(self)->parentCanvas == nullptr);
}

ManagedObject* uiCanvasBindingCamera(ManagedObject* self) {
    return bindingWrapperResult(uiCanvasSelf(self)->getRootCamera());
}

void uiCanvasBindingSetCamera(ManagedObject* self, ManagedObject* cameraObject) {
    UiCanvas* canvas = uiCanvasSelf(self);
    canvas->setCamera(resolveBindingArgument<Camera>(cameraObject));
}

void uiCanvasBindingPixelRect(ManagedObject* self, Rect* out) {
    *out = uiCanvasSelf(self)->getPixelRect();
}

float uiCanvasBindingScaleFactor(ManagedObject* self) {
    return uiCanvasSelf(self)->getRootScaleFactor();
}

void uiCanvasBindingSetScaleFactor(ManagedObject* self, float value) {
    uiCanvasSelf(self)->setScaleFactor(value);
}

float uiCanvasBindingReferenceValue(ManagedObject* self) {
    return uiCanvasSelf(self)->getRootReferenceValue();
}

void uiCanvasBindingSetReferenceValue(ManagedObject* self, float value) {
    uiCanvasSelf(self)->setReferenceValue(value);
}

uint8_t uiCanvasBindingOwnSnap(ManagedObject* self) {
    return bindingBoolResult(uiCanvasSelf(self)->ownSnapSetting != 0);
}

void uiCanvasBindingSetOwnSnap(ManagedObject* self, uint32_t value) {
    uiCanvasSelf(self)->setOwnSnapSetting(bindingBoolArgument(value));
}

uint8_t uiCanvasBindingSnap(ManagedObject* self) {
    return bindingBoolResult(uiCanvasSelf(self)->getEffectiveSnap());
}

void uiCanvasBindingSetSnap(ManagedObject* self, uint32_t value) {
    uiCanvasSelf(self)->setSnapToPixels(bindingBoolArgument(value));
}

float uiCanvasBindingCameraDistance(ManagedObject* self) {
    return uiCanvasSelf(self)->cameraDistance;
}

void uiCanvasBindingSetCameraDistance(ManagedObject* self, float value) {
    uiCanvasSelf(self)->setCameraDistance(value);
}

int32_t uiCanvasBindingListIndex(ManagedObject* self) {
    UiCanvas* canvas = uiCanvasSelf(self);
    UiCanvasManager* manager = getUiCanvasManager();
    return manager != nullptr ? manager->indexOfCanvas(canvas) : -1;
}

uint8_t uiCanvasBindingOwnOrdering(ManagedObject* self) {
    return bindingBoolResult(uiCanvasSelf(self)->ownOrdering != 0);
}

void uiCanvasBindingSetOwnOrdering(ManagedObject* self, uint32_t value) {
    uiCanvasSelf(self)->setOwnOrdering(bindingBoolArgument(value));
}

int32_t uiCanvasBindingDrawOrder(ManagedObject* self) {
    return static_cast<int32_t>(uiCanvasSelf(self)->drawOrder);
}

void uiCanvasBindingSetDrawOrder(ManagedObject* self, int32_t value) {
    uiCanvasSelf(self)->setDrawOrder(static_cast<int16_t>(value));
}

int32_t uiCanvasBindingLayerId(ManagedObject* self) {
    return uiCanvasSelf(self)->layerId;
}

void uiCanvasBindingSetLayerId(ManagedObject* self, int32_t value) {
    uiCanvasSelf(self)->setLayerId(value);
}

int32_t uiCanvasBindingLayerRank(ManagedObject* self) {
    return static_cast<int32_t>(uiCanvasSelf(self)->layerRank);
}

ManagedString* uiCanvasBindingLayerName(ManagedObject* self) {
    const String name = uiCanvasSelf(self)->getLayerName();
    return newManagedStringUtf8(name.c_str(), static_cast<uint32_t>(name.size()));
}

void uiCanvasBindingSetLayerName(ManagedObject* self, ManagedString* name) {
    UiCanvas* canvas = uiCanvasSelf(self);
    String text;
    managedStringToString(text, name);
    canvas->setLayerName(text.c_str());
}

// ---- the group (class 225) ----

UiGroup* uiGroupSelf(ManagedObject* self) {
    return resolveBindingReceiver<UiGroup>(self);
}

float uiGroupBindingAlpha(ManagedObject* self) {
    return uiGroupSelf(self)->getAlpha();
}

void uiGroupBindingSetAlpha(ManagedObject* self, float value) {
    uiGroupSelf(self)->setAlpha(value);
}

template <bool (UiGroup::*Get)() const> uint8_t uiGroupBindingFlag(ManagedObject* self) {
    return bindingBoolResult((uiGroupSelf(self)->*Get)());
}

template <void (UiGroup::*Set)(bool)> void uiGroupBindingSetFlag(ManagedObject* self, uint32_t value) {
    (uiGroupSelf(self)->*Set)(bindingBoolArgument(value));
}

// ---- the geometry renderer (class 222) ----

UiGeometryRenderer* uiRendererSelf(ManagedObject* self) {
    return resolveBindingReceiver<UiGeometryRenderer>(self);
}

void uiRendererBindingSetColor(ManagedObject* self, const ColorRGBA* value) {
    uiRendererSelf(self)->setColor(*value);
}

void uiRendererBindingColor(ManagedObject* self, ColorRGBA* out) {
    *out = uiRendererSelf(self)->getColor();
}

float uiRendererBindingAlpha(ManagedObject* self) {
    return uiRendererSelf(self)->getColor().a;
}

void uiRendererBindingSetAlpha(ManagedObject* self, float value) {
    UiGeometryRenderer* renderer = uiRendererSelf(self);
    ColorRGBA color = renderer->getColor();
    color.a = value;
    renderer->setColor(color);
}

uint8_t uiRendererBindingIsMask(ManagedObject* self) {
    return bindingBoolResult(uiRendererSelf(self)->isMask != 0);
}

void uiRendererBindingSetIsMask(ManagedObject* self, uint32_t value) {
    uiRendererSelf(self)->setIsMask(bindingBoolArgument(value));
}

void uiRendererBindingSetMaterial(ManagedObject* self, ManagedObject* material, ManagedObject* texture) {
    UiGeometryRenderer* renderer = uiRendererSelf(self);
    renderer->setMaterial(resolveBindingArgument<Material>(material),
                          resolveBindingArgument<Texture>(texture));
}

ManagedObject* uiRendererBindingMaterial(ManagedObject* self) {
    return bindingWrapperResult(uiRendererSelf(self)->getMaterial());
}

// The count is cut to the array's length; a null array or a negative count sets no vertices.
void uiRendererBindingSetVertices(ManagedObject* self, ManagedArray* vertices, int32_t count) {
    UiGeometryRenderer* renderer = uiRendererSelf(self);
    if (vertices == nullptr || count <= 0) {
        renderer->setVertices(nullptr, 0);
        return;
    }
    const int32_t length = static_cast<int32_t>(std::min<uint32_t>(managedArrayLength(vertices), INT32_MAX));
    const int32_t n = std::min(count, length);
    const auto* first =
        n > 0 ? reinterpret_cast<const UiVertex*>(managedArrayElementAddress(vertices, 0, sizeof(UiVertex)))
              : nullptr;
    renderer->setVertices(first, n);
}

void uiRendererBindingClear(ManagedObject* self) {
    uiRendererSelf(self)->clear();
}

int32_t uiRendererBindingEntryIndex(ManagedObject* self) {
    return uiRendererSelf(self)->getEntryIndex();
}

int32_t uiRendererBindingDrawIndex(ManagedObject* self) {
    return uiRendererSelf(self)->getDrawIndex();
}

// ---- static calls ----

uint8_t uiBindingContainsScreenPoint(ManagedObject* rect, const Vector2* point, ManagedObject* cameraObject) {
    return bindingBoolResult(rectContainsScreenPoint(*point, resolveBindingArgument<UiAnchoredRect>(rect),
                                                     resolveBindingArgument<Camera>(cameraObject)));
}

void uiBindingSnapPoint(const Vector2* point, ManagedObject* element, ManagedObject* canvas, Vector2* out) {
    *out = snapPointToPixels(*point, resolveBindingArgument<Transform>(element),
                             resolveBindingArgument<UiCanvas>(canvas));
}

void uiBindingSnapRect(ManagedObject* rect, ManagedObject* canvas, Rect* out) {
    *out = snapRectToPixels(resolveBindingArgument<UiAnchoredRect>(rect),
                            resolveBindingArgument<UiCanvas>(canvas));
}

ManagedObject* uiBindingDefaultMaterial() {
    return bindingWrapperResult(getUiDefaultMaterial());
}

ManagedObject* uiBindingAlternateMaterial() {
    return bindingWrapperResult(getUiAlternateMaterial());
}

// Variadic: a template's argument list holds commas.
#define VIREO_UI_BINDING(name, ...)                                                                          \
    { "VireoEngine." name, reinterpret_cast<const void*>(&__VA_ARGS__) }

const BindingEntry kUiRectBindingRows[] = {
    VIREO_UI_BINDING("UiAnchoredRect::ReadRectByRef", uiRectBindingRect),
    VIREO_UI_BINDING("UiAnchoredRect::ReadAnchorLowByRef", uiRectBindingRead<&UiAnchoredRect::getAnchorLow>),
    VIREO_UI_BINDING("UiAnchoredRect::ReadAnchorHighByRef",
                     uiRectBindingRead<&UiAnchoredRect::getAnchorHigh>),
    VIREO_UI_BINDING("UiAnchoredRect::ReadOffsetByRef", uiRectBindingRead<&UiAnchoredRect::getOffset>),
    VIREO_UI_BINDING("UiAnchoredRect::ReadExtraSizeByRef", uiRectBindingRead<&UiAnchoredRect::getExtraSize>),
    VIREO_UI_BINDING("UiAnchoredRect::ReadPivotByRef", uiRectBindingRead<&UiAnchoredRect::getPivot>),
    VIREO_UI_BINDING("UiAnchoredRect::WriteAnchorLowByRef",
                     uiRectBindingWrite<&UiAnchoredRect::setAnchorLow>),
    VIREO_UI_BINDING("UiAnchoredRect::WriteAnchorHighByRef",
                     uiRectBindingWrite<&UiAnchoredRect::setAnchorHigh>),
    VIREO_UI_BINDING("UiAnchoredRect::WriteOffsetByRef", uiRectBindingWrite<&UiAnchoredRect::setOffset>),
    VIREO_UI_BINDING("UiAnchoredRect::WriteExtraSizeByRef",
                     uiRectBindingWrite<&UiAnchoredRect::setExtraSize>),
    VIREO_UI_BINDING("UiAnchoredRect::WritePivotByRef", uiRectBindingWrite<&UiAnchoredRect::setPivot>),
    VIREO_UI_BINDING("UiAnchoredRect::get_DrivenBy", uiRectBindingEmptyObject),
    VIREO_UI_BINDING("UiAnchoredRect::set_DrivenBy", uiRectBindingSetEmptyObject),
    VIREO_UI_BINDING("UiAnchoredRect::get_DrivenProperties", uiRectBindingEmptyValue),
    VIREO_UI_BINDING("UiAnchoredRect::set_DrivenProperties", uiRectBindingSetEmptyValue),
    VIREO_UI_BINDING("UiUtility::ContainsScreenPointByRef", uiBindingContainsScreenPoint),
    VIREO_UI_BINDING("UiUtility::SnapPointByRef", uiBindingSnapPoint),
    VIREO_UI_BINDING("UiUtility::SnapRectByRef", uiBindingSnapRect),
};

const BindingEntry kUiCanvasBindingRows[] = {
    VIREO_UI_BINDING("UiCanvas::get_SpaceMode", uiCanvasBindingSpaceMode),
    VIREO_UI_BINDING("UiCanvas::set_SpaceMode", uiCanvasBindingSetSpaceMode),
    VIREO_UI_BINDING("UiCanvas::get_IsRoot", uiCanvasBindingIsRoot),
    VIREO_UI_BINDING("UiCanvas::get_RenderCamera", uiCanvasBindingCamera),
    VIREO_UI_BINDING("UiCanvas::set_RenderCamera", uiCanvasBindingSetCamera),
    VIREO_UI_BINDING("UiCanvas::ReadPixelRectByRef", uiCanvasBindingPixelRect),
    VIREO_UI_BINDING("UiCanvas::get_ScaleFactor", uiCanvasBindingScaleFactor),
    VIREO_UI_BINDING("UiCanvas::set_ScaleFactor", uiCanvasBindingSetScaleFactor),
    VIREO_UI_BINDING("UiCanvas::get_ReferenceValue", uiCanvasBindingReferenceValue),
    VIREO_UI_BINDING("UiCanvas::set_ReferenceValue", uiCanvasBindingSetReferenceValue),
    VIREO_UI_BINDING("UiCanvas::get_OverrideSnap", uiCanvasBindingOwnSnap),
    VIREO_UI_BINDING("UiCanvas::set_OverrideSnap", uiCanvasBindingSetOwnSnap),
    VIREO_UI_BINDING("UiCanvas::get_SnapToPixels", uiCanvasBindingSnap),
    VIREO_UI_BINDING("UiCanvas::set_SnapToPixels", uiCanvasBindingSetSnap),
    VIREO_UI_BINDING("UiCanvas::get_CameraDistance", uiCanvasBindingCameraDistance),
    VIREO_UI_BINDING("UiCanvas::set_CameraDistance", uiCanvasBindingSetCameraDistance),
    VIREO_UI_BINDING("UiCanvas::get_ListIndex", uiCanvasBindingListIndex),
    VIREO_UI_BINDING("UiCanvas::get_OverrideOrdering", uiCanvasBindingOwnOrdering),
    VIREO_UI_BINDING("UiCanvas::set_OverrideOrdering", uiCanvasBindingSetOwnOrdering),
    VIREO_UI_BINDING("UiCanvas::get_DrawOrder", uiCanvasBindingDrawOrder),
    VIREO_UI_BINDING("UiCanvas::set_DrawOrder", uiCanvasBindingSetDrawOrder),
    VIREO_UI_BINDING("UiCanvas::get_LayerId", uiCanvasBindingLayerId),
    VIREO_UI_BINDING("UiCanvas::set_LayerId", uiCanvasBindingSetLayerId),
    VIREO_UI_BINDING("UiCanvas::get_LayerRank", uiCanvasBindingLayerRank),
    VIREO_UI_BINDING("UiCanvas::get_LayerName", uiCanvasBindingLayerName),
    VIREO_UI_BINDING("UiCanvas::set_LayerName", uiCanvasBindingSetLayerName),
    VIREO_UI_BINDING("UiCanvas::GetDefaultMaterial", uiBindingDefaultMaterial),
    VIREO_UI_BINDING("UiCanvas::GetAlternateMaterial", uiBindingAlternateMaterial),
};

const BindingEntry kUiGroupBindingRows[] = {
    VIREO_UI_BINDING("UiGroup::get_Alpha", uiGroupBindingAlpha),
    VIREO_UI_BINDING("UiGroup::set_Alpha", uiGroupBindingSetAlpha),
    VIREO_UI_BINDING("UiGroup::get_Interactable", uiGroupBindingFlag<&UiGroup::getScriptFlagA>),
    VIREO_UI_BINDING("UiGroup::set_Interactable", uiGroupBindingSetFlag<&UiGroup::setScriptFlagA>),
    VIREO_UI_BINDING("UiGroup::get_BlocksRaycasts", uiGroupBindingFlag<&UiGroup::getScriptFlagB>),
    VIREO_UI_BINDING("UiGroup::set_BlocksRaycasts", uiGroupBindingSetFlag<&UiGroup::setScriptFlagB>),
    VIREO_UI_BINDING("UiGroup::get_IgnoreParentGroups", uiGroupBindingFlag<&UiGroup::getIgnoreParentGroups>),
    VIREO_UI_BINDING("UiGroup::set_IgnoreParentGroups",
                     uiGroupBindingSetFlag<&UiGroup::setIgnoreParentGroups>),
};

const BindingEntry kUiRendererBindingRows[] = {
    VIREO_UI_BINDING("UiGeometryRenderer::WriteColorByRef", uiRendererBindingSetColor),
    VIREO_UI_BINDING("UiGeometryRenderer::ReadColorByRef", uiRendererBindingColor),
    VIREO_UI_BINDING("UiGeometryRenderer::get_Alpha", uiRendererBindingAlpha),
    VIREO_UI_BINDING("UiGeometryRenderer::set_Alpha", uiRendererBindingSetAlpha),
    VIREO_UI_BINDING("UiGeometryRenderer::get_IsMask", uiRendererBindingIsMask),
    VIREO_UI_BINDING("UiGeometryRenderer::set_IsMask", uiRendererBindingSetIsMask),
    VIREO_UI_BINDING("UiGeometryRenderer::SetMaterial", uiRendererBindingSetMaterial),
    VIREO_UI_BINDING("UiGeometryRenderer::GetMaterial", uiRendererBindingMaterial),
    VIREO_UI_BINDING("UiGeometryRenderer::SetVertices", uiRendererBindingSetVertices),
    VIREO_UI_BINDING("UiGeometryRenderer::Clear", uiRendererBindingClear),
    VIREO_UI_BINDING("UiGeometryRenderer::get_EntryIndex", uiRendererBindingEntryIndex),
    VIREO_UI_BINDING("UiGeometryRenderer::get_DrawIndex", uiRendererBindingDrawIndex),
};

#undef VIREO_UI_BINDING

} // namespace

void registerUiBindings() {
    registerBindingRows<kUiRectBindingRows>();
    registerBindingRows<kUiCanvasBindingRows>();
    registerBindingRows<kUiGroupBindingRows>();
    registerBindingRows<kUiRendererBindingRows>();
}

} // namespace vireo
