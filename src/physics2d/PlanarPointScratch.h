#pragma once
// A collider's temporary buffer of mapped points: on the stack when it needs fewer than 2000 bytes, else
// from the heap under the temporary label; released when it goes out of scope.

#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"

#include <box2d/b2_math.h>

#include <cstddef>

namespace vireo {

class PlanarPointScratch {
public:
    static constexpr size_t kStackBytes = 2000;

    explicit PlanarPointScratch(size_t count) {
        if (count * sizeof(b2Vec2) + alignof(b2Vec2) < kStackBytes) {
            points = reinterpret_cast<b2Vec2*>(stack);
        } else {
            heap = VIREO_MALLOC(kMemLabelTemp, count * sizeof(b2Vec2));
            points = static_cast<b2Vec2*>(heap);
        }
    }
    ~PlanarPointScratch() {
        if (heap != nullptr) {
            VIREO_FREE(kMemLabelTemp, heap);
        }
    }
    PlanarPointScratch(const PlanarPointScratch&) = delete;
    PlanarPointScratch& operator=(const PlanarPointScratch&) = delete;

    b2Vec2* data() { return points; }

private:
    alignas(b2Vec2) unsigned char stack[kStackBytes];
    void* heap = nullptr;
    b2Vec2* points = nullptr;
};

} // namespace vireo
