/*
 * Holds the helpers for a shape's pair list, the list iterators and the volume links that are not
 * inline. Each iterator answers one pointer per call and null at the end, so a null entry in a
 * list would read as its end. A link made by createVolumeLink has to go back through destroy,
 * which pairs with the SDK allocation.
 */
#include "physics-sdk/objects/BodyCoreAccess.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// Memory tag of the volume links.
constexpr int32_t kPhysicsTagVolumeLink = 87;

} // namespace

void elementRemoveInteractionAt(ShapeElement& element, uint16_t index) {
    PointerArray& list = element.pairs;
    if (index >= list.size()) {
        return;
    }
    // Filling the gap from the end avoids shifting but changes the order: removing index 1 of {a,
    // b, c, d} leaves {a, d, c}.
    list.begin()[index] = list.at(list.size() - 1);
    list.popBack();
}

// An empty list walked in reverse starts at -1, which is already its end.
ElementIterator::ElementIterator(const PointerArray& list, bool reverse)
    : m_first(list.begin()), m_current(reverse ? static_cast<int64_t>(list.size()) - 1 : 0),
      m_end(reverse ? -1 : static_cast<int64_t>(list.size())), m_reverse(reverse) {}

void* ElementIterator::next() {
    if (m_current == m_end) {
        return nullptr;
    }
    void* entry = m_first[m_current];
    m_current += m_reverse ? -1 : 1;
    return entry;
}

BodyElementIterator::BodyElementIterator(const PointerArray& list, uint32_t start)
    : m_entries(list), m_skip(start < list.size() ? start : list.size()) {
    for (uint32_t i = 0; i < m_skip; ++i) {
        m_entries.next();
    }
}

void* BodyElementIterator::next() {
    return m_entries.next();
}

MultiListElementIterator::MultiListElementIterator(const PointerArray& first, const PointerArray& second,
                                                   const PointerArray& third)
    : m_lists{&first, &second, &third} {}

ActorCore* MultiListElementIterator::next() {
    while (m_list < 3) {
        const PointerArray& list = *m_lists[kMultiListOrder[m_list]];
        if (m_index < list.size()) {
            return shapeOwner(*static_cast<const ShapeCore*>(list.at(m_index++)));
        }
        ++m_list;
        m_index = 0;
    }
    return nullptr;
}

void VolumeLink::destroy() {
    sdkDelete(this);
}

VolumeLink* createVolumeLink(uint32_t kind, void* value, void* data) {
    if (kind == kVolumeLinkKindA) {
        return sdkNew<VolumeLinkA>(kPhysicsTagVolumeLink, value, data);
    }
    // Each kind other than kVolumeLinkKindA makes a VolumeLinkB.
    return sdkNew<VolumeLinkB>(kPhysicsTagVolumeLink, value, data);
}

} // namespace vireo::physicssdk
