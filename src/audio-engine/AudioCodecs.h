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
    // The whole frame with its header, and its samples per channel.
    uint32_t frameBytes;
    uint32_t samplesPerFrame;
    // The body after the 4-byte header, and the body as a sample bank stores it (with its padding).
    int32_t bodyBytes;
    int32_t storedBodyBytes;
};

// Bits of the MPEG codec's flags that a sample bank sets on its inner decoder: the frames come from a
// bank (Layer II bitrate and mode pairs are not checked, the stored length follows the padding rules),
// and its Layer III frames are padded to an even total length, or to a multiple of 4 (ignored with the
// even rule).
constexpr uint32_t kMpegBankData = 0x02;
constexpr uint32_t kMpegBankPadEven = 0x08;
constexpr uint32_t kMpegBankPadFour = 0x80;

// What the header rules keep of one decoded stream: the layer of the first header accepted since the
// stream was reset (0: none yet; later headers of another layer are refused) and the body length of the
// frame decoded last (-1 after a reset).
struct MpegStreamState {
    int32_t firstLayer = 0;
    int32_t previousBodyBytes = -1;
};

// false for a word that is no valid Layer II or III header: sync, version, layer, bitrate (neither free
// format nor index 15) and rate; outside bank data, a Layer II bitrate its mode forbids (mono from 224
// kbit/s; 32, 48, 56 and 80 kbit/s in the other modes); a mode extension outside joint stereo; a body of
// fewer than 16 or more than 1792 bytes; with a stream state, another layer than the stream's first.
// interleavedChannels above 2 names the channels of a bank sub-sound whose streams are interleaved frame
// by frame (their stored frames are rounded up to 16 bytes).
bool parseMpegFrameHeader(uint32_t word, MpegFrameHeader* out, uint32_t bankFlags = 0,
                          MpegStreamState* stream = nullptr, int32_t interleavedChannels = 0);
// Points an instance of the MPEG codec (made from getMpegCodecDescription, its file set, never opened)
// at the frames of lengthBytes bytes from dataStart, to decode them to 16-bit PCM of that channel count
// and rate; its reads end at the region's end and its sample positions count from its start. A sample
// bank's sub-sound is such a region. More than two channels are streams of one or two channels whose
// frames follow one another (each frame's channels go to the next channels of the output). 77 for no
// channels, more than 16 or no rate, 25 when libmpg123 cannot start on them.
AudioEngineResult mpegOpenRegion(CodecInstance* instance, uint32_t dataStart, uint32_t lengthBytes,
                                 int32_t channels, int32_t frequency);

// Registers the built-in codecs with their priorities (the first failure is returned).
AudioEngineResult registerBuiltinCodecs(AudioPluginRegistry* registry);

// The 80-bit big-endian extended-precision value (sign, 15-bit exponent, 64-bit mantissa) as a double;
// an exponent of 0x7FFF and a zero value give 0.
double aiffExtendedToDouble(const uint8_t* bytes);

} // namespace vireo
