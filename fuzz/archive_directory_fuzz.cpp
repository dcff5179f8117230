// libFuzzer entry point for the archive directories that keep a stored payload in memory pages: the input
// is a decoded payload (a file table and the files' bytes), fed whole and in two pieces, its table parsed
// from the pages as the progress update does, then finished with a CRC to check. Every listed file must lie
// inside the bytes produced, nothing may be read outside the pages (the address sanitizer watches the
// checksum's walk), and damaged tables must end with the directory's error. The seeds are decoded payloads
// written by the archive writer.
#include "FuzzSupport.h"

#include "resources/ArchiveDirectory.h"
#include "support/StreamedArchiveWriter.h"

#include <cstddef>
#include <cstdint>

namespace vireo {
namespace {

void archiveDirectoryFuzzWriteSeeds(FuzzSeeds& seeds) {
    StreamedArchiveWriter writer;
    const char package[] = "package one";
    const char shared[] = "two";
    writer.addFile("scenes/level.pkg", package, sizeof(package));
    writer.addFile("empty", nullptr, 0);
    writer.addFile("data/../shared.res", shared, sizeof(shared));
    seeds.add("three-files", writer.decodedPayload());
    StreamedArchiveWriter single;
    single.addFile("a", package, sizeof(package));
    seeds.add("one-file", single.decodedPayload());
}

void archiveDirectoryFuzzCheck(ArchiveDirectory& directory) {
    for (const ArchiveFileEntry& entry : directory.copyEntries()) {
        if (entry.start > entry.end || entry.end > directory.producedSize()) {
            __builtin_trap();
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::archiveDirectoryFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 20)) {
        return 0;
    }
    const uint32_t length = static_cast<uint32_t>(size);
    for (const uint32_t split : {length, length / 2}) {
        RawMemoryDirectory directory;
        directory.setExpectedSize(length);
        directory.setDecodedSizeLimit(length);
        directory.expectedCrc = 0x12345678u;
        directory.feed(data, split);
        directory.parseTableFromPages(true);
        archiveDirectoryFuzzCheck(directory);
        directory.feed(data + split, length - split);
        directory.finish();
        archiveDirectoryFuzzCheck(directory);
    }
    return 0;
}
