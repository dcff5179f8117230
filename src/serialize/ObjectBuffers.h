#pragma once
// Whole-object operations over the binary stream kinds: an object's fields written into a byte array and
// read back into an object of the same class, and the fields of one live object copied into another.
//
// The byte array holds the object's stream form (its fields in transfer order, no names, no types), so it
// is read back only by the same class layout; the transfer flags given are the writer's and the reader's.

#include <cstdint>

namespace vireo {

class Object;
template <typename T> class DynamicArray;

// Empties buffer and writes the object into it (Object::transferStreamWrite, for the running platform).
// True when the array holds exactly the bytes written; otherwise reported, false.
bool writeObjectToBuffer(DynamicArray<uint8_t>& buffer, Object& object, uint32_t flags);

// Reads the object from the whole of buffer (Object::transferStreamRead, the stream's own byte order).
// A read that needs bytes past the end of the array is reported and answers false; the fields read up to
// that point keep their values, the others read as zeros.
bool readObjectFromBuffer(Object& object, const DynamicArray<uint8_t>& buffer, uint32_t flags);

// Copies the fields of source into destination through a temporary buffer, with kTransferInMemoryCopy (so
// that what belongs to an object's place is left out), then awakens destination with kAwakeFieldsCopied.
// Refused with a report, and nothing changed, when the classes differ or, for a class whose layout is
// instance-specific, when the two objects' type trees differ. False when refused or when the copy failed.
bool copyObjectFields(Object& source, Object& destination);

} // namespace vireo
