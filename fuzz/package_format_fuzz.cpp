// libFuzzer entry point for the package format: the input is a package source. Its header goes through the
// acceptance rules at two start offsets and, when accepted, its metadata is read and parsed; the input is
// also parsed directly as a metadata block of every format version in both byte orders. Damaged input must
// be refused with a report, never read out of bounds or allocated for blindly.
#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "resources/PackageFormat.h"
#include "serialize/PagedSources.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool packageFuzzSwallowLine(int, const char*, va_list) {
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    vireo::setLogHook(packageFuzzSwallowLine);
    // One node kept for the whole run keeps the type-tree heap's pool alive; otherwise every input that
    // frees its last node releases the pool and the next one maps it afresh, which dominates the run time.
    static vireo::TypeTree* const kKeptNode = new vireo::TypeTree();
    (void)kKeptNode;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 20)) {
        return 0;
    }
    DynamicArray<uint8_t> bytes;
    bytes.resize(size);
    if (size > 0) {
        std::memcpy(bytes.data(), data, size);
    }
    ByteArrayPagedInput source(&bytes);
    for (uint32_t start : {0u, 3u}) {
        PackageLayout layout;
        if (readPackageLayout(source, start, layout) == PackageHeaderStatus::kAccepted) {
            PackageMetadata metadata;
            readPackageMetadata(source, start, layout, 0, metadata);
        }
    }

    // The bytes as a metadata block on their own (an exactly sized copy, so that overreads are caught).
    std::vector<uint8_t> block(data, data + size);
    for (uint32_t version : {0u, 2u, 3u, 5u, 6u, 7u, 8u, 9u}) {
        for (bool bigEndian : {false, true}) {
            PackageLayout layout;
            layout.formatVersion = version;
            layout.bigEndian = bigEndian;
            layout.dataOffset = version >= 9 ? 64 : 0;
            layout.dataBound = 0x10000;
            PackageMetadata metadata;
            parsePackageMetadata(block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size()),
                                 layout, version == 5 ? kPackageOpenBuiltin : 0, "fuzz input", metadata);
        }
    }
    return 0;
}
