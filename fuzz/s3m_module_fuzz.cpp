// libFuzzer entry point for the S3M module codec: the input is the file; it is opened (the song's length
// measured), rendered for two seconds of sound at most over its three passes and sought as a sound would be
// (AudioCodecFuzz.h), so that the search moves on from one input quickly.
#include "AudioCodecFuzz.h"

#include "audio-engine/modules/ModulePlayer.h"
#include "support/TrackerModuleWriter.h"

namespace vireo {
namespace {

void s3mModuleFuzzWriteSeeds(FuzzSeeds& seeds) {
    test::S3mWriter writer;
    test::S3mSample sample;
    sample.data = test::trackerSine8(32, 16);
    sample.loop = true;
    sample.loopEnd = uint32_t(sample.data.size());
    writer.addSample(sample);
    test::S3mSample stereo;
    stereo.stereo = true;
    stereo.data = test::trackerSine8(16, 8);
    writer.addSample(stereo);
    writer.setOrders({0, 254, 1, 255});
    test::S3mCell cell;
    cell.hasNote = true;
    cell.note = 0x40;
    cell.instrument = 1;
    cell.volume = 40;
    cell.effect = 8; // vibrato
    cell.parameter = 0x44;
    writer.setCell(0, 0, 0, cell);
    cell.instrument = 2;
    cell.effect = 17; // retrigger
    cell.parameter = 0x62;
    writer.setCell(1, 4, 1, cell);
    writer.setPanTable({0x13, 0x1C});
    std::vector<uint8_t> bytes = writer.bytes();
    seeds.add("two-patterns", bytes.data(), bytes.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::s3mModuleFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getS3mCodecDescription(), data, size, 0, nullptr,
                             vireo::kAudioFuzzModuleReadBound, vireo::audioFuzzSystem());
    return 0;
}
