/*
 * Keeps a user-interface rectangle and its transform's local position in step. Setters, awake,
 * parent changes and re-parenting end in computeRect, which derives both from the anchors, offset,
 * extra size, pivot and parent rectangle; its result bits then decide whether children are
 * recomputed and the entity is told. Moves made from outside go the other way, through
 * onTransformChanged into the offset. cachedRect is relative to the pivot, which is the local
 * origin, so children can use it directly as a rectangle in their parent's space.
 */
#include "ui/UiAnchoredRect.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/textures/Sprite.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ValueTypeTransfers.h"
#include "ui/SpriteComponent.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

MessageIdentifier kUiRectChangedMessage("uiRectChanged");
MessageIdentifier kUiRectBroadcastMessage("uiRectBroadcast");

namespace {
constexpr char kUiAnchorLowFieldName[] = "anchorLow";
constexpr char kUiAnchorHighFieldName[] = "anchorHigh";
constexpr char kUiOffsetFieldName[] = "offset";
constexpr char kUiExtraSizeFieldName[] = "extraSize";
constexpr char kUiPivotFieldName[] = "pivot";
// The extra size of a rectangle fitted to a sprite component that has no sprite.
constexpr Vector2 kUiEmptySpriteSize{1.0f, 1.0f};

UiRectScriptHook g_uiRectScriptHook = nullptr;

bool uiRectNearlyEqual(const Vector2& a, const Vector2& b) {
    return approximatelyEqualRelative(a.x, b.x) && approximatelyEqualRelative(a.y, b.y);
}

// All zero is the mark of a cache not yet filled. A rectangle that really is all zero is just
// recomputed at each getRect.
bool uiRectIsAllZero(const Rect& r) {
    return r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f;
}

// The parent rectangle: the parent's when it is a rectangle, else all zero.
Rect uiRectParentRect(UiAnchoredRect& rect) {
    Transform* parent = rect.getParent();
    if (parent != nullptr && isDerivedFrom(parent->getClassId(), UiAnchoredRect::kClassId)) {
        return static_cast<UiAnchoredRect*>(parent)->getRect();
    }
    return Rect{0.0f, 0.0f, 0.0f, 0.0f};
}

int uiRectTransformChangedHandler(Object* component, int, MessageData* data) {
    static_cast<UiAnchoredRect*>(component)->onTransformChanged(static_cast<uint32_t>(data->getInt()));
    return 1;
}

} // namespace

void setUiRectScriptHook(UiRectScriptHook hook) {
    g_uiRectScriptHook = hook;
}

UiAnchoredRect::UiAnchoredRect(MemoryLabel label, ObjectCreationMode mode)
    : Transform(label, mode), cachedRect{0.0f, 0.0f, 0.0f, 0.0f}, anchorLow{kUiDefaultAnchor,
                                                                            kUiDefaultAnchor},
      anchorHigh{kUiDefaultAnchor, kUiDefaultAnchor}, offset{0.0f, 0.0f},
      extraSize{kUiDefaultSize, kUiDefaultSize}, pivot{kUiDefaultAnchor, kUiDefaultAnchor} {
    enableChangeMessages();
}

void UiAnchoredRect::reset() {
    Transform::reset();
    anchorLow = {kUiDefaultAnchor, kUiDefaultAnchor};
    anchorHigh = {kUiDefaultAnchor, kUiDefaultAnchor};
    pivot = {kUiDefaultAnchor, kUiDefaultAnchor};
    offset = kUiFitAnchor;
    extraSize = {kUiDefaultSize, kUiDefaultSize};
    // Emptied so that the next getRect computes from the defaults just set.
    cachedRect = {0.0f, 0.0f, 0.0f, 0.0f};
}

// Sets the listening flag again whatever the new flags are, since onTransformChanged depends on
// those messages.
void UiAnchoredRect::onEntityFlagsChanged(uint32_t combinedFlags) {
    (void)combinedFlags;
    enableChangeMessages();
}

