#pragma once
// The box-box kernel in its plain scalar form (candidates, their choice and the reports), the model the
// kernel is checked against.

#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"

namespace vireo::physicssdk::lowleveltest::plainboxbox {

uint32_t plainSelectBoxContacts(const BoxCandidates& candidates, uint32_t count,
                                uint32_t (&chosen)[kMaxReportedBoxContacts]);
bool plainCollideBoxBoxFrames(const AxisFrame& frame0, const AxisFrame& frame1,
                              const float (&halfExtents0)[3], const float (&halfExtents1)[3],
                              uint32_t& pairWord, ContactSink& sink);
uint32_t plainComputeBoxBoxContacts(const AxisFrame& frame0, const AxisFrame& frame1,
                                    const float (&halfExtents0)[3], const float (&halfExtents1)[3],
                                    uint32_t& pairWord, BoxCandidates& out);
uint32_t plainClipBoxAgainstFace(const AxisFrame& faceFrame, const AxisFrame& incidentFrame,
                                 const float (&incidentHalfExtents)[3], float a, float b, Vector3* points,
                                 float* depths);

} // namespace vireo::physicssdk::lowleveltest::plainboxbox
