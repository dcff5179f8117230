#pragma once
// The lists of class ids that the shell keeps per class id (built once, on first use, from pairs of class
// names); Entity::findComponentDerivedFromAny searches by them.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

// The list kept for classId; an empty list when there is none.
const DynamicArray<int32_t>& getClassIdListForClass(int32_t classId);

} // namespace vireo
