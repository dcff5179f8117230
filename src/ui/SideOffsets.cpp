/*
 * Moves the four offsets between memory and the serializers: the type tree, the stream writer, the
 * plain and byte-swapped reads, and the converting read. The readers and the type tree reach the
 * members through one pointer table; the writer, whose record is const, spells out the same order
 * itself.
 */
#include "ui/SideOffsets.h"

#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"

namespace vireo {

namespace {

constexpr const char* kSideOffsetsMemberNames[4] = {"left", "right", "top", "bottom"};

// Entry i must belong to name i of the array above, since the type tree and the converting read
// pair them by index.
void sideOffsetsMembers(SideOffsets& insets, int32_t* (&members)[4]) {
    members[0] = &insets.left;
    members[1] = &insets.right;
    members[2] = &insets.top;
    members[3] = &insets.bottom;
}

void sideOffsetsRead(StreamReader& reader, SideOffsets& insets, bool swapped) {
    int32_t* members[4];
    sideOffsetsMembers(insets, members);
    for (int32_t* member : members) {
        // Swapping works on the unsigned word, before the cast: 0x05000000 in a swapped stream
        // becomes 5.
        uint32_t word = 0;
        reader.readValue(word);
        *member = static_cast<int32_t>(swapped ? byteSwap32(word) : word);
    }
}

} // namespace

void transferSideOffsetsTypeTree(TypeTreeBuilder& builder, SideOffsets& insets) {
    int32_t* members[4];
    sideOffsetsMembers(insets, members);
    for (int i = 0; i < 4; ++i) {
        builder.addLeaf(kSideOffsetsMemberNames[i], kTypeNameSInt32, members[i], 4, 0);
    }
}

void transferSideOffsetsStreamWrite(StreamWriter& writer, const SideOffsets& insets) {
    const bool swap = writer.hasFlag(kTransferSwapBytes);
    // Must keep the order of sideOffsetsMembers, because the stream reads go by position alone.
    for (int32_t member : {insets.left, insets.right, insets.top, insets.bottom}) {
        const uint32_t word = static_cast<uint32_t>(member);
        writer.writeValue(swap ? byteSwap32(word) : word);
    }
}

void transferSideOffsetsStreamRead(StreamReader& reader, SideOffsets& insets) {
    sideOffsetsRead(reader, insets, false);
}

void transferSideOffsetsStreamReadSwapped(StreamReader& reader, SideOffsets& insets) {
    sideOffsetsRead(reader, insets, true);
}

void transferSideOffsetsConvertingRead(ConvertingReader& reader, SideOffsets& insets) {
    int32_t* members[4];
    sideOffsetsMembers(insets, members);
    for (int i = 0; i < 4; ++i) {
        reader.transferInt32(members[i], kSideOffsetsMemberNames[i]);
    }
}

} // namespace vireo
