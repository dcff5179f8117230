#pragma once
// Name and path hashing of animation: curves name their target object by the path of names from the
// animated root and the property by an attribute name, and both are compared at run time as 32-bit
// CRC-32 hashes (the reflected polynomial 0xEDB88320 of zlib and PNG: "123456789" hashes to 0xCBF43926).
// Hashing is case-sensitive; nothing is folded or trimmed.
//
// A path register is the CRC register before its final complement; the empty path keeps the initial
// register and so hashes to 0. Transform paths join names with '/', serialized field paths with '.', and
// the hash of a path equals crc32OfString of its whole text.

#include <cstdint>

namespace vireo {

using NameHash = uint32_t;

inline constexpr uint32_t kCrc32TableEntries = 256;
// The register before any byte: the empty path.
inline constexpr uint32_t kPathRegisterEmpty = 0xFFFFFFFFu;
inline constexpr char kTransformPathSeparator = '/';
inline constexpr char kFieldPathSeparator = '.';

// The legacy key hash never yields these: they mark an empty and a deleted slot of its cache.
inline constexpr uint32_t kLegacyKeyHashEmpty = 0;
inline constexpr uint32_t kLegacyKeyHashDeleted = 1;
inline constexpr uint32_t kLegacyKeyHashSubstitute = 2;

// Fills the process-wide table (again with the same values when called twice).
void initCrc32Table();
bool isCrc32TableReady();
const uint32_t* getCrc32Table();

// The register after feeding the bytes of text (up to its terminating zero) into reg.
uint32_t feedCrc32Text(uint32_t reg, const char* text);
uint32_t feedCrc32Byte(uint32_t reg, uint8_t byte);

// CRC-32 of the zero-terminated text; 0 for the empty text and for null.
NameHash crc32OfString(const char* text);

// The register of a child named name below a parent whose register is parent: the separator first unless
// the parent path is empty. The child's hash is the result XOR 0xFFFFFFFF (pathRegisterHash).
uint32_t appendPathCrc(uint32_t parent, const char* name);
uint32_t appendFieldPathCrc(uint32_t parent, const char* name);
inline NameHash pathRegisterHash(uint32_t reg) {
    return reg ^ 0xFFFFFFFFu;
}

// The key hash of the older component's binding cache over a key's path and attribute texts: each text
// hashed on its own (characters as signed bytes), the two XORed with 4; never 0 or 1 (those become 2).
uint32_t hashLegacyBindingKey(const char* path, const char* attribute);

} // namespace vireo
