#include "scripting/ManagedRuntimeApi.h"

#include <cstring>

namespace vireo {

ManagedRuntimeApi g_managedRuntimeApi = {};

// The list numbers its slots; the members must lie in that order.
#define VIREO_MANAGED_RUNTIME_SLOT_CHECK(slot, Result, name, parameters)                                     \
    static_assert(offsetof(ManagedRuntimeApi, name) == (slot) * sizeof(void*), "slot " #slot " out of "      \
                                                                               "order");
VIREO_MANAGED_RUNTIME_ENTRY_POINTS(VIREO_MANAGED_RUNTIME_SLOT_CHECK)
#undef VIREO_MANAGED_RUNTIME_SLOT_CHECK

const ManagedRuntimeEntryPoint kManagedRuntimeEntryPoints[kManagedRuntimeEntryPointCount] = {
#define VIREO_MANAGED_RUNTIME_ENTRY(slot, Result, name, parameters)                                          \
    {#name, offsetof(ManagedRuntimeApi, name)},
    VIREO_MANAGED_RUNTIME_ENTRY_POINTS(VIREO_MANAGED_RUNTIME_ENTRY)
#undef VIREO_MANAGED_RUNTIME_ENTRY
};

void* getManagedRuntimeSlot(int slot) {
    if (slot < 0 || slot >= kManagedRuntimeEntryPointCount) {
        return nullptr;
    }
    void* function = nullptr;
    std::memcpy(&function,
                reinterpret_cast<const char*>(&g_managedRuntimeApi) + kManagedRuntimeEntryPoints[slot].offset,
                sizeof(function));
    return function;
}

void setManagedRuntimeSlot(int slot, void* function) {
    if (slot < 0 || slot >= kManagedRuntimeEntryPointCount) {
        return;
    }
    // Function and data pointers share one representation here (as dlsym relies on).
    std::memcpy(reinterpret_cast<char*>(&g_managedRuntimeApi) + kManagedRuntimeEntryPoints[slot].offset,
                &function, sizeof(function));
}

void clearManagedRuntimeApi() {
    g_managedRuntimeApi = ManagedRuntimeApi{};
}

bool isManagedRuntimeApiBound() {
    for (int slot = 0; slot < kManagedRuntimeEntryPointCount; ++slot) {
        if (getManagedRuntimeSlot(slot) == nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace vireo
