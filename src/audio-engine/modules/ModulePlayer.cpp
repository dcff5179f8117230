/*
 * Plays pattern-based songs by stepping a clock of ticks. advanceTick reads a row on a row's first
 * tick and runs running effects on the others, and both routes change voice fields that
 * applyVoiceChanges turns into level, pan, frequency and start or stop. render asks for a tick
 * whenever the current one is used up and mixes the frames between ticks, while seek and
 * computeLength drive the same clock without mixing. finishOpen has to run once the song data is
 * loaded, since it sets the output format, makes the voices, may measure the song and ends with
 * restart. The module callbacks at the end map codec calls onto the player.
 */
#include "audio-engine/modules/ModulePlayer.h"

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/DspUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The periods of one octave (C to B) in quarter Amiga units of the lowest octave, times 16.
constexpr int32_t kModuleOctavePeriods[12] = {1712, 1616, 1525, 1440, 1357, 1281,
                                              1209, 1141, 1077, 1017, 961,  907};
// Indices run from 1 (index 0 and below has its own period), so 159 is the highest entry
// periodTableEntry works out.
constexpr int32_t kModulePeriodTableSize = 160;
// Half a sine period in 32 steps, amplitudes 0-255.
constexpr uint8_t kModuleSineTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                          224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                          212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
// Indexed by a finetune of 0-15. Entries 0-7 climb from 8363, while 8-15 hold the lower rates,
// climbing from 7895 back towards 8363.
constexpr uint16_t kModuleFinetuneRates[16] = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                               7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};
// Ticks the length measurement plays at most (a guard; a song ends by its visited rows long before).
constexpr uint32_t kModuleMostMeasuredTicks = 1u << 22;
// The longest song length a measurement gives, in seconds of output: a sound decoded whole is rendered
// to its measured length, and a song's rows, speeds and delays may otherwise ask for days of it.
constexpr uint32_t kModuleMostMeasuredSeconds = 600;
// Output frames a tick lasts at least, so that no speed scale makes the render loop stand still.
constexpr int32_t kModuleMinSamplesPerTick = 1;

int32_t moduleClampVolume(int32_t volume) {
    return std::clamp(volume, 0, 64);
}

} // namespace

// ---- envelopes ----

int32_t moduleFineSine(uint32_t position) {
    // Built once, on the first call. A full period takes 256 steps with a peak of 64: position 64
    // gives 64 and 192 gives -64. The mask below wraps any position, so callers may let their
    // counter run on.
    static const auto table = [] {
        std::array<int8_t, 256> values{};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int8_t(std::lrint(64.0 * std::sin(2.0 * M_PI * double(i) / 256.0)));
        return values;
    }();
    return table[position & 255];
}

// Advances an envelope by one tick. Between nodes the value moves by a slope in 16.16 fixed point,
// and on a node's tick it is set exactly, so rounding never builds up. With nodes (tick 0, value
// 64) and (tick 8, value 0) the slope is -8.0 a tick: the outputs are 64, 56, 48 and so on, and at
// tick 8 the last node holds 0 and sets ended.
void moduleEnvelopeStep(const ModuleEnvelope& envelope, ModuleEnvelopeState& state, bool keyOff) {
    const int32_t count = std::clamp(envelope.nodeCount, 0, kEnvelopeMostNodes);
    // Callers return right after a hold, so the tick does not advance and the next call meets the
    // same node again. That is how a sustained envelope notices the key being released.
    auto hold = [&state](int32_t value) {
        state.value = value << 16;
        state.slope = 0;
        state.output = value;
    };
    // Tells a tick that landed on a node, whose value is already set, from one between nodes,
    // which still has to add the slope.
    bool entered = false;
    // Each pass enters one node; nodes on the same tick, and jumps back to a loop's start, pass again.
    for (int32_t pass = 0; pass <= kEnvelopeMostNodes + 2; ++pass) {
        // The limit on passes matters for loops whose nodes all share one tick: they would jump
        // back to the start without end.
        if (state.node < 0 || state.node >= count || state.tick < envelope.nodes[state.node].tick)
            break;
        entered = true;
        const int32_t at = state.node;
        const bool sustain = (envelope.flags & kEnvelopeSustain) && !keyOff;
        // While the key is down the sustain range works as a loop. If its start is not before its
        // end it is a single point, and the value is frozen there. An end outside the nodes
        // switches the sustain off.
        if (sustain && at >= envelope.sustainEnd && envelope.sustainEnd < count) {
            if (envelope.sustainStart >= envelope.sustainEnd) {
                hold(envelope.nodes[at].value);
                return;
            }
            state.node = std::clamp(envelope.sustainStart, 0, count - 1);
            state.tick = envelope.nodes[state.node].tick;
            continue;
        }
        // The jump happens on the loop end's own tick, so that tick gives the start node's value
        // and one round lasts the end's tick minus the start's tick.
        if ((envelope.flags & kEnvelopeLoop) && at >= envelope.loopEnd && envelope.loopEnd < count) {
            if (envelope.loopStart >= envelope.loopEnd) {
                hold(envelope.nodes[std::clamp(envelope.loopStart, 0, count - 1)].value);
                return;
            }
            state.node = std::clamp(envelope.loopStart, 0, count - 1);
            state.tick = envelope.nodes[state.node].tick;
            continue;
        }
        if (at == count - 1) {
            hold(envelope.nodes[at].value);
            state.ended = true;
            return;
        }
        const ModuleEnvelope::Node& from = envelope.nodes[at];
        const ModuleEnvelope::Node& to = envelope.nodes[at + 1];
        const int32_t span = int32_t(to.tick) - int32_t(from.tick);
        state.slope = span > 0 ? int32_t(int64_t(to.value - from.value) * 0x10000 / span) : 0;
        state.value = from.value << 16;
        state.node = at + 1;
        if (span > 0)
            break;
        // The next node lies on the same tick (or before it, in a damaged file): it is entered at once.
        state.tick = to.tick;
    }
    if (!entered)
        state.value += state.slope;
    state.output = state.value >> 16;
    state.tick += 1;
}

