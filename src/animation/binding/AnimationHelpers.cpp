/*
 * Holds the out-of-line parts of three small binding helpers that do not call each other: growth
 * of the key array, bump allocation from a fixed block, and the map from name hashes to texts.
 */
#include "animation/binding/AnimationAllocator.h"
#include "animation/binding/HashNameMap.h"
#include "animation/binding/PropertyBindingKey.h"

namespace vireo {

void appendPropertyBindingKey(PropertyBindingKeyArray& array, const PropertyBindingKey& key) {
    const size_t capacity = array.capacity();
    if (array.size() == capacity) {
        // Doubling keeps repeated appends cheap: five appends to an empty array request capacities
        // 1, 2, 4 and 8.
        array.reserve(capacity == 0 ? 1 : capacity * 2);
    }
    array.pushBack(key);
}

void* BumpAllocator::allocate(size_t bytes, size_t alignment) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(cursor);
    // Rounds up with a mask, hence the power-of-two rule: address 0x1003 at alignment 8 becomes
    // 0x1008. The five skipped bytes count in used().
    const uintptr_t aligned = (base + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(start) + size;
    // Compared as distances so that a huge request cannot wrap past the block end.
    if (aligned < base || aligned > end || bytes > end - aligned) {
        return nullptr;
    }
    cursor = reinterpret_cast<uint8_t*>(aligned + bytes);
    return reinterpret_cast<void*>(aligned);
}

std::pair<HashNameMap::Map::iterator, bool> HashNameMap::insertUnique(uint32_t key, const String& text) {
    return entries.emplace(key, text);
}

NameHash HashNameMap::addName(const char* text) {
    const NameHash h = crc32OfString(text);
    // When two texts share a hash, both calls return it but find() gives the first text. A null
    // text is hashed and recorded as an empty one.
    if (entries.find(h) == entries.end()) {
        insertUnique(h, String(text != nullptr ? text : ""));
    }
    return h;
}

const String* HashNameMap::find(uint32_t key) const {
    const auto it = entries.find(key);
    return it != entries.end() ? &it->second : nullptr;
}

} // namespace vireo
