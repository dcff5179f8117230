// libFuzzer entry point for the MPEG audio codec (frame search, then libmpg123): the input is the file; it is
// opened, read to its end and sought as a sound would be (AudioCodecFuzz.h).
#include "AudioCodecFuzz.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

void mpegCodecFuzzWriteSeeds(FuzzSeeds& seeds) {
    audioFuzzToolSeed(seeds, "layer3",
                      "sox -n -r 22050 -c 2 -b 16 -e signed s.wav synth 0.3 sine 440 && ffmpeg -i s.wav -c:a "
                      "libmp3lame f.mp3",
                      "f.mp3");
    audioFuzzToolSeed(
        seeds, "layer2",
        "sox -n -r 32000 -c 1 -b 16 -e signed s.wav synth 0.3 sine 440 && ffmpeg -i s.wav -c:a mp2 f.mp2",
        "f.mp2");
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::mpegCodecFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getMpegCodecDescription(), data, size, 0, nullptr);
    return 0;
}
