/*
 * Moves four integer insets between memory and their stored forms: a type tree, a stream in either
 * byte order, and a converting read that matches by name. The type tree and all the reads take the
 * members from one pointer table, which fixes their order. The stream write lists the same order
 * itself, so the two must change together.
 */
#include "ui/EdgeInsets.h"

#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"

namespace vireo {

namespace {

// Entry i names the member that edgeInsetsMembers puts in slot i; reordering one without the other
// would file values under the wrong names.
constexpr const char* kEdgeInsetsMemberNames[4] = {"left", "right", "top", "bottom"};

void edgeInsetsMembers(EdgeInsets& insets, int32_t* (&members)[4]) {
    members[0] = &insets.left;
    members[1] = &insets.right;
    members[2] = &insets.top;
    members[3] = &insets.bottom;
}

// The swap works on an unsigned word before the sign is applied: a word read as 0xFEFFFFFF becomes
// 0xFFFFFFFE, which is -2.
void edgeInsetsRead(StreamReader& reader, EdgeInsets& insets, bool swapped) {
    int32_t* members[4];
    edgeInsetsMembers(insets, members);
    for (int32_t* member : members) {
        uint32_t word = 0;
        reader.readValue(word);
        *member = static_cast<int32_t>(swapped ? byteSwap32(word) : word);
    }
}

} // namespace

void transferEdgeInsetsTypeTree(TypeTreeBuilder& builder, EdgeInsets& insets) {
    int32_t* members[4];
    edgeInsetsMembers(insets, members);
    for (int i = 0; i < 4; ++i) {
        builder.addLeaf(kEdgeInsetsMemberNames[i], kTypeNameSInt32, members[i], 4, 0);
    }
}

void transferEdgeInsetsStreamWrite(StreamWriter& writer, const EdgeInsets& insets) {
    // Writing picks the byte order from the writer's flag, whereas reading picks it by entry
    // point.
    const bool swap = writer.hasFlag(kTransferSwapBytes);
    for (int32_t member : {insets.left, insets.right, insets.top, insets.bottom}) {
        const uint32_t word = static_cast<uint32_t>(member);
        writer.writeValue(swap ? byteSwap32(word) : word);
    }
}

void transferEdgeInsetsStreamRead(StreamReader& reader, EdgeInsets& insets) {
    edgeInsetsRead(reader, insets, false);
}

void transferEdgeInsetsStreamReadSwapped(StreamReader& reader, EdgeInsets& insets) {
    edgeInsetsRead(reader, insets, true);
}

void transferEdgeInsetsConvertingRead(ConvertingReader& reader, EdgeInsets& insets) {
    int32_t* members[4];
    edgeInsetsMembers(insets, members);
    for (int i = 0; i < 4; ++i) {
        reader.transferInt32(members[i], kEdgeInsetsMemberNames[i]);
    }
}

} // namespace vireo
