// libFuzzer entry point for the RIFF/WAVE codec (PCM, float, extensible, IMA ADPCM): the input is the file;
// it is opened, read to its end and sought as a sound would be (AudioCodecFuzz.h).
#include "AudioCodecFuzz.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

void wavCodecFuzzWriteSeeds(FuzzSeeds& seeds) {
    audioFuzzToolSeed(seeds, "pcm16", "sox -n -r 8000 -c 2 -b 16 -e signed f.wav synth 0.05 sine 440",
                      "f.wav");
    audioFuzzToolSeed(
        seeds, "ima-mono",
        "sox -n -r 8000 -c 1 -b 16 -e signed m.wav synth 0.2 sine 440 && sox m.wav -e ima-adpcm f.wav",
        "f.wav");
    audioFuzzToolSeed(
        seeds, "ima-four",
        "sox -n -r 8000 -c 4 -b 16 -e signed m.wav synth 0.2 sine 440 && sox m.wav -e ima-adpcm f.wav",
        "f.wav");
    audioFuzzToolSeed(seeds, "float", "sox -n -r 8000 -c 1 -b 32 -e floating-point f.wav synth 0.05 sine 440",
                      "f.wav");
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::wavCodecFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getWavCodecDescription(), data, size, 0, nullptr);
    return 0;
}
