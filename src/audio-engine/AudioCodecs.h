#pragma once
// The built-in codecs' description getters, in the order and with the priorities the registry offers them
// a file, and the helpers they share.

#include "audio-engine/AudioCodec.h"

#include <cstdint>

namespace vireo {

class AudioPluginRegistry;

const CodecDescription* getWavCodecDescription();
const CodecDescription* getAiffCodecDescription();
const CodecDescription* getRawFileCodecDescription();
const CodecDescription* getUserDataCodecDescription();
const CodecDescription* getVorbisCodecDescription();
const CodecDescription* getVagCodecDescription();
const CodecDescription* getTagReaderCodecDescription();
const CodecDescription* getMpegCodecDescription();
const CodecDescription* getSampleBankCodecDescription();
const CodecDescription* getLegacySampleBankCodecDescription();

// One MPEG audio frame header (Layers II and III of MPEG-1, 2 and 2.5).
struct MpegFrameHeader {
    int32_t layer;
    int32_t frequency;
    int32_t channels;
    uint32_t frameBytes;
    uint32_t samplesPerFrame;
};
// false for a word that is no valid Layer II or III header (sync, version, layer, bitrate, rate).
bool parseMpegFrameHeader(uint32_t word, MpegFrameHeader* out);
// Points an instance of the MPEG codec (made from getMpegCodecDescription, its file set, never opened)
// at the frames of lengthBytes bytes from dataStart, to decode them to 16-bit PCM of that channel count
// and rate; its reads end at the region's end and its sample positions count from its start. A sample
// bank's sub-sound is such a region. 77 for other than one or two channels or no rate, 25 when
// libmpg123 cannot start on them.
AudioEngineResult mpegOpenRegion(CodecInstance* instance, uint32_t dataStart, uint32_t lengthBytes,
                                 int32_t channels, int32_t frequency);

// Registers the built-in codecs with their priorities (the first failure is returned).
AudioEngineResult registerBuiltinCodecs(AudioPluginRegistry* registry);

// The 80-bit big-endian extended-precision value (sign, 15-bit exponent, 64-bit mantissa) as a double;
// an exponent of 0x7FFF and a zero value give 0.
double aiffExtendedToDouble(const uint8_t* bytes);

} // namespace vireo
