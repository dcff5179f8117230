#include "audio-engine/CompressedDecoderUnit.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/VorbisPacketCodec.h"
#include "audio-engine/WavCodec.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

AudioEngineResult decoderUnitRead(DspCallbackContext* context, float*, void* output, uint32_t frames, int32_t,
                                  int32_t) {
    auto* unit = static_cast<CompressedDecoderUnit*>(context->pluginData);
    return unit ? unit->decode(static_cast<uint8_t*>(output), frames) : kAudioResultEndOfFile;
}

// The formats of the pools' decoders: IMA ADPCM blocks, MPEG frames and Vorbis packets.
bool decoderUnitReadsFormat(int32_t format) {
    return format == kSampleFormatImaAdpcm || format == kSampleFormatMpeg ||
           format == kSampleFormatCompressed15;
}

// The unit's memory callback: the instance with its decoder state.
AudioEngineResult decoderUnitReportMemory(DspCallbackContext*, AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryDecoderUnit,
                          uint32_t(sizeof(CompressedDecoderUnit)));
    return kAudioResultOk;
}

} // namespace

AudioEngineResult CompressedDecoderUnit::initialize(const DspPluginRecord* record) {
    if (!record)
        return kAudioResultInvalidParameter;
    DspPluginRecord own = *record;
    own.read = decoderUnitRead;
    own.reportMemory = decoderUnitReportMemory;
    own.sampleFormat = kSampleFormatPcm16;
    AudioEngineResult result = ResamplerDsp::initialize(&own);
    callbackContext.pluginData = this;
    channels = pluginRecord.channels;
    pendingSeek = kDecoderNoSeek;
    playState.seekPosition = kDecoderNoSeek;
    playState.seekGeneration = 0;
    seenSeekGeneration = 0;
    playState.loopGeneration = 0;
    seenLoopGeneration = 0;
    return result;
}

AudioEngineResult CompressedDecoderUnit::openDecoder(const AudioEngineSound* sound) {
    const int32_t frequency = int32_t(sound->defaultFrequency);
    AudioEngineResult result = kAudioResultUnsupportedFormat;
    if (sound->format == kSampleFormatImaAdpcm)
        result = wavOpenImaRegion(decoder, sound->dataBytes, sound->channels, frequency,
                                  sound->compressedBlockAlign, sound->compressedSamplesPerBlock);
    else if (sound->format == kSampleFormatMpeg)
        result = mpegOpenRegion(decoder, 0, sound->dataBytes, sound->channels, frequency);
    else if (sound->format == kSampleFormatCompressed15)
        result = vorbisPacketOpenSample(decoder, sound->data, sound->dataBytes, sound->channels, frequency);
    if (result != kAudioResultOk || sound->format == kSampleFormatImaAdpcm)
        return result;
    // The instance's seeks convert through the format it publishes.
    WaveFormat& format = decoder->embeddedFormat;
    format = WaveFormat{};
    format.format = kSampleFormatPcm16;
    format.channels = sound->channels;
    format.frequency = frequency;
    format.lengthPcm = sound->lengthFrames;
    decoder->state.waveFormats = &format;
    return kAudioResultOk;
}

AudioEngineResult CompressedDecoderUnit::bindSound(const AudioEngineSound* sound, uint32_t loopStart,
                                                   uint32_t loopLength, int32_t loopCount, uint32_t mode) {
    if (!sound || !decoder || !(sound->mode & kSoundModeKeepCompressed) || !sound->data)
        return kAudioResultNoWaveFormat;
    if (!decoderUnitReadsFormat(sound->format))
        return kAudioResultUnsupportedFormat;
    if (pluginRecord.channels != sound->channels) {
        DspPluginRecord record = pluginRecord;
        record.channels = sound->channels;
        AudioEngineResult result = initialize(&record);
        if (result != kAudioResultOk)
            return result;
    }
    memoryFile.close();
    memoryFile.initialize(system, 0);
    memoryFile.setBlock(sound->data, sound->dataBytes);
    AudioEngineResult result = memoryFile.open("", 0, false, nullptr, 0);
    if (result != kAudioResultOk)
        return result;
    decoder->file = &memoryFile;
    decoder->state.file = &memoryFile;
    decoder->state.fileSize = sound->dataBytes;
    result = openDecoder(sound);
    if (result != kAudioResultOk)
        return result;
    // From the start, as a sound decoded at load is read.
    result = seekDecoder(0);
    if (result != kAudioResultOk)
        return result;
    channels = sound->channels;
    formatCode = kSampleFormatPcm16;
    length = sound->lengthFrames;
    position = 0;
    loopsLeft = loopCount;
    pendingSeek = kDecoderNoSeek;
    playState = CompressedPlayState{};
    playState.seekGeneration = seenSeekGeneration;
    playState.loopGeneration = seenLoopGeneration;
    requestLoop(loopStart, loopLength, mode);
    flags &= ~kDecoderFlagStopped;
    boundSound = sound;
    // The resampling side keeps its position through the same loop, for the voice's position queries.
    sourceLength = sound->lengthFrames;
    return ResamplerDsp::setPosition(0, false);
}

