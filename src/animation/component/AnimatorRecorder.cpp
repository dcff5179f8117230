/*
 * Copies an evaluation state tree into one block and keeps such blocks as timed frames. The copy
 * functions walk the tree through a sink, once without memory to learn the size and once with it
 * to write, so both walks must place the same records in the same order. The recorder owns the
 * resulting blocks and moves three indices over them: the first and last frame, and the current
 * one, which a search moves and from which recording continues. Recording needs a start first, and
 * the allocator must outlive the recorder, which frees its frames through it.
 */
#include "animation/component/AnimatorRecorder.h"

#include "animation/evaluation/AnimationValues.h"
#include "animation/evaluation/MotionXformSet.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidPose.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "core/log/Log.h"

#include <cstring>

namespace vireo {

namespace {

// ---- contiguous copies ----

// Places records one after the other in a block; without a block it only counts the bytes, so one walk
// both measures a copy and makes it. Offsets from a 16-byte aligned start are the same either way.
class StateBlockSink {
public:
    explicit StateBlockSink(uint8_t* block) : base(block) {}

    // The record's place (null while measuring); every byte of it is zero.
    void* place(size_t bytes, size_t alignment) {
        // Rounds up to the next multiple of alignment, which must be a power of two: with 20 bytes
        // used and alignment 16, (20 + 15) & ~15 is 32, so a 24-byte record takes bytes 32 to 55
        // and used becomes 56.
        used = (used + alignment - 1) & ~(alignment - 1);
        void* at = base != nullptr ? base + used : nullptr;
        if (at != nullptr) {
            // Zeroing matters beyond tidiness: the copy functions return early for a null source
            // and leave the destination link as it is, and a reused block still holds the bytes of
            // its previous state.
            std::memset(at, 0, bytes);
        }
        used += bytes;
        return at;
    }
    template <typename T> T* placeRecords(uint32_t count) {
        // Null therefore has two meanings, nothing to place or measuring; callers test the pointer
        // before they write in either case.
        return count == 0 ? nullptr : static_cast<T*>(place(sizeof(T) * count, alignof(T)));
    }

