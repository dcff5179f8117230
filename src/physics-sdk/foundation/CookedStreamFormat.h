#pragma once
// The twelve-byte header every cooked chunk starts with ('Z', 'E', 'B', a byte-order byte, a four-character
// tag, a 32-bit version) and the layout constants of the MESH chunk (a triangle mesh). Only bit 0 of the
// byte-order byte is read: set, the writer did not swap (little-endian values); clear, it did.

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;

// Reads the four magic bytes first, then tests them: false, outputs untouched, for another magic; false
// with only the swap output written for another tag; else the version (swapped as the header says).
bool readCookedHeader(uint8_t tag0, uint8_t tag1, uint8_t tag2, uint8_t tag3, uint32_t& versionOut,
                      bool& swapOut, PhysicsStream& stream);

// The byte-order bit of the header's fourth byte.
inline constexpr uint8_t kCookedByteOrderNativeBit = 1;

// The MESH version the cooker writes and the range the loader reads.
inline constexpr uint32_t kMeshCookedVersion = 2;
inline constexpr uint32_t kMeshOldestCookedVersion = 2;

// The chunk flag word (item 1).
inline constexpr uint32_t kMeshChunkHasMaterials = 1;
inline constexpr uint32_t kMeshChunkHasFaceRemap = 2;
inline constexpr uint32_t kMeshChunkMeshFlag = 4;
inline constexpr uint32_t kMeshChunkByteIndices = 8;
inline constexpr uint32_t kMeshChunkWordIndices = 16;

// Region ids are one byte each below this many regions, else two.
inline constexpr uint32_t kMeshByteRegionLimit = 256;
// The most patches and regions a cooked mesh carries (their ids are 16-bit).
inline constexpr uint32_t kMeshMaxGroupCount = 65536;
// The most vertices and triangles a MESH chunk may name: 12 bytes each stay within 32 bits.
inline constexpr uint32_t kMeshMaxElementCount = 0x15555555u;

// Allocation tags of the loader's own tables.
inline constexpr int32_t kPhysicsTagMeshWordTable = 281; // group ids, 16-bit region ids
inline constexpr int32_t kPhysicsTagMeshByteTable = 282; // byte region ids
inline constexpr int32_t kPhysicsTagTriangleFlags = 27;

// A cooked mesh's tolerance: the largest component of its box's maximum corner times this (the convex and
// the triangle mesh builders alike).
inline constexpr float kToleranceFactor = 1.0e-5f;

// Report lines of the loader.
inline constexpr int32_t kMeshVersionTooOldLine = 157;

} // namespace vireo::physicssdk
