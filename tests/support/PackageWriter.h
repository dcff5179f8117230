#pragma once
// Writes package files for tests: the exact inverse of the package format's header and metadata parsers,
// in either byte order and every format version they accept (0 and 2 to 9). PackageWriter lays a whole
// package out (header, metadata with type trees, object table, external references, object data);
// writePackageMetadata writes a metadata block alone, exactly as parsePackageMetadata reads it. Objects'
// data can come from live objects through their stream-write transfer, in either byte order.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "resources/PackageFormat.h"
#include "serialize/TypeTree.h"

#include <cstdint>

namespace vireo {

class Object;

// Appends the metadata proper of metadata (no byte-order byte) to out, in the byte order and form of
// formatVersion. Object starts are written relative to dataOffset (entry.start - dataOffset).
// localIdHighHalves, when not null, gives the high half of every object's 8-byte local id.
void writePackageMetadata(const PackageMetadata& metadata, uint32_t formatVersion, bool bigEndian,
                          uint32_t dataOffset, DynamicArray<uint8_t>& out,
                          const uint32_t* localIdHighHalves = nullptr);

// One object of a package being written: its table entry (start and size are filled in by the writer)
// and its data bytes.
struct PackageWriterObject {
    PackageObjectEntry entry;
    uint32_t localIdHigh = 0; // high half of an 8-byte local id
    DynamicArray<uint8_t> data;
};

// Where the parts of the last written package lie (offsets from the package start).
struct PackageWriterLayout {
    PackageHeader header;
    uint32_t metadataOffset = 0; // the metadata proper, after the byte-order byte before version 9
    uint32_t metadataLength = 0;
    uint32_t dataOffset = 0;
    DynamicArray<uint32_t> objectStarts; // absolute offset of every object's data
};

class PackageWriter {
public:
    explicit PackageWriter(uint32_t formatVersion = kPackageNewestFormatVersion, bool bigEndian = false);

    // Copies the tree.
    void addType(int32_t typeId, const TypeTree& tree);
    // Appends an object (entries should be added in ascending local id).
    PackageWriterObject& addObject(int32_t localId, int32_t typeId, int16_t classId, const void* data,
                                   uint32_t size);
    PackageExternal& addExternal(const char* path, int32_t type = 0);
    // Appends an object whose data is object's stream write (writeObjectData in this package's byte
    // order); its type id and class id are the object's class id.
    PackageWriterObject& addLiveObject(int32_t localId, Object& object, uint32_t writeFlags = 0);
    // Adds the type tree of object's class (generateTypeTree) under its class id.
    void addClassType(Object& object);

    // The whole package: version 9 puts the metadata after the header and the object data from the data
    // offset (the metadata end rounded up to dataAlignment); earlier versions put the object data after the
    // header and the byte-order byte and the metadata at the end. Every object's data starts at a multiple
    // of objectAlignment from the data offset.
    DynamicArray<uint8_t> write();
    const PackageWriterLayout& layout() const { return lastLayout; }

    uint32_t formatVersion;
    bool bigEndian;
    uint32_t dataAlignment = 16;
    uint32_t objectAlignment = 8;
    // The metadata to write: addType and addExternal fill its types and externals, write() its object table
    // (from objects). The version text defaults to kPackageStandaloneVersionText, the platform to 19.
    PackageMetadata metadata;
    DynamicArray<PackageWriterObject> objects;

private:
    PackageWriterLayout lastLayout;
};

// The stream bytes of object (transferStreamWrite with writeFlags, less kTransferSwapBytes). With bigEndian
// every multi-byte value and count is then turned around by walking the object's type tree, which gives
// exactly what the swapped stream reader reads.
DynamicArray<uint8_t> writeObjectData(Object& object, bool bigEndian, uint32_t writeFlags = 0);
// Turns around, in place, every multi-byte leaf and array count of data laid out as tree describes, from
// position 0; returns the position after the tree (the data's length when tree and data agree).
uint32_t swapStreamBytesByTypeTree(const TypeTree& tree, DynamicArray<uint8_t>& bytes);
// Creates or replaces the file with the bytes; false when it cannot be written.
bool writePackageBytesToFile(const DynamicArray<uint8_t>& bytes, const char* path);

} // namespace vireo