// ---- voices and channels ----

void ModuleChannel::clear() {
    // The mix level is set from outside through moduleSetChannelVolume and is not part of the
    // song, so it outlives the reset. restart(true) is what puts it back to 1.
    float keptLevel = mixLevel;
    *this = ModuleChannel();
    mixLevel = keptLevel;
}

// ---- the core ----

ModulePlayer::ModulePlayer() {
    scratchVoice.player = this;
}

ModulePlayer::~ModulePlayer() {
    releaseEffectUnits();
    releaseEngineVoices();
    releaseSampleSounds();
}

// Once finishOpen has filled in the format its rate counts. Before that the system's rate is used,
// or the default when there is no system.
double ModulePlayer::outputRate() const {
    if (state.waveFormats && state.waveFormats->frequency > 0)
        return double(state.waveFormats->frequency);
    return system ? double(system->outputRate) : double(kDefaultFrequency);
}

// Takes the first voice not in use. When there is none, the channel and out stay untouched. A
// voice the channel held before is not freed here: it stays in use with the channel as its owner,
// though the channel now points to the new one.
AudioEngineResult ModulePlayer::allocateVoice(ModuleChannel* channel, ModuleVoice** out) {
    for (ModuleVoice& voice : voices) {
        if (voice.inUse)
            continue;
        voice.clear();
        voice.inUse = true;
        voice.owner = channel;
        if (channel)
            channel->voice = &voice;
        if (out)
            *out = &voice;
        return kAudioResultOk;
    }
    return kAudioResultNotFound;
}

void ModulePlayer::freeVoiceWhenSilent(ModuleVoice* voice) {
    if (!voice || voice->playing)
        return;
    resetVoiceDsp(*voice);
    voice->startPending = false;
    // The owner may have moved on to another voice since, and that newer link must not be cut.
    if (voice->owner && voice->owner->voice == voice)
        voice->owner->voice = nullptr;
    voice->owner = nullptr;
    voice->inUse = false;
}

// Turns the tempo into whole output frames per tick, dropping the fraction: at 48000 frames and 50
// ticks a second a tick lasts 960 frames. Below the lowest tick rate, as with a speed scale of 0,
// the former tick length stays, which avoids a division by zero. The upper cap keeps the
// conversion to int32_t in range.
AudioEngineResult ModulePlayer::setTempo(int32_t requested) {
    tempo = std::max(1, requested);
    double ticksPerSecond = double(tempo) * 2.0 * kTickRateFactor * double(speedScale);
    if (ticksPerSecond >= kMinTickRate) {
        double perTick = outputRate() / ticksPerSecond;
        samplesPerTick =
            perTick >= double(INT32_MAX) ? INT32_MAX : std::max(kModuleMinSamplesPerTick, int32_t(perTick));
    }
    return kAudioResultOk;
}

// The song's own tempo is kept apart from the scale, so a later tempo change in the song still has
// the scale applied. A tick already being rendered keeps its length.
AudioEngineResult ModulePlayer::setSpeed(float scale) {
    speedScale = scale;
    return setTempo(tempo);
}

// Also marks the song as ended and not playing. A caller that wants it to go on has to set both
// flags again afterwards, as restart and seek do.
AudioEngineResult ModulePlayer::stopAllVoices() {
    playing = false;
    songEnded = true;
    for (ModuleChannel& channel : channels)
        channel.voice = nullptr;
    for (ModuleVoice& voice : voices) {
        voice.playing = false;
        voice.startPending = false;
        voice.owner = nullptr;
        voice.inUse = false;
        stopVoiceChannel(&voice);
        resetVoiceDsp(voice);
    }
    return kAudioResultOk;
}

// Sets the voice up to play from its pending offset and leaves startPending set. The offset is
// used once and cleared on both paths, so it cannot leak into a later note.
AudioEngineResult ModulePlayer::startVoice(const ModuleSample* sample, ModuleVoice* voice,
                                           bool connectVoiceDsp) {
    if (!voice)
        return kAudioResultInvalidParameter;
    voice->sample = sample;
    // A new note starts its unit from silence, so the last note's filter state does not ring into it.
    resetVoiceDsp(*voice);
    voice->useDsp = connectVoiceDsp && voiceDsp(*voice) != nullptr;
    if (!sample || !sample->hasSound()) {
        // Nothing to play: the note stays silent and the voice stays allocated.
        voice->playing = false;
        voice->pendingStartOffset = 0;
        return kAudioResultOk;
    }
    uint32_t offset = voice->pendingStartOffset;
    voice->pendingStartOffset = 0;
    // An offset past the end starts on the last frame: 900 in a sample of 500 frames becomes 499.
    voice->position = double(std::min(offset, sample->frames - 1));
    voice->forward = true;
    voice->paused = musicPaused;
    voice->playing = true;
    voice->startPending = true;
    return kAudioResultOk;
}

