// libFuzzer entry point for the extended module codec: the input is the file; it is opened (the song's
// length measured), rendered for two seconds of sound at most over its three passes and sought as a sound
// would be (AudioCodecFuzz.h), so that the search moves on from one input quickly.
#include "AudioCodecFuzz.h"

#include "audio-engine/modules/ModulePlayer.h"
#include "support/TrackerModuleWriter.h"

namespace vireo {
namespace {

void xmModuleFuzzWriteSeeds(FuzzSeeds& seeds) {
    test::XmWriter writer(4, 16);
    test::XmSample sample;
    sample.data = test::trackerSine8(32, 16);
    sample.loopType = 1;
    sample.loopLength = uint32_t(sample.data.size());
    test::XmInstrumentFields fields;
    fields.volume.points = {{0, 64}, {4, 32}, {12, 0}};
    fields.volume.type = 1 | 2 | 4;
    fields.volume.sustain = 1;
    fields.volume.loopEnd = 2;
    fields.pan.points = {{0, 0}, {8, 64}};
    fields.pan.type = 1;
    fields.vibratoDepth = 8;
    fields.vibratoRate = 16;
    fields.vibratoSweep = 4;
    fields.fadeout = 0x200;
    writer.addInstrument({sample}, {}, fields);
    writer.setOrders({0, 1});
    writer.setCell(0, 0, 0, test::XmCell{49, 1, 0x30, 4, 0x44}); // vibrato
    writer.setCell(0, 2, 1, test::XmCell{61, 1, 0, 27, 0x62});   // multi retrigger
    writer.setCell(0, 4, 0, test::XmCell{97, 0, 0, 0, 0});       // key off
    writer.setCell(1, 0, 0, test::XmCell{49, 1, 0, 21, 3});      // envelope position
    writer.setCell(1, 1, 0, test::XmCell{0, 0, 0, 17, 0x02});    // global volume slide
    writer.setCell(1, 2, 0, test::XmCell{0, 0, 0, 29, 0x11});    // tremor
    writer.setCell(1, 3, 0, test::XmCell{0, 0, 0, 33, 0x13});    // extra fine slide
    std::vector<uint8_t> bytes = writer.bytes();
    seeds.add("two-patterns", bytes.data(), bytes.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::xmModuleFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getXmCodecDescription(), data, size, 0, nullptr,
                             vireo::kAudioFuzzModuleReadBound, vireo::audioFuzzSystem());
    return 0;
}
