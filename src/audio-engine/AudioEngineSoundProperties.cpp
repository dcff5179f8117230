// The sound's properties after creation that the other sound sources do not cover: the random ranges of
// its plays, its 3D distance range, cone and attenuation curve, the loop range in time units, its name and
// tags, its loading state, its read position and system, and a module's music controls reached through
// the sound's codec.

#include "audio-engine/AudioEngineSound.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioSoundStream.h"

#include <algorithm>
#include <cstring>

namespace vireo {

// The cone setter clamps both angles to kFullConeAngle, so this check stops the build if the
// constant is ever moved away from a full circle in degrees.
static_assert(kFullConeAngle == 360.0f, "the sound's cone defaults are the full circle");

namespace {

// The name of a sound without one.
constexpr char kSoundEmptyName[] = "";

// Limits value to low..high: with 0 and 360, an input of 400 gives 360 and -5 gives 0. NaN fails
// both comparisons and comes back unchanged, so callers have to reject it before they clamp.
float soundClamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// The loop range accepts these three units alone. The loop setter and getter both ask here before
// any conversion, so another unit is answered as unsupported and does not reach toFrames or
// fromFrames.
bool soundLoopUnitKnown(uint32_t unit) {
    return unit == kPositionUnitMilliseconds || unit == kPositionUnitSamples || unit == kPositionUnitBytes;
}

} // namespace

// Finds the codec that reads this sound's data. A sound with a streamOwner borrows the owner's
// stream, so the lookup goes through the owner first. Without a stream the result is null, which
// callers must handle: the tag lookup falls back to the sound's own list and the module controls
// answer unsupported.
CodecInstance* AudioEngineSound::readerCodec() const {
    const AudioEngineSound* owner = streamOwner ? streamOwner : this;
    return owner->stream ? static_cast<const AudioSoundStream*>(owner->stream)->codec : nullptr;
}

// Picks one tag source and does not merge two. Once a reader codec exists its list is the answer
// even when that list is null, and the sound's own tags are then not consulted. Callers must
// expect null.
AudioTagList* AudioEngineSound::tagList() const {
    if (CodecInstance* codec = readerCodec())
        return codec->tags;
    return tags;
}

// Copies the text into a buffer the sound holds, so the caller may free or change its string
// afterwards. A null text is refused and leaves the current name as it was.
AudioEngineResult AudioEngineSound::assignName(const char* text) {
    if (!text)
        return kAudioResultInvalidParameter;
    if (!name) {
        // The buffer is allocated on the first naming with the full fixed capacity. Later names of
        // whatever length reuse it, with no resize and no second allocation.
        name = static_cast<char*>(VIREO_AUDIO_ALLOC(kSoundNameCapacity, 0));
        if (!name)
            return kAudioResultOutOfMemory;
    }
    // strncpy writes no terminator when the text fills the given count, so the last byte is set by
    // hand. A name longer than kSoundNameCapacity - 1 characters is cut there without an error.
    std::strncpy(name, text, kSoundNameCapacity - 1);
    name[kSoundNameCapacity - 1] = '\0';
    return kAudioResultOk;
}

// Each range is set on its own. A negative argument means "keep the current value": (-1, 0.5, -1)
// changes the volume range alone. NaN also fails the >= test and so leaves its field untouched.
// The call still answers Ok in both cases.
AudioEngineResult AudioEngineSound::setRandomRanges(AudioEngineSound* handle, float frequency, float volume,
                                                    float pan) {
    AudioEngineSound* sound = nullptr;
    // The handle is checked before anything else, and sound is used only after an Ok result. The
    // other calls that need a ready sound open the same way; getLoadingState is the exception.
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (frequency >= 0.0f)
        sound->frequencyVariation = frequency;
    if (volume >= 0.0f)
        sound->volumeVariation = volume;
    if (pan >= 0.0f)
        sound->panVariation = pan;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getRandomRanges(AudioEngineSound* handle, float* frequency, float* volume,
                                                    float* pan) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // A null output means the caller does not want that value, so it is skipped and is not an
    // error. The distance, cone, curve and loop getters follow the same rule.
    if (frequency)
        *frequency = sound->frequencyVariation;
    if (volume)
        *volume = sound->volumeVariation;
    if (pan)
        *pan = sound->panVariation;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getDistanceRange(AudioEngineSound* handle, float* minimum,
                                                     float* maximum) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (minimum)
        *minimum = sound->minDistance;
    if (maximum)
        *maximum = sound->maxDistance;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::setConeShape(AudioEngineSound* handle, float insideAngle,
                                                 float outsideAngle, float outsideVolume) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // NaN compares false everywhere: it would pass every clamp and reach the plays' cone gains.
    if (insideAngle != insideAngle || outsideAngle != outsideAngle || outsideVolume != outsideVolume)
        return kAudioResultInvalidParameter;
    // Out of range values are pulled to the nearest limit and the call succeeds, so the getter may
    // return something other than what was passed: an inside angle of 400 is stored as 360.
    sound->coneInsideAngle = soundClamp(insideAngle, 0.0f, kFullConeAngle);
    sound->coneOutsideAngle = soundClamp(outsideAngle, 0.0f, kFullConeAngle);
    sound->coneOutsideVolume = soundClamp(outsideVolume, 0.0f, kMaxVolume);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getConeShape(AudioEngineSound* handle, float* insideAngle,
                                                 float* outsideAngle, float* outsideVolume) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (insideAngle)
        *insideAngle = sound->coneInsideAngle;
    if (outsideAngle)
        *outsideAngle = sound->coneOutsideAngle;
    if (outsideVolume)
        *outsideVolume = sound->coneOutsideVolume;
    return kAudioResultOk;
}

// The curve's gains must lie in 0..1 and its distances must rise strictly: distances 1, 5, 5 fail
// at the third point because equal is not greater. The whole array is checked before the sound is
// touched, so a refused curve leaves the previous one in place.
AudioEngineResult AudioEngineSound::setAttenuationCurve(AudioEngineSound* handle,
                                                        const AudioAttenuationPoint* points, int32_t count) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // A negative count is refused even when points is null, where the count would otherwise be
    // ignored.
    if (count < 0)
        return kAudioResultInvalidParameter;
    if (points)
        for (int32_t i = 0; i < count; ++i) {
            // Written so that NaN distances and gains fail too.
            if (!(points[i].gain >= 0.0f && points[i].gain <= 1.0f))
                return kAudioResultInvalidParameter;
            if (i > 0 && !(points[i].distance > points[i - 1].distance))
                return kAudioResultInvalidParameter;
        }
    // Only the pointer is stored, not a copy of the points. The caller's array must stay alive and
    // keep its checked order and gains for as long as the sound refers to it. Passing null removes
    // the curve and forces the count to 0.
    sound->attenuationPoints = points;
    sound->attenuationPointCount = points ? count : 0;
    return kAudioResultOk;
}