// Puts the song back to its first row. stopAllVoices comes first because it sets the end flags
// that are reversed below. The speed scale is kept, and with resetLevels false the channels' mix
// levels are too.
AudioEngineResult ModulePlayer::restart(bool resetLevels) {
    AudioEngineResult result = stopAllVoices();
    if (result != kAudioResultOk)
        return result;
    globalVolume = initialGlobalVolume;
    ticksPerRow = initialTicksPerRow;
    row = order = 0;
    // The first advanceTick picks these up as the position to play. Later on, -1 means that
    // nothing is pending.
    pendingRow = pendingOrder = 0;
    jumpedThisRow = false;
    tick = extraRowTicks = 0;
    samplesLeftInTick = 0;
    renderedSamples = 0;
    songEnded = false;
    if (resetLevels)
        mixGeneration = 1;
    // The module's group starts afresh: playing, at full level, its output the music unit.
    musicPaused = false;
    musicGroup.outputUnit = musicDsp;
    if (musicGroup.paused)
        musicGroup.setPausedState(false, true);
    if (musicGroup.volume != 1.0f) {
        musicGroup.volume = 1.0f;
        musicGroup.updateVolume();
    }
    if (hasVisitedRows)
        std::fill(visitedRows.begin(), visitedRows.end(), uint8_t(0));
    // Works out the tick length again, as the song may have changed its tempo while it played.
    setTempo(initialTempo);
    for (int32_t i = 0; i < kModuleMaxChannels; ++i) {
        ModuleChannel& channel = channels[i];
        channel.clear();
        channel.pan = initialChannelPan[i];
        channel.volume = initialChannelVolume[i];
        if (resetLevels)
            channel.mixLevel = 1.0f;
    }
    for (ModuleVoice& voice : voices)
        voice.clear();
    scratchVoice.clear();
    // Runs after the channels and voices are reset, so what the format sets up here is not wiped
    // again.
    restartFormat();
    playing = true;
    return kAudioResultOk;
}

AudioEngineResult ModulePlayer::getModuleLength(uint32_t* out, uint32_t unit) const {
    if (!out)
        return kAudioResultInvalidParameter;
    switch (unit) {
    case kPositionUnitModuleOrder:
        *out = uint32_t(orderCount);
        break;
    case kPositionUnitModulePattern:
        *out = uint32_t(patternCount);
        break;
    // The count belongs to the pattern at the current order, so it can change while the song
    // plays. An order outside the list, or one naming a pattern that does not exist, gives 0.
    case kPositionUnitModuleRow: {
        int32_t pattern = order < orderCount ? orderList[order] : -1;
        *out = pattern >= 0 && pattern < int32_t(patterns.size()) ? uint32_t(patterns[pattern].rows) : 0;
        break;
    }
    case kPositionUnitSamples:
        *out = state.waveFormats ? state.waveFormats->lengthPcm : kPcmLengthUnknown;
        break;
    default:
        break;
    }
    return kAudioResultOk;
}

AudioEngineResult ModulePlayer::getModulePosition(uint32_t* out, uint32_t unit) const {
    if (!out)
        return kAudioResultInvalidParameter;
    switch (unit) {
    case kPositionUnitModuleOrder:
        *out = uint32_t(order);
        break;
    case kPositionUnitModulePattern:
        *out = order < orderCount ? orderList[order] : 0;
        break;
    case kPositionUnitModuleRow:
        *out = uint32_t(row);
        break;
    // renderedSamples counts a tick in full as soon as it begins, so the part not yet played is
    // taken off. With two ticks of 960 begun and 200 frames left, the position is 1920 - 200 =
    // 1720.
    case kPositionUnitSamples:
        *out = renderedSamples - uint32_t(std::max(0, samplesLeftInTick));
        break;
    default:
        break;
    }
    return kAudioResultOk;
}

AudioEngineResult finetuneToC2Rate(int32_t finetune, uint32_t* outRate) {
    if (!outRate)
        return kAudioResultInvalidParameter;
    // Only the low byte counts, and only 0-15 pick a rate: 8 gives 7895, while 16 or -1 gives the
    // plain 8363.
    uint32_t value = uint32_t(finetune) & 0xFF;
    *outRate = value < 16 ? kModuleFinetuneRates[value] : 8363;
    return kAudioResultOk;
}

// ---- DSP units ----

AudioEngineResult ModulePlayer::createEffectUnit(const DspPluginRecord* record, DspUnit** out) {
    *out = nullptr;
    if (system && system->pluginRegistry)
        return system->pluginRegistry->createDsp(record, out);
    // A codec opened without a system mixes its voices itself, through units of no system.
    return AudioPluginRegistry::createDspOfSystem(system, record, out);
}

