#pragma once
// UiAnchoredRect: the transform of user-interface elements. Besides the local position, rotation and scale
// of a Transform it keeps a rectangle that follows the parent rectangle through two anchor points. This is
// the part the scene needs today (its fields, stored form and the rectangle notification); the layout of
// rectangles grows with the user interface.

#include "math/Rect.h"
#include "math/Vector.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"

namespace vireo {

// The default anchor (both anchors and the pivot) and the default size of a new rectangle.
inline constexpr float kUiDefaultAnchor = 0.5f;
inline constexpr float kUiDefaultSize = 100.0f;

// Sent to an element's entity when its rectangle changed (no argument).
extern MessageIdentifier kUiRectChangedMessage;

class UiAnchoredRect : public Transform {
public:
    static constexpr int32_t kClassId = 224;
    static constexpr char kClassName[] = "UiAnchoredRect";

    UiAnchoredRect(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    void reset() override;

    // Stores the offset of the rectangle (the position it keeps relative to its anchors) unless both values
    // are approximately the stored ones, then tells the entity.
    void setAnchoredPosition(const Vector2& position);
    Vector2 getAnchoredPosition() const { return offset; }
    // The rectangle changed: the entity's components hear kUiRectChangedMessage.
    void notifyRectChanged();
    // A position the entity repair moved onto this rectangle becomes its offset.
    void onLocalPositionMoved(const Vector3& position) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Rect cachedRect;
    Vector2 anchorLow;
    Vector2 anchorHigh;
    Vector2 offset;
    Vector2 extraSize;
    Vector2 pivot;
};

Object* createUiAnchoredRectObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 224 (Transform first when missing).
void registerUiAnchoredRectClass();

} // namespace vireo