// Hands back the very pointer given to the setter, so the caller receives its own array and has
// nothing to free.
AudioEngineResult AudioEngineSound::getAttenuationCurve(AudioEngineSound* handle,
                                                        const AudioAttenuationPoint** points,
                                                        int32_t* count) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (points)
        *points = sound->attenuationPoints;
    if (count)
        *count = sound->attenuationPointCount;
    return kAudioResultOk;
}

// Both ends are inclusive and may use different units. With 1000 frames, a start of 200 and an end
// of 499 store loopStart 200 and loopLength 300. The fields are written only after all checks have
// passed, so a failed call keeps the old loop.
AudioEngineResult AudioEngineSound::setLoopRange(AudioEngineSound* handle, uint32_t start, uint32_t startUnit,
                                                 uint32_t end, uint32_t endUnit) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!soundLoopUnitKnown(startUnit) || !soundLoopUnitKnown(endUnit))
        return kAudioResultUnsupportedFormat;
    uint32_t first = 0, last = 0;
    result = sound->toFrames(start, startUnit, &first);
    if (result == kAudioResultOk)
        result = sound->toFrames(end, endUnit, &last);
    if (result != kAudioResultOk)
        return result;
    const uint32_t length = sound->lengthFrames;
    // A start at or past the sound's end falls back to the first frame and is not an error.
    if (first >= length)
        first = 0;
    // An end of 0 stands for the last frame, as does one past the end: with 1000 frames, 0 and
    // 5000 both become 999. The test on length keeps length - 1 from wrapping round for an empty
    // sound.
    if (last == 0 || last >= length)
        last = length > 0 ? length - 1 : 0;
    // The loop must span at least two frames. An empty sound also ends here, since both ends are 0
    // by now, so the later length - 1 is taken only with a length above zero.
    if (first >= last)
        return kAudioResultInvalidParameter;
    sound->loopStart = first;
    sound->loopLength = last - first + 1;
    // A looping stream whose loop is no longer the whole sound turns at the loop's end.
    if (sound->stream && sound->loops() && (first != 0 || last != length - 1))
        sound->stateFlags |= kSoundStateStreamLoopPart;
    // Called last, when the loop fields and the stream flag already hold their new values.
    sound->loopChanged();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getLoopRange(AudioEngineSound* handle, uint32_t* start,
                                                 uint32_t startUnit, uint32_t* end, uint32_t endUnit) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // A unit is checked only when its output is wanted, so a caller that passes null for one end
    // may give any unit for it.
    if ((start && !soundLoopUnitKnown(startUnit)) || (end && !soundLoopUnitKnown(endUnit)))
        return kAudioResultUnsupportedFormat;
    if (start)
        sound->fromFrames(sound->loopStart, startUnit, start);
    if (end) {
        // Turns start and length back into the inclusive last frame: 200 with length 300 gives
        // 499. A length of 0 reports the start itself, which avoids the subtraction going one
        // frame below it.
        const uint32_t last =
            sound->loopLength > 0 ? sound->loopStart + sound->loopLength - 1 : sound->loopStart;
        sound->fromFrames(last, endUnit, end);
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getName(AudioEngineSound* handle, char* buffer, int32_t length) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!buffer)
        return kAudioResultInvalidParameter;
    // Capping at the name's capacity also bounds the zero padding that strncpy writes, so a huge
    // length does not fill the caller's whole buffer.
    length = std::min(length, kSoundNameCapacity);
    // A zero or negative length leaves the buffer untouched and still succeeds. This must come
    // before the size_t conversion below, where a negative number would turn into a huge count.
    if (length <= 0)
        return kAudioResultOk;
    // One byte is kept for the terminator: a length of 8 turns "explosion" into "explosi", and a
    // length of 1 yields just the terminator. A sound without a name gives an empty string.
    std::strncpy(buffer, sound->name ? sound->name : kSoundEmptyName, size_t(length) - 1);
    buffer[length - 1] = '\0';
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::countTags(AudioEngineSound* handle, int32_t* count, int32_t* updated) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // Having no tag list counts as zero tags and succeeds, whereas readTag answers
    // kAudioResultNoTags in the same situation.
    int32_t total = 0, changed = 0;
    if (const AudioTagList* list = sound->tagList())
        list->count(&total, &changed);
    if (count)
        *count = total;
    if (updated)
        *updated = changed;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::readTag(AudioEngineSound* handle, const char* tagName, int32_t index,
                                            AudioTagView* out) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    AudioTagList* list = sound->tagList();
    return list ? list->get(tagName, index, out) : kAudioResultNoTags;
}

