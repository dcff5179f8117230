// libFuzzer entry point for the binary stream readers: reads a fixed record of every primitive kind, word
// records, a data block and an element-counted list from the input bytes, in both byte orders, through a
// block list with small pages (values straddle page edges) and through a byte-array source. Damaged input
// must be reported and read as zeros, never read out of bounds or allocated for blindly.
#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"

#include <cstddef>
#include <cstdint>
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
        uint32_t count = 0;
        t.transferDataBlockSize(count, "bytes");
        bytes.resize(count);
        t.transferDataBlockBytes(count, bytes.data());
        uint32_t elements = 0;
        t.transferElementCount(elements, 4);
        words.resize(elements);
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

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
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
