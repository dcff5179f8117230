/*
 * Routes operator new and delete of query callbacks to globalNew and globalDelete, which must stay
 * paired.
 */
#include "physics-sdk/foundation/cooking/ArrayOperations.h"

#include "core/memory/MemoryManager.h"

namespace vireo::physicssdk {

void* QueryCallbackBase::operator new(size_t size) {
    return globalNew(size);
}

void QueryCallbackBase::operator delete(void* block) {
    globalDelete(block);
}

} // namespace vireo::physicssdk