AudioEngineResult AudioEngineSound::getLoadingState(AudioEngineSound* handle, int32_t* state,
                                                    uint32_t* percentBuffered, bool* starving, bool* busy) {
    // Asked also of a sound that is still opening: only the handle is checked.
    void* object = nullptr;
    AudioEngineResult result = AudioEngineObject::validateHandle(handle, &object);
    if (result != kAudioResultOk)
        return result;
    AudioEngineSound* sound = handle;
    int32_t reported = sound->loadingState;
    // Waiting for data replaces Ready alone; the other loading states pass through. Since the
    // value is then no longer Ready, the test further down cannot turn it into Playing.
    if (reported == kSoundLoadingReady && (sound->stateFlags & kSoundStateWaitsForData))
        reported = kSoundLoadingWaitingForData;
    uint32_t percent = 0;
    bool dry = false, waiting = false;
    AudioEngineResult failure = kAudioResultOk;
    if (auto* stream = static_cast<AudioSoundStream*>(sound->stream)) {
        // The stream's fields are read into locals under the system's stream update lock. The
        // caller's outputs are written after the scope has closed.
        AudioLockScope scope(sound->system ? sound->system->streamUpdateLock : nullptr);
        // The recorded failure becomes the return value whether or not the stream has finished,
        // while the Failed state needs both. The outputs are filled in either case, so they can be
        // read even when the result is an error.
        failure = stream->failure;
        if (stream->finished.load(std::memory_order_acquire) && failure != kAudioResultOk)
            reported = kSoundLoadingFailed;
        else if (reported == kSoundLoadingReady && stream->channel.running && !stream->starving)
            reported = kSoundLoadingPlaying;
        const AudioEngineFile* file = stream->codec ? stream->codec->file : nullptr;
        // A stream whose file has no ring has no fill level to ask for and reports 100. A sound
        // without a stream keeps the initial 0.
        percent = file && file->ring ? uint32_t(file->bufferedPercent()) : 100;
        dry = stream->starving;
        waiting = stream->diskBusy;
    }
    if (state)
        *state = reported;
    if (percentBuffered)
        *percentBuffered = percent;
    if (starving)
        *starving = dry;
    if (busy)
        *busy = waiting;
    return failure;
}

