// libFuzzer entry point for the streamed-archive format: the input is parsed as an archive header (whole
// and at every prefix length up to 64 bytes, as a receiver sees it arrive) and as a file table, with and
// without path normalisation. Damaged input must give its result code or the file-table error, never read
// out of bounds or allocate for a count that the bytes do not hold. The seeds are archives of every format
// version in the stored and the LZMA form and their file tables, written by the archive writer.
#include "FuzzSupport.h"

#include "core/containers/String.h"
#include "resources/StreamedArchive.h"
#include "support/StreamedArchiveWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vireo {
namespace {

void archiveFuzzEntry(void* context, const vireo::String& path, uint32_t start, uint32_t end) {
    // The end is never below the start: entries whose range would wrap are refused.
    if (end < start) {
        __builtin_trap();
    }
    *static_cast<size_t*>(context) += path.size();
}

constexpr uint32_t kArchiveFuzzVersions[] = {1u, 2u, 3u};

// Three files (one empty, one whose path climbs) and a part table of three parts.
void archiveFuzzFillWriter(StreamedArchiveWriter& writer) {
    writer.header.text1 = "first";
    writer.header.text2 = "second text";
    writer.header.word1 = 0xDEADBEEFu;
    const char package[] = "package one";
    const char shared[] = "two";
    writer.addFile("scenes/level.pkg", package, sizeof(package));
    writer.addFile("empty", nullptr, 0);
    writer.addFile("data/../shared.res", shared, sizeof(shared));
    writer.header.minimumParts = 2;
    writer.header.parts.pushBack(ArchivePart{10, 20});
    writer.header.parts.pushBack(ArchivePart{30, 40});
    writer.header.parts.pushBack(ArchivePart{0xFFFFFFFFu, 0});
}

void archiveFuzzWriteSeeds(FuzzSeeds& seeds) {
    char name[64];
    for (uint32_t version : kArchiveFuzzVersions) {
        for (bool lzma : {false, true}) {
            StreamedArchiveWriter writer;
            archiveFuzzFillWriter(writer);
            writer.header.formatVersion = version;
            writer.header.isLzma = lzma;
            if (lzma) {
                // A stream header and a few bytes stand for the compressed payload: only the header is read.
                writer.lzmaPayload.resize(kArchiveLzmaStreamHeaderSize + 20, 0x5D);
            }
            std::snprintf(name, sizeof(name), "archive-v%u-%s", version, lzma ? "lzma" : "stored");
            seeds.add(name, writer.write());
        }
    }
    StreamedArchiveWriter writer;
    archiveFuzzFillWriter(writer);
    seeds.add("file-table", writeArchiveFileTable(writer.rows));
    seeds.add("decoded-payload", writer.decodedPayload());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::archiveFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 20)) {
        return 0;
    }
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* begin = bytes.data();
    StreamedArchiveHeader header;
    uint32_t fileTableSize = 0;
    const int result = parseStreamedArchiveHeader(header, begin, begin + bytes.size(), &fileTableSize);
    if (result == kArchiveHeaderComplete &&
        (header.parts.size() > bytes.size() / 8 || header.headerSize > size)) {
        __builtin_trap();
    }
    for (size_t cut = 0; cut < size && cut <= 64; ++cut) {
        std::vector<uint8_t> prefix(data, data + cut);
        parseStreamedArchiveHeader(header, prefix.data(), prefix.data() + prefix.size());
    }

    size_t pathBytes = 0;
    String error;
    parseArchiveFileTable(begin, static_cast<uint32_t>(bytes.size()), true, archiveFuzzEntry, &pathBytes,
                          error);
    parseArchiveFileTable(begin, static_cast<uint32_t>(bytes.size()), false, archiveFuzzEntry, &pathBytes,
                          error);
    return 0;
}
