// libFuzzer entry point for the raw-file codec: the first byte picks the create info's format, channel count
// and compressed mode, the rest is the file; it is opened, read to its end and sought as a sound would be
// (AudioCodecFuzz.h).
#include "AudioCodecFuzz.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

void rawCodecFuzzWriteSeeds(FuzzSeeds& seeds) {
    const uint8_t bytes[] = {0x21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    seeds.add("pcm16-stereo", bytes, sizeof bytes);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::rawCodecFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    vireo::AudioSoundCreateInfo info;
    info.format = data[0] & 7;
    info.channels = 1 + ((data[0] >> 3) & 7);
    info.defaultFrequency = 8000;
    vireo::audioFuzzOneInput(vireo::getRawFileCodecDescription(), data + 1, size - 1,
                             vireo::kSoundModeRawData |
                                 ((size > 0 && (data[0] & 0x80)) ? vireo::kSoundModeKeepCompressed : 0),
                             &info);
    return 0;
}
