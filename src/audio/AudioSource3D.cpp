// The audio source's hand-off to the engine each update (position, velocity, cone orientation and the
// values its curves give for the listener's distance) and its distance attenuation, which the engine asks
// for through the manager's rolloff callback. All distances are world units; a normalised distance is a
// distance divided by the source's far distance.

#include "audio-engine/AudioEngineChannel.h"
#include "audio/AudioFilterComponents.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioManager.h"
#include "audio/AudioSourceComponent.h"
#include "audio/AudioSpatial.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "math/Rotation.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The curve at the normalised distance, the time kept inside the curve's keys; a single key is read as it
// is.
float sourceCurveAt(KeyframeCurve& curve, float normalised) {
    if (curve.keyCount() == 1) {
        return curve.key(0).value;
    }
    Vector2 range;
    curve.getRange(range);
    return curve.evaluate(std::clamp(normalised, range.x, range.y));
}

} // namespace

void AudioSourceComponent::frameUpdate() {
    if (updateMode == kAudioUpdateModeUndecided) {
        if (AudioManager* manager = getAudioManager()) {
            updateMode = manager->getListenerUpdateMode(getEntity());
        }
    }
    if (updateMode == kAudioUpdateModeFrame) {
        updateChannels();
    }
}

void AudioSourceComponent::fixedStepUpdate() {
    if (updateMode == kAudioUpdateModeUndecided) {
        if (AudioManager* manager = getAudioManager()) {
            updateMode = manager->getListenerUpdateMode(getEntity());
        }
    }
    if (updateMode == kAudioUpdateModeFixedStep) {
        updateChannels();
    }
}

void AudioSourceComponent::updateChannels() {
    Entity* entity = getEntity();
    if (!enabled || entity == nullptr || !entity->isActiveInHierarchy()) {
        return;
    }
    for (size_t i = 0; i < additionalPlaybacks.size();) {
        AdditionalPlayback* record = additionalPlaybacks[i];
        uint8_t playing = 1;
        AudioEngineChannel::isPlaying(record->channel, &playing);
        if (playing == 0 || !updateChannel3D(record->channel, record)) {
            freeAdditional(i);
            continue;
        }
        ++i;
    }
    if (channel == 0) {
        return;
    }
    uint8_t channelPaused = 0;
    if (AudioEngineChannel::getPaused(channel, &channelPaused) == kAudioResultInvalidHandle) {
        // The engine dropped the voice (it ended or was stolen).
        startClockSet = false;
        endClockSet = false;
        channel = 0;
        return;
    }
    if (channelPaused == 0) {
        updateChannel3D(channel, nullptr);
    }
}

bool AudioSourceComponent::updateChannel3D(AudioEngineChannelHandle handle, AdditionalPlayback*) {
    if (handle == 0) {
        return false;
    }
    uint8_t playing = 0;
    if (AudioEngineChannel::isPlaying(handle, &playing) == kAudioResultInvalidHandle) {
        return false;
    }
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        return true;
    }
    Vector3 position;
    Quaternion rotation;
    transform->getWorldPositionAndRotation(position, rotation);
    // Bodies moved by physics are updated in the fixed step, where the time manager's clock is the fixed
    // one; the difference over that step is the body's velocity.
    const TimeManager* time = getTimeManager();
    const float inverseDelta = time != nullptr ? time->getInverseDeltaTime() : 0.0f;
    const Vector3 velocity = (position - lastPosition) * inverseDelta;
    Vector3 euler;
    quaternionToEuler(euler, rotation);
    const Vector3 orientation = audioNormalizeSafe(euler, kConeFallbackDirection);
    AudioEngineChannel::setConeAxis(handle, &orientation.x);
    AudioEngineChannel::setPlacement(handle, &position.x, &velocity.x);

    AudioManager* manager = getAudioManager();
    AudioListenerComponent* listener = manager != nullptr ? manager->getActiveListener() : nullptr;
    if (listener != nullptr) {
        const float distance = lengthVector3(position - listener->lastPosition);
        const float normalised = distance / farDistance;
        AudioEngineChannel::setPositionalShare(handle, sourceCurveAt(positionalLevelCurve, normalised));
        if (getClip() != nullptr) {
            const float spread =
                static_cast<float>(sourceCurveAt(speakerSpreadCurve, normalised) * kSourceSpreadScale);
            AudioEngineChannel::setSpreadAngle(handle, spread);
        }
        if (Component* found = entity->findComponentDerivedFrom(LowPassFilterComponent::kClassId)) {
            auto* lowPass = static_cast<LowPassFilterComponent*>(found);
            if (lowPass->cutoffCurve.keyCount() > 1) {
                const float x = sourceCurveAt(lowPass->cutoffCurve, normalised);
                lowPass->cutoffFrequency = kLowPassCutoffTop - x * kLowPassCutoffSpan;
                lowPass->applyParameters();
            }
        }
    }
    lastPosition = position;
    return true;
}

