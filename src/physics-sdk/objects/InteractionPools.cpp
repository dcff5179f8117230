/*
 * Teardown walks the same numbered table that lookups use, so the table's order also decides which
 * pool is released first.
 */
#include "physics-sdk/objects/InteractionPools.h"

namespace vireo::physicssdk::api {

InteractionPoolSet::~InteractionPoolSet() {
    // The test compares before it decrements, so the body sees 9 down to 0 without unsigned wrap.
    for (uint32_t index = kInteractionPoolCount; index-- > 0;) {
        pool(index)->releaseStorage();
    }
}

ObjectPool* InteractionPoolSet::pool(uint32_t index) {
    ObjectPool* const pools[kInteractionPoolCount] = {&pairRecords,  &contacts,    &noContacts, &triggers,
                                                      &volumeShapes, &summaries,   &reports,    &filtered,
                                                      &volumeLinksA, &volumeLinksB};
    // An index of 10 or more yields null.
    return index < kInteractionPoolCount ? pools[index] : nullptr;
}

} // namespace vireo::physicssdk::api
