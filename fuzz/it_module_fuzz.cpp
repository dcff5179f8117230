// libFuzzer entry point for the IT module codec: the input is the file; it is opened (the song's length
// measured), rendered for two seconds of sound at most over its three passes and sought as a sound would be
// (AudioCodecFuzz.h), so that the search moves on from one input quickly.
#include "AudioCodecFuzz.h"

#include "audio-engine/modules/ModulePlayer.h"
#include "support/TrackerModuleWriter.h"

namespace vireo {
namespace {

void itModuleFuzzWriteSeeds(FuzzSeeds& seeds) {
    test::ItWriter plain(16);
    test::ItSample sample;
    sample.data = test::trackerSine8(32, 16);
    sample.loop = true;
    sample.loopEnd = uint32_t(sample.data.size());
    sample.vibratoDepth = 8;
    sample.vibratoSpeed = 4;
    sample.vibratoRate = 32;
    plain.addSample(sample);
    test::ItSample compressed;
    compressed.data = test::trackerSine8(16, 8);
    compressed.compressed = test::itCompress8(compressed.data);
    plain.addSample(compressed);
    plain.setOrders({0, 254, 1, 255});
    plain.setCell(0, 0, 0, test::ItCell{60, 1, 40, 8, 0x44});  // vibrato
    plain.setCell(0, 2, 1, test::ItCell{72, 2, -1, 17, 0x62}); // retrigger
    plain.setCell(1, 0, 0, test::ItCell{-1, 0, -1, 19, 0xB0}); // loop start
    plain.setCell(1, 3, 0, test::ItCell{-1, 0, -1, 19, 0xB1}); // loop once
    plain.setCell(1, 4, 2, test::ItCell{64, 1, 200, 7, 0x10}); // tone portamento
    std::vector<uint8_t> bytes = plain.bytes();
    seeds.add("sample-mode", bytes.data(), bytes.size());

    test::ItWriter instruments(8);
    instruments.setFlags(test::kItWriterInstruments | test::kItWriterLinear);
    instruments.addSample(sample);
    test::ItInstrumentSpec instrument;
    instrument.newNoteAction = 1;
    instrument.fadeout = 64;
    instrument.volume.flags = 1 | 4;
    instrument.volume.nodes = {{64, 0}, {32, 4}, {0, 12}};
    instrument.volume.sustainStart = instrument.volume.sustainEnd = 1;
    instrument.pan.flags = 1 | 2;
    instrument.pan.nodes = {{-32, 0}, {32, 6}};
    instrument.pan.loopEnd = 1;
    instrument.pitch.flags = 1;
    instrument.pitch.nodes = {{0, 0}, {12, 8}};
    instruments.addInstrument(instrument);
    instruments.setCell(0, 0, 0, test::ItCell{60, 1, -1, 0, 0});
    instruments.setCell(0, 2, 0, test::ItCell{67, 1, -1, 0, 0});
    instruments.setCell(0, 4, 0, test::ItCell{255, 0, -1, 0, 0});
    bytes = instruments.bytes();
    seeds.add("instrument-mode", bytes.data(), bytes.size());

    // Filtered instruments and plug-in slots behind the MIDI configuration and the name chunks.
    test::ItWriter extended(8);
    extended.setFlags(test::kItWriterInstruments | test::kItWriterLinear);
    extended.addSample(sample);
    test::ItInstrumentSpec filtered = instrument;
    filtered.filterCutoff = 0x80 | 60;
    filtered.filterResonance = 0x80 | 90;
    filtered.midiChannel = 0x80 | 2;
    filtered.pitch.flags = 1 | 0x80;
    extended.addInstrument(filtered);
    extended.setEditHistory(1);
    extended.setEmbeddedMidi(true);
    extended.setNameChunks(true);
    extended.setChannelPlugins({1, 3});
    extended.addPlugin(test::ItPluginChunk{0, "Echo", {0.0f, 0.5f, 0.3f, 0.01f, 0.02f, 0.0f}, 0, 3});
    extended.addPlugin(
        test::ItPluginChunk{1, "Flanger", {0.0f, 0.5f, 0.0f, 0.2f, 0.5f, 0.0f, 0.0f, 1.0f}, 1, 0});
    extended.addPlugin(
        test::ItPluginChunk{2, "Chorus", {0.0f, 0.5f, 0.2f, 0.3f, 0.0f, 0.0f, 0.0f, 0.5f}, 0, 1});
    extended.setCell(0, 0, 0, test::ItCell{60, 1, -1, 0, 0});
    extended.setCell(0, 1, 1, test::ItCell{64, 1, -1, 0, 0});
    bytes = extended.bytes();
    seeds.add("filters-and-plugins", bytes.data(), bytes.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::itModuleFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::audioFuzzOneInput(vireo::getItCodecDescription(), data, size, 0, nullptr,
                             vireo::kAudioFuzzModuleReadBound, vireo::audioFuzzSystem());
    return 0;
}
