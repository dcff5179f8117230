/*
 * Assembles a package file in memory from type trees, object bytes and external references, and
 * can store bytes on disk. Bytes from live objects are first streamed in native order and, for
 * big-endian output, turned around by a walk over the object's type tree. PackageWriter::write
 * then encodes the metadata twice: once to learn its length, from which the data offset follows,
 * and again with the final object starts. It leaves room for the header at the front and encodes
 * it last, when the total size is known. The static-style helpers append to a growing byte array,
 * so call order is file order.
 */
#include "support/PackageWriter.h"

#include "core/objects/Object.h"
#include "serialize/ByteSwap.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vireo {

namespace {

// The old size is taken before the resize and data() after it, since growing may move the buffer.
// A zero count skips the copy, so a null source is fine with it.
void packageWriterAppend(DynamicArray<uint8_t>& out, const void* bytes, size_t count) {
    const size_t at = out.size();
    out.resize(at + count);
    if (count > 0) {
        std::memcpy(out.data() + at, bytes, count);
    }
}

// The value is taken by copy, so swapping it leaves the caller's variable alone. Native order is
// taken to be little-endian: a uint32_t 1 goes out as 01 00 00 00, or as 00 00 00 01 with
// bigEndian.
template <typename T> void packageWriterPut(DynamicArray<uint8_t>& out, T value, bool bigEndian) {
    if (bigEndian) {
        byteSwapValue(value);
    }
    packageWriterAppend(out, &value, sizeof(T));
}

// The terminating zero is written too, so "abc" takes 4 bytes and an empty string takes 1. Text
// after an embedded zero would be dropped, because the length comes from strlen.
void packageWriterPutText(DynamicArray<uint8_t>& out, const String& text) {
    packageWriterAppend(out, text.c_str(), std::strlen(text.c_str()) + 1);
}

// Zero-fills up to an absolute size and does nothing when out is already that long, so it cannot
// cut off written bytes.
void packageWriterPad(DynamicArray<uint8_t>& out, size_t size) {
    if (out.size() < size) {
        out.resize(size, 0);
    }
}

// With value 37 and alignment 16 this gives 52 / 16 = 3, then 3 * 16 = 48. An alignment of 0 or 1
// returns the value as it is, which also avoids dividing by zero.
uint32_t packageWriterRoundUp(uint32_t value, uint32_t alignment) {
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

void packageWriterPutTree(DynamicArray<uint8_t>& out, const TypeTree& tree, uint32_t formatVersion,
                          bool bigEndian) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer(bigEndian ? kTransferSwapBytes : 0);
    writer.cursor.open(&sink);
    writeStoredTypeTree(tree, writer, static_cast<int32_t>(formatVersion));
    // The cursor is finished before bytes is read, so that what it still holds reaches the array.
    writer.cursor.finish();
    packageWriterAppend(out, bytes.data(), bytes.size());
}

// Turns around the values under one node and returns where the next node starts; callers must
// carry that position on. A 4-byte leaf at position 4 has bytes 4 to 7 reversed and returns 8.
// When the data is too short the reversal is skipped but the position still advances, so a result
// that differs from the data's length shows that tree and data disagree.
uint32_t packageWriterSwapNode(const TypeTreeNode& node, DynamicArray<uint8_t>& bytes, uint32_t position) {
    auto reverse = [&bytes](uint32_t at, uint32_t size) {
        // The sum is made in 64 bits, so a large size cannot wrap around and pass the bounds
        // check.
        if (static_cast<uint64_t>(at) + size <= bytes.size()) {
            std::reverse(bytes.data() + at, bytes.data() + at + size);
        }
    };
    if (node.isArray != 0) {
        // The count is read in this (the writer's) byte order before it is turned around.
        uint32_t count = 0;
        if (static_cast<uint64_t>(position) + 4 <= bytes.size()) {
            std::memcpy(&count, bytes.data() + position, 4);
        }
        reverse(position, 4);
        position += 4;
        // An array node's first child describes the count, which was handled just above; the
        // second describes one element and is reused for all of them.
        const TypeTreeNode* element =
            node.firstChild() != nullptr ? node.firstChild()->nextSibling() : nullptr;
        // Running out of data ends the loop too, so a count larger than the data holds does not
        // keep it going.
        for (uint32_t k = 0; element != nullptr && k < count && position < bytes.size(); ++k) {
            position = packageWriterSwapNode(*element, bytes, position);
        }
    } else if (node.childCount == 0) {
        // A negative byteSize counts as zero: nothing is reversed and the position stays.
        const uint32_t size = node.byteSize > 0 ? static_cast<uint32_t>(node.byteSize) : 0;
        reverse(position, size);
        position += size;
    } else {
        // A node with children has no bytes of its own; its size is the sum of what the children
        // consume, in sibling order.
        for (const TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
            position = packageWriterSwapNode(*child, bytes, position);
        }
    }
    if ((node.metaFlags & kMetaAlignAfter) != 0) {
        // Rounds up to a multiple of 4 from the start of the data: 5 becomes 8, and 8 stays 8. The
        // skipped padding is not reversed.
        position = (position + 3u) & ~3u;
    }
    return position;
}

} // namespace

