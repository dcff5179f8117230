#pragma once
// UiAnchoredRect: the transform of user-interface elements. Besides the local position, rotation and scale
// of a Transform it keeps a rectangle in its local plane that follows the parent rectangle through two
// anchor points given as fractions of the parent rectangle; the local x and y are derived from the
// rectangle and kept in step with it. Changes travel downward: a changed rectangle recomputes the
// children's rectangles and tells each affected entity through kUiRectChangedMessage.

#include "math/Rect.h"
#include "math/Vector.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"

namespace vireo {

// The default anchor (both anchors and the pivot) and the default size of a new rectangle.
inline constexpr float kUiDefaultAnchor = 0.5f;
inline constexpr float kUiDefaultSize = 100.0f;
// The offset that reset gives and the anchors a fitted root canvas takes: the origin.
inline constexpr Vector2 kUiFitAnchor{0.0f, 0.0f};

// computeRect's result bits.
inline constexpr int32_t kUiRectPositionMoved = 0x1;
inline constexpr int32_t kUiRectChanged = 0x2;
// The transform-change bit that marks the notifications the rectangle sends itself (with the position).
inline constexpr uint32_t kTransformChangedByRect = 0x40;

// Sent to an element's entity when its rectangle changed (no argument).
extern MessageIdentifier kUiRectChangedMessage;
// Broadcast down a branch by notifyKind(2) (no argument); only components that take every message hear it.
extern MessageIdentifier kUiRectBroadcastMessage;

class UiAnchoredRect : public Transform {
public:
    static constexpr int32_t kClassId = 224;
    static constexpr char kClassName[] = "UiAnchoredRect";

    UiAnchoredRect(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    // Transform's reset, then the default anchors, pivot and size and the offset kUiFitAnchor.
    void reset() override;
    // Transform's awake, the rectangle computed (and announced when it changed), then notifyScripts.
    void awake(int32_t mode) override;
    // A rectangle always listens to its own transform changes.
    void onEntityFlagsChanged(uint32_t combinedFlags) override;
    void enableChangeMessages() { ownerListensForChanges = 1; }

    // The cached rectangle, relative to the pivot; recomputed first while it reads as all zero.
    Rect getRect();
    // Recomputes the rectangle and the local position: kUiRectPositionMoved | kUiRectChanged.
    int32_t computeRect();
    // computeRect; a changed rectangle recomputes the children and is announced to the entity.
    int32_t updateAndNotify();
    // The rectangle in the parent's space from the anchors, offset, extra size and pivot; no side effects.
    Rect computeParentRelativeRect();
    // The local position the rectangle r puts the pivot at (z unchanged).
    Vector3 computeLocalPosition(const Rect& r) const;
    // getRect and the world position, taken before a re-parenting.
    void getRectAndWorldPosition(Rect& rect, Vector3& worldPosition);
    // After a re-parenting that keeps the world place: extra size and offset keep the size and position.
    void keepWorldPlacement(const Rect& oldRect, const Vector3& oldWorldPosition);
    // Recomputes the rectangles below t in child order; a child whose rectangle stayed stops its branch.
    static void propagateToChildren(Transform& t);

    // Setters ignore values approximately equal to the stored ones. The anchors and the offset notify
    // through updateAndNotify; the extra size and pivot only when the rectangle changed.
    void setAnchorLow(Vector2 value);
    void setAnchorHigh(Vector2 value);
    void setOffset(Vector2 value);
    void setExtraSize(Vector2 value);
    void setPivot(Vector2 value);
    Vector2 getAnchorLow() const { return anchorLow; }
    Vector2 getAnchorHigh() const { return anchorHigh; }
    Vector2 getOffset() const { return offset; }
    Vector2 getExtraSize() const { return extraSize; }
    Vector2 getPivot() const { return pivot; }

    // The size of the entity's sprite (pixels over pixels-per-unit) and a pivot at the sprite's origin;
    // (1, 1) without a sprite; nothing without a sprite component.
    void fitToSprite();
    // The kTransformChangedMessage handler: a parent change recomputes; a move made by somebody else is
    // absorbed by the offset.
    void onTransformChanged(uint32_t flags);
    // Kind 2 broadcasts kUiRectBroadcastMessage down the branch; every kind then tells the scripts.
    void notifyKind(int32_t kind);
    // Calls the script-side rectangle hook (installed by the bindings) with this rectangle.
    void notifyScripts();

    // Compatibility with the entity repair: a moved local position becomes the offset.
    void setAnchoredPosition(const Vector2& position) { setOffset(position); }
    Vector2 getAnchoredPosition() const { return offset; }
    void notifyRectChanged();
    void onLocalPositionMoved(const Vector3& position) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Rect cachedRect;
    Vector2 anchorLow;
    Vector2 anchorHigh;
    Vector2 offset;
    Vector2 extraSize;
    Vector2 pivot;

protected:
    void onBeforeReparent(const Vector3& worldPosition) override;
    void onAfterReparent() override;

private:
    // After a setter: a changed rectangle recomputes the children and tells the entity.
    void announceIfChanged(int32_t flags);
    Rect m_rectBeforeReparent{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_worldPositionBeforeReparent{0.0f, 0.0f, 0.0f};
};

// The hook that notifyScripts calls (installed by the script bindings; nothing while unset).
using UiRectScriptHook = void (*)(UiAnchoredRect* rect);
void setUiRectScriptHook(UiRectScriptHook hook);

// The class's stored name of the offset field under its older name (found by the converting read).
inline constexpr char kUiOffsetOldFieldName[] = "anchoredPosition";

Object* createUiAnchoredRectObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 224 (Transform first when missing).
void registerUiAnchoredRectClass();
// The init step of class 224: the older offset name and the kTransformChangedMessage handler.
void initializeUiAnchoredRectClass();

} // namespace vireo
