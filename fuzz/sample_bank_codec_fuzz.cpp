// libFuzzer entry point for the sample-bank codec of the newer layout: the input is the bank; each of
// its first sub-sounds is selected, read and sought (SampleBankFuzz.h). Seeds: a PCM bank, an MPEG bank
// of ffmpeg's frames and a Vorbis-packet bank carrying oggenc's setup.
#include "SampleBankFuzz.h"
#include "support/OutsideAudioMedia.h"
#include "support/VorbisPackets.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

// A bank of one stereo 44100 Hz sub-sound of the format holding data, with one chunk.
std::vector<uint8_t> sampleBankFuzzOneSubsound(uint32_t format, const std::vector<uint8_t>& data,
                                               uint32_t lengthPcm, uint32_t chunkType,
                                               const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> table;
    const uint64_t word = 1 | 8 << 1 | 1 << 5 | uint64_t(lengthPcm) << 34;
    sampleBankFuzzPut32(table, uint32_t(word));
    sampleBankFuzzPut32(table, uint32_t(word >> 32));
    sampleBankFuzzPut32(table, chunkType << 25 | uint32_t(chunk.size()) << 1);
    table.insert(table.end(), chunk.begin(), chunk.end());
    std::vector<uint8_t> bank = {'V', 'S', 'B', '5'};
    for (uint32_t v : {1u, 1u, uint32_t(table.size()), 0u, uint32_t(data.size()), format, 0u, 0u, 0u, 0u})
        sampleBankFuzzPut32(bank, v);
    bank.resize(60, 0);
    bank.insert(bank.end(), table.begin(), table.end());
    bank.insert(bank.end(), data.begin(), data.end());
    return bank;
}

void sampleBankFuzzWriteCompressedSeeds(FuzzSeeds& seeds) {
    test::OutsideAudioMedia media;
    if (!media.run("sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 0.3 sine 440"))
        return;
    if (media.run("ffmpeg -v error -i s.wav -c:a libmp3lame -write_xing 0 -id3v2_version 0 f.mp3")) {
        const std::vector<uint8_t> frames = media.bytes("f.mp3");
        const std::vector<uint8_t> ignored = {0, 0, 0, 0};
        std::vector<uint8_t> bank = sampleBankFuzzOneSubsound(11, frames, 13230, 0, ignored);
        seeds.add("mpeg", bank.data(), bank.size());
    }
    if (media.run("oggenc -Q s.wav -o f.ogg")) {
        std::vector<std::vector<uint8_t>> packets = test::oggVorbisPackets(media.bytes("f.ogg"));
        if (packets.size() < 4)
            return;
        std::vector<uint8_t> stream;
        for (size_t p = 3; p < packets.size(); ++p) {
            sampleBankFuzzPut32(stream, uint32_t(packets[p].size()));
            stream.resize(stream.size() + 16, 0);
            stream.insert(stream.end(), packets[p].begin(), packets[p].end());
        }
        // A setup record: a word, the identifier, no seek table, the setup's size, then the setup.
        std::vector<uint8_t> record;
        for (uint32_t v : {0u, 0xF0225E71u, 0u, uint32_t(packets[2].size())})
            sampleBankFuzzPut32(record, v);
        record.insert(record.end(), packets[2].begin(), packets[2].end());
        std::vector<uint8_t> bank = sampleBankFuzzOneSubsound(15, stream, 13230, 11, record);
        seeds.add("vorbis_packets", bank.data(), bank.size());
    }
}

// A bank of two sub-sounds (mono with a rate chunk, stereo with a loop chunk) and 16-bit data.
void sampleBankFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<uint8_t> table;
    sampleBankFuzzPut32(table, 1 | 8 << 1 | 0 << 7);
    sampleBankFuzzPut32(table, 64 << 2);
    sampleBankFuzzPut32(table, 2u << 25 | 4u << 1);
    sampleBankFuzzPut32(table, 22050);
    sampleBankFuzzPut32(table, 1 | 8 << 1 | 1 << 5 | 2 << 7);
    sampleBankFuzzPut32(table, 32 << 2);
    sampleBankFuzzPut32(table, 3u << 25 | 8u << 1);
    sampleBankFuzzPut32(table, 4);
    sampleBankFuzzPut32(table, 20);
    std::vector<uint8_t> bank = {'V', 'S', 'B', '5'};
    for (uint32_t v : {1u, 2u, uint32_t(table.size()), 0u, 192u, 2u, 0u, 0u, 0u, 0u})
        sampleBankFuzzPut32(bank, v);
    bank.resize(60, 0);
    bank.insert(bank.end(), table.begin(), table.end());
    for (uint32_t i = 0; i < 192; ++i)
        bank.push_back(uint8_t(i * 7));
    seeds.add("two_subsounds", bank.data(), bank.size());
    sampleBankFuzzWriteCompressedSeeds(seeds);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::sampleBankFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::sampleBankFuzzOneInput(vireo::getSampleBankCodecDescription(), data, size, 0);
    return 0;
}
