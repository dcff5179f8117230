#pragma once
// The animator's recorder: frames of the whole evaluation state, each copied into one contiguous block
// with a time (seconds since the first frame), in a ring of a fixed number of slots or in an unbounded
// list. A contiguous copy holds the avatar's evaluation state and everything it links to (controller
// state, state machine and layer memories, value sets, masks, motion sets, human poses) with every link a
// self-relative offset inside the block, so a block can serve in place as an animator's evaluation state
// and is freed as one.
//
// Recording after a seek continues from the frame sought: in an unbounded recording the later frames are
// dropped, so the new ones follow the current frame in time.

#include "animation/binding/AnimationAllocator.h"
#include "core/containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

struct AvatarEvaluationState;

// The time of nothing recorded (and of no playback).
inline constexpr float kRecorderNoTime = -1.0f;
// The most slots a bounded recording keeps.
inline constexpr int32_t kRecorderMaximumFrames = 10000;
// The recorder's capacity before its first start: recording is refused.
inline constexpr int32_t kRecorderNotStarted = -1;
inline constexpr int32_t kRecorderUnbounded = 0;
// Contiguous state blocks start at this alignment (their pose rows need it).
inline constexpr size_t kStateBlockAlignment = 16;

// The allocator of the animators' contiguous state blocks and recorded frames (the animation label).
AnimationAllocator& getAnimatorStateAllocator();

// The contiguous copy of the state tree under state, allocated with alignment 16 from allocator; size
// receives its byte size. Null (size 0) when the allocation fails.
AvatarEvaluationState* copyEvaluationState(const AvatarEvaluationState& state, AnimationAllocator& allocator,
                                           uint32_t& size);
// The byte size of that copy.
uint32_t measureEvaluationState(const AvatarEvaluationState& state);
// Copies source into block when its copy fits in blockSize bytes; otherwise into a new block of the size
// the copy needs, freeing the old block only once the new one holds the copy (blockSize then becomes the
// new size). Null, with the old block kept, when no block can be had.
AvatarEvaluationState* placeEvaluationState(const AvatarEvaluationState& source, AvatarEvaluationState* block,
                                            uint32_t& blockSize, AnimationAllocator& allocator);

struct RecordedFrame {
    AvatarEvaluationState* copy = nullptr;
    float time = 0.0f;
};

class AnimatorRecorder {
public:
    explicit AnimatorRecorder(AnimationAllocator& frameAllocator);
    ~AnimatorRecorder();
    AnimatorRecorder(const AnimatorRecorder&) = delete;
    AnimatorRecorder& operator=(const AnimatorRecorder&) = delete;

    // Drops every frame; frameCount below 1 records without bound, above 10000 is reported and 10000.
    void start(int32_t frameCount);
    // One frame of the state, delta seconds after the current frame (the first frame is at 0). Reported
    // and nothing recorded before any start.
    void record(float delta, const AvatarEvaluationState& state);
    // The last frame not later than time (the first when all are later), made the current one; null when
    // nothing is recorded.
    const RecordedFrame* findFrame(float time);
    // Drops every frame; the capacity stays.
    void clear();

    bool isEmpty() const { return currentIndex == -1; }
    float getStartTime() const;
    float getStopTime() const;
    float getCurrentTime() const;

    DynamicArray<RecordedFrame> frames;
    int32_t capacity = kRecorderNotStarted;
    int32_t firstIndex = -1;
    int32_t lastIndex = -1;
    int32_t currentIndex = -1;

private:
    int32_t nextIndex(int32_t index) const;
    void freeFrames();

    AnimationAllocator& allocator;
};

} // namespace vireo
