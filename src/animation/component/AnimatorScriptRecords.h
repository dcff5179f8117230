#pragma once
// The records of the animator's script-facing operations: the result codes of the parameter operations,
// the state, transition and clip reports of a layer, and a play request. Scripts see the reports with
// exactly these fields in this order.

#include "core/objects/ObjectReference.h"

#include <cstdint>
#include <limits>

namespace vireo {

// Parameter operations answer with a code and never report: the parameter was read or written; it has
// another kind; no parameter has the hash; the animator has no runtime; a curve of the controller drives
// it; a recorder playback (or a rewind) holds the values.
enum ParameterResult : int32_t {
    kParameterOk = 0,
    kParameterWrongType = 1,
    kParameterNotFound = 2,
    kParameterNoController = 3,
    kParameterDrivenByCurve = 4,
    kParameterLockedByRecorder = 5,
};

// The recorder's modes: off, playing a recording back, recording.
inline constexpr int32_t kRecorderOff = 0;
inline constexpr int32_t kRecorderPlayback = 1;
inline constexpr int32_t kRecorderRecord = 2;

// A play request's time that means "keep the state's time when it already plays, else start at 0".
inline constexpr float kNormalizedTimeNotGiven = -std::numeric_limits<float>::infinity();
// A play request's layer that asks for the first layer whose state machine has the state.
inline constexpr int32_t kPlayAnyLayer = -1;

// A state of a layer: its three ids, where it is (normalized time), its length in seconds and its loop
// flag (0 or 1). 24 bytes.
struct LayerStateReport {
    uint32_t firstId = 0;
    uint32_t secondId = 0;
    float normalizedTime = 0.0f;
    float duration = 0.0f;
    uint32_t thirdId = 0;
    int32_t loop = 0;
};

// The running transition of a layer: its two ids (0 for a play request's) and its progress. 12 bytes.
struct LayerTransitionReport {
    uint32_t firstId = 0;
    uint32_t secondId = 0;
    float normalizedTime = 0.0f;
};

// A clip that plays on a side of a layer and how much of the layer it makes up.
struct ClipWeight {
    ObjectReference clip;
    float weight = 0.0f;
};

struct AnimatorPlayRequest {
    int32_t layer = kPlayAnyLayer;
    uint32_t stateId = 0;
    float normalizedTime = kNormalizedTimeNotGiven;
    float transitionDuration = 0.0f;
    float transitionProgress = 0.0f;
};

static_assert(sizeof(LayerStateReport) == 24);
static_assert(sizeof(LayerTransitionReport) == 12);

} // namespace vireo
