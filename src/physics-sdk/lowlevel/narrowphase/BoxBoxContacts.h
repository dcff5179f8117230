#pragma once
// Contacts between two oriented boxes: a separating-axis test over the 15 axes of the pair (three face axes
// of each box, nine edge-edge cross products), a reference face that is always a face of one of the boxes
// (the face axis of least overlap, biased towards the axis the pair chose on its last update), and contact
// points on the other box, the incident box, found by clipping its corners, edges and faces against the
// reference face's rectangle. All in single precision on the stack; nothing is allocated. The clipping and
// the choice of contacts work on four edges, corners or candidates at a time, each lane computing what the
// scalar expression computes, so the contacts are those of the plain scalar form to the bit.
//
// Sign rule: an overlap whose sign bit is set (negative, or -0) separates the boxes; a corner whose face
// depth has its sign bit clear (x >= +0) is in front of the reference face, one at -0 is not.

#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cstdint>

namespace vireo::physicssdk {

// Room for the candidate points of one pair; clipping makes at most 8 + 12 x 5 + 4 = 72.
inline constexpr uint32_t kBoxCandidateCapacity = 92;
// The most contacts one pair reports: of the candidates, the deepest (see kBoxContactDepthTolerance), the one
// farthest from it across the normal, the one making the largest triangle with those two and the one adding
// the largest area to that triangle. Clipping repeats points where corners, edges and rectangle corners meet
// (two equal faces give up to 16 candidates at four places) and which of the repeats come first changes with
// rounding from one update to the next; the four chosen points stay the same, so the contacts persist between
// steps.
inline constexpr uint32_t kMaxReportedBoxContacts = 4;
// Candidates closer than this across the normal count as one point, and a triangle or outline gaining less
// than this times the first two points' distance in area gains no point.
inline constexpr float kBoxContactMergeDistance = 1e-4f;
// Candidates whose depths differ by less than this count as equally deep when the first point is chosen.
inline constexpr float kBoxContactDepthTolerance = 1e-4f;
// kNearZeroEpsilon (SdkMath.h) is added to every |direction cosine|; it also makes, of two equal face
// overlaps, the larger box's face the one with the smaller overlap.
// The overlap along the axis the pair chose last time is scaled by this, so the reference face does not
// flip between two nearly equal axes from one update to the next.
inline constexpr float kCachedAxisBias = 0.95f;

struct BoxCandidates {
    Vector3 points[kBoxCandidateCapacity]; // world
    float depths[kBoxCandidateCapacity];   // >= 0, along the reference normal
    Vector3 normal;                        // from box 1 towards box 0
};

// The box-box kernel: reads the two shapes' half extents and the axis frames of their poses, keeps its
// reference axis in the pair word of the work context's pair cache (axis + 1, 0 for none; cleared when
// no contact results), and reports up to kMaxReportedBoxContacts of the candidates (selectBoxContacts) as
// contacts (point, normal, -depth, 0, 0). True when any contact was reported.
bool collideBoxBox(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                   const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);

// The candidates the kernel reports, as indices into the candidates (in the order chosen): the count.
uint32_t selectBoxContacts(const BoxCandidates& candidates, uint32_t count,
                           uint32_t (&chosen)[kMaxReportedBoxContacts]);

// The same on axis frames and half extents, with the pair word passed in and out.
bool collideBoxBoxFrames(const AxisFrame& frame0, const AxisFrame& frame1, const float (&halfExtents0)[3],
                         const float (&halfExtents1)[3], uint32_t& pairWord, ContactSink& sink);

// The separating-axis test, the choice of the reference face and the clipping: the candidate count, 0 when
// the boxes are separated on a tested axis. The pair word becomes the chosen face axis + 1 (0 to 2 box 0's
// axes, 3 to 5 box 1's) whenever every tested axis overlaps; a separated pair leaves it as it was.
uint32_t computeBoxBoxContacts(const AxisFrame& frame0, const AxisFrame& frame1,
                               const float (&halfExtents0)[3], const float (&halfExtents1)[3],
                               uint32_t& pairWord, BoxCandidates& out);

// Clips the incident box against the reference face: faceFrame's x axis points into the box owning the
// face, its origin is the face centre and the face spans y in [-a, a], z in [-b, b]. Appends candidates
// (world points, depths along the x axis) from index 0 and returns their number.
uint32_t clipBoxAgainstFace(const AxisFrame& faceFrame, const AxisFrame& incidentFrame,
                            const float (&incidentHalfExtents)[3], float a, float b, Vector3* points,
                            float* depths);

} // namespace vireo::physicssdk
