#pragma once
// Bounds of the segment lists of the batched raycast.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// One segment of the batched raycast input; the tag is carried along untouched.
struct SegmentRecord {
    uint32_t tag;
    Vector3 start;
    Vector3 end;
};

// The box of every start and end point; an empty list gives the empty box.
MinMaxBox& computeSegmentListBounds(MinMaxBox& out, const DynamicArray<SegmentRecord>& segments);
// True at the first box that touches the segment's bounds (inclusive test); false for no boxes.
bool segmentBoundsTouchAnyBox(const SegmentRecord& segment, const CenterExtentBox* boxes, uint32_t count);

} // namespace vireo
