#pragma once
// The script bindings of the current quality level's getters, the limit of buffered frames and the
// script-side material property block. A managed property block's one field holds a native block of this
// unit: the MaterialPropertyBlock followed by a reference count (starting at 1, changed atomically); the
// last release frees the block.

namespace vireo {

class ManagedObject;
struct MaterialPropertyBlock;

void registerPropertyBlockBindings();

// The native block a managed property block holds; null for a null handle or an empty field.
MaterialPropertyBlock* getPropertyBlockBindingNative(ManagedObject* handle);

// The null-reference message of a call on a released or never created property block.
inline constexpr char kPropertyBlockReleasedText[] =
    "The material property block has been released or was never created";

} // namespace vireo
