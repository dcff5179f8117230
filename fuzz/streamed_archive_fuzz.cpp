// libFuzzer entry point for the streamed-archive format: the input is parsed as an archive header (whole
// and at every prefix length up to 64 bytes, as a receiver sees it arrive) and as a file table, with and
// without path normalisation. Damaged input must give its result code or the file-table error, never read
// out of bounds or allocate for a count that the bytes do not hold.
#include "core/containers/String.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "resources/StreamedArchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void archiveFuzzEntry(void* context, const vireo::String& path, uint32_t start, uint32_t end) {
    // The end is never below the start: entries whose range would wrap are refused.
    if (end < start) {
        __builtin_trap();
    }
    *static_cast<size_t*>(context) += path.size();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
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
