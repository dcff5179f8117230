// libFuzzer entry point for the package format: the input is a package source. Its header goes through the
// acceptance rules at two start offsets and, when accepted, its metadata is read and parsed; the input is
// also parsed directly as a metadata block of every format version in both byte orders. Damaged input must
// be refused with a report, never read out of bounds or allocated for blindly. The seeds are packages of
// every format version in both byte orders (also at the second start offset) and their metadata blocks,
// written by the package writer.
#include "FuzzStreams.h"
#include "FuzzSupport.h"

#include "core/containers/DynamicArray.h"
#include "resources/PackageFormat.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/PagedSources.h"
#include "serialize/TypeTree.h"
#include "support/PackageWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kPackageFormatFuzzVersions[] = {0u, 2u, 3u, 5u, 6u, 7u, 8u, 9u};
// The layout the metadata-block pass gives the bytes.
constexpr uint32_t kPackageFormatFuzzBlockDataOffset = 64;
constexpr uint32_t kPackageFormatFuzzBlockDataBound = 0x10000;

uint32_t packageFormatFuzzBlockDataOffset(uint32_t version) {
    return version >= 9 ? kPackageFormatFuzzBlockDataOffset : 0;
}

// The stored class of the seed packages' objects: a few fields, an aligned flag and a data block.
struct PackageFormatFuzzThing {
    int32_t count = 0;
    float weight = 0;
    bool flag = false;
    DynamicArray<uint8_t> block;

    template <typename Kind> void transfer(Kind& kind) {
        kind.transfer(count, "count");
        kind.transfer(weight, "weight");
        kind.transfer(flag, "flag");
        kind.align();
        uint32_t size = static_cast<uint32_t>(block.size());
        kind.transferDataBlockSize(size, "block");
        kind.transferDataBlockBytes(size, block.data());
    }
};

void packageFormatFuzzFillTree(PackageFormatFuzzThing& thing, TypeTree& tree) {
    TypeTreeBuilder builder(&tree, 0, &thing, sizeof(thing));
    builder.beginNode(kRootFieldName, "PackageFormatFuzzThing", &thing, 0);
    thing.transfer(builder);
    builder.endNode();
}

// Two stored types, three objects (one destroyed, one with an 8-byte local id), two externals.
void packageFormatFuzzFillWriter(PackageWriter& writer) {
    writer.metadata.versionText = "Vireo.1";
    writer.metadata.trailingText = "end";
    PackageFormatFuzzThing thing;
    TypeTree tree;
    packageFormatFuzzFillTree(thing, tree);
    writer.addType(114, tree);
    writer.addType(-7, tree);
    for (int32_t i = 0; i < 3; ++i) {
        thing.count = i * 11 - 3;
        thing.weight = 0.5f * static_cast<float>(i);
        thing.flag = i == 1;
        thing.block.clear();
        for (int32_t b = 0; b < i * 5; ++b) {
            thing.block.pushBack(static_cast<uint8_t>(b + i));
        }
        const DynamicArray<uint8_t> data = fuzzStreamBytes(thing);
        PackageWriterObject& object =
            writer.addObject(i * 7 - 2, i == 2 ? -7 : 114, static_cast<int16_t>(114 - i), data.data(),
                             static_cast<uint32_t>(data.size()));
        object.entry.destroyed = i == 1 ? 1 : 0;
        object.localIdHigh = i == 2 ? 1u : 0u;
    }
    PackageExternal& shared = writer.addExternal("library/shared.pkg", 3);
    shared.text = "shared";
    shared.guid[0] = 0x01020304u;
    shared.guid[3] = 0xFFFFFFFFu;
    writer.addExternal("other", -2);
}

void packageFormatFuzzWriteSeeds(FuzzSeeds& seeds) {
    char name[64];
    for (uint32_t version : kPackageFormatFuzzVersions) {
        for (bool bigEndian : {false, true}) {
            PackageWriter writer(version, bigEndian);
            packageFormatFuzzFillWriter(writer);
            const DynamicArray<uint8_t> package = writer.write();
            std::snprintf(name, sizeof(name), "package-v%u-%s", version, bigEndian ? "big" : "little");
            seeds.add(name, package);

            // The same package at the second start offset the target tries.
            DynamicArray<uint8_t> shifted;
            shifted.resize(3 + package.size());
            std::memcpy(shifted.data() + 3, package.data(), package.size());
            std::snprintf(name, sizeof(name), "package-v%u-%s-at-3", version, bigEndian ? "big" : "little");
            seeds.add(name, shifted);

            DynamicArray<uint8_t> block;
            writePackageMetadata(writer.metadata, version, bigEndian,
                                 packageFormatFuzzBlockDataOffset(version), block);
            std::snprintf(name, sizeof(name), "metadata-v%u-%s", version, bigEndian ? "big" : "little");
            seeds.add(name, block);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::packageFormatFuzzWriteSeeds);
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
    for (uint32_t version : kPackageFormatFuzzVersions) {
        for (bool bigEndian : {false, true}) {
            PackageLayout layout;
            layout.formatVersion = version;
            layout.bigEndian = bigEndian;
            layout.dataOffset = packageFormatFuzzBlockDataOffset(version);
            layout.dataBound = kPackageFormatFuzzBlockDataBound;
            PackageMetadata metadata;
            parsePackageMetadata(block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size()),
                                 layout, version == 5 ? kPackageOpenBuiltin : 0, "fuzz input", metadata);
        }
    }
    return 0;
}
