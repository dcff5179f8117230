// libFuzzer entry point for the sample-bank codec of the newer layout: the input is the bank; each of
// its first sub-sounds is selected, read and sought (SampleBankFuzz.h).
#include "SampleBankFuzz.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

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
