// libFuzzer entry point for the VAG ADPCM codec: the input is the file; it is opened, read to its end and
// sought as a sound would be (AudioCodecFuzz.h).
#include "AudioCodecFuzz.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

void vagCodecFuzzWriteSeeds(FuzzSeeds& seeds) {
    audioFuzzToolSeed(
        seeds, "blocks",
        "python3 -c \"import struct; b=bytes(range(16))*40; "
        "open('f.vag','wb').write(b'VAGp'+struct.pack('>IIII',32,0,len(b),22050)+bytes(28)+b)\"",
        "f.vag");
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::vagCodecFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getVagCodecDescription(), data, size, 0, nullptr);
    return 0;
}
