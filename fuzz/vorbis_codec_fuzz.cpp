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

// libvorbisfile 1.3.7 loses the list of serial numbers it read when ov_open_callbacks refuses a stream
// whose headers are damaged (a block the library allocates and no call of ours can free: clearing the
// decoder after the refusal does not reach it). Without this every such input ends the run. The library
// keeps no other allocation of the codec's: the decoder the codec opens is cleared by the codec, which
// the audio engine's tests check under the leak checker.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so.3\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::vorbisCodecFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getVorbisCodecDescription(), data, size, 0, nullptr);
    return 0;
}
