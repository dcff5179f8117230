// libFuzzer entry point for the sample-bank codec of the older layout: the input is the bank (deciphered
// with a fixed key when its first byte is odd); each of its first sub-sounds is selected, read and sought
// (SampleBankFuzz.h).
#include "SampleBankFuzz.h"

#include "audio-engine/AudioCodecs.h"

namespace vireo {
namespace {

// A version-4 bank of two full 16-bit records (the second with sync extra data) and their data.
void legacySampleBankFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<uint8_t> area;
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> record(80, 0);
        uint32_t size = i == 1 ? 80 + 16 : 80;
        record[0] = uint8_t(size);
        record[2] = uint8_t('a' + i);
        auto put = [&record](size_t at, uint32_t v) {
            for (int b = 0; b < 4; ++b)
                record[at + size_t(b)] = uint8_t(v >> (8 * b));
        };
        put(32, 40);
        put(36, 80);
        put(48, 0x10u | (i == 1 ? 0x80004000u : 0u));
        put(52, 22050);
        record[62] = 1;
        area.insert(area.end(), record.begin(), record.end());
        if (i == 1) {
            for (uint32_t v : {0x434E5953u, 2u, 3u, 30u})
                sampleBankFuzzPut32(area, v);
        }
    }
    std::vector<uint8_t> bank = {'V', 'S', 'B', '4'};
    for (uint32_t v : {2u, uint32_t(area.size()), 0u, 0x40000u, 0u})
        sampleBankFuzzPut32(bank, v);
    bank.resize(48, 0);
    bank.insert(bank.end(), area.begin(), area.end());
    for (uint32_t i = 0; i < 192; ++i)
        bank.push_back(uint8_t(i * 5));
    // The first byte stays even ('V'), so the seed is read without deciphering.
    seeds.add("two_records", bank.data(), bank.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::legacySampleBankFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::sampleBankFuzzOneInput(vireo::getLegacySampleBankCodecDescription(), data, size, 0);
    return 0;
}