void UiAnchoredRect::awake(int32_t mode) {
    Transform::awake(mode);
    // Comes after the base awake and before the script hook, so scripts see a computed rectangle.
    announceIfChanged(computeRect());
    notifyScripts();
}

// ---- the rectangle ----

Rect UiAnchoredRect::getRect() {
    if (uiRectIsAllZero(cachedRect)) {
        computeRect();
    }
    return cachedRect;
}

// The anchors span a box in the parent, and the extra size is added to that span. For a parent
// rectangle (-100, -50, 200, 100), both anchors at 0.5, offset (10, 0), extra size 100 by 100 and
// pivot 0.5, the span is empty at (0, 0) and the result is (-40, -50, 100, 100). Anchors at 0 and
// 1 would instead give a width of 200 plus the extra size.
Rect UiAnchoredRect::computeParentRelativeRect() {
    const Rect p = uiRectParentRect(*this);
    const float loX = p.x + anchorLow.x * p.width;
    const float hiX = p.x + anchorHigh.x * p.width;
    const float loY = p.y + anchorLow.y * p.height;
    const float hiY = p.y + anchorHigh.y * p.height;
    return Rect{loX + offset.x - pivot.x * extraSize.x, loY + offset.y - pivot.y * extraSize.y,
                (hiX - loX) + extraSize.x, (hiY - loY) + extraSize.y};
}

// The pivot is a fraction of the rectangle: (-40, -50, 100, 100) with pivot 0.5 gives (10, 0). A
// change of offset therefore moves the position by the same amount, which onTransformChanged and
// keepWorldPlacement rely on.
Vector3 UiAnchoredRect::computeLocalPosition(const Rect& r) const {
    return Vector3{r.x + pivot.x * r.width, r.y + pivot.y * r.height, localPosition.z};
}

int32_t UiAnchoredRect::computeRect() {
    int32_t result = 0;
    const Rect r = computeParentRelativeRect();
    const Vector3 p = computeLocalPosition(r);
    // Exact comparisons: a NaN counts as different.
    if (!(p.x == localPosition.x) || !(p.y == localPosition.y)) {
        pendingChanges |= kTransformChangedPosition;
        localPosition = p;
        // The position is stored before the message goes out, and the ByRect bit makes
        // onTransformChanged ignore it. Without that bit the rectangle would take its own move for
        // an outside one.
        sendTransformChanged(kTransformChangedPosition | kTransformChangedByRect);
        result |= kUiRectPositionMoved;
    }
    // Taken relative to the pivot, so (-40, -50, 100, 100) at position (10, 0) is cached as (-50,
    // -50, 100, 100). A pure move leaves this the same, rounding aside, and the children, which
    // are placed in this space, need no recomputing.
    const Rect c{r.x - p.x, r.y - p.y, r.width, r.height};
    if (!(c.x == cachedRect.x) || !(c.y == cachedRect.y) || !(c.width == cachedRect.width) ||
        !(c.height == cachedRect.height)) {
        cachedRect = c;
        result |= kUiRectChanged;
    }
    return result;
}

void UiAnchoredRect::notifyRectChanged() {
    MessageData data;
    sendMessage(kUiRectChangedMessage, &data);
}

void UiAnchoredRect::announceIfChanged(int32_t flags) {
    if ((flags & kUiRectChanged) != 0) {
        // Children first, so the rectangles below are up to date when this entity hears of the
        // change.
        propagateToChildren(*this);
        notifyRectChanged();
    }
}

int32_t UiAnchoredRect::updateAndNotify() {
    const int32_t flags = computeRect();
    announceIfChanged(flags);
    return flags;
}

