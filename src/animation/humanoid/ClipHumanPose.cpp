/*
 * Fills a HumanoidPose from a clip, either channel by channel from curve values or directly from
 * the clip's stored pose record. Both sampling entry points run one template that walks the fixed
 * channel layout and finds each channel's curve through the clip's index table; they differ only
 * in the reader that turns a curve index into a float.
 */
#include "animation/humanoid/ClipHumanPose.h"

#include "animation/avatar/HumanChannelNames.h"

namespace vireo {

namespace {

// Reads the value of a channel through a reader of curve values; 0 (or fallback) without a curve.
template <typename Read>
float humanChannel(const ClipMotionData& clip, uint32_t channel, float fallback, Read read) {
    // A negative entry means the channel has no curve and never reaches the reader: an entry of 12
    // reads curve 12, an entry of -1 gives fallback.
    const int32_t curve = clip.indexTable[channel];
    return curve >= 0 ? read(static_cast<uint32_t>(curve)) : fallback;
}

template <typename Read> Float4 humanChannelPosition(const ClipMotionData& clip, uint32_t first, Read read) {
    return Float4{humanChannel(clip, first, 0.0f, read), humanChannel(clip, first + 1, 0.0f, read),
                  humanChannel(clip, first + 2, 0.0f, read), 0.0f};
}

template <typename Read> Float4 humanChannelRotation(const ClipMotionData& clip, uint32_t first, Read read) {
    // The position takes the first three channels, so the rotation starts at first + 3. Without
    // curves the reads give (0, 0, 0, 1), the identity; a 0 for w would leave a zero quaternion
    // with no direction to normalise.
    return normalizeQuaternionFast(
        Float4{humanChannel(clip, first + 3, 0.0f, read), humanChannel(clip, first + 4, 0.0f, read),
               humanChannel(clip, first + 5, 0.0f, read), humanChannel(clip, first + 6, 1.0f, read)});
}

template <typename Read>
void humanPoseFromChannels(const ClipMotionData& clip, HumanoidPose& out, Read read) {
    out.root.translation = humanChannelPosition(clip, kHumanChannelBody, read);
    out.root.rotation = humanChannelRotation(clip, kHumanChannelBody, read);
    // No channel carries a scale. The goals' scales are not written here and keep what out held.
    out.root.scale = kBlobUnitScale;
    for (uint32_t goal = 0; goal < kHumanGoalCount; ++goal) {
        const uint32_t first = kHumanChannelFirstGoal + goal * kHumanChannelsPerTransform;
        out.goals[goal].transform.translation = humanChannelPosition(clip, first, read);
        out.goals[goal].transform.rotation = humanChannelRotation(clip, first, read);
    }
    for (uint32_t v = 0; v < kHumanValueCount; ++v) {
        out.values[v] = humanChannel(clip, kHumanChannelFirstBodyValue + v, 0.0f, read);
    }
    for (uint32_t hand = 0; hand < kHumanHandCount; ++hand) {
        for (uint32_t v = 0; v < kHandValueCount; ++v) {
            out.hands[hand].values[v] =
                humanChannel(clip, kHumanChannelFirstHand + hand * kHumanChannelsPerHand + v, 0.0f, read);
        }
    }
}

} // namespace

void sampleHumanPoseFromValues(const ClipMotionData& clip, const float* values, HumanoidPose& out) {
    humanPoseFromChannels(clip, out, [values](uint32_t curve) { return values[curve]; });
}

void sampleHumanPoseFromStartValues(const ClipMotionData& clip, const FloatPair* pairs, uint32_t pairCount,
                                    HumanoidPose& out) {
    humanPoseFromChannels(clip, out, [pairs, pairCount](uint32_t curve) {
        // A curve index at or past pairCount reads 0 instead of running off the array.
        return curve < pairCount ? pairs[curve].first : 0.0f;
    });
}

void loopDeltaPoseOf(const ClipMotionData& clip, HumanoidPose& out) {
    const PoseRecord& record = clip.pose;
    out.root = record.transform;
    out.lookAtPosition = record.first;
    out.lookAtWeights = record.second;
    // Bounded by both counts, so a goal beyond the record's capacity keeps its old content.
    for (uint32_t goal = 0; goal < kHumanGoalCount && goal < kPoseScalarRecordCapacity; ++goal) {
        out.goals[goal].transform = record.scalarRecords[goal].transform;
        out.goals[goal].positionWeight = record.scalarRecords[goal].first;
        out.goals[goal].rotationWeight = record.scalarRecords[goal].second;
    }
    for (uint32_t hand = 0; hand < kHumanHandCount; ++hand) {
        out.hands[hand].transform = record.floatArrays[hand].transform;
        for (uint32_t v = 0; v < kHandValueCount; ++v) {
            out.hands[hand].values[v] = record.floatArrays[hand].values[v];
        }
    }
    for (uint32_t v = 0; v < kHumanValueCount; ++v) {
        out.values[v] = record.floats[v];
    }
}

} // namespace vireo
