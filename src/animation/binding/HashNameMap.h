#pragma once
// The map from name hashes back to their texts, kept by whoever hashes names it may have to show later
// (the avatar builder records the names of the identifiers it hashes). The first text recorded for a hash
// stays.

#include "animation/binding/NameHash.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"

#include <cstdint>
#include <utility>

namespace vireo {

class HashNameMap {
public:
    using Map = TreeMap<uint32_t, String>;

    // Links (key, text) in unless the key is present; (the entry, whether it was inserted).
    std::pair<Map::iterator, bool> insertUnique(uint32_t key, const String& text);
    // crc32OfString of text, recorded with the text when the hash is new.
    NameHash addName(const char* text);
    // The text of a hash, or null.
    const String* find(uint32_t key) const;
    size_t size() const { return entries.size(); }
    const Map& getEntries() const { return entries; }
    void clear() { entries.clear(); }
    // Replaces the content with a copy of other's.
    void assign(const HashNameMap& other) {
        if (&other != this) {
            entries = other.entries;
        }
    }

private:
    Map entries;
};

} // namespace vireo
