#pragma once
// Shared by the codec tests: one codec instance opened straight on a file or a block of bytes (without a
// system, or on the given one), and the engine's decoded samples of a sound.

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::test {

struct OpenedCodec {
    CodecInstance* codec = nullptr;
    AudioEngineResult result = kAudioResultOk;
    std::vector<uint8_t> block;

    OpenedCodec(const CodecDescription* description, const std::string& path, uint32_t mode = 0,
                const AudioSoundCreateInfo* info = nullptr) {
        AudioEngineFile* file = VIREO_AUDIO_NEW(AudioDiskFile);
        file->initialize(nullptr, 0);
        result = file->open(path.c_str(), 0, false, nullptr, 0);
        start(description, file, mode, info, nullptr);
    }
    OpenedCodec(const CodecDescription* description, std::vector<uint8_t> bytes, uint32_t mode = 0,
                const AudioSoundCreateInfo* info = nullptr, AudioEngineSystem* system = nullptr)
        : block(std::move(bytes)) {
        auto* file = VIREO_AUDIO_NEW(AudioMemoryFile);
        file->setBlock(block.data(), uint32_t(block.size()));
        file->initialize(nullptr, 0);
        result = file->open(nullptr, 0, false, nullptr, 0);
        start(description, file, mode, info, system);
    }
    ~OpenedCodec() { CodecInstance::release(codec); }
    OpenedCodec(const OpenedCodec&) = delete;
    OpenedCodec& operator=(const OpenedCodec&) = delete;

    WaveFormat format() const {
        WaveFormat out{};
        if (codec)
            codec->getWaveFormat(0, &out);
        return out;
    }
    // Reads up to bytes decoded bytes (less at the end).
    std::vector<uint8_t> read(uint32_t bytes) {
        std::vector<uint8_t> out(bytes);
        uint32_t total = 0;
        while (total < bytes) {
            uint32_t got = 0;
            AudioEngineResult r = codec->read(out.data() + total, bytes - total, &got);
            total += got;
            if (r != kAudioResultOk || got == 0)
                break;
        }
        out.resize(total);
        return out;
    }

private:
    void start(const CodecDescription* description, AudioEngineFile* file, uint32_t mode,
               const AudioSoundCreateInfo* info, AudioEngineSystem* system) {
        createCodecInstance(system, description, &codec);
        codec->file = file;
        codec->state.file = file;
        codec->state.fileSize = uint32_t(file->fileSize);
        codec->mode = codec->originalMode = mode;
        if (result == kAudioResultOk)
            result = description->open(&codec->state, mode, info);
    }
};

// The sample of sub-sound index of a sound opened from a file: a file of several sub-sounds opens as
// their parent, each sub-sound a child sample in the slot of its index; any other is its one sub-sound.
inline AudioEngineSound* subsoundSample(AudioEngineSound* opened, int32_t index) {
    if (!opened || opened->childCount == 0)
        return opened;
    return index >= 0 && index < opened->childCount ? opened->children[index] : nullptr;
}

inline std::vector<uint8_t> soundBytes(const AudioEngineSound* sound) {
    const auto* data = static_cast<const uint8_t*>(sound->data);
    return std::vector<uint8_t>(data, data + sound->dataBytes);
}

} // namespace vireo::test
