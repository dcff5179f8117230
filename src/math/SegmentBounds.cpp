/*
 * Computes the box around a list of segments and tests one segment's axis-aligned bounds, not the
 * segment itself, against a set of boxes.
 */
#include "math/SegmentBounds.h"

namespace vireo {

MinMaxBox& computeSegmentListBounds(MinMaxBox& out, const DynamicArray<SegmentRecord>& segments) {
    MinMaxBox box;
    box.setEmpty();
    for (const SegmentRecord& s : segments) {
        box.encapsulate(s.start);
        box.encapsulate(s.end);
    }
    out = box;
    return out;
}

bool segmentBoundsTouchAnyBox(const SegmentRecord& segment, const CenterExtentBox* boxes, uint32_t count) {
    // From (4, 0, 0) to (0, 2, 0), half is (-2, 1, 0): the centre is (2, 1, 0), and absVector3
    // makes the extent (2, 1, 0).
    const Vector3 half = (segment.end - segment.start) * 0.5f;
    const CenterExtentBox bounds = {segment.start + half, absVector3(half)};
    for (uint32_t i = 0; i < count; ++i) {
        if (boxesTouch(bounds, boxes[i])) {
            return true;
        }
    }
    return false;
}

} // namespace vireo