uint32_t swapStreamBytesByTypeTree(const TypeTree& tree, DynamicArray<uint8_t>& bytes) {
    return packageWriterSwapNode(tree, bytes, 0);
}

DynamicArray<uint8_t> writeObjectData(Object& object, bool bigEndian, uint32_t writeFlags) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    // The swap flag is removed because the tree walk below does the swapping and needs to read
    // array counts in native order; swapping in both places would undo the work.
    StreamWriter writer(writeFlags & ~kTransferSwapBytes);
    writer.cursor.open(&sink);
    object.transferStreamWrite(writer);
    writer.cursor.finish();
    if (bigEndian) {
        TypeTree tree;
        generateTypeTree(object, tree, 0);
        swapStreamBytesByTypeTree(tree, bytes);
    }
    return bytes;
}

bool writePackageBytesToFile(const DynamicArray<uint8_t>& bytes, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty array skips fwrite but still leaves an empty file, and counts as success.
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // The result of fclose matters because buffered bytes may reach the disk only there, so a full
    // disk can show up at this point.
    const bool closed = std::fclose(file) == 0;
    return closed && written == bytes.size();
}

void writePackageMetadata(const PackageMetadata& metadata, uint32_t formatVersion, bool bigEndian,
                          uint32_t dataOffset, DynamicArray<uint8_t>& out,
                          const uint32_t* localIdHighHalves) {
    if (formatVersion >= kPackageFormatVersionText) {
        packageWriterPutText(out, metadata.versionText);
    }
    if (formatVersion >= kPackageFormatTargetPlatform) {
        packageWriterPut<int32_t>(out, metadata.targetPlatform, bigEndian);
    }
    packageWriterPut<uint32_t>(out, static_cast<uint32_t>(metadata.types.size()), bigEndian);
    for (const PackageTypeRecord& record : metadata.types) {
        packageWriterPut<int32_t>(out, record.typeId, bigEndian);
        packageWriterPutTree(out, *record.tree, formatVersion, bigEndian);
    }
    // Long ids need both the flag and a version that stores the flag; for older versions the ids
    // stay 4 bytes even when longLocalIds is set.
    const bool longIds = formatVersion >= kPackageFormatVersionText && metadata.longLocalIds;
    if (formatVersion >= kPackageFormatVersionText) {
        packageWriterPut<uint32_t>(out, metadata.longLocalIds ? 1u : 0u, bigEndian);
    }
    packageWriterPut<uint32_t>(out, static_cast<uint32_t>(metadata.objects.size()), bigEndian);
    for (size_t i = 0; i < metadata.objects.size(); ++i) {
        const PackageObjectEntry& entry = metadata.objects[i];
        if (longIds) {
            const uint64_t high = localIdHighHalves != nullptr ? localIdHighHalves[i] : 0u;
            // The cast to uint32_t keeps a negative local id from sign-extending over the high
            // half: high 1 with localId -1 gives 0x00000001FFFFFFFF.
            packageWriterPut<uint64_t>(out, (high << 32) | static_cast<uint32_t>(entry.localId), bigEndian);
        } else {
            packageWriterPut<int32_t>(out, entry.localId, bigEndian);
        }
        // An entry that starts at 4112 with a data offset of 4096 is stored as 16.
        packageWriterPut<uint32_t>(out, static_cast<uint32_t>(entry.start) - dataOffset, bigEndian);
        packageWriterPut<uint32_t>(out, static_cast<uint32_t>(entry.size), bigEndian);
        packageWriterPut<int32_t>(out, entry.typeId, bigEndian);
        packageWriterPut<int16_t>(out, entry.classId, bigEndian);
        packageWriterPut<int16_t>(out, entry.destroyed, bigEndian);
    }
    packageWriterPut<uint32_t>(out, static_cast<uint32_t>(metadata.externals.size()), bigEndian);
    for (const PackageExternal& external : metadata.externals) {
        if (formatVersion >= kPackageFormatExternalText) {
            packageWriterPutText(out, external.text);
        }
        if (formatVersion >= kPackageFormatExternalGuid) {
            // The guid is swapped word by word, not as one 16-byte run.
            for (uint32_t word : external.guid) {
                packageWriterPut<uint32_t>(out, word, bigEndian);
            }
            packageWriterPut<int32_t>(out, external.type, bigEndian);
        }
        packageWriterPutText(out, external.path);
    }
    if (formatVersion >= kPackageFormatExternalGuid) {
        packageWriterPutText(out, metadata.trailingText);
    }
}

