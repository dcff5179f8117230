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

// Registers the built-in codecs with their priorities (the first failure is returned).
AudioEngineResult registerBuiltinCodecs(AudioPluginRegistry* registry);

// The 80-bit big-endian extended-precision value (sign, 15-bit exponent, 64-bit mantissa) as a double;
// an exponent of 0x7FFF and a zero value give 0.
double aiffExtendedToDouble(const uint8_t* bytes);

} // namespace vireo
