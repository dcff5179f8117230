// libFuzzer entry point for the MOD module codec: the input is the file; it is opened (the song's length
// measured), rendered for two seconds of sound at most over its three passes and sought as a sound would be
// (AudioCodecFuzz.h), so that the search moves on from one input quickly.
#include "AudioCodecFuzz.h"

#include "audio-engine/modules/ModulePlayer.h"
#include "support/TrackerModuleWriter.h"

namespace vireo {
namespace {

void modModuleFuzzWriteSeeds(FuzzSeeds& seeds) {
    test::ModWriter writer;
    test::ModSample sample;
    sample.data = test::trackerSine8(32, 16);
    sample.loopLengthWords = uint16_t(sample.data.size() / 2);
    writer.setSample(1, sample);
    writer.setOrders({0, 1});
    writer.setCell(0, 0, 0, test::ModCell{428, 1, 0x4, 0x44});
    writer.setCell(0, 1, 1, test::ModCell{214, 1, 0xE, 0x60});
    writer.setCell(0, 2, 1, test::ModCell{0, 0, 0xE, 0x62});
    writer.setCell(0, 3, 2, test::ModCell{856, 1, 0x9, 0x02});
    writer.setCell(1, 0, 3, test::ModCell{0, 0, 0xD, 0x10});
    std::vector<uint8_t> bytes = writer.bytes();
    seeds.add("four-channels", bytes.data(), bytes.size());
    test::ModWriter eight(8, "OCTA");
    eight.setSample(2, sample);
    eight.setCell(0, 0, 7, test::ModCell{428, 2, 0xA, 0x0F});
    bytes = eight.bytes();
    seeds.add("eight-channels", bytes.data(), bytes.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::modModuleFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getModCodecDescription(), data, size, 0, nullptr,
                             vireo::kAudioFuzzModuleReadBound, vireo::audioFuzzSystem());
    return 0;
}