AudioEngineResult AudioEngineSound::setReadPosition(AudioEngineSound* handle, uint32_t position) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // Relaxed order keeps the value itself whole between threads but orders no other memory around
    // it. Do not use this position to signal that other data is ready.
    sound->readPosition.store(position, std::memory_order_relaxed);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getReadPosition(AudioEngineSound* handle, uint32_t* position) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!position)
        return kAudioResultInvalidParameter;
    *position = sound->readPosition.load(std::memory_order_relaxed);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getSystem(AudioEngineSound* handle, AudioEngineSystem** out) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = sound->system;
    return kAudioResultOk;
}

// ---- module music controls ----

namespace {

// The sound's codec when its description has the control, else null (the caller answers 25).
template <typename Callback>
CodecInstance* soundMusicCodec(const AudioEngineSound* sound, Callback CodecDescription::*control) {
    // The pointer to member selects which callback must be present, and the template lets one
    // lookup serve callbacks of different signatures. A non-null result means that this one
    // callback can be called; it says nothing about the codec's other controls.
    CodecInstance* codec = sound->readerCodec();
    return codec && codec->description.*control ? codec : nullptr;
}

} // namespace

// Shows the pattern of the module controls: check the handle and arguments, find a codec with the
// callback, enter its memory context, then call it with the codec's state. The callback's own
// result is returned unchanged. The getters zero their output before the lookup, so an unsupported
// sound leaves 0 there.
AudioEngineResult AudioEngineSound::getModuleChannelCount(AudioEngineSound* handle, int32_t* count) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!count)
        return kAudioResultInvalidParameter;
    *count = 0;
    CodecInstance* codec = soundMusicCodec(sound, &CodecDescription::getMusicChannelCount);
    if (!codec)
        return kAudioResultUnsupportedFormat;
    codec->enterMemoryContext();
    return codec->description.getMusicChannelCount(&codec->state, count);
}

AudioEngineResult AudioEngineSound::setModuleChannelVolume(AudioEngineSound* handle, int32_t channel,
                                                           float volume) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // NaN is the one volume refused here. The channel index and other volumes go to the codec as
    // given, without a clamp.
    if (volume != volume)
        return kAudioResultInvalidParameter;
    CodecInstance* codec = soundMusicCodec(sound, &CodecDescription::setMusicChannelVolume);
    if (!codec)
        return kAudioResultUnsupportedFormat;
    codec->enterMemoryContext();
    return codec->description.setMusicChannelVolume(&codec->state, channel, volume);
}

AudioEngineResult AudioEngineSound::getModuleChannelVolume(AudioEngineSound* handle, int32_t channel,
                                                           float* volume) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!volume)
        return kAudioResultInvalidParameter;
    *volume = 0.0f;
    CodecInstance* codec = soundMusicCodec(sound, &CodecDescription::getMusicChannelVolume);
    if (!codec)
        return kAudioResultUnsupportedFormat;
    codec->enterMemoryContext();
    return codec->description.getMusicChannelVolume(&codec->state, channel, volume);
}

AudioEngineResult AudioEngineSound::setModuleTempoScale(AudioEngineSound* handle, float scale) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // NaN has to be turned away first because soundClamp would pass it on to the codec. Other
    // scales are limited to the module tempo range, so an extreme value is reduced and not
    // refused.
    if (scale != scale)
        return kAudioResultInvalidParameter;
    CodecInstance* codec = soundMusicCodec(sound, &CodecDescription::setMusicSpeed);
    if (!codec)
        return kAudioResultUnsupportedFormat;
    codec->enterMemoryContext();
    return codec->description.setMusicSpeed(&codec->state,
                                            soundClamp(scale, kMinModuleTempoScale, kMaxModuleTempoScale));
}

AudioEngineResult AudioEngineSound::getModuleTempoScale(AudioEngineSound* handle, float* scale) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!scale)
        return kAudioResultInvalidParameter;
    *scale = 0.0f;
    CodecInstance* codec = soundMusicCodec(sound, &CodecDescription::getMusicSpeed);
    if (!codec)
        return kAudioResultUnsupportedFormat;
    codec->enterMemoryContext();
    return codec->description.getMusicSpeed(&codec->state, scale);
}

} // namespace vireo