void UiAnchoredRect::propagateToChildren(Transform& t) {
    for (size_t i = 0; i < t.getChildCount(); ++i) {
        Transform* child = t.getChild(i);
        // A child that is not a rectangle ends its branch too: rectangles below it see a zero
        // parent rectangle and do not depend on this one.
        if (child == nullptr || !isDerivedFrom(child->getClassId(), kClassId)) {
            continue;
        }
        auto* rect = static_cast<UiAnchoredRect*>(child);
        if ((rect->computeRect() & kUiRectChanged) != 0) {
            propagateToChildren(*rect);
            rect->notifyRectChanged();
        }
    }
}

// ---- setters ----

void UiAnchoredRect::setAnchorLow(Vector2 value) {
    if (uiRectNearlyEqual(value, anchorLow)) {
        return;
    }
    anchorLow = value;
    updateAndNotify();
}

void UiAnchoredRect::setAnchorHigh(Vector2 value) {
    if (uiRectNearlyEqual(value, anchorHigh)) {
        return;
    }
    anchorHigh = value;
    updateAndNotify();
}

void UiAnchoredRect::setOffset(Vector2 value) {
    if (uiRectNearlyEqual(value, offset)) {
        return;
    }
    offset = value;
    updateAndNotify();
}

void UiAnchoredRect::setExtraSize(Vector2 value) {
    if (uiRectNearlyEqual(value, extraSize)) {
        return;
    }
    extraSize = value;
    announceIfChanged(computeRect());
}

void UiAnchoredRect::setPivot(Vector2 value) {
    // The pivot shifts the cached corner even when the size stays, so children usually have to
    // follow.
    if (uiRectNearlyEqual(value, pivot)) {
        return;
    }
    pivot = value;
    announceIfChanged(computeRect());
}

// ---- re-parenting and moves ----

void UiAnchoredRect::getRectAndWorldPosition(Rect& rect, Vector3& worldPosition) {
    rect = getRect();
    worldPosition = getWorldPosition();
}

// Must run while the old parent is still set; the two members carry the values to onAfterReparent.
void UiAnchoredRect::onBeforeReparent(const Vector3& worldPosition) {
    (void)worldPosition;
    getRectAndWorldPosition(m_rectBeforeReparent, m_worldPositionBeforeReparent);
}

void UiAnchoredRect::onAfterReparent() {
    keepWorldPlacement(m_rectBeforeReparent, m_worldPositionBeforeReparent);
}

// Size first, then position. If the width was 100 and the new parent's anchor span makes it 160,
// the extra size drops by 60 and the width is 100 again. Only then is the remaining world
// displacement measured and put into the offset.
void UiAnchoredRect::keepWorldPlacement(const Rect& oldRect, const Vector3& oldWorldPosition) {
    computeRect();
    extraSize.x += oldRect.width - cachedRect.width;
    extraSize.y += oldRect.height - cachedRect.height;
    computeRect();
    const Vector3 worldPosition = getWorldPosition();
    const Vector3 d{oldWorldPosition.x - worldPosition.x, oldWorldPosition.y - worldPosition.y,
                    oldWorldPosition.z - worldPosition.z};
    Transform* parentTransform = getParent();
    // The offset is measured along the parent's axes, so the world displacement is brought into
    // the parent's space.
    const Matrix4x4 m = parentTransform != nullptr ? parentTransform->getFullWorldToLocalMatrix()
                                                   : getFullWorldToLocalMatrix();
    // A direction: the 3x3 part only.
    const Vector3 local = m.multiplyVector3(d);
    offset.x += local.x;
    offset.y += local.y;
    announceIfChanged(computeRect());
}

// A parent change takes precedence over a position bit in the same message. Position changes that
// carry the rectangle's own bit or the sibling-order bit are ignored.
void UiAnchoredRect::onTransformChanged(uint32_t flags) {
    if ((flags & kTransformChangedParent) != 0) {
        announceIfChanged(computeRect());
        return;
    }
    if ((flags & kTransformChangedPosition) == 0 ||
        (flags & (kTransformChangedByRect | kTransformChangedSiblingOrder)) != 0) {
        return;
    }
    // Somebody else moved the transform: the offset absorbs the move.
    const Rect r = computeParentRelativeRect();
    // This is where the current offset would put the pivot. If that is 10 and the transform now
    // stands at 25, the offset grows by 15, and computeRect then arrives at 25 again.
    const float qx = pivot.x * r.width + r.x;
    const float qy = pivot.y * r.height + r.y;
    setOffset(Vector2{offset.x + (localPosition.x - qx), offset.y + (localPosition.y - qy)});
}