// Makes one unit per voice, matched by index, so the voices must exist already. assign drops older
// pointers without releasing them; releaseEffectUnits has to come first if there are units. After
// a failure the slots not reached are null, which releaseEffectUnits skips.
AudioEngineResult ModulePlayer::createVoiceDspUnits(const DspPluginRecord* record) {
    voiceDspUnits.assign(voices.size(), nullptr);
    for (DspUnit*& unit : voiceDspUnits) {
        AudioEngineResult result = createEffectUnit(record, &unit);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

DspUnit* ModulePlayer::voiceDsp(const ModuleVoice& voice) const {
    // The scratch voice never has a unit, whatever index it holds, so using it cannot disturb the
    // filter state of a real voice.
    return voice.index >= 0 && size_t(voice.index) < voiceDspUnits.size() && &voice != &scratchVoice
               ? voiceDspUnits[size_t(voice.index)]
               : nullptr;
}

void ModulePlayer::resetVoiceDsp(const ModuleVoice& voice) const {
    if (DspUnit* unit = voiceDsp(voice))
        unit->reset();
}

void ModulePlayer::releaseEffectUnits() {
    for (DspUnit* unit : voiceDspUnits)
        if (unit)
            unit->release(true);
    voiceDspUnits.clear();
}

// Works on interleaved stereo floats. A unit without a read callback passes the sound through: 480
// frames copy 3840 bytes. The two buffers must not overlap because of that copy.
void ModulePlayer::runEffectUnit(DspUnit* unit, float* in, float* out, uint32_t frames) {
    unit->callbackContext.unit = unit;
    if (unit->pluginRecord.read)
        unit->pluginRecord.read(&unit->callbackContext, in, out, frames, 2, 2);
    else
        std::memcpy(out, in, size_t(frames) * 2 * sizeof(float));
}

// ---- the runtime ----

AudioEngineResult ModulePlayer::finishOpen(uint32_t mode, const AudioSoundCreateInfo* info) {
    AudioEngineResult result = codecAllocateOneFormat(&state);
    if (result != kAudioResultOk)
        return result;
    WaveFormat& format = *state.waveFormats;
    format.lengthBytes = state.fileSize;
    // The caller's format wins, otherwise software mode gives float and the rest 16-bit. Any other
    // format falls back to 16-bit, because render writes just these two.
    if (info && info->format != 0)
        format.format = info->format;
    else
        format.format = (mode & kSoundModeSoftware) ? kSampleFormatFloat : kSampleFormatPcm16;
    if (format.format != kSampleFormatPcm16 && format.format != kSampleFormatFloat)
        format.format = kSampleFormatPcm16;
    format.channels = 2;
    std::memcpy(format.name, songName, sizeof songName);
    format.frequency = system ? system->outputRate : int32_t(kDefaultFrequency);
    format.blockAlign = uint32_t(format.channels * (format.format == kSampleFormatFloat ? 4 : 2));
    format.lengthPcm = kPcmLengthUnknown;
    endsAtLength = !(mode & kSoundModeStream);

    voiceCount = voicePoolSize();
    result = createSampleSounds();
    if (result == kAudioResultOk)
        result = createEngineVoices();
    if (result != kAudioResultOk)
        return result;
    // Two floats a frame. The size also limits the pieces render mixes at a time.
    mixBuffer.assign(size_t(system->mixBlockLength) * 2, 0.0f);
    // A sound decoded whole needs the song's end, so its length is measured like an asked-for one.
    bool measure =
        (mode & (kSoundModeDecodeToSample | kSoundModeMeasureLength)) || !(mode & kSoundModeStream);
    if (measure) {
        // One flag for each of 256 rows in each order, so 10 orders take 2560 bytes. The flags
        // stay in use after measuring: ordinary playback then also ends at a repeated row, unless
        // the song loops for ever. Without them the song carries on at restartPosition after its
        // last order.
        visitedRows.assign(size_t(std::max(orderCount, 1)) * 256, uint8_t(0));
        hasVisitedRows = true;
        computeLength();
    }
    state.subsoundCount = 0;
    // Needed after computeLength too, which leaves the player stopped with its flags set. Here the
    // mix levels are reset as well.
    return restart(true);
}

// Marks the current row as played and returns true when the song should end there, either because
// the row was played before or because the order is outside the list. Order 2, row 5 uses flag
// 517. During measuring a repeat ends even a song that loops for ever, as its length would
// otherwise have no end.
bool ModulePlayer::visitRow() {
    if (order < 0 || order >= orderCount)
        return true;
    if (!hasVisitedRows || row < 0 || row >= 256)
        return false;
    uint8_t& flag = visitedRows[size_t(order) * 256 + size_t(row)];
    if (flag) {
        // A song that loops for ever starts a new pass instead of falling silent on rows it has played.
        if (loopForever && !measuring) {
            std::fill(visitedRows.begin(), visitedRows.end(), uint8_t(0));
            visitedRows[size_t(order) * 256 + size_t(row)] = 1;
            return false;
        }
        return true;
    }
    flag = 1;
    return false;
}

// A sampleIndex of 0 or more overrides the instrument number. A number with no sample gives the
// scratch sample, so callers get a valid pointer in every case.
const ModuleSample* ModulePlayer::sampleOf(const ModuleChannel* channel) const {
    if (channel->sampleIndex >= 0)
        return size_t(channel->sampleIndex) < samples.size() ? &samples[size_t(channel->sampleIndex)]
                                                             : &scratchSample;
    if (channel->instrument < sampleCount && channel->instrument < samples.size())
        return &samples[channel->instrument];
    return &scratchSample;
}

// Each octave halves the period by a shift: index 1 gives 1712 * 16 = 27392, index 13 gives 13696
// and index 25 gives 6848. The result is at least 1.
int32_t ModulePlayer::periodTableEntry(int32_t index) {
    if (index <= 0)
        return 1814 * 16;
    index = std::min(index, kModulePeriodTableSize - 1);
    int32_t octave = (index - 1) / 12;
    return std::max(1, (kModuleOctavePeriods[(index - 1) % 12] * 16) >> octave);
}

// Scales the table period for a sample whose rate is not 8363. Twice that rate, 16726, halves
// 27392 to 13696. A rate of 0 leaves the table period as it is and avoids the division.
int32_t ModulePlayer::notePeriodFor(int32_t note, uint32_t c2Rate) {
    int32_t entry = periodTableEntry(note);
    if (c2Rate == 0)
        return entry;
    return int32_t(int64_t(entry) * 8363 / int64_t(c2Rate));
}

// Plays one row on all channels. With apply false the notes and effects still run, so jumps, speed
// and tempo changes count for measuring, but nothing is passed on to the voices' sound.
void ModulePlayer::processRow(bool apply) {
    if (hasVisitedRows && visitRow()) {
        songEnded = true;
        repeatedRowFound = true;
        return;
    }
    jumpedThisRow = false;
    const ModulePattern* pattern = nullptr;
    if (order >= 0 && order < orderCount && orderList[order] < patterns.size())
        pattern = &patterns[orderList[order]];
    // Stands in when there is no pattern or row to read, so the channels go through the same steps
    // with an empty cell.
    static const uint8_t kEmptyCell[kModuleCellBytes] = {};
    for (int32_t c = 0; c < channelCount; ++c) {
        ModuleChannel* channel = &channels[c];
        const uint8_t* cell = kEmptyCell;
        if (pattern && row >= 0 && row < pattern->rows)
            cell = &pattern->cells[(size_t(row) * size_t(channelCount) + size_t(c)) * kModuleCellBytes];
        ModuleVoice* voice = voiceOf(channel);
        // Instruments count from 1 in the cell. 0 means none given, and the channel keeps its last
        // one.
        if (cell[1])
            channel->instrument = uint8_t(cell[1] - 1);
        channel->savedVolume = voice->volume;
        channel->savedPeriod = voice->period;
        // When a tremolo stops, the volume it had reached becomes the real volume: 40 with a delta
        // of -8 goes on as 32. This has to come before the delta is cleared and lastEffect is
        // overwritten.
        if (isTremolo(channel->lastEffect) && !isTremolo(cell[3]))
            voice->volume = moduleClampVolume(voice->volume + voice->volumeDelta);
        voice->volumeDelta = 0;
        voice->changeFlags = 0;
        channel->lastEffect = cell[3];
        channel->effect = cell[3];
        channel->parameter = cell[4];
        channel->rowHasInstrument = cell[1] != 0;
        channel->rowVolumeColumn = cell[2];
        rowNote(channel, voice, cell);
        // rowNote can give the channel a different voice, so the pointer is fetched again before
        // it is used.
        voice = voiceOf(channel);
        voice->periodDelta = 0;
        voice->changeFlags |= kVoicePeriodChanged | kVoiceVolumeChanged | kVoicePanChanged;
        rowEffect(channel, voice, cell);
        voiceTick(channel, voiceOf(channel));
        if (apply && channel->voice)
            applyVoiceChanges(channel, sampleOf(channel));
    }
}

// Handles the ticks between rows. The deltas last a single tick: vibrato and tremolo work theirs
// out anew each time, and the base period and volume stay unchanged beneath them.
void ModulePlayer::processTicks() {
    for (int32_t c = 0; c < channelCount; ++c) {
        ModuleChannel* channel = &channels[c];
        ModuleVoice* voice = voiceOf(channel);
        voice->volumeDelta = 0;
        voice->periodDelta = 0;
        voice->changeFlags = 0;
        tickEffect(channel, voice);
        voiceTick(channel, voiceOf(channel));
        if (channel->voice)
            applyVoiceChanges(channel, sampleOf(channel));
    }
}

// Turns the changes flagged in this tick into what the mixer uses. The start comes first and the
// stop last, so a voice flagged for both in one tick ends up silent.
void ModulePlayer::applyVoiceChanges(ModuleChannel* channel, const ModuleSample* sample) {
    ModuleVoice* voice = channel->voice;
    if (!voice)
        return;
    // A period of 0 means no pitch is known yet, so the voice keeps the frequency it had.
    if (voice->period + voice->periodDelta == 0)
        voice->changeFlags &= uint8_t(~kVoicePeriodChanged);
    if (voice->changeFlags & kVoiceStart)
        startVoice(sample, voice);
    if (voice->changeFlags & kVoiceVolumeChanged) {
        float gain = float(voice->volume + voice->volumeDelta) * volumeScale() * voiceLevelFactor(*voice) *
                     kMusicGain * channel->mixLevel;
        voice->level = std::max(0.0f, gain);
    }
    if (voice->changeFlags & kVoicePanChanged)
        voice->pan = std::clamp(
            (float(voicePan(*voice)) - kModulePanCentre) / kModulePanCentre * panSeparation, -1.0f, 1.0f);
    if (voice->changeFlags & kVoicePeriodChanged) {
        // A vibrato can push a small period to 0 or below, hence the lower limit.
        int32_t period = std::max(1, voice->period + voice->periodDelta);
        voice->frequency = frequencyOfPeriod(period);
    }
    if (voice->changeFlags & kVoiceStop) {
        voice->playing = false;
        voice->pendingStartOffset = 0;
    }
}

// Moves the song on by one tick. Tick 0 takes the pending position and reads a row, and later
// ticks run the effects if apply is set. At speed 6 a row lasts ticks 0 to 5, and extraRowTicks
// lengthens the current row only.
AudioEngineResult ModulePlayer::advanceTick(bool apply) {
    if (tick == 0) {
        if (!songEnded || loopForever) {
            if (pendingOrder >= 0) {
                order = pendingOrder;
                pendingOrder = -1;
            }
            if (pendingRow >= 0) {
                row = pendingRow;
                pendingRow = -1;
            }
            const ModulePattern* pattern =
                order >= 0 && order < orderCount && orderList[order] < patterns.size()
                    ? &patterns[orderList[order]]
                    : nullptr;
            int32_t rows = pattern ? pattern->rows : kModuleRowsPerPattern;
            // A jump may aim at a row that a shorter pattern does not have.
            if (row >= rows)
                row = 0;
            processRow(apply);
            // The normal step to the next row is taken only if no effect chose one. An effect that
            // sets pendingOrder must therefore set pendingRow too, or the song walks on from row +
            // 1 in the new order.
            if (pendingRow == -1) {
                pendingRow = row + 1;
                if (pendingRow >= rows) {
                    pendingOrder = order + 1 < orderCount ? order + 1 : restartPosition;
                    pendingRow = 0;
                }
            }
        } else {
            stopAllVoices();
        }
    } else if (apply) {
        processTicks();
    }
    tick += 1;
    if (tick >= ticksPerRow + extraRowTicks) {
        tick = 0;
        extraRowTicks = 0;
    }
    if (ticksPerRow <= 0) {
        // Speed 0 ends the song.
        songEnded = true;
        // From -1 the next call counts up to 0 and is set back to -1 here, so no further row is
        // read while the speed stays at 0. computeLength takes this as the row being over.
        tick = -1;
    }
    // Added after the row has run, so a tempo change in the row already counts for its own tick.
    // render then loads samplesLeftInTick with the same value.
    renderedSamples += uint32_t(samplesPerTick);
    return kAudioResultOk;
}

// Fills the buffer with size bytes, and whatever is not mixed stays silent, as with a stopped song
// or a speed scale of 0. Without a buffer the song still moves on, but nothing is mixed.
AudioEngineResult ModulePlayer::render(void* buffer, uint32_t size, uint32_t* bytesRead) {
    if (bytesRead)
        *bytesRead = size;
    if (!state.waveFormats)
        return kAudioResultNoWaveFormat;
    const WaveFormat& format = *state.waveFormats;
    const bool asFloat = format.format == kSampleFormatFloat;
    const uint32_t frameBytes = asFloat ? 8 : 4;
    uint32_t frames = size / frameBytes;
    auto* out = static_cast<uint8_t*>(buffer);
    if (out)
        std::memset(out, 0, size);
    if (playing && speedScale != 0.0f && !mixBuffer.empty()) {
        // A piece is at most one tick and one block of the system's mix.
        const uint32_t most = uint32_t(mixBuffer.size() / 2);
        uint32_t done = 0;
        while (done < frames) {
            if (samplesLeftInTick <= 0) {
                AudioEngineResult result = playTick();
                if (result != kAudioResultOk)
                    return result;
                samplesLeftInTick = samplesPerTick;
            }
            // Stops at whichever comes first. With 960 frames left in the tick, 1024 wanted and a
            // block of 512, the pieces are 512, 448 and, after the next tick, 64.
            uint32_t n = std::min({uint32_t(samplesLeftInTick), frames - done, most});
            if (out) {
                AudioEngineResult result = mixVoices(mixBuffer.data(), n);
                if (result != kAudioResultOk)
                    return result;
                uint8_t* at = out + size_t(done) * frameBytes;
                if (asFloat) {
                    std::memcpy(at, mixBuffer.data(), size_t(n) * 8);
                } else {
                    // Clamped before scaling, so a loud mix flattens at 32767 instead of wrapping
                    // round.
                    auto* pcm = reinterpret_cast<int16_t*>(at);
                    for (uint32_t i = 0; i < n * 2; ++i)
                        pcm[i] = int16_t(std::lrint(std::clamp(mixBuffer[i], -1.0f, 1.0f) * 32767.0f));
                }
            }
            done += n;
            samplesLeftInTick -= int32_t(n);
        }
    }
    // A sound decoded whole ends with the song's measured length.
    if (endsAtLength && format.lengthPcm != kPcmLengthUnknown &&
        renderedSamples - uint32_t(std::max(0, samplesLeftInTick)) >= format.lengthPcm)
        return kAudioResultEndOfFile;
    return kAudioResultOk;
}

// Seeking by order starts that order from a fresh state, with nothing carried over from earlier
// ones. Seeking by samples plays through the ticks in between without mixing: forwards from the
// current tick, backwards from the start of the song.
AudioEngineResult ModulePlayer::seek(uint32_t position, uint32_t unit) {
    if (unit == kPositionUnitModuleOrder) {
        if (position >= uint32_t(orderCount))
            return kAudioResultInvalidParameter;
        AudioEngineResult result = restart(false);
        if (result != kAudioResultOk)
            return result;
        order = pendingOrder = int32_t(position);
        return kAudioResultOk;
    }
    if (unit != kPositionUnitSamples)
        return kAudioResultUnsupportedFormat;
    uint32_t current = renderedSamples - uint32_t(std::max(0, samplesLeftInTick));
    if (position == current)
        return kAudioResultOk;
    bool backwards = position < current;
    if (backwards) {
        AudioEngineResult result = restart(false);
        if (result != kAudioResultOk)
            return result;
    }
    // The current tick is already in renderedSamples in full, so its rest is worked out again
    // after the loop. With 1920 counted and 200 left, seeking from 1720 to 1800 runs no tick and
    // leaves 120.
    samplesLeftInTick = 0;
    uint32_t ticks = 0;
    readVoicesFromChannels();
    while (renderedSamples < position && ticks++ < kModuleMostMeasuredTicks)
        advanceTick(true);
    if (renderedSamples > position)
        samplesLeftInTick = int32_t(renderedSamples - position);
    if (backwards) {
        // The replay's notes are cut; the song's play and end state stay as the replay left them.
        bool keptPlaying = playing;
        bool keptEnded = songEnded;
        stopAllVoices();
        playing = keptPlaying;
        songEnded = keptEnded;
    }
    // The notes the skipped ticks left playing start on their channels (once, not once a tick).
    sendVoicesToChannels();
    return kAudioResultOk;
}

// Plays the song silently from the start and adds up its tick lengths until it ends, repeats a row
// or reaches a limit. At 48000 frames a second the longest result is 28800000. Afterwards the
// player is stopped and needs a restart.
void ModulePlayer::computeLength() {
    const uint64_t most = uint64_t(outputRate()) * kModuleMostMeasuredSeconds;
    uint64_t length = 0;
    measuring = true;
    restart(false);
    uint32_t ticks = 0;
    repeatedRowFound = false;
    while (ticks++ < kModuleMostMeasuredTicks && length < most) {
        // The row that ended the song plays out; a row that comes round again is not the song's.
        if (songEnded && tick <= 0)
            break;
        // Without apply only the first tick of each row does any work; the others just add time.
        advanceTick(false);
        if (repeatedRowFound)
            break;
        length += uint64_t(samplesPerTick);
    }
    stopAllVoices();
    measuring = false;
    state.waveFormats->lengthPcm = uint32_t(std::min(length, most));
}

// ---- kernels ----

uint8_t ModulePlayer::waveformValue(ModulePlayer* player, int8_t position, int32_t waveform,
                                    bool tremoloSine) {
    // Returns the size of the swing only, and callers take its sign from the position, which runs
    // from -32 to 31. The ramp gives 128 at 16; at -16 it is inverted to 127, so the signed wave
    // climbs from -255 through 0 up to 248.
    switch (waveform & 3) {
    case 0:
        return kModuleSineTable[position & 31];
    case 1: {
        auto ramp = uint8_t(position * 8);
        return position < 0 ? uint8_t(~ramp) : ramp;
    }
    case 2:
        return 255;
    default:
        if (tremoloSine)
            return kModuleSineTable[position & 31];
        player->randomSeed = player->randomSeed * 214013u + 2531011u;
        return uint8_t(player->randomSeed >> 16);
    }
}

// The high nibble slides up and the low one down: 0x40 adds 4 and 0x04 takes 4 off. With both set,
// as in 0x42, neither branch applies and the volume stays.
void ModulePlayer::volumeSlideTick(ModuleChannel* channel) {
    ModuleVoice* voice = voiceOf(channel);
    uint8_t m = channel->volumeSlideMemory;
    if ((m & 0x0F) == 0)
        voice->volume += m >> 4;
    if (m < 16)
        voice->volume -= m & 0x0F;
    voice->volume = moduleClampVolume(voice->volume);
    voice->changeFlags |= kVoiceVolumeChanged;
}

// Slides the period towards the target and stops exactly on it: from 1000 to 1010 at speed 3 the
// step of 12 is cut to 10.
void ModulePlayer::tonePortamentoTick(ModuleChannel* channel) {
    ModuleVoice* voice = voiceOf(channel);
    int32_t stepSize = int32_t(channel->portaSpeed) * 4;
    if (voice->period < channel->portaTarget)
        voice->period = std::min(voice->period + stepSize, channel->portaTarget);
    else if (voice->period > channel->portaTarget)
        voice->period = std::max(voice->period - stepSize, channel->portaTarget);
    voice->changeFlags |= kVoicePeriodChanged;
}

void ModulePlayer::vibratoTick(ModuleChannel* channel, bool fine) {
    ModuleVoice* voice = voiceOf(channel);
    int32_t v = waveformValue(this, channel->vibratoPosition, channel->vibratoWaveform, false);
    // Fine vibrato swings a quarter as far: depth 4 at the peak of 255 gives 7 instead of 28.
    int32_t d =
        fine ? (int32_t(channel->vibratoDepth) * v) >> 7 : int32_t(channel->vibratoDepth) * v / 128 * 4;
    voice->periodDelta = channel->vibratoPosition < 0 ? -d : d;
    int32_t next = channel->vibratoPosition + channel->vibratoSpeed;
    // The position wraps from 31 to the negative half, so 32 becomes -32, and its sign turns the
    // swing round.
    if (next > 31)
        next -= 64;
    channel->vibratoPosition = int8_t(next);
    voice->changeFlags |= kVoicePeriodChanged;
}

// Keeps volume plus delta within 0-64. With a swing of 15, a volume of 60 gets 4 on the way up and
// a volume of 10 gets -10 on the way down. Waveform 3 is random when s3m is set and a sine
// otherwise.
void ModulePlayer::tremoloTick(ModuleChannel* channel, bool s3m) {
    ModuleVoice* voice = voiceOf(channel);
    int32_t v = waveformValue(this, channel->tremoloPosition, channel->tremoloWaveform, !s3m);
    int32_t d = (int32_t(channel->tremoloDepth) * v) >> 6;
    if (channel->tremoloPosition >= 0)
        voice->volumeDelta = std::min(d, 64 - voice->volume);
    else
        voice->volumeDelta = voice->volume - d < 0 ? -voice->volume : -d;
    int32_t next = channel->tremoloPosition + channel->tremoloSpeed;
    if (next > 31)
        next -= 64;
    channel->tremoloPosition = int8_t(next);
    voice->changeFlags |= kVoiceVolumeChanged;
}

// A count of 0 marks the loop's start row. Otherwise the channel's counter runs down: a count of 2
// jumps back at 2 and at 1 and passes at 0, so the rows play three times in all.
void ModulePlayer::patternLoop(ModuleChannel* channel, int32_t count) {
    if (count == 0) {
        channel->loopStartRow = row;
        return;
    }
    channel->loopCounter = channel->loopCounter == 0 ? count : channel->loopCounter - 1;
    if (channel->loopCounter != 0) {
        pendingRow = channel->loopStartRow;
        // The looped rows are about to be played again on purpose, so their flags are cleared.
        // Otherwise visitRow would take the loop for the end of the song.
        if (hasVisitedRows && order >= 0 && order < orderCount)
            for (int32_t r = std::max(0, channel->loopStartRow); r <= row && r < 256; ++r)
                visitedRows[size_t(order) * 256 + size_t(r)] = 0;
    }
}

// A target of 64 or more means row 0. If jumped is set, the order already pending is kept. An
// order past the last one goes to the first, not to restartPosition.
void ModulePlayer::patternBreak(int32_t target, bool jumped) {
    pendingRow = target >= 64 ? 0 : target;
    if (!jumped)
        pendingOrder = order + 1;
    if (pendingOrder >= orderCount)
        pendingOrder = 0;
}

// ---- callbacks ----

AudioEngineResult moduleClose(CodecState* state) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player)
        return kAudioResultInvalidParameter;
    // Has to come before the samples are cleared, because the voices hold pointers into them.
    player->stopAllVoices();
    player->closeFormat();
    player->releaseEffectUnits();
    player->releaseEngineVoices();
    player->releaseSampleSounds();
    player->samples.clear();
    player->patterns.clear();
    player->visitedRows.clear();
    player->hasVisitedRows = false;
    codecFreeOwnedFormats(state);
    return kAudioResultOk;
}

