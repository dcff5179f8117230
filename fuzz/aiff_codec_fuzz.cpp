// libFuzzer entry point for the AIFF and AIFC codec: the input is the file; it is opened, read to its end and
// sought as a sound would be (AudioCodecFuzz.h).
#include "AudioCodecFuzz.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

void aiffCodecFuzzWriteSeeds(FuzzSeeds& seeds) {
    audioFuzzToolSeed(seeds, "aiff16", "sox -n -r 8000 -c 2 -b 16 -e signed f.aiff synth 0.05 sine 440",
                      "f.aiff");
    audioFuzzToolSeed(seeds, "aifc-sowt",
                      "sox -n -r 8000 -c 1 -b 16 -e signed m.wav synth 0.05 sine 440 && ffmpeg -i m.wav -c:a "
                      "pcm_s16le -f aiff f.aif",
                      "f.aif");
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::aiffCodecFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getAiffCodecDescription(), data, size, 0, nullptr);
    return 0;
}
