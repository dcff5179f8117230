#pragma once
// The stored form of a hash-to-name map: a 32-bit entry count, then per entry in ascending key order the
// key (32-bit unsigned) and the text (a String), the stream aligned to 4 after each entry. Reading
// replaces the map's content; of two stored entries with one key the first stays. The type tree is a map
// node holding an array whose element is a pair of first (the key) and second (the text).

namespace vireo {

class ConvertingReader;
class HashNameMap;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

void transferHashNameMap(TypeTreeBuilder& builder, HashNameMap& map, const char* fieldName);
void transferHashNameMap(StreamReader& reader, HashNameMap& map, const char* fieldName);
void transferHashNameMap(SwappedStreamReader& reader, HashNameMap& map, const char* fieldName);
void transferHashNameMap(StreamWriter& writer, HashNameMap& map, const char* fieldName);
void transferHashNameMap(ConvertingReader& reader, HashNameMap& map, const char* fieldName);

} // namespace vireo
