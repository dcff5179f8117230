#pragma once
// The RIFF/WAVE codec's instance and the RIFF chunk walker that fills it: integer PCM of 8-32 bits, 32-bit
// float, the extensible format with a PCM or float sub-format, and IMA ADPCM decoded block by block. Cue
// points with their labels become markers of the sound; a sampler loop becomes its loop.

#include "audio-engine/AudioCodec.h"

#include <cstdint>

namespace vireo {

constexpr uint32_t kWavFormatChunkMinimum = 40;
constexpr uint32_t kCuePointBytes = 24;
constexpr uint32_t kCueLabelCapacity = 256;

struct CuePoint {
    char* label;
    int32_t sampleOffset;
    uint16_t identifier;
    char labelBuffer[kCueLabelCapacity];
};

class WavCodec : public CodecInstance {
public:
    uint8_t* formatChunk = nullptr;
    uint32_t formatChunkSize = 0;
    int32_t cueCount = 0;
    CuePoint* cuePoints = nullptr;
    uint32_t fileSamplesPerBlock = 0;
    uint16_t formatTag = 0;
    int32_t bitsPerSample = 0;
    int32_t channelCount = 0;
    uint32_t blockAlign = 0;
    // The format chunk of an instance a pooled decoder points at blocks itself (never freed).
    uint8_t embeddedFormatChunk[20] = {};
};

// Points a RIFF/WAVE instance (made from getWavCodecDescription, its file set, never opened) at IMA ADPCM
// blocks of blockAlign bytes, samplesPerBlock frames each, filling lengthBytes from the file's start, to
// decode them to 16-bit PCM; the decoders of sounds kept compressed are such instances. 77 for other than
// one or two channels, 25 for blocks that cannot hold their samples, 43 without memory.
AudioEngineResult wavOpenImaRegion(CodecInstance* instance, uint32_t lengthBytes, int32_t channels,
                                   int32_t frequency, uint32_t blockAlign, uint32_t samplesPerBlock);

// Walks the chunks from the file's position (just after a form or list type) over end bytes of the
// enclosing chunk; 0 at the end (or at the end of the file), 43 without memory, 19 for a table or
// format chunk that passes its chunk or the file, other file errors as they come.
AudioEngineResult walkRiffChunks(WavCodec* codec, uint32_t end);

const CodecDescription* getWavCodecDescription();

} // namespace vireo
