// libFuzzer entry point for the Ogg Vorbis codec (libvorbisfile over the engine's file): the input is the
// file; it is opened, read to its end and sought as a sound would be (AudioCodecFuzz.h).
#include "AudioCodecFuzz.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

void vorbisCodecFuzzWriteSeeds(FuzzSeeds& seeds) {
    audioFuzzToolSeed(
        seeds, "stereo",
        "sox -n -r 22050 -c 2 -b 16 -e signed s.wav synth 0.3 sine 440 && oggenc -Q -t T s.wav -o f.ogg",
        "f.ogg");
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::vorbisCodecFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getVorbisCodecDescription(), data, size, 0, nullptr);
    return 0;
}
