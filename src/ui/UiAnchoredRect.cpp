#include "ui/UiAnchoredRect.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/entities/Entity.h"

namespace vireo {

MessageIdentifier kUiRectChangedMessage("uiRectChanged");

namespace {
constexpr char kUiAnchorLowFieldName[] = "anchorLow";
constexpr char kUiAnchorHighFieldName[] = "anchorHigh";
constexpr char kUiOffsetFieldName[] = "offset";
constexpr char kUiExtraSizeFieldName[] = "extraSize";
constexpr char kUiPivotFieldName[] = "pivot";
} // namespace

UiAnchoredRect::UiAnchoredRect(MemoryLabel label, ObjectCreationMode mode)
    : Transform(label, mode), cachedRect{0.0f, 0.0f, 0.0f, 0.0f}, anchorLow{kUiDefaultAnchor,
                                                                            kUiDefaultAnchor},
      anchorHigh{kUiDefaultAnchor, kUiDefaultAnchor}, offset{0.0f, 0.0f},
      extraSize{kUiDefaultSize, kUiDefaultSize}, pivot{kUiDefaultAnchor, kUiDefaultAnchor} {}

void UiAnchoredRect::reset() {
    Transform::reset();
    anchorLow = {kUiDefaultAnchor, kUiDefaultAnchor};
    anchorHigh = {kUiDefaultAnchor, kUiDefaultAnchor};
    pivot = {kUiDefaultAnchor, kUiDefaultAnchor};
    offset = {0.0f, 0.0f};
    extraSize = {kUiDefaultSize, kUiDefaultSize};
    cachedRect = {0.0f, 0.0f, 0.0f, 0.0f};
}

void UiAnchoredRect::setAnchoredPosition(const Vector2& position) {
    if (approximatelyEqualRelative(position.x, offset.x) &&
        approximatelyEqualRelative(position.y, offset.y)) {
        return;
    }
    offset = position;
    notifyRectChanged();
}

void UiAnchoredRect::onLocalPositionMoved(const Vector3& position) {
    setAnchoredPosition({position.x, position.y});
}

void UiAnchoredRect::notifyRectChanged() {
    MessageData data;
    sendMessage(kUiRectChangedMessage, &data);
}

template <typename Kind> void UiAnchoredRect::transfer(Kind& kind) {
    Transform::transfer(kind);
    transferValueField(kind, anchorLow, kUiAnchorLowFieldName);
    transferValueField(kind, anchorHigh, kUiAnchorHighFieldName);
    transferValueField(kind, offset, kUiOffsetFieldName);
    transferValueField(kind, extraSize, kUiExtraSizeFieldName);
    transferValueField(kind, pivot, kUiPivotFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(UiAnchoredRect, UiAnchoredRect::kClassName);

Object* createUiAnchoredRectObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(UiAnchoredRect, label, label, mode);
}

void registerUiAnchoredRectClass() {
    if (findClassRecord(Transform::kClassId) == nullptr) {
        registerTransformClass();
    }
    addClassRecord(UiAnchoredRect::kClassId, Transform::kClassId, UiAnchoredRect::kClassName,
                   static_cast<int32_t>(sizeof(UiAnchoredRect)), createUiAnchoredRectObject, false);
}

} // namespace vireo
