#pragma once
// What the audio codecs' fuzz entry points share: one codec opened on the input bytes as a memory file,
// then read to its end (within a bound) and sought to a few places, as a sound would be. Any input must
// end in a result code; an over-read, a crash or a hang is a finding. Seeds are files made by the outside
// tools the tests use (sox, oggenc, ffmpeg), run in a scratch folder in seeding mode.

#include "FuzzSupport.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace vireo {

// Decoded bytes read from one input at most, over all its passes (a hostile length must not make a run
// slow).
constexpr uint32_t kAudioFuzzReadBound = 1u << 22;

// The bound of the module codecs' targets: two seconds of stereo 16-bit frames at 48 kHz over the three
// passes. A module's mix costs far more a byte than a file's decoding, and the length measurement at open
// plays the song through once more; with the file bound an input took a fifth of a second.
constexpr uint32_t kAudioFuzzModuleReadBound = 2u * 48000u * 4u;

// The process's one system on the silent update-driven output (it mixes only when updated, which the
// targets never do), for the codecs that play on the engine's channels (the module codecs); null when it
// cannot start.
inline AudioEngineSystem* audioFuzzSystem() {
    static AudioEngineSystem* const system = [] {
        AudioEngineSystem* made = nullptr;
        if (audioEngineCreateSystem(&made) != kAudioResultOk)
            return static_cast<AudioEngineSystem*>(nullptr);
        AudioEngineSystem::selectOutputPlugin(made, kOutputTypeSilentUpdate);
        AudioEngineSystem::setMixFormat(made, 48000, kSampleFormatPcm16, 0, 0, 1);
        if (AudioEngineSystem::init(made, 32, 0, nullptr) != kAudioResultOk) {
            AudioEngineSystem::release(made);
            return static_cast<AudioEngineSystem*>(nullptr);
        }
        return made;
    }();
    return system;
}

// readBound: the decoded bytes one input may yield over all its passes; a target whose codec makes its
// sound (a module's mix) rather than reading it gives a smaller one, so that one input costs about as
// much as a file's worth of reading. system: the system the codec opens on (none by default).
inline void audioFuzzOneInput(const CodecDescription* description, const uint8_t* data, size_t size,
                              uint32_t mode, const AudioSoundCreateInfo* info,
                              uint32_t readBound = kAudioFuzzReadBound, AudioEngineSystem* system = nullptr) {
    if (size == 0 || size > 0x7FFFFFFF)
        return;
    auto* file = VIREO_AUDIO_NEW(AudioMemoryFile);
    file->setBlock(data, uint32_t(size));
    file->initialize(nullptr, 0);
    if (file->open(nullptr, 0, false, nullptr, 0) != kAudioResultOk) {
        audioDelete(file);
        return;
    }
    CodecInstance* codec = nullptr;
    if (createCodecInstance(system, description, &codec) != kAudioResultOk) {
        file->close();
        audioDelete(file);
        return;
    }
    codec->file = file;
    codec->state.file = file;
    codec->state.fileSize = uint32_t(size);
    codec->mode = codec->originalMode = mode;
    if (description->open(&codec->state, mode, info) == kAudioResultOk) {
        WaveFormat format{};
        if (codec->getWaveFormat(0, &format) == kAudioResultOk) {
            std::vector<uint8_t> buffer(16384);
            // Each of the three passes (from the start, the middle and the end) gets a third of the bound.
            constexpr int kPasses = 3;
            for (int pass = 0; pass < kPasses; ++pass) {
                uint32_t total = 0;
                uint32_t positions[kPasses] = {0, format.lengthPcm / 2,
                                               format.lengthPcm > 0 ? format.lengthPcm - 1 : 0};
                codec->resetBlock();
                if (codec->setPosition(0, positions[pass], kPositionUnitSamples) != kAudioResultOk &&
                    pass > 0)
                    continue;
                for (;;) {
                    uint32_t got = 0;
                    AudioEngineResult result = codec->read(buffer.data(), uint32_t(buffer.size()), &got);
                    if (got > buffer.size())
                        __builtin_trap(); // a read never reports more than it was given room for
                    total += got;
                    if (result != kAudioResultOk || got == 0 || total > readBound / kPasses)
                        break;
                }
            }
        }
    }
    codec->file = nullptr;
    codec->state.file = nullptr;
    CodecInstance::release(codec);
    file->close();
    audioDelete(file);
}

// Runs the command in a scratch folder and adds the file it made as a seed (behind the selector byte of a
// target whose inputs start with one, when selector is 0 or more).
inline void audioFuzzToolSeed(FuzzSeeds& seeds, const char* name, const std::string& command,
                              const char* made, int selector = -1) {
    char pattern[] = "/tmp/vireo-audio-fuzz-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder)
        return;
    std::string dir = folder;
    if (std::system(("cd '" + dir + "' && " + command + " >/dev/null 2>&1").c_str()) == 0) {
        std::FILE* in = std::fopen((dir + "/" + made).c_str(), "rb");
        if (in) {
            std::vector<uint8_t> bytes;
            if (selector >= 0)
                bytes.push_back(uint8_t(selector));
            int c = 0;
            while ((c = std::fgetc(in)) != EOF)
                bytes.push_back(uint8_t(c));
            std::fclose(in);
            seeds.add(name, bytes.data(), bytes.size());
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace vireo
