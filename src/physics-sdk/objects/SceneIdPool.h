#pragma once
// Reusable small integer ids, smallest freed id first. The scene's records that are stored or handed to
// the user keep these 32-bit ids where a pointer would not fit their 32-bit words (actors' unique ids,
// the scale table's rows and columns); internal records keep full pointers.

#include "physics-sdk/objects/SceneArrays.h"

#include <cstdint>

namespace vireo::physicssdk {

class IdPool {
public:
    // The smallest freed id (the first found among equals; the last freed entry moves into its place),
    // else the next id never issued.
    uint32_t allocate();
    // The id becomes free again. No check: freeing an id twice hands it out twice.
    void free(uint32_t id);
    // The highest id handed out and not freed; -1 when there is none.
    int64_t highestInUse() const;
    uint32_t issuedCount() const { return m_issued; }
    uint32_t freedCount() const { return m_freed.size(); }

private:
    uint32_t m_issued = 0;
    SceneArray<uint32_t> m_freed;
};

} // namespace vireo::physicssdk