AudioEngineResult moduleRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player)
        return kAudioResultInvalidParameter;
    return moduleRefusingOutOfMemory([&] { return player->render(buffer, size, bytesRead); });
}

AudioEngineResult moduleSetPosition(CodecState* state, int32_t, uint32_t position, uint32_t unit) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player)
        return kAudioResultInvalidParameter;
    return moduleRefusingOutOfMemory([&] { return player->seek(position, unit); });
}

AudioEngineResult moduleGetLength(CodecState* state, uint32_t* length, uint32_t unit) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player)
        return kAudioResultInvalidParameter;
    return player->getModuleLength(length, unit);
}

AudioEngineResult moduleGetPosition(CodecState* state, uint32_t* position, uint32_t unit) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player)
        return kAudioResultInvalidParameter;
    return player->getModulePosition(position, unit);
}

AudioEngineResult moduleGetChannelCount(CodecState* state, int32_t* out) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player || !out)
        return kAudioResultInvalidParameter;
    *out = player->channelCount;
    return kAudioResultOk;
}

AudioEngineResult moduleSetChannelVolume(CodecState* state, int32_t channel, float level) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    // Written as a negated comparison so that NaN is refused too. The level is used when
    // applyVoiceChanges next updates the channel's volume, at the latest on the next row that is
    // played.
    if (!player || channel < 0 || channel >= player->channelCount || !(level >= 0.0f) || level > 1.0f)
        return kAudioResultInvalidParameter;
    player->channels[channel].mixLevel = level;
    return kAudioResultOk;
}

