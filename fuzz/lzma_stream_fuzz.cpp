// libFuzzer entry point for LZMA decoding into memory pages: the input is an LZMA stream (the 13-byte
// stream header, then the stream) fed to the LZMA memory directory whole and in pieces of a size taken from
// the input, under a decoded-size limit of 1 MiB. Streams that end early, claim sizes past 32 bits or past
// the limit, or carry bad properties must end with the directory's error; nothing may be decoded past the
// limit or read outside the pages. The seeds are streams of small payloads made by the outside encoder
// (`xz --format=lzma`), in the unknown-size form it writes and with the size filled in.
#include "FuzzSupport.h"

#include "resources/ArchiveDirectory.h"
#include "support/OutsideLzmaEncoder.h"
#include "support/StreamedArchiveWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vireo {
namespace {

constexpr uint32_t kLzmaFuzzLimit = 1u << 20;

void lzmaStreamFuzzWriteSeeds(FuzzSeeds& seeds) {
    StreamedArchiveWriter writer;
    const DynamicArray<uint8_t> text = makeCompressibleTestBytes(3000, 7);
    writer.addFile("level.pkg", text.data(), static_cast<uint32_t>(text.size()));
    DynamicArray<uint8_t> stream;
    // Small dictionaries keep each run quick; the default preset's is tried too.
    for (const int preset : {0, 6}) {
        if (!encodeLzmaWithOutsideEncoder(writer.decodedPayload(), stream, preset)) {
            std::fprintf(stderr, "the outside LZMA encoder (xz) could not be run\n");
            std::exit(1);
        }
        seeds.add(preset == 0 ? "unknown-size-preset0" : "unknown-size-preset6", stream);
        setLzmaStreamHeaderSize(stream, writer.decodedPayload().size());
        seeds.add(preset == 0 ? "known-size-preset0" : "known-size-preset6", stream);
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::lzmaStreamFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 1 || size > (1u << 18)) {
        return 0;
    }
    const uint32_t length = static_cast<uint32_t>(size);
    // The last byte picks the piece size of the second pass.
    const uint32_t piece = 1 + data[size - 1] * 97u;
    for (const uint32_t step : {length, piece}) {
        LzmaMemoryDirectory directory;
        directory.setDecodedSizeLimit(kLzmaFuzzLimit);
        for (uint32_t at = 0; at < length; at += step) {
            directory.feed(data + at, std::min(step, length - at));
        }
        if (directory.producedSize() > kLzmaFuzzLimit) {
            __builtin_trap();
        }
        directory.finish();
    }
    releaseLzmaDictionaryCache();
    return 0;
}
