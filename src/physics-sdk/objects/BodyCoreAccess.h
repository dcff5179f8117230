#pragma once
// The one-line operations the body core and the interaction manager use on shape cores and their element
// parts, the list iterators over their pointer arrays, the volume link records and a few small records.
// Each is listed once here so that callers name the operation rather than the member they read.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;

// ---- shape cores ----

// The low three bits of the shape's kind.
inline uint32_t shapeGeometryClass(const ShapeCore& shape) {
    return shape.getKind() & 0x7u;
}
inline uint32_t shapeKind(const ShapeCore& shape) {
    return shape.getKind();
}
// False for wheels and triangle meshes, whose pairs take their own paths.
inline bool shapeHasPlainKind(const ShapeCore& shape) {
    return shape.getKind() != static_cast<uint32_t>(kShapeWheel) &&
           shape.getKind() != static_cast<uint32_t>(kShapeTriangleMesh);
}
inline bool shapeIsReleased(const ShapeCore& shape) {
    return shape.removed != 0;
}
// Any of the bits.
inline bool shapeHasFlag(const ShapeCore& shape, uint32_t bits) {
    return (shape.shapeFlags & bits) != 0;
}
inline void shapeClearFlags(ShapeCore& shape, uint32_t bits) {
    shape.shapeFlags &= ~bits;
}
inline ActorCore* shapeOwner(const ShapeCore& shape) {
    return shape.element.owner;
}

// ---- elements: the interaction list of a shape's element part ----

inline PointerArray& elementInteractionList(ShapeElement& element) {
    return element.pairs;
}
inline uint32_t elementInteractionCount(const ShapeElement& element) {
    return element.pairs.size();
}
inline void* elementInteractionAt(const ShapeElement& element, uint16_t index) {
    return element.pairs.at(index);
}
// The last entry moves into the slot; nothing for a slot past the list.
void elementRemoveInteractionAt(ShapeElement& element, uint16_t index);

// ---- small records ----

// A slot of a pair in a list: no entries, no index.
struct PairSlot {
    uint32_t count = 0;
    int32_t index = -1;
};

// Tests of an object's type word: kinds 0 to 3 or 5, and kinds 0 to 2.
inline bool isTypeZeroToThreeOrFive(uint32_t type) {
    return type <= 3 || type == 5;
}
inline bool isTypeZeroToTwo(uint32_t type) {
    return type <= 2;
}

// A counted record: its decrement answers the new count.
struct CountedRecord {
    int32_t count = 0;
    int32_t decrement() { return --count; }
};

// Owns a growable array; its destruction resets it (frees the storage).
struct GrowableArrayHolder {
    GrowableArrayHolder() = default;
    ~GrowableArrayHolder() { array.reset(); }
    GrowableArrayHolder(const GrowableArrayHolder&) = delete;
    GrowableArrayHolder& operator=(const GrowableArrayHolder&) = delete;
    GrowableArray array;
};

// ---- iterators over arrays of pointers ----

// {current, end, first} over an array: forward from the first entry, or in reverse from the last (the
// positions kept as indices, so the reverse walk never points before the array).
class ElementIterator {
public:
    explicit ElementIterator(const PointerArray& list, bool reverse = false);
    // The next entry, or null past the end.
    void* next();

private:
    void** m_first;
    int64_t m_current;
    int64_t m_end;
    bool m_reverse;
};

// A body's per-kind lists share one array: the list of a kind starts at the position recorded for it and
// runs to the end of the array.
class BodyElementIterator {
public:
    BodyElementIterator(const PointerArray& list, uint32_t start);
    void* next();

private:
    ElementIterator m_entries;
    uint32_t m_skip;
};

// Three lists of shapes, visited in the order of kMultiListOrder, yielding each shape's owning actor; null
// after the third list.
inline constexpr uint32_t kMultiListOrder[3] = {0, 1, 2};

class MultiListElementIterator {
public:
    MultiListElementIterator(const PointerArray& first, const PointerArray& second,
                             const PointerArray& third);
    ActorCore* next();

private:
    const PointerArray* m_lists[3];
    uint32_t m_list = 0;
    uint32_t m_index = 0;
};

// ---- volume link records ----

// A link of a volume and the element it meets: a value, its data and its slots in the two lists it is in
// (-1 until listed). The two kinds differ only in their interface. The interaction manager's links hold
// their two ends there: the volume as the value, the shape or the second volume as the data.
class VolumeLink {
public:
    VolumeLink(void* linkValue, void* linkData) : value(linkValue), data(linkData) {}
    virtual ~VolumeLink() = default;
    VolumeLink(const VolumeLink&) = delete;
    VolumeLink& operator=(const VolumeLink&) = delete;
    virtual uint32_t linkKind() const = 0;
    // The deleting form: destroys the record and frees it through the SDK allocator.
    void destroy();

    void* value;
    void* data;
    int16_t slotA = -1;
    int16_t slotB = -1;
};

inline constexpr uint32_t kVolumeLinkKindA = 0;
inline constexpr uint32_t kVolumeLinkKindB = 1;

class VolumeLinkA final : public VolumeLink {
public:
    using VolumeLink::VolumeLink;
    uint32_t linkKind() const override { return kVolumeLinkKindA; }
};

class VolumeLinkB final : public VolumeLink {
public:
    using VolumeLink::VolumeLink;
    uint32_t linkKind() const override { return kVolumeLinkKindB; }
};

// A new link from the SDK allocator; null when memory fails.
VolumeLink* createVolumeLink(uint32_t kind, void* value, void* data);

} // namespace vireo::physicssdk