PackageWriter::PackageWriter(uint32_t version, bool bigEndianOrder)
    : formatVersion(version), bigEndian(bigEndianOrder) {
    metadata.versionText = kPackageStandaloneVersionText;
    metadata.targetPlatform = 19;
}

void PackageWriter::addType(int32_t typeId, const TypeTree& tree) {
    PackageTypeRecord record;
    record.typeId = typeId;
    record.tree.reset(new TypeTree(tree));
    // The copy becomes a root of its own, even when the given tree was a node inside a larger one.
    record.tree->parent = nullptr;
    metadata.types.pushBack(std::move(record));
}

// The data is copied, so the caller's buffer may go afterwards. The returned reference lets a test
// set more, such as localIdHigh, but it points into a growable array: finish with it before adding
// another object.
PackageWriterObject& PackageWriter::addObject(int32_t localId, int32_t typeId, int16_t classId,
                                              const void* data, uint32_t size) {
    PackageWriterObject& object = objects.emplaceBack();
    object.entry.localId = localId;
    object.entry.typeId = typeId;
    object.entry.classId = classId;
    object.data.resize(size);
    if (size > 0) {
        std::memcpy(object.data.data(), data, size);
    }
    return object;
}

PackageExternal& PackageWriter::addExternal(const char* path, int32_t type) {
    PackageExternal& external = metadata.externals.emplaceBack();
    external.path = path;
    external.type = type;
    return external;
}

PackageWriterObject& PackageWriter::addLiveObject(int32_t localId, Object& object, uint32_t writeFlags) {
    // The bytes are made now, in the current byte order; changing bigEndian afterwards does not
    // convert them.
    const DynamicArray<uint8_t> data = writeObjectData(object, bigEndian, writeFlags);
    const int32_t classId = object.getClassId();
    return addObject(localId, classId, static_cast<int16_t>(classId), data.data(),
                     static_cast<uint32_t>(data.size()));
}

// Each call appends a record without looking for an earlier one, so call it once per class.
void PackageWriter::addClassType(Object& object) {
    TypeTree tree;
    generateTypeTree(object, tree, 0);
    addType(object.getClassId(), tree);
}