void UiAnchoredRect::onLocalPositionMoved(const Vector3& position) {
    setAnchoredPosition({position.x, position.y});
}

// ---- sprites and scripts ----

void UiAnchoredRect::fitToSprite() {
    Entity* entity = getEntity();
    auto* renderer =
        entity != nullptr
            ? static_cast<SpriteComponent*>(entity->findComponentByClassId(SpriteComponent::kClassId))
            : nullptr;
    if (renderer == nullptr) {
        return;
    }
    const Sprite* sprite = renderer->getSprite();
    if (sprite == nullptr) {
        setExtraSize(kUiEmptySpriteSize);
        return;
    }
    // A stored sprite may carry any pixels-per-unit: a size that is not a finite number is no size.
    const float ppu = sprite->pixelsPerUnit;
    Vector2 size{0.0f, 0.0f};
    if (ppu > 0.0f && std::isfinite(ppu)) {
        // A sprite of 256 by 128 pixels at 100 pixels per unit becomes 2.56 by 1.28.
        size = Vector2{sprite->rect.width / ppu, sprite->rect.height / ppu};
    }
    // The division can still overflow for a tiny pixels-per-unit, or the stored rectangle itself
    // may not be finite.
    if (!std::isfinite(size.x) || !std::isfinite(size.y)) {
        size = Vector2{0.0f, 0.0f};
    }
    setExtraSize(size);
    // The pivot below divides by both sides, so with an empty side it stays as it was.
    if (size.x == 0.0f || size.y == 0.0f) {
        return;
    }
    const CenterExtentBox b = computeSpriteBounds(*sprite, 0.0f, 0.0f);
    // Centre minus extent is the low corner as seen from the sprite's origin. A box from -0.64 to
    // 1.92 is 2.56 wide and gives a pivot of 0.25, which puts the local origin on the sprite's
    // origin.
    setPivot(Vector2{-(b.center.x - b.extent.x) / size.x, -(b.center.y - b.extent.y) / size.y});
}

void UiAnchoredRect::notifyKind(int32_t kind) {
    constexpr int32_t kUiNotifyBroadcastKind = 2;
    if (kind == kUiNotifyBroadcastKind) {
        MessageData data;
        sendMessageToHierarchy(kUiRectBroadcastMessage, &data);
    }
    notifyScripts();
}

void UiAnchoredRect::notifyScripts() {
    // One hook serves all rectangles, and setting it to null switches the calls off.
    if (g_uiRectScriptHook != nullptr) {
        g_uiRectScriptHook(this);
    }
}

// ---- stored form ----

template <typename Kind> void UiAnchoredRect::transfer(Kind& kind) {
    // The base fields come first in the stored form. The cached rectangle is not stored, as awake
    // derives it again.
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
    // The base class record has to exist before a class that names it as its parent.
    if (findClassRecord(Transform::kClassId) == nullptr) {
        registerTransformClass();
    }
    addClassRecord(UiAnchoredRect::kClassId, Transform::kClassId, UiAnchoredRect::kClassName,
                   static_cast<int32_t>(sizeof(UiAnchoredRect)), createUiAnchoredRectObject, false);
}

void initializeUiAnchoredRectClass() {
    // Data stored under the older name is read into the offset field.
    registerRenamedField(UiAnchoredRect::kClassName, kUiOffsetOldFieldName, kUiOffsetFieldName);
    registerMessageHandler(UiAnchoredRect::kClassId, kTransformChangedMessage, uiRectTransformChangedHandler,
                           kMessageParameterValueKindBase);
}

} // namespace vireo