void CompressedDecoderUnit::forgetSound(const AudioEngineSound* going) {
    if (!going || boundSound != going)
        return;
    flags |= kDecoderFlagStopped;
    schedule->stopTick = 0;
    boundSound = nullptr;
    memoryFile.close();
    // A Vorbis decoder decodes with the setup the sound holds, which goes with the sound: the decoder
    // stops now (binding a sound starts it again).
    if (going->format == kSampleFormatCompressed15 && decoder && decoder->description.close)
        decoder->description.close(&decoder->state);
}

void CompressedDecoderUnit::requestSeek(uint32_t frame) {
    playState.seekPosition = int32_t(std::min<uint32_t>(frame, 0x7FFFFFFF));
    ++playState.seekGeneration;
}

void CompressedDecoderUnit::requestLoop(uint32_t loopStart, uint32_t loopLength, uint32_t mode) {
    playState.loopStart = loopStart;
    playState.loopLength = loopLength;
    playState.mode = mode;
    loopEnabled = (mode & kSoundModeLoopNormal) ? 1 : 0;
    schedule->flags = loopEnabled ? kScheduleLoops : 0;
    schedule->loopStart = loopStart;
    schedule->loopLength = loopLength;
}

void CompressedDecoderUnit::requestLoopCount(int32_t count) {
    playState.pendingLoopCount = count;
    ++playState.loopGeneration;
}

int32_t CompressedDecoderUnit::loopCountLeft() const {
    if (playState.pendingLoopCount >= -1 && seenLoopGeneration < playState.loopGeneration)
        return playState.pendingLoopCount;
    return loopsLeft;
}

AudioEngineResult CompressedDecoderUnit::seekDecoder(uint32_t frame) {
    decoder->resetDecoder();
    return decoder->setPosition(0, frame, kPositionUnitSamples);
}

AudioEngineResult CompressedDecoderUnit::performPendingSeek() {
    const bool requested =
        playState.seekGeneration != seenSeekGeneration && playState.seekPosition != kDecoderNoSeek;
    if (!requested && pendingSeek == kDecoderNoSeek)
        return kAudioResultOk;
    const uint32_t target = uint32_t(pendingSeek != kDecoderNoSeek ? pendingSeek : playState.seekPosition);
    seenSeekGeneration = playState.seekGeneration;
    pendingSeek = kDecoderNoSeek;
    position = target;
    return seekDecoder(target);
}

void CompressedDecoderUnit::takePendingLoopCount() {
    if (playState.pendingLoopCount >= -1 && seenLoopGeneration < playState.loopGeneration) {
        loopsLeft = playState.pendingLoopCount;
        playState.pendingLoopCount = kDecoderLoopCountTaken;
        seenLoopGeneration = playState.loopGeneration;
    }
}

AudioEngineResult CompressedDecoderUnit::decode(uint8_t* out, uint32_t frames) {
    const uint32_t frameBytes = uint32_t(channels) * 2u;
    if ((flags & kDecoderFlagStopped) || !decoder || length == 0) {
        std::memset(out, 0, size_t(frames) * frameBytes);
        return (flags & kDecoderFlagStopped) ? kAudioResultOk : kAudioResultEndOfFile;
    }
    AudioEngineResult result = performPendingSeek();
    if (result != kAudioResultOk) {
        std::memset(out, 0, size_t(frames) * frameBytes);
        return result;
    }
    takePendingLoopCount();
    uint32_t left = frames;
    bool restarted = false;
    while (left > 0) {
        const bool looping =
            (playState.mode & kSoundModeLoopNormal) && loopsLeft != 0 && playState.loopLength > 0;
        const uint64_t end = looping ? uint64_t(playState.loopStart) + playState.loopLength - 1 : length - 1;
        const uint32_t want = position > end ? 0 : uint32_t(std::min<uint64_t>(left, end - position + 1));
        uint32_t got = 0;
        result = want ? decoder->read(out, want * frameBytes, &got) : kAudioResultOk;
        if (result != kAudioResultOk && result != kAudioResultEndOfFile) {
            std::memset(out, 0, size_t(left) * frameBytes);
            return result;
        }
        const uint32_t gotFrames = std::min(got / frameBytes, want);
        position += gotFrames;
        out += size_t(gotFrames) * frameBytes;
        left -= gotFrames;
        // A decoder that stops short ends the pass like the end of the data.
        const bool passEnded = result == kAudioResultEndOfFile || position > end || gotFrames < want;
        if (!passEnded) {
            restarted = false;
            continue;
        }
        // A loop that gives no frame from its start would spin: it ends the sound instead.
        if (!looping || (restarted && gotFrames == 0)) {
            std::memset(out, 0, size_t(left) * frameBytes);
            return kAudioResultEndOfFile;
        }
        position = playState.loopStart;
        result = seekDecoder(playState.loopStart);
        if (result != kAudioResultOk) {
            std::memset(out, 0, size_t(left) * frameBytes);
            return result;
        }
        if (loopsLeft > 0)
            --loopsLeft;
        restarted = true;
    }
    return kAudioResultOk;
}

} // namespace vireo
