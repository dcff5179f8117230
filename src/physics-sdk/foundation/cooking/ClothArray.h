#pragma once
// The typed array of the cloth data: the SDK's array under tag 289, growing on append to 2n + 2 elements.
// A failed allocation leaves the array as it was and answers false, so a loader can refuse instead of
// writing past the storage.

#include "physics-sdk/foundation/SdkArray.h"

namespace vireo::physicssdk {

template <typename T> using ClothArray = SdkArray<T, kPhysicsTagPointerArray>;

} // namespace vireo::physicssdk
