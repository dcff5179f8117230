#pragma once
// Transfers of object references. A stored reference is two 32-bit words, the file index and the local
// id. With kTransferRemapReferences the pair is where the persistent-object provider stores the object
// (the index of its file in the package's external-reference table, and its id there); without, the first
// word is the run-time instance id and the second is 0. A reference read from a stream becomes a lazy
// reference (the id with bit 0 set), resolved on first use.
//
// The type tree of a reference is a node typed with the reference type name of the referenced class,
// opened by the caller, holding the two int fields; transferObjectReferenceField does the whole field
// for every kind.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"

#include <cstdint>

namespace vireo {

class ConvertingReader;
class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

// The field names of the two words of a stored reference.
inline constexpr char kFileIndexFieldName[] = "fileIndex";
inline constexpr char kLocalIdFieldName[] = "localId";

// The node flags of the two members of a stored reference.
inline constexpr uint32_t kObjectReferenceMemberFlags = 1;

// Adds the two int members (file index, local id; 4 bytes each, node flags kObjectReferenceMemberFlags)
// under the node the caller opened: the first records the reference's own address (so its offset in the
// object), the second has none. The reference node is thus fixed-size, 8 bytes.
void transferObjectReferenceTypeTree(TypeTreeBuilder& builder, const void* referenceAddress);

// The instance id of a stored pair, under the reader's flags.
int32_t instanceIdFromStoredReference(uint32_t transferFlags, int32_t fileIndex, int32_t localId);

// Stream reads of the two words (swapped: both words byte-swapped).
void transferObjectReferenceStreamRead(StreamReader& reader, ObjectReference& reference);
void transferObjectReferenceStreamRead(StreamReader& reader, LazyObjectReference& reference);
void transferObjectReferenceStreamReadSwapped(StreamReader& reader, ObjectReference& reference);
void transferObjectReferenceStreamReadSwapped(StreamReader& reader, LazyObjectReference& reference);

// Writes the two words, each inline when the page has room. A writer whose flags hold kTransferSwapBytes
// writes them in the opposite byte order.
void transferObjectReferenceStreamWrite(StreamWriter& writer, const ObjectReference& reference);
void transferObjectReferenceStreamWrite(StreamWriter& writer, const LazyObjectReference& reference);
void writeObjectReferenceInstanceId(StreamWriter& writer, int32_t instanceId);

// Converting read inside the field the caller opened: the file index and local id fields by name (each
// read directly or through its converter; an absent one counts as 0), then the lazy reference.
void transferObjectReferenceConvertingRead(ConvertingReader& reader, ObjectReference& reference);
void transferObjectReferenceConvertingRead(ConvertingReader& reader, LazyObjectReference& reference);

// One whole reference field in every kind: the type-tree node (fieldName, typeName, metaFlags) with its
// two members; the stream forms; the converting read by name (a stored field of another type goes
// through the converter the reader supplies, an absent one leaves the reference unchanged); the remap of
// the reference with metaFlags pushed around it.
void transferObjectReferenceField(TypeTreeBuilder& builder, ObjectReference& reference, const char* fieldName,
                                  const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(StreamReader& reader, ObjectReference& reference, const char* fieldName,
                                  const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(SwappedStreamReader& reader, ObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(StreamWriter& writer, ObjectReference& reference, const char* fieldName,
                                  const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(ConvertingReader& reader, ObjectReference& reference, const char* fieldName,
                                  const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(ReferenceRemapper& remapper, ObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags = 0);

void transferObjectReferenceField(TypeTreeBuilder& builder, LazyObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(StreamReader& reader, LazyObjectReference& reference, const char* fieldName,
                                  const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(SwappedStreamReader& reader, LazyObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(StreamWriter& writer, LazyObjectReference& reference, const char* fieldName,
                                  const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(ConvertingReader& reader, LazyObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags = 0);
void transferObjectReferenceField(ReferenceRemapper& remapper, LazyObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags = 0);

// A vector of references stored as one field: a 32-bit count, then each reference in its two-word form
// (the count is checked against the bytes present before the list grows). The type tree is a vector node
// (fieldName) whose elements are reference nodes typed elementTypeName. When the reader's resident flag is
// set (the read clears it), the stream holds (count, byte offset) and the instance ids stand, 32 bits each,
// in the reader's resident block; a range outside it is reported and leaves the list unchanged. The
// converting read finds the field by name (absent: the list is left as it is) and reads each element
// directly or through the converter of its stored type; the remap visits every element with the remapper's
// current meta flags.
inline constexpr uint32_t kStoredObjectReferenceBytes = 8;
inline constexpr uint32_t kResidentObjectReferenceBytes = 4;
void transferObjectReferenceList(TypeTreeBuilder& builder, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName);
void transferObjectReferenceList(StreamReader& reader, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName);
void transferObjectReferenceList(SwappedStreamReader& reader, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName);
void transferObjectReferenceList(StreamWriter& writer, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName);
void transferObjectReferenceList(ConvertingReader& reader, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName);
void transferObjectReferenceList(ReferenceRemapper& remapper, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName);

} // namespace vireo
