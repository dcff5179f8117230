// libFuzzer entry point for the IT format's compressed sample blocks: the first byte picks 8- or 16-bit
// samples, single or double delta and the sample count, the rest is the block data. Any input must end in
// a result code without reading past the input or writing past the destination.
#include "FuzzSupport.h"

#include "audio-engine/modules/ItSampleDecoder.h"

#include <vector>

namespace vireo {
namespace {

void itSampleFuzzWriteSeeds(FuzzSeeds& seeds) {
    // One sample: a block of one 9-bit delta of 1; 16-bit: a block of one 17-bit delta of 100.
    const uint8_t eight[] = {0x00, 0x02, 0x00, 0x01, 0x00};
    seeds.add("eight-bit", eight, sizeof eight);
    const uint8_t sixteen[] = {0x80, 0x03, 0x00, 0x64, 0x00, 0x00};
    seeds.add("sixteen-bit", sixteen, sizeof sixteen);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::itSampleFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool wide = data[0] & 0x80;
    const bool doubleDelta = data[0] & 0x40;
    const uint32_t count = 1u + (uint32_t(data[0] & 0x3F) << 10);
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    vireo::ItSampleDecoder decoder;
    if (wide) {
        std::vector<int16_t> out(count);
        decoder.decode16(&cursor, end, out.data(), count, doubleDelta, 1);
    } else {
        std::vector<int8_t> out(count);
        decoder.decode8(&cursor, end, out.data(), count, doubleDelta, 1);
    }
    if (cursor < data + 1 || cursor > end)
        __builtin_trap(); // the cursor stays inside the input
    return 0;
}
