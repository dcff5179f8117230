// libFuzzer entry point for the binary stream readers: reads a fixed record of every primitive kind, word
// records, a data block and an element-counted list from the input bytes, in both byte orders, through a
// block list with small pages (values straddle page edges) and through a byte-array source. Damaged input
// must be reported and read as zeros, never read out of bounds or allocated for blindly. The seeds are the
// record written by the stream writer with data blocks and word lists of several lengths.
#include "FuzzStreams.h"
#include "FuzzSupport.h"

#include "core/containers/DynamicArray.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

struct StreamFuzzRecord {
    bool flag = false;
    int8_t i8 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    float f32 = 0;
    double f64 = 0;
    float position[3] = {};
    float rotation[4] = {};
    DynamicArray<uint8_t> bytes;
    DynamicArray<uint32_t> words;
    uint32_t last = 0;

    template <typename Kind> void transfer(Kind& t) {
        t.transfer(flag, "flag");
        t.transfer(i8, "i8");
        t.transfer(u16, "u16");
        t.transfer(i32, "i32");
        t.transfer(u64, "u64");
        t.transfer(f32, "f32");
        t.transfer(f64, "f64");
        transferVector3(t, position);
        transferVector4(t, rotation);
        uint32_t count = static_cast<uint32_t>(bytes.size());
        t.transferDataBlockSize(count, "bytes");
        if constexpr (Kind::kIsReading) {
            bytes.resize(count);
        }
        t.transferDataBlockBytes(count, bytes.data());
        uint32_t elements = static_cast<uint32_t>(words.size());
        t.transferElementCount(elements, 4);
        if constexpr (Kind::kIsReading) {
            words.resize(elements);
        }
        for (uint32_t& w : words) {
            t.transfer(w, "word");
        }
        t.align();
        t.transfer(last, "last");
    }
};

template <typename Reader> void streamFuzzRead(PagedInput& source, uint32_t start, uint32_t length) {
    StreamFuzzRecord record;
    Reader reader;
    reader.cursor.open(&source, start, length);
    record.transfer(reader);
    reader.cursor.close();
}

// A record of every field kind with a data block of blockBytes and wordCount words, as the stream writer
// writes it, after the byte that picks the page size and the start.
void streamFuzzAddSeed(FuzzSeeds& seeds, uint8_t selector, uint32_t blockBytes, uint32_t wordCount) {
    StreamFuzzRecord record;
    record.flag = true;
    record.i8 = -5;
    record.u16 = 0xBEEF;
    record.i32 = -123456;
    record.u64 = 0x0123456789ABCDEFull;
    record.f32 = 1.5f;
    record.f64 = -2.25;
    for (int i = 0; i < 4; ++i) {
        record.rotation[i] = 0.5f * static_cast<float>(i);
        if (i < 3) {
            record.position[i] = static_cast<float>(i) - 1.0f;
        }
    }
    for (uint32_t i = 0; i < blockBytes; ++i) {
        record.bytes.pushBack(static_cast<uint8_t>(i * 7 + 1));
    }
    for (uint32_t i = 0; i < wordCount; ++i) {
        record.words.pushBack(i * 0x01010101u);
    }
    record.last = 0xFEEDFACE;
    const DynamicArray<uint8_t> stream = fuzzStreamBytes(record);
    DynamicArray<uint8_t> out;
    out.pushBack(selector);
    for (uint8_t byte : stream) {
        out.pushBack(byte);
    }
    char name[64];
    std::snprintf(name, sizeof(name), "record-%u-%u-%u", selector, blockBytes, wordCount);
    seeds.add(name, out);
}

void streamFuzzWriteSeeds(FuzzSeeds& seeds) {
    const uint32_t shapes[][2] = {{0, 0}, {1, 1}, {3, 2}, {4, 0}, {17, 5}, {64, 16}, {255, 40}};
    uint8_t selector = 0;
    for (const auto& shape : shapes) {
        streamFuzzAddSeed(seeds, selector, shape[0], shape[1]);
        selector = static_cast<uint8_t>(selector + 37);
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::streamFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte picks the page size (a multiple of 4) and the region start; the rest is the stream.
    const uint32_t pageSize = 4u * (1u + data[0] % 16u);
    const uint32_t total = static_cast<uint32_t>(size - 1);
    const uint8_t* stream = data + 1;
    std::vector<const uint8_t*> blocks;
    for (uint32_t p = 0; p < total; p += pageSize) {
        blocks.push_back(stream + p);
    }
    BlockListPagedInput blockSource(blocks.data(), total, pageSize);
    const uint32_t start = data[0] & 3u;
    streamFuzzRead<StreamReader>(blockSource, start, total - (start < total ? start : total));
    streamFuzzRead<SwappedStreamReader>(blockSource, 0, total + 16); // the region claims more than exists

    DynamicArray<uint8_t> array;
    array.resize(total);
    std::memcpy(array.data(), stream, total);
    ByteArrayPagedInput arraySource(&array);
    streamFuzzRead<StreamReader>(arraySource, 0, total);
    return 0;
}
