#pragma once
// ManagedRuntimeApi: the table of the managed runtime's entry points through which all script work
// passes. Slot i holds the function of entry point i of VIREO_MANAGED_RUNTIME_ENTRY_POINTS; every slot
// is null while no runtime library is bound (see ManagedRuntimeLibrary.h).

#include "core/memory/MemoryLabel.h"
#include "host/managed/ManagedRuntimeEntryPoints.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// The memory label of the scripting bridge's own allocations.
inline constexpr MemoryLabel kMemLabelScripting = kMemLabelScriptHandlers;

struct ManagedRuntimeApi {
#define VIREO_MANAGED_RUNTIME_MEMBER(slot, Result, name, parameters) Result(*name) parameters;
    VIREO_MANAGED_RUNTIME_ENTRY_POINTS(VIREO_MANAGED_RUNTIME_MEMBER)
#undef VIREO_MANAGED_RUNTIME_MEMBER
};

static_assert(sizeof(ManagedRuntimeApi) == kManagedRuntimeEntryPointCount * sizeof(void*),
              "one pointer-sized slot per entry point");

// The process-wide table.
extern ManagedRuntimeApi g_managedRuntimeApi;
inline ManagedRuntimeApi& getManagedRuntimeApi() {
    return g_managedRuntimeApi;
}

// Member name and byte offset of every slot, in slot order.
struct ManagedRuntimeEntryPoint {
    const char* name;
    size_t offset;
};
extern const ManagedRuntimeEntryPoint kManagedRuntimeEntryPoints[kManagedRuntimeEntryPointCount];

// The address stored in a slot (null when unbound), and the store of one slot.
void* getManagedRuntimeSlot(int slot);
void setManagedRuntimeSlot(int slot, void* function);
// Sets every slot to null.
void clearManagedRuntimeApi();
// True when every slot holds a function.
bool isManagedRuntimeApiBound();

} // namespace vireo