AudioEngineResult moduleGetChannelVolume(CodecState* state, int32_t channel, float* out) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player || !out || channel < 0 || channel >= player->channelCount)
        return kAudioResultInvalidParameter;
    *out = player->channels[channel].mixLevel;
    return kAudioResultOk;
}

AudioEngineResult moduleSetSpeed(CodecState* state, float scale) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player)
        return kAudioResultInvalidParameter;
    return player->setSpeed(scale);
}

AudioEngineResult moduleGetSpeed(CodecState* state, float* out) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player || !out)
        return kAudioResultInvalidParameter;
    *out = player->speedScale;
    return kAudioResultOk;
}

AudioEngineResult moduleGetMusicChannel(CodecState* state, RealChannel** out) {
    auto* player = CodecInstance::fromStateAs<ModulePlayer>(state);
    if (!player || !out)
        return kAudioResultInvalidParameter;
    ModuleMusicChannel& music = player->musicChannel;
    // A channel already handed out and still in use keeps what its user attached to it (its parent
    // channel, system, sound and state); only a channel never made or since freed is built afresh.
    const bool live = music.owner == player && (music.state & kVoiceFlagInUse);
    if (!live) {
        // Rebuilt in place, so the channel keeps its address inside the player.
        music.~ModuleMusicChannel();
        new (&music) ModuleMusicChannel;
        music.state |= kVoiceFlagInUse;
        music.owner = player;
    }
    *out = &music;
    return kAudioResultOk;
}

// Reads the file from its start into bytes. An empty or oversized file is refused before memory is
// taken for it. Reaching the end early is no error: the vector is cut to what arrived, so its
// size, not the file's, is the limit for parsing.
AudioEngineResult moduleReadWholeFile(CodecState* state, ModuleVector<uint8_t>* bytes) {
    AudioEngineFile* file = state->file;
    if (!file || !file->canSeek())
        return kAudioResultUnsupportedFormat;
    uint32_t size = 0;
    AudioEngineResult result = file->getSize(&size);
    if (result != kAudioResultOk)
        return result;
    if (size == 0 || size > kModuleMaxFileBytes)
        return kAudioResultUnsupportedFormat;
    result = file->seek(0, kAudioSeekStart);
    if (result != kAudioResultOk)
        return result;
    bytes->resize(size);
    uint32_t got = 0;
    result = file->read(bytes->data(), 1, size, &got);
    if (result != kAudioResultOk && result != kAudioResultEndOfFile)
        return result;
    bytes->resize(got);
    return kAudioResultOk;
}

} // namespace vireo
