#pragma once
// What the two sample-bank fuzz entry points share: the input is a bank opened as a memory file (to keep
// its sounds compressed when the first byte has bit 1 set); every exposed sub-sound (the first few) is
// selected, read to its end within a bound and sought to its middle, as sounds made from the bank would
// be; a sub-sound kept as stored is read from its start as stored bytes, as a sound kept compressed is. Any
// input must end in a result code; an over-read, a crash, a hang or an allocation sized from a field the
// input does not back is a finding.

#include "AudioCodecFuzz.h"

#include <cstring>

namespace vireo {

constexpr int32_t kSampleBankFuzzSubsounds = 8;

inline void sampleBankFuzzOneInput(const CodecDescription* description, const uint8_t* data, size_t size,
                                   uint32_t mode) {
    if (size == 0 || size > 0x7FFFFFFF)
        return;
    auto* file = VIREO_AUDIO_NEW(AudioMemoryFile);
    file->setBlock(data, uint32_t(size));
    file->initialize(nullptr, 0);
    CodecInstance* codec = nullptr;
    if (file->open(nullptr, 0, false, nullptr, 0) != kAudioResultOk ||
        createCodecInstance(nullptr, description, &codec) != kAudioResultOk) {
        file->close();
        audioDelete(file);
        return;
    }
    codec->file = file;
    codec->state.file = file;
    codec->state.fileSize = uint32_t(size);
    if (data[0] & 2)
        mode |= kSoundModeKeepCompressed;
    codec->mode = codec->originalMode = mode;
    // The older layout's deciphering path runs when the input's first byte is odd.
    AudioSoundCreateInfo info;
    info.decryptionKey = (data[0] & 1) ? "fuzz key" : nullptr;
    if (description->open(&codec->state, mode, &info) == kAudioResultOk) {
        std::vector<uint8_t> buffer(16384);
        const int32_t count = std::min(codec->state.subsoundCount, kSampleBankFuzzSubsounds);
        for (int32_t index = 0; index < count; ++index) {
            WaveFormat format{};
            if (codec->getWaveFormat(index, &format) != kAudioResultOk)
                continue;
            const bool stored = format.format == kSampleFormatImaAdpcm ||
                                format.format == kSampleFormatMpeg ||
                                format.format == kSampleFormatCompressed15;
            for (uint32_t position : {0u, format.lengthPcm / 2}) {
                codec->resetBlock();
                if (stored && position != 0)
                    break;
                if (codec->setPosition(index, position,
                                       stored ? kPositionUnitRawBytes : kPositionUnitSamples) !=
                    kAudioResultOk)
                    continue;
                uint32_t total = 0;
                for (;;) {
                    uint32_t got = 0;
                    AudioEngineResult result = codec->read(buffer.data(), uint32_t(buffer.size()), &got);
                    if (got > buffer.size())
                        __builtin_trap(); // a read never reports more than it was given room for
                    total += got;
                    if (result != kAudioResultOk || got == 0 || total > kAudioFuzzReadBound)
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

inline void sampleBankFuzzPut32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace vireo
