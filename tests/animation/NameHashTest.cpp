// Covers the name and path hashes of animation: the CRC-32 table and check value, path steps with '/'
// and '.', the legacy binding-key hash with its reserved values, the hash-to-name map, the bump allocator
// and the binding-key append.
#include "animation/binding/NameHash.h"
#include "animation/binding/AnimationAllocator.h"
#include "animation/binding/HashNameMap.h"
#include "animation/binding/PropertyBindingKey.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {
namespace {

// The legacy text hash written out, for finding texts with chosen hashes.
uint32_t legacyTextHash(const char* text) {
    uint32_t h = 0;
    for (const char* p = text; *p != 0; ++p) {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        const uint32_t g = h & 0xF0000000u;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

TEST(NameHashTest, TheTableIsTheStandardReflectedCrc32Table) {
    initCrc32Table();
    ASSERT_TRUE(isCrc32TableReady());
    const uint32_t* table = getCrc32Table();
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
    // A second fill writes the same values.
    initCrc32Table();
    EXPECT_EQ(getCrc32Table()[1], 0x77073096u);
}

TEST(NameHashTest, StringHashesAreTheStandardCrc32) {
    EXPECT_EQ(crc32OfString(""), 0u);
    EXPECT_EQ(crc32OfString(nullptr), 0u);
    EXPECT_EQ(crc32OfString("123456789"), 0xCBF43926u);
    EXPECT_NE(crc32OfString("Hips"), crc32OfString("hips"));
}

TEST(NameHashTest, PathStepsJoinNamesLikeTheWholePathText) {
    const uint32_t root = kPathRegisterEmpty;
    EXPECT_EQ(pathRegisterHash(root), 0u);
    // An empty name right below the root keeps the root's register.
    EXPECT_EQ(pathRegisterHash(appendPathCrc(root, "")), 0u);
    const uint32_t hips = appendPathCrc(root, "Hips");
    EXPECT_EQ(pathRegisterHash(hips), crc32OfString("Hips"));
    const uint32_t spine = appendPathCrc(hips, "Spine");
    EXPECT_EQ(pathRegisterHash(spine), crc32OfString("Hips/Spine"));
    // A name holding the separator hashes like the two-level path.
    EXPECT_EQ(pathRegisterHash(appendPathCrc(root, "Hips/Spine")), pathRegisterHash(spine));
    const uint32_t field = appendFieldPathCrc(appendFieldPathCrc(root, "color"), "r");
    EXPECT_EQ(pathRegisterHash(field), crc32OfString("color.r"));
    // Bytes of 0x80 and above enter the CRC unsigned.
    const char high[] = {static_cast<char>(0xC3), static_cast<char>(0xA9), 0};
    EXPECT_EQ(pathRegisterHash(appendPathCrc(root, high)), crc32OfString(high));
}

TEST(NameHashTest, LegacyKeyHashNeverGivesTheCacheMarkers) {
    EXPECT_EQ(hashLegacyBindingKey("a", "b"), legacyTextHash("a") ^ legacyTextHash("b") ^ 4u);
    // Equal texts XOR to 0, so the key is 4 ^ 0: a plain value.
    EXPECT_EQ(hashLegacyBindingKey("abc", "abc"), 4u);
    // Texts whose hashes XOR to 4 or 5 would give 0 or 1: they get 2.
    EXPECT_EQ(legacyTextHash("\x04"), 4u);
    EXPECT_EQ(hashLegacyBindingKey("", "\x04"), kLegacyKeyHashSubstitute);
    EXPECT_EQ(hashLegacyBindingKey("\x05", ""), kLegacyKeyHashSubstitute);
    // High characters are widened with their sign.
    const char high[] = {static_cast<char>(0xFF), 0};
    EXPECT_EQ(hashLegacyBindingKey(high, ""), legacyTextHash(high) ^ 4u);
    EXPECT_EQ(legacyTextHash(high), 0x0FFFFFFFu ^ 0xF0u);
}

TEST(NameHashTest, HashNameMapKeepsTheFirstTextOfAHash) {
    HashNameMap map;
    const NameHash h = map.addName("Hips");
    EXPECT_EQ(h, crc32OfString("Hips"));
    ASSERT_NE(map.find(h), nullptr);
    EXPECT_STREQ(map.find(h)->c_str(), "Hips");
    // "plumless" and "buckeroo" share one CRC-32.
    ASSERT_EQ(crc32OfString("plumless"), crc32OfString("buckeroo"));
    const NameHash first = map.addName("plumless");
    EXPECT_EQ(map.addName("buckeroo"), first);
    EXPECT_STREQ(map.find(crc32OfString("buckeroo"))->c_str(), "plumless");
    const auto result = map.insertUnique(h, String("Other"));
    EXPECT_FALSE(result.second);
    EXPECT_STREQ(result.first->second.c_str(), "Hips");
    EXPECT_EQ(map.size(), 2u);
}

TEST(NameHashTest, BumpAllocatorFailsExactlyPastTheBlockEnd) {
    alignas(16) uint8_t block[64];
    BumpAllocator allocator(block, sizeof(block));
    EXPECT_EQ(allocator.allocate(4, 4), block);
    EXPECT_EQ(allocator.allocate(4, 16), block + 16);
    EXPECT_EQ(allocator.allocate(44, 4), block + 20);
    EXPECT_EQ(allocator.used(), 64u);
    EXPECT_EQ(allocator.allocate(1, 1), nullptr);
    BumpAllocator second(block, sizeof(block));
    EXPECT_EQ(second.allocate(65, 4), nullptr);
    EXPECT_EQ(second.allocate(static_cast<size_t>(-8), 4), nullptr);
    EXPECT_EQ(second.allocate(64, 4), block);
}

TEST(NameHashTest, AppendedBindingKeysDoubleTheCapacity) {
    PropertyBindingKeyArray keys;
    for (uint32_t i = 0; i < 5; ++i) {
        PropertyBindingKey key;
        key.path = i;
        appendPropertyBindingKey(keys, key);
    }
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys.capacity(), 8u);
    EXPECT_EQ(keys[4].path, 4u);
}

} // namespace
} // namespace vireo