float AudioSourceComponent::computeAttenuation(float distance) const {
    const float nearValue = nearDistance;
    const float farValue = farDistance;
    AudioManager* manager = getAudioManager();
    const float scale = manager != nullptr ? manager->rolloffScale : 1.0f;
    float gain = 1.0f;
    switch (attenuationMode) {
    case kAttenuationLogarithmic: {
        float d = distance;
        if (d > nearValue && scale != 1.0f) {
            d = nearValue + (d - nearValue) * scale;
        }
        gain = nearValue / std::max(d, kMinAttenuationDistance);
        break;
    }
    case kAttenuationLinear: {
        const float range = farValue - nearValue;
        if (range <= 0.0f) {
            return 1.0f;
        }
        gain = (farValue - distance) / range;
        break;
    }
    case kAttenuationCurve:
        if (farValue <= 0.0f) {
            return 1.0f;
        }
        gain = const_cast<KeyframeCurve&>(attenuationCurve).evaluate(distance / farValue);
        break;
    default:
        return 1.0f;
    }
    return std::clamp(gain, 0.0f, 1.0f);
}

float sourceAttenuationCallback(AudioEngineChannelHandle handle, float distance) {
    const AudioSourceComponent* source = findSourceOfChannel(handle);
    return source != nullptr ? source->computeAttenuation(distance) : 0.0f;
}

float legacyRolloffGain(float rolloffFactor, float volume, float minVolume, float maxVolume, float distance) {
    float gain = 1.0f;
    const float q = (distance - 1.0f) * rolloffFactor + 1.0f;
    if (q > 0.0f) {
        gain = 1.0f / q;
    }
    gain *= volume;
    if (gain > maxVolume) {
        gain = maxVolume;
    }
    if (gain < minVolume) {
        gain = minVolume;
    }
    return gain;
}

void AudioSourceComponent::convertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume) {
    const auto gainAt = [&](float d) {
        return legacyRolloffGain(rolloffFactor, volume, minVolume, maxVolume, d);
    };
    attenuationCurve.keys.clear();
    attenuationCurve.invalidateCache();
    attenuationCurve.addKey(Keyframe(0.0f, gainAt(0.0f)));
    if (farDistance > kLegacyMinimumRange) {
        for (float d = kLegacyFirstDistance; farDistance > d; d *= 2.0f) {
            const float g = gainAt(d);
            const float h = d / kLegacyTangentDivisor;
            Keyframe key(d, g);
            key.inSlope = (g - gainAt(d - h)) / h;
            key.outSlope = (gainAt(d + h) - g) / h;
            attenuationCurve.addKey(key);
        }
    }
    attenuationCurve.addKey(Keyframe(farDistance, gainAt(farDistance)));
    if (farDistance > 0.0f) {
        const float factor = 1.0f / farDistance;
        for (Keyframe& key : attenuationCurve.keys) {
            key.time *= factor;
            key.inSlope /= factor;
            key.outSlope /= factor;
        }
    }
    attenuationCurve.invalidateCache();
}

} // namespace vireo