    size_t used = 0;

private:
    uint8_t* base;
};

template <typename T>
void stateCopyArray(OffsetArray<T>* destination, const OffsetArray<T>& source, StateBlockSink& sink) {
    T* elements = sink.placeRecords<T>(source.count);
    // No destination means a measuring walk. The space was already counted above, so returning
    // earlier would make the measured size too small.
    if (destination == nullptr) {
        return;
    }
    destination->count = source.count;
    if (elements != nullptr) {
        std::memcpy(static_cast<void*>(elements), source.data.get(), sizeof(T) * source.count);
    }
    // Links are self-relative, so set must run on the link at its final place in the block;
    // copying the source's offset would point somewhere else. An empty array gets a null link.
    destination->data.set(elements);
}

// A plain record (no links inside) behind a link.
template <typename T>
void stateCopyPlain(OffsetPointer<T>* destination, const T* source, StateBlockSink& sink) {
    // A missing source takes no space in either walk, and its link stays as the caller left it.
    if (source == nullptr) {
        return;
    }
    T* copy = sink.placeRecords<T>(1);
    if (copy != nullptr) {
        *copy = *source;
    }
    if (destination != nullptr) {
        destination->set(copy);
    }
}

// Copies the set's record and then its six arrays. The conditional addresses pass null while
// measuring, since no member address may be formed from a null copy.
template <typename Set>
void stateCopyGroups(OffsetPointer<Set>* destination, const Set* source, StateBlockSink& sink) {
    if (source == nullptr) {
        return;
    }
    Set* copy = sink.placeRecords<Set>(1);
    stateCopyArray(copy != nullptr ? &copy->bools : nullptr, source->bools, sink);
    stateCopyArray(copy != nullptr ? &copy->ints : nullptr, source->ints, sink);
    stateCopyArray(copy != nullptr ? &copy->floats : nullptr, source->floats, sink);
    stateCopyArray(copy != nullptr ? &copy->positions : nullptr, source->positions, sink);
    stateCopyArray(copy != nullptr ? &copy->rotations : nullptr, source->rotations, sink);
    stateCopyArray(copy != nullptr ? &copy->scales : nullptr, source->scales, sink);
    if (destination != nullptr) {
        destination->set(copy);
    }
}

void stateCopyMachine(OffsetPointer<StateMachineMemory>* destination, const StateMachineMemory* source,
                      StateBlockSink& sink) {
    if (source == nullptr) {
        return;
    }
    StateMachineMemory* copy = sink.placeRecords<StateMachineMemory>(1);
    // Placed before the record is filled, and outside the test on copy, so that the measuring walk
    // counts the weights too.
    float* weights = sink.placeRecords<float>(source->motionSetCount);
    if (copy != nullptr) {
        *copy = *source;
        // The assignment above also brought over the source's link to its weights, which has to be
        // replaced by one to the weights in this block. If the source has a count but no weights,
        // the new array stays zero.
        copy->motionSetWeights.set(weights);
        if (weights != nullptr && source->motionSetWeights.get() != nullptr) {
            std::memcpy(weights, source->motionSetWeights.get(), sizeof(float) * source->motionSetCount);
        }
    }
    if (destination != nullptr) {
        destination->set(copy);
    }
}

void stateCopyLayers(ControllerEvaluationState* copy, const ControllerEvaluationState& source,
                     StateBlockSink& sink) {
    // All layer records are placed side by side first, so that layers[l] works, and what each
    // links to follows behind them. A source with a layer count but no layer array yields zeroed
    // layers.
    LayerMemory* layers = sink.placeRecords<LayerMemory>(source.layerCount);
    const LayerMemory* from = source.layers.get();
    for (uint32_t l = 0; from != nullptr && l < source.layerCount; ++l) {
        LayerMemory* to = layers != nullptr ? &layers[l] : nullptr;
        stateCopyGroups(to != nullptr ? &to->values : nullptr, from[l].values.get(), sink);
        stateCopyGroups(to != nullptr ? &to->mask : nullptr, from[l].mask.get(), sink);
        stateCopyPlain(to != nullptr ? &to->motion : nullptr, from[l].motion.get(), sink);
        stateCopyPlain(to != nullptr ? &to->pose : nullptr, from[l].pose.get(), sink);
        if (to != nullptr) {
            to->reserved = from[l].reserved;
        }
    }
    if (copy != nullptr) {
        copy->layers.set(layers);
    }
}

void stateCopyController(OffsetPointer<ControllerEvaluationState>* destination,
                         const ControllerEvaluationState* source, StateBlockSink& sink) {
    if (source == nullptr) {
        return;
    }
    ControllerEvaluationState* copy = sink.placeRecords<ControllerEvaluationState>(1);
    // Just the counts are copied here; each link is set once its target has been placed, so none
    // of the source's offsets gets into the copy.
    if (copy != nullptr) {
        copy->stateMachineCount = source->stateMachineCount;
        copy->layerCount = source->layerCount;
    }
    // This is an array of links, not of machines: each machine is placed after it and linked from
    // its own element. A null machine in the source leaves its element zeroed.
    auto* machines = sink.placeRecords<OffsetPointer<StateMachineMemory>>(source->stateMachineCount);
    const OffsetPointer<StateMachineMemory>* fromMachines = source->stateMachines.get();
    for (uint32_t m = 0; fromMachines != nullptr && m < source->stateMachineCount; ++m) {
        stateCopyMachine(machines != nullptr ? &machines[m] : nullptr, fromMachines[m].get(), sink);
    }
    stateCopyLayers(copy, *source, sink);
    float* weights = sink.placeRecords<float>(source->layerCount);
    if (weights != nullptr && source->layerWeights.get() != nullptr) {
        std::memcpy(weights, source->layerWeights.get(), sizeof(float) * source->layerCount);
    }
    stateCopyGroups(copy != nullptr ? &copy->parameterValues : nullptr, source->parameterValues.get(), sink);
    if (copy != nullptr) {
        copy->stateMachines.set(machines);
        copy->layerWeights.set(weights);
    }
    if (destination != nullptr) {
        destination->set(copy);
    }
}

AvatarEvaluationState* stateCopyTree(const AvatarEvaluationState& source, StateBlockSink& sink) {
    auto* copy = sink.placeRecords<AvatarEvaluationState>(1);
    if (copy != nullptr) {
        *copy = source;
        // The assignment copied the source's link. It has to be cleared because
        // stateCopyController leaves its destination alone when the source has no controller
        // state, and the stale link would then remain.
        copy->controllerState.set(nullptr);
    }
    stateCopyController(copy != nullptr ? &copy->controllerState : nullptr, source.controllerState.get(),
                        sink);
    return copy;
}

} // namespace

// Runs the real copy with a null block, so the size cannot drift from what copying uses as long as
// every placement happens in both walks.
uint32_t measureEvaluationState(const AvatarEvaluationState& state) {
    StateBlockSink sink(nullptr);
    stateCopyTree(state, sink);
    return static_cast<uint32_t>(sink.used);
}

// The root record is placed first, at offset 0, so the returned pointer is also the start of the
// block and can be handed to deallocate. The state must not change between measuring and copying.
AvatarEvaluationState* copyEvaluationState(const AvatarEvaluationState& state, AnimationAllocator& allocator,
                                           uint32_t& size) {
    const uint32_t bytes = measureEvaluationState(state);
    auto* block = static_cast<uint8_t*>(allocator.allocate(bytes, kStateBlockAlignment));
    size = block != nullptr ? bytes : 0;
    if (block == nullptr) {
        return nullptr;
    }
    StateBlockSink sink(block);
    return stateCopyTree(state, sink);
}

// The source must not lie in the block itself, as placing a record zeroes its bytes before the
// copy is made.
AvatarEvaluationState* placeEvaluationState(const AvatarEvaluationState& source, AvatarEvaluationState* block,
                                            uint32_t& blockSize, AnimationAllocator& allocator) {
    const uint32_t needed = measureEvaluationState(source);
    // When the copy fits, blockSize is left alone and keeps the block's capacity: a 3000-byte copy
    // into a 4096-byte block still leaves 4096, so a later 4000-byte copy also fits.
    if (block != nullptr && needed <= blockSize) {
        StateBlockSink sink(reinterpret_cast<uint8_t*>(block));
        return stateCopyTree(source, sink);
    }
    uint32_t size = 0;
    AvatarEvaluationState* copy = copyEvaluationState(source, allocator, size);
    if (copy == nullptr) {
        return nullptr;
    }
    if (block != nullptr) {
        allocator.deallocate(block);
    }
    blockSize = size;
    return copy;
}

// ---- the recorder ----

AnimatorRecorder::AnimatorRecorder(AnimationAllocator& frameAllocator)
    : frames(kMemLabelScriptHandlers), allocator(frameAllocator) {}

AnimatorRecorder::~AnimatorRecorder() {
    freeFrames();
}

// Pointers are nulled after freeing, so a second call, such as the destructor's after a clear,
// frees nothing twice.
void AnimatorRecorder::freeFrames() {
    for (RecordedFrame& frame : frames) {
        if (frame.copy != nullptr) {
            allocator.deallocate(frame.copy);
            frame.copy = nullptr;
        }
    }
}

void AnimatorRecorder::clear() {
    freeFrames();
    frames.clear();
    if (capacity > 0) {
        // A bounded recording writes its slots by index, so they must exist before the next
        // record.
        frames.resize(static_cast<size_t>(capacity));
    }
    firstIndex = lastIndex = currentIndex = -1;
}

void AnimatorRecorder::start(int32_t frameCount) {
    freeFrames();
    frames.clear();
    // From here on a capacity above 0 means a ring and 0 a growing list, which is what nextIndex
    // and clear test.
    if (frameCount < 1) {
        capacity = kRecorderUnbounded;
    } else {
        if (frameCount > kRecorderMaximumFrames) {
            VIREO_REPORT_WARNING(
                "The animator records at most 10000 frames; the recording keeps the newest 10000");
            frameCount = kRecorderMaximumFrames;
        }
        frames.resize(static_cast<size_t>(frameCount));
        capacity = frameCount;
    }
    firstIndex = lastIndex = currentIndex = -1;
}

// With capacity 4, index 3 is followed by 0; without bound it is followed by 4. The test also
// keeps the remainder from dividing by 0.
int32_t AnimatorRecorder::nextIndex(int32_t index) const {
    return capacity > 0 ? (index + 1) % capacity : index + 1;
}

void AnimatorRecorder::record(float delta, const AvatarEvaluationState& state) {
    if (capacity == kRecorderNotStarted) {
        VIREO_REPORT_WARNING("The animator cannot record a frame before its recording was started");
        return;
    }
    const bool empty = isEmpty();
    const float time = empty ? 0.0f : frames[static_cast<size_t>(currentIndex)].time + delta;
    uint32_t size = 0;
    // Copied before any index or frame changes, so a failed allocation leaves the recording as it
    // was.
    AvatarEvaluationState* copy = copyEvaluationState(state, allocator, size);
    if (copy == nullptr) {
        return;
    }
    if (capacity == kRecorderUnbounded && !empty && currentIndex != lastIndex) {
        // A seek went back: the frames after the current one no longer follow it.
        for (size_t i = static_cast<size_t>(currentIndex) + 1; i < frames.size(); ++i) {
            allocator.deallocate(frames[i].copy);
        }
        frames.resize(static_cast<size_t>(currentIndex) + 1);
        lastIndex = currentIndex;
    }
    const int32_t next = empty ? 0 : nextIndex(currentIndex);
    // In a full ring the next slot is the oldest frame, so the start moves on: with capacity 4,
    // first 0 and current 3, next is 0 and first becomes 1.
    if (empty || next == firstIndex) {
        firstIndex = empty ? 0 : nextIndex(firstIndex);
    }
    currentIndex = next;
    lastIndex = next;
    if (capacity == kRecorderUnbounded) {
        frames.pushBack(RecordedFrame{copy, time});
        return;
    }
    RecordedFrame& slot = frames[static_cast<size_t>(next)];
    if (slot.copy != nullptr) {
        allocator.deallocate(slot.copy);
    }
    slot = RecordedFrame{copy, time};
}

// Relies on times that do not decrease from first to last. With frames at 0, 0.1 and 0.2, time
// 0.15 stops at the third and returns the second; 0.1 also returns the second, and 5 returns the
// last. The pointer leads into frames, so do not keep it across a record, start or clear.
const RecordedFrame* AnimatorRecorder::findFrame(float time) {
    if (isEmpty()) {
        return nullptr;
    }
    int32_t found = lastIndex;
    int32_t previous = -1;
    for (int32_t i = firstIndex;; i = nextIndex(i)) {
        if (frames[static_cast<size_t>(i)].time > time) {
            found = previous >= 0 ? previous : i;
            break;
        }
        // The end is tested after the frame has been looked at, because a wrapped ring can have
        // last below first and a plain index comparison would not do.
        if (i == lastIndex) {
            break;
        }
        previous = i;
    }
    currentIndex = found;
    return &frames[static_cast<size_t>(found)];
}

float AnimatorRecorder::getStartTime() const {
    return isEmpty() ? kRecorderNoTime : frames[static_cast<size_t>(firstIndex)].time;
}

float AnimatorRecorder::getStopTime() const {
    return isEmpty() ? kRecorderNoTime : frames[static_cast<size_t>(lastIndex)].time;
}

float AnimatorRecorder::getCurrentTime() const {
    return isEmpty() ? kRecorderNoTime : frames[static_cast<size_t>(currentIndex)].time;
}

} // namespace vireo