DynamicArray<uint8_t> PackageWriter::write() {
    lastLayout = PackageWriterLayout();
    DynamicArray<uint32_t> highHalves;
    // The table is rebuilt from objects on every call, so write() can be repeated, and entries put
    // straight into metadata.objects are lost.
    metadata.objects.clear();
    for (const PackageWriterObject& object : objects) {
        metadata.objects.pushBack(object.entry);
        highHalves.pushBack(object.localIdHigh);
    }
    const bool metadataFirst = formatVersion >= kPackageFormatMetadataFirst;

    // The metadata's length does not depend on the object starts, so it is measured first.
    DynamicArray<uint8_t> block;
    writePackageMetadata(metadata, formatVersion, bigEndian, 0, block, highHalves.data());
    const uint32_t metadataLength = static_cast<uint32_t>(block.size());

    const uint32_t dataOffset =
        metadataFirst ? packageWriterRoundUp(kPackageHeaderSize + metadataLength, dataAlignment) : 0;
    uint32_t position =
        metadataFirst ? dataOffset : packageWriterRoundUp(kPackageHeaderSize, objectAlignment);
    for (size_t i = 0; i < objects.size(); ++i) {
        // Alignment counts from the data offset, not from the file start. With dataOffset 101,
        // objectAlignment 8 and a first object of 5 bytes, the next position is 106 and moves to
        // 101 + 8 = 109.
        position = dataOffset + packageWriterRoundUp(position - dataOffset, objectAlignment);
        PackageObjectEntry& entry = metadata.objects[i];
        entry.start = static_cast<int32_t>(position);
        entry.size = static_cast<int32_t>(objects[i].data.size());
        lastLayout.objectStarts.pushBack(position);
        position += static_cast<uint32_t>(objects[i].data.size());
    }
    block.clear();
    // This pass must yield as many bytes as the first, because dataOffset was computed from that
    // length.
    writePackageMetadata(metadata, formatVersion, bigEndian, dataOffset, block, highHalves.data());

    DynamicArray<uint8_t> out;
    out.resize(kPackageHeaderSize, 0);
    PackageHeader& header = lastLayout.header;
    header.formatVersion = formatVersion;
    if (metadataFirst) {
        packageWriterAppend(out, block.data(), block.size());
        // Pads up to the data offset even when there are no objects, so the header's offset does
        // not point past the end.
        packageWriterPad(out, dataOffset);
        for (size_t i = 0; i < objects.size(); ++i) {
            packageWriterPad(out, lastLayout.objectStarts[i]);
            packageWriterAppend(out, objects[i].data.data(), objects[i].data.size());
        }
        header.metadataSize = metadataLength;
        header.dataOffset = dataOffset;
        header.endianness = bigEndian ? kPackageBigEndian : kPackageLittleEndian;
        lastLayout.metadataOffset = kPackageHeaderSize;
        lastLayout.metadataLength = metadataLength;
    } else {
        for (size_t i = 0; i < objects.size(); ++i) {
            packageWriterPad(out, lastLayout.objectStarts[i]);
            packageWriterAppend(out, objects[i].data.data(), objects[i].data.size());
        }
        const uint8_t order = bigEndian ? kPackageBigEndian : kPackageLittleEndian;
        packageWriterAppend(out, &order, 1);
        lastLayout.metadataOffset = static_cast<uint32_t>(out.size());
        lastLayout.metadataLength = metadataLength;
        packageWriterAppend(out, block.data(), block.size());
        // The stored size includes the byte-order byte, while lastLayout.metadataLength leaves it
        // out.
        header.metadataSize = metadataLength + 1;
    }
    header.fileSize = static_cast<uint32_t>(out.size());
    lastLayout.dataOffset = dataOffset;
    // Overwrites the zeros reserved at the front; it has to come last because fileSize needs the
    // finished array.
    encodePackageHeader(header, out.data());
    return out;
}

} // namespace vireo
