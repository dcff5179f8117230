#include "world/components/ClassIdLists.h"

namespace vireo {

const DynamicArray<int32_t>& getClassIdListForClass(int32_t classId) {
    (void)classId;
    // No class-name pairs are defined yet, so every class has the empty list.
    static const DynamicArray<int32_t> kNoClassIds;
    return kNoClassIds;
}

} // namespace vireo
